#include "engine/core/routine_scheduler.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "engine/core/component.h"

namespace wf {
namespace {
// Frame durations are floats; a nanosecond of slack keeps their rounding from costing a frame.
constexpr double kWaitTolerance = 1e-9;
}  // namespace

RoutineTransfer Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& promise = h.promise();
  if (promise.parent) {
    // Back to the routine that awaited this one; the parent's Routine value destroys this frame.
    if (promise.task) promise.task->top = promise.parent;
#if WF_ROUTINE_SYMMETRIC_TRANSFER
    return promise.parent;
#else
    return;
#endif
  }
  if (promise.task) promise.task->finished = true;
#if WF_ROUTINE_SYMMETRIC_TRANSFER
  return std::noop_coroutine();
#endif
}

RoutineTransfer Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  auto& child = handle_.promise();
  child.parent = parent;
  child.task = parent.promise().task;
  if (child.task) child.task->top = handle_;
#if WF_ROUTINE_SYMMETRIC_TRANSFER
  return handle_;
#endif
}

void WaitRequest::await_suspend(Routine::HandleType h) const noexcept {
  if (auto* task = h.promise().task) task->scheduler->setWait(*task, kind, seconds);
}

RoutineScheduler::~RoutineScheduler() {
  stopEverything();
}

void RoutineScheduler::setWait(RoutineTask& task, WaitKind kind, double seconds) {
  task.wait = kind;
  task.waitFrame = time_.frameCount;
  if (kind == WaitKind::GameSeconds) task.due = time_.time + seconds;
  if (kind == WaitKind::RealSeconds) task.due = time_.unscaledTime + seconds;
}

bool RoutineScheduler::start(SlotId owner, std::string name, Routine routine) {
  if (!routine.valid()) return false;
  auto task = std::make_unique<RoutineTask>();
  task->scheduler = this;
  task->root = routine.release();
  task->top = task->root;
  task->owner = owner;
  task->name = std::move(name);
  task->sequence = nextSequence_++;
  task->root.promise().task = task.get();
  RoutineTask& ref = *task;
  tasks_.push_back(std::move(task));
  if (auto* c = resolveComponent(owner)) ++c->liveRoutines_;
  return run(ref);
}

bool RoutineScheduler::run(RoutineTask& task) {
  task.wait = WaitKind::None;
  ++busy_;
  task.executing = true;
#if WF_ROUTINE_SYMMETRIC_TRANSFER
  task.top.resume();
#else
  // Each frame that enters or ends a nested routine comes back here and names the next one.
  for (;;) {
    auto resumed = task.top;
    resumed.resume();
    if (task.finished || task.stopped || task.wait != WaitKind::None || task.top == resumed) break;
  }
#endif
  task.executing = false;
  --busy_;
  // The task may be released by finish(): read what it did first.
  if (!task.finished && !task.stopped) {
    enqueue(task);
    return true;
  }
  finish(task);
  return false;
}

void RoutineScheduler::enqueue(RoutineTask& task) {
  task.queued = true;
  if (task.wait < WaitKind::GameSeconds) [[likely]] {
    // Whether the next frame's list needs sorting is noted as it is built.
    if (!frameWaiting_.empty() && frameWaiting_.back().sequence > task.sequence)
      frameUnordered_ = true;
    frameWaiting_.push_back({task.sequence, &task});
    return;
  }
  std::vector<Timed>& queue =
      task.wait == WaitKind::GameSeconds ? gameTimeWaiting_ : realTimeWaiting_;
  queue.push_back({task.due, task.sequence, &task});
  std::push_heap(queue.begin(), queue.end(), std::greater<>());
}

void RoutineScheduler::popDue(std::vector<Timed>& queue, double now) {
  while (!queue.empty() && now + kWaitTolerance >= queue.front().due) {
    std::pop_heap(queue.begin(), queue.end(), std::greater<>());
    dueNow_.push_back({queue.back().sequence, queue.back().task});
    queue.pop_back();
  }
}

bool RoutineScheduler::stillDue(const RoutineTask& t) const {
  switch (t.wait) {
    case WaitKind::GameSeconds:
      return time_.timeScale > 0 && time_.time + kWaitTolerance >= t.due;
    case WaitKind::RealSeconds:
      return time_.unscaledTime + kWaitTolerance >= t.due;
    case WaitKind::Frame:
    case WaitKind::None:
      break;
  }
  return true;
}

void RoutineScheduler::finish(RoutineTask& task) {
  if (!task.root) return;
  // A routine may be stopped from inside itself; its frame is released once it has suspended.
  task.root.destroy();
  task.root = {};
  task.top = {};
  task.finished = true;
  if (task.queued) ++staleEntries_;
  if (auto* c = resolveComponent(task.owner)) --c->liveRoutines_;
  needsCompact_ = true;
  if (busy_ == 0) compact();
}

void RoutineScheduler::stop(SlotId owner, std::string_view name) {
  ++busy_;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    auto& t = *tasks_[i];
    if (t.owner == owner && !t.finished && t.name == name) {
      t.stopped = true;
      if (!t.executing) finish(t);
    }
  }
  --busy_;
  if (busy_ == 0 && needsCompact_) compact();
}

void RoutineScheduler::stopAll(SlotId owner) {
  ++busy_;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    auto& t = *tasks_[i];
    if (t.owner == owner && !t.finished) {
      t.stopped = true;
      if (!t.executing) finish(t);
    }
  }
  --busy_;
  if (busy_ == 0 && needsCompact_) compact();
}

void RoutineScheduler::stopEverything() {
  for (auto& t : tasks_) {
    if (t->root) {
      t->root.destroy();
      t->root = {};
    }
  }
  tasks_.clear();
  frameWaiting_.clear();
  frameUnordered_ = false;
  gameTimeWaiting_.clear();
  realTimeWaiting_.clear();
  dueNow_.clear();
  staleEntries_ = 0;
}

bool RoutineScheduler::isRunning(SlotId owner, std::string_view name) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& t) {
    return t->owner == owner && !t->finished && !t->stopped && t->name == name;
  });
}

std::size_t RoutineScheduler::liveCount() const {
  return static_cast<std::size_t>(std::count_if(
      tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->finished && !t->stopped; }));
}

void RoutineScheduler::resumeDue() {
  ++busy_;
  const auto frame = time_.frameCount;
  // What is due now, gathered first: routines started or waiting again while these resume wait
  // for a later frame. Those due together resume in start order.
  auto bySequence = [](const Waiting& a, const Waiting& b) { return a.sequence < b.sequence; };
  // Frame waits come back in the order they ran, which is nearly always start order already.
  dueNow_.clear();
  dueNow_.swap(frameWaiting_);
  if (frameUnordered_) std::sort(dueNow_.begin(), dueNow_.end(), bySequence);
  frameUnordered_ = false;
  const std::size_t frameWaits = dueNow_.size();
  if (time_.timeScale > 0) popDue(gameTimeWaiting_, time_.time);
  popDue(realTimeWaiting_, time_.unscaledTime);
  if (dueNow_.size() > frameWaits) {
    const auto mid = dueNow_.begin() + static_cast<std::ptrdiff_t>(frameWaits);
    std::sort(mid, dueNow_.end(), bySequence);
    if (frameWaits > 0) {
      merged_.clear();
      std::merge(dueNow_.begin(), mid, mid, dueNow_.end(), std::back_inserter(merged_), bySequence);
      merged_.swap(dueNow_);
    }
  }
  // Index loop: a resumed routine may start others, which never land in this list.
  for (std::size_t i = 0; i < dueNow_.size(); ++i) {
    RoutineTask& t = *dueNow_[i].task;
    t.queued = false;
    if (t.finished || t.stopped) {
      if (staleEntries_ > 0) --staleEntries_;
      needsCompact_ = true;
      continue;
    }
    // Started this frame, or no longer due because an earlier one stopped the clock (a frame
    // wait is always due).
    if (t.waitFrame >= frame || (t.wait >= WaitKind::GameSeconds && !stillDue(t))) {
      enqueue(t);
      continue;
    }
    run(t);
  }
  dueNow_.clear();
  --busy_;
  if (busy_ == 0 && needsCompact_) compact();
}

void RoutineScheduler::dropStaleEntries() {
  auto stale = [](RoutineTask* t) {
    if (!t->finished && !t->stopped) return false;
    t->queued = false;
    return true;
  };
  std::erase_if(frameWaiting_, [&](const Waiting& w) { return stale(w.task); });
  for (auto* queue : {&gameTimeWaiting_, &realTimeWaiting_}) {
    std::erase_if(*queue, [&](const Timed& e) { return stale(e.task); });
    std::make_heap(queue->begin(), queue->end(), std::greater<>());
  }
  staleEntries_ = 0;
}

void RoutineScheduler::compact() {
  needsCompact_ = false;
  // Stopped routines leave their queues in bulk once they are a good share of them.
  const std::size_t queued =
      frameWaiting_.size() + gameTimeWaiting_.size() + realTimeWaiting_.size();
  if (staleEntries_ > 64 && staleEntries_ * 2 > queued) dropStaleEntries();
  std::erase_if(tasks_, [](const auto& t) { return !t->root && !t->queued; });
}

}  // namespace wf

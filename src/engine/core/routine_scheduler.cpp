#include "engine/core/routine_scheduler.h"

#include <algorithm>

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
  if (!task.finished && !task.stopped) return true;
  finish(task);
  return false;
}

void RoutineScheduler::finish(RoutineTask& task) {
  if (!task.root) return;
  // A routine may be stopped from inside itself; its frame is released once it has suspended.
  task.root.destroy();
  task.root = {};
  task.top = {};
  task.finished = true;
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
  // Routines started while resuming are appended and already ran to their first wait.
  const std::size_t count = tasks_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.finished || t.stopped || t.waitFrame >= frame) continue;
    bool due = false;
    switch (t.wait) {
      case WaitKind::Frame:
      case WaitKind::None:
        due = true;
        break;
      case WaitKind::GameSeconds:
        due = time_.timeScale > 0 && time_.time + kWaitTolerance >= t.due;
        break;
      case WaitKind::RealSeconds:
        due = time_.unscaledTime + kWaitTolerance >= t.due;
        break;
    }
    if (!due) continue;
    run(t);
  }
  --busy_;
  if (busy_ == 0 && needsCompact_) compact();
}

void RoutineScheduler::compact() {
  needsCompact_ = false;
  std::erase_if(tasks_, [](const auto& t) { return !t->root; });
}

}  // namespace wf

// Keeps the running routines of every component and resumes those whose wait is over.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace wf {

class RoutineScheduler;

struct RoutineTask {
  RoutineScheduler* scheduler = nullptr;
  Routine::HandleType root;  // owned by the task
  Routine::HandleType top;   // innermost routine currently running or waiting
  SlotId owner;              // component
  std::string name;
  WaitKind wait = WaitKind::None;
  double due = 0;
  std::uint64_t waitFrame = 0;
  std::uint64_t sequence = 0;  // start order: routines due in the same frame resume in it
  bool queued = false;         // in a waiting queue (kept in memory until it leaves it)
  bool finished = false;
  bool stopped = false;
  bool executing = false;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait; returns false when it already ended there.
  bool start(SlotId owner, std::string name, Routine routine);
  void stop(SlotId owner, std::string_view name);
  void stopAll(SlotId owner);
  void stopEverything();
  bool isRunning(SlotId owner, std::string_view name) const;
  std::size_t liveCount() const;

  // Frame phase: resume every routine whose wait is over.
  void resumeDue();

  // Called by the awaiters.
  void setWait(RoutineTask& task, WaitKind kind, double seconds);

 private:
  // A timed wait in a queue ordered by due time (then start order).
  struct Timed {
    double due;
    std::uint64_t sequence;
    RoutineTask* task;
    bool operator>(const Timed& o) const {
      return due != o.due ? due > o.due : sequence > o.sequence;
    }
  };
  bool run(RoutineTask& task);  // false when the routine ended
  void enqueue(RoutineTask& task);
  void popDue(std::vector<Timed>& queue, double now);
  bool stillDue(const RoutineTask& task) const;
  void finish(RoutineTask& task);
  void dropStaleEntries();
  void compact();

  const Time& time_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  // Waiting routines: a frame wait resumes on the next frame; timed waits sit in two heaps so a
  // frame looks only at those due, however many are waiting.
  struct Waiting {
    std::uint64_t sequence;
    RoutineTask* task;
  };
  std::vector<Waiting> frameWaiting_;
  bool frameUnordered_ = false;  // frameWaiting_ is out of start order
  std::vector<Timed> gameTimeWaiting_;
  std::vector<Timed> realTimeWaiting_;
  std::vector<Waiting> dueNow_;
  std::vector<Waiting> merged_;
  std::uint64_t nextSequence_ = 1;
  std::size_t staleEntries_ = 0;  // stopped routines still in a queue
  int busy_ = 0;                  // compaction waits while a loop over the tasks is running
  bool needsCompact_ = false;
};

}  // namespace wf

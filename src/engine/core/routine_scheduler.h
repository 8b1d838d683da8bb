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
  bool run(RoutineTask& task);  // false when the routine ended
  void finish(RoutineTask& task);
  void compact();

  const Time& time_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  int busy_ = 0;  // compaction waits while a loop over the tasks is running
  bool needsCompact_ = false;
};

}  // namespace wf

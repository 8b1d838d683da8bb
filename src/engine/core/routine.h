// Timed routines: C++20 coroutines owned by a component. Starting one runs it at once up to its
// first wait; the world resumes it each frame after the per-frame hooks once its wait is over.
//
//   Routine Door::open() {
//     co_await waitSeconds(2);   // game time: stretches with the time scale, never ends at 0
//     co_await nextFrame();
//     co_await slide();          // another routine, run to its end first
//   }
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/coroutine_support.h"

namespace wf {

struct RoutineTask;

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<promise_type> parent;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      RoutineTransfer await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using HandleType = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(HandleType h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Awaiting a routine runs it inside the current one until it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  RoutineTransfer await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const noexcept {}

  HandleType release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  HandleType handle_;
};

enum class WaitKind : std::uint8_t { None, Frame, GameSeconds, RealSeconds };

struct WaitRequest {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes on the next frame.
inline WaitRequest nextFrame() {
  return {WaitKind::Frame, 0};
}
// Resumes on the first later frame by which at least `seconds` of game time have passed.
inline WaitRequest waitSeconds(double seconds) {
  return {WaitKind::GameSeconds, seconds};
}
// Resumes after `seconds` of real time: for what must run while the game is stopped.
inline WaitRequest waitRealSeconds(double seconds) {
  return {WaitKind::RealSeconds, seconds};
}

}  // namespace wf

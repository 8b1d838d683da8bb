// The standard coroutine names. The web toolchain's C++ library still keeps them in
// std::experimental (its compiler looks there too); the names are brought into std so the
// routines read the same on every build.
#pragma once

#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

namespace wf {
// Awaiting a routine hands control to it, and a routine's end hands control back. The desktop
// build does it by symmetric transfer (a tail call from frame to frame); WebAssembly tail calls
// are missing from older phone browsers, so there the scheduler steps from frame to frame.
#ifdef __EMSCRIPTEN__
#define WF_ROUTINE_SYMMETRIC_TRANSFER 0
using RoutineTransfer = void;
#else
#define WF_ROUTINE_SYMMETRIC_TRANSFER 1
using RoutineTransfer = std::coroutine_handle<>;
#endif
}  // namespace wf

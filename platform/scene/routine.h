// Timed routines: C++20 coroutines owned by a behaviour.
//
//   engine::Routine Volley(float delay) {
//     co_await engine::WaitSeconds{delay};      // scaled time
//     Fire();
//     co_await engine::WaitFrame{};             // the next frame's routine phase
//     co_await engine::WaitSecondsUnscaled{1};  // unscaled time
//     co_await engine::WaitEndOfFrame{};        // after this frame's rendering
//     co_await OtherRoutine();                  // runs it to its end, then goes on
//   }
//   RoutineHandle h = StartRoutine(Volley(0.2f));
//
// A routine is resumed only by the world's scheduler; it is dropped (its frame
// destroyed, never resumed again) when stopped, when its owner's object goes inactive,
// or when the owner is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/scene/coroutine_compat.h"
#include "platform/scene/routine_frame_pool.h"

namespace engine {

class Behaviour;
class RoutineScheduler;

enum class WaitKind : uint8_t { None, Frame, ScaledSeconds, UnscaledSeconds, EndOfFrame, Child };

struct WaitFrame {};
struct WaitSeconds { float seconds = 0; };
struct WaitSecondsUnscaled { float seconds = 0; };
struct WaitEndOfFrame {};

// Identifies a started routine; stale handles are harmless.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: none
  explicit operator bool() const { return generation != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct promise_type {
    // Set by the awaitables; read by the scheduler after each resume.
    WaitKind wait = WaitKind::None;
    double waitUntil = 0;       // scaled or unscaled time to reach
    int64_t waitFrame = 0;      // frame after which a WaitFrame resumes
    Handle child;               // a routine awaited by this one
    Handle parent;              // the routine awaiting this one
    bool done = false;
    std::exception_ptr error;

    // Frames come from the pool: routines are started all match long (every volley, every
    // animation delay) and must not reach the heap once the pool has seen the busiest moment.
    static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { RoutineFramePool::Release(frame, size); }

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept {
      done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    auto await_transform(WaitFrame);
    auto await_transform(WaitSeconds w);
    auto await_transform(WaitSecondsUnscaled w);
    auto await_transform(WaitEndOfFrame);
    auto await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine frame over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace routine_detail {
// Suspends and leaves the wait in the promise; the scheduler decides when to resume.
struct Suspend {
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};
double ScaledNow();
double UnscaledNow();
int64_t FrameNow();
}  // namespace routine_detail

inline auto Routine::promise_type::await_transform(WaitFrame) {
  wait = WaitKind::Frame;
  waitFrame = routine_detail::FrameNow();
  return routine_detail::Suspend{};
}
inline auto Routine::promise_type::await_transform(WaitSeconds w) {
  wait = WaitKind::ScaledSeconds;
  waitUntil = routine_detail::ScaledNow() + w.seconds;
  return routine_detail::Suspend{};
}
inline auto Routine::promise_type::await_transform(WaitSecondsUnscaled w) {
  wait = WaitKind::UnscaledSeconds;
  waitUntil = routine_detail::UnscaledNow() + w.seconds;
  return routine_detail::Suspend{};
}
inline auto Routine::promise_type::await_transform(WaitEndOfFrame) {
  wait = WaitKind::EndOfFrame;
  return routine_detail::Suspend{};
}
inline auto Routine::promise_type::await_transform(Routine&& c) {
  wait = WaitKind::Child;
  child = c.Release();
  if (child) child.promise().parent = Handle::from_promise(*this);
  return routine_detail::Suspend{};
}

}  // namespace engine

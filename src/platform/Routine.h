#pragma once
// Routines: C++20 coroutines owned by a behaviour. They wait for scaled seconds, real seconds, the next
// frame or the end of the frame, and stop when the owner's object is deactivated or destroyed.
//
//   cw::Routine fadeLater(cw::Image* img) { co_await cw::waitSeconds(1); ...; co_await cw::nextFrame(); }
//   behaviour->startRoutine(fadeLater(img));
//
// A started routine runs at once up to its first wait. A wait always lasts at least until the next frame.
// Parameters are copied into the routine's frame; references and lambda captures must outlive it.
#include "platform/Coroutine.h"

#include <exception>
#include <utility>

namespace cw {

enum class WaitKind { NextFrame, Seconds, RealSeconds, EndOfFrame };

struct Routine {
    struct promise_type {
        WaitKind waitKind = WaitKind::NextFrame;
        float waitSeconds = 0;
        bool waitFresh = false; // set by an await, consumed by the runner
        Routine get_return_object() { return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)}; }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle) handle.destroy();
    }
    Handle release() { return std::exchange(handle, {}); }

    Handle handle{};
};

struct RoutineWait {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitKind = kind;
        h.promise().waitSeconds = seconds;
        h.promise().waitFresh = true;
    }
    void await_resume() const noexcept {}
};

inline RoutineWait waitSeconds(float seconds) { return {WaitKind::Seconds, seconds}; }
inline RoutineWait waitRealSeconds(float seconds) { return {WaitKind::RealSeconds, seconds}; }
inline RoutineWait nextFrame() { return {WaitKind::NextFrame, 0}; }
inline RoutineWait endOfFrame() { return {WaitKind::EndOfFrame, 0}; }

} // namespace cw

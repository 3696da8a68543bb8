#pragma once
// Picks the standard coroutine header, or clang 14's experimental one (the browser toolchain).
#if __has_include(<coroutine>)
#include <coroutine>
namespace cw::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace cw::coro
#else
#include <experimental/coroutine>
namespace cw::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace cw::coro
#endif

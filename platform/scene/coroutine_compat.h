// The web toolchain (emscripten's clang 14) has coroutines only as <experimental/coroutine>.
// Everything in the engine names them through this header.
#pragma once

#if __has_include(<coroutine>) && (!defined(__clang__) || __clang_major__ >= 15 || defined(__cpp_impl_coroutine))
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif

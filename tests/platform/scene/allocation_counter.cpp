/*
 * Routes the global new and delete operators through one pair of functions, Allocate and Release,
 * which keep running totals in shared atomics. Memory comes from malloc or aligned_alloc; free
 * accepts blocks from both, so a single Release serves every delete form. The counters use relaxed
 * ordering: each is exact by itself, but they are not a consistent snapshot of one another.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_bytesInUse{0};
std::atomic<allocation_counter::Hook> g_hook{nullptr};
// Per thread, so a hook that allocates does not call itself again, while other threads still
// report theirs.
thread_local bool t_inHook = false;

void* Allocate(std::size_t size, std::size_t alignment) {
  // Counted before the attempt, so a failed allocation raises Total but not InUse.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (allocation_counter::Hook hook = g_hook.load(std::memory_order_relaxed); hook && !t_inHook) {
    t_inHook = true;
    hook(size);
    t_inHook = false;
  }
  // malloc(0) may return null, which operator new would take for failure.
  if (size == 0) size = 1;
  void* p = nullptr;
  // The unaligned forms pass 0 and land here.
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    // For example, 40 bytes at alignment 32 become 71 / 32 * 32 = 64.
    size = (size + alignment - 1) / alignment * alignment;  // aligned_alloc wants a multiple
    p = std::aligned_alloc(alignment, size);
  }
  if (p) {
    g_inUse.fetch_add(1, std::memory_order_relaxed);
    g_bytesInUse.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  g_inUse.fetch_sub(1, std::memory_order_relaxed);
  // Must be read before free; it matches what Allocate added.
  g_bytesInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

namespace allocation_counter {
uint64_t Total() { return g_allocations.load(std::memory_order_relaxed); }
int64_t InUse() { return g_inUse.load(std::memory_order_relaxed); }
int64_t BytesInUse() { return g_bytesInUse.load(std::memory_order_relaxed); }
void SetHook(Hook hook) { g_hook.store(hook, std::memory_order_relaxed); }
}  // namespace allocation_counter

void* operator new(std::size_t size) {
  if (void* p = Allocate(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  if (void* p = Allocate(size, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// Size and alignment arguments go unused, since the allocator itself reports the block's size.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

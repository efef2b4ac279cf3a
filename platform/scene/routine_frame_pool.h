// Where routine coroutine frames live: freed frames wait in free lists sorted by size class
// and are handed out again, so starting routines during play does not touch the heap once
// the busiest moment so far has been seen. Game thread only (each thread has its own lists).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class RoutineFramePool {
 public:
  // Frames up to this size are pooled; larger ones go straight to the heap.
  static constexpr std::size_t kLargestPooled = 2048;
  static constexpr std::size_t kClassBytes = 64;
  static constexpr std::size_t kClasses = kLargestPooled / kClassBytes;

  // Blocks of `size` bytes, aligned for any coroutine frame (the default new alignment).
  static void* Allocate(std::size_t size);
  // `size` is the one the block was allocated with.
  static void Release(void* block, std::size_t size) noexcept;

  struct Counts {
    uint64_t fromHeap = 0;     // blocks the pool took from the heap
    uint64_t reused = 0;       // blocks handed out again from a free list
    std::size_t waiting = 0;   // blocks in the free lists now
  };
  // This thread's figures.
  static Counts Figures();
  // Gives this thread's waiting blocks back to the heap.
  static void Trim() noexcept;
};

}  // namespace engine

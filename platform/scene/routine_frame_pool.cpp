/*
 * Recycles memory blocks through per-thread free lists, one for each size class: Release pushes a
 * block on its list and Allocate pops the latest one. A block stores no size, so both work out the
 * class from the size passed in.
 */
#include "platform/scene/routine_frame_pool.h"

#include <array>
#include <new>

namespace engine {

namespace {

// Written into the freed block itself, so the lists need no memory of their own.
struct FreeBlock {
  FreeBlock* next;
};

struct Lists {
  std::array<FreeBlock*, RoutineFramePool::kClasses> heads{};
  RoutineFramePool::Counts counts;
  ~Lists() { Drain(); }
  void Drain() noexcept {
    for (FreeBlock*& head : heads) {
      while (head) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
    counts.waiting = 0;
  }
};

thread_local Lists tLists;

// Class c holds blocks of (c + 1) * kClassBytes bytes.
std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / RoutineFramePool::kClassBytes; }

}  // namespace

void* RoutineFramePool::Allocate(std::size_t size) {
  if (size > kLargestPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  Lists& lists = tLists;
  if (FreeBlock* block = lists.heads[c]) {
    lists.heads[c] = block->next;
    ++lists.counts.reused;
    --lists.counts.waiting;
    return block;
  }
  ++lists.counts.fromHeap;
  // The whole class size is taken, so the block later fits any size of its class: 65 bytes gives
  // class 1 and 128 bytes.
  return ::operator new((c + 1) * kClassBytes);
}

void RoutineFramePool::Release(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  Lists& lists = tLists;
  FreeBlock*& head = lists.heads[ClassOf(size)];
  head = new (block) FreeBlock{head};
  ++lists.counts.waiting;
}

RoutineFramePool::Counts RoutineFramePool::Figures() { return tLists.counts; }

void RoutineFramePool::Trim() noexcept { tLists.Drain(); }

}  // namespace engine

// Counts the heap allocations of the executable that links allocation_counter.cpp (it
// replaces the global operator new), so tests and benchmarks can show a path allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allocation_counter {

// Allocations made by any thread since the program started.
uint64_t Total();
// Blocks allocated and not yet freed, and their usable bytes (as the allocator rounds them).
int64_t InUse();
int64_t BytesInUse();

// Called with the size of each allocation while set (never for allocations the hook makes
// itself); for finding where a path allocates. Null removes it.
using Hook = void (*)(std::size_t size);
void SetHook(Hook hook);

// Allocations made since it was constructed.
class Window {
 public:
  Window() : start_(Total()) {}
  uint64_t Count() const { return Total() - start_; }

 private:
  uint64_t start_;
};

}  // namespace allocation_counter

// Counts the heap allocations of the executable that links allocation_counter.cpp (it
// replaces the global operator new), so tests and benchmarks can show a path allocates nothing.
#pragma once

#include <cstdint>

namespace allocation_counter {

// Allocations made by any thread since the program started.
uint64_t Total();
// Blocks allocated and not yet freed, and their usable bytes (as the allocator rounds them).
int64_t InUse();
int64_t BytesInUse();

// Allocations made since it was constructed.
class Window {
 public:
  Window() : start_(Total()) {}
  uint64_t Count() const { return Total() - start_; }

 private:
  uint64_t start_;
};

}  // namespace allocation_counter

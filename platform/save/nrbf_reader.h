// Reads an MS-NRBF object stream (the .NET Remoting Binary Format) into a generic object graph.
// The input is treated as hostile: every count is checked against the bytes left, nesting and
// the number of values are capped, ids must be unique and every reference must resolve without
// forming a cycle. A failure is a message, never a crash or an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/save/nrbf_graph.h"

namespace engine {

// Member types for class records that are sent without them (ClassWithMembers and
// SystemClassWithMembers): the stream gives only the member names, the reader's own
// knowledge of the class gives the types.
struct NrbfSchema {
  struct Class {
    std::string name;
    std::vector<std::pair<std::string, NrbfTypeInfo>> members;
  };
  std::vector<Class> classes;

  const NrbfTypeInfo* Find(std::string_view className, std::string_view memberName) const;
};

struct NrbfReadResult {
  bool ok = false;
  NrbfGraph graph;
  std::string error;  // a one-line message when !ok
};

class NrbfReader {
 public:
  // Save files are well under 1 KiB; anything larger than this is not one of ours. It also
  // bounds the memory a hostile stream can make the reader use (a few MiB).
  static constexpr size_t kMaxStreamBytes = 64 << 10;
  // Records nested inside records (our classes need 3).
  static constexpr int kMaxDepth = 16;
  // Member values and array elements in the whole stream, null runs included.
  static constexpr size_t kMaxValues = 1 << 16;

  static NrbfReadResult Read(std::span<const uint8_t> bytes, const NrbfSchema* schema = nullptr);
};

}  // namespace engine

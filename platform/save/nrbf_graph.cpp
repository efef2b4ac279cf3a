/*
 * Looks up members by name and follows object references by index, answering -1 or nullptr when
 * nothing fits.
 */
#include "platform/save/nrbf_graph.h"

namespace engine {

int NrbfObject::MemberIndex(std::string_view name) const {
  // With duplicate names the first wins.
  for (size_t i = 0; i < memberNames.size(); ++i)
    if (memberNames[i] == name) return static_cast<int>(i);
  return -1;
}

const NrbfValue* NrbfObject::Member(std::string_view name) const {
  const int index = MemberIndex(name);
  // Names and values are separate vectors, so a found name may have no value.
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return nullptr;
  return &values[static_cast<size_t>(index)];
}

const NrbfObject* NrbfGraph::Target(const NrbfValue& value) const {
  if (!value.IsObject() || value.object < 0 || static_cast<size_t>(value.object) >= objects.size()) return nullptr;
  return &objects[static_cast<size_t>(value.object)];
}

}  // namespace engine

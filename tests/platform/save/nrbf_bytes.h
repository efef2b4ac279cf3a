// Hand-assembled MS-NRBF bytes for tests, independent of the writer under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

struct NrbfBytes {
  std::vector<uint8_t> data;

  NrbfBytes& U8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  NrbfBytes& Raw(std::initializer_list<uint8_t> bytes) {
    data.insert(data.end(), bytes);
    return *this;
  }
  NrbfBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  NrbfBytes& I16(int16_t v) {
    for (int i = 0; i < 2; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * i)));
    return *this;
  }
  // LengthPrefixedString, shortest prefix.
  NrbfBytes& Str(std::string_view s) {
    auto n = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      data.push_back(n ? b | 0x80 : b);
    } while (n);
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  NrbfBytes& Append(const NrbfBytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
  }

  NrbfBytes& Header(int32_t rootId = 1) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
  NrbfBytes& Library(int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
  NrbfBytes& String(int32_t id, std::string_view text) { return U8(6).I32(id).Str(text); }
  NrbfBytes& Ref(int32_t id) { return U8(9).I32(id); }
  NrbfBytes& Null() { return U8(10); }
  NrbfBytes& End() { return U8(11); }
  // ClassWithMembersAndTypes up to and including the member types' binary type bytes; the
  // caller appends the additional infos, the library id and the values.
  NrbfBytes& ClassHead(uint8_t record, int32_t id, std::string_view name, std::initializer_list<std::string_view> members) {
    U8(record).I32(id).Str(name).I32(static_cast<int32_t>(members.size()));
    for (auto m : members) Str(m);
    return *this;
  }
};

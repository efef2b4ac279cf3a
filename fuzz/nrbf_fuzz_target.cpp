// Fuzz entry point for the save-file reader: arbitrary bytes through the generic NRBF reader
// and both record decoders. Besides "no crash", it checks that whatever decodes re-encodes
// to a stream that decodes to the same record.
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/save/nrbf_reader.h"
#include "profiles/profile_codec.h"

namespace {
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const engine::NrbfReadResult generic = engine::NrbfReader::Read(bytes);
  Require(generic.ok != !generic.error.empty(), "a read either succeeds or gives a message");
  if (generic.ok) Require(generic.graph.root >= 0, "a read graph has a root");

  const auto profile = ProfileCodec::DecodeProfile(bytes);
  Require(profile.ok != !profile.error.empty(), "a profile decode either succeeds or gives a message");
  if (profile.ok) {
    const auto again = ProfileCodec::DecodeProfile(ProfileCodec::EncodeProfile(profile.record));
    Require(again.ok && again.record == profile.record, "a decoded profile survives a round trip");
  }
  const auto campaign = ProfileCodec::DecodeCampaignProfile(bytes);
  Require(campaign.ok != !campaign.error.empty(), "a campaign decode either succeeds or gives a message");
  if (campaign.ok) {
    const auto again = ProfileCodec::DecodeCampaignProfile(ProfileCodec::EncodeCampaignProfile(campaign.record));
    Require(again.ok && again.record == campaign.record, "a decoded campaign survives a round trip");
  }
  return 0;
}

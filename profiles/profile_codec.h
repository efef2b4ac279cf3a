// The save-file encoding of Profile and CampaignProfile: MS-NRBF streams laid out record for
// record as .NET's BinaryFormatter lays out these classes, so any reader of that ecosystem
// reads our files and we read theirs (other record choices, library names and ids included).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/campaign_profile.h"
#include "profiles/profile.h"

template <typename Record>
struct SaveDecodeResult {
  bool ok = false;
  Record record{};
  std::string error;  // the reader's one-line message when !ok
};

class ProfileCodec {
 public:
  // The library record of every file we write; readers accept any name. .NET resolves it
  // as the assembly "Siegeline" holding Profile, CampaignProfile and Card (with the nested
  // enumeration Card+CardId) in the global namespace.
  static constexpr std::string_view kLibraryName = "Siegeline, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

  static std::vector<uint8_t> EncodeProfile(const Profile& profile);
  static std::vector<uint8_t> EncodeCampaignProfile(const CampaignProfile& campaign);

  // A stream that is not valid MS-NRBF, or holds something other than the record asked for,
  // is an error. A Profile whose arrays are missing or of another length decodes (ok, with
  // short or long vectors): rejecting it is the caller's validity check (Profile::IsValid).
  static SaveDecodeResult<Profile> DecodeProfile(std::span<const uint8_t> bytes);
  static SaveDecodeResult<CampaignProfile> DecodeCampaignProfile(std::span<const uint8_t> bytes);
};

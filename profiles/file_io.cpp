/*
 * Maps each side and the campaign to a file and moves their records between memory and disk.
 * InitializePaths has to run first, as it fills the two static paths the other operations build
 * on. Saving encodes through ProfileCodec and hands the bytes to Storage; loading goes the other
 * way and stops at the first step that fails, returning the default profile or 0, so callers get a
 * usable value but cannot tell from it that a load failed.
 */
#include "profiles/file_io.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "match/enum_names.h"
#include "platform/core/log.h"
#include "platform/save/storage.h"
#include "profiles/campaign_profile.h"
#include "profiles/profile_codec.h"
#include "profiles/save_file_names.h"

namespace {

// The side's file, or nullopt after an error line saying why there is none.
std::optional<std::string> ProfileFile(const std::string& profilePath, int32_t playerIndex, std::string_view consequence) {
  if (profilePath.empty()) {
    engine::Log::Error("FileIO.InitializePaths has not run: " + std::string(consequence));
    return std::nullopt;
  }
  if (playerIndex < 0 || playerIndex >= FileIO::kSideCount) {
    engine::Log::Error("There is no side " + std::to_string(playerIndex) + ": " + std::string(consequence));
    return std::nullopt;
  }
  // The side index goes straight between prefix and extension, so side 1 ends in "1.dat" and the
  // two sides never share a file.
  return profilePath + std::to_string(playerIndex) + std::string(SaveFileNames::kProfileExtension);
}

}  // namespace

void FileIO::InitializePaths() {
  const std::string folder = engine::Storage::DataFolder();
  profilePath = folder + std::string(SaveFileNames::kProfilePrefix);
  campaignProfilePath = SaveFileNames::CampaignProfilePath(folder);
}

void FileIO::ForgetPaths() {
  profilePath.clear();
  campaignProfilePath.clear();
}

// Looking at one path is enough, because InitializePaths and ForgetPaths change both together.
bool FileIO::PathsInitialized() { return !profilePath.empty(); }

bool FileIO::SaveProfile(int32_t playerIndex, const Profile& profile) {
  const auto path = ProfileFile(profilePath, playerIndex, "the profile is not saved");
  // Without a path the && stops here, so nothing is encoded or written. IsValid is not asked on
  // saving; LoadProfile asks it.
  return path && engine::Storage::WriteAll(*path, ProfileCodec::EncodeProfile(profile));
}

Profile FileIO::LoadProfile(int32_t playerIndex, const CardCatalogues& catalogues) {
  const auto path = ProfileFile(profilePath, playerIndex, "using the default profile");
  // Asking Exists before reading keeps a first run quiet: a file not yet there is normal, while a
  // failed read is logged.
  if (!path || !engine::Storage::Exists(*path)) return Profile::CreateDefaultProfile(catalogues);
  const auto bytes = engine::Storage::ReadAll(*path);  // logs why it could not
  if (!bytes) return Profile::CreateDefaultProfile(catalogues);
  SaveDecodeResult<Profile> decoded = ProfileCodec::DecodeProfile(*bytes);
  if (!decoded.ok) {
    engine::Log::Error(decoded.error);
    return Profile::CreateDefaultProfile(catalogues);
  }
  // Decoding accepts lists of any length, so their sizes are checked here, before code that
  // indexes four slots sees the profile.
  if (!decoded.record.IsValid()) {
    engine::Log::Error("Loaded profile is not valid");
    return Profile::CreateDefaultProfile(catalogues);
  }
  // The record is a member of a local, which a plain return would copy; hence the explicit move.
  return std::move(decoded.record);
}

bool FileIO::SaveCampaignProfile(int32_t missionsCompleted) {
  if (campaignProfilePath.empty()) {
    engine::Log::Error("FileIO.InitializePaths has not run: the campaign progress is not saved");
    return false;
  }
  return engine::Storage::WriteAll(campaignProfilePath,
                                   ProfileCodec::EncodeCampaignProfile(CampaignProfile{missionsCompleted}));
}

int32_t FileIO::LoadCampaignProfile() {
  if (campaignProfilePath.empty()) {
    engine::Log::Error("FileIO.InitializePaths has not run: the campaign starts at mission 1");
    return 0;
  }
  if (!engine::Storage::Exists(campaignProfilePath)) return 0;
  const auto bytes = engine::Storage::ReadAll(campaignProfilePath);
  if (!bytes) return 0;
  const SaveDecodeResult<CampaignProfile> decoded = ProfileCodec::DecodeCampaignProfile(*bytes);
  if (!decoded.ok) {
    engine::Log::Error(decoded.error);
    return 0;
  }
  // Below 0 the campaign menu and the computer's hand would index before the first mission.
  if (decoded.record.missionsCompleted < 0) {
    engine::Log::Warning("Stored campaign progress " + std::to_string(decoded.record.missionsCompleted) +
                         " is below 0; read as 0");
    return 0;
  }
  // No upper limit is applied: the count is returned as stored, even when it is past the last
  // mission.
  return decoded.record.missionsCompleted;
}

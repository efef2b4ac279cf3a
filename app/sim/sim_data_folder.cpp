/*
 * Gives one sim run its own save folder by making a fresh temporary one and pointing the data
 * folder variable at it for as long as the object lives. Create does the switch and the destructor
 * undoes it, while the two Install methods put a profile for side 0 in between, before the match
 * is started. Both write the same file, so a later call replaces what an earlier one wrote. The
 * variable belongs to the whole process, so two of these objects must not overlap.
 */
#include "app/sim/sim_data_folder.h"

#include <cstdlib>
#include <random>
#include <system_error>

#include "match/content_loader.h"
#include "platform/save/storage.h"
#include "profiles/campaign_ai_loadouts.h"
#include "profiles/file_io.h"
#include "profiles/profile_codec.h"
#include "profiles/save_file_names.h"

namespace {

constexpr const char* kDataDirVariable = "SIEGELINE_DATA_DIR";
constexpr int kNameAttempts = 64;

}  // namespace

std::unique_ptr<SimDataFolder> SimDataFolder::Create(std::string& error) {
  std::error_code code;
  const std::filesystem::path base = std::filesystem::temp_directory_path(code);
  if (code) {
    error = "there is no temporary folder for the sim's saves: " + code.message();
    return nullptr;
  }
  // The name only has to be unused; create_directory refuses one that exists, so two sims
  // started together never share a folder.
  std::random_device entropy;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Two draws of 32 bits each make one 64-bit tag, the first in the upper half.
    const uint64_t tag = (uint64_t{entropy()} << 32) | entropy();
    const std::filesystem::path path = base / ("siegeline-sim-" + std::to_string(tag));
    // False without an error code means the name is taken, so another is tried; with a code, a new
    // name would not help and the loop ends.
    if (!std::filesystem::create_directory(path, code)) {
      if (code) break;
      continue;
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, code);
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    const char* previous = std::getenv(kDataDirVariable);
    std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv(kDataDirVariable, path.c_str(), 1);
    // Paths resolved before this run would still name the old folder.
    FileIO::ForgetPaths();
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<SimDataFolder>(new SimDataFolder(path, std::move(kept)));
  }
  // When all attempts met taken names there is no error code, and the message gives no reason.
  error = "cannot make a folder for the sim's saves in " + base.string() + (code ? ": " + code.message() : "");
  return nullptr;
}

SimDataFolder::SimDataFolder(std::filesystem::path path, std::optional<std::string> previous)
    : path_(std::move(path)), previous_(std::move(previous)) {}

SimDataFolder::~SimDataFolder() {
  FileIO::ForgetPaths();
  // Unset and set-but-empty are different states: only a variable that existed before is written
  // back.
  if (previous_)
    setenv(kDataDirVariable, previous_->c_str(), 1);
  else
    unsetenv(kDataDirVariable);
  // A folder that cannot be removed is left behind quietly, since a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool SimDataFolder::InstallProfile(const std::string& file, std::string& error) {
  const std::string consequence = "; the game would play the default profile instead";
  if (!engine::Storage::Exists(file)) {
    error = "--profile " + file + ": no such file" + consequence;
    return false;
  }
  const auto bytes = engine::Storage::ReadAll(file);
  if (!bytes) {
    error = "--profile " + file + ": cannot be read" + consequence;
    return false;
  }
  const SaveDecodeResult<Profile> decoded = ProfileCodec::DecodeProfile(*bytes);
  if (!decoded.ok) {
    error = "--profile " + file + ": not a profile (" + decoded.error + ")" + consequence;
    return false;
  }
  if (!decoded.record.IsValid()) {
    error = "--profile " + file + ": Loaded profile is not valid (every list needs 4 entries)" + consequence;
    return false;
  }
  // Writes the bytes as read, not a re-encoded profile; decoding above serves only to check them.
  if (!engine::Storage::WriteAll(SaveFileNames::ProfilePath(path_.string(), 0), *bytes)) {
    error = "--profile " + file + ": cannot be copied into the sim's data folder";
    return false;
  }
  return true;
}

bool SimDataFolder::InstallMissionHand(int32_t missionIndex, std::string& error) {
  // The index counts from 0 and the option from 1, so index 2 is reported as "--mission0 3".
  const std::string option = "--mission0 " + std::to_string(missionIndex + 1);
  const auto content = ContentLoader::Shared();
  if (!content || missionIndex < 0 || missionIndex >= CampaignAILoadouts::kMissionCount) {
    error = option + ": no such mission";
    return false;
  }
  // Only the attacker's cards and amounts are replaced below; the rest of the profile stays the
  // default.
  Profile profile = Profile::CreateDefaultProfile(*content);
  const auto& cards = CampaignAILoadouts::attackerLoadout[static_cast<size_t>(missionIndex)];
  const auto& amounts = CampaignAILoadouts::attackerAmounts[static_cast<size_t>(missionIndex)];
  profile.attackerLoadout.assign(cards.begin(), cards.end());
  profile.attackerAmounts.assign(amounts.begin(), amounts.end());
  if (!engine::Storage::WriteAll(SaveFileNames::ProfilePath(path_.string(), 0), ProfileCodec::EncodeProfile(profile))) {
    error = option + ": side 0's profile cannot be written into the sim's data folder";
    return false;
  }
  return true;
}

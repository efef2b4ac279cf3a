// The only code that reads and writes the save files: each side's profile and the campaign
// progress, in the data folder. Loading never fails: a missing or bad file gives a default.
#pragma once

#include <cstdint>
#include <string>

#include "profiles/card_catalogues.h"
#include "profiles/profile.h"

class FileIO {
 public:
  FileIO() = delete;

  static constexpr int32_t kSideCount = 2;
  // Resolves the data folder (creating it when missing). Every other operation needs it;
  // called before, they log an error and save nothing / load the default.
  static void InitializePaths();
  // Back to the state before InitializePaths (tests; a host whose data folder changes).
  static void ForgetPaths();
  static bool PathsInitialized();

  // Replaces side `playerIndex`'s file atomically. False after one error line when the side
  // does not exist, the paths are not set or the write failed; the previous file is kept.
  static bool SaveProfile(int32_t playerIndex, const Profile& profile);
  // The stored profile of the side, or Profile::CreateDefaultProfile when there is no file (silently),
  // the file cannot be read or decoded (the reader's line), or it fails Profile::IsValid
  // ("Loaded profile is not valid"). A stream of another class counts as undecodable. The
  // file itself is never changed here.
  static Profile LoadProfile(int32_t playerIndex, const CardCatalogues& catalogues);

  static bool SaveCampaignProfile(int32_t missionsCompleted);
  // Missions won so far: 0 without a readable file; a stored negative count reads as 0.
  static int32_t LoadCampaignProfile();


 private:
  // Data folder + "//profile"; the side index and ".dat" follow. Empty until initialised.
  static inline std::string profilePath;
  static inline std::string campaignProfilePath;
};

// The game's three save files inside the data folder (engine::Storage::DataFolder()).
// The names are appended to the folder exactly as written, doubled separator included:
// POSIX reads "a//b" as "a/b", and keeping the literal keeps every file where it always was.
#pragma once

#include <string>
#include <string_view>

struct SaveFileNames {
  static constexpr std::string_view kProfilePrefix = "//profile";  // + side index in decimal
  static constexpr std::string_view kProfileExtension = ".dat";
  static constexpr std::string_view kCampaignProfile = "//campaignProfile.dat";

  static std::string ProfilePath(std::string_view folder, int side) {
    return std::string(folder) + std::string(kProfilePrefix) + std::to_string(side) + std::string(kProfileExtension);
  }
  static std::string CampaignProfilePath(std::string_view folder) {
    return std::string(folder) + std::string(kCampaignProfile);
  }
};

// The sim's own data folder: a fresh temporary folder that the game's saves go to for one
// run, so a match never reads or writes the player's real save files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class SimDataFolder {
 public:
  // Makes the folder and points $SIEGELINE_DATA_DIR at it. Null, with `error`, when the
  // system's temporary folder takes no new folder.
  static std::unique_ptr<SimDataFolder> Create(std::string& error);
  // Removes the folder and everything in it, and restores $SIEGELINE_DATA_DIR.
  ~SimDataFolder();
  SimDataFolder(const SimDataFolder&) = delete;
  SimDataFolder& operator=(const SimDataFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Copies the save file at `file` in as side 0's profile, byte for byte. Refused, with
  // `error`, when the file cannot be read, is not a profile, or is one the game would replace
  // by the default ("Loaded profile is not valid"): the game would then quietly play the
  // default, and a tool asked for this file should say so instead. Odd values in a well-formed
  // profile (a card of the wrong kind, reserves past 99) are accepted: the match setup reports
  // and replaces them as the game does.
  bool InstallProfile(const std::string& file, std::string& error);
  // Side 0's profile: the default one holding campaign mission `missionIndex`'s computer hand
  // (cards and reserves), so side 0 fields that hand.
  bool InstallMissionHand(int32_t missionIndex, std::string& error);

 private:
  SimDataFolder(std::filesystem::path path, std::optional<std::string> previous);

  std::filesystem::path path_;
  std::optional<std::string> previous_;  // $SIEGELINE_DATA_DIR before, when it was set
};

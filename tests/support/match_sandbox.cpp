/*
 * Gives a test an empty data folder and freshly reset statics, then resets and removes them again,
 * while the EnvGuard member puts the environment variable back.
 */
#include "tests/support/match_sandbox.h"

#include <unistd.h>

#include <cstdlib>

#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "platform/scene/application.h"
#include "profiles/file_io.h"

namespace {
void ResetStatics() {
  PermanentDataStorage::Reset();
  GVar::cardsRequireMana = false;
  engine::Application::SetDeveloperMode(false);
  FileIO::ForgetPaths();
}
}  // namespace

MatchSandbox::MatchSandbox(std::string_view label)
    : folder_(std::filesystem::temp_directory_path() /
              ("siegeline_" + std::string(label) + "_" + std::to_string(::getpid()))),
      dataDir_("SIEGELINE_DATA_DIR") {
  // Process ids are reused, so an earlier run may have left saves under this very name.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  setenv("SIEGELINE_DATA_DIR", folder_.c_str(), 1);
  ResetStatics();
  PermanentDataStorage::beginGameImmediately = true;
}

MatchSandbox::~MatchSandbox() {
  ResetStatics();
  // With an error code, a failed removal cannot throw out of the destructor and end the program.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

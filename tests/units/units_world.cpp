#include "tests/units/units_world.h"

#include <cstdlib>

#include "match/game_content.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/scene/scene_object.h"
#include "profiles/file_io.h"
#include "units/object_pooler.h"
#include "units/unit.h"

namespace {
constexpr const char* kDataDir = "SIEGELINE_DATA_DIR";
}

UnitsWorld::UnitsWorld()
    : folder_(std::filesystem::temp_directory_path() / ("siegeline_units_" + std::to_string(::getpid()))) {
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  if (const char* old = std::getenv(kDataDir)) oldDataDir_ = old;
  setenv(kDataDir, folder_.string().c_str(), 1);
  FileIO::ForgetPaths();
  PermanentDataStorage::Reset();
  PermanentDataStorage::beginGameImmediately = true;
  world_.emplace();
}

UnitsWorld::~UnitsWorld() {
  world_.reset();
  PermanentDataStorage::Reset();
  FileIO::ForgetPaths();
  oldDataDir_ ? setenv(kDataDir, oldDataDir_->c_str(), 1) : unsetenv(kDataDir);
  std::filesystem::remove_all(folder_);
}

void UnitsWorld::Start() {
  world_->LoadScene(GVar::GameScene);
  world_->Step();
}

Player& UnitsWorld::Side(int side) { return *GameManager::instance->players[side]; }
UnitSpawner& UnitsWorld::Spawner(int side) { return *Side(side).unitSpawner; }
ObjectPooler& UnitsWorld::Pooler() { return *ObjectPooler::instance; }
const Card* UnitsWorld::CardOf(Card::CardId id) { return GameManager::instance->Content()->GetCard(id); }

std::vector<Unit*> UnitsWorld::Active(UnitId id) {
  std::vector<Unit*> units;
  for (engine::SceneObject* copy : Pooler().pooledUnits[static_cast<int>(id)].pooledObjects)
    if (copy->ActiveInHierarchy()) units.push_back(copy->GetBehaviour<Unit>());
  return units;
}

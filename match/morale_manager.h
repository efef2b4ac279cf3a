// Both sides' morale pools, the lists of each side's live field units and the end of the
// match: the first side whose morale runs out loses, time slows, and the result screen shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/scene/behaviour.h"

namespace engine {
class Image;
class SceneObject;
}  // namespace engine
class Unit;

class MoraleManager : public engine::Behaviour {
 public:
  // The newest manager wins: a scene loaded over an old one replaces it.
  static inline MoraleManager* instance = nullptr;

  // Bars never look empty while their side still stands.
  static constexpr float kMinimumShownFill = 0.07f;
  // Where the end-of-match slow motion heads.
  static constexpr float kSlowMotionTimeScale = 0.2f;

  // Share of hit points that counts as morale when the pools are sized; drains are counted
  // in raw hit points, so below 1 a side gives up before all its units are dead.
  float moraleMultiplier = 1;
  // Extra weight of the castle's hit points in the pool.
  float castleMoraleMultiplier = 1;
  // Unscaled seconds of slow motion before the result screen.
  float winDelay = 2;
  std::array<engine::Image*, 2> playerMoraleBars{};
  // While it is shown, a new touch returns to the menu (GameManager).
  engine::SceneObject* WinScreen = nullptr;
  engine::SceneObject* p1WinScreen = nullptr;
  engine::SceneObject* p2WinScreen = nullptr;
  // The human player lost against the computer.
  engine::SceneObject* defeatScreen = nullptr;
  // Each side's live field units, in spawn order: the spawner adds, a death removes.
  std::vector<Unit*> p1Units;
  std::vector<Unit*> p2Units;
  std::array<bool, 2> playerLost{};
  std::array<float, 2> playerMorale{};
  std::array<float, 2> playerMaxMorale{};
  std::array<float, 2> playerCastleMorale{};
  float maxHP = 0;

  void OnCreate() override;
  void OnDestroy() override;

  // Adds a share (the castle's, or the hand's units') to the side's pool and refills it.
  void SetMaxMorale(int32_t playerID, float playerMaxHealth, bool isCastle);
  // Drains raw hit points; the first pool to reach 0 decides the match, and every drain
  // after that is ignored, so only one side can ever lose.
  void UpdateMorale(int32_t playerID, float amount);
  // The castle has fallen: its share goes.
  void DestroyCastle(int32_t playerID);
  void UpdateMaxMorale(int32_t playerID, float amount);
  // Whether the side has lost (its units then flee).
  bool CheckMorale(int32_t playerID) const;
  bool Decided() const { return playerLost[0] || playerLost[1]; }

 private:
  static bool ValidSide(int32_t playerID, const char* caller);
  void ShowFill(int32_t playerID, float fill);
  engine::Routine WinRoutine();
  // Campaign progress after a won mission that had not been won before.
  void StoreCampaignProgress() const;
};

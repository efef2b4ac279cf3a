/*
 * Feeds GameInputLogic from the raw touches. Each frame OnUpdate hands a touch, by its phase, to
 * Track, Follow, Finish or Abandon, which share the list of followed fingers and one swipe flag
 * per side. A finger's side and start point are fixed when it comes down, and later positions are
 * measured from there. One that lands on the interface is not listed, so its later phases match
 * nothing.
 */
#include "input/touch_identifier.h"

#include <algorithm>
#include <cmath>

#include "input/game_input_logic.h"
#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"
#include "platform/ui/event_system.h"

using engine::Input;
using engine::TouchPhase;
using engine::Vec2;

// There is no offset, so it serves positions and displacements alike: on a 2400 x 1200 screen
// (240, 120) becomes (192, 108).
Vec2 TouchIdentifier::ScaleToFullHD(Vec2 pixels) {
  const float w = static_cast<float>(Input::ScreenWidth()), h = static_cast<float>(Input::ScreenHeight());
  return {pixels.x / w * kReferenceWidth, pixels.y / h * kReferenceHeight};
}

int32_t TouchIdentifier::GetPlayerFromPos(Vec2 position) {
  // The halves are whole pixels, so a touch on the centre line of an odd-sized screen is
  // the near side's.
  const bool farHalf = SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Horizontal
                           ? position.y > static_cast<float>(Input::ScreenHeight() / 2)
                           : position.x > static_cast<float>(Input::ScreenWidth() / 2);
  const GameManager* gm = GameManager::instance;
  // Outside a Local game both halves belong to side 0.
  return farHalf && gm && gm->gameMode == GameManager::GameMode::Local ? 1 : 0;
}

// Relies on screenLength, which OnUpdate sets before any touch is handled. With a longer side of
// 2000, a move of (300, 400) gives 500 / 2000 = 0.25.
float TouchIdentifier::SwipeLength(const CustomTouch& c, Vec2 position) const {
  const Vec2 d = position - c.pos;
  return std::sqrt(d.x * d.x + d.y * d.y) / screenLength;
}

bool TouchIdentifier::BeyondMinimum(float swipeLength) const { return swipeLength > GVar::minimumSwipeLength; }

void TouchIdentifier::OnUpdate() {
  const int width = Input::ScreenWidth(), height = Input::ScreenHeight();
  // No screen to measure against: nothing can be aimed this frame.
  if (width < 1 || height < 1) return;
  screenLength = static_cast<float>(std::max(width, height));
  const float now = static_cast<float>(engine::Time::TimeSinceStart());

  // Judges the fingers gathered up to the last frame; when it drops them, this frame's touches are
  // skipped too.
  if (BurstFiltered(now)) return;

  for (const engine::Touch& touch : Input::Touches()) {
    if (touch.phase == TouchPhase::Began) {
      // The id came down again, so whatever we still follow under it ended unseen.
      for (size_t i = cTouches.size(); i-- > 0;)
        if (cTouches[i].fingerId == touch.fingerId) Abandon(i);
      if (!engine::EventSystem::IsPointerOverInterface(touch.fingerId)) Track(touch.fingerId, touch.position);
      continue;
    }
    for (size_t i = 0; i < cTouches.size(); ++i) {
      if (cTouches[i].fingerId != touch.fingerId) continue;
      if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary) {
        Follow(cTouches[i], touch.position);
      } else if (touch.phase == TouchPhase::Ended) {
        // Copied because the erase removes the entry that Finish still needs.
        const CustomTouch c = cTouches[i];
        cTouches.erase(cTouches.begin() + static_cast<std::ptrdiff_t>(i));
        Finish(c, touch.position);
        break;
      } else {
        Abandon(i);
        break;
      }
    }
  }

  // Runs after the touch loop, so a side whose last finger has just ended gets its end event
  // first.
  if (const GameManager* gm = GameManager::instance) {
    for (int32_t s = 0; s < static_cast<int32_t>(gm->players.size()); ++s) {
      const bool tracked = std::any_of(cTouches.begin(), cTouches.end(), [s](const CustomTouch& c) { return c.player == s; });
      if (!tracked) GameInputLogic::NoActiveInput(s);
    }
  }

  // A finger whose end never came is forgotten once the screen is empty.
  if (Input::TouchCount() == 0) cTouches.clear();
}

// Ages of 0.05, 0.08 and 0.1 sum to 0.23 and clear the list; 0.05, 0.1 and 0.2 sum to 0.35 and
// pass. Cleared fingers fire nothing more until they come down again.
bool TouchIdentifier::BurstFiltered(float now) {
  if (cTouches.size() < kBurstFingers) return false;
  float ages = 0;
  for (const CustomTouch& c : cTouches) ages += now - c.time;
  if (ages >= kBurstAgeSum) return false;
  cTouches.clear();
  return true;
}

void TouchIdentifier::Track(int32_t fingerId, Vec2 position) {
  CustomTouch c;
  c.pos = position;
  c.time = static_cast<float>(engine::Time::TimeSinceStart());
  c.player = GetPlayerFromPos(position);
  c.fingerId = fingerId;
  cTouches.push_back(c);
  GameInputLogic::TouchStart(c.player, position);
}

// The frame that crosses the minimum sends SwipeStart and then SwipeActive. Falling back under it
// sends SwipeInactive once, and the same finger may start again.
void TouchIdentifier::Follow(const CustomTouch& c, Vec2 position) {
  const float length = SwipeLength(c, position);
  bool& flag = swipeActive[static_cast<size_t>(c.player)];
  if (BeyondMinimum(length)) {
    const Vec2 start = ScaleToFullHD(c.pos), direction = ScaleToFullHD(position - c.pos);
    if (!flag) {
      flag = true;
      GameInputLogic::SwipeStart(c.player, start, direction, length);
    }
    GameInputLogic::SwipeActive(c.player, start, direction, length);
  } else if (flag) {
    flag = false;
    GameInputLogic::SwipeInactive(c.player);
  }
}

// The release position decides, not the flag: a finger brought back near its start ends as a plain
// touch.
void TouchIdentifier::Finish(const CustomTouch& c, Vec2 position) {
  swipeActive[static_cast<size_t>(c.player)] = false;
  const float length = SwipeLength(c, position);
  if (BeyondMinimum(length))
    GameInputLogic::SwipeEnd(c.player, ScaleToFullHD(c.pos), ScaleToFullHD(position - c.pos), length);
  else
    GameInputLogic::TouchEnd(c.player);
}

void TouchIdentifier::Abandon(size_t index) {
  // Read before the erase, after which the index no longer refers to this finger.
  const int32_t side = cTouches[index].player;
  cTouches.erase(cTouches.begin() + static_cast<std::ptrdiff_t>(index));
  swipeActive[static_cast<size_t>(side)] = false;
  GameInputLogic::SwipeInactive(side);
}

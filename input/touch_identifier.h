// Turns the screen's touches into each side's aiming events: a finger belongs to the side
// whose half of the screen it came down on, and becomes a swipe once it has moved further
// than GVar::minimumSwipeLength of the longer screen side from where it came down.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "match/execution_order.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

// One finger being followed.
struct CustomTouch {
  engine::Vec2 pos;  // where it came down, pixels from the bottom-left corner
  float time = 0;    // scaled seconds since start when it came down
  int32_t player = 0;
  int32_t fingerId = 0;
};

class TouchIdentifier : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::kTouchIdentifier;
  // So many fingers down within so little summed time are a palm or a pocket, not aiming.
  static constexpr size_t kBurstFingers = 3;
  static constexpr float kBurstAgeSum = 0.25f;
  static constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;

  float screenLength = 0;
  std::vector<CustomTouch> cTouches;
  // Per side, not per finger: every finger of a side shares it.
  std::array<bool, 2> swipeActive{};

  void OnUpdate() override;

  // A pixel vector on the 1920 x 1080 reference screen, each axis scaled on its own.
  static engine::Vec2 ScaleToFullHD(engine::Vec2 pixels);
  // The side a finger coming down at `position` (pixels) belongs to.
  static int32_t GetPlayerFromPos(engine::Vec2 position);

 private:
  void Track(int32_t fingerId, engine::Vec2 position);
  // Moved or held: starts, continues or drops the side's swipe.
  void Follow(const CustomTouch& c, engine::Vec2 position);
  void Finish(const CustomTouch& c, engine::Vec2 position);
  // A finger that will not end normally (cancelled, or its id came down again unseen): the
  // side's swipe is dropped without firing.
  void Abandon(size_t index);
  float SwipeLength(const CustomTouch& c, engine::Vec2 position) const;
  bool BeyondMinimum(float swipeLength) const;
  bool BurstFiltered(float now);
};

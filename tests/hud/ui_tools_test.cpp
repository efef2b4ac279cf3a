// The card flash and the floor blink on an image of the real "GameScene": how long they last
// on scaled time, that they always end switched off, and a blink over a running flash.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "hud/ui_tools.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/tools.h"
#include "platform/render/material.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

constexpr Color kBlinkRed{0.5f, 0, 0, 1};

// Stands in for the hand or a floor: the owner that starts the signal on itself.
struct Caller : Behaviour {};

class Signals : public ::testing::Test {
 protected:
  Signals() {
    PermanentDataStorage::Reset();
    PermanentDataStorage::beginGameImmediately = true;
    world_.emplace();
    EXPECT_TRUE(world_->LoadScene(GVar::GameScene));
    world_->Step();
    SceneObject* o = world_->World().CreateObject("Card Picture");
    image_ = o->AddBehaviour<Image>();
    caller_ = o->AddBehaviour<Caller>();
  }
  ~Signals() override {
    world_.reset();
    PermanentDataStorage::Reset();
  }
  float Amount() const { return image_->GetMaterial()->GetFloat(Tools::flashAmountID); }
  // Steps until the signal's tint is off; the scaled seconds that took.
  float SecondsUntilOff(float frameTime) {
    const double from = Time::TimeSinceStart();
    for (int i = 0; i < 1000 && Amount() != 0; ++i) world_->Step(1, frameTime);
    return static_cast<float>(Time::TimeSinceStart() - from);
  }

  std::optional<TestWorld> world_;
  Image* image_ = nullptr;
  Caller* caller_ = nullptr;
};

TEST_F(Signals, TheSceneGivesToolsItsCurves) {
  const UITools* ui = Tools::instance ? Tools::instance->uiTools : nullptr;
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(&ui->Object(), &Tools::instance->Object());
  EXPECT_FLOAT_EQ(ui->flashCurve.Evaluate(0), 1);
  EXPECT_FLOAT_EQ(ui->dualBlinkCurve.Evaluate(0.25f), 1);
  EXPECT_FLOAT_EQ(ui->dualBlinkCurve.Evaluate(0.5f), 0);
}

TEST_F(Signals, AFlashLastsItsDurationOfScaledTimeAndEndsSwitchedOff) {
  const std::shared_ptr<Material> before = image_->GetMaterial();
  caller_->StartRoutine(UITools::FlashCardImage(image_, Color::White()));
  EXPECT_NE(image_->GetMaterial(), before) << "a copy of its own, the shared material untouched";
  EXPECT_FLOAT_EQ(Amount(), 1);
  EXPECT_EQ(image_->GetMaterial()->GetColor(Tools::flashColorID), Color::White());
  EXPECT_NEAR(SecondsUntilOff(1.0f / 60), GVar::cardFlashDuration, 1.5f / 60);

  // Twice the time scale, half the frames: it is the scaled seconds that count.
  Time::SetTimeScale(2);
  caller_->StartRoutine(UITools::FlashCardImage(image_, Color::White()));
  EXPECT_NEAR(SecondsUntilOff(1.0f / 60), GVar::cardFlashDuration, 2.5f / 60);
  Time::SetTimeScale(1);
}

TEST_F(Signals, APausedGameHoldsTheFlash) {
  caller_->StartRoutine(UITools::FlashCardImage(image_, Color::White()));
  world_->Step(3);
  const float held = Amount();
  EXPECT_GT(held, 0);
  Time::SetTimeScale(0);
  world_->Step(120);
  EXPECT_FLOAT_EQ(Amount(), held);
  Time::SetTimeScale(1);
  world_->Step(30);
  EXPECT_EQ(Amount(), 0);
}

TEST_F(Signals, ABlinkOverAFlashShowsTheBlinkAndLeavesTheFlashOnItsOldCopy) {
  caller_->StartRoutine(UITools::FlashCardImage(image_, Color::White()));
  world_->Step(4);
  const std::shared_ptr<Material> flashCopy = image_->GetMaterial();
  caller_->StartRoutine(UITools::BlinkImage(image_, kBlinkRed));
  EXPECT_NE(image_->GetMaterial(), flashCopy);
  EXPECT_EQ(image_->GetMaterial()->GetColor(Tools::flashColorID), kBlinkRed);
  // The blink's double pulse: off at its start, full a quarter of the way in, off at half.
  EXPECT_FLOAT_EQ(Amount(), 0);
  world_->Step(4);  // a quarter of 0.3 s is 4.5 frames
  EXPECT_GT(Amount(), 0.7f);
  world_->Step(30);
  EXPECT_EQ(Amount(), 0);
  EXPECT_EQ(flashCopy->GetFloat(Tools::flashAmountID), 0) << "the flash still ran to its end, unseen";
}

TEST_F(Signals, SignalsOneAfterAnotherNeverWriteAMaterialSomeoneElseStillHolds) {
  const std::shared_ptr<Material> shared = image_->GetMaterial();
  const float sharedAmount = shared->GetFloat(Tools::flashAmountID);
  // Held as a kept draw list holds what it drew: such a copy is never filled again.
  std::vector<std::shared_ptr<Material>> held;
  for (int k = 0; k < 4; ++k) {
    const std::shared_ptr<Material> before = image_->GetMaterial();
    const Color color = k % 2 ? kBlinkRed : Color::White();
    caller_->StartRoutine(k % 2 ? UITools::BlinkImage(image_, color) : UITools::FlashCardImage(image_, color));
    EXPECT_NE(image_->GetMaterial(), before) << "signal " << k;
    EXPECT_EQ(image_->GetMaterial()->GetColor(Tools::flashColorID), color);
    for (const auto& m : held) EXPECT_NE(image_->GetMaterial(), m) << "signal " << k;
    if (k == 1) held.push_back(image_->GetMaterial());
    world_->Step(40);
    EXPECT_EQ(Amount(), 0) << "signal " << k;
  }
  EXPECT_EQ(held[0]->GetColor(Tools::flashColorID), kBlinkRed) << "the held copy kept what its signal left";
  EXPECT_EQ(shared->GetFloat(Tools::flashAmountID), sharedAmount);
}

TEST_F(Signals, ASignalKeepsTheCurveItStartedWith) {
  UITools* ui = Tools::instance->uiTools;
  ASSERT_NE(ui, nullptr);
  const Curve original = ui->flashCurve;
  caller_->StartRoutine(UITools::FlashCardImage(image_, Color::White()));
  world_->Step(2);
  const float early = Amount();
  ui->flashCurve = Curve::Constant(0.25f);
  world_->Step(1);
  EXPECT_NE(Amount(), 0.25f) << "the running flash goes on with the old curve";
  EXPECT_LE(Amount(), early);
  world_->Step(40);
  caller_->StartRoutine(UITools::FlashCardImage(image_, Color::White()));
  EXPECT_FLOAT_EQ(Amount(), 0.25f) << "a new one takes the changed curve";
  ui->flashCurve = original;
}

TEST_F(Signals, AnImageThatGoesAwayMidSignalIsHarmless) {
  SceneObject* other = world_->World().CreateObject("Floor Icon");
  Image* icon = other->AddBehaviour<Image>();
  caller_->StartRoutine(UITools::BlinkImage(icon, kBlinkRed));
  world_->World().Destroy(other);
  world_->Step(30);
  caller_->StartRoutine(UITools::BlinkImage(nullptr, kBlinkRed));
  world_->Step();
  SUCCEED();
}

}  // namespace

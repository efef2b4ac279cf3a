// "InitScene": the loading screen and what it draws. The picture is an overlay canvas above
// every other canvas, and the loading camera clears the whole screen above every other
// camera, so nothing of the scene being replaced shows through while a load runs.
#include <string>

#include "effects/rotator.h"
#include "match/gvar.h"
#include "menus/loading_screen.h"
#include "platform/render/camera.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "scenes/interface_parts.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

constexpr int kLoadingSortOrder = 30000;  // above every canvas of the game
constexpr float kLoadingCameraDepth = 1000;  // above every camera of the game
constexpr Color kNight{0.055f, 0.063f, 0.090f, 1};
constexpr Color kStone{0.13f, 0.145f, 0.19f, 1};
constexpr Color kGold{0.93f, 0.74f, 0.33f, 1};
constexpr Color kMist{0.72f, 0.75f, 0.82f, 1};
constexpr Vec2 kBarSize{720, 16};
constexpr int kMerlons = 24;  // battlements along the foot of the picture

// Lives on the picture, so it runs only while the picture is up.
class LoadingProgressBar : public Behaviour {
 public:
  explicit LoadingProgressBar(Image* fill) : fill_(fill) {}
  void OnUpdate() override {
    if (LoadingScreen::instance) fill_->SetFillAmount(LoadingScreen::instance->Progress());
  }

 private:
  Image* fill_;
};

void BuildBattlements(World& world, SceneObject* picture) {
  // Full width, 80 units high, standing on the bottom edge.
  RectTransform* wall = PlaceElement(world, picture, "Wall", {0.5f, 0}, {0, 40}, {0, 80});
  wall->SetAnchors({0, 0}, {1, 0});
  wall->Object().AddBehaviour<Image>()->SetColor(kStone);
  for (int i = 0; i < kMerlons; ++i) {
    RectTransform* merlon =
        PlaceElement(world, &wall->Object(), "Merlon", {(i + 0.5f) / kMerlons, 1}, {0, 22}, {44, 44});
    merlon->Object().AddBehaviour<Image>()->SetColor(kStone);
  }
}

void BuildLoadingScreen(World& world) {
  SceneObject* root = world.CreateObject("LoadingScreen");

  SceneObject* picture = world.CreateObject("LoadingPicture", root);
  Canvas* canvas = picture->AddBehaviour<Canvas>();
  canvas->SetSortOrder(kLoadingSortOrder);
  picture->AddBehaviour<CanvasScaler>();
  // Covers the screen and stops every touch while a scene loads.
  StretchElement(world, picture, "Background")->Object().AddBehaviour<Image>()->SetColor(kNight);
  BuildBattlements(world, picture);
  AddLabel(PlaceElement(world, picture, "Title", {0.5f, 0.5f}, {0, 120}, {1400, 220})->Object(), "Siegeline", 180,
           kGold);
  PlaceElement(world, picture, "Rule", {0.5f, 0.5f}, {0, 0}, {520, 4})->Object().AddBehaviour<Image>()->SetColor(
      Color{kGold.r, kGold.g, kGold.b, 0.5f});
  AddLabel(PlaceElement(world, picture, "Loading", {0.5f, 0.5f}, {0, -90}, {600, 80})->Object(), "Loading", 52, kMist);
  // Turns on real time, so it shows the game is alive while the clock of the scene stands still.
  RectTransform* spinner = PlaceElement(world, picture, "Spinner", {0.5f, 0.5f}, {-190, -90}, {34, 34});
  spinner->Object().AddBehaviour<Image>()->SetColor(kGold);
  spinner->Object().AddBehaviour<Rotator>()->rotateAmount = {0, 0, -180};
  RectTransform* bar = PlaceElement(world, picture, "ProgressBar", {0.5f, 0.5f}, {0, -170}, kBarSize);
  bar->Object().AddBehaviour<Image>()->SetColor(kStone);
  Image* fill = PlaceElement(world, &bar->Object(), "Fill", {0.5f, 0.5f}, {0, 0}, kBarSize - Vec2{6, 6})
                    ->Object()
                    .AddBehaviour<Image>();
  fill->SetColor(kGold);
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillAmount(0);
  picture->AddBehaviour<LoadingProgressBar>(fill);

  SceneObject* cameraObject = world.CreateObject("LoadingCamera", root);
  Camera* camera = cameraObject->AddBehaviour<Camera>();
  camera->SetDepth(kLoadingCameraDepth);
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(kNight);
  camera->SetCullingMask(0);  // the picture is all it shows

  root->AddBehaviour<LoadingScreen>(picture, camera);
}

const RegisterSceneContribution kLoadingScreen{std::string(GVar::InitScene), 0, "LoadingScreen", BuildLoadingScreen};

}  // namespace

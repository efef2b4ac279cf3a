// The match HUD of "GameScene" (clock, health bars and names, aim read-outs, menu and restart
// buttons, mana bars, the lane depth slider and its marker line) and the split-screen
// controller on the battlefield's "Split Screen" rig. Colours and the marker line come from
// content/hud.json; the layout is in the canvas scaler's 1920 x 1080 units.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "effects/follow_target.h"
#include "effects/terrain_scaler.h"
#include "hud/lane_depth_slider.h"
#include "hud/mana_bar.h"
#include "hud/match_hud.h"
#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "scenes/battlefield_names.h"
#include "scenes/interface_parts.h"
#include "scenes/panel_placement.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

constexpr const char* kHudFile = "hud.json";
constexpr const char* kLaneLineTemplate = "LaneTargetLine";
// Above the battlefield, below the pause menu (1000).
constexpr int kHudSortOrder = 100;
// The bars' camera clears the whole screen black before the fitted view draws.
constexpr float kBlackBarsDepth = -100;
constexpr Vec2 kHealthBarSize{560, 44};
constexpr Vec2 kManaBarSize{420, 30};
constexpr Vec2 kButtonSize{180, 72};
constexpr Vec2 kClockSize{220, 84};
constexpr Vec2 kSliderSize{40, 240};

// The HUD's own placeholders for the horizontal layout, after the four panel placeholders of
// the battlefield: the side's bars go to its half (side 1's turned to the player across), the
// clock and the buttons onto the divider, the lane slider to the lower player's right edge.
struct HudPlaceholder {
  const char* name;
  PanelPlacement fallback;
};
const std::array<HudPlaceholder, 6> kHorizontalPlaceholders = {{
    {"P1 Status", {{0, 0}, {1, 0.5f}}},
    {"P2 Status", {{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 180}},
    {"Clock", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, kClockSize, {0, 0}}},
    {"Menu Button", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, kButtonSize, {-250, 0}}},
    {"Restart Button", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, kButtonSize, {250, 0}}},
    {"Lane Depth Slider", {{1, 0.25f}, {1, 0.25f}, {0.5f, 0.5f}, kSliderSize, {-70, 0}}},
}};

struct LaneLine {
  Vec3 startPos;
  float maxLaneDepth, halfLength, width;
  Gradient active, deactive;
};

struct HudLook {
  std::string clockText;
  Color text, clockPlate, clockColour, backing, button, buttonLabel, divider, aim, mana, track, handle;
  LaneLine lane;
  std::array<PanelPlacement, kHorizontalPlaceholders.size()> horizontal;
};

Gradient ReadGradient(SceneFile& file, const std::string& at, Color from, Color to) {
  const Color start = file.Colour(at + ".0", from), end = file.Colour(at + ".1", to);
  if (file.Count(at) != 2) file.Problem(at, "needs exactly 2 colours (start and end of the line)");
  Gradient g;
  std::string error;
  Gradient::Create({{0, start}, {1, end}}, {{0, start.a}, {1, end.a}}, g, error);
  return g;
}

HudLook ReadLook(SceneFile& file) {
  HudLook l;
  l.clockText = file.Text("clockText", "0:00");
  l.text = file.Colour("textColor", {0.08f, 0.1f, 0.16f, 1});
  l.clockPlate = file.Colour("clockPlateColor", {0.05f, 0.06f, 0.09f, 0.75f});
  l.clockColour = file.Colour("clockColor", {0.95f, 0.95f, 0.97f, 1});
  l.backing = file.Colour("barBacking", {0.05f, 0.06f, 0.09f, 0.6f});
  l.button = file.Colour("buttonColor", {0.16f, 0.18f, 0.24f, 0.9f});
  l.buttonLabel = file.Colour("buttonLabelColor", {0.95f, 0.95f, 0.97f, 1});
  l.divider = file.Colour("dividerColor", {0.05f, 0.05f, 0.07f, 1});
  l.aim = file.Colour("aimColor", {1, 1, 1, 0.85f});
  l.mana = file.Colour("manaColor", {0.3f, 0.55f, 1, 1});
  l.track = file.Colour("sliderTrackColor", {0.05f, 0.06f, 0.09f, 0.55f});
  l.handle = file.Colour("sliderHandleColor", {0.95f, 0.85f, 0.35f, 1});
  l.lane.startPos = file.Vector3("laneLine.startPos", {0, 0.1f, 0});
  l.lane.maxLaneDepth = file.Number("laneLine.maxLaneDepth", 2, 0, 50);
  l.lane.halfLength = file.Number("laneLine.halfLength", 12, 0.1f, 200);
  l.lane.width = file.Number("laneLine.width", 0.15f, 0.001f, 10);
  l.lane.active = ReadGradient(file, "laneLine.activeColor", {1, 0.85f, 0.2f, 0.3f}, {1, 0.85f, 0.2f, 0.95f});
  l.lane.deactive = ReadGradient(file, "laneLine.deactiveColor", {1, 1, 1, 0.15f}, {1, 1, 1, 0.45f});
  if (file.Count("horizontal") != kHorizontalPlaceholders.size())
    file.Problem("horizontal", "needs exactly " + std::to_string(kHorizontalPlaceholders.size()) +
                                   " placements (status of side 0 and 1, clock, menu, restart, lane slider)");
  for (size_t i = 0; i < kHorizontalPlaceholders.size(); ++i)
    l.horizontal[i] = ReadPanelPlacement(file, "horizontal." + std::to_string(i), kHorizontalPlaceholders[i].fallback);
  return l;
}

RectTransform* Panel(World& world, SceneObject* parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size,
                     Color colour) {
  RectTransform* rt = PlaceElement(world, parent, std::move(name), anchor, position, size);
  rt->Object().AddBehaviour<Image>()->SetColor(colour);
  return rt;
}

Image* FilledImage(World& world, SceneObject* parent, const char* name, Color colour, int origin) {
  RectTransform* rt = StretchElement(world, parent, name);
  rt->SetSizeDelta({-8, -8});  // a frame of the backing shows round the fill
  auto* fill = rt->Object().AddBehaviour<Image>();
  fill->SetColor(colour);
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillOrigin(origin);
  fill->SetRaycastTarget(false);
  return fill;
}

// Side 0 on the left, side 1 mirrored on the right; both bars drain toward their own edge.
Image* BuildHealthBar(World& world, SceneObject* hud, int side, const HudLook& look) {
  const float x = side ? -330.0f : 330.0f;
  SceneObject* bar = &Panel(world, hud, side ? "P2 Health Bar" : "P1 Health Bar", {side ? 1.0f : 0.0f, 1},
                            {x, -56}, kHealthBarSize, look.backing)->Object();
  Image* fill = FilledImage(world, bar, "Fill", Color::White(), side ? 1 : 0);
  RectTransform* name = PlaceElement(world, bar, "Name", {0.5f, 0}, {0, -30}, {kHealthBarSize.x, 48});
  AddLabel(name->Object(), "", 38, Color::White())->SetAlignment(side ? UiTextAnchor::MiddleRight : UiTextAnchor::MiddleLeft);
  return fill;
}

ManaBar* BuildManaBar(World& world, SceneObject* hud, int side, const HudLook& look) {
  const float x = side ? -(kManaBarSize.x / 2 + 50) : kManaBarSize.x / 2 + 50;
  RectTransform* root = PlaceElement(world, hud, side ? "P2 Mana Bar" : "P1 Mana Bar", {side ? 1.0f : 0.0f, 1},
                                     {x, -150}, kManaBarSize);
  // Children: 0 frame (its child 0 the fill), 1 caption, 2 the number.
  SceneObject* frame = &StretchElement(world, &root->Object(), "Frame")->Object();
  frame->AddBehaviour<Image>()->SetColor(look.backing);
  FilledImage(world, frame, "Fill", look.mana, side ? 1 : 0);
  AddLabel(PlaceElement(world, &root->Object(), "Caption", {side ? 1.0f : 0.0f, 0.5f}, {side ? 40.0f : -40.0f, 0},
                        {70, 40})->Object(), "Mana", 24, look.text);
  AddLabel(StretchElement(world, &root->Object(), "Amount")->Object(), "0", 26, Color::White());
  return root->Object().AddBehaviour<ManaBar>();
}

// The marker at a drag's start: 0 the power line (pivot at the marker, pointing along the
// drag: leftward for side 0, rightward for side 1), 1 the power text, 2 the angle text.
RectTransform* BuildAimMarker(World& world, SceneObject* hud, int side, const HudLook& look) {
  RectTransform* marker = Panel(world, hud, side ? "P2 Aim Marker" : "P1 Aim Marker", {0, 0}, {0, 0}, {28, 28}, look.aim);
  marker->Object().GetBehaviour<Image>()->SetRaycastTarget(false);
  RectTransform* line = Panel(world, &marker->Object(), "Power Line", {0.5f, 0.5f}, {0, 0}, {0, 8}, look.aim);
  line->SetPivot({side ? 0.0f : 1.0f, 0.5f});
  line->SetAnchoredPosition({0, 0});
  line->Object().GetBehaviour<Image>()->SetRaycastTarget(false);
  AddLabel(PlaceElement(world, &marker->Object(), "Power", {0.5f, 0.5f}, {0, 62}, {220, 56})->Object(), "0%", 44,
           Color::White());
  AddLabel(PlaceElement(world, &marker->Object(), "Angle", {0.5f, 0.5f}, {0, -62}, {220, 56})->Object(), "0°", 44,
           Color::White());
  marker->Object().SetActive(false);
  return marker;
}

LaneDepthSlider* BuildLaneSlider(World& world, SceneObject* hud, const HudLook& look) {
  // Top of the control is the far lane depth, bottom the near one, as the main camera sees them.
  // Clear of the lanes and, on a wide phone, of side 1's hand, which reaches past the view.
  RectTransform* track = Panel(world, hud, "Lane Depth Slider", {1, 0.5f}, {-70, -10}, kSliderSize, look.track);
  auto* slider = track->Object().AddBehaviour<Slider>();
  slider->SetMinValue(0);
  slider->SetMaxValue(100);
  slider->SetDirection(SliderDirection::TopToBottom);
  RectTransform* handle = Panel(world, &track->Object(), "Handle", {0.5f, 0.5f}, {0, 0}, {64, 40}, look.handle);
  handle->Object().GetBehaviour<Image>()->SetRaycastTarget(false);
  slider->SetHandleRect(handle);
  slider->SetValueWithoutNotify(50);

  auto* lane = track->Object().AddBehaviour<LaneDepthSlider>();
  lane->laneTargetSlider = slider;
  lane->laneTargetLineTemplate = kLaneLineTemplate;
  lane->activeColor = look.lane.active;
  lane->deactiveColor = look.lane.deactive;
  lane->lineStartPos = look.lane.startPos;
  lane->maxLaneDepth = look.lane.maxLaneDepth;
  slider->onValueChanged.AddListener([lane](float) { lane->I_ChangeLinePosition(); });
  slider->onDragBegin.AddListener([lane] { lane->I_DragActive(true); });
  slider->onDragEnd.AddListener([lane] { lane->I_DragActive(false); });
  return lane;
}

// The bars are a camera that sees nothing and clears the whole screen black beneath the
// fitted view; the follow cameras of the side-by-side layout track their castles' shots.
void BuildSplitScreen(World& world, Camera* mainCamera, const HudLook& look) {
  SceneObject* split = world.FindObject(BattlefieldNames::kSplitScreen);
  if (!split || split->ChildCount() < 4) {
    Log::Error("GameScene: the split-screen rig is missing; the match plays in the scene's single view");
    return;
  }
  SceneObject* bars = world.CreateObject("Bars Camera", split->GetChild(3));
  auto* barsCamera = bars->AddBehaviour<Camera>();
  barsCamera->SetBackgroundColor(Color::Black());
  barsCamera->SetCullingMask(0);
  barsCamera->SetDepth(kBlackBarsDepth);
  if (SceneObject* placeholders = split->GetChild(1)->ChildCount() > 2 ? split->GetChild(1)->GetChild(2) : nullptr)
    for (size_t i = 0; i < kHorizontalPlaceholders.size(); ++i)
      AddPlaceholder(world, placeholders, kHorizontalPlaceholders[i].name, look.horizontal[i]);
  SceneObject* vertical = split->GetChild(2);
  for (int side = 0; side < 2 && side < vertical->ChildCount(); ++side) vertical->GetChild(side)->AddBehaviour<FollowTarget>();
  split->AddBehaviour<CanvasScaler>();
  auto* controller = split->AddBehaviour<SplitScreenController>();
  controller->mainCamera = mainCamera;

  if (SceneObject* terrain = world.FindObject(BattlefieldNames::kTerrain))
    terrain->AddBehaviour<TerrainScaler>([] { return SplitScreenController::CurrentMode(); });
}

void BuildHud(World& world) {
  SceneFile file = SceneFile::Open(kHudFile);
  const HudLook look = ReadLook(file);
  file.CheckUnread();
  file.Report();

  SceneObject* cameraObject = world.FindObject(BattlefieldNames::kMainCamera);
  Camera* mainCamera = cameraObject ? cameraObject->GetBehaviour<Camera>() : nullptr;

  SceneObject* hud = world.CreateObject("Match HUD");
  auto* canvas = hud->AddBehaviour<Canvas>();
  canvas->SetSortOrder(kHudSortOrder);
  // Drawn over the main camera's view, so the single layout's HUD keeps to the 16:9 frame.
  canvas->SetRenderMode(CanvasRenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(mainCamera);
  hud->AddBehaviour<CanvasScaler>();

  // Child 0 is the split divider: a line across the middle until a layout says otherwise.
  RectTransform* divider = StretchElement(world, hud, "Split Divider");
  divider->SetAnchors({0, 0.5f}, {1, 0.5f});
  divider->SetSizeDelta({0, 4});
  divider->Object().AddBehaviour<Image>()->SetColor(look.divider);

  auto* matchHud = hud->AddBehaviour<MatchHud>();
  // The clock stands on a plate of its own, so a divider down the middle passes behind it.
  RectTransform* plate = Panel(world, hud, "Clock Plate", {0.5f, 1}, {0, -52}, kClockSize, look.clockPlate);
  plate->Object().GetBehaviour<Image>()->SetRaycastTarget(false);
  matchHud->matchTimerText = AddLabel(StretchElement(world, &plate->Object(), "Match Clock")->Object(), look.clockText,
                                      64, look.clockColour);
  matchHud->menuButton = AddLabelledButton(world, hud, "Menu Button", {0, 0}, kButtonSize, look.button, "Menu",
                                           look.buttonLabel, [matchHud] { matchHud->I_OpenMenu(); });
  matchHud->restartButton = AddLabelledButton(world, hud, "Restart Button", {0, 0}, kButtonSize, look.button, "Restart",
                                              look.buttonLabel, [matchHud] { matchHud->I_RestartGame(); });
  for (auto [button, x] : {std::pair{matchHud->menuButton, -250.0f}, std::pair{matchHud->restartButton, 250.0f}}) {
    auto* rt = button->Object().GetBehaviour<RectTransform>();
    rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    rt->SetAnchoredPosition({x, -52});
  }
  std::array<ManaBar*, 2> manaBars{};
  for (int side = 0; side < 2; ++side) {
    // The side's bars share a screen-wide holder, which the horizontal layout moves to its half.
    SceneObject* status = &StretchElement(world, hud, side ? "P2 Status" : "P1 Status")->Object();
    matchHud->playerHealthBars[side] = BuildHealthBar(world, status, side, look);
    manaBars[side] = BuildManaBar(world, status, side, look);
    matchHud->aimStartImages[side] = BuildAimMarker(world, hud, side, look);
  }
  BuildLaneSlider(world, hud, look);

  for (int side = 0; side < 2; ++side) {
    SceneObject* castle = world.FindObject(BattlefieldNames::Player(side));
    if (Player* player = castle ? castle->GetBehaviour<Player>() : nullptr) player->manaBar = manaBars[side];
  }
  BuildSplitScreen(world, mainCamera, look);
}

// The marker line: child 0 draws it along the battlefield in the root's own space.
void BuildLaneLine(SceneObject& root) {
  SceneFile file = SceneFile::Open(kHudFile);
  const float halfLength = file.Number("laneLine.halfLength", 12, 0.1f, 200);
  const float width = file.Number("laneLine.width", 0.15f, 0.001f, 10);
  World& world = root.GetWorld();
  auto* line = world.CreateObject("Line", &root)->AddBehaviour<LineRenderer>();
  line->SetUseWorldSpace(false);
  line->SetPositions({{-halfLength, 0, 0}, {halfLength, 0, 0}});
  line->SetWidth(width);
  line->SetSharedMaterial(std::make_shared<Material>(ShaderKind::UnlitTransparent, Color::White()));
}

// After the match's own objects, whose sides it links to.
const RegisterSceneContribution kHud{std::string(GVar::GameScene), 300, "Hud", BuildHud};
const RegisterTemplate kLaneLine{kLaneLineTemplate, BuildLaneLine};

}  // namespace

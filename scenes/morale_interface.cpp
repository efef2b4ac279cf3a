// Morale and the end of the match in "GameScene": the MoraleManager, each side's morale bar
// along its top corner in the side's colour, and the result screen (a dimmed screen with a
// large title), hidden until the match is decided. The card flash curves join Tools here.
// Values come from content/morale.json.
#include <string>

#include "hud/ui_tools.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/morale_manager.h"
#include "match/permanent_data_storage.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "scenes/battlefield_names.h"
#include "scenes/interface_parts.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

// Above the match HUD, below the pause menu (which cannot open once the match is decided).
constexpr int kMoraleSortOrder = 950;
constexpr Vec2 kPanelSize{1100, 460};
constexpr int kTitleSize = 150;
constexpr int kSubtitleSize = 58;

struct Panel {
  std::string title, subtitle;
  Color colour;
};

Panel ReadPanel(SceneFile& file, const std::string& at, Panel fallback) {
  return {file.Text(at + ".title", fallback.title), file.Text(at + ".subtitle", fallback.subtitle),
          file.Colour(at + ".colour", fallback.colour)};
}

// One of the result panels: a plate with the title and a line below it; inactive.
SceneObject* BuildPanel(World& world, SceneObject* parent, const char* name, const Panel& panel, Color titleColour,
                        Color lineColour) {
  SceneObject* plate = &PlaceElement(world, parent, name, {0.5f, 0.5f}, {0, 40}, kPanelSize)->Object();
  plate->AddBehaviour<Image>()->SetColor(panel.colour);
  AddLabel(PlaceElement(world, plate, "Title", {0.5f, 1}, {0, -170}, {kPanelSize.x, 200})->Object(), panel.title,
           kTitleSize, titleColour);
  AddLabel(PlaceElement(world, plate, "Subtitle", {0.5f, 0}, {0, 110}, {kPanelSize.x, 90})->Object(), panel.subtitle,
           kSubtitleSize, lineColour);
  plate->SetActive(false);
  return plate;
}

// A side's bar: a dark frame and the fill in the side's colour, both emptying toward the
// screen's edge; side 0 at the top left, side 1 at the top right.
Image* BuildBar(World& world, SceneObject* parent, int side, Vec2 size, Vec2 margin, Color frame, Color fill,
                const std::string& label) {
  const bool left = side == 0;
  const Vec2 anchor{left ? 0.0f : 1.0f, 1};
  const Vec2 centre{(margin.x + size.x / 2) * (left ? 1 : -1), -(margin.y + size.y / 2)};
  SceneObject* holder = &PlaceElement(world, parent, side == 0 ? "Morale Bar P1" : "Morale Bar P2", anchor, centre,
                                      size)->Object();
  holder->AddBehaviour<Image>()->SetColor(frame);
  Image* bar = StretchElement(world, holder, "Fill")->Object().AddBehaviour<Image>();
  bar->SetColor(fill);
  bar->SetType(ImageType::Filled);
  bar->SetFillMethod(UiFillMethod::Horizontal);
  bar->SetFillOrigin(left ? 0 : 1);
  bar->SetFillAmount(1);
  bar->SetRaycastTarget(false);
  AddLabel(StretchElement(world, holder, "Label")->Object(), label, static_cast<int>(size.y * 0.7f),
           Color{1, 1, 1, 0.9f});
  return bar;
}

void BuildMorale(World& world) {
  SceneFile file = SceneFile::Open("morale.json");
  const float moraleMultiplier = file.Number("moraleMultiplier", 0.8f, 0.01f, 100);
  const float castleMoraleMultiplier = file.Number("castleMoraleMultiplier", 1.5f, 0.01f, 100);
  const float winDelay = file.Number("winDelay", 2.5f, 0, 30);
  const Vec2 barSize = file.Vector2("bars.size", {560, 28});
  const Vec2 barMargin = file.Vector2("bars.margin", {50, 132});
  const Color barFrame = file.Colour("bars.frameColour", {0.08f, 0.08f, 0.1f, 0.85f});
  const std::string barLabel = file.Text("bars.label", "Morale");
  const Color dim = file.Colour("resultScreen.dimColour", {0, 0, 0, 0.62f});
  const Color titleColour = file.Colour("resultScreen.titleColour", {1, 0.93f, 0.72f, 1});
  const std::string hint = file.Text("resultScreen.hint", "Tap to return to the menu");
  const Color hintColour = file.Colour("resultScreen.hintColour", {0.92f, 0.92f, 0.95f, 1});

  const GameManager* gm = nullptr;
  if (SceneObject* o = world.FindObject(BattlefieldNames::kGameManager)) gm = o->GetBehaviour<GameManager>();
  const auto sideColour = [gm](int side) {
    const Color fallback = side == 0 ? Color{0.86f, 0.22f, 0.18f, 1} : Color{0.2f, 0.38f, 0.88f, 1};
    return gm && gm->playerColors.size() == 2 ? gm->playerColors[static_cast<size_t>(side)] : fallback;
  };
  const Panel p1 = ReadPanel(file, "resultScreen.p1WinScreen", {"Victory", "Player 1 wins", {0.47f, 0.12f, 0.1f, 0.94f}});
  const Panel p2 = ReadPanel(file, "resultScreen.p2WinScreen", {"Victory", "Player 2 wins", {0.11f, 0.21f, 0.48f, 0.94f}});
  const Panel defeat = ReadPanel(file, "resultScreen.defeatScreen",
                                 {"Defeat", "Your army has fled the field", {0.45f, 0.08f, 0.07f, 0.94f}});

  UITools* uiTools = nullptr;
  if (SceneObject* o = world.FindObject(BattlefieldNames::kTools)) {
    uiTools = o->AddBehaviour<UITools>();
    uiTools->flashCurve = file.PhaseCurve("flashCurve", Curve::Linear(0, 1, 1, 0));
    uiTools->dualBlinkCurve = file.PhaseCurve("dualBlinkCurve", Curve::Linear(0, 1, 1, 0));
    if (Tools* tools = o->GetBehaviour<Tools>()) tools->uiTools = uiTools;
  } else {
    Log::Error("GameScene: no Tools object for the card flash curves");
  }
  file.CheckUnread();
  file.Report();

  auto* morale = world.CreateObject("Morale Manager")->AddBehaviour<MoraleManager>();
  morale->moraleMultiplier = moraleMultiplier;
  morale->castleMoraleMultiplier = castleMoraleMultiplier;
  morale->winDelay = winDelay;

  SceneObject* root = world.CreateObject("Morale Interface");
  root->AddBehaviour<Canvas>()->SetSortOrder(kMoraleSortOrder);
  root->AddBehaviour<CanvasScaler>();

  // The bars belong to the match: behind the main menu they stay hidden, like the hands.
  SceneObject* bars = &StretchElement(world, root, "Morale Bars")->Object();
  // Each bar has a full-screen holder of its own, which the one-above-the-other layout moves
  // into its side's half like the side's health bar.
  for (int side = 0; side < 2; ++side) {
    SceneObject* holder = &StretchElement(world, bars, side == 0 ? "Morale P1" : "Morale P2")->Object();
    morale->playerMoraleBars[side] = BuildBar(world, holder, side, barSize, barMargin, barFrame, sideColour(side), barLabel);
  }
  bars->SetActive(PermanentDataStorage::beginGameImmediately);

  // The dim covers the whole screen, so no touch reaches the battlefield behind it.
  SceneObject* winScreen = &StretchElement(world, root, "WinScreen")->Object();
  winScreen->AddBehaviour<Image>()->SetColor(dim);
  morale->p1WinScreen = BuildPanel(world, winScreen, "P1 Win Screen", p1, titleColour, hintColour);
  morale->p2WinScreen = BuildPanel(world, winScreen, "P2 Win Screen", p2, titleColour, hintColour);
  morale->defeatScreen = BuildPanel(world, winScreen, "Defeat Screen", defeat, titleColour, hintColour);
  AddLabel(PlaceElement(world, winScreen, "Hint", {0.5f, 0}, {0, 150}, {1200, 80})->Object(), hint, 48, hintColour);
  winScreen->SetActive(false);
  morale->WinScreen = winScreen;
}

// After the match's own objects (the GameManager's colours, the Tools object).
const RegisterSceneContribution kMorale{std::string(GVar::GameScene), 300, "Morale", BuildMorale};

}  // namespace

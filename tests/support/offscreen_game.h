// "GameScene" drawn by the GL renderer offscreen for the screenshot tests (1280 x 720 unless
// told otherwise), with the pixels read back, in a match sandbox of its own. Needs a display
// (./test runs under Xvfb); without one, or when GL cannot run the renderer, SkipReason() says
// why and the test skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/permanent_data_storage.h"
#include "match/shared_enums.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/window/desktop_window.h"
#include "scenes/scene_start.h"
#include "tests/support/match_sandbox.h"

struct Rgb {
  int r, g, b;
};

class OffscreenGame {
 public:
  static constexpr int kW = 1280, kH = 720;
  struct Settings {
    int width = kW, height = kH;
    // The layout the match starts in (Unset: the scene's own).
    SplitScreenControllerSplitMode split = SplitScreenControllerSplitMode::Unset;
  };

  // A match begins at once; its saves go to the sandbox named `label`.
  explicit OffscreenGame(std::string_view label) : OffscreenGame(label, Settings{}) {}
  OffscreenGame(std::string_view label, Settings settings)
      : sandbox_(label), width_(settings.width), height_(settings.height) {
    engine::WindowSettings ws;
    ws.width = width_;
    ws.height = height_;
    ws.hidden = true;
    window_ = engine::DesktopWindow::Open(ws);
    if (!window_) {
      skip_ = "no display or GL context here (run under xvfb-run)";
      return;
    }
    engine::RuntimeOptions options = HeadlessGameOptions();
    options.render = engine::RenderChoice::GlOffscreen;
    options.width = width_;
    options.height = height_;
    PermanentDataStorage::overrideSplitMode = settings.split;
    runtime_.emplace(options);
    if (runtime_->FellBackToHeadless()) {
      skip_ = "the GL context cannot run the renderer";
      return;
    }
    engine::Input::SetScreenSize(width_, height_);
    started_ = StartScenes(*runtime_, "GameScene");
  }
  ~OffscreenGame() { runtime_.reset(); }

  const std::string& SkipReason() const { return skip_; }
  bool Started() const { return started_; }
  engine::Runtime& GetRuntime() { return *runtime_; }
  void Frames(int n) { runtime_->GetWorld().RunFrames(n, 1.0f / 60.0f); }

  // Writes the last frame as PNG and reads its pixels back; false when either fails.
  bool Capture(const std::filesystem::path& png) {
    int w = 0, h = 0;
    return runtime_->GetRenderer().SaveScreenshot(png.string()) &&
           runtime_->GetRenderer().Backend().ReadPixels(pixels_, w, h) && w == width_ && h == height_;
  }
  // RGBA rows of the last capture, top row first.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // The pixel `yFromTop` rows below the top edge.
  Rgb At(int x, int yFromTop) const {
    const size_t i = (static_cast<size_t>(yFromTop) * width_ + static_cast<size_t>(x)) * 4;
    return Rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

 private:
  MatchSandbox sandbox_;  // first in, last out: it outlives the world it guards
  int width_, height_;
  std::unique_ptr<engine::DesktopWindow> window_;
  std::optional<engine::Runtime> runtime_;
  std::vector<uint8_t> pixels_;
  std::string skip_;
  bool started_ = false;
};

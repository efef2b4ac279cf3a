// "GameScene" drawn by the GL renderer offscreen at 1280 x 720 for the screenshot tests, with
// the pixels read back. Needs a display (./test runs under Xvfb); without one, or when GL
// cannot run the renderer, SkipReason() says why and the test skips.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/permanent_data_storage.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/window/desktop_window.h"
#include "scenes/scene_start.h"

struct Rgb {
  int r, g, b;
};

class OffscreenGame {
 public:
  static constexpr int kW = 1280, kH = 720;

  // A match begins at once; saves go to a folder of `saveFolder`'s name in the temporary folder.
  explicit OffscreenGame(const std::string& saveFolder) {
    const auto data = std::filesystem::temp_directory_path() / saveFolder;
    std::filesystem::create_directories(data);
    setenv("SIEGELINE_DATA_DIR", data.c_str(), 1);
    engine::WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    ws.hidden = true;
    window_ = engine::DesktopWindow::Open(ws);
    if (!window_) {
      skip_ = "no display or GL context here (run under xvfb-run)";
      return;
    }
    engine::RuntimeOptions options = HeadlessGameOptions();
    options.render = engine::RenderChoice::GlOffscreen;
    options.width = kW;
    options.height = kH;
    PermanentDataStorage::Reset();
    PermanentDataStorage::beginGameImmediately = true;
    runtime_.emplace(options);
    if (runtime_->FellBackToHeadless()) {
      skip_ = "the GL context cannot run the renderer";
      return;
    }
    engine::Input::SetScreenSize(kW, kH);
    started_ = StartScenes(*runtime_, "GameScene");
  }
  ~OffscreenGame() {
    runtime_.reset();
    PermanentDataStorage::Reset();
  }

  const std::string& SkipReason() const { return skip_; }
  bool Started() const { return started_; }
  engine::Runtime& GetRuntime() { return *runtime_; }
  void Frames(int n) { runtime_->GetWorld().RunFrames(n, 1.0f / 60.0f); }

  // Writes the last frame as PNG and reads its pixels back; false when either fails.
  bool Capture(const std::filesystem::path& png) {
    int w = 0, h = 0;
    return runtime_->GetRenderer().SaveScreenshot(png.string()) &&
           runtime_->GetRenderer().Backend().ReadPixels(pixels_, w, h) && w == kW && h == kH;
  }
  // The pixel `yFromTop` rows below the top edge (the rows come top first).
  Rgb At(int x, int yFromTop) const {
    const size_t i = (static_cast<size_t>(yFromTop) * kW + static_cast<size_t>(x)) * 4;
    return Rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

 private:
  std::unique_ptr<engine::DesktopWindow> window_;
  std::optional<engine::Runtime> runtime_;
  std::vector<uint8_t> pixels_;
  std::string skip_;
  bool started_ = false;
};

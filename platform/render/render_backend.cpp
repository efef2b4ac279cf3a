/*
 * Keeps the headless backend's target size positive: a zero or negative width or height is refused
 * with a warning.
 */
#include "platform/render/render_backend.h"

#include "platform/core/log.h"

namespace engine {

void HeadlessRenderBackend::SetTargetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Warning("Renderer: target size must be positive; kept " + std::to_string(width_) + " x " +
                 std::to_string(height_));
    return;
  }
  width_ = width;
  height_ = height;
}

}  // namespace engine

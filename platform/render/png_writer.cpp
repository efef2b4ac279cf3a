#include "platform/render/png_writer.h"

#include <stb_image_write.h>

#include "platform/core/log.h"

namespace engine {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Error("Screenshot: pixel buffer does not match " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    Log::Error("Screenshot: could not write " + path);
    return false;
  }
  Log::Info("Screenshot written to " + path);
  return true;
}

}  // namespace engine

#include "platform/render/png_writer.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/log.h"

namespace engine {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Error("Screenshot: pixel buffer does not match " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  // The file is opened here rather than by stb so that a failure can say why.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    Log::Error("Screenshot: could not write " + path + ": " + std::strerror(errno));
    return false;
  }
  const auto toFile = [](void* context, void* data, int size) {
    std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(context));
  };
  const bool encoded = stbi_write_png_to_func(toFile, file, width, height, 4, rgba.data(), width * 4) != 0;
  bool failed = std::ferror(file) != 0;
  int reason = errno;
  if (std::fclose(file) != 0 && !failed) {  // a full disk often shows only when the last block is flushed
    failed = true;
    reason = errno;
  }
  if (!encoded || failed) {
    std::remove(path.c_str());  // a cut-off PNG would pass for a picture
    Log::Error("Screenshot: could not write " + path + ": " +
               (encoded ? std::strerror(reason) : "the image could not be encoded"));
    return false;
  }
  Log::Info("Screenshot written to " + path);
  return true;
}

}  // namespace engine

// PNG files from RGBA pixels (rows from the top down).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// False (and an error line) when the size does not match the pixels or the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine

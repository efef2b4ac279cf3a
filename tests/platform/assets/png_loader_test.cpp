/*
 * Takes PNG files from disk through AddSpriteFile to the texture and sprite that lookups return.
 * The fixture writes one good picture, and the bad cases are mostly damaged copies of it or other
 * bytes in its place. A good file must keep its pixels, and a bad one must give placeholders and
 * exactly one error line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/assets/asset_library.h"
#include "platform/assets/png_loader.h"
#include "platform/core/log.h"
#include "platform/render/png_writer.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file that already exists. The folder must be there beforehand, since an output stream
// does not create one.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A content folder of its own per test, with a 3 × 2 picture whose every pixel differs.
class PngFiles : public ::testing::Test {
 protected:
  PngFiles() {
    // The process id keeps test processes that run side by side out of each other's files. Within
    // one process, the destructor clears the folder before the next test fills it again.
    folder = fs::path(::testing::TempDir()) / ("siegeline_assets_" + std::to_string(getpid()));
    fs::create_directories(folder / "sprites");
    // Rows from the top down, as PNG files keep them.
    picture = {255, 0,   0,   255, /**/ 0,   255, 0,  255, /**/ 0,  0,  255, 255,
               255, 255, 255, 128, /**/ 10,  20,  30, 0,   /**/ 40, 50, 60, 255};
    // Lives only until the constructor ends, so the writer's line does not reach the log that a
    // test captures later.
    LogCapture quiet;  // the writer reports every file it writes
    EXPECT_TRUE(WritePng((folder / "sprites/card.png").string(), 3, 2, picture));
  }
  ~PngFiles() override { fs::remove_all(folder); }

  fs::path folder;
  std::vector<uint8_t> picture;
};

TEST_F(PngFiles, APictureLoadsWithTheSamePixelsBottomRowFirst) {
  LogCapture log;
  AssetLibrary assets(folder.string());
  // One call registers both a texture and a sprite under this name; 50 is the sprite's pixels per
  // unit.
  assets.AddSpriteFile("Card_Grunt", "sprites/card.png", 50);
  auto texture = assets.Get<Texture>("Card_Grunt");
  ASSERT_EQ(texture->Width(), 3);
  ASSERT_EQ(texture->Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // The texture's row 0 is the picture's last row. For x 1, y 0 the offset is ((1 - 0) * 3 +
      // 1) * 4 = 16, the pixel 10, 20, 30, 0. Its colour must survive although its alpha is 0.
      const uint8_t* expected = &picture[((1 - y) * 3 + x) * 4];
      const uint8_t* actual = &texture->Pixels()[(y * 3 + x) * 4];
      EXPECT_EQ(std::vector<uint8_t>(actual, actual + 4), std::vector<uint8_t>(expected, expected + 4))
          << "pixel " << x << ", " << y;
    }
  auto sprite = assets.Get<Sprite>("Card_Grunt");
  EXPECT_EQ(sprite->texture, texture);
  EXPECT_EQ(sprite->rect.width, 3);
  EXPECT_EQ(sprite->rect.height, 2);
  EXPECT_EQ(sprite->pixelsPerUnit, 50);
  EXPECT_TRUE(log.Lines().empty());
}

struct BadFile {
  const char* name;
  std::string path;                                            // below the content folder
  std::function<void(const fs::path& file, std::vector<uint8_t> good)> make;  // null: no file
  const char* reason;
};

// PngFiles is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class BadPngFile : public PngFiles, public ::testing::WithParamInterface<BadFile> {};

const BadFile kBadFiles[] = {
    {"Missing", "sprites/none.png", nullptr, "file not found or unreadable"},
    {"Empty", "sprites/bad.png", [](const fs::path& f, auto) { WriteBytes(f, {}); }, "not a PNG file"},
    {"NotAPng", "sprites/bad.png",
     [](const fs::path& f, auto) { WriteBytes(f, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}); }, "not a PNG file"},
    {"CutInsideTheHeader", "sprites/bad.png",
     [](const fs::path& f, auto good) {
       // Leaves the 8-byte signature and 12 bytes of the header chunk: its length, its type and
       // the width. The height is cut off.
       good.resize(20);
       WriteBytes(f, good);
     },
     "corrupt PNG header"},
    {"CutInsideThePixels", "sprites/bad.png",
     [](const fs::path& f, auto good) {
       // Takes away the 12-byte end chunk and the 8 bytes before it, while the header stays whole.
       good.resize(good.size() - 20);
       WriteBytes(f, good);
     },
     "corrupt PNG"},
    {"ScrambledPixels", "sprites/bad.png",
     [](const fs::path& f, auto good) {
       // The compressed pixel data start after the 8-byte signature, the 25-byte header chunk
       // and the IDAT chunk's length and type.
       for (size_t i = 8 + 25 + 8; i < good.size() - 12; ++i) good[i] ^= 0x5a;
       // The signature, header and end chunk are untouched, so reading gets as far as the pixel
       // data before it fails.
       WriteBytes(f, good);
     },
     "corrupt PNG"},
    {"TooWide", "sprites/bad.png",
     [](const fs::path& f, auto) { WritePng(f.string(), kMaxPngSide + 1, 1, std::vector<uint8_t>((kMaxPngSide + 1) * 4)); },
     "picture of 4097 x 1 pixels exceeds 4096 x 4096"},
    {"LeavesTheFolder", "../card.png", nullptr, "the path may not leave the content folder"},
    {"Absolute", "/etc/hostname", nullptr, "the path must be relative to the content folder"},
};

TEST_P(BadPngFile, IsOneErrorLineAndThePlaceholder) {
  const BadFile& c = GetParam();
  LogCapture log;
  // Rows without a maker must be skipped, because calling an empty std::function throws.
  if (c.make) c.make(folder / c.path, ReadBytes(folder / "sprites/card.png"));
  // The "TooWide" row uses WritePng, which logs the file it writes; that line would spoil the
  // count below.
  log.Clear();
  AssetLibrary assets(folder.string());
  assets.AddSpriteFile("Card_Grunt", c.path);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(assets.Get<Texture>("Card_Grunt"), assets.Placeholder<Texture>());
    EXPECT_EQ(assets.Get<Sprite>("Card_Grunt"), assets.Placeholder<Sprite>());
    EXPECT_EQ(assets.Find<Sprite>("Card_Grunt"), nullptr);
  }
  // Nine lookups over two kinds come down to one line, reported for the texture and not repeated
  // for the sprite made from it.
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0].text;
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_NE(line.find("Asset library: texture 'Card_Grunt': could not read '" + c.path + "': " + c.reason),
            std::string::npos)
      << line;
}

INSTANTIATE_TEST_SUITE_P(Files, BadPngFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace

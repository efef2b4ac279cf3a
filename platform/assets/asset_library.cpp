/*
 * Keeps named assets in one map per kind and turns a name into a shared object when it is asked
 * for. Registrations end in AddEntry, which stores a finished asset or a factory. Lookup answers
 * from the entry, running the factory through Build on the first request and keeping its result or
 * its failure; PlaceholderOf supplies the fallback if the caller wants one. File registrations are
 * factories too, so the folder, the path and the file are examined at the first lookup, not when
 * the name is added.
 */
#include "platform/assets/asset_library.h"

#include <exception>
#include <filesystem>

#include "platform/assets/png_loader.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/curve.h"
#include "platform/core/log.h"
#include "platform/render/animation_clip.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace engine {
namespace {

constexpr Color kMagenta{1, 0, 1, 1};
constexpr int kCheckerSide = 8;  // pixels; 2 × 2 squares of 4 pixels
const std::string kPrefix = "Asset library: ";

std::string Quoted(AssetType type, std::string_view name) {
  return std::string(AssetTypeName(type)) + " '" + std::string(name) + "'";
}

// Colours two diagonal squares magenta, pixels 0 to 3 and 4 to 7 in both directions, and leaves
// the other two in the black the texture was created with.
std::shared_ptr<Texture> MakeChecker() {
  auto t = Texture::Create(kCheckerSide, kCheckerSide, Color::Black());
  const int half = kCheckerSide / 2;
  t->FillRect(0, 0, half, half, kMagenta);
  t->FillRect(half, half, half, half, kMagenta);
  // Stretched or tiled, a checker stays sharp and obviously wrong.
  t->SetFilter(TextureFilter::Point);
  t->SetWrap(TextureWrap::Repeat);
  return t;
}

// Content paths come from data files: they stay below the content folder.
bool ResolveContentPath(const std::string& folder, const std::string& relative, std::string& path,
                        std::string& error) {
  const std::filesystem::path rel(relative);
  if (relative.empty()) {
    error = "empty path";
    return false;
  }
  // The tests differ on Windows, where "C:x.png" has a root name and "\x.png" a root directory
  // although neither is absolute. Appending such a path with operator/ can replace the folder
  // instead of extending it.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) {
    error = "the path must be relative to the content folder";
    return false;
  }
  // Compares whole components, so "a..b.png" passes while "a/../b.png" is refused even though it
  // would end up inside the folder.
  for (const auto& part : rel)
    if (part == "..") {
      error = "the path may not leave the content folder";
      return false;
    }
  path = folder.empty() ? rel.string() : (std::filesystem::path(folder) / rel).string();
  return true;
}

}  // namespace

std::string_view AssetTypeName(AssetType type) {
  switch (type) {
    case AssetType::Texture: return "texture";
    case AssetType::Sprite: return "sprite";
    case AssetType::Mesh: return "mesh";
    case AssetType::Material: return "material";
    case AssetType::AnimationClip: return "animation clip";
    case AssetType::AnimatorController: return "animator controller";
    case AssetType::Curve: return "curve";
    case AssetType::Gradient: return "gradient";
    case AssetType::AudioClip: return "sound clip";
  }
  // Reached only with a value outside the enum. Having no default case lets compilers warn when a
  // new kind has no name here.
  return "asset";
}

AssetLibrary::AssetLibrary(std::string contentFolder) : contentFolder_(std::move(contentFolder)) {}

// Delegating first means the content folder is set before the world is given a pointer to this
// library.
AssetLibrary::AssetLibrary(World& world, std::string contentFolder) : AssetLibrary(std::move(contentFolder)) {
  world.AddSystem(this);
}

AssetLibrary* AssetLibrary::Current() {
  World* w = World::Current();
  return w ? w->FindSystem<AssetLibrary>() : nullptr;
}

// The kind's number indexes arrays of kAssetTypeCount elements here and in the other methods, so
// adding a kind means raising that constant as well.
void AssetLibrary::AddEntry(AssetType type, std::string name, std::shared_ptr<void> asset, ErasedFactory factory) {
  if (name.empty() || (!asset && !factory)) {
    Log::Warning(kPrefix + Quoted(type, name) + " was added without " + (name.empty() ? "a name" : "an asset") +
                 "; ignored");
    return;
  }
  Registry& registry = registries_[static_cast<int>(type)];
  auto it = registry.find(name);
  if (it != registry.end()) {
    if (it->second.building) {
      // Replacing an entry while its own factory runs would free the factory under itself.
      Log::Warning(kPrefix + Quoted(type, name) + " was added again while it is being built; ignored");
      return;
    }
    Log::Warning(kPrefix + Quoted(type, name) + " was added twice; the newer replaces it");
    // A fresh entry drops the old asset, which Lookup would otherwise prefer to a new factory, and
    // the failed flag, so a name whose build failed gets another attempt.
    it->second = Entry{};
  } else {
    it = registry.emplace(std::move(name), Entry{}).first;
  }
  it->second.asset = std::move(asset);
  it->second.factory = std::move(factory);
}

// False covers both an unknown name and an entry that is being built. Build holds a reference to
// that entry and writes to it after the factory returns, so it must not be erased meanwhile.
bool AssetLibrary::RemoveEntry(AssetType type, std::string_view name) {
  Registry& registry = registries_[static_cast<int>(type)];
  auto it = registry.find(name);
  if (it == registry.end() || it->second.building) return false;
  registry.erase(it);
  return true;
}

bool AssetLibrary::HasEntry(AssetType type, std::string_view name) const {
  const Registry& registry = registries_[static_cast<int>(type)];
  return registry.find(name) != registry.end();
}

// A failed build and an unknown name both leave asset null; the registered flag tells them apart,
// so that only the unknown name is warned about here.
std::shared_ptr<void> AssetLibrary::Lookup(AssetType type, std::string_view name, bool placeholderIfMissing) {
  Registry& registry = registries_[static_cast<int>(type)];
  std::shared_ptr<void> asset;
  bool registered = false;
  if (auto it = registry.find(name); it != registry.end()) {
    registered = true;
    asset = it->second.asset ? it->second.asset : Build(type, it->first, it->second);
  }
  if (asset || !placeholderIfMissing) return asset;
  // A registered name that failed to build has already said why.
  auto& reported = reportedMissing_[static_cast<int>(type)];
  // Find has already returned by now, so asking it for an unknown name leaves no mark and a later
  // Get still warns. Names are remembered per kind.
  if (!registered && reported.find(name) == reported.end()) {
    reported.emplace(name);
    Log::Warning(kPrefix + "no " + Quoted(type, name) + "; using a placeholder");
  }
  return PlaceholderOf(type);
}

// Takes an entry from its factory to either a kept asset or the failed state. A failed entry
// returns null at once from then on, without another log line.
std::shared_ptr<void> AssetLibrary::Build(AssetType type, const std::string& name, Entry& entry) {
  if (entry.failed) return nullptr;
  // The flag is still set when a factory asks for its own name, directly or through another asset.
  // Only that inner request gets null here, so the outer build can still succeed if its factory
  // copes.
  if (entry.building) {
    Log::Error(kPrefix + Quoted(type, name) + " needs itself to be built");
    return nullptr;
  }
  // The factory may look up (and so build) other assets; map entries stay where they are.
  ErasedFactory factory = std::move(entry.factory);
  // A moved-from std::function holds an unspecified value, so it is emptied explicitly. The local
  // one keeps the captures alive during the call and releases them when Build returns.
  entry.factory = nullptr;
  entry.building = true;
  std::shared_ptr<void> made;
  std::string why = "its builder made nothing";
  try {
    made = factory(why);
  } catch (const std::exception& e) {
    why = std::string("its builder failed: ") + e.what();
  } catch (...) {
    why = "its builder failed";
  }
  // Both handlers swallow the exception, so this runs after a throw too. If the flag stayed set,
  // the entry could no longer be replaced or removed.
  entry.building = false;
  if (!made) {
    entry.failed = true;
    if (!why.empty()) Log::Error(kPrefix + Quoted(type, name) + ": " + why + "; using a placeholder");
    return nullptr;
  }
  entry.asset = made;
  return made;
}

// The slot is a reference into a fixed array, so it stays valid while the sprite and material
// cases call Placeholder<Texture>, which fills a different slot and gives both the same checker.
std::shared_ptr<void> AssetLibrary::PlaceholderOf(AssetType type) {
  std::shared_ptr<void>& slot = placeholders_[static_cast<int>(type)];
  if (slot) return slot;
  switch (type) {
    case AssetType::Texture:
      slot = MakeChecker();
      break;
    case AssetType::Sprite: {
      auto sprite = Sprite::Create(Placeholder<Texture>());
      sprite->pixelsPerUnit = kCheckerSide;  // one world unit across in the world
      slot = sprite;
      break;
    }
    case AssetType::Mesh:
      slot = Mesh::Box({1, 1, 1});
      break;
    case AssetType::Material: {
      auto material = std::make_shared<Material>(ShaderKind::Unlit, kMagenta);
      material->SetMainTexture(Placeholder<Texture>());
      slot = material;
      break;
    }
    case AssetType::AnimationClip:
      slot = std::make_shared<AnimationClip>();  // poses nothing: the model stands at rest
      break;
    case AssetType::AnimatorController:
      slot = std::make_shared<AnimatorController>();
      break;
    case AssetType::Curve:
      slot = std::make_shared<Curve>(Curve::Constant(0));
      break;
    case AssetType::Gradient:
      slot = std::make_shared<Gradient>(Gradient::Solid(kMagenta));
      break;
    case AssetType::AudioClip:
      // Audible, so a missing sound is noticed, and short, so a crowd of them is bearable.
      slot = AudioClip::Tone(880, 0.08f, 0.25f, 22050, "placeholder");
      break;
  }
  return slot;
}

std::vector<std::string> AssetLibrary::NamesOf(AssetType type) const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : registries_[static_cast<int>(type)]) names.push_back(name);
  return names;
}

void AssetLibrary::AddTextureFile(std::string name, std::string relativePath) {
  auto load = [this, name, relativePath](std::string& why) -> std::shared_ptr<void> {
    std::string path, error;
    std::shared_ptr<Texture> texture;
    // A refused path leaves the texture null just as an unreadable file does, so both end in the
    // message below: "../x.png" gives "could not read '../x.png': the path may not leave the
    // content folder".
    if (ResolveContentPath(contentFolder_, relativePath, path, error)) texture = LoadPng(path, error);
    if (!texture) why = "could not read '" + relativePath + "': " + error;
    return texture;
  };
  AddEntry(AssetType::Texture, std::move(name), nullptr, std::move(load));
}

// Makes two entries, and the sprite's first lookup builds the texture through a nested one. The
// name is copied for the texture and the factory and moved only in the last call, so that order
// must stay.
void AssetLibrary::AddSpriteFile(std::string name, std::string relativePath, float pixelsPerUnit) {
  AddTextureFile(name, std::move(relativePath));
  auto make = [this, name, pixelsPerUnit](std::string& why) -> std::shared_ptr<void> {
    // Find is needed rather than Get, which would return the checker and let the sprite count as
    // built. With null the sprite fails too, and its own placeholder is used.
    auto texture = Find<Texture>(name);
    if (!texture) {
      why.clear();  // the texture's line said why
      return nullptr;
    }
    auto sprite = Sprite::Create(std::move(texture));
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
  };
  AddEntry(AssetType::Sprite, std::move(name), nullptr, std::move(make));
}

}  // namespace engine

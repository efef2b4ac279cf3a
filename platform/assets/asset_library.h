// Every asset the content names, looked up by that name: textures, sprites, meshes,
// materials, animation clips and controllers, curves, gradients and sound clips.
//
//   engine::AssetLibrary assets(world, contentFolder);  // joins the world's systems, leaves when destroyed
//   assets.AddSpriteFile("Card_Grunt", "sprites/card_grunt.png");
//   assets.AddFactory<engine::Mesh>("Rock", [] { return engine::Mesh::Sphere(0.3f); });
//   auto sprite = engine::AssetLibrary::Current()->Get<engine::Sprite>(card.sprite);
//
// Each kind has its own names, so a texture and a sprite may both be called "Card_Grunt".
// A name nobody registered is never fatal: Get answers with the kind's placeholder (a
// magenta and black checker, a unit cube, a magenta material, a short beep, a flat curve)
// and writes one warning per missing name, however often it is asked for. Registering a
// name again replaces the asset with a warning: the newer wins, holders of the older keep it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/world.h"

namespace engine {

class Texture;
struct Sprite;
class Mesh;
class Material;
struct AnimationClip;
class AnimatorController;
class Curve;
class Gradient;
class AudioClip;

enum class AssetType : uint8_t {
  Texture,
  Sprite,
  Mesh,
  Material,
  AnimationClip,
  AnimatorController,
  Curve,
  Gradient,
  AudioClip,
};
inline constexpr int kAssetTypeCount = 9;

// What log lines call the kind ("texture", "sound clip", ...).
std::string_view AssetTypeName(AssetType type);

// Maps an asset class to its kind; only these classes can be stored.
template <class T>
struct AssetKind;
template <> struct AssetKind<Texture> { static constexpr AssetType kType = AssetType::Texture; };
template <> struct AssetKind<Sprite> { static constexpr AssetType kType = AssetType::Sprite; };
template <> struct AssetKind<Mesh> { static constexpr AssetType kType = AssetType::Mesh; };
template <> struct AssetKind<Material> { static constexpr AssetType kType = AssetType::Material; };
template <> struct AssetKind<AnimationClip> { static constexpr AssetType kType = AssetType::AnimationClip; };
template <> struct AssetKind<AnimatorController> { static constexpr AssetType kType = AssetType::AnimatorController; };
template <> struct AssetKind<Curve> { static constexpr AssetType kType = AssetType::Curve; };
template <> struct AssetKind<Gradient> { static constexpr AssetType kType = AssetType::Gradient; };
template <> struct AssetKind<AudioClip> { static constexpr AssetType kType = AssetType::AudioClip; };

class AssetLibrary : public System {
 public:
  template <class T>
  using Factory = std::function<std::shared_ptr<T>()>;

  // Relative file paths are read below `contentFolder` (empty: the working directory).
  explicit AssetLibrary(std::string contentFolder = {});
  AssetLibrary(World& world, std::string contentFolder = {});

  // The library of the current world, or nullptr.
  static AssetLibrary* Current();

  const std::string& ContentFolder() const { return contentFolder_; }
  void SetContentFolder(std::string folder) { contentFolder_ = std::move(folder); }

  // A null asset or an empty name is refused with a warning.
  template <class T>
  void Add(std::string name, std::shared_ptr<T> asset) {
    AddEntry(AssetKind<T>::kType, std::move(name), std::move(asset), {});
  }
  // The factory runs on the first lookup, once; what it makes is kept. A factory that
  // returns null or throws is logged once and the name then answers as missing.
  template <class T>
  void AddFactory(std::string name, Factory<T> factory) {
    ErasedFactory erased;
    if (factory) erased = [f = std::move(factory)](std::string&) -> std::shared_ptr<void> { return f(); };
    AddEntry(AssetKind<T>::kType, std::move(name), nullptr, std::move(erased));
  }
  template <class T>
  bool Remove(std::string_view name) {
    return RemoveEntry(AssetKind<T>::kType, name);
  }
  // Registered (built or not, loadable or not); never builds and never logs.
  template <class T>
  bool Has(std::string_view name) const {
    return HasEntry(AssetKind<T>::kType, name);
  }
  // The asset, built now if it was registered as a factory; nullptr when there is none
  // (a failed build logs its reason once; a name that was never registered logs nothing).
  template <class T>
  std::shared_ptr<T> Find(std::string_view name) {
    return std::static_pointer_cast<T>(Lookup(AssetKind<T>::kType, name, false));
  }
  // As Find, but never null: a missing name answers with the placeholder and one warning.
  template <class T>
  std::shared_ptr<T> Get(std::string_view name) {
    return std::static_pointer_cast<T>(Lookup(AssetKind<T>::kType, name, true));
  }
  // The kind's placeholder, made on first use and shared by every missing name.
  template <class T>
  std::shared_ptr<T> Placeholder() {
    return std::static_pointer_cast<T>(PlaceholderOf(AssetKind<T>::kType));
  }

  // Registers a texture read from a PNG file below the content folder when first looked up.
  // The path may not be absolute or climb out of the folder; a missing, corrupt or
  // oversized file is an error line, and the name then answers as missing.
  void AddTextureFile(std::string name, std::string relativePath);
  // The texture of that file under `name`, and a sprite of the same name over all of it.
  void AddSpriteFile(std::string name, std::string relativePath, float pixelsPerUnit = 100);

  // Registered names of a kind, sorted.
  template <class T>
  std::vector<std::string> Names() const {
    return NamesOf(AssetKind<T>::kType);
  }

 private:
  // On failure a factory may replace the reason ("its builder made nothing"); an empty reason means
  // it has been logged already.
  using ErasedFactory = std::function<std::shared_ptr<void>(std::string& why)>;
  struct Entry {
    std::shared_ptr<void> asset;
    ErasedFactory factory;  // cleared once it has run
    bool building = false;
    bool failed = false;
  };
  using Registry = std::map<std::string, Entry, std::less<>>;

  void AddEntry(AssetType type, std::string name, std::shared_ptr<void> asset, ErasedFactory factory);
  bool RemoveEntry(AssetType type, std::string_view name);
  bool HasEntry(AssetType type, std::string_view name) const;
  std::shared_ptr<void> Lookup(AssetType type, std::string_view name, bool placeholderIfMissing);
  std::shared_ptr<void> Build(AssetType type, const std::string& name, Entry& entry);
  std::shared_ptr<void> PlaceholderOf(AssetType type);
  std::vector<std::string> NamesOf(AssetType type) const;

  std::string contentFolder_;
  Registry registries_[kAssetTypeCount];
  std::set<std::string, std::less<>> reportedMissing_[kAssetTypeCount];
  std::shared_ptr<void> placeholders_[kAssetTypeCount];
};

}  // namespace engine

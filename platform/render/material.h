// Surface settings shared by every renderer that draws with them: a shader kind, a main
// texture and named properties ("_Color", "_Cooldown", ...) addressed by numeric ids.
// A material is a shared asset held by std::shared_ptr; an object that animates its own
// properties makes a copy (`std::make_shared<Material>(*shared)`) and keeps that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector.h"

namespace engine {

class Texture;

// What the backend does with a material. Every kind exists on GLES 3.0 / WebGL2.
enum class ShaderKind : uint8_t {
  Lit,             // flat-shaded by one directional light, "_Color" times the main texture
  Unlit,           // "_Color" times the main texture, opaque
  UnlitTransparent,// the same, alpha-blended, drawn after the opaque pass
  Particle,        // vertex colour times "_Color", alpha-blended billboards
  Line,            // lines and trails: vertex colour (the gradient) times "_Color", blended
  Sprite,          // world-space sprites: vertex colour times the sprite texture, blended
  InterfaceImage,  // interface images: colour, fill and the icon properties below
  InterfaceText,   // glyph atlas coverage times the text colour
};

class Material {
 public:
  Material() = default;
  explicit Material(ShaderKind shader, Color color = Color::White());
  // A copy has the same settings and a new identity (its own batch key).
  Material(const Material& other);
  Material& operator=(const Material& other);

  // The same name always gives the same id for the life of the process; ids start at 1.
  // An empty name gives 0, which no setter accepts.
  static int PropertyToId(std::string_view name);
  // The name an id was made from; empty for an unknown id.
  static std::string_view PropertyName(int id);

  // Ids of the properties the built-in shaders read.
  static int ColorId();        // "_Color": tint (default white)
  static int MainTexId();      // "_MainTex": tiling / offset of the main texture
  // Interface images (ShaderKind::InterfaceImage), for card and floor icons:
  static int CooldownId();     // "_Cooldown": 0..1, the elapsed share of a countdown; the
                               //   picture fills from the bottom up to that share, the rest
                               //   is darkened (unset: no sweep, fully shown)
  static int ColorOnId();      // "_ColorOn": > 0 shows the picture in colour, 0 greys it
                               //   (unset: in colour)
  static int FlashColorId();   // "_FlashColor": the flash tint
  static int FlashAmountId();  // "_FlashAmount": 0..1, how strongly the tint covers the image

  ShaderKind Shader() const { return shader_; }
  void SetShader(ShaderKind shader);
  const std::shared_ptr<Texture>& MainTexture() const { return mainTexture_; }
  void SetMainTexture(std::shared_ptr<Texture> texture);

  // Setters with an invalid id (<= 0) or a non-finite value are refused with a warning.
  void SetColor(int id, Color value);
  void SetColor(std::string_view name, Color value) { SetColor(PropertyToId(name), value); }
  // An unset colour reads as `fallback` (white unless told).
  Color GetColor(int id, Color fallback = Color::White()) const;
  bool HasColor(int id) const;
  // Shorthand for "_Color".
  Color MainColor() const { return GetColor(ColorId()); }
  void SetMainColor(Color value) { SetColor(ColorId(), value); }

  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
  float GetFloat(int id, float fallback = 0) const;
  bool HasFloat(int id) const;

  // Texture tiling (scale, default 1,1) and offset (default 0,0) of a texture property.
  void SetTextureTiling(int id, Vec2 tiling);
  void SetTextureOffset(int id, Vec2 offset);
  Vec2 GetTextureTiling(int id) const;
  Vec2 GetTextureOffset(int id) const;

  // Alpha-blended (drawn back to front after the opaque pass).
  bool IsTransparent() const;

  // Identity for batching: unique per material object, never reused.
  uint64_t Id() const { return id_; }
  // Grows on every change, so a backend can cache what it derived from the settings. Setting a
  // colour or float to the bits it already holds is no change (an icon's countdown that has
  // stopped is written every frame): the version stays, and nothing that reads it takes it as
  // a sign that something was written.
  uint32_t Version() const { return version_; }

 private:
  template <class T>
  struct Entry {
    int id;
    T value;
  };
  struct Tiling {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
  };
  static uint64_t NextId();
  void Changed() { ++version_; }

  ShaderKind shader_ = ShaderKind::Lit;
  std::shared_ptr<Texture> mainTexture_;
  std::vector<Entry<Color>> colors_;
  std::vector<Entry<float>> floats_;
  std::vector<Entry<Tiling>> tilings_;
  uint64_t id_ = NextId();
  uint32_t version_ = 1;
};

}  // namespace engine

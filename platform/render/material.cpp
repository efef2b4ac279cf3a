#include "platform/render/material.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"

namespace engine {
namespace {

struct PropertyRegistry {
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names{std::string()};  // id 0 is "no property"
};

PropertyRegistry& Registry() {
  static PropertyRegistry registry;
  return registry;
}

bool Finite(Color c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

template <class E>
E* FindEntry(std::vector<E>& entries, int id) {
  for (auto& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

bool CheckId(int id, const char* what) {
  if (id > 0 && id < static_cast<int>(Registry().names.size())) return true;
  Log::Warning(std::string("Material: ") + what + " with unknown property id " + std::to_string(id) + " ignored");
  return false;
}

}  // namespace

Material::Material(ShaderKind shader, Color color) : shader_(shader) { SetMainColor(color); }

Material::Material(const Material& other)
    : shader_(other.shader_),
      mainTexture_(other.mainTexture_),
      colors_(other.colors_),
      floats_(other.floats_),
      tilings_(other.tilings_),
      id_(NextId()),
      version_(1) {}

Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  shader_ = other.shader_;
  mainTexture_ = other.mainTexture_;
  colors_ = other.colors_;
  floats_ = other.floats_;
  tilings_ = other.tilings_;
  Changed();
  return *this;
}

uint64_t Material::NextId() {
  static uint64_t next = 1;
  return next++;
}

int Material::PropertyToId(std::string_view name) {
  if (name.empty()) return 0;
  PropertyRegistry& r = Registry();
  auto it = r.ids.find(std::string(name));
  if (it != r.ids.end()) return it->second;
  int id = static_cast<int>(r.names.size());
  r.names.emplace_back(name);
  r.ids.emplace(std::string(name), id);
  return id;
}

std::string_view Material::PropertyName(int id) {
  const PropertyRegistry& r = Registry();
  if (id <= 0 || id >= static_cast<int>(r.names.size())) return {};
  return r.names[id];
}

int Material::ColorId() { static const int id = PropertyToId("_Color"); return id; }
int Material::MainTexId() { static const int id = PropertyToId("_MainTex"); return id; }
int Material::CooldownId() { static const int id = PropertyToId("_Cooldown"); return id; }
int Material::ColorOnId() { static const int id = PropertyToId("_ColorOn"); return id; }
int Material::FlashColorId() { static const int id = PropertyToId("_FlashColor"); return id; }
int Material::FlashAmountId() { static const int id = PropertyToId("_FlashAmount"); return id; }

void Material::SetShader(ShaderKind shader) {
  shader_ = shader;
  Changed();
}

void Material::SetMainTexture(std::shared_ptr<Texture> texture) {
  mainTexture_ = std::move(texture);
  Changed();
}

void Material::SetColor(int id, Color value) {
  Entry<Color>* e = FindEntry(colors_, id);
  if (e && SameBits(e->value, value)) return;  // as SetFloat
  if (!CheckId(id, "SetColor")) return;
  if (!Finite(value)) {
    Log::Warning("Material: non-finite colour for " + std::string(PropertyName(id)) + " ignored");
    return;
  }
  if (e) e->value = value;
  else colors_.push_back({id, value});
  Changed();
}

Color Material::GetColor(int id, Color fallback) const {
  for (const auto& e : colors_)
    if (e.id == id) return e.value;
  return fallback;
}

bool Material::HasColor(int id) const {
  for (const auto& e : colors_)
    if (e.id == id) return true;
  return false;
}

void Material::SetFloat(int id, float value) {
  // Only a checked id and a finite value are ever stored, so the bits already held pass both.
  Entry<float>* e = FindEntry(floats_, id);
  if (e && SameBits(e->value, value)) return;
  if (!CheckId(id, "SetFloat")) return;
  if (!std::isfinite(value)) {
    Log::Warning("Material: non-finite value for " + std::string(PropertyName(id)) + " ignored");
    return;
  }
  if (e) e->value = value;
  else floats_.push_back({id, value});
  Changed();
}

float Material::GetFloat(int id, float fallback) const {
  for (const auto& e : floats_)
    if (e.id == id) return e.value;
  return fallback;
}

bool Material::HasFloat(int id) const {
  for (const auto& e : floats_)
    if (e.id == id) return true;
  return false;
}

void Material::SetTextureTiling(int id, Vec2 tiling) {
  if (!CheckId(id, "SetTextureTiling")) return;
  if (!std::isfinite(tiling.x) || !std::isfinite(tiling.y)) {
    Log::Warning("Material: non-finite tiling ignored");
    return;
  }
  if (auto* e = FindEntry(tilings_, id)) e->value.scale = tiling;
  else tilings_.push_back({id, Tiling{tiling, {0, 0}}});
  Changed();
}

void Material::SetTextureOffset(int id, Vec2 offset) {
  if (!CheckId(id, "SetTextureOffset")) return;
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
    Log::Warning("Material: non-finite texture offset ignored");
    return;
  }
  if (auto* e = FindEntry(tilings_, id)) e->value.offset = offset;
  else tilings_.push_back({id, Tiling{{1, 1}, offset}});
  Changed();
}

Vec2 Material::GetTextureTiling(int id) const {
  for (const auto& e : tilings_)
    if (e.id == id) return e.value.scale;
  return {1, 1};
}

Vec2 Material::GetTextureOffset(int id) const {
  for (const auto& e : tilings_)
    if (e.id == id) return e.value.offset;
  return {0, 0};
}

bool Material::IsTransparent() const {
  switch (shader_) {
    case ShaderKind::Lit:
    case ShaderKind::Unlit:
      return false;
    default:
      return true;
  }
}

}  // namespace engine

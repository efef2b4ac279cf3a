#include "platform/scene/object_template.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace engine {

void TemplateLibrary::Register(std::string name, TemplateBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool TemplateLibrary::Has(std::string_view name) const { return builders_.count(std::string(name)) > 0; }

SceneObject* TemplateLibrary::Instantiate(std::string_view name, SceneObject* parent) {
  auto it = builders_.find(std::string(name));
  if (it == builders_.end()) {
    Log::Error("No object template named '" + std::string(name) + "'");
    return nullptr;
  }
  // The tree is built whole before any of its behaviours hears of it, so creation hooks
  // can find their parts by child index.
  HookHold hold(world_);
  SceneObject* root = world_.CreateObject(std::string(name), parent);
  std::string failure;
  try {
    it->second(*root);
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "exception";
  } catch (...) {
    failure = "unknown exception";
  }
  if (!failure.empty()) {
    Log::Error("Object template '" + std::string(name) + "' failed: " + failure);
    // The half-built tree was never woken: no hook of it ran, and nothing else can know
    // of it yet, so it goes at once.
    world_.FreeObject(root);
    return nullptr;
  }
  return root;
}

SceneObject* TemplateLibrary::Instantiate(std::string_view name, Vec3 position, Quat rotation, SceneObject* parent) {
  HookHold hold(world_);  // placed before its creation hooks run
  SceneObject* root = Instantiate(name, parent);
  if (root) root->SetPositionAndRotation(position, rotation);
  return root;
}

}  // namespace engine

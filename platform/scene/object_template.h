// Object templates: named builders that make a fresh object tree. "Copying a template" is
// running its builder; the copy is then placed and parented.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/quaternion.h"
#include "platform/core/vector.h"

namespace engine {

class SceneObject;
class World;

// Builds the tree under the root it is given (the root is made, named after the template,
// before the builder runs).
using TemplateBuilder = std::function<void(SceneObject& root)>;

class TemplateLibrary {
 public:
  explicit TemplateLibrary(World& world) : world_(world) {}

  // Registering a name again replaces the builder.
  void Register(std::string name, TemplateBuilder builder);
  bool Has(std::string_view name) const;
  // Runs the template. An unknown name or a builder that throws logs an error, leaves
  // nothing behind and returns nullptr.
  SceneObject* Instantiate(std::string_view name, SceneObject* parent = nullptr);
  SceneObject* Instantiate(std::string_view name, Vec3 position, Quat rotation, SceneObject* parent = nullptr);

 private:
  World& world_;
  std::unordered_map<std::string, TemplateBuilder> builders_;
};

}  // namespace engine

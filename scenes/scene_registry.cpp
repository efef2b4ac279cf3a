/*
 * Gathers scenes, contributions and templates in three lists while static objects register them,
 * and hands them to a world in Install. Registration accepts everything, since the order it runs
 * in across source files is not fixed; names are checked only when the lists are read. The name
 * queries drop duplicated names by counting them, and Install logs those names and registers what
 * the queries return. It therefore has to run after the last registration.
 */
#include "scenes/scene_registry.h"

#include <algorithm>
#include <exception>
#include <map>

#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"

using engine::Log;

namespace {

// The map keeps names sorted, so the duplicate errors and TemplateNames come out in the same order
// whatever the link order.
template <class T, class Key>
std::map<std::string, int> CountBy(const std::vector<T>& items, Key key) {
  std::map<std::string, int> counts;
  for (const T& item : items) ++counts[key(item)];
  return counts;
}

}  // namespace

// Built on the first call, so a registration object in any source file can use it during start-up,
// whichever file is initialised first.
SceneRegistry& SceneRegistry::Game() {
  static SceneRegistry registry;
  return registry;
}

void SceneRegistry::DeclareScene(std::string name, int order) { scenes_.push_back({std::move(name), order}); }

void SceneRegistry::Contribute(std::string scene, int order, std::string name, Build build) {
  contributions_.push_back({std::move(scene), order, std::move(name), std::move(build)});
}

void SceneRegistry::AddTemplate(std::string name, engine::TemplateBuilder build) {
  templates_.push_back({std::move(name), std::move(build)});
}

std::vector<std::string> SceneRegistry::SceneNames() const {
  const auto counts = CountBy(scenes_, [](const Declaration& d) { return d.name; });
  std::vector<const Declaration*> usable;
  for (const Declaration& d : scenes_)
    if (counts.at(d.name) == 1) usable.push_back(&d);
  // Names are unique by now, so no two entries tie: B with order 20, C with 10 and A with 10 give
  // A, C, B.
  std::sort(usable.begin(), usable.end(), [](const Declaration* a, const Declaration* b) {
    return a->order != b->order ? a->order < b->order : a->name < b->name;
  });
  std::vector<std::string> names;
  for (const Declaration* d : usable) names.push_back(d->name);
  return names;
}

// The pointers lead into contributions_, so a later Contribute may leave them dangling.
std::vector<const SceneRegistry::Contribution*> SceneRegistry::ContributionsOf(std::string_view scene) const {
  std::vector<const Contribution*> own;
  for (const Contribution& c : contributions_)
    if (c.scene == scene) own.push_back(&c);
  // Counted within this scene only; two scenes may each have a contribution of the same name.
  const auto counts = CountBy(own, [](const Contribution* c) { return c->name; });
  std::erase_if(own, [&](const Contribution* c) { return counts.at(c->name) > 1; });
  std::sort(own.begin(), own.end(), [](const Contribution* a, const Contribution* b) {
    return a->order != b->order ? a->order < b->order : a->name < b->name;
  });
  return own;
}

std::vector<std::string> SceneRegistry::TemplateNames() const {
  const auto counts = CountBy(templates_, [](const Template& t) { return t.name; });
  std::vector<std::string> names;
  for (const auto& [name, count] : counts)
    if (count == 1) names.push_back(name);
  return names;
}

void SceneRegistry::Install(engine::World& world) const {
  for (const auto& [name, count] : CountBy(templates_, [](const Template& t) { return t.name; }))
    if (count > 1) Log::Error("Object template '" + name + "' is registered " + std::to_string(count) + " times; left out");
  for (const auto& [name, count] : CountBy(scenes_, [](const Declaration& d) { return d.name; }))
    if (count > 1) Log::Error("Scene '" + name + "' is declared " + std::to_string(count) + " times; left out");

  const std::vector<std::string> scenes = SceneNames();
  std::map<std::string, int> contributionCounts;
  for (const Contribution& c : contributions_) {
    // A scene declared twice is absent from this list too, so its contributions are logged here as
    // well.
    if (std::find(scenes.begin(), scenes.end(), c.scene) == scenes.end()) {
      Log::Error("Scene contribution '" + c.name + "' is for scene '" + c.scene + "', which is not declared; left out");
    } else if (++contributionCounts[c.scene + "\n" + c.name] == 2) {
      Log::Error("Scene '" + c.scene + "' has more than one contribution named '" + c.name + "'; left out");
    }
  }

  for (const std::string& name : TemplateNames()) {
    // The search succeeds, as TemplateNames takes its names from templates_.
    const auto it = std::find_if(templates_.begin(), templates_.end(), [&](const Template& t) { return t.name == name; });
    world.Templates().Register(name, it->build);
  }
  for (const std::string& scene : scenes) {
    std::vector<engine::SceneBuildStep> steps;
    for (const Contribution* c : ContributionsOf(scene)) {
      // The step holds copies of the names and the build function, so it can run later without
      // reaching back into the registry.
      steps.push_back([scene, name = c->name, build = c->build](engine::World& w) {
        try {
          build(w);
        } catch (const std::exception& e) {
          Log::Error("Scene '" + scene + "': '" + name + "' failed: " + e.what());
        } catch (...) {
          Log::Error("Scene '" + scene + "': '" + name + "' failed");
        }
      });
    }
    // A scene with nothing in it yet still loads (empty).
    if (steps.empty()) steps.push_back([](engine::World&) {});
    world.Scenes().Register(scene, std::move(steps));
  }
}

// Where the game's scenes and object templates come from. Each file of scenes/ registers its
// own share, so a new feature adds a file instead of editing a central function:
//
//   namespace {
//   const RegisterScene kScene{"GameScene", 10};                     // sort key of the scene
//   const RegisterSceneContribution kHud{"GameScene", 300, "MatchHud", BuildHud};
//   const RegisterTemplate kGrunt{"Grunt", BuildGrunt};
//   }
//
// Scenes get their build indices from their sort keys (lowest: index 0), and a scene's
// contributions build in the order of their keys, ties by name: never in link or hash order.
// Each contribution is one build step of its scene, so a background load advances by one
// contribution per frame.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/object_template.h"

namespace engine {
class World;
}

class SceneRegistry {
 public:
  using Build = std::function<void(engine::World&)>;
  struct Declaration {
    std::string name;
    int order;
  };
  struct Contribution {
    std::string scene;
    int order;
    std::string name;
    Build build;
  };
  struct Template {
    std::string name;
    engine::TemplateBuilder build;
  };

  // The registry the files of scenes/ fill while the program starts.
  static SceneRegistry& Game();

  void DeclareScene(std::string name, int order);
  void Contribute(std::string scene, int order, std::string name, Build build);
  void AddTemplate(std::string name, engine::TemplateBuilder build);

  // Declared scenes by build index. A name declared twice is left out (see Install).
  std::vector<std::string> SceneNames() const;
  // A scene's usable contributions in build order.
  std::vector<const Contribution*> ContributionsOf(std::string_view scene) const;
  std::vector<std::string> TemplateNames() const;

  // Registers every template with the world's template library and every scene with its
  // scene manager. Mistakes are logged as errors and left out: a scene, template or (within
  // one scene) contribution name registered twice loses every copy, since which one came
  // first is only link order; a contribution to an undeclared scene goes nowhere. A
  // contribution that throws is logged ("Scene 'S': 'C' failed: ...") and the rest build.
  void Install(engine::World& world) const;

 private:
  std::vector<Declaration> scenes_;
  std::vector<Contribution> contributions_;
  std::vector<Template> templates_;
};

// Static registration objects: one per scene, contribution or template, at namespace scope in
// the file that owns it. The scenes library is linked whole so the linker keeps them all.
struct RegisterScene {
  RegisterScene(std::string name, int order) { SceneRegistry::Game().DeclareScene(std::move(name), order); }
};
struct RegisterSceneContribution {
  RegisterSceneContribution(std::string scene, int order, std::string name, SceneRegistry::Build build) {
    SceneRegistry::Game().Contribute(std::move(scene), order, std::move(name), std::move(build));
  }
};
struct RegisterTemplate {
  RegisterTemplate(std::string name, engine::TemplateBuilder build) {
    SceneRegistry::Game().AddTemplate(std::move(name), std::move(build));
  }
};

// A canvas whose object's TreeChanges() has not moved skips comparing its record with the
// scene, so every change that comparison could see must raise it. Checked here over long
// random runs of edits against a snapshot of everything the record compares.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ui/layout_group.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// What a canvas record compares for each object below (and at) its root: identity, active
// flag, placement relative to the root, children in order, behaviour count, an element's
// content version and whether its layout group is switched on. Inactive subtrees are taken
// too: the record skips them, so this asks for more, never less.
struct Node {
  ObjectHandle handle;
  bool active;
  uint32_t moves;
  std::vector<ObjectHandle> children;
  size_t behaviours;
  uint32_t content;
  bool layoutOn;
  bool operator==(const Node&) const = default;
};

void Snapshot(const SceneObject& o, uint32_t base, std::vector<Node>& out) {
  Node n{o.Handle(), o.ActiveSelf(), o.TransformVersion() - base, {}, o.Behaviours().size(), 0, false};
  for (const SceneObject* c : o.Children()) n.children.push_back(c->Handle());
  if (const RectTransform* rt = o.GetBehaviour<RectTransform>()) {
    n.content = rt->ContentVersion();
    n.layoutOn = rt->GetLayoutGroup() && rt->GetLayoutGroup()->Enabled();
  }
  out.push_back(n);
  for (const SceneObject* c : o.Children()) Snapshot(*c, base, out);
}

std::vector<Node> Snapshot(const SceneObject& root) {
  std::vector<Node> out;
  Snapshot(root, root.TransformVersion(), out);
  return out;
}

class TreeChanges : public UiFixture {};

TEST_F(TreeChanges, EveryChangeARecordWouldSeeRaisesTheCount) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  SceneObject* above = world.CreateObject("Above");
  SceneObject* root = MakeCanvas("HUD", 0, above);
  SceneObject* outside = world.CreateObject("Outside");
  std::vector<SceneObject*> objects{above, root, outside};
  for (int i = 0; i < 12; ++i) objects.push_back(MakeRect(objects[static_cast<size_t>(1 + pick(static_cast<int>(objects.size()) - 1))], "e", {}, {10, 10}));
  int unseen = 0, seen = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::vector<Node> before = Snapshot(*root);
    const uint64_t count = root->TreeChanges();
    SceneObject* o = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
    SceneObject* other = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
    const float f = static_cast<float>(pick(3));
    switch (pick(12)) {
      case 0: o->SetActive(!o->ActiveSelf()); break;
      case 1: o->SetSiblingIndex(pick(4)); break;
      case 2: o->SetParent(other == o || other == above ? nullptr : other, pick(2) == 0); break;
      case 3: if (objects.size() < 40) objects.push_back(world.CreateObject("n", o)); break;
      case 4: o->SetLocalPosition({f, 0, 0}); break;
      case 5: o->SetLocalPose({f, 1, 0}, Quat::Euler({0, f * 10, 0}), {1, f + 1, 1}); break;
      case 6: o->SetLocalRotation(Quat::Euler({f * 5, 0, 0})); break;
      case 7: if (!o->GetBehaviour<RectTransform>()) RectTransform::Ensure(*o); break;
      case 8: if (auto* rt = o->GetBehaviour<RectTransform>()) rt->SetSizeDelta({10 + f, 10}); break;
      case 9:
        if (auto* g = o->GetBehaviour<VerticalLayoutGroup>())
          g->SetEnabled(!g->Enabled());
        else if (o->GetBehaviour<RectTransform>() && o->Behaviours().size() < 4)
          o->AddBehaviour<VerticalLayoutGroup>()->SetEnabled(pick(2) == 0);
        break;
      case 10:
        if (auto* image = o->GetBehaviour<Image>())
          image->SetColor(Color{f / 2, 1, 1, 1});
        else if (o->GetBehaviour<RectTransform>() && o->Behaviours().size() < 4)
          o->AddBehaviour<Image>();
        break;
      case 11: if (o != root) o->SetParent(root, false); break;
    }
    const bool changed = Snapshot(*root) != before;
    if (changed) {
      ASSERT_NE(root->TreeChanges(), count) << "step " << step << ": a change below the canvas went untold";
      ++seen;
    } else if (root->TreeChanges() == count) {
      ++unseen;
    }
  }
  // Both kinds of step happened (the run is not all one or the other).
  EXPECT_GT(seen, 1000);
  EXPECT_GT(unseen, 1000);
}

TEST_F(TreeChanges, MovesOfTheCanvasAndWhatIsAboveItAreNotChangesBelow) {
  SceneObject* above = world.CreateObject("Above");
  SceneObject* root = MakeCanvas("HUD", 0, above);
  SceneObject* child = MakeRect(root, "Child", {}, {10, 10});
  const uint64_t count = root->TreeChanges();
  above->SetLocalPosition({1, 2, 3});
  root->SetLocalRotation(Quat::Euler({0, 30, 0}));
  world.CreateObject("Elsewhere", above);
  EXPECT_EQ(root->TreeChanges(), count);
  child->SetLocalPosition({4, 0, 0});
  EXPECT_GT(root->TreeChanges(), count);
}

}  // namespace
}  // namespace engine::testing

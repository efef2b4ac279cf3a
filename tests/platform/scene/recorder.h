// A behaviour that writes each hook it receives into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/scene_object.h"

// Keeps hook lines in the order they were written. Joined puts one space between them, so a test
// can compare a whole sequence as one string such as "a.create a.start".
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

class Recorder : public engine::Behaviour {
 public:
  Recorder(Journal& j, std::string tag) : journal_(j), tag_(std::move(tag)) {}
  void OnCreate() override { journal_.Add(tag_ + ".create"); }
  void OnStart() override { journal_.Add(tag_ + ".start"); }
  void OnUpdate() override { journal_.Add(tag_ + ".update"); }
  void OnLateUpdate() override { journal_.Add(tag_ + ".late"); }
  void OnEnable() override { journal_.Add(tag_ + ".enable"); }
  void OnDisable() override { journal_.Add(tag_ + ".disable"); }
  void OnDestroy() override { journal_.Add(tag_ + ".destroy"); }

 protected:
  // Held by reference, so the journal must outlive this object: declare it before the World, whose
  // teardown can still call OnDestroy.
  Journal& journal_;
  std::string tag_;
};

template <int Order>
class OrderedRecorder : public Recorder {
 public:
  // Each Order gives a separate type with its own constant.
  static constexpr int kExecutionOrder = Order;
  using Recorder::Recorder;
};

// Small components that write down what happens to them, for the core's tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/event_list.h"
#include "engine/core/world.h"

namespace wf::test {

// Every hook appends "<name>.<hook>" to one shared journal.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public Component {
 public:
  WF_COMPONENT(Recorder);
  WF_FIELD(std::string, label) = "r";
  WF_STATE(int, counter) = 0;
  WF_FIELD(float, amount, range(0, 100)) = 0;
  std::string lastText;
  ObjectHandle lastObject;
  WF_FIELD(ObjectHandle, friendObject);
  WF_FIELD(Handle<Recorder>, peer);
  WF_FIELD(std::vector<int>, numbers, minCount(2));
  WF_FIELD(EventList, onPoke);

  WF_OP(bump);
  void bump() { ++counter; }
  WF_OP(add);
  void add(int n) { counter += n; }
  WF_OP(say);
  void say(std::string text) { lastText = std::move(text); }
  WF_OP(touch);
  void touch(ObjectHandle o) { lastObject = o; }
  WF_OP(poke);
  void poke() { onPoke.raise(); }

  void note(const char* hook) { journal().push_back(label + "." + hook); }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onLateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

// Runs before Recorder in every per-frame phase.
class EarlyRecorder : public Component {
 public:
  WF_COMPONENT(EarlyRecorder);
  WF_ORDER(-100);
  void onUpdate() override { journal().push_back("early.update"); }
};

inline void registerTestComponents() {
  ClassRegistry::global().add<Recorder>();
  ClassRegistry::global().add<EarlyRecorder>();
}

}  // namespace wf::test

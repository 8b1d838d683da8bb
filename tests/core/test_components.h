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
  static constexpr std::string_view kClassName = "Recorder";
  std::string label = "r";
  int counter = 0;
  float amount = 0;
  std::string lastText;
  ObjectHandle lastObject;
  ObjectHandle friendObject;
  Handle<Recorder> peer;
  std::vector<int> numbers;
  EventList onPoke;

  static void describe(Describe<Recorder>& d) {
    d.field("label", &Recorder::label);
    d.field("amount", &Recorder::amount).range(0, 100);
    d.field("friendObject", &Recorder::friendObject);
    d.field("peer", &Recorder::peer);
    d.field("numbers", &Recorder::numbers).minCount(2);
    d.field("onPoke", &Recorder::onPoke);
    d.state("counter", &Recorder::counter);
    d.op("bump", &Recorder::bump);
    d.op("add", &Recorder::add);
    d.op("say", &Recorder::say);
    d.op("touch", &Recorder::touch);
    d.op("poke", &Recorder::poke);
  }

  void bump() { ++counter; }
  void add(int n) { counter += n; }
  void say(std::string text) { lastText = std::move(text); }
  void touch(ObjectHandle o) { lastObject = o; }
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
  static constexpr std::string_view kClassName = "EarlyRecorder";
  static void describe(Describe<EarlyRecorder>& d) { d.order(-100); }
  void onUpdate() override { journal().push_back("early.update"); }
};

inline void registerTestComponents() {
  ClassRegistry::global().add<Recorder>();
  ClassRegistry::global().add<EarlyRecorder>();
}

}  // namespace wf::test

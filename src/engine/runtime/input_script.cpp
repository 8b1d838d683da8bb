#include "engine/runtime/input_script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/event_list.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/ui/widgets.h"

namespace wf {
namespace {
constexpr const char* kScriptSource = "script";

std::string eventName(std::size_t i) {
  return "input event " + std::to_string(i);
}

}  // namespace

bool InputScript::load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the input script " + file.string();
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json doc;
  try {
    doc = Json::parse(buffer.str());
  } catch (const Json::exception& e) {
    error = file.string() + ": not valid JSON (" + e.what() + ")";
    return false;
  }
  if (!parse(doc, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

bool InputScript::parse(const Json& doc, std::string& error) {
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
    error = "expected {\"events\": [...]}";
    return false;
  }
  const Json& list = doc["events"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& j = list[i];
    auto fail = [&](const std::string& why) {
      error = eventName(i) + ": " + why;
      return false;
    };
    if (!j.is_object()) return fail("an event is a JSON object");
    Event e{};
    e.index = i;
    if (j.contains("at") == j.contains("frame"))
      return fail("give exactly one of \"at\" or \"frame\"");
    if (j.contains("at")) {
      if (!j["at"].is_number() || !std::isfinite(j["at"].get<double>()) ||
          j["at"].get<double>() < 0) {
        return fail("\"at\" must be seconds >= 0");
      }
      e.at = j["at"].get<double>();
    } else {
      if (!j["frame"].is_number_unsigned()) return fail("\"frame\" must be a whole number >= 0");
      e.byFrame = true;
      e.frame = j["frame"].get<std::uint64_t>();
    }
    auto duration = [&](double& out) {
      if (!j.contains("for")) {
        out = 0;
        return true;
      }
      if (!j["for"].is_number() || j["for"].get<double>() < 0) return false;
      out = j["for"].get<double>();
      return true;
    };
    int actions = 0;
    for (const char* k : {"tap", "hold", "axis", "key", "invoke", "focus"})
      actions += j.contains(k);
    if (actions != 1) {
      return fail(
          "give exactly one of \"tap\", \"hold\", \"axis\", \"key\", \"invoke\", \"focus\"");
    }
    if (j.contains("tap")) {
      if (!j["tap"].is_string()) return fail("\"tap\" names an object");
      e.kind = Kind::Tap;
      e.name = j["tap"].get<std::string>();
    } else if (j.contains("hold")) {
      if (!j["hold"].is_string()) return fail("\"hold\" names a control button");
      e.kind = Kind::Hold;
      e.name = j["hold"].get<std::string>();
      if (!duration(e.duration)) return fail("\"for\" must be seconds >= 0");
    } else if (j.contains("axis")) {
      if (!j["axis"].is_string()) return fail("\"axis\" names a control axis");
      if (!j.contains("value") || !j["value"].is_number())
        return fail("\"axis\" needs a \"value\"");
      e.kind = Kind::Axis;
      e.name = j["axis"].get<std::string>();
      e.value = j["value"].get<float>();
      if (!std::isfinite(e.value)) return fail("\"value\" must be finite");
      if (!duration(e.duration)) return fail("\"for\" must be seconds >= 0");
    } else if (j.contains("key")) {
      if (!j["key"].is_string()) return fail("\"key\" names a key");
      e.kind = Kind::Key;
      e.name = j["key"].get<std::string>();
    } else if (j.contains("invoke")) {
      const Json& inv = j["invoke"];
      if (!inv.is_object() || !inv.contains("object") || !inv["object"].is_string() ||
          !inv.contains("component") || !inv["component"].is_string() || !inv.contains("op") ||
          !inv["op"].is_string()) {
        return fail("\"invoke\" needs \"object\", \"component\" and \"op\"");
      }
      e.kind = Kind::Invoke;
      e.object = inv["object"].get<std::string>();
      e.component = inv["component"].get<std::string>();
      e.op = inv["op"].get<std::string>();
      e.arg = inv.contains("arg") ? inv["arg"] : Json(nullptr);
    } else {
      if (!j["focus"].is_boolean()) return fail("\"focus\" is true or false");
      e.kind = Kind::Focus;
      e.flag = j["focus"].get<bool>();
    }
    events_.push_back(std::move(e));
  }
  return true;
}

bool InputScript::finished() const {
  for (const auto& e : events_) {
    if (!e.fired) return false;
  }
  return active_.empty();
}

bool InputScript::apply(Engine& engine) {
  const Time& t = engine.world().clock();
  const double now = t.unscaledTime - t.unscaledDeltaTime;  // run time at the start of this frame
  Input& input = engine.input();
  // End what the earlier events started.
  std::erase_if(active_, [&](const Active& a) {
    bool over = a.releaseFrame ? t.frameCount >= a.releaseFrame : now + 1e-9 >= a.until;
    if (!over) return false;
    if (a.pointer >= 0) {
      engine.pointers().pointerUp(a.pointer, a.point);
    } else if (a.pointerTarget) {
      engine.pointers().release(a.pointerTarget, true);
    } else if (a.isAxis) {
      input.setAxisSource(a.control, kScriptSource, 0);
    } else if (a.releaseFrame && a.control.rfind("key:", 0) == 0) {
      input.setKeySource(a.control.substr(4), kScriptSource, false);
    } else {
      input.setButtonSource(a.control, kScriptSource, false);
    }
    return true;
  });
  bool ok = true;
  for (Event& e : events_) {
    if (e.fired) continue;
    bool due = e.byFrame ? t.frameCount >= e.frame : now + 1e-9 >= e.at;
    if (!due) continue;
    e.fired = true;
    if (!fire(engine, e, now)) ok = false;
  }
  return ok;
}

bool InputScript::fire(Engine& engine, Event& e, double now) {
  World& world = engine.world();
  Input& input = engine.input();
  const std::uint64_t frame = world.clock().frameCount;
  auto fail = [&](const std::string& why) {
    log::error(eventName(e.index) + ": " + why);
    return false;
  };
  switch (e.kind) {
    case Kind::Tap: {
      // A tap lands where a finger would: the centre of the object's rectangle, or of the GUI
      // button with that text; an object with no rectangle is pressed directly.
      PointerRouter* router = engine.pointers().router();
      SceneObject* target = world.findObject(e.name);
      std::optional<Vec2> at;
      if (router && target && target->getComponent<UiRect>()) at = router->tapPoint(*target);
      if (router && !target) at = router->guiButtonPoint(e.name);
      if (at) {
        int pointer = PointerEvents::kFirstScripted + static_cast<int>(e.index);
        engine.pointers().pointerDown(pointer, *at);
        active_.push_back({e.name, false, 0, frame + 1, {}, pointer, *at});
        return true;
      }
      if (!target)
        return fail("no active object named \"" + e.name +
                    "\" nor a GUI button with that text to tap");
      engine.pointers().press(target->handle());
      active_.push_back({e.name, false, 0, frame + 1, target->handle()});
      return true;
    }
    case Kind::Hold:
      if (!input.hasButton(e.name)) return fail("no control button \"" + e.name + "\"");
      input.setButtonSource(e.name, kScriptSource, true);
      // A hold of 0 s still lasts one frame.
      active_.push_back({e.name, false, now + e.duration, e.duration > 0 ? 0 : frame + 1, {}});
      return true;
    case Kind::Axis:
      if (!input.hasAxis(e.name)) return fail("no control axis \"" + e.name + "\"");
      input.setAxisSource(e.name, kScriptSource, e.value);
      active_.push_back({e.name, true, now + e.duration, e.duration > 0 ? 0 : frame + 1, {}});
      return true;
    case Kind::Key:
      input.setKeySource(e.name, kScriptSource, true);
      active_.push_back({"key:" + e.name, false, 0, frame + 1, {}});
      return true;
    case Kind::Invoke: {
      SceneObject* target = world.findPath(e.object);
      if (!target) return fail("no object \"" + e.object + "\"");
      // The object binding of designer event lists: shows or hides the object itself.
      if (e.component == kObjectBindingClass) {
        if (e.op != kSetActiveOp || !e.arg.is_boolean())
          return fail("a SceneObject invoke is \"op\": \"SetActive\" with true or false");
        target->setActive(e.arg.get<bool>());
        return true;
      }
      Component* c = target->getComponent(e.component);
      if (!c) return fail("object \"" + e.object + "\" has no " + e.component);
      const OpInfo* op = c->classInfo().findOp(e.op);
      if (!op) return fail(e.component + " has no operation \"" + e.op + "\"");
      Value arg;
      std::string why;
      auto byPath = [&](std::string_view path) {
        SceneObject* o = world.findPath(path);
        return o ? o->handle() : ObjectHandle();
      };
      if (!parseValue(e.arg, arg, byPath, why)) return fail(why);
      if (op->arg != ArgKind::None && !argFits(op->arg, arg)) {
        return fail(e.component + "." + e.op + " takes " + argKindName(op->arg));
      }
      op->call(*c, arg);
      return true;
    }
    case Kind::Focus:
      world.broadcastFocus(e.flag);
      if (!e.flag) input.releaseAll();
      return true;
  }
  return true;
}

}  // namespace wf

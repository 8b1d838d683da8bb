/*
 * Reads a JSON script of timed input and plays it into a running engine. parse() checks every
 * event and queues its index by frame or by time; apply(), meant for once a frame, first ends what
 * earlier events hold, then passes the due ones to fire(). Whatever needs a later release is put
 * on the active list, which the next apply() calls work off. Mistakes that can be seen without a
 * world fail the load, while missing objects, controls or operations are logged when their event
 * fires.
 */
#include "engine/runtime/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "engine/content/json_file.h"
#include "engine/core/event_list.h"
#include "engine/core/log.h"
#include "engine/input/desktop_bindings.h"
#include "engine/runtime/engine.h"
#include "engine/ui/widgets.h"

namespace wf {
namespace {
// Presses and releases must use this same source name, so that a release takes back what the
// script itself set.
constexpr const char* kScriptSource = "script";

const char* kindForm(ArgKind kind) {
  switch (kind) {
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::Bool:
      return "true or false";
    case ArgKind::String:
      return "a text";
    case ArgKind::Object:
      return "{\"object\": path}";
    case ArgKind::None:
      break;
  }
  return "nothing";
}

// The frame that ends a hold or axis: a recorded length, else one frame for a 0 s duration (a
// timed one ends by time).
std::uint64_t releaseFrame(const auto& e, std::uint64_t frame) {
  // A result of 0 means "no frame, go by time". At frame 10, "frames": 4 gives 14, no length gives
  // 11, and "for": 0.5 gives 0, which leaves the end to the stored time.
  if (e.frames) return frame + e.frames;
  return e.duration > 0 ? 0 : frame + 1;
}

// Counts from 0 in the order of the "events" list, in load errors and in log lines alike.
std::string eventName(std::size_t i) {
  return "input event " + std::to_string(i);
}

std::string takesText(const OpInfo& op, const std::string& component) {
  return component + "." + op.name + " takes " +
         (op.arg == ArgKind::None
              ? std::string("no argument")
              : std::string(argKindName(op.arg)) + " (" + kindForm(op.arg) + ")");
}

}  // namespace

bool InputScript::load(const std::filesystem::path& file, std::string& error) {
  Json doc;
  if (!readJsonFile(file, doc, error)) {
    error = "the input script " + file.string() + ": " + error;
    return false;
  }
  if (!parse(doc, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

namespace {

// The keys each kind of event may carry besides "at" or "frame".
const std::map<std::string_view, std::set<std::string_view>>& keysOfKind() {
  // Also serves as the list of kinds: parse() finds an event's action by looking for these names.
  // A new kind needs its own branch in parse() too, since the last branch there treats whatever is
  // left as "focus".
  static const std::map<std::string_view, std::set<std::string_view>> keys = {
      {"tap", {}},
      {"hold", {"for", "frames"}},
      {"axis", {"value", "for", "frames", "raw"}},
      {"key", {"frames"}},
      {"invoke", {}},
      {"focus", {}},
      {"pointer", {"id", "x", "y"}},
      {"press", {}},
      {"release", {"over"}},
  };
  return keys;
}

// Key names as the window reports them: the keyboard's names, and the mouse and controller
// inputs the desktop bindings know.
bool isKeyName(const std::string& name) {
  if (name.empty()) return false;
  for (const DesktopBinding& b : desktopBindings()) {
    if (b.input == name) return true;
  }
  for (const DesktopAxisBinding& b : desktopAxisBindings()) {
    if (b.input == name) return true;
  }
  // These names are accepted without asking SDL; all others not found in the bindings must be
  // names SDL knows for a scancode.
  static const std::set<std::string_view> renamed = {"Backslash", "[", "]", "Return"};
  return renamed.count(name) || SDL_GetScancodeFromName(name.c_str()) != SDL_SCANCODE_UNKNOWN;
}

}  // namespace

bool InputScript::parse(const Json& doc, std::string& error) {
  // Parsing stops at the first bad event, whose index is in the message. The queues are rebuilt
  // after the whole list has passed.
  events_.clear();
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
    error = "expected {\"events\": [...]}";
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != "events" && it.key() != "comment") {
      error = "unknown key \"" + it.key() + "\" (a script is {\"events\": [...]})";
      return false;
    }
  }
  const Json& list = doc["events"];
  events_.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& j = list[i];
    auto fail = [&](const std::string& why) {
      error = eventName(i) + ": " + why;
      return false;
    };
    if (!j.is_object()) return fail("an event is a JSON object");
    Event e{};
    e.index = i;
    // Comparing the two tests catches both mistakes at once: they are equal when both keys are
    // given and when neither is.
    if (j.contains("at") == j.contains("frame"))
      return fail("give exactly one of \"at\" or \"frame\"");
    if (j.contains("at")) {
      if (!j["at"].is_number() || !std::isfinite(j["at"].get<double>()) ||
          j["at"].get<double>() < 0) {
        return fail("\"at\" must be seconds >= 0");
      }
      e.at = j["at"].get<double>();
    } else {
      const Json& frame = j["frame"];
      // Parsed text yields unsigned numbers for 0 and up, but a Json built in code from an int is
      // signed, so both forms are accepted. A 2.0 is a float and is refused.
      if (!frame.is_number_unsigned() &&
          !(frame.is_number_integer() && frame.get<std::int64_t>() >= 0)) {
        return fail("\"frame\" must be a whole number >= 0");
      }
      e.byFrame = true;
      e.frame = j["frame"].get<std::uint64_t>();
    }
    std::string action;
    int actions = 0;
    // Goes through all kinds instead of stopping at the first match, so an event with both "tap"
    // and "hold" is refused rather than read as one of them.
    for (const auto& kindKeys : keysOfKind()) {
      if (!j.contains(kindKeys.first)) continue;
      ++actions;
      action = kindKeys.first;
    }
    if (actions != 1) {
      return fail(
          "give exactly one of \"tap\", \"hold\", \"axis\", \"key\", \"invoke\", \"focus\", "
          "\"pointer\", \"press\", \"release\"");
    }
    // A misspelt key would silently change the event ("fro" for "for" turns a hold into a tap).
    const std::set<std::string_view>& extra = keysOfKind().at(action);
    // The allowed extras depend on the kind: "for" is fine in a "hold" but refused in a "key"
    // event, which takes "frames" alone.
    for (auto k = j.begin(); k != j.end(); ++k) {
      const std::string& key = k.key();
      if (key == action || key == "at" || key == "frame" || key == "comment" || extra.count(key))
        continue;
      return fail("unknown key \"" + key + "\" in a \"" + action + "\" event");
    }
    if (j.contains("frames")) {
      const Json& frames = j["frames"];
      if (j.contains("for")) return fail("give \"for\" or \"frames\", not both");
      // An unsigned 0 passes the type test, so the separate comparison with 0 is what refuses it.
      if (!(frames.is_number_unsigned() ||
            (frames.is_number_integer() && frames.get<std::int64_t>() > 0)) ||
          frames.get<std::uint64_t>() == 0)
        return fail("\"frames\" must be a whole number >= 1");
      e.frames = frames.get<std::uint64_t>();
    }
    // A missing "for" is a valid duration of 0, which releaseFrame() turns into one frame. False
    // means the key is there but unusable; the caller words the message.
    auto duration = [&](double& out) {
      if (!j.contains("for")) {
        out = 0;
        return true;
      }
      if (!j["for"].is_number() || !std::isfinite(j["for"].get<double>()) ||
          j["for"].get<double>() < 0)
        return false;
      out = j["for"].get<double>();
      return true;
    };
    if (action == "tap") {
      if (!j["tap"].is_string()) return fail("\"tap\" names an object");
      e.kind = Kind::Tap;
      e.name = j["tap"].get<std::string>();
    } else if (action == "hold") {
      if (!j["hold"].is_string()) return fail("\"hold\" names a control button");
      e.kind = Kind::Hold;
      e.name = j["hold"].get<std::string>();
      if (!duration(e.duration)) return fail("\"for\" must be seconds >= 0");
    } else if (action == "axis") {
      if (!j["axis"].is_string()) return fail("\"axis\" names a control axis");
      if (!j.contains("value") || !j["value"].is_number())
        return fail("\"axis\" needs a \"value\"");
      e.kind = Kind::Axis;
      e.name = j["axis"].get<std::string>();
      const double value = j["value"].get<double>();
      // Written as a negated <= so that NaN fails too. The bound comes before the cast because a
      // double such as 1e39 doesn't fit in a float, and converting it would be undefined.
      if (!(std::fabs(value) <= FLT_MAX)) return fail("\"value\" must be a finite float");
      e.value = static_cast<float>(value);
      if (!duration(e.duration)) return fail("\"for\" must be seconds >= 0");
      // A raw axis asks fire() to pass the value on unclamped; the recorder marks all its axis
      // events this way.
      if (j.contains("raw")) {
        if (!j["raw"].is_boolean()) return fail("\"raw\" is true or false");
        e.flag = j["raw"].get<bool>();
      }
    } else if (action == "pointer") {
      static const std::map<std::string_view, int> kinds = {{"down", PointerInput::kDown},
                                                            {"move", PointerInput::kMove},
                                                            {"up", PointerInput::kUp},
                                                            {"leave", PointerInput::kLeave}};
      const Json& kind = j["pointer"];
      auto found = kind.is_string() ? kinds.find(kind.get<std::string>()) : kinds.end();
      if (found == kinds.end())
        return fail("\"pointer\" is \"down\", \"move\", \"up\" or \"leave\"");
      // The id ends up in an int, so its range is checked while it is still 64 bits wide; a larger
      // one would change its value in the cast.
      if (!j.contains("id") || !j["id"].is_number_integer() || j["id"].get<std::int64_t>() < 0 ||
          j["id"].get<std::int64_t>() > INT32_MAX)
        return fail("\"pointer\" needs an \"id\", a whole number >= 0");
      e.kind = Kind::Pointer;
      e.pointerKind = found->second;
      e.pointer = static_cast<int>(j["id"].get<std::int64_t>());
      if (found->second != PointerInput::kLeave) {
        for (const char* axis : {"x", "y"}) {
          if (!j.contains(axis) || !j[axis].is_number() ||
              !(std::fabs(j[axis].get<double>()) <= FLT_MAX))
            return fail("\"pointer\" needs \"x\" and \"y\" in screen pixels");
        }
        e.point = {static_cast<float>(j["x"].get<double>()),
                   static_cast<float>(j["y"].get<double>())};
      }
    } else if (action == "press" || action == "release") {
      if (!j[action].is_string()) return fail("\"" + action + "\" names an object by its path");
      e.kind = action == "press" ? Kind::Press : Kind::Release;
      e.name = j[action].get<std::string>();
      // The key check above lets "over" through for a "release" alone. Without it, the release
      // counts as happening over the object.
      if (j.contains("over")) {
        if (!j["over"].is_boolean()) return fail("\"over\" is true or false");
        e.flag = j["over"].get<bool>();
      } else {
        e.flag = true;
      }
    } else if (action == "key") {
      if (!j["key"].is_string()) return fail("\"key\" names a key");
      e.kind = Kind::Key;
      e.name = j["key"].get<std::string>();
      if (!isKeyName(e.name)) return fail("unknown key name \"" + e.name + "\"");
    } else if (action == "invoke") {
      const Json& inv = j["invoke"];
      if (!inv.is_object() || !inv.contains("object") || !inv["object"].is_string() ||
          !inv.contains("component") || !inv["component"].is_string() || !inv.contains("op") ||
          !inv["op"].is_string()) {
        return fail("\"invoke\" needs \"object\", \"component\" and \"op\"");
      }
      // The key check above sees the event's own keys, not those nested in "invoke", so these need
      // a check of their own.
      for (auto k = inv.begin(); k != inv.end(); ++k) {
        if (k.key() != "object" && k.key() != "component" && k.key() != "op" && k.key() != "arg") {
          return fail("unknown key \"" + k.key() + "\" in \"invoke\"");
        }
      }
      e.kind = Kind::Invoke;
      e.object = inv["object"].get<std::string>();
      e.component = inv["component"].get<std::string>();
      e.op = inv["op"].get<std::string>();
      // A missing argument becomes null, the same as one written as null.
      e.arg = inv.contains("arg") ? inv["arg"] : Json(nullptr);
      // The argument's form is checked now; only an object it names waits for its frame.
      const bool objectRef = e.arg.is_object() && e.arg.size() == 1 && e.arg.contains("object") &&
                             e.arg["object"].is_string();
      // An {"object": path} argument can't be resolved without a world, so it skips this trial
      // parse. For the rest the parsed value is thrown away; what counts is whether it parses.
      if (!objectRef) {
        Value ignored;
        std::string why;
        auto noObjects = [](std::string_view) { return ObjectHandle(); };
        if (!parseValue(e.arg, ignored, noObjects, why))
          return fail(e.component + "." + e.op + ": " + why);
      }
      // A class the game knows is checked now; one it does not is reported when its frame comes.
      if (const ClassInfo* info = ClassRegistry::global().find(e.component)) {
        const OpInfo* op = info->findOp(e.op);
        // An operation the class doesn't list isn't refused at this point; fire() reports it when
        // its frame comes.
        if (op) {
          // An empty handle takes the place of the object, because the comparison is about the
          // kind of argument and not about which object it names.
          Value given = objectRef ? Value(ObjectHandle()) : Value();
          std::string why;
          if (!objectRef)
            parseValue(
                e.arg, given, [](std::string_view) { return ObjectHandle(); }, why);
          if (!argIsExactly(op->arg, given)) return fail(takesText(*op, e.component));
        }
      }
    } else {
      if (!j["focus"].is_boolean()) return fail("\"focus\" is true or false");
      e.kind = Kind::Focus;
      e.flag = j["focus"].get<bool>();
    }
    events_.push_back(std::move(e));
  }
  // The queues hold indexes into events_, which works because each list entry adds exactly one
  // event and so e.index is its position there.
  byFrame_.clear();
  byTime_.clear();
  for (const Event& e : events_)
    (e.byFrame ? byFrame_ : byTime_).push_back(e.index);
  // Needed since a script need not be in frame order: a recording lists a hold when it ends, so
  // one from frame 10 may follow an event of frame 30. apply() looks at the front of the queue and
  // would be held up by an unsorted one.
  std::stable_sort(byFrame_.begin(), byFrame_.end(), [&](std::size_t a, std::size_t b) {
    return events_[a].frame < events_[b].frame;
  });
  std::stable_sort(byTime_.begin(), byTime_.end(),
                   [&](std::size_t a, std::size_t b) { return events_[a].at < events_[b].at; });
  nextByFrame_ = nextByTime_ = 0;
  return true;
}

bool InputScript::finished() const {
  // Having fired everything isn't enough: a button still held keeps the script unfinished until
  // apply() has released it.
  return nextByFrame_ == byFrame_.size() && nextByTime_ == byTime_.size() && active_.empty();
}

bool InputScript::apply(Engine& engine) {
  // Releases come before new events. If one hold of a button covers frames 10 to 13 and the next
  // starts at 14, frame 14 releases and then presses; the other way round, the release would
  // cancel the new hold.
  const Time& t = engine.world().clock();
  const double now = t.unscaledTime - t.unscaledDeltaTime;  // run time at the start of this frame
  Input& input = engine.input();
  // End what the earlier events started.
  std::erase_if(active_, [&](const Active& a) {
    // A nonzero release frame decides alone, otherwise the time does. The small tolerance absorbs
    // rounding in summed frame times: ten steps of 0.1 add up to slightly less than 1.0, and the
    // release would come a frame late.
    bool over = a.releaseFrame ? t.frameCount >= a.releaseFrame : now + 1e-9 >= a.until;
    if (!over) return false;
    // The fields tell how the entry began: a pointer id means a tap at a screen point, a target
    // handle a direct press. The rest are controls, told apart by the axis flag and the name's
    // prefix.
    if (a.pointer >= 0) {
      engine.pointers().pointerUp(a.pointer, a.point);
    } else if (a.pointerTarget) {
      engine.pointers().release(a.pointerTarget, true);
    } else if (a.isAxis) {
      input.setAxisSource(a.control, kScriptSource, 0);
    } else if (a.releaseFrame && a.control.rfind("key:", 0) == 0) {
      // Removes the four characters of "key:" that fire() put before the name.
      input.setKeySource(a.control.substr(4), kScriptSource, false);
    } else {
      input.setButtonSource(a.control, kScriptSource, false);
    }
    return true;
  });
  due_.clear();
  // Takes everything up to the current frame and not just exact matches, so an event whose frame
  // has already passed still fires. The position moves past each index as it is taken, so no event
  // fires twice.
  while (nextByFrame_ < byFrame_.size() && t.frameCount >= events_[byFrame_[nextByFrame_]].frame)
    due_.push_back(byFrame_[nextByFrame_++]);
  while (nextByTime_ < byTime_.size() && now + 1e-9 >= events_[byTime_[nextByTime_]].at)
    due_.push_back(byTime_[nextByTime_++]);
  // Events due together fire in the order the script lists them.
  std::sort(due_.begin(), due_.end());
  bool ok = true;
  // A failed event doesn't hold back the others due in this frame; the failure shows in the
  // result.
  for (std::size_t index : due_) {
    if (!fire(engine, events_[index], now)) ok = false;
  }
  return ok;
}

bool InputScript::fire(Engine& engine, Event& e, double now) {
  // Events with a lasting effect add an entry to active_ next to the call that starts it. Leaving
  // that entry out would keep the control or pointer down, as nothing else here releases it.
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
      // An object of that name wins over a GUI button with the same text, which is looked up when
      // no object is found.
      SceneObject* target = world.findObject(e.name);
      std::optional<Vec2> at;
      if (router && target && target->getComponent<UiRect>()) at = router->tapPoint(*target);
      if (router && !target) at = router->guiButtonPoint(e.name);
      if (at) {
        // The id is built from the event's index, so two taps due in the same frame act as two
        // separate pointers and each release finds its own press.
        int pointer = PointerEvents::kFirstScripted + static_cast<int>(e.index);
        engine.pointers().pointerDown(pointer, *at);
        // Down in this frame and up in the next: a tap at frame 20 is released at 21. The stored
        // time of 0 isn't used, because a release frame is given.
        active_.push_back({e.name, false, 0, frame + 1, {}, pointer, *at});
        return true;
      }
      if (!target)
        return fail("no active object named \"" + e.name +
                    "\" nor a GUI button with that text to tap");
      engine.pointers().press(target->handle());
      // Keeps a handle rather than the pointer, since the object may be gone by the next frame.
      active_.push_back({e.name, false, 0, frame + 1, target->handle()});
      return true;
    }
    case Kind::Hold:
      // Control names come from the content's settings, which parse() doesn't see, so they are
      // checked here, unlike key names.
      if (!input.hasButton(e.name)) return fail("no control button \"" + e.name + "\"");
      input.setButtonSource(e.name, kScriptSource, true);
      // A hold of 0 s still lasts one frame.
      active_.push_back({e.name, false, now + e.duration, releaseFrame(e, frame), {}});
      return true;
    case Kind::Axis:
      if (!input.hasAxis(e.name)) return fail("no control axis \"" + e.name + "\"");
      input.setAxisSource(e.name, kScriptSource, e.value, !e.flag);
      active_.push_back({e.name, true, now + e.duration, releaseFrame(e, frame), {}});
      return true;
    case Kind::Key:
      input.setKeySource(e.name, kScriptSource, true);
      // The prefix keeps a key apart from a control button of the same name when apply() releases
      // it. The release frame is always set for a key, as it can't be timed in seconds.
      active_.push_back({"key:" + e.name, false, 0, e.frames ? frame + e.frames : frame + 1, {}});
      return true;
    case Kind::Pointer: {
      // Nothing is put on the active list for these: the script gives its own "up" or "leave", as
      // a recording does.
      PointerEvents& pointers = engine.pointers();
      switch (e.pointerKind) {
        case PointerInput::kDown:
          pointers.pointerDown(e.pointer, e.point);
          break;
        case PointerInput::kMove:
          pointers.pointerMove(e.pointer, e.point);
          break;
        case PointerInput::kUp:
          pointers.pointerUp(e.pointer, e.point);
          break;
        default:
          pointers.pointerLeave(e.pointer);
          break;
      }
      return true;
    }
    case Kind::Press:
    case Kind::Release: {
      // Looks up by path, which is what the recorder writes for a press or release; a tap goes by
      // name instead.
      SceneObject* target = world.findPath(e.name);
      if (!target)
        return fail("no object \"" + e.name + "\" to " +
                    (e.kind == Kind::Press ? "press" : "release"));
      if (e.kind == Kind::Press) {
        engine.pointers().press(target->handle());
      } else {
        engine.pointers().release(target->handle(), e.flag);
      }
      return true;
    }
    case Kind::Invoke: {
      SceneObject* target = world.findPath(e.object);
      if (!target) return fail("no object \"" + e.object + "\"");
      // The object binding of designer event lists: shows or hides the object itself.
      if (e.component == kObjectBindingClass) {
        if (e.op != kSetActiveOp || !e.arg.is_boolean())
          return fail("a SceneObject invoke is \"op\": \"SetActive\" with true or false");
        // Noted once the checks have passed, so a refused invoke leaves no trace in the recording.
        if (engine.recorder().isOpen()) {
          engine.recorder().noteInvoke(
              frame,
              {{"object", e.object}, {"component", e.component}, {"op", e.op}, {"arg", e.arg}});
        }
        target->setActive(e.arg.get<bool>());
        return true;
      }
      Component* c = target->getComponent(e.component);
      if (!c) return fail("object \"" + e.object + "\" has no " + e.component);
      const OpInfo* op = c->classInfo().findOp(e.op);
      if (!op) return fail(e.component + " has no operation \"" + e.op + "\"");
      Value arg;
      std::string why;
      // This time paths are looked up in the live world, so the argument refers to the object as
      // it exists in this frame; an unknown path gives an empty handle.
      auto byPath = [&](std::string_view path) {
        SceneObject* o = world.findPath(path);
        return o ? o->handle() : ObjectHandle();
      };
      if (!parseValue(e.arg, arg, byPath, why)) return fail(e.component + "." + e.op + ": " + why);
      // Repeats the check from parse(), which was passed over if the class wasn't registered at
      // that point. The operation must not be called with an argument of another kind.
      if (!argIsExactly(op->arg, arg)) return fail(takesText(*op, e.component));
      if (engine.recorder().isOpen()) {
        Json invoke = {{"object", e.object}, {"component", e.component}, {"op", e.op}};
        // A null argument is left out, and parse() reads the missing key as null again, so the
        // replayed invoke is the same.
        if (!e.arg.is_null()) invoke["arg"] = e.arg;
        engine.recorder().noteInvoke(frame, invoke);
      }
      op->call(*c, arg);
      return true;
    }
    case Kind::Focus:
      // Needs no recorder call here, because changeFocus() notes the change itself; a second note
      // would put the event into the recording twice.
      engine.changeFocus(e.flag);
      return true;
  }
  return true;
}

}  // namespace wf

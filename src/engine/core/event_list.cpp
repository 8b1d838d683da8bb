/*
 * Runs the operations bound to an event and converts the bindings to and from JSON. Reading
 * resolves each target and checks its component, operation and argument, so mistakes show up at
 * load. Raising works from names again: it finds the component on the target each time and passes
 * operation and argument to World::invoke. Nested raises on a thread share a stack of snapshots,
 * indexed by the current depth.
 */
#include "engine/core/event_list.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace wf {
namespace {

// The bindings of the lists being raised, one snapshot per nesting level (an operation may raise
// another list). Kept for reuse, so a slider dragged every frame raises without allocating: the
// copy goes into vectors and strings that already have room. A deque, as growing it must not move
// the snapshots of the raises still running.
thread_local std::deque<std::vector<Binding>> t_snapshots;
// Index of the snapshot the next raise on this thread will use; 0 when none is running.
thread_local std::size_t t_depth = 0;

}  // namespace

void EventList::raise() const {
  // A snapshot: a bound operation may change the list it was raised from.
  if (t_depth == t_snapshots.size()) t_snapshots.emplace_back();
  std::vector<Binding>& copy = t_snapshots[t_depth];
  // Grows but never shrinks, which keeps the strings' storage for later raises. After a list of
  // five, a list of two leaves three old bindings at the end, so the loop must stop at `count` and
  // not at copy.size().
  if (copy.size() < bindings.size()) copy.resize(bindings.size());
  std::copy(bindings.begin(), bindings.end(), copy.begin());
  const std::size_t count = bindings.size();
  // Claims this snapshot before the first operation runs, so a raise from inside one takes the
  // next vector instead of overwriting this one. The destructor gives it back even if an operation
  // throws.
  struct Nested {
    Nested() { ++t_depth; }
    ~Nested() { --t_depth; }
  } nested;
  for (std::size_t i = 0; i < count; ++i) {
    const Binding& b = copy[i];
    // Resolved just before use, since an earlier operation in the same list may have ended the
    // object; a binding without a target is passed over silently.
    SceneObject* target = b.target.get();
    if (!target) continue;
    if (b.component == kObjectBindingClass) {
      // Content is checked when it loads; a binding added in code may carry anything.
      if (const bool* show = std::get_if<bool>(&b.arg); show && b.op == kSetActiveOp) {
        target->setActive(*show);
      } else {
        log::error("event: " + target->path() + ": a SceneObject binding is SetActive(true/false)");
      }
      continue;
    }
    Component* c = target->getComponent(b.component);
    // A missing component or a failed invoke is logged, and the remaining bindings still run.
    if (!c || !World::invoke(*c, b.op, b.arg)) {
      log::error("event: " + target->path() + " has no " + b.component + "." + b.op);
    }
  }
}

// Picks the Value alternative from the JSON type. Integers are tested before numbers in general,
// so 3 becomes an int and 3.0 a float. On failure `why` is set and `out` is left as it was.
bool parseValue(const Json& j, Value& out,
                const std::function<ObjectHandle(std::string_view)>& findObject, std::string& why) {
  if (j.is_null()) {
    out = std::monostate{};
  } else if (j.is_boolean()) {
    out = j.get<bool>();
  } else if (j.is_number_integer()) {
    // Out of range is refused, not wrapped: a wrapped count or price is a different one.
    const bool fits = j.is_number_unsigned()
                          ? j.get<std::uint64_t>() <= std::uint64_t{INT_MAX}
                          : j.get<std::int64_t>() >= INT_MIN && j.get<std::int64_t>() <= INT_MAX;
    // The signed and unsigned forms are compared in their own types, so a huge unsigned number
    // cannot turn negative first; 3000000000 is refused.
    if (!fits) {
      why = "argument " + j.dump() + " is outside the range of an int";
      return false;
    }
    out = static_cast<int>(j.get<std::int64_t>());
  } else if (j.is_number()) {
    // Written as a negated comparison so that NaN fails too. 1e39 fits a double but exceeds
    // FLT_MAX, about 3.4e38, and is refused.
    if (!(std::fabs(j.get<double>()) <= FLT_MAX)) {
      why = "argument " + j.dump() + " is outside the range of a float";
      return false;
    }
    out = j.get<float>();
  } else if (j.is_string()) {
    out = j.get<std::string>();
  } else if (j.is_object() && j.contains("object") && j["object"].is_string()) {
    ObjectHandle h = findObject(j["object"].get<std::string>());
    if (!h) {
      why = "argument names no object \"" + j["object"].get<std::string>() + "\"";
      return false;
    }
    out = h;
  } else {
    why = "an argument is a number, true/false, a text or {\"object\": path}";
    return false;
  }
  return true;
}

// Lets parseValue look up objects through the read context and reports its reason there.
bool readValue(const Json& j, Value& out, ReadContext& ctx) {
  std::string why;
  if (parseValue(
          j, out, [&](std::string_view ref) { return ctx.findObject(ref); }, why)) {
    return true;
  }
  ctx.error(why);
  return false;
}

Json writeValue(const Value& v) {
  switch (argKindOf(v)) {
    case ArgKind::None:
      return nullptr;
    case ArgKind::Int:
      return std::get<int>(v);
    case ArgKind::Float:
      return std::get<float>(v);
    case ArgKind::Bool:
      return std::get<bool>(v);
    case ArgKind::String:
      return std::get<std::string>(v);
    case ArgKind::Object: {
      SceneObject* o = std::get<ObjectHandle>(v).get();
      // An object that is gone is written as null inside the wrapper, which keeps it distinct from
      // an empty argument, written as a plain null.
      return Json{{"object", o ? Json(o->path()) : Json(nullptr)}};
    }
  }
  return nullptr;
}

// A faulty binding is reported and skipped while the loop goes on, so one load shows the faults of
// the whole list. `out` then holds just the bindings that passed, even when the result is false.
bool FieldCodec<EventList>::read(const Json& j, EventList& out, ReadContext& ctx,
                                 const FieldInfo&) {
  out.bindings.clear();
  if (!j.is_array()) {
    ctx.error("expected a list of bindings");
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    std::string where = "binding " + std::to_string(i) + ": ";
    if (!e.is_object() || !e.contains("target") || !e["target"].is_string() ||
        !e.contains("component") || !e["component"].is_string() || !e.contains("op") ||
        !e["op"].is_string()) {
      ctx.error(where + "needs \"target\", \"component\" and \"op\"");
      ok = false;
      continue;
    }
    Binding b;
    std::string target = e["target"].get<std::string>();
    b.target = ctx.findObject(target);
    b.component = e["component"].get<std::string>();
    b.op = e["op"].get<std::string>();
    if (!b.target) {
      ctx.error(where + "no object \"" + target + "\" in this file");
      ok = false;
      continue;
    }
    // Handled before the component lookup, because this name stands for the object itself and its
    // one operation is setActive.
    if (b.component == kObjectBindingClass) {
      if (b.op != kSetActiveOp || !e.contains("arg") || !e["arg"].is_boolean()) {
        ctx.error(where + "a SceneObject binding is \"op\": \"SetActive\" with true or false");
        ok = false;
        continue;
      }
      b.arg = e["arg"].get<bool>();
      out.bindings.push_back(std::move(b));
      continue;
    }
    Component* c = b.target->getComponent(b.component);
    if (!c) {
      ctx.error(where + "object \"" + target + "\" has no " + b.component);
      ok = false;
      continue;
    }
    const OpInfo* op = c->classInfo().findOp(b.op);
    if (!op) {
      ctx.error(where + b.component + " has no operation \"" + b.op + "\"");
      ok = false;
      continue;
    }
    // readValue has already reported its reason, so nothing is added here.
    if (e.contains("arg") && !readValue(e["arg"], b.arg, ctx)) {
      ok = false;
      continue;
    }
    // An operation that takes no argument is not checked against one; whatever was given stays in
    // the binding.
    if (op->arg != ArgKind::None && !argIsExactly(op->arg, b.arg)) {
      ctx.error(where + b.component + "." + b.op + " takes " + argKindName(op->arg));
      ok = false;
      continue;
    }
    out.bindings.push_back(std::move(b));
  }
  return ok;
}

Json FieldCodec<EventList>::write(const EventList& v) {
  Json a = Json::array();
  for (const Binding& b : v.bindings) {
    SceneObject* o = b.target.get();
    Json e{
        {"target", o ? Json(o->path()) : Json(nullptr)}, {"component", b.component}, {"op", b.op}};
    // An empty argument is left out altogether, and the reader accepts a binding without "arg".
    if (!std::holds_alternative<std::monostate>(b.arg)) e["arg"] = writeValue(b.arg);
    a.push_back(std::move(e));
  }
  return a;
}

}  // namespace wf

// Designer event lists: bindings (target object, component class, operation, optional argument)
// set in content and raised by code, like a death event or a button's click.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace wf {

struct Binding {
  ObjectHandle target;
  std::string component;
  std::string op;
  Value arg;
};

// The one binding that names the object itself rather than a component: {"component":
// "SceneObject", "op": "SetActive", "arg": true/false} shows or hides the target, the plain
// panel switch designers wire on buttons.
inline constexpr std::string_view kObjectBindingClass = "SceneObject";
inline constexpr std::string_view kSetActiveOp = "SetActive";

class EventList {
 public:
  std::vector<Binding> bindings;

  // Calls every bound operation in order; a target destroyed since loading is skipped.
  void raise() const;
  void add(Binding b) { bindings.push_back(std::move(b)); }
  bool empty() const { return bindings.empty(); }
  std::size_t size() const { return bindings.size(); }
};

// JSON form of an argument: a number, true/false, a text, or {"object": "path"}. `findObject`
// resolves the path (inside a content file, or in the running world); false when the JSON is not
// an argument or names no object, with `why` saying which.
bool parseValue(const Json& j, Value& out,
                const std::function<ObjectHandle(std::string_view)>& findObject, std::string& why);
bool readValue(const Json& j, Value& out, ReadContext& ctx);
Json writeValue(const Value& v);

template <>
struct FieldCodec<EventList> {
  static bool read(const Json& j, EventList& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const EventList& v);
};

}  // namespace wf

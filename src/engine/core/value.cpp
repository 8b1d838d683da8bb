/*
 * Tells which kind a Value holds, names the kinds, and hands a value over as a wanted type.
 * argIsExactly is the strict gate, while the valueAs functions convert more loosely and return
 * nullopt when nothing fits.
 */
#include "engine/core/value.h"

#include <cmath>

namespace wf {

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "none";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::String:
      return "string";
    case ArgKind::Object:
      return "object";
  }
  return "?";
}

// The case numbers follow the order of types in Value, so the two must change together; index 0,
// holding nothing, falls to the default.
ArgKind argKindOf(const Value& value) {
  switch (value.index()) {
    case 1:
      return ArgKind::Int;
    case 2:
      return ArgKind::Float;
    case 3:
      return ArgKind::Bool;
    case 4:
      return ArgKind::String;
    case 5:
      return ArgKind::Object;
    default:
      return ArgKind::None;
  }
}

// An int passes as Float, but 2.0f does not pass as Int.
bool argIsExactly(ArgKind wanted, const Value& v) {
  switch (wanted) {
    case ArgKind::None:
      return std::holds_alternative<std::monostate>(v);
    case ArgKind::Int:
      return std::holds_alternative<int>(v);
    case ArgKind::Float:
      return std::holds_alternative<float>(v) || std::holds_alternative<int>(v);
    case ArgKind::Bool:
      return std::holds_alternative<bool>(v);
    case ArgKind::String:
      return std::holds_alternative<std::string>(v);
    case ArgKind::Object:
      return std::holds_alternative<ObjectHandle>(v) || std::holds_alternative<std::monostate>(v);
  }
  return false;
}

// A float counts only when whole: 3.0f gives 3, 2.5f gives nullopt.
std::optional<int> valueAsInt(const Value& v) {
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) {
    // Past int's range the conversion is undefined: such a value is no int.
    if (std::isfinite(*f) && *f == std::floor(*f) && *f >= -2147483648.0f && *f < 2147483648.0f)
      return static_cast<int>(*f);
  }
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return std::nullopt;
}

std::optional<float> valueAsFloat(const Value& v) {
  if (auto* f = std::get_if<float>(&v)) return *f;
  if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  return std::nullopt;
}

// Of the ints only 0 and 1 convert; 2 or 1.0f gives nullopt.
std::optional<bool> valueAsBool(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int>(&v)) {
    if (*i == 0 || *i == 1) return *i == 1;
  }
  return std::nullopt;
}

std::optional<std::string> valueAsString(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

// Holding nothing yields an empty handle, while nullopt means the wrong kind.
std::optional<ObjectHandle> valueAsObject(const Value& v) {
  if (auto* o = std::get_if<ObjectHandle>(&v)) return *o;
  if (std::holds_alternative<std::monostate>(v)) return ObjectHandle();
  return std::nullopt;
}

}  // namespace wf

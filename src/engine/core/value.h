// The argument of an operation called by name: nothing, or one int, float, bool, string or object.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "engine/core/handle.h"

namespace wf {

using Value = std::variant<std::monostate, int, float, bool, std::string, ObjectHandle>;

enum class ArgKind { None, Int, Float, Bool, String, Object };

const char* argKindName(ArgKind kind);
ArgKind argKindOf(const Value& value);

// Whether `v` is an argument of kind `wanted` as content and scripts must give it: a whole number
// for int, any number for float, true/false for bool, a text, an object or nothing for object.
bool argIsExactly(ArgKind wanted, const Value& v);

// Converts where a designer would expect it (an int where a float is asked, and back).
std::optional<int> valueAsInt(const Value& v);
std::optional<float> valueAsFloat(const Value& v);
std::optional<bool> valueAsBool(const Value& v);
std::optional<std::string> valueAsString(const Value& v);
std::optional<ObjectHandle> valueAsObject(const Value& v);

}  // namespace wf

// Content spells enumerations as lower-case words ("directional", "exp2"); these helpers read
// and write them for a table of names.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/core/reflection.h"

namespace wf {

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

template <class E>
bool readEnum(const Json& j, E& out, ReadContext& ctx, std::span<const EnumName<E>> names) {
  std::string choices;
  for (const auto& n : names) {
    if (j.is_string() && j.get_ref<const std::string&>() == n.name) {
      out = n.value;
      return true;
    }
    choices += (choices.empty() ? "" : ", ") + std::string(n.name);
  }
  ctx.error("expected one of " + choices);
  return false;
}

template <class E>
Json writeEnum(E value, std::span<const EnumName<E>> names) {
  for (const auto& n : names) {
    if (n.value == value) return std::string(n.name);
  }
  return nullptr;
}

}  // namespace wf

// Building blocks of input scripts for scenario tests: events at a run time, taps, keys,
// invoked operations, and frame counts for --frames.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace wf::test {

inline nlohmann::json at(double t, nlohmann::json action) {
  action["at"] = t;
  return action;
}
inline nlohmann::json tap(double t, const std::string& name) {
  return at(t, {{"tap", name}});
}
inline nlohmann::json key(double t, const std::string& name) {
  return at(t, {{"key", name}});
}
inline nlohmann::json invoke(double t, const std::string& object, const std::string& component,
                             const std::string& op, nlohmann::json arg = nullptr) {
  nlohmann::json call = {{"object", object}, {"component", component}, {"op", op}};
  if (!arg.is_null()) call["arg"] = arg;
  return at(t, {{"invoke", call}});
}
// Enough damage to bring down any character of the missions.
inline nlohmann::json kill(double t, const std::string& path) {
  return invoke(t, path, "CharacterDamage", "ApplyDamage", 250);
}
// The frames of a 60 fps run that last `seconds`.
inline std::string frames(double seconds) {
  return std::to_string(static_cast<int>(seconds * 60));
}

}  // namespace wf::test

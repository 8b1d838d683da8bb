/*
 * Merges what several sources report about one named button, key or axis into a single state that
 * game code can read. The setters only store each source's latest report; resolve() turns the
 * reports into held, pressed and released flags and axis values, so a read made between a setter
 * and resolve() still gives the old result. A frame therefore runs beginFrame(), the setters,
 * resolve(), then the reads. Reports last across frames until their source overwrites them or
 * releaseAll() clears them.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {
Input* g_input = nullptr;
}

Input::Input() {
  g_input = this;
}
Input::~Input() {
  // An Input built later may have taken the registration; destroying the older one must not
  // unregister it.
  if (g_input == this) g_input = nullptr;
}

Input& Input::current() {
  // The fallback's constructor registers it, so it must not be built while an engine's input is
  // live: it would take the engine's place for the rest of the run.
  if (g_input) return *g_input;
  static Input fallback;
  return fallback;
}

bool Input::button(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.held;
}
bool Input::buttonDown(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.down;
}
bool Input::buttonUp(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.up;
}
float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second.value;
}
// Taken keys read as idle here and in keyDown() and keyUp(), while rawKeyDown() still sees them.
bool Input::key(std::string_view k) const {
  if (takenKeys_.count(k)) return false;
  auto it = keys_.find(k);
  return it != keys_.end() && it->second.held;
}
bool Input::keyDown(std::string_view k) const {
  return !takenKeys_.count(k) && rawKeyDown(k);
}
bool Input::keyUp(std::string_view k) const {
  if (takenKeys_.count(k)) return false;
  auto it = keys_.find(k);
  return it != keys_.end() && it->second.up;
}
bool Input::rawKeyDown(std::string_view k) const {
  auto it = keys_.find(k);
  return it != keys_.end() && it->second.down;
}
// Takes are not counted: after two takes of the same key, one release frees it.
void Input::takeKey(std::string_view k, bool taken) {
  if (taken) {
    takenKeys_.emplace(k);
  } else if (auto it = takenKeys_.find(k); it != takenKeys_.end()) {
    takenKeys_.erase(it);
  }
}

bool Input::hasButton(std::string_view name) const {
  return declaredButtons_.count(name) > 0;
}
bool Input::hasAxis(std::string_view name) const {
  return declaredAxes_.count(name) > 0;
}

void Input::beginFrame() {
  // resolveButton() sets these flags but does not clear them, so without this step a press would
  // read as new on later frames too.
  for (auto& [name, b] : buttons_)
    b.down = b.up = false;
  for (auto& [name, k] : keys_)
    k.down = k.up = false;
}

void Input::setButtonSource(std::string_view name, std::string_view source, bool held) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), ButtonState{}).first;
  it->second.sources[std::string(source)] = held;
}

void Input::setKeySource(std::string_view k, std::string_view source, bool held) {
  auto it = keys_.find(k);
  if (it == keys_.end()) it = keys_.emplace(std::string(k), ButtonState{}).first;
  it->second.sources[std::string(source)] = held;
}

void Input::setAxisSource(std::string_view name, std::string_view source, float value,
                          bool clamped) {
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.emplace(std::string(name), AxisState{}).first;
  // Looked up before inserting: this runs for every mouse motion, and a known source must not
  // cost a node or a string each time.
  AxisState& axis = it->second;
  // `clamped` is kept beside the value as membership in a set, so a source may change its mind
  // from one call to the next.
  if (auto s = axis.sources.find(source); s != axis.sources.end()) {
    s->second = value;
  } else {
    axis.sources.emplace(std::string(source), value);
  }
  auto u = axis.unclamped.find(source);
  if (clamped && u != axis.unclamped.end()) axis.unclamped.erase(u);
  if (!clamped && u == axis.unclamped.end()) axis.unclamped.emplace(source);
}

void Input::setAxisGain(std::string_view name, std::string_view source, float gain) {
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.emplace(std::string(name), AxisState{}).first;
  auto g = it->second.gains.find(source);
  // A gain of 1 is stored as no entry, which keeps `gains` empty and resolve() on its short path.
  if (gain == 1.0f) {
    if (g != it->second.gains.end()) it->second.gains.erase(g);
  } else if (g != it->second.gains.end()) {
    g->second = gain;
  } else {
    it->second.gains.emplace(std::string(source), gain);
  }
}

float Input::axisGain(std::string_view name, std::string_view source) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) return 1;
  auto g = it->second.gains.find(source);
  return g == it->second.gains.end() ? 1.0f : g->second;
}

void Input::resolveButton(ButtonState& b) {
  bool held =
      std::any_of(b.sources.begin(), b.sources.end(), [](const auto& s) { return s.second; });
  // Edges compare against the previous resolve(). With two sources holding, letting go of one
  // leaves `held` true and raises no `up`.
  if (held && !b.held) b.down = true;
  if (!held && b.held) b.up = true;
  b.held = held;
}

void Input::resolve() {
  for (auto& [name, b] : buttons_)
    resolveButton(b);
  for (auto& [name, k] : keys_)
    resolveButton(k);
  for (auto& [name, a] : axes_) {
    // The strongest source wins: a stick at rest does not cancel a held key.
    float best = 0;
    bool clamped = true;
    if (a.gains.empty()) {
      for (const auto& [src, v] : a.sources) {
        // The strict comparison keeps the first source in name order on a tie: "A" at -1 and "D"
        // at 1 give -1. Clamping follows the winner, so 3.2 stays 3.2 from an unclamped source and
        // becomes 1 from a clamped one.
        if (std::fabs(v) > std::fabs(best)) {
          best = v;
          clamped = a.unclamped.find(src) == a.unclamped.end();
        }
      }
      a.value = clamped ? std::clamp(best, -1.0f, 1.0f) : best;
      continue;
    }
    // (by name, not the structured binding: not every compiler captures those yet)
    const auto& gains = a.gains;
    auto gainOf = [&gains](const std::string& src) {
      auto g = gains.find(src);
      // A source without a gain of its own uses the one stored under the empty name, if there is
      // one.
      if (g == gains.end()) g = gains.find(std::string_view());
      return g == gains.end() ? 1.0f : g->second;
    };
    for (const auto& [src, v] : a.sources) {
      // Clamped first and scaled after, so a gain of 2 lets a full stick read 2. Sources compete
      // by scaled strength: 0.8 at gain 0.5 counts as 0.4 and loses to a key at 0.5.
      float w = a.unclamped.find(src) == a.unclamped.end() ? std::clamp(v, -1.0f, 1.0f) : v;
      w *= gainOf(src);
      if (std::fabs(w) > std::fabs(best)) best = w;
    }
    a.value = best;
  }
}

// Only the reports are cleared. Held flags and axis values change at the next resolve(), which is
// how a button held until now still gets its `up`.
void Input::releaseAll() {
  for (auto& [name, b] : buttons_) {
    for (auto& [src, held] : b.sources)
      held = false;
  }
  for (auto& [name, k] : keys_) {
    for (auto& [src, held] : k.sources)
      held = false;
  }
  for (auto& [name, a] : axes_) {
    for (auto& [src, v] : a.sources)
      v = 0;
  }
}

}  // namespace wf

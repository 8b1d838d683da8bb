// The input server: named buttons and axes (the on-screen controls, keyboard, mouse and game
// controllers all feed the same names), key queries and the cursor. Sources write into it at the
// start of the frame; game code reads it for the rest of the frame.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace wf {

class Input {
 public:
  Input();
  ~Input();
  static Input& current();

  // ---- reading (game code) ----
  bool button(std::string_view name) const;      // held
  bool buttonDown(std::string_view name) const;  // pressed in this frame
  bool buttonUp(std::string_view name) const;    // released in this frame
  float axis(std::string_view name) const;
  bool key(std::string_view key) const;
  bool keyDown(std::string_view key) const;
  bool keyUp(std::string_view key) const;
  bool cursorLocked() const { return cursorLocked_; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorLocked(bool locked) { cursorLocked_ = locked; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

  // ---- declaring: the names the game's controls use ----
  void declareButton(std::string name) { declaredButtons_.insert(std::move(name)); }
  void declareAxis(std::string name) { declaredAxes_.insert(std::move(name)); }
  bool hasButton(std::string_view name) const;
  bool hasAxis(std::string_view name) const;

  // ---- feeding (sources, once per frame) ----
  // Forgets this frame's presses and releases; held states stay.
  void beginFrame();
  // A source says whether it holds the button now; a button is held while any source holds it.
  void setButtonSource(std::string_view name, std::string_view source, bool held);
  // Sticks and keys read -1..1; a per-frame delta such as mouse motion passes `clamped` false
  // so a fast turn is not cut short.
  void setAxisSource(std::string_view name, std::string_view source, float value,
                     bool clamped = true);
  void setKeySource(std::string_view key, std::string_view source, bool held);
  // Works out held, pressed and released from what the sources said.
  void resolve();
  // Clears every source (focus loss, scene change of the controls).
  void releaseAll();

  // ---- recording: what each name resolved to in this frame ----
  template <class F>
  void forEachButton(F&& f) const {
    for (const auto& [name, b] : buttons_)
      f(name, b.held);
  }
  template <class F>
  void forEachKey(F&& f) const {
    for (const auto& [name, k] : keys_)
      f(name, k.held);
  }
  template <class F>
  void forEachAxis(F&& f) const {
    for (const auto& [name, a] : axes_)
      f(name, a.value);
  }

 private:
  struct ButtonState {
    std::map<std::string, bool, std::less<>> sources;
    bool held = false;
    bool down = false;
    bool up = false;
  };
  struct AxisState {
    std::map<std::string, float, std::less<>> sources;
    std::set<std::string, std::less<>> unclamped;
    float value = 0;
  };
  static void resolveButton(ButtonState& b);

  std::map<std::string, ButtonState, std::less<>> buttons_;
  std::map<std::string, ButtonState, std::less<>> keys_;
  std::map<std::string, AxisState, std::less<>> axes_;
  std::set<std::string, std::less<>> declaredButtons_;
  std::set<std::string, std::less<>> declaredAxes_;
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
};

}  // namespace wf

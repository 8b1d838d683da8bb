// What the page and the browser test may call in the running game (web build only).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/engine.h"
#include "engine/ui/pointer_events.h"

// Writes the run's snapshot (as --dump does at the end) to `path` in the page's file system.
extern "C" EMSCRIPTEN_KEEPALIVE int wf_web_dump(const char* path) {
  wf::Engine* engine = wf::Engine::current();
  if (!engine || !path) return 0;
  std::string error;
  if (!wf::writeDump(*engine, path, error)) {
    wf::log::error(error);
    return 0;
  }
  return 1;
}

// Where a finger taps the named object (its rectangle's centre) or the GUI button with that text,
// as "x y" in the canvas's pixels; "" when it is not on screen. Scripted taps aim the same way.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wf_web_tap_point(const char* name) {
  static std::string answer;
  answer.clear();
  wf::Engine* engine = wf::Engine::current();
  wf::PointerRouter* router = engine ? engine->pointers().router() : nullptr;
  if (!router || !name) return answer.c_str();
  std::optional<wf::Vec2> at;
  if (wf::SceneObject* target = engine->world().findObject(name)) {
    at = router->tapPoint(*target);
  } else {
    at = router->guiButtonPoint(name);
  }
  if (at) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f", at->x, at->y);
    answer = text;
  }
  return answer.c_str();
}
#endif

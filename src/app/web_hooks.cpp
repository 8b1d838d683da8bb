// What the page and the browser test may call in the running game (web build only).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

#include "engine/core/log.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/engine.h"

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
#endif

#include "app/frame_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#endif

namespace wf {

#ifdef __EMSCRIPTEN__
namespace {
struct PageLoop {
  std::function<bool()> frame;
  std::function<int()> finish;
};
PageLoop g_loop;

void pageFrame(void*) {
  if (g_loop.frame()) return;
  emscripten_cancel_main_loop();
  std::exit(g_loop.finish());
}
}  // namespace

int runFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
  g_loop = {std::move(frame), std::move(finish)};
  // 0: the browser's own frame rate; true: main stops here and its locals stay alive.
  emscripten_set_main_loop_arg(pageFrame, nullptr, 0, true);
  return 0;
}
#else
int runFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
  while (frame()) {
  }
  return finish();
}
#endif

}  // namespace wf

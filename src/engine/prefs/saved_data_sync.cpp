#include "engine/prefs/saved_data_sync.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace wf {

void syncSavedData() {
#ifdef __EMSCRIPTEN__
  // The page (tools/web/shell.html) mounts the storage and queues copies that arrive while one is
  // still running, so every write is copied in order.
  EM_ASM({
    if (Module.wfSyncSavedData) Module.wfSyncSavedData();
  });
#endif
}

}  // namespace wf

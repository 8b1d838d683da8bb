// Makes a finished write to the saved data lasting. On the desktop the file system already holds
// it; in the browser the data directory lives in memory and is copied to the page's IndexedDB
// storage, which is what survives a reload.
#pragma once

namespace wf {

void syncSavedData();

}  // namespace wf

/*
 * Routes prefs() through one global pointer, falling back to an in-memory store built on first
 * use.
 */
#include "engine/prefs/active_prefs.h"

namespace wf {
namespace {
PrefStore* g_active = nullptr;
MemoryPrefStore& fallback() {
  static MemoryPrefStore store;
  return store;
}
}  // namespace

PrefStore& prefs() {
  return g_active ? *g_active : fallback();
}
void setActivePrefs(PrefStore* store) {
  g_active = store;
}

}  // namespace wf

// The preference store the running game reads and writes. Game code calls prefs(); the app
// installs the SQLite store at start, tests install an in-memory one.
#pragma once

#include "engine/prefs/pref_store.h"

namespace wf {

PrefStore& prefs();
// Not owned; nullptr returns to a private in-memory store.
void setActivePrefs(PrefStore* store);

}  // namespace wf

/*
 * Holds the one settings object, built on the first call.
 */
#include "engine/render/display_settings.h"

namespace wf {

DisplaySettings& DisplaySettings::active() {
  static DisplaySettings settings;
  return settings;
}

}  // namespace wf

// How the window draws, as the player's graphics settings choose: the share of the window's
// pixels the 3D view is drawn at (the picture is stretched to the window; the UI stays sharp)
// and the most frames a second the window loop runs. Headless runs keep the values and ignore
// them.
#pragma once

namespace wf {

struct DisplaySettings {
  static constexpr float kMinResolutionScale = 0.25f;
  float resolutionScale = 1;  // kMinResolutionScale..1
  int frameRateCap = 0;       // frames a second; 0 for no cap

  static DisplaySettings& active();
};

}  // namespace wf

// How much the renderer draws for its picture: the sun's shadows (off, or two or three
// cascades) and how small a distant prop may get before it is left out. The game's settings
// screen, the command line and the content's manifest set it; the renderer reads it each frame.
#pragma once

#include <string_view>

namespace wf {

enum class ShadowQuality { Off, Low, High };

// The sun's shadow cascades a quality draws: how many and how far from the camera they reach.
struct ShadowSetup {
  int cascades = 0;
  float distance = 0;
};

struct RenderQuality {
  ShadowQuality shadows = ShadowQuality::High;
  // A prop smaller than this on screen (its bounding sphere's radius, in pixels at 720 lines) is
  // not drawn; 0 draws everything.
  float smallestPropPixels = 1.5f;

  // The quality the renderer uses; one for the whole run.
  static RenderQuality& current();
};

ShadowSetup shadowSetup(ShadowQuality quality);

// "off", "low" or "high"; false for anything else.
bool parseShadowQuality(std::string_view text, ShadowQuality& out);
std::string_view shadowQualityName(ShadowQuality quality);

}  // namespace wf

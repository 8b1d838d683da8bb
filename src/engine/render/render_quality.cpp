/*
 * Keeps one quality setting for the whole process, turns a shadow quality into a cascade count and
 * reach, and converts between a quality and its text name.
 */
#include "engine/render/render_quality.h"

namespace wf {

RenderQuality& RenderQuality::current() {
  static RenderQuality quality;
  return quality;
}

ShadowSetup shadowSetup(ShadowQuality quality) {
  switch (quality) {
    case ShadowQuality::Off:
      return {0, 0};
    case ShadowQuality::Low:
      return {2, 35};
    case ShadowQuality::High:
      return {3, 60};
  }
  return {};
}

bool parseShadowQuality(std::string_view text, ShadowQuality& out) {
  // Tries the names shadowQualityName gives, so both directions agree. Case matters, and `out` is
  // untouched on failure.
  for (ShadowQuality q : {ShadowQuality::Off, ShadowQuality::Low, ShadowQuality::High}) {
    if (text == shadowQualityName(q)) {
      out = q;
      return true;
    }
  }
  return false;
}

std::string_view shadowQualityName(ShadowQuality quality) {
  switch (quality) {
    case ShadowQuality::Off:
      return "off";
    case ShadowQuality::Low:
      return "low";
    case ShadowQuality::High:
      return "high";
  }
  return "?";
}

}  // namespace wf

// ---- DamageIndicator: which way the hurt came from --------------------------------------------
// Four short red bars around the crosshair; a hit from an attacker lights the bars on its side
// (two on a diagonal) and they fade out, so a player hit from behind knows to turn.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class Image;

class DamageIndicator : public Component {
 public:
  WF_COMPONENT(DamageIndicator);
  // Ahead, right, behind, left of the view.
  WF_FIELD(std::vector<Handle<Image>>, bars, count(4));
  WF_FIELD(float, showTime, range(0.05, 10)) = 1.2f;
  WF_FIELD(float, peakAlpha, range(0, 1)) = 0.85f;
  WF_STATE(int, seenDamage) = 0;
  WF_STATE(float, shownAt) = -100;
  // Each bar's share of the last hit, 0..1.
  WF_STATE(std::vector<float>, weights);

  void onStart() override;
  void onLateUpdate() override;
};

}  // namespace wf

// How the held weapon moves with the player: the pivot's jump and land animations and the sway.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class WeaponPivot : public Component {
 public:
  WF_COMPONENT(WeaponPivot);
  WF_FIELD(bool, deadzoneZooming) = false;
  WF_FIELD(bool, deadzoneLooking) = false;
  WF_FIELD(bool, swayLeadingMode) = false;
  WF_FIELD(ObjectHandle, childTransform);
  WF_STATE(int, jumpAnims) = 0;
  WF_STATE(int, landAnims) = 0;

  WF_OP(PlayJumpAnim);
  void PlayJumpAnim() { ++jumpAnims; }
  WF_OP(PlayLandAnim);
  void PlayLandAnim() { ++landAnims; }
};

class GunSway : public Component {
 public:
  WF_COMPONENT(GunSway);
  WF_FIELD(float, swayAmount) = 1;
};

}  // namespace wf

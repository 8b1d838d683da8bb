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

// The weapon lags behind the look: turning moves it against the turn, by the view's turn rate,
// within a small window, and it settles back when the view stops.
class GunSway : public Component {
 public:
  WF_COMPONENT(GunSway);
  WF_FIELD(float, swayAmount) = 1;
  WF_STATE(float, swayVal) = 1;
  WF_STATE(float, swingAmt) = 0.035f;
  WF_STATE(float, swingSpeed) = 0.00015f;
  WF_STATE(float, localSide) = 0;
  WF_STATE(float, localRaise) = 0;
  WF_STATE(float, localRoll) = 0;
  WF_STATE(Vec3, restPosition);  // the pivot's own place under the camera
  WF_STATE(Vec3, swayOffset);

  void onStart() override;
  void onUpdate() override;

 private:
  bool seen_ = false;  // the camera's angles of the last frame are known
  float lastYaw_ = 0;
  float lastPitch_ = 0;
};

}  // namespace wf

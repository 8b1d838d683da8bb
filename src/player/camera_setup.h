// How the weapons are drawn: by the main camera alone, or by their own camera over the view.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class CameraControl;
class FPSPlayer;
class WeaponBehavior;

// The camera set-up switch on the main camera: applies the one-camera or the two-camera set-up
// once each time TwoCameraSetup changes (culling masks, near planes, the weapons' scale, their
// lamps' glow, the weapon camera on or off).
class ReconfigurePrefab : public Component {
 public:
  WF_COMPONENT(ReconfigurePrefab);
  WF_FIELD(bool, TwoCameraSetup) = true;
  WF_FIELD(float, twoCamWeaponScale, atLeast(0.001)) = 20;
  WF_FIELD(float, oneCamWeaponScale, atLeast(0.001)) = 1;
  WF_FIELD(float, oneCamNearPlane, atLeast(0.001)) = 0.02f;
  WF_FIELD(float, twoCamNearPlane, atLeast(0.001)) = 0.22f;
  WF_FIELD(float, weaponCamNearPlane, atLeast(0.001)) = 0.45f;
  WF_FIELD(bool, shadeWeaponByRaycast) = true;
  WF_FIELD(int, mainTwoCamMask) = -1;
  WF_FIELD(int, mainOneCamMask) = -1;
  WF_FIELD(ObjectHandle, WeaponCamera);
  // Which set-up was applied last.
  WF_STATE(bool, TwoCamState) = false;
  WF_STATE(bool, OneCamState) = false;
  // Set-ups applied so far (each change applies one).
  WF_STATE(int, appliedCount) = 0;
  WF_STATE(Handle<CameraControl>, CameraControlComponent);
  WF_STATE(ObjectHandle, weaponObj);
  WF_STATE(std::vector<Handle<WeaponBehavior>>, weaponBehaviors);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);

  void onStart() override;
  void onUpdate() override;

  WF_OP(SetTwoCameraSetup);
  void SetTwoCameraSetup(bool two) { TwoCameraSetup = two; }

 private:
  void apply(bool two);
};

}  // namespace wf

// The camera modes, on the main camera, and the way other components find the player through it.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class FPSPlayer;
class World;

// Camera modes, on the main camera. Until the camera issue lands it only keeps the camera's
// parent at the player's eye, so the look, the use ray and the target marker start from there.
class CameraControl : public Component {
 public:
  WF_COMPONENT(CameraControl);
  WF_ORDER(50);
  WF_FIELD(ObjectHandle, playerObj);
  WF_FIELD(ObjectHandle, weaponObj);
  WF_STATE(bool, thirdPersonActive) = false;
  WF_STATE(float, zoomDistance) = 0;
  WF_STATE(float, currentDistance) = 0;
  WF_FIELD(float, camSmoothSpeed) = 0.075f;

  void onLateUpdate() override;
};

// The player the scene's camera follows, or none.
FPSPlayer* playerThroughCamera(World& world);

}  // namespace wf

// The keyboard mover for level work on a desktop: puts the player at a marked spot and switches
// the view to a cinematic camera and back.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class CameraControl;
class FPSPlayer;

// Insert puts the player at movePos facing moveCamYaw/moveCamPitch; Delete hands the main
// camera to the cinematic camera and back; End switches the whole cinematic mode (no HUD, no
// player, no weapons). Its keys are read from 0.2 s after the level loads.
class MovePlayerAndCamera : public Component {
 public:
  WF_COMPONENT(MovePlayerAndCamera);
  WF_FIELD(ObjectHandle, CinemaCameraObj);
  WF_FIELD(ObjectHandle, movePos);
  WF_FIELD(float, moveCamPitch) = 0;
  WF_FIELD(float, moveCamYaw) = 0;
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(ObjectHandle, mainCamObj);
  WF_STATE(ObjectHandle, weaponObj);
  WF_STATE(ObjectHandle, bodyObj);
  WF_STATE(bool, cinemaMode) = false;
  WF_STATE(bool, mainCameraReleased) = false;
  WF_STATE(int, moves) = 0;

  void onStart() override;
  void onUpdate() override;

  // Puts the player at position; a yaw other than 0 also turns the view to yaw and pitch.
  void MovePlayer(Vec3 position, float camYaw, float camPitch);
  WF_OP(MoveToMovePos);
  void MoveToMovePos();
  WF_OP(ReleaseMainCamera);
  void ReleaseMainCamera();
  WF_OP(ToggleCinemaMode);
  void ToggleCinemaMode();

 private:
  FPSPlayer* player() const;
  CameraControl* cameraControl() const;
  void viewFromCinemaCamera();
  void cancelPlayerActions();
};

}  // namespace wf

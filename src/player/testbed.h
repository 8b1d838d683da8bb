// The player test level's own pieces: the spot that creates the player rig, named places the
// player can be put at (so scripted runs start each check where it belongs), and usable props
// that count what the use control sent them.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class PlayerTestbed : public Component {
 public:
  WF_COMPONENT(PlayerTestbed);
  WF_FIELD(TemplateRef, playerRig);
  // The shipped rig keeps bullet time off (its glide back to normal speed would undo the
  // gameplay controller's slowed dialogs); the test level turns it on to try it.
  WF_FIELD(bool, allowBulletTime) = true;
  WF_STATE(ObjectHandle, player);

  void onStart() override;
  // Puts the player, at rest, on the child of this object with that name.
  WF_OP(placePlayerAt);
  void placePlayerAt(std::string spot);
  // Puts the player at rest this far from the origin along x (recentring checks).
  WF_OP(placePlayerFar);
  void placePlayerFar(float distance);
  // The aiming mode (hold, toggle, both) the player's sights use from now on.
  WF_OP(setZoomMode);
  void setZoomMode(int mode);
};

class TestbedUsable : public Component {
 public:
  WF_COMPONENT(TestbedUsable);
  WF_STATE(int, pickUps) = 0;
  WF_STATE(int, activations) = 0;
  WF_STATE(ObjectHandle, lastUser);

  WF_OP(PickUpItem);
  void PickUpItem(ObjectHandle user);
  WF_OP(ActivateObject);
  void ActivateObject();
};

}  // namespace wf

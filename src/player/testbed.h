// The player test level's own pieces: the spot that creates the player rig, named places the
// player can be put at (so scripted runs start each check where it belongs), and usable props
// that count what the use control sent them.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class PlayerTestbed : public Component {
 public:
  static constexpr std::string_view kClassName = "PlayerTestbed";
  TemplateRef playerRig;
  // The shipped rig keeps bullet time off (its glide back to normal speed would undo the
  // gameplay controller's slowed dialogs); the test level turns it on to try it.
  bool allowBulletTime = true;
  ObjectHandle player;

  static void describe(Describe<PlayerTestbed>& d);
  void onStart() override;
  // Puts the player, at rest, on the child of this object with that name.
  void placePlayerAt(std::string spot);
  // Puts the player at rest this far from the origin along x (recentring checks).
  void placePlayerFar(float distance);
  // The aiming mode (hold, toggle, both) the player's sights use from now on.
  void setZoomMode(int mode);
};

class TestbedUsable : public Component {
 public:
  static constexpr std::string_view kClassName = "TestbedUsable";
  int pickUps = 0;
  int activations = 0;
  ObjectHandle lastUser;

  static void describe(Describe<TestbedUsable>& d);
  void PickUpItem(ObjectHandle user);
  void ActivateObject();
};

void registerTestbedComponents();

}  // namespace wf

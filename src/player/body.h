// The player's own body: the full model seen in third person (and as a shadow in first person),
// the headless, armless copy seen when looking down in first person, and the guns in its hands.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class Animator;
class SkinnedMeshRenderer;

// The third-person gun models, one per weapon slot (index = slot number; empty where the slot has
// none), each hung in the body's right hand.
class ThirdPersonWeapons : public Component {
 public:
  WF_COMPONENT(ThirdPersonWeapons);
  WF_FIELD(std::vector<ObjectHandle>, thirdPersonWeaponModels);
  // The arrow the drawing hand holds to the bow's string, shown only while the bow is drawn.
  WF_FIELD(ObjectHandle, bowArrowModel);
};

// Turns the player's movement, aim and weapon into the body's animator parameters, keeps the body
// under the player, turns spine and chest toward the aim, and shows the held weapon's model.
class PlayerCharacter : public Component {
 public:
  WF_COMPONENT(PlayerCharacter);
  // After the camera has placed the view.
  WF_ORDER(60);
  // ---- references ----
  WF_FIELD(ObjectHandle, playerObj);
  WF_FIELD(Handle<Animator>, anim);   // the full model's animator
  WF_FIELD(ObjectHandle, fpBodyObj);  // the visible body of first person
  WF_FIELD(Handle<Animator>, fpBodyAnim);
  WF_FIELD(Handle<ThirdPersonWeapons>, weaponModels);
  WF_STATE(ObjectHandle, headBone);
  WF_STATE(ObjectHandle, chestBone);
  WF_STATE(ObjectHandle, spineBone);
  WF_STATE(ObjectHandle, rightHandBone);
  // ---- settings ----
  WF_FIELD(bool, displayVisibleBody) = true;
  WF_FIELD(Vec3, weaponModelParentAngles);
  WF_FIELD(float, tpMeshScale, atLeast(0.01)) = 0.95f;
  // The visible body sits this far behind the eye (standing, sprinting, crouched), so the view
  // looks down past the chest at the legs.
  WF_FIELD(float, modelForward) = -0.35f;
  WF_FIELD(float, modelForwardSprint) = -0.35f;
  WF_FIELD(float, modelForwardCrouch) = -0.3f;
  WF_FIELD(float, inputSmoothingSpeed, atLeast(0)) = 4;
  WF_FIELD(float, fireUpTime, atLeast(0)) = 2;
  WF_FIELD(float, fireShotTime, atLeast(0)) = 0.4f;
  WF_FIELD(float, boneSpeed, atLeast(0)) = 4;
  WF_FIELD(float, slerpSpeed, atLeast(0)) = 14;
  WF_FIELD(float, reloadDurationRifle, atLeast(0)) = 2.25f;
  WF_FIELD(float, reloadDurationPistol, atLeast(0)) = 1;
  WF_FIELD(float, reloadDurationShotgun, atLeast(0)) = 1;
  WF_FIELD(float, switchDuration, atLeast(0)) = 0.3f;
  // A drawn bow shows its arrow this long after the draw began (half as long lying prone).
  WF_FIELD(float, arrowVisibleDelay, atLeast(0)) = 0.4f;
  // ---- run-time state ----
  WF_STATE(Vec2, moveInputs);
  WF_STATE(Vec2, moveSmoothed);
  WF_STATE(float, forwardSpeedAmt) = 0;
  WF_STATE(int, moveDir) = 0;
  WF_STATE(int, moveState) = 0;
  WF_STATE(int, armsState) = 0;
  WF_STATE(float, idleTime) = 0;
  WF_STATE(float, moveTime) = -32;
  WF_STATE(float, fireTime) = -32;
  WF_STATE(float, reloadStartTime) = -32;
  WF_STATE(float, reloadDurationAmt) = 1;
  WF_STATE(bool, reloadState) = false;
  WF_STATE(int, lastWeapon) = -1;
  WF_STATE(bool, tpModeState) = false;
  WF_STATE(bool, modeApplied) = false;
  WF_STATE(bool, deadState) = false;
  WF_STATE(float, bodyAng) = 0;
  WF_STATE(float, bodyAngAmt) = 0;
  WF_STATE(float, torsoLayerWeight) = 0;
  // The aim's pitch shared by spine and chest this frame, degrees.
  WF_STATE(float, aimPitch) = 0;
  WF_STATE(float, tpswitchTime) = -16;

  void onStart() override;
  void onLateUpdate() override;

  // Shows the selected weapon's model in the hands and tells the animators its kind.
  WF_OP(SelectCurrentWeapon);
  void SelectCurrentWeapon();

 private:
  void showBowArrow(bool thirdPerson);
  void applyMode(bool thirdPerson);
  void place(bool thirdPerson, float dt);
  void setParameters(float dt);
  void turnTorso(float dt);
  void showWeaponModels(int shown);
};

}  // namespace wf

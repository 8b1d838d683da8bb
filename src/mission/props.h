// Scripted props of the missions: the jeep that drives to its target and whose destruction is an
// objective step, and the small one-shot helpers designers put on scene objects (timed removal,
// a one-time offset, the sky change, a canvas that follows a second camera, the test banner).
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class NavMeshAgent;
class Rigidbody;
class Light;
class Canvas;
class Camera;
class BoxCollider;

// ---- JeepNavMeshScript: the enemy jeep of mission 5 -------------------------------------------
class JeepNavMeshScript : public Component {
 public:
  WF_COMPONENT(JeepNavMeshScript);
  static inline Handle<JeepNavMeshScript> JNS;

  WF_STATE(Handle<NavMeshAgent>, _agent);
  WF_STATE(Handle<Rigidbody>, hitRigidbody);
  WF_FIELD(ObjectHandle, Target);
  WF_STATE(int, ChangeNavMesh) = 0;
  WF_FIELD(ObjectHandle, Particlesystem);
  WF_FIELD(TemplateRef, JeepAfterDestory);
  // The pose at the destruction: the wreck goes there even after the jeep's object is gone.
  WF_STATE(Vec3, wreckPosition);
  WF_STATE(Quat, wreckRotation);
  WF_STATE(ObjectHandle, wreck);

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

  WF_OP(Die);
  void Die();
  WF_OP(JeepClone);
  void JeepClone();
};

// ---- MountainTrigger: stops the jeep's agent when the jeep drives in --------------------------
class MountainTrigger : public Component {
 public:
  WF_COMPONENT(MountainTrigger);
  WF_FIELD(Handle<NavMeshAgent>, _agent);
  void onTriggerEnter(Collider& other) override;
};

// ---- EdgeClimbTriggerActivate: switches on a climbing volume when anything enters -------------
class EdgeClimbTriggerActivate : public Component {
 public:
  WF_COMPONENT(EdgeClimbTriggerActivate);
  WF_FIELD(Handle<BoxCollider>, triggerToActivate);
  void onTriggerEnter(Collider& other) override;
};

// ---- Die: removes its object a while after its first frame -------------------------------------
class Die : public Component {
 public:
  WF_COMPONENT(Die);
  WF_FIELD(float, Time, atLeast(0)) = 0;
  void onUpdate() override;
};

// ---- AddForce: a one-time offset of its object along its own x axis ---------------------------
class AddForce : public Component {
 public:
  WF_COMPONENT(AddForce);
  void onStart() override;
};

// ---- ChangeSkyBox: the level's own sky, and its light switched off -----------------------------
class ChangeSkyBox : public Component {
 public:
  WF_COMPONENT(ChangeSkyBox);
  WF_FIELD(TextureRef, Skybox);
  WF_FIELD(Handle<Light>, ChangeLight);
  void onStart() override;
};

// ---- CmaeraChangeGun: a canvas drawn by a second camera while this is on -----------------------
class CmaeraChangeGun : public Component {
 public:
  WF_COMPONENT(CmaeraChangeGun);
  WF_FIELD(Handle<Canvas>, MyCanvas);
  WF_FIELD(Handle<Camera>, MyCamera);
  void onEnable() override;
  void onDisable() override;
};

// ---- Demo: the test banner, shown 2 s into the level -------------------------------------------
class Demo : public Component {
 public:
  WF_COMPONENT(Demo);
  void onStart() override;

 private:
  Routine showBanner();
};

// ---- KingRun: a marker with no behaviour ------------------------------------------------------
class KingRun : public Component {
 public:
  WF_COMPONENT(KingRun);
};

}  // namespace wf

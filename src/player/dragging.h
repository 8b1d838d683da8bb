// Grabbing loose physics bodies with a hold of the use control, carrying them on a spring in
// front of the view and throwing them with the fire control.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class FPSRigidBodyWalker;
class FPSPlayer;
class InputControl;
class Ironsights;
class Rigidbody;
class SpringJoint;

class DragRigidbody : public Component {
 public:
  WF_COMPONENT(DragRigidbody);
  WF_FIELD(float, spring, atLeast(0)) = 75;
  WF_FIELD(float, damper, atLeast(0)) = 1;
  WF_FIELD(float, drag, atLeast(0)) = 10;
  WF_FIELD(float, angularDrag, atLeast(0)) = 5;
  WF_FIELD(float, distance, atLeast(0)) = 0.2f;
  WF_FIELD(float, reachDistance, atLeast(0)) = 2.5f;
  WF_STATE(float, reachDistanceAmt) = 2.5f;
  WF_FIELD(float, throwForce, atLeast(0)) = 7;
  WF_FIELD(bool, attachToCenterOfMass) = false;
  WF_FIELD(bool, dropOnPlayerCollision) = false;
  WF_FIELD(int, layersToDrag) = 0;
  WF_STATE(Handle<SpringJoint>, springJoint);
  WF_STATE(float, oldDrag) = 0;
  WF_STATE(float, oldAngularDrag) = 0;
  WF_STATE(bool, dragState) = false;
  WF_STATE(Vec3, dragDirRayCast);
  WF_STATE(Vec3, dragDirRay);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalkerComponent);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(Handle<InputControl>, InputComponent);
  WF_STATE(ObjectHandle, mainCamTransform);
  WF_STATE(Handle<Ironsights>, IronsightsComponent);
  // The body carried now (empty when none) and how carries ended: dumps and tests.
  WF_STATE(Handle<Rigidbody>, carried);
  WF_STATE(int, grabs) = 0;
  WF_STATE(int, throws) = 0;
  WF_STATE(int, drops) = 0;

  void onCreate() override;
  void onUpdate() override;
  void onContactStay(const Contact& contact) override;

  WF_OP(DragObject);
  Routine DragObject(float distance);
  WF_OP(DropObject);
  void DropObject();

 private:
  Vec3 lookDirection() const;
  float reach() const;
  bool stillCarrying(float now) const;
};

}  // namespace wf

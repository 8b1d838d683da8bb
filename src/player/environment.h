// What the level does to the player: deep water to swim in and the platforms and lifts that carry
// the player.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/scene/scene_components.h"

namespace wf {

class AudioSource;
class FPSRigidBodyWalker;
class Footsteps;

// A body of water: its collider is the water's extent and its top the surface. While the player
// is inside the walker floats, swims and dives; with the camera under the surface the underwater
// look is on (fog, tint, bubbles, muffled sound, caustics).
class WaterZone : public Component {
 public:
  WF_COMPONENT(WaterZone);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalkerComponent);
  WF_STATE(Handle<Footsteps>, FootstepsComponent);
  WF_FIELD(SoundRef, underwaterSound);
  WF_STATE(Handle<AudioSource>, audioSource);
  WF_FIELD(std::vector<Handle<AudioSource>>, aboveWaterAudioSources);
  WF_FIELD(ObjectHandle, waterPlane);
  WF_STATE(float, underwaterYpos) = 0;
  WF_FIELD(ObjectHandle, waterPlaneTop);
  WF_FIELD(ObjectHandle, waterSplash);
  WF_FIELD(ObjectHandle, rippleEffect);
  WF_FIELD(ObjectHandle, bubblesEffect);
  WF_FIELD(ObjectHandle, splashTrail);
  WF_FIELD(float, rippleEmitDelay, atLeast(0)) = 0.5f;
  WF_STATE(float, rippleEmitTime) = 0;
  WF_STATE(float, lastSplashTime) = -16;
  WF_STATE(float, splashTrailTime) = 0;
  WF_STATE(float, particlesYPos) = 0;
  WF_STATE(float, particleForwardPos) = 0;
  WF_FIELD(bool, changeSunlightColor) = true;
  WF_FIELD(Handle<Light>, SunlightObj);
  WF_FIELD(Color, underwaterSunightColor){0.15f, 0.32f, 0.4f, 1};
  WF_FIELD(bool, underwaterLightEnabled) = true;
  WF_FIELD(Color, underwaterLightColor){0.15f, 0.32f, 0.4f, 1};
  WF_FIELD(bool, useCausticsLight) = true;
  WF_FIELD(Handle<Light>, causticsLight);
  WF_FIELD(std::vector<TextureRef>, frames);
  WF_FIELD(float, fps, range(1, 240)) = 30;
  WF_STATE(int, index) = 0;
  WF_FIELD(bool, underwaterFogEnabled) = true;
  WF_FIELD(int, underwaterFogMode, range(1, 3)) = 1;  // 1 linear, 2 exponential, 3 exp2
  WF_FIELD(Color, underwaterFogColor){0.15f, 0.32f, 0.4f, 1};
  WF_FIELD(float, underwaterFogDensity, atLeast(0)) = 0.15f;
  WF_FIELD(float, underwaterLinearFogStart, atLeast(0)) = 0;
  WF_FIELD(float, underwaterLinearFogEnd, atLeast(0)) = 15;
  WF_STATE(bool, effectsState) = false;
  WF_STATE(bool, swimTimeState) = false;
  WF_STATE(int, splashes) = 0;

  void onStart() override;
  void onUpdate() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  WF_OP(NextFrame);
  void NextFrame();
  // The water's top in world space.
  float surfaceY() const;

 private:
  Routine causticsFrames();
  void clearWaterFlags(FPSRigidBodyWalker& w);
  void playerInWater(FPSRigidBodyWalker& w);
  void splash(Vec3 at);
  void setUnderwaterLook(bool on);
  void stepUnderwaterLook();
  RenderSettings saved_;
  Color savedSunColor_;
  bool playerInside_ = false;
};

// A kinematic platform travelling between two ends along z.
class MovingPlatform : public Component {
 public:
  WF_COMPONENT(MovingPlatform);
  WF_FIELD(ObjectHandle, pointA);
  WF_FIELD(ObjectHandle, pointB);
  WF_FIELD(float, speed, atLeast(0)) = 1;
  WF_STATE(float, direction) = 1;

  void onPhysicsStep() override;
  // The velocity of the coming physics step, turns at the ends included (riders match it).
  Vec3 stepVelocity() const;

 private:
  float stepDirection() const;
};

// A kinematic lift travelling from its start up to pointB and back, on y.
class MovingElevator : public Component {
 public:
  WF_COMPONENT(MovingElevator);
  WF_FIELD(ObjectHandle, pointB);
  WF_STATE(Vec3, pointA);
  WF_FIELD(float, speed, atLeast(0)) = 1;
  WF_STATE(float, direction) = 1;

  void onStart() override;
  void onPhysicsStep() override;
  // The velocity of the coming physics step, turns at the ends included (riders match it).
  Vec3 stepVelocity() const;

 private:
  float stepDirection() const;
};

// The velocity a platform or a lift will move with in the coming step; zero for anything else.
Vec3 moverStepVelocity(const SceneObject& deck);

}  // namespace wf

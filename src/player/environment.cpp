/*
 * Runs bodies of water and the kinematic movers that carry the player. Trigger callbacks follow
 * the player's body: they set the swimming, diving and breath flags on the walker and fire
 * splashes and ripples at the surface. The underwater look is decided separately, once a frame,
 * from where the camera is; switching it on saves the render settings that switching it off puts
 * back. A mover picks its direction from its position in one const function, shared by its physics
 * step and its velocity query, so a rider that asks before the step gets the velocity the step
 * will use.
 */
#include "player/environment.h"

#include <algorithm>

#include "engine/audio/audio_components.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "player/camera_control.h"
#include "player/climbing.h"
#include "player/footsteps.h"
#include "player/fps_walker.h"

namespace wf {

// ---- WaterZone ---------------------------------------------------------------------------------

namespace {

float nowSeconds() {
  return static_cast<float>(time().time);
}

void setShown(const ObjectHandle& h, bool on) {
  // An empty handle is skipped, and so is an object already in the wanted state, so repeated calls
  // cost no extra activation.
  if (SceneObject* o = h.get(); o && o->activeSelf() != on) o->setActive(on);
}

// Every particle system under an effect fires its emission rate's worth at once.
void burst(SceneObject& fx) {
  for (ParticleEmitter* e : fx.getComponentsInChildren<ParticleEmitter>(true))
    e->emitBurst();
}

// The search for another camera happens only when nothing carries the tag; a tagged object without
// a Camera gives null, so callers check the result.
Camera* mainCamera(World& w) {
  SceneObject* cam = w.findWithTag("MainCamera");
  return cam ? cam->getComponent<Camera>() : w.findComponent<Camera>();
}

void setViewUnderwater(World& w, bool on) {
  // Unlike mainCamera, this also searches the world when the tagged object exists but has no
  // CameraControl.
  SceneObject* cam = w.findWithTag("MainCamera");
  CameraControl* control = cam ? cam->getComponent<CameraControl>() : nullptr;
  if (!control) control = w.findComponent<CameraControl>();
  if (control) control->viewUnderwater = on;
}

FogMode fogModeOf(int mode) {
  // Values other than 2 and 3 fall back to linear fog.
  return mode == 2   ? FogMode::Exponential
         : mode == 3 ? FogMode::ExponentialSquared
                     : FogMode::Linear;
}

}  // namespace

float WaterZone::surfaceY() const {
  // Without a collider the zone's own height stands in for the surface.
  auto* c = getComponent<Collider>();
  return c ? c->bounds().max().y : transform().position().y;
}

void WaterZone::onStart() {
  // A first copy of the settings; setUnderwaterLook takes a fresh one each time the look goes on.
  saved_ = RenderSettings::capture();
  // A light assigned in the level wins; otherwise the first directional light found is taken as
  // the sun.
  if (!SunlightObj) {
    for (Light* l : world().findComponents<Light>()) {
      if (l->type == LightType::Directional) {
        SunlightObj = Handle<Light>(*l);
        break;
      }
    }
  }
  if (Light* sun = SunlightObj.get()) savedSunColor_ = sun->color;
  // The plane's authored height is kept because stepUnderwaterLook moves the plane with the player
  // on x and z but holds it at this y.
  if (SceneObject* plane = waterPlane.get()) underwaterYpos = plane->transform().position().y;
  setShown(waterPlane, false);
  if (Light* c = causticsLight.get()) c->object().setActive(false);
  setShown(waterPlaneTop, true);
  if (SceneObject* p = findPlayerThroughCamera(world())) {
    if (auto* w = p->getComponent<FPSRigidBodyWalker>()) {
      FPSWalkerComponent = Handle<FPSRigidBodyWalker>(*w);
      clearWaterFlags(*w);
      // The lean collider never counts as the player entering the water.
      if (CapsuleCollider* lean = w->leanCol.get()) {
        for (Collider* mine : object().getComponents<Collider>())
          Physics::ignoreCollision(*mine, *lean);
      }
    }
  }
  if (auto* f = world().findComponent<Footsteps>()) FootstepsComponent = Handle<Footsteps>(*f);
  // The underwater loop gets its own source with no spatial blend, so it sounds the same wherever
  // the zone lies. It stays silent until setUnderwaterLook plays it.
  AudioSource& src = object().addComponent<AudioSource>();
  src.playOnAwake = false;
  src.setClip(underwaterSound);
  src.setLoop(true);
  src.setSpatialBlend(0);
  audioSource = Handle<AudioSource>(src);
  if (!frames.empty()) startRoutine("causticsFrames", causticsFrames());
}

Routine WaterZone::causticsFrames() {
  while (true) {
    // The declared range of fps starts at 1, which keeps this division from meeting zero. At 30 a
    // frame lasts about 0.033 s.
    co_await waitSeconds(1.0 / fps);
    NextFrame();
  }
}

void WaterZone::NextFrame() {
  Light* c = causticsLight.get();
  // The animation stands still while the caustics light is off and resumes at the same frame. The
  // empty check also protects the modulo below from a zero divisor.
  if (!c || !c->object().activeInHierarchy() || frames.empty()) return;
  index = (index + 1) % static_cast<int>(frames.size());
  c->cookie = frames[static_cast<std::size_t>(index)];
}

void WaterZone::clearWaterFlags(FPSRigidBodyWalker& w) {
  // The single place that takes the player out of the water state: used at start, on leaving the
  // trigger and when the walker's object is inactive.
  w.inWater = w.swimming = w.belowWater = w.holdingBreath = false;
  w.canWaterJump = true;
  swimTimeState = false;
}

void WaterZone::onUpdate() {
  FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  if (!w) {
    // The player may not have existed at onStart, so the lookup is repeated until it finds a
    // walker.
    if (SceneObject* p = findPlayerThroughCamera(world()))
      if (auto* pw = p->getComponent<FPSRigidBodyWalker>())
        FPSWalkerComponent = Handle<FPSRigidBodyWalker>(*pw);
    w = FPSWalkerComponent.get();
  }
  // An inactive player must not keep swimming or leave the view tinted, so both are reset here and
  // the camera test is skipped.
  if (w && !w->object().activeInHierarchy()) {
    clearWaterFlags(*w);
    setUnderwaterLook(false);
    return;
  }
  Camera* cam = mainCamera(world());
  auto* c = getComponent<Collider>();
  bool under = false;
  if (cam && c) {
    Transform& t = cam->transform();
    // The tested point lies 0.2 below the camera along the camera's own down axis. With the
    // surface at 10, a level camera at 10.1 tests 9.9 and already counts as under.
    under = c->bounds().contains(t.position() - t.up() * 0.2f);
  }
  setUnderwaterLook(under);
  if (effectsState) stepUnderwaterLook();
}

// Runs on each trigger stay, and once from onTriggerEnter for a player who jumps or falls in. It
// measures the surface against the capsule top to set the flags, then either starts the held
// breath or leaves marks on the surface.
void WaterZone::playerInWater(FPSRigidBodyWalker& w) {
  w.inWater = true;
  float top = surfaceY();
  float t = nowSeconds();
  CapsuleCollider* cap = w.capsule.get();
  float capTop = cap ? w.transform().position().y + cap->center.y + cap->height * 0.5f
                     : w.transform().position().y + 1;
  bool wasSwimming = w.swimming;
  // Swimming begins with the surface at most 0.95 below the capsule top, and belowWater needs 0.05
  // more. For a capsule top at 1.0 those are surface heights of 0.05 and 0.1.
  w.swimming = top >= capTop - 0.95f;
  // The start time is stamped only on the change into swimming; stamping it on later calls would
  // keep the swim time at zero.
  if (w.swimming && !wasSwimming) w.swimStartTime = t;
  w.belowWater = w.swimming && top >= capTop - 0.9f;
  w.falling = false;
  Camera* cam = mainCamera(world());
  float eye = cam ? cam->transform().position().y : capTop - 0.1f;
  if (eye <= top) {
    // The dive time is likewise set once per dive, when the eye first goes under. Returning here
    // keeps ripples and trails off while the player is submerged.
    if (!w.holdingBreath) w.diveStartTime = t;
    w.holdingBreath = true;
    return;
  }
  w.holdingBreath = false;
  Vec3 p = w.transform().position();
  bool moving = std::abs(w.inputX) > 0.01f || std::abs(w.inputY) > 0.01f;
  if (!moving) {
    // Standing still gives slow ripples, spaced by rippleEmitDelay, while moving gives a trail at
    // most every 0.075 s. The two keep separate timers.
    if (SceneObject* r = rippleEffect.get(); r && t > rippleEmitTime + rippleEmitDelay) {
      r->transform().setPosition({p.x, top, p.z});
      burst(*r);
      rippleEmitTime = t;
    }
  } else if (SceneObject* trail = splashTrail.get(); trail && t > splashTrailTime + 0.075f) {
    trail->transform().setPosition({p.x, top, p.z});
    burst(*trail);
    splashTrailTime = t;
  }
}

void WaterZone::splash(Vec3 at) {
  float top = surfaceY();
  // The sound plays at the given point, while the effect below is lifted or lowered to the surface
  // height.
  if (Footsteps* f = FootstepsComponent.get(); f && !f->waterLand.empty())
    AudioSource::playClipAtPoint(f->waterLand, at, 1);
  if (SceneObject* s = waterSplash.get()) {
    s->transform().setPosition({at.x, top, at.z});
    burst(*s);
  }
  // Player splashes count here too, so an object that follows the player in within 0.6 s makes no
  // splash of its own.
  lastSplashTime = nowSeconds();
  ++splashes;
}

void WaterZone::onTriggerEnter(Collider& other) {
  if (FPSRigidBodyWalker* w = playerWalkerOf(other)) {
    playerInside_ = true;
    // Jumping or falling in makes a splash and the water takes the player at once; wading in
    // is quiet.
    if (w->jumping || !w->grounded || w->falling) {
      playerInWater(*w);
      splash(w->transform().position());
    }
    return;
  }
  SceneObject& o = other.object();
  bool splashy = o.compareTag("Usable") || o.compareTag("Metal") || o.compareTag("Wood") ||
                 o.compareTag("Glass") || o.compareTag("Flesh") || o.name() == "Chest";
  Vec3 p = o.transform().position();
  // The object's origin must be less than 0.4 above the surface. The 0.6 s gap keeps an object
  // with several colliders, or one bobbing at the edge, from splashing repeatedly.
  if (splashy && p.y - surfaceY() < 0.4f && nowSeconds() - lastSplashTime > 0.6f) splash(p);
}

void WaterZone::onTriggerStay(Collider& other) {
  if (FPSRigidBodyWalker* w = playerWalkerOf(other)) playerInWater(*w);
}

void WaterZone::onTriggerExit(Collider& other) {
  if (FPSRigidBodyWalker* w = playerWalkerOf(other)) {
    playerInside_ = false;
    clearWaterFlags(*w);
  }
}

void WaterZone::setUnderwaterLook(bool on) {
  // Acting only on a change is essential: a second pass with the look on would save the underwater
  // settings over the dry ones, and they could not be restored.
  if (on == effectsState) return;
  effectsState = on;
  RenderSettings& rs = RenderSettings::active();
  if (on) {
    // Saved at the moment of going under, so lighting changed since the level began comes back as
    // it was just before the dive.
    saved_ = rs;
    if (Light* sun = SunlightObj.get()) savedSunColor_ = sun->color;
    if (AudioSource* a = audioSource.get()) a->play();
    for (const Handle<AudioSource>& h : aboveWaterAudioSources)
      if (AudioSource* a = h.get()) a->pause();
    setShown(bubblesEffect, true);
    if (underwaterFogEnabled) {
      rs.fog = true;
      rs.fogColor = underwaterFogColor;
      rs.fogDensity = underwaterFogDensity;
      rs.fogMode = fogModeOf(underwaterFogMode);
      rs.fogStartDistance = underwaterLinearFogStart;
      rs.fogEndDistance = underwaterLinearFogEnd;
    }
    if (underwaterLightEnabled) rs.ambientLight = underwaterLightColor;
    if (changeSunlightColor)
      if (Light* sun = SunlightObj.get()) sun->color = underwaterSunightColor;
    setShown(waterPlane, true);
    if (Light* c = causticsLight.get(); c && useCausticsLight) c->object().setActive(true);
    setShown(waterPlaneTop, false);
    setViewUnderwater(world(), true);
  } else {
    if (AudioSource* a = audioSource.get()) a->pause();
    for (const Handle<AudioSource>& h : aboveWaterAudioSources)
      if (AudioSource* a = h.get()) a->unPause();
    setShown(bubblesEffect, false);
    // The whole set is put back at once, fog and ambient light included, whichever of them the
    // options had changed.
    rs = saved_;
    if (changeSunlightColor)
      if (Light* sun = SunlightObj.get()) sun->color = savedSunColor_;
    setShown(waterPlane, false);
    if (Light* c = causticsLight.get()) c->object().setActive(false);
    setShown(waterPlaneTop, true);
    setViewUnderwater(world(), false);
  }
}

void WaterZone::stepUnderwaterLook() {
  FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  Camera* cam = mainCamera(world());
  float top = surfaceY();
  if (w && w->holdingBreath) {
    if (SceneObject* plane = waterPlane.get()) {
      Vec3 p = w->transform().position();
      plane->transform().setPosition({p.x, underwaterYpos, p.z});
    }
  }
  SceneObject* bubbles = bubblesEffect.get();
  if (!bubbles || !cam) return;
  Transform& t = cam->transform();
  Vec3 c = t.position();
  // Near the surface the bubbles are held 1.04 below it and centred on the camera; deeper they sit
  // level with the camera, 3.25 ahead. With the surface at 10, a camera at 9.5 puts them at 8.96,
  // and one at 8 puts them at 8.
  if (top - c.y < 1.04f) {
    particlesYPos = top - 1.04f;
    particleForwardPos = 0;
  } else {
    particlesYPos = c.y;
    particleForwardPos = 3.25f;
  }
  Vec3 fwd = t.forward();
  // Only the horizontal part of the view direction is used, so the lead shrinks as the player
  // looks up or down.
  bubbles->transform().setPosition(
      {c.x + fwd.x * particleForwardPos, particlesYPos, c.z + fwd.z * particleForwardPos});
  burst(*bubbles);
}

float MovingPlatform::stepDirection() const {
  SceneObject* a = pointA.get();
  SceneObject* b = pointB.get();
  if (!a || !b) return direction;
  float z = transform().position().z;
  float za = a->transform().position().z, zb = b->transform().position().z;
  // direction +1 travels toward the higher end
  if (z >= std::max(za, zb)) return za > zb ? 1.0f : -1.0f;
  if (z <= std::min(za, zb)) return za > zb ? -1.0f : 1.0f;
  return direction;
}

Vec3 MovingPlatform::stepVelocity() const {
  // The same conditions as in onPhysicsStep, so a platform that will not move reports zero
  // velocity.
  if (!pointA || !pointB || !getComponent<Rigidbody>()) return {};
  return {0, 0, stepDirection() * speed};
}

void MovingPlatform::onPhysicsStep() {
  auto* body = getComponent<Rigidbody>();
  if (!pointA || !pointB || !body) return;
  direction = stepDirection();
  Vec3 p = transform().position();
  p.z += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

void MovingElevator::onStart() {
  // The lower end is wherever the lift stands at start, which is why stepping and velocity queries
  // wait for hasStarted.
  pointA = transform().position();
}

float MovingElevator::stepDirection() const {
  SceneObject* b = pointB.get();
  if (!b) return direction;
  float y = transform().position().y;
  // The turn is taken at or past an end, so a step may overshoot slightly. Between the ends the
  // last direction holds.
  if (y >= b->transform().position().y) return -1;
  if (y <= pointA.y) return 1;
  return direction;
}

Vec3 MovingElevator::stepVelocity() const {
  if (!pointB || !getComponent<Rigidbody>() || !hasStarted()) return {};
  return {0, stepDirection() * speed, 0};
}

void MovingElevator::onPhysicsStep() {
  auto* body = getComponent<Rigidbody>();
  if (!pointB || !body || !hasStarted()) return;
  direction = stepDirection();
  Vec3 p = transform().position();
  // At speed 1 and a 0.02 s step the lift moves 0.02. The body is moved rather than the transform,
  // so physics sees the motion.
  p.y += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

Vec3 moverStepVelocity(const SceneObject& deck) {
  // The lift is looked for first, so a deck carrying both components reports the lift's velocity.
  if (auto* lift = deck.getComponent<MovingElevator>()) return lift->stepVelocity();
  if (auto* platform = deck.getComponent<MovingPlatform>()) return platform->stepVelocity();
  return {};
}

}  // namespace wf

/*
 * Switches the weapons between drawing by one camera and by two. onStart finds the camera control
 * and gathers the weapons through it; onUpdate compares the wanted set-up with the two applied
 * flags and calls apply on a difference. Both flags start false, so the first update applies a
 * set-up whichever one is chosen.
 */
#include "player/camera_setup.h"

#include "combat/weapons.h"
#include "engine/core/world.h"
#include "engine/scene/scene_components.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {

void ReconfigurePrefab::onStart() {
  CameraControl* cc = getComponent<CameraControl>();
  if (!cc) {
    if (Camera* main = Camera::main()) cc = main->getComponent<CameraControl>();
  }
  if (!cc) return;
  CameraControlComponent = Handle<CameraControl>(*cc);
  weaponObj = cc->weaponObj;
  weaponBehaviors.clear();
  if (SceneObject* weapons = weaponObj.get()) {
    for (WeaponBehavior* w : weapons->getComponentsInChildren<WeaponBehavior>(true))
      weaponBehaviors.emplace_back(*w);
  }
  if (SceneObject* p = cc->playerObj.get()) {
    if (auto* fp = p->getComponent<FPSPlayer>()) FPSPlayerComponent = Handle<FPSPlayer>(*fp);
  }
}

void ReconfigurePrefab::onUpdate() {
  if (TwoCameraSetup && !TwoCamState) apply(true);
  if (!TwoCameraSetup && !OneCamState) apply(false);
  // The scope and third person bring the weapon camera back when they end; with one camera the
  // main view already draws the weapons.
  if (SceneObject* cam = WeaponCamera.get(); cam && OneCamState && cam->activeSelf())
    cam->setActive(false);
}

void ReconfigurePrefab::apply(bool two) {
  CameraControl* cc = CameraControlComponent.get();
  // Leaving before the flags are set keeps the change pending, so onUpdate tries again on the next
  // frame.
  if (!cc) return;
  if (Camera* main = cc->getComponent<Camera>()) {
    main->cullingMask = two ? mainTwoCamMask : mainOneCamMask;
    main->nearClipPlane = two ? twoCamNearPlane : oneCamNearPlane;
  }
  if (SceneObject* weapons = weaponObj.get()) {
    float s = two ? twoCamWeaponScale : oneCamWeaponScale;
    weapons->transform().setLocalScale({s, s, s});
  }
  // The head's sphere stays on in both set-ups: enemies aim their shots at it.
  for (const Handle<WeaponBehavior>& h : weaponBehaviors) {
    WeaponBehavior* w = h.get();
    if (!w) continue;
    // Ray shading needs both the two-camera set-up and its own switch; with one camera it is off
    // whatever the field says.
    w->shadeWeapon = two && shadeWeaponByRaycast;
    SceneObject* glow = w->point.get();
    if (Light* light = glow ? glow->getComponent<Light>() : nullptr)
      light->range = two ? w->pointRange2Cam : w->pointRange1Cam;
  }
  if (SceneObject* cam = WeaponCamera.get()) {
    if (two) {
      if (Camera* weaponCam = cam->getComponent<Camera>())
        weaponCam->nearClipPlane = weaponCamNearPlane;
    }
    cam->setActive(two);
  }
  // After an apply the flags are opposite, so onUpdate calls apply again only when TwoCameraSetup
  // flips.
  TwoCamState = two;
  OneCamState = !two;
  ++appliedCount;
}

}  // namespace wf

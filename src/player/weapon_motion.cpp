/*
 * Turns the look input into the held weapon's own movement. WeaponPivot decides each frame whether
 * the weapon moves freely, lets it use up its window and passes the rest on to the view; it then
 * tells the player, the sights, the look and the sway which mode holds. GunSway reads that flag
 * and makes the weapon lag behind the camera's turn, or behind the raw input while the weapon is
 * free. Its result goes to the sights, or straight to its own transform when there are none.
 */
#include "player/weapon_motion.h"

#include <algorithm>
#include <cmath>

#include "combat/weapons.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {

// ---- WeaponPivot -----------------------------------------------------------------------------

float WeaponPivot::ClampAngle(float angle, float min, float max) {
  return SmoothMouseLook::ClampAngle(angle, min, max);
}

void WeaponPivot::onStart() {
  if (auto* sway = getComponent<GunSway>()) swayAmt = sway->swayAmount;
  // An unset childTransform falls back to the first child; with no children it stays empty.
  if (!childTransform) {
    if (SceneObject* first = transform().childCount() > 0 ? transform().child(0) : nullptr)
      childTransform = first->handle();
  }
  FPSPlayer* player = playerThroughCamera(world());
  SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr;
  // Tells the look about a dead-zone mode that is already on at the start, ahead of the first
  // onUpdate.
  if (look && deadzoneLooking && !noDeadzoneAiming) look->dzAiming = true;
}

void WeaponPivot::ToggleDeadzoneZooming() {
  if (deadzoneZooming) {
    deadzoneZooming = false;
    return;
  }
  deadzoneZooming = true;
  // Stays set when zooming is switched off again; this is what lets the dead-zone control reach
  // zooming later.
  wasDeadzoneZooming = true;
  deadzoneLooking = false;
  // The crosshair shows only while aiming in this mode.
  if (FPSPlayer* player = playerThroughCamera(world())) {
    player->reticleColor.a = 0;
    if (Image* img = player->crosshairUiImage.get()) img->color = player->reticleColor;
  }
}

// Adds to the look's own angles and clamps them to its limits, so a turn from here obeys the same
// range as the look. Without a player or a look it does nothing.
void WeaponPivot::turnView(float yaw, float pitch) {
  FPSPlayer* player = playerThroughCamera(world());
  SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr;
  if (!look) return;
  look->rotationX =
      SmoothMouseLook::ClampAngle(look->rotationX + yaw, look->minimumX, look->maximumX);
  look->rotationY =
      SmoothMouseLook::ClampAngle(look->rotationY + pitch, look->minimumY, look->maximumY);
  look->horizontalDelta = yaw;
}

void WeaponPivot::HorizontalLook() {
  FPSPlayer* player = playerThroughCamera(world());
  SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr;
  InputControl* in = player ? player->InputComponent.get() : nullptr;
  if (look && in) turnView(in->lookX * look->sensitivityAmt * static_cast<float>(timeScale()), 0);
}

void WeaponPivot::VerticalLook() {
  FPSPlayer* player = playerThroughCamera(world());
  SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr;
  InputControl* in = player ? player->InputComponent.get() : nullptr;
  if (!look || !in) return;
  float sign = look->invertVerticalLook ? -1.0f : 1.0f;
  turnView(0, sign * in->lookY * look->sensitivityAmt * static_cast<float>(timeScale()));
}

Quat WeaponPivot::aimOffset() const {
  // y counts upward, while a positive pitch turns down, hence the minus.
  return Quat::euler({-y, x, 0});
}

Vec3 WeaponPivot::aimDirection(Quat cameraRotation) const {
  // The offset is applied inside the camera's frame: a level camera at yaw 90 with x = 10 aims at
  // yaw 100.
  return (cameraRotation * aimOffset() * Vec3{0, 0, 1}).normalized();
}

// Updates the four dz states as well as answering, so onUpdate calls it each frame, even with
// dead-zone looking off; otherwise a finished sprint would leave its state set.
bool WeaponPivot::suspended(float t, float readyAt) {
  FPSPlayer* player = playerThroughCamera(world());
  FPSRigidBodyWalker* walker = player ? player->FPSWalkerComponent.get() : nullptr;
  if (!walker) return false;
  // Each reason holds until it ends and the weapon is ready again.
  auto hold = [&](bool& state, bool now) {
    // A reason that ends early keeps its state until t passes readyAt. A sprint that stops at 10.0
    // with readyAt 10.4 suspends the free weapon until just after 10.4.
    if (now) state = true;
    if (state && !now && t > readyAt) state = false;
  };
  hold(dzSprintState, walker->sprintActive && walker->moving);
  hold(dzProneState, walker->prone && walker->moving);
  hold(dzClimbState, walker->climbing);
  // Without dead-zone zooming, the sights put the weapon back in the middle.
  bool aimingSights = player->zoomed && !deadzoneZooming;
  // Unlike the other three, aiming ends its state at once, without waiting for readyAt.
  if (aimingSights) dzAimState = true;
  if (dzAimState && !aimingSights) dzAimState = false;
  return dzSprintState || dzProneState || dzClimbState || dzAimState;
}

void WeaponPivot::onUpdate() {
  float dt = static_cast<float>(time().deltaTime);
  // The lead below divides by dt, so a frozen frame must leave here.
  if (dt <= 0 || timeScale() <= 0) return;
  FPSPlayer* player = playerThroughCamera(world());
  if (!player) return;
  SmoothMouseLook* look = player->MouseLookComponent.get();
  InputControl* in = player->InputComponent.get();
  Ironsights* sights = player->IronsightsComponent.get();
  CameraControl* cc = player->CameraControlComponent.get();
  GunSway* sway = getComponent<GunSway>();
  WeaponBehavior* w = player->WeaponBehaviorComponent.get();
  float t = static_cast<float>(time().time);
  bool firstPerson = !(cc && cc->thirdPersonActive);
  // Having no weapon counts as melee, which rules out dead-zone zooming.
  bool melee = !w || w->unarmed || w->isMelee();

  if (!noDeadzoneAiming && in && in->deadzonePress && firstPerson && !player->zoomed) {
    // Off, then looking, then (once chosen in the menu) zooming.
    if (!deadzoneLooking) {
      deadzoneLooking = true;
      deadzoneZooming = false;
    } else {
      // With wasDeadzoneZooming set, presses alternate between looking and zooming; without it,
      // between looking and off.
      deadzoneLooking = false;
      if (wasDeadzoneZooming) ToggleDeadzoneZooming();
    }
  }
  float readyAt = w ? w->recoveryTime + w->recoveryTimeAmt + 0.1f : 0;
  bool paused = suspended(t, readyAt);
  dzZoomState = !noDeadzoneAiming && deadzoneZooming && player->zoomed && firstPerson && !melee;
  bool looking = !noDeadzoneAiming && deadzoneLooking && firstPerson && !paused;
  // The two modes differ in reach: the player and the sights hear only of zooming, the look and
  // the sway of either.
  freeAim = looking || dzZoomState;
  player->dzAiming = dzZoomState;
  if (sights) sights->dzAiming = dzZoomState;
  if (look) look->dzAiming = freeAim;
  if (sway) sway->dzAiming = freeAim;

  // Kept from before the move, because the lead works from how far the drawn weapon swings this
  // frame.
  float lastX = x, lastY = y;
  if (freeAim && look && in && w) {
    float scale = static_cast<float>(timeScale());
    float sign = look->invertVerticalLook ? -1.0f : 1.0f;
    float dx = in->lookX * look->sensitivityAmt * scale * horizontalSpeed;
    float dy = sign * in->lookY * look->sensitivityAmt * scale * verticalSpeed;
    float wide = w->horizontalDZ, up = w->verticalDZUpper, down = w->verticalDZLower;
    if (dzZoomState) {
      wide = std::min(wide, maxFreeAimFOV);
      up = std::min(up, maxFreeAimFOV);
      down = std::min(down, maxFreeAimFOV);
    }
    // What the window cannot take turns the view.
    float nextX = sumX + dx, nextY = sumY + dy;
    // With a window of 10, a sumX of 9 and a dx of 3, nextX is 12: sumX stops at 10 and the view
    // turns by the other 2.
    sumX = std::clamp(nextX, -wide, wide);
    sumY = std::clamp(nextY, -down, up);
    if (nextX != sumX || nextY != sumY) turnView(nextX - sumX, nextY - sumY);
    x = smoothDamp(x, sumX, velocity2, 0.03f, dt);
    y = smoothDamp(y, sumY, velocity3, 0.03f, dt);
  } else {
    // Here the sums themselves glide to the middle and x and y copy them. The velocities are
    // shared with the free branch, so the return starts from the speed the weapon had.
    sumX = smoothDamp(sumX, 0, velocity2, neutralSpeed, dt);
    sumY = smoothDamp(sumY, 0, velocity3, neutralSpeed, dt);
    x = sumX;
    y = sumY;
  }
  // Leading: the weapon rolls into its own sideways swing and dips with its rise.
  float leadRollTarget = swayLeadingMode ? std::clamp(-(x - lastX) / dt * 0.15f, -8.0f, 8.0f) : 0;
  // A rise of 0.2 degrees in 0.02 s is 10 degrees a second and gives a dip target of 0.5; from 80
  // a second it stays at 4.
  float leadPitchTarget = swayLeadingMode ? std::clamp((y - lastY) / dt * 0.05f, -4.0f, 4.0f) : 0;
  // At 0.02 s a frame this closes a fifth of the gap; the cap at 1 keeps a long frame from
  // overshooting the target.
  float follow = std::min(1.0f, 10 * dt);
  leadRoll += (leadRollTarget * swayAmt - leadRoll) * follow;
  leadPitch += (leadPitchTarget * swayAmt - leadPitch) * follow;
}

// ---- GunSway ---------------------------------------------------------------------------------

void GunSway::onStart() {
  // Read before any sway is applied, since onUpdate adds the offset to this place.
  restPosition = transform().localPosition();
}

void GunSway::onUpdate() {
  // Game time: while time stands still (a paused game, a closed menu) there is no turn rate to
  // sway by, and the step would divide by zero.
  float dt = time().deltaTime;
  if (dt <= 0) return;
  SceneObject* cam = transform().parent();
  if (!cam) return;
  Vec3 angles = cam->transform().eulerAngles();
  float yaw = angles.y;
  float pitch = angles.x;
  // The first frame takes the camera's angles as they are, so its turn is 0 and not the whole
  // heading.
  if (!seen_) {
    lastYaw_ = yaw;
    lastPitch_ = pitch;
    seen_ = true;
  }
  FPSPlayer* player = playerThroughCamera(world());
  Ironsights* sights = player ? player->IronsightsComponent.get() : nullptr;
  WeaponBehavior* w = player ? player->WeaponBehaviorComponent.get() : nullptr;
  bool aiming = player && player->zoomed;
  float perWeapon = w ? (aiming ? w->swayAmountZoomed : w->swayAmountUnzoomed) : 1;
  swayVal = aiming ? swayAmount * 0.5f : swayAmount;
  // With swayAmount and perWeapon at 1 the limit is 0.035 from the hip and 0.5 * 0.025 = 0.0125 at
  // the sights.
  swingAmt = swayVal * (aiming ? 0.025f : 0.035f) * perWeapon;
  swingSpeed = swayVal * (aiming ? 0.0001f : 0.00015f) * perWeapon;
  float rollSpeed = swayVal * (aiming ? 0.075f : 0.025f) * perWeapon;

  // A placed player's view jumps: no sway from that.
  SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr;
  bool placed = look && time().time < look->playerMovedTime + 0.2;
  // The remainder takes the short way round: from 359 to 1 is a turn of 2, not -358.
  float turnYaw = std::remainder(yaw - lastYaw_, 360.0f);
  float turnPitch = std::remainder(pitch - lastPitch_, 360.0f);
  // Stored while placed too, so the jump is not seen as a turn once the 0.2 s are over.
  lastYaw_ = yaw;
  lastPitch_ = pitch;
  // By the turn rate, so the lag is the same at any frame rate.
  localSide = placed ? 0 : std::clamp(-turnYaw * swingSpeed / dt, -swingAmt, swingAmt);
  // A pitch change of 2 degrees in 0.02 s at a swingSpeed of 0.00015 gives 0.015, inside the hip
  // limit of 0.035.
  localRaise = placed ? 0 : std::clamp(turnPitch * swingSpeed / dt, -swingAmt, swingAmt);
  // In dead-zone aiming the view mostly stands: the weapon lags the hand's own movement.
  InputControl* in = player ? player->InputComponent.get() : nullptr;
  // Replaces the two values just worked out from the view, within the same limits.
  if (dzAiming && in && !placed) {
    localSide = std::clamp(-in->lookX * 0.002f, -swingAmt, swingAmt);
    localRaise = std::clamp(in->lookY * 0.002f, -swingAmt, swingAmt);
  }
  // The weapon rolls into a turn, a little more at the sights.
  float rollTarget = placed ? 0 : std::clamp(-turnYaw / dt * rollSpeed * 0.1f, -6.0f, 6.0f);
  float follow = std::min(1.0f, 9 * dt);
  swayOffset = swayOffset + (Vec3{localSide, localRaise, 0} - swayOffset) * follow;
  localRoll += (rollTarget - localRoll) * follow;
  // The aiming part places the weapon with this lag; without it the pivot carries it.
  if (sights) {
    sights->side = swayOffset.x;
    sights->raise = swayOffset.y;
    sights->swayRoll = localRoll;
  } else {
    // Set from the rest place each frame, so offsets never add up.
    transform().setLocalPosition(restPosition + swayOffset);
  }
}

}  // namespace wf

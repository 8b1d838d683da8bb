// What the weapons throw and shoot as bodies: arrows that stick and can be taken back, grenades
// on a fuse, and the shell casings thrown out after a shot. All of them come from the level's
// object pool; launchProjectile is how a weapon sends one on its way.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/physics/physics_queries.h"

namespace wf {

class ExplosiveObject;
class FPSPlayer;
class FPSRigidBodyWalker;
class PlayerWeapons;
class Rigidbody;
class WeaponBehavior;

// How one projectile leaves the weapon.
struct ProjectileShot {
  float drawFactor = 0;    // how far the bow was drawn (0..1): extra arrow damage and ray reach
  float fuseTime = -1;     // a grenade's fuse in seconds (negative: the grenade keeps its own)
  float visibleDelay = 0;  // seconds the projectile stays hidden after launch
  float spinUp = 0;        // random spin: about the right axis and about the up axis
  float spinSide = 0;
  WeaponBehavior* weapon = nullptr;  // the firing weapon: arrows picked up go back to it
};

// Takes the next projectile of pool index poolIndex, places it at the pose, prepares it (arrow:
// drawn damage, hidden moment; grenade: fuse) and gives it the velocity. Returns the projectile,
// or null when the pool has none (logged once by the pool).
SceneObject* launchProjectile(int poolIndex, Vec3 position, Quat rotation, Vec3 velocity,
                              const ProjectileShot& shot = {});

// A launch point: sends the next projectile of its pool index along its own forward axis (trap
// crossbows, scripted throws, the effects range's checks). Weapons call launchProjectile.
class ProjectileLauncher : public Component {
 public:
  WF_COMPONENT(ProjectileLauncher);
  WF_FIELD(int, poolIndex, atLeast(0)) = 1;
  WF_FIELD(float, speed, atLeast(0)) = 20;
  WF_FIELD(float, fuseTime) = -1;
  WF_FIELD(float, drawFactor, range(0, 1)) = 1;
  WF_STATE(ObjectHandle, lastProjectile);
  WF_STATE(int, launches) = 0;

  WF_OP(Launch);
  void Launch();
};

// A pooled arrow: flies as a body turned along its velocity, sticks in what it hits, damages it,
// and lies there to be picked up until waitDuration has passed.
class ArrowObject : public Component {
 public:
  WF_COMPONENT(ArrowObject);
  WF_FIELD(float, damage, atLeast(0)) = 50;
  WF_FIELD(float, damageAdd, atLeast(0)) = 20;
  WF_STATE(float, damageAddAmt) = 0;
  WF_FIELD(float, force, atLeast(0)) = 3;
  WF_FIELD(float, waitDuration, atLeast(0)) = 30;
  WF_FIELD(float, hitCheckDist, atLeast(0)) = 0.4f;
  WF_STATE(float, velFactor) = 0;
  WF_STATE(float, visibleDelay) = 0;
  WF_STATE(int, objectPoolIndex) = 0;
  WF_FIELD(Vec3, scale){1, 1, 1};
  WF_FIELD(Vec3, initialColSize){0.05f, 0.05f, 0.8f};
  WF_FIELD(int, rayMask) = -1;
  WF_STATE(bool, hit) = false;
  WF_STATE(bool, falling) = false;
  WF_STATE(double, hitTime) = -16;
  WF_STATE(double, startTime) = -16;
  WF_STATE(ObjectHandle, hitCol);
  WF_STATE(ObjectHandle, emptyObject);
  WF_STATE(PhysicsHit, arrowRayHit);
  WF_STATE(Handle<Rigidbody>, myRigidbody);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  // The bow it came from: a picked-up arrow is one more in its reserve.
  WF_STATE(Handle<WeaponBehavior>, weapon);
  WF_STATE(int, pickedUp) = 0;

  void onCreate() override;
  void onUpdate() override;

  // Called by the launch right after the arrow leaves the pool.
  WF_OP(InitializeProjectile);
  void InitializeProjectile();
  void HitTarget();
  // The use ray sends this to a stuck arrow: it returns to the bow's reserve and to the pool.
  WF_OP(PickUpItem);
  void PickUpItem(ObjectHandle player);
  // The thing it stuck in is gone or lost its collider: the arrow drops as a free body.
  void release();

 private:
  void setMeshVisible(bool visible);
  void returnToPool();
  bool meshVisible_ = true;
};

// A thrown grenade's fuse: when it runs out the grenade's own explosive goes off, once.
class GrenadeObject : public Component {
 public:
  WF_COMPONENT(GrenadeObject);
  WF_FIELD(float, fuseTimeAmt, atLeast(0)) = 2;
  WF_STATE(double, startTime) = 0;
  WF_STATE(Handle<ExplosiveObject>, ExplosiveObjectComponent);
  WF_STATE(Handle<WeaponBehavior>, WeaponBehaviorComponent);

  void onEnable() override;
  void onUpdate() override;
};

// A pooled shell casing: thrown out of the weapon, it rides with the weapon for a moment (so a
// turning view does not leave it hanging in the air), then flies free, rattles once on its first
// bounce and goes back to the pool after shellDuration.
class ShellEjection : public Component {
 public:
  WF_COMPONENT(ShellEjection);
  WF_FIELD(std::vector<SoundRef>, shellSounds);
  WF_FIELD(int, shellDuration, atLeast(0)) = 3;
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalkerComponent);
  WF_STATE(Handle<PlayerWeapons>, PlayerWeaponsComponent);
  WF_STATE(Handle<WeaponBehavior>, WeaponBehaviorComponent);
  WF_STATE(ObjectHandle, gunObj);
  WF_STATE(bool, parentState) = true;
  WF_STATE(bool, soundState) = true;
  WF_STATE(float, rotateAmt) = 0.1f;
  WF_STATE(float, shellRotateUp) = 0;
  WF_STATE(float, shellRotateSide) = 0;
  WF_STATE(double, startTime) = 0;
  WF_STATE(double, shellRemovalTime) = 0;
  WF_STATE(int, RBPoolIndex) = 0;
  WF_STATE(bool, dzAiming) = false;
  WF_STATE(int, bounceSounds) = 0;
  WF_STATE(Handle<Rigidbody>, myRigidbody);

  void onCreate() override;
  void onUpdate() override;
  void onContactEnter(const Contact& contact) override;

  // Sent on its way: the spin, the impulse, the removal clock.
  void InitializeShell(Vec3 impulse);
  // While it rides with the weapon: let go when its time is up or the player does something the
  // weapon's motion would fling it through.
  void CalcShellPos();
};

}  // namespace wf

namespace wf {
// Arrows stuck in obj (or below it) drop as free bodies that can be picked up: their anchor is
// about to go (a body removed, a prop destroyed).
void releaseStuckArrows(SceneObject& obj);
}  // namespace wf

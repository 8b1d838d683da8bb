/*
 * Runs the bodies that weapons send out, from launch until they go back to the pool.
 * launchProjectile takes a pooled object and prepares whichever arrow, grenade and rigidbody parts
 * it finds on it, so one call serves different projectiles. An arrow looks ahead with a short ray,
 * sticks and does its damage in HitTarget, and leaves by timeout or pickup; hit and falling record
 * its stage. A grenade watches its fuse and sets off its charge. A casing is started by
 * InitializeShell, rides with the weapon until CalcShellPos lets go, then recycles itself. Pooled
 * objects keep their old state, so each launch has to reset what the last one left.
 */
#include "combat/projectiles.h"

#include "combat/breakables.h"
#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/explosives.h"
#include "combat/object_pool.h"
#include "combat/weapons.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"

namespace wf {
namespace {

// These have to agree with the layer numbers the scenes use: HitTarget chooses the kind of damage
// by them, and the flight ray leaves out the player's layer.
constexpr int kPropLayer = 0;
constexpr int kBreakLayer = 1;
constexpr int kPlayerLayer = 11;
constexpr int kCharLayer = 13;

double now(const Component& c) {
  return c.world().clock().time;
}

}  // namespace

// ---- the launch ----------------------------------------------------------------------------

SceneObject* launchProjectile(int poolIndex, Vec3 position, Quat rotation, Vec3 velocity,
                              const ProjectileShot& shot) {
  TeskObjectPool* pool = TeskObjectPool::instance();
  if (!pool) return nullptr;
  SceneObject* obj = pool->SpawnPooledObj(poolIndex, position, rotation);
  if (!obj) return nullptr;
  if (ArrowObject* arrow = obj->getComponent<ArrowObject>()) {
    // Comes before the velocity is set further down: an arrow reused after a hit may still be
    // kinematic, and a kinematic body does not fly by its velocity.
    arrow->InitializeProjectile();
    // Half drawn with damageAdd 20 gives 10 extra, so an arrow of damage 50 hits for 60.
    arrow->damageAddAmt = shot.drawFactor * arrow->damageAdd;
    arrow->velFactor = shot.drawFactor;
    arrow->objectPoolIndex = poolIndex;
    arrow->visibleDelay = shot.visibleDelay;
    // Cleared when the shot names no weapon, so a reused arrow does not pay its pickup to the bow
    // of an earlier shot.
    arrow->weapon = shot.weapon ? Handle<WeaponBehavior>(*shot.weapon) : Handle<WeaponBehavior>{};
  }
  if (GrenadeObject* grenade = obj->getComponent<GrenadeObject>()) {
    if (shot.fuseTime >= 0) grenade->fuseTimeAmt = shot.fuseTime;
    grenade->startTime = now(*grenade);
    grenade->WeaponBehaviorComponent =
        shot.weapon ? Handle<WeaponBehavior>(*shot.weapon) : Handle<WeaponBehavior>{};
    // GrenadeObject's onUpdate ignores a charge marked as detonated, so a reused grenade relies on
    // this reset to go off again.
    if (ExplosiveObject* charge = grenade->ExplosiveObjectComponent.get()) {
      charge->objectPoolIndex = poolIndex;
      charge->ResetExplosiveObject();
    }
  }
  if (Rigidbody* rb = obj->getComponent<Rigidbody>()) {
    rb->setVelocity(velocity);
    // Drops the spin left from the last flight, since the impulses below add to what is there.
    rb->setAngularVelocity(Vec3{});
    if (shot.spinUp > 0 || shot.spinSide > 0) {
      rb->setMaxAngularVelocity(10);
      // spinSide turns about the up axis and spinUp about the right axis, each scaled by a random
      // 1 to 1.5: a spinUp of 2 gives an impulse between 2 and 3.
      Vec3 up = rotation * Vec3::up(), right = rotation * Vec3::right();
      rb->addTorque(up * random::range(shot.spinSide, 1.5f * shot.spinSide), ForceMode::Impulse);
      rb->addTorque(right * random::range(shot.spinUp, 1.5f * shot.spinUp), ForceMode::Impulse);
    }
  }
  return obj;
}

// The shot carries no weapon, so an arrow launched here adds to no bow's ammo when it is picked
// up.
void ProjectileLauncher::Launch() {
  ProjectileShot shot;
  shot.fuseTime = fuseTime;
  shot.drawFactor = drawFactor;
  SceneObject* p = launchProjectile(poolIndex, transform().position(), transform().rotation(),
                                    transform().forward() * speed, shot);
  if (!p) return;
  lastProjectile = p->handle();
  ++launches;
}

// ---- ArrowObject ---------------------------------------------------------------------------

void ArrowObject::onCreate() {
  myRigidbody = Handle<Rigidbody>(getComponent<Rigidbody>());
}

// meshVisible_ remembers the state, which spares onUpdate a walk through the renderers once the
// arrow is shown.
void ArrowObject::setMeshVisible(bool visible) {
  meshVisible_ = visible;
  for (MeshRenderer* r : object().getComponentsInChildren<MeshRenderer>(true))
    r->setEnabled(visible);
}

// Undoes what an earlier hit left on the arrow: the enlarged solid box, the kinematic body, the
// "Usable" tag and the holder.
void ArrowObject::InitializeProjectile() {
  hit = false;
  falling = false;
  setMeshVisible(false);
  if (BoxCollider* box = getComponent<BoxCollider>()) {
    box->setSize(initialColSize);
    // In flight the box is a trigger and pushes nothing; hits are found by the ray in onUpdate.
    box->setTrigger(true);
  }
  startTime = now(*this);
  if (Rigidbody* rb = myRigidbody.get()) {
    rb->setKinematic(false);
    rb->interpolate = true;
  }
  object().setTag("Untagged");
  TeskObjectPool* pool = TeskObjectPool::instance();
  // The arrow must be out of its old holder before that is destroyed, since children go with their
  // parent. The scale follows, as it is relative to the new parent.
  if (pool && transform().parent() != &pool->object()) transform().setParent(&pool->object());
  transform().setLocalScale(scale);
  // DeleteEmptyObj: the holder of an earlier hit goes.
  if (SceneObject* holder = emptyObject.get()) {
    if (pool) transform().setParent(&pool->object());
    world().destroy(*holder);
  }
  emptyObject = {};
  hitCol = {};
  if (FPSPlayer* p = playerThroughCamera(world())) FPSPlayerComponent = Handle<FPSPlayer>(*p);
}

// Before a hit the arrow searches ahead and turns along its velocity; after one it waits for its
// timeout or for its anchor to fail.
void ArrowObject::onUpdate() {
  double t = now(*this);
  if (!meshVisible_ && t > startTime + visibleDelay) setMeshVisible(true);
  Rigidbody* rb = myRigidbody.get();
  if (!hit) {
    // A drawn shot looks further ahead, as it covers more ground between frames: with hitCheckDist
    // 0.4 the reach is 0.4 undrawn, 1.0 at half draw and 1.6 at full draw.
    float reach = hitCheckDist * (1 + 3 * velFactor);
    // A rayMask of -1 becomes all bits set, every layer; the player's bit is then taken out.
    uint32_t mask = static_cast<uint32_t>(rayMask) & ~layerBit(kPlayerLayer);
    auto ray = Physics::raycast(transform().position(), transform().forward(), reach, mask);
    // The player's own capsule and other arrows let it fly on.
    if (ray && ray->object.get() && !ray->object.get()->getComponentInParent<ArrowObject>()) {
      arrowRayHit = *ray;
      HitTarget();
      return;
    }
    if (!falling && rb) {
      Vec3 v = rb->velocity();
      // Below this speed the velocity gives no usable direction, so the last rotation stays.
      if (v.length() > 0.01f) transform().setRotation(Quat::lookRotation(v.normalized()));
    }
    return;
  }
  // release() leaves hit set, so a dropped arrow passes here too and its time is not restarted:
  // hit at 10 with waitDuration 30, it returns after 40 even if it dropped at 25.
  if (t > hitTime + waitDuration) {
    returnToPool();
    return;
  }
  // The thing it stuck in lost its collider (a body removed, a prop broken): it drops.
  if (!falling) {
    SceneObject* anchor = hitCol.get();
    Collider* c = anchor ? anchor->getComponent<Collider>() : nullptr;
    // A collider that is merely switched off, or an anchor made inactive, counts like a removed
    // collider.
    if (anchor && (!c || !c->enabled() || !anchor->activeInHierarchy())) release();
  }
}

// Works from arrowRayHit, which onUpdate stores just before the call. With no target it returns
// before changing anything, and the arrow flies on.
void ArrowObject::HitTarget() {
  const PhysicsHit& h = arrowRayHit;
  SceneObject* target = h.object.get();
  if (!target) return;
  // 1. stuck: a still body with a collider big enough to pick up
  hitCol = h.object;
  Rigidbody* rb = myRigidbody.get();
  if (rb) {
    // Stopped while still dynamic; a kinematic body is not driven by velocity.
    rb->setVelocity(Vec3{});
    rb->setKinematic(true);
    rb->interpolate = false;
  }
  object().setTag("Usable");
  if (BoxCollider* box = getComponent<BoxCollider>()) {
    // Twice as wide and high, 0.05 to 0.1, with the length kept.
    box->setSize({2 * initialColSize.x, 2 * initialColSize.y, initialColSize.z});
    box->setTrigger(false);
  }
  transform().setPosition(h.point);
  Vec3 forward = transform().forward();
  // 2. a body is pushed, and the arrow rides on it through a holder of its own
  Rigidbody* hitBody = h.rigidbody.get();
  // The collider may sit on a child of the body, so the direct parent is tried as well, but
  // nothing higher.
  if (!hitBody && target->transform().parent())
    hitBody = target->transform().parent()->getComponent<Rigidbody>();
  // Without a body there is nothing to ride on: the arrow stays a child of the pool, held in place
  // by being kinematic.
  if (hitBody) {
    if (!hitBody->isKinematic) hitBody->addForce(forward * force, ForceMode::Impulse);
    SceneObject& holder = world().createObject("Arrow Holder", target);
    holder.transform().setPositionAndRotation(h.point, target->transform().rotation());
    emptyObject = holder.handle();
    transform().setParent(&holder);
    // A fallback for the holder, one second later than the arrow's own timeout (31 against 30), so
    // that the arrow has left it by then; returnToPool normally removes it earlier.
    world().destroy(holder, waitDuration + 1);
  }
  // 3. the damage, by what was hit
  float d = damage + damageAddAmt;
  FPSPlayer* player = FPSPlayerComponent.get();
  SceneObject* cam = nullptr;
  if (Camera* c = Camera::main()) cam = &c->object();
  // The damage is given the main camera's position as its origin, and the arrow's own place only
  // when there is no camera.
  Vec3 from = cam ? cam->transform().position() : transform().position();
  int layer = target->layer();
  if (layer == kCharLayer) {
    if (CharacterDamage* cd = target->getComponent<CharacterDamage>(); cd && cd->enabled()) {
      cd->ApplyDamage(d, forward, from, &object(), true, false, nullptr, 0);
      if (player) player->UpdateHitTime();
    }
    if (LocationDamage* ld = target->getComponent<LocationDamage>()) {
      AI* brain = ld->AIComponent.get();
      // A body part takes no damage this way once its AI is gone or disabled.
      if (brain && brain->enabled()) {
        ld->ApplyDamage(d, forward, from, &object(), true, false);
        if (player) player->UpdateHitTime();
      }
    }
    // Pulled in to the body part, so it shows in the limb rather than floating at its skin.
    Vec3 centre = target->transform().position();
    Vec3 toHit = h.point - centre;
    // A hit 0.4 from the part's centre is moved to 0.15 from it in the same direction; one at 0.1
    // stays where it is.
    if (toHit.length() > 0.15f) transform().setPosition(centre + toHit.normalized() * 0.15f);
  } else if (layer == kBreakLayer) {
    if (BreakableObject* b = target->getComponent<BreakableObject>()) {
      b->ApplyDamage(d);
      if (player) player->UpdateHitTime();
    }
  } else if (layer == kPropLayer) {
    if (damageProp(*target, d) && player) player->UpdateHitTime();
  }
  // 4. the impact of a melee hit, and the clock of its stay
  if (WeaponEffects* fx = WeaponEffects::ofPlayer(world()))
    fx->ImpactEffects(h.collider.get(), h.point, false, true, h.normal);
  // Has to be set along with hit. With an old value, such as the initial -16, onUpdate would find
  // the waiting time already over and recycle the arrow at once.
  hitTime = now(*this);
  hit = true;
}

// Moves the arrow out from under its anchor first, so it survives when the anchor is destroyed.
// The holder is left for returnToPool, the next launch or its own delayed destruction.
void ArrowObject::release() {
  TeskObjectPool* pool = TeskObjectPool::instance();
  if (pool) transform().setParent(&pool->object());
  if (Rigidbody* rb = myRigidbody.get()) {
    rb->setKinematic(false);
    rb->interpolate = true;
  }
  if (BoxCollider* box = getComponent<BoxCollider>()) box->setTrigger(false);
  object().setTag("Usable");
  falling = true;
}

void ArrowObject::returnToPool() {
  TeskObjectPool* pool = TeskObjectPool::instance();
  // Out of the holder before the holder is destroyed, or the arrow would be destroyed with it.
  if (pool) transform().setParent(&pool->object());
  if (SceneObject* holder = emptyObject.get()) world().destroy(*holder);
  emptyObject = {};
  hit = false;
  if (pool) {
    pool->RecyclePooledObj(objectPoolIndex, object());
  } else {
    object().setActive(false);
  }
}

void ArrowObject::PickUpItem(ObjectHandle player) {
  (void)player;
  if (!hit && !falling) return;  // in flight it cannot be caught
  // With maxAmmo 20, 19 becomes 20 and 20 stays 20; the arrow goes back to the pool either way.
  if (WeaponBehavior* bow = weapon.get()) bow->ammo = std::min(bow->ammo + 1, bow->maxAmmo);
  ++pickedUp;
  returnToPool();
}

// Reaches the arrows through their holders, which HitTarget makes children of the struck object.
// Call it while obj still exists. Arrows without hit set are left alone.
void releaseStuckArrows(SceneObject& obj) {
  for (ArrowObject* a : obj.getComponentsInChildren<ArrowObject>(true))
    if (a->hit) a->release();
}

// ---- GrenadeObject -------------------------------------------------------------------------

void GrenadeObject::onEnable() {
  // Starts the fuse again when the grenade is switched on; launchProjectile repeats this for a
  // launched one.
  startTime = now(*this);
  if (!ExplosiveObjectComponent)
    ExplosiveObjectComponent = Handle<ExplosiveObject>(getComponent<ExplosiveObject>());
}

void GrenadeObject::onUpdate() {
  // A fuse of 2 started at 10 does nothing up to and including 12, and fires on the first frame
  // after that.
  if (now(*this) <= startTime + fuseTimeAmt) return;
  ExplosiveObject* charge = ExplosiveObjectComponent.get();
  if (!charge || charge->detonated) return;
  // The fuse takes the charge's last hit point and one more: it goes off once.
  charge->hitPoints -= charge->hitPoints + 1;
  if (charge->hitPoints <= 0) {
    // Set before the call, so the check above stops a second detonation on later frames.
    charge->detonated = true;
    charge->startDetonation();
  }
}

// ---- ShellEjection -------------------------------------------------------------------------

void ShellEjection::onCreate() {
  myRigidbody = Handle<Rigidbody>(getComponent<Rigidbody>());
}

// WeaponBehaviorComponent must be set before this call: it supplies the spin values and duration
// and decides whether the casing rides at all. RBPoolIndex must be right by the time the casing is
// recycled.
void ShellEjection::InitializeShell(Vec3 impulse) {
  FPSPlayer* p = playerThroughCamera(world());
  FPSPlayerComponent = Handle<FPSPlayer>(p);
  FPSWalkerComponent = p ? p->FPSWalkerComponent : Handle<FPSRigidBodyWalker>{};
  PlayerWeaponsComponent = p ? p->PlayerWeaponsComponent : Handle<PlayerWeapons>{};
  parentState = true;
  soundState = true;
  if (WeaponBehavior* w = WeaponBehaviorComponent.get()) {
    gunObj = w->object().handle();
    shellRotateUp = w->shellRotateUp;
    shellRotateSide = w->shellRotateSide;
    shellDuration = w->shellDuration;
  } else {
    // Not fired from a weapon (a scripted throw): it flies free at once.
    parentState = false;
  }
  Ironsights* sights = p ? p->IronsightsComponent.get() : nullptr;
  // Taken once, at ejection; a later change of aim does not alter this casing's ride.
  dzAiming = sights && sights->dzAiming;
  startTime = now(*this);
  shellRemovalTime = startTime + shellDuration;
  rotateAmt = 0.1f;
  Rigidbody* rb = myRigidbody.get();
  if (!rb) return;
  rb->setMaxAngularVelocity(100);
  // Motion from the last use is cleared before the impulse, which would otherwise add to it.
  rb->setVelocity(Vec3{});
  rb->setAngularVelocity(Vec3{});
  rb->addForce(impulse, ForceMode::Impulse);
  rb->addRelativeTorque(Vec3{0, random::range(0.1f, 0.175f), 0}, ForceMode::Impulse);
  rb->addRelativeTorque(Vec3{random::range(0.4f, 0.6f), 0, 0}, ForceMode::Impulse);
}

void ShellEjection::CalcShellPos() {
  if (!parentState) return;
  const double age = now(*this) - startTime;
  FPSPlayer* p = FPSPlayerComponent.get();
  FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  PlayerWeapons* inv = PlayerWeaponsComponent.get();
  // Ride times for when no PlayerWeapons is found; otherwise its own values replace them.
  float ride = 0.5f, dzRide = 0.1f, btRide = 0.2f;
  if (inv)
    ride = inv->shellParentTime, dzRide = inv->shellDzParentTime, btRide = inv->shellBtParentTime;
  const bool slowMotion = p && p->bulletTimeActive;
  // Slow motion swaps the ordinary limit for btRide, while the aiming limit below still applies.
  // With the default times a casing aged 0.15 stays on, but goes free if it was ejected while
  // aiming, since 0.15 exceeds 0.1.
  bool release = age > (slowMotion ? btRide : ride);
  if (!release) {
    release = (dzAiming && age > dzRide) || (inv && inv->switching) ||
              (walker && walker->sprintActive && !walker->cancelSprint) ||
              (walker && walker->prone && walker->moving);
  }
  if (!release) return;
  // Makes later calls return at once, so the parent is cleared and the walking pace added a single
  // time.
  parentState = false;
  transform().setParent(nullptr);
  // Carried along by the walking player until now, it keeps that pace as it flies free.
  Rigidbody* rb = myRigidbody.get();
  if (rb && walker && walker->moving && !walker->sprintActive)
    rb->addForce(walker->velocity, ForceMode::VelocityChange);
}

void ShellEjection::onUpdate() {
  CalcShellPos();
  // Removal runs on its own clock and also takes a casing that is still riding.
  if (now(*this) <= shellRemovalTime) return;
  parentState = false;
  if (TeskObjectPool* pool = TeskObjectPool::instance()) {
    pool->RecyclePooledObj(RBPoolIndex, object());
  } else {
    object().setActive(false);
  }
}

void ShellEjection::onContactEnter(const Contact& contact) {
  (void)contact;
  if (!soundState) return;
  // Used up by the first contact even if there are no clips; InitializeShell arms it again.
  soundState = false;
  // Must come before the draw below, which needs at least one clip to index.
  if (shellSounds.empty()) return;
  const SoundRef& clip =
      shellSounds[static_cast<size_t>(random::range(0, static_cast<int>(shellSounds.size())))];
  PlayAudioAtPos::PlayClipAt(clip, transform().position(), 0.75f, 1, 1, 1, 500);
  ++bounceSounds;
}

}  // namespace wf

/*
 * Runs two kinds of charge from first damage to blast. ApplyDamage, or for a mine also a body
 * entering its sphere, sets `detonated` and starts the Detonate routine, which waits, hides the
 * object and gathers colliders with a sphere overlap. Each collider found is tested for cover with
 * a ray, then handed to damageByBlast if reached and to pushByBlast either way. The `detonated`
 * flags must be set before the routine starts, because damage can still arrive during the delay.
 * DetectDestroyed then keeps the object alive until its sound has ended, since the audio source
 * sits on that object.
 */
#include "combat/explosives.h"

#include "combat/breakables.h"
#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/object_pool.h"
#include "combat/projectiles.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {
namespace {

constexpr int kPropLayer = 0;
constexpr int kPlayerLayer = 11;
constexpr int kCharLayer = 13;

void setRenderersEnabled(SceneObject& obj, bool enabled) {
  for (MeshRenderer* r : obj.getComponentsInChildren<MeshRenderer>(true))
    r->setEnabled(enabled);
}

void setCollidersEnabled(SceneObject& obj, bool enabled, bool includeTriggers) {
  for (Collider* c : obj.getComponentsInChildren<Collider>(true))
    if (includeTriggers || !c->isTrigger) c->setEnabled(enabled);
}

// Child colliders count as the owner's too, so a charge built from several shapes neither shields
// nor damages itself.
bool ownedBy(const Collider& c, const SceneObject& owner) {
  return &c.object() == &owner || c.object().transform().isChildOf(owner);
}

// True when the first thing on the line from the blast to the collider is that collider. The
// line starts at the edge of the explosive's own shape (`clearance` from its middle): a ray that
// starts inside a collider finds nothing at all.
bool reachesUnshielded(Vec3 from, float clearance, Collider& target, float length, uint32_t mask,
                       const SceneObject& self) {
  // Between the middles of the shapes: props stand on their origin, and a line along the
  // ground would graze it.
  Vec3 to = target.bounds().centre - from;
  // The target's middle may lie inside the sphere around the charge's own shape, where no ray can
  // start; it then counts as reached. Since `clearance` is at least 0.01 at both callers, this
  // return also keeps the division below away from a zero span.
  float span = to.length();
  if (span <= clearance) return true;
  Vec3 dir = to / span;
  // The first hit that isn't the charge's own decides the result, so this relies on the hits
  // coming nearest first. `mask` has to include the target's layer as well as the walls', or the
  // target could never be that first hit.
  for (const PhysicsHit& h : Physics::raycastAll(from + dir * clearance, dir, length, mask)) {
    Collider* c = h.collider.get();
    if (!c || ownedBy(*c, self)) continue;  // the explosive's own shell
    return c == &target;
  }
  // Nothing at all on the line (the physics misses some rounded shapes up close): nothing
  // shields the target either.
  return true;
}

}  // namespace

// The layer picks the receiver, and colliders on other layers take no damage. The player is
// searched for up the parents, while a character's receivers must sit on the collider's own
// object. The player gets no attacker, even when one is passed in.
void damageByBlast(Collider& target, float damage, Vec3 blastPos, SceneObject* attacker) {
  SceneObject& obj = target.object();
  switch (obj.layer()) {
    case kPropLayer:
      damageProp(obj, damage);
      break;
    case kPlayerLayer:
      if (FPSPlayer* p = obj.getComponentInParent<FPSPlayer>())
        p->ApplyDamage(damage, nullptr, false);
      break;
    case kCharLayer:
      if (CharacterDamage* cd = obj.getComponent<CharacterDamage>())
        cd->ApplyDamage(damage, Vec3{}, blastPos, attacker, false, true, nullptr, 0);
      if (LocationDamage* ld = obj.getComponent<LocationDamage>())
        ld->ApplyDamage(damage, Vec3{}, blastPos, attacker, false, true);
      break;
    default:
      break;
  }
}

// The body may sit on the collider's object or on a parent, as with compound shapes. Kinematic
// bodies are left alone.
void pushByBlast(Collider& target, float blastForce, Vec3 blastPos, float radius) {
  Rigidbody* rb = target.getComponent<Rigidbody>();
  if (!rb) rb = target.object().getComponentInParent<Rigidbody>();
  if (!rb || rb->isKinematic) return;
  // An impulse is divided by mass when it becomes velocity, so multiplying by mass here makes
  // light and heavy bodies react alike. With blastForce 15, a body of mass 2 gets 30, which is
  // again a speed of 15 before distance is taken into account.
  rb->addExplosionForce(blastForce * rb->mass, blastPos, radius, 3.0f, ForceMode::Impulse);
}

// ---- ExplosiveObject -----------------------------------------------------------------------

void ExplosiveObject::onCreate() {
  aSource = Handle<AudioSource>(getComponent<AudioSource>());
}

void ExplosiveObject::setVisible(bool visible) {
  setRenderersEnabled(object(), visible);
}

// With 100 hit points, two hits of 60 leave 40 and then -20, and the second one detonates. Setting
// `detonated` before starting means later hits, such as a neighbour's blast during the delay,
// return at the first line instead of starting another detonation.
void ExplosiveObject::ApplyDamage(float damage) {
  if (detonated) return;
  hitPoints -= damage;
  if (hitPoints > 0) return;
  detonated = true;
  startDetonation();
}

// The once-only check is in ApplyDamage, not here, so a direct caller must see to it that the
// charge is set off just once.
void ExplosiveObject::startDetonation() {
  if (!world().anyWithTag("Level5")) {
    startRoutine("Detonate", Detonate());
    return;
  }
  // The jeep mission: whatever blows up first takes the jeep with it, and the blast itself
  // follows 5 s later.
  SceneObject* jeep = world().findWithTag("Jeep");
  if (jeep) jeep->sendMessage("Die");
  ExplosiveObject* runner = this;
  // The jeep's own charge would go with the jeep's object, which is removed 5 s after its
  // death: a stand-in that lives on carries the blast.
  if (jeep && (jeep == &object() || object().transform().isChildOf(*jeep))) runner = &standIn();
  runner->startRoutine("StartExplosion", runner->StartExplosion());
}

ExplosiveObject& ExplosiveObject::standIn() {
  Collider* own = getComponent<Collider>();
  Vec3 at = own ? own->bounds().centre : transform().position();
  SceneObject& keeper = world().createObject(object().name() + " Blast");
  keeper.transform().setPositionAndRotation(at, transform().rotation());
  keeper.setLayer(object().layer());
  if (AudioSource* from = aSource.get()) {
    AudioSource& to = keeper.addComponent<AudioSource>();
    to.playOnAwake = false;
    to.setClip(from->clip);
    to.volume = from->volume;
    to.spatialBlend = from->spatialBlend;
    to.minDistance = from->minDistance;
    to.maxDistance = from->maxDistance;
    to.rolloff = from->rolloff;
  }
  ExplosiveObject& e = keeper.addComponent<ExplosiveObject>();
  e.hitPoints = hitPoints;
  e.initialHitPoints = initialHitPoints;
  e.explosionDamage = explosionDamage;
  e.damageDelay = damageDelay;
  e.blastForce = blastForce;
  e.radius = radius;
  e.blastMask = blastMask;
  e.obstructionMask = obstructionMask;
  // The original has already been set off, so the copy starts in that state and further damage
  // can't trigger it a second time.
  e.detonated = true;
  e.aSource = Handle<AudioSource>(keeper.getComponent<AudioSource>());
  return e;
}

// Detonate adds its own damageDelay to this wait: with the default 0.2 the blast comes 5.2 s after
// the start. The jeep is looked up again because it may have gone during the wait.
Routine ExplosiveObject::StartExplosion() {
  co_await waitSeconds(5.0);
  startRoutine("Detonate", Detonate());
  if (SceneObject* jeep = world().findWithTag("Jeep")) jeep->sendMessage("JeepClone");
}

Routine ExplosiveObject::Detonate() {
  co_await waitSeconds(damageDelay);
  // Read after the wait, so a charge that was pushed or thrown meanwhile explodes where it is now.
  Vec3 pos = transform().position();
  if (WeaponEffects* fx = WeaponEffects::ofPlayer(world())) fx->ExplosionEffect(pos);
  setVisible(false);
  if (AudioSource* s = aSource.get()) {
    // Scaling by the time scale lowers the sound in slow motion: at 0.5 the pitch falls between
    // 0.375 and 0.5.
    s->pitch = random::range(0.75f, 1.0f) * timeScale();
    s->play();
  }
  audioPlayed = true;
  ++explosions;
  receiversDamaged = 0;
  uint32_t mask = static_cast<uint32_t>(blastMask);
  // Walls may be on layers that take no blast damage, so the cover ray looks at both masks while
  // the overlap uses only blastMask.
  uint32_t rayMask = mask | static_cast<uint32_t>(obstructionMask);
  Collider* own = getComponent<Collider>();
  Bounds ownBounds = own ? own->bounds() : Bounds{pos, {}};
  Vec3 middle = ownBounds.centre;
  // The length of the extents is the distance from the middle to a corner of the bounds, so a ray
  // starting there is outside the shape in every direction. Extents of 0.5 on each axis give 0.866
  // + 0.01 = 0.876.
  float clearance = ownBounds.extents.length() + 0.01f;
  for (Collider* c : Physics::overlapSphere(pos, radius, mask, false)) {
    if (!c || ownedBy(*c, object())) continue;
    // Distance runs to the collider's origin, not its nearest surface. With damage 200 and radius
    // 7, an origin 3.5 away takes 100. A large collider can touch the sphere with its origin
    // beyond 7; the clamp then gives 0, so it is pushed but not hurt.
    float distance = (c->transform().position() - pos).length();
    explosionDamageAmt = explosionDamage * clamp01(1 - distance / radius);
    hitCollider = c->object().handle();
    // Damage falls with distance and a wall in between stops it; the push reaches every body.
    if (explosionDamageAmt >= 1 &&
        reachesUnshielded(middle, clearance, *c, 2 * radius, rayMask, object())) {
      damageByBlast(*c, explosionDamageAmt, pos, &object());
      ++receiversDamaged;
    }
    pushByBlast(*c, blastForce, pos, radius);
  }
  // Stops the hidden object from blocking anything while its sound plays out. A pooled charge
  // keeps its colliders, because ResetExplosiveObject turns only the renderers back on.
  if (objectPoolIndex == 0) setCollidersEnabled(object(), false, false);
  startRoutine("DetectDestroyed", DetectDestroyed());
}

Routine ExplosiveObject::DetectDestroyed() {
  for (;;) {
    co_await waitSeconds(0.2);
    AudioSource* s = aSource.get();
    if (s && s->isPlaying()) continue;
    if (objectPoolIndex != 0) {
      // Reset comes before the hand-over, so the pool gets a charge that is visible, at full hit
      // points and ready to detonate again.
      ResetExplosiveObject();
      if (TeskObjectPool* pool = TeskObjectPool::instance()) {
        pool->RecyclePooledObj(objectPoolIndex, object());
      } else {
        object().setActive(false);
      }
      co_return;
    }
    // Marks and arrows attached to the object are dealt with first, while it still exists.
    returnMarks(object());
    releaseStuckArrows(object());
    world().destroy(object());
    co_return;
  }
}

void ExplosiveObject::ResetExplosiveObject() {
  detonated = false;
  audioPlayed = false;
  hitPoints = initialHitPoints;
  setVisible(true);
}

// ---- MineExplosion -------------------------------------------------------------------------

MineExplosion* MineExplosion::mine() {
  if (!isRadiusCollider) return this;
  SceneObject* up = transform().parent();
  return up ? up->getComponent<MineExplosion>() : nullptr;
}

void MineExplosion::setSphereEnabled(bool enabled) {
  for (SceneObject* child : transform().children())
    if (MineExplosion* m = child->getComponent<MineExplosion>(); m && m->isRadiusCollider)
      if (SphereCollider* s = child->getComponent<SphereCollider>()) s->setEnabled(enabled);
}

void MineExplosion::onCreate() {
  if (isRadiusCollider) return;
  for (SceneObject* child : transform().children()) {
    MineExplosion* m = child->getComponent<MineExplosion>();
    SphereCollider* s = child->getComponent<SphereCollider>();
    if (m && m->isRadiusCollider && s) {
      // The collider's radius is local, so the largest axis of the world scale is applied: radius
      // 2 at scale (1, 1, 1.5) becomes 3, and damage then reaches 4.5. Without such a child,
      // `radius` keeps its default of 1.
      Vec3 sc = child->transform().lossyScale();
      radius = s->radius * std::max(sc.x, std::max(sc.y, sc.z));
    }
  }
  AlignToGround();
}

// Starting 0.5 above the mine keeps the ray from beginning inside the ground; it finds ground down
// to 1.5 below the mine. If there is none, the mine stays put and inPosition remains false.
void MineExplosion::AlignToGround() {
  auto ground = Physics::raycast(transform().position() + Vec3{0, 0.5f, 0}, Vec3{0, -1, 0}, 2.0f,
                                 static_cast<uint32_t>(initPosMask));
  if (!ground) return;
  Vec3 n = ground->normal.normalized();
  Vec3 fwd = transform().forward();
  // Removing the part of forward that lies along the normal keeps the mine's heading on a slope.
  // For normal (0, 1, 0), forward (0, -0.6, 0.8) becomes (0, 0, 0.8). A forward almost parallel to
  // the normal leaves nothing to normalise, hence the fixed fallback.
  Vec3 flat = (fwd - n * fwd.dot(n));
  if (flat.length() < 1e-3f) flat = Vec3{0, 0, 1};
  transform().setPositionAndRotation(ground->point, Quat::lookRotation(flat.normalized(), n));
  inPosition = true;
}

// Acts only on the trigger child, then moves the work to the parent mine. The player and
// characters count by layer, other things only if they have a rigidbody, so static scenery
// touching the sphere doesn't set it off.
void MineExplosion::onTriggerEnter(Collider& other) {
  if (!isRadiusCollider || other.isTrigger) return;
  MineExplosion* m = mine();
  if (!m || m->detonated || detonated) return;
  int layer = other.object().layer();
  bool body = other.getComponent<Rigidbody>() || other.object().getComponentInParent<Rigidbody>();
  if (layer != kPlayerLayer && layer != kCharLayer && !body) return;
  detonated = true;
  m->detonated = true;
  // Must be set before Detonate starts, which reads it to choose between beep, wait, blast and the
  // shot's order of sound first, damage after the wait.
  m->triggered = true;
  m->setSphereEnabled(false);
  m->startRoutine("Detonate", m->Detonate());
}

void MineExplosion::ApplyDamage(float damage) {
  (void)damage;
  MineExplosion* m = mine();
  if (!m || m->detonated) return;
  m->detonated = true;
  m->setSphereEnabled(false);
  m->startRoutine("Detonate", m->Detonate());
  m->startRoutine("DetectDestroyed", m->DetectDestroyed());
}

Routine MineExplosion::Detonate() {
  AudioSource* src = getComponent<AudioSource>();
  if (triggered) {
    if (src && !beepFx.empty()) src->playOneShot(beepFx);
    co_await waitSeconds(damageDelay);
  }
  explodePos = transform().position();
  if (WeaponEffects* fx = WeaponEffects::ofPlayer(world())) fx->ExplosionEffect(explodePos);
  setRenderersEnabled(object(), false);
  if (src && !explosionFX.empty()) {
    src->pitch = random::range(0.75f, 1.0f) * timeScale();
    src->setClip(explosionFX);
    src->play();
  }
  audioPlayed = true;
  if (!triggered) co_await waitSeconds(damageDelay);
  receiversDamaged = 0;
  uint32_t mask = static_cast<uint32_t>(blastMask);
  Collider* own = getComponent<Collider>();
  Bounds ownBounds = own ? own->bounds() : Bounds{explodePos, {}};
  Vec3 mineMiddle = ownBounds.centre;
  float clearance = ownBounds.extents.length() + 0.01f;
  // A mine's damage does not fall off: full anywhere within 1.5 x its trigger radius.
  for (Collider* c : Physics::overlapSphere(explodePos, 1.5f * radius, mask, false)) {
    if (!c || ownedBy(*c, object())) continue;
    // The ray length is twice the overlap radius (2 x 1.5 = 3), the same proportion as for
    // ExplosiveObject.
    if (reachesUnshielded(mineMiddle, clearance, *c, 3 * radius, mask, object())) {
      damageByBlast(*c, explosionDamage, explodePos, nullptr);
      ++receiversDamaged;
    }
    pushByBlast(*c, blastForce, explodePos, radius);
  }
}

Routine MineExplosion::DetectDestroyed() {
  for (;;) {
    co_await waitSeconds(0.5);
    AudioSource* src = getComponent<AudioSource>();
    // Before the blast sound starts the source is silent too, so silence alone doesn't mean the
    // mine is finished; audioPlayed tells the two apart.
    if (!audioPlayed || (src && src->isPlaying())) continue;
    returnMarks(object());
    releaseStuckArrows(object());
    world().destroy(object());
    co_return;
  }
}

}  // namespace wf

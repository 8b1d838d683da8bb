/*
 * Turns a hit into a particle burst, a sound and a lasting mark, each chosen by the tag of the
 * collider struck. shotLanded runs ImpactEffects and then BulletMarks; ImpactEffects sets
 * rotateParticle, which EmitRotatedParticle reads, so the order inside it matters. Impact and
 * tracer particles pass through one shared buffer: read, changed and written back before another
 * emitter uses it. A mark comes from the pool under a holder, is timed by FadeOutDecals from
 * InitializeDecal on, and its holder goes back when the time is up or earlier through returnMarks.
 */
#include "combat/effects.h"

#include <cmath>
#include <span>

#include "combat/object_pool.h"
#include "combat/projectiles.h"
#include "combat/weapons.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/scene_components.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"

namespace wf {
namespace {

constexpr int kActiveParticles = 256;
constexpr int kNoMarkLayerA = 9;
constexpr int kNoMarkLayerB = 13;

// The turn that takes direction a onto direction b (both unit length).
Quat fromToRotation(Vec3 a, Vec3 b) {
  float d = a.dot(b);
  if (d > 0.99999f) return Quat{};
  // Opposite directions have a zero cross product and 1 + d near 0, which leaves nothing to
  // normalize. A half turn about any axis square to a does the job; the test on a.x avoids
  // crossing a with an axis nearly parallel to it.
  if (d < -0.99999f) {
    Vec3 axis = std::abs(a.x) < 0.9f ? Vec3{1, 0, 0}.cross(a) : Vec3{0, 1, 0}.cross(a);
    return Quat::angleAxis(180, axis.normalized());
  }
  // The sum (a x b, 1 + d), once normalized, is the half-angle quaternion, so no trigonometry is
  // needed. From (0,1,0) to (1,0,0): d = 0, c = (0,0,-1), giving about (0,0,-0.707,0.707), a
  // quarter turn about -z.
  Vec3 c = a.cross(b);
  return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

// Works per axis, and a zero axis gives 1 instead of a division by zero: (2, 0.5, 0) becomes (0.5,
// 2, 1).
Vec3 reciprocal(Vec3 s) {
  return {s.x != 0 ? 1 / s.x : 1, s.y != 0 ? 1 / s.y : 1, s.z != 0 ? 1 / s.z : 1};
}

bool noMarkTag(const std::string& tag) {
  return tag == "NoHitMark" || tag == "PickUp" || tag == "Flesh" || tag == "Usable" ||
         tag == "Water";
}

}  // namespace

// ---- WeaponEffects -------------------------------------------------------------------------

WeaponEffects* WeaponEffects::ofPlayer(World& world) {
  // The player's own effects come first; without them any WeaponEffects in the world will do. The
  // result can still be null, so callers must check it.
  FPSPlayer* p = playerThroughCamera(world);
  WeaponEffects* fx = p ? p->WeaponEffectsComponent.get() : nullptr;
  return fx ? fx : world.findComponent<WeaponEffects>();
}

void WeaponEffects::onCreate() {
  // Every particle read goes through this one buffer: nothing is allocated per impact.
  activeParticles_.resize(kActiveParticles);
  emitters_.reserve(16);
}

void WeaponEffects::onStart() {
  if (!PlayerWeaponsComponent)
    PlayerWeaponsComponent = Handle<PlayerWeapons>(getComponent<PlayerWeapons>());
  if (FPSPlayer* p = playerThroughCamera(world())) {
    FPSWalkerComponent = Handle<FPSRigidBodyWalker>(p->getComponent<FPSRigidBodyWalker>());
    if (!playerObj) playerObj = p->object().handle();
  }
  if (!weaponObj) weaponObj = object().handle();
  // The light stays dark until ExplosionEffect switches it on.
  if (Light* l = explosionLight.get()) l->setEnabled(false);
}

void WeaponEffects::onUpdate() {
  if (explosionLightLeft <= 0) return;
  Light* l = explosionLight.get();
  // The countdown runs even when the light is gone, so it still ends and the early return above
  // takes over again.
  explosionLightLeft -= world().clock().deltaTime;
  if (!l) return;
  if (explosionLightLeft <= 0) {
    l->setEnabled(false);
    return;
  }
  // A linear fade: with intensity 8 and time 0.5, the light is at 4 when 0.25 seconds are left.
  l->intensity = explosionLightIntensity * explosionLightLeft / explosionLightTime;
}

bool WeaponEffects::ImpactEffects(Collider* hitcol, Vec3 hitPoint, bool NpcAttack, bool meleeAttack,
                                  Vec3 rayNormal) {
  // 1. the weapon in hand decides the volume
  if (PlayerWeapons* inv = PlayerWeaponsComponent.get())
    WeaponBehaviorComponent = inv->CurrentWeaponBehaviorComponent;
  // 2. the surface table
  const std::string empty;
  const std::string& tag = hitcol ? hitcol->object().tag() : empty;
  const std::vector<SoundRef>* sounds;
  ObjectHandle chosen;
  // Cleared for each impact because the member outlives the call; otherwise glass, flesh and water
  // would inherit the turning of an earlier dirt or metal hit.
  rotateParticle = false;
  if (tag == "Dirt") {
    chosen = dirtImpact, rotateParticle = true;
    sounds = meleeAttack ? &defaultImpactSoundsMelee : &defaultImpactSounds;
  } else if (tag == "Metal") {
    chosen = metalImpact, rotateParticle = true;
    sounds = meleeAttack ? &metalImpactSoundsMelee : &metalImpactSounds;
  } else if (tag == "Wood") {
    chosen = woodImpact, rotateParticle = true;
    sounds = meleeAttack ? &woodImpactSoundsMelee : &woodImpactSounds;
  } else if (tag == "Stone") {
    chosen = stoneImpact, rotateParticle = true;
    sounds = meleeAttack ? &stoneImpactSoundsMelee : &stoneImpactSounds;
  } else if (tag == "Glass") {
    chosen = glassImpact;
    sounds = &glassImpactSounds;
  } else if (tag == "Flesh") {
    chosen = fleshImpact;
    sounds = meleeAttack ? &fleshImpactSoundsMelee : &fleshImpactSounds;
  } else if (tag == "Water") {
    chosen = waterImpact;
    sounds = &waterImpactSounds;
  } else {
    // An unknown tag, or no collider at all, borrows the metal particles but keeps the default
    // sounds, and its particles are not turned along the normal.
    chosen = metalImpact;
    sounds = meleeAttack ? &defaultImpactSoundsMelee : &defaultImpactSounds;
  }
  impactObj = chosen;
  // 3. an unassigned list keeps the sound of an earlier impact
  if (!sounds->empty() && !sounds->front().empty())
    hitSound = (*sounds)[static_cast<size_t>(random::range(0, static_cast<int>(sounds->size())))];
  // 4. the impact object moves to the hit and throws its particles along the normal
  if (SceneObject* fx = impactObj.get()) {
    // Activation and the move come before the bursts, so the particles are born at this hit and
    // not at the previous one.
    if (!fx->activeSelf()) fx->setActive(true);
    fx->transform().setPosition(hitPoint);
    for (SceneObject* child : fx->transform().children())
      if (ParticleEmitter* e = child->getComponent<ParticleEmitter>())
        EmitRotatedParticle(*e, rayNormal);
    if (ParticleEmitter* own = fx->getComponent<ParticleEmitter>())
      EmitRotatedParticle(*own, rayNormal);
    lastImpactObject = fx->name();
  }
  ++impacts;
  // 5. the volume: pellets quietly, single shots fully
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  // Full volume holds for NPC attacks, for weapons with a melee swing delay and when no weapon is
  // known. Otherwise two or more projectiles give 0.2 each, since their sounds add up,
  // semi-automatic fire 1.0 and the rest 0.8.
  float volume = 1;
  if (!NpcAttack && w && w->meleeSwingDelay <= 0)
    volume = w->projectileCount >= 2 ? 0.2f : w->semiAuto ? 1.0f : 0.8f;
  hitVolumeAmt = volume;
  // 6. the sound through a pooled emitter
  if (!hitSound.empty()) PlayAudioAtPos::PlayClipAt(hitSound, hitPoint, volume, 1, 1, 3, 500);
  return true;
}

void WeaponEffects::EmitRotatedParticle(ParticleEmitter& partSys, Vec3 direction) {
  // The burst happens for every surface; only the steering below depends on rotateParticle.
  int born = partSys.emitBurst();
  if (!rotateParticle || born <= 0) return;
  const ParticleSystem& sys = partSys.system();
  float startSpeed = sys.settings().startSpeedMax;
  // The emission rate, rounded up, stands for the number of newest particles to steer, not the
  // count in born. With 40 alive and a rate of 12, first is 28 and particles 28 to 39 are
  // redirected; with 12 or fewer alive, all of them are.
  int k = static_cast<int>(std::ceil(sys.settings().emissionRate));
  std::size_t n = partSys.getParticles(std::span<Particle>(activeParticles_));
  Vec3 dir = sys.toSimulationDirection(direction.normalized());
  // The newest particles are the last ones; only those of the buffer's reach can be steered.
  std::size_t first = n > static_cast<std::size_t>(k) ? n - static_cast<std::size_t>(k) : 0;
  for (std::size_t i = first; i < n; ++i) {
    // About half the particles fly at 1.25 to 1.75 times the start speed and the others at 0.1 to
    // 1.0 times, so the spray spreads out along the normal instead of moving as one clump.
    float speed = random::value() <= 0.5f
                      ? startSpeed * (1 + std::clamp(random::value(), 0.25f, 0.75f))
                      : startSpeed * std::clamp(random::value(), 0.1f, 1.0f);
    activeParticles_[i].velocity = dir * speed;
  }
  partSys.setParticles(std::span<const Particle>(activeParticles_.data(), n));
}

void WeaponEffects::BulletMarks(const PhysicsHit& hit, bool meleeAttack) {
  // 2. first the surfaces that take no mark: a surface without mark variants is one of them
  Collider* col = hit.collider.get();
  if (!col) return;
  SceneObject& target = col->object();
  if (target.layer() == kNoMarkLayerA || target.layer() == kNoMarkLayerB) return;
  const std::string& tag = target.tag();
  if (noMarkTag(tag)) return;
  // 1. then a variant of the surface's marks
  const std::vector<int>* marks;
  if (tag == "Metal") {
    marks = meleeAttack ? &metalMarksMeleeID : &metalMarksID;
  } else if (tag == "Wood") {
    marks = meleeAttack ? &woodMarksMeleeID : &woodMarksID;
  } else if (tag == "Stone") {
    // Stone has no melee list of its own and shares the dirt one; glass below uses the same marks
    // for shots and melee.
    marks = meleeAttack ? &dirtMarksMeleeID : &stoneMarksID;
  } else if (tag == "Glass") {
    marks = &glassMarksID;
  } else {
    marks = meleeAttack ? &dirtMarksMeleeID : &dirtMarksID;
  }
  // Checked before the pool is asked, so a surface without variants takes no holder out of it.
  if (marks->empty()) return;
  markObjID = (*marks)[static_cast<size_t>(random::range(0, static_cast<int>(marks->size())))];
  TeskObjectPool* pool = TeskObjectPool::instance();
  if (!pool) return;
  // 3. the holder from the pool, just off the surface
  SceneObject* holder = pool->SpawnPooledObj(markObjID, hit.point + hit.normal * 0.025f, Quat{});
  if (!holder) return;
  // The mark must be the holder's first child, which is why it is put back under the holder
  // further down: the next spawn of this holder looks for it here.
  SceneObject* mark = holder->transform().child(0);
  if (!mark) return;
  if (FadeOutDecals* decal = mark->getComponent<FadeOutDecals>()) decal->InitializeDecal();
  // 4. the mark alone, its up axis along the normal
  mark->transform().setParent(nullptr);
  mark->transform().setRotation(fromToRotation(Vec3::up(), hit.normal.normalized()));
  // Read while the mark has no parent, so neither the holder's scale nor the target's is mixed
  // into it.
  Vec3 markScale = mark->transform().localScale();
  // 5. the holder on the hit object, undoing the object's stretch so the mark keeps its shape
  holder->transform().setParent(&target);
  // The holder's axes are lined up with the target's because the scale is undone axis by axis, and
  // that only cancels when the axes match.
  holder->transform().setRotation(target.transform().rotation());
  Vec3 own = target.transform().localScale();
  SceneObject* up = target.transform().parent();
  // Only one scale is undone: the target's own, or its direct parent's when its own is one. A
  // target scaled (2,1,1) gives a holder of (0.5,1,1), so the product is one again.
  Vec3 undo = Vec3::one();
  if (own != Vec3::one()) {
    undo = reciprocal(own);
  } else if (up && up->transform().localScale() != Vec3::one()) {
    undo = reciprocal(up->transform().localScale());
  }
  holder->transform().setLocalScale(undo);
  // 6. the mark back under its holder, a little varied in size
  mark->transform().setParent(holder);
  if (!meleeAttack) {
    // The same r goes to x and z, so the mark grows or shrinks evenly across the surface while y,
    // along the normal, stays as it was.
    float r = random::range(-0.25f, 0.25f);
    markScale = markScale + Vec3{r, 0, r};
  }
  // Set after the mark is back under its holder, so this value is the final one whatever the
  // change of parent did to the local scale.
  mark->transform().setLocalScale(markScale);
  // 7. turned about the normal
  int degrees = meleeAttack ? random::range(-70, 70) : random::range(-50, 50);
  // The spin multiplies from the left, so it turns about the normal in world space and the mark's
  // up axis stays on that normal.
  Quat spin = Quat::angleAxis(static_cast<float>(degrees), hit.normal.normalized());
  mark->transform().setRotation(spin * mark->transform().rotation());
  ++marksPlaced;
}

void WeaponEffects::BulletTracers(Vec3 direction, Vec3 position, float tracerDist,
                                  float tracerDistSwim, bool isPlayer) {
  tracerParticles = isPlayer ? playerTracerParticles : npcTracerParticles;
  FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  // The player's breath decides this for NPC shots too; isPlayer only picks the tracer emitter.
  bool underwater = walker && walker->holdingBreath;
  Vec3 dir = direction.normalized();
  if (!underwater) {
    ParticleEmitter* src = tracerParticles.get();
    if (!src) return;
    if (!src->object().activeSelf()) src->object().setActive(true);
    // Tracers start ahead of the given position by tracerDist, whereas the bubbles further down
    // start behind it by tracerDistSwim.
    src->transform().setPositionAndRotation(position + dir * tracerDist, Quat::lookRotation(dir));
    int born = src->emitBurst();
    std::size_t n = src->getParticles(std::span<Particle>(activeParticles_));
    if (born > 0 && n > 0) {
      // The newest particle flies along the shot.
      activeParticles_[n - 1].velocity =
          src->system().toSimulationDirection(dir) * src->system().settings().startSpeedMax;
      src->setParticles(std::span<const Particle>(activeParticles_.data(), n));
    }
    ++tracersShown;
    return;
  }
  ParticleEmitter* bubbles = bubbleParticles.get();
  if (!bubbles) return;
  if (!bubbles->object().activeSelf()) bubbles->object().setActive(true);
  bubbles->transform().setPositionAndRotation(position - dir * tracerDistSwim,
                                              Quat::lookRotation(dir));
  bubbles->emitBurst();
}

void WeaponEffects::ExplosionEffect(Vec3 position) {
  explosionObj = explosion;
  ++explosionsShown;
  if (Light* l = explosionLight.get()) {
    l->transform().setPosition(position + Vec3{0, 1, 0});
    l->intensity = explosionLightIntensity;
    l->setEnabled(true);
    // A second explosion during the fade restarts it at full length and moves the one light to the
    // new place.
    explosionLightLeft = explosionLightTime;
  }
  SceneObject* fx = explosionObj.get();
  if (!fx) return;
  if (!fx->activeSelf()) fx->setActive(true);
  fx->transform().setPosition(position);
  // Only emitters on direct children burst here; unlike in ImpactEffects, one on the effect object
  // itself is not triggered.
  for (SceneObject* child : fx->transform().children())
    if (ParticleEmitter* e = child->getComponent<ParticleEmitter>()) e->emitBurst();
}

bool WeaponEffects::SpawnShell(int poolIndex, Vec3 position, Quat rotation, Vec3 impulse,
                               WeaponBehavior* from, SceneObject* carrier, Vec3 scale) {
  TeskObjectPool* pool = TeskObjectPool::instance();
  // Index 0, the default of shellRBPoolIndex, means no shell.
  if (!pool || poolIndex <= 0) return false;
  SceneObject* shell = pool->SpawnPooledObj(poolIndex, position, rotation);
  if (!shell) return false;
  if (carrier) shell->transform().setParent(carrier);
  // The scale is set after the parent, so it is relative to the carrier when there is one.
  shell->transform().setLocalScale(scale);
  if (ShellEjection* s = shell->getComponent<ShellEjection>()) {
    // The pool index and the weapon are filled in before InitializeShell, so they are already
    // there when the shell is launched.
    s->RBPoolIndex = poolIndex;
    s->WeaponBehaviorComponent = Handle<WeaponBehavior>(from);
    s->InitializeShell(impulse);
  }
  return true;
}

void WeaponEffects::shotLanded(const PhysicsHit& hit, bool meleeAttack, bool NpcAttack) {
  Collider* col = hit.collider.get();
  ImpactEffects(col, hit.point, NpcAttack, meleeAttack, hit.normal);
  if (!hit.isTrigger) BulletMarks(hit, meleeAttack);
}

// ---- FadeOutDecals -------------------------------------------------------------------------

void FadeOutDecals::onCreate() {
  // The look may be a child, sized and turned on its own, so the mark's scale stays near 1.
  MeshRenderer* look = getComponent<MeshRenderer>();
  if (!look) look = object().getComponentInChildren<MeshRenderer>(true);
  RendererComponent = Handle<MeshRenderer>(look);
  // The holder is remembered at creation, when the mark is still its child, because BulletMarks
  // detaches the mark for a while and the way back to the pool must not depend on the current
  // parent.
  if (SceneObject* holder = transform().parent()) parentObj = holder->handle();
  if (MeshRenderer* r = RendererComponent.get()) tempColor = r->getColor("_Color");
}

void FadeOutDecals::InitializeDecal() {
  // startTime is when the fade begins, not when the mark appears. The alpha goes back to 1 because
  // a reused mark was faded out in its last life.
  startTime = world().clock().time + markDuration;
  returned = false;
  tempColor.a = 1;
  if (MeshRenderer* r = RendererComponent.get()) r->setColor("_Color", tempColor);
}

void FadeOutDecals::onUpdate() {
  if (returned) return;
  double now = world().clock().time;
  if (now <= startTime) return;
  if (tempColor.a > 0) {
    tempColor.a = std::max(0.0f, tempColor.a - world().clock().deltaTime);
    if (MeshRenderer* r = RendererComponent.get()) r->setColor("_Color", tempColor);
  }
  // Placed at time 100 with a duration of 10, a mark fades from 110 to about 111, stays invisible,
  // and its holder is given back after 120.
  if (now <= startTime + markDuration) return;
  // Set before the holder is given back, so this happens once per InitializeDecal.
  returned = true;
  SceneObject* holder = parentObj.get();
  TeskObjectPool* pool = TeskObjectPool::instance();
  if (holder && pool) {
    pool->recycle(*holder);
  } else if (holder) {
    holder->setActive(false);
  }
}

void returnMarks(SceneObject& obj) {
  TeskObjectPool* pool = TeskObjectPool::instance();
  if (!pool) return;
  for (FadeOutDecals* d : obj.getComponentsInChildren<FadeOutDecals>(true)) {
    SceneObject* holder = d->parentObj.get();
    if (!holder) continue;
    // Stops onUpdate from giving the same holder back a second time, when it may already carry a
    // new mark. Call this before obj is destroyed, since the holders are its children and would go
    // with it.
    d->returned = true;
    pool->recycle(*holder);
  }
}

}  // namespace wf

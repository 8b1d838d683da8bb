/*
 * Passes damage to whichever kind of prop an object carries and runs the two simple kinds. A
 * breakable counts hits down, then hides itself and leaves a routine to remove it once its sound
 * ends. A fruit keeps no count: the first hit or contact turns its gravity on.
 */
#include "combat/breakables.h"

#include "combat/effects.h"
#include "combat/explosives.h"
#include "combat/projectiles.h"
#include "engine/audio/audio_components.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/scene_components.h"

namespace wf {

// The order of the tests matters: an object with both AppleFall and BreakableObject only falls and
// loses no hit points.
bool damageProp(SceneObject& obj, float damage) {
  if (AppleFall* a = obj.getComponent<AppleFall>()) {
    a->ApplyDamage(damage);
  } else if (BreakableObject* b = obj.getComponent<BreakableObject>()) {
    b->ApplyDamage(damage);
  } else if (ExplosiveObject* e = obj.getComponent<ExplosiveObject>()) {
    e->ApplyDamage(damage);
  } else if (MineExplosion* m = obj.getComponent<MineExplosion>()) {
    m->ApplyDamage(damage);
  } else {
    return false;
  }
  return true;
}

// ---- BreakableObject -----------------------------------------------------------------------

void BreakableObject::ApplyDamage(float damage) {
  // The prop stays in the world while its sound plays, so later hits must not start a second burst
  // or routine.
  if (broken) return;
  hitPoints -= damage;
  // Reaching exactly zero breaks it: from 150, a hit of 100 leaves 50, and another 50 leaves 0.
  if (hitPoints > 0) return;
  broken = true;
  // The pieces fly from where the prop stood.
  if (ParticleEmitter* pieces = breakParticles.get()) {
    pieces->transform().setPosition(transform().position());
    pieces->emitBurst();
  }
  if (AudioSource* s = getComponent<AudioSource>()) {
    s->pitch = random::range(0.95f, 1.0f) * timeScale();
    s->play();
  }
  for (MeshRenderer* r : object().getComponentsInChildren<MeshRenderer>(true))
    r->setEnabled(false);
  for (Collider* c : object().getComponents<Collider>())
    c->setEnabled(false);
  startRoutine("DetectBroken", DetectBroken());
}

Routine BreakableObject::DetectBroken() {
  for (;;) {
    co_await waitSeconds(0.1);
    AudioSource* s = getComponent<AudioSource>();
    // Destroying the object now would cut its sound off; without an AudioSource the prop goes
    // after the first wait.
    if (s && s->isPlaying()) continue;
    // The pieces live out their flight where they are: the emitter leaves the prop first.
    if (ParticleEmitter* pieces = breakParticles.get();
        pieces && pieces->object().transform().isChildOf(object()))
      pieces->object().transform().setParent(nullptr);
    returnMarks(object());
    releaseStuckArrows(object());
    world().destroy(object());
    co_return;
  }
}

// ---- AppleFall -----------------------------------------------------------------------------

void AppleFall::onContactEnter(const Contact& contact) {
  (void)contact;
  ApplyDamage(0);
}

void AppleFall::ApplyDamage(float damage) {
  (void)damage;
  Rigidbody* rb = getComponent<Rigidbody>();
  // Gravity being on already marks a fruit that has fallen, so landing contacts do not replay the
  // sound.
  if (!rb || rb->useGravity) return;
  if (AudioSource* s = getComponent<AudioSource>()) {
    s->pitch = random::range(0.75f, 1.0f) * timeScale();
    s->play();
  }
  rb->setUseGravity(true);
  // A body hanging still may be asleep, and a sleeping body would not start to fall.
  rb->wakeUp();
  fallen = true;
}

}  // namespace wf

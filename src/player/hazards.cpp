/*
 * Turns trigger callbacks into damage. The handlers use playerOf to pick out the player, then call
 * ApplyDamage, and some also act on other bodies. What a volume remembers between callbacks, a
 * next-hit time or a latch, decides whether a later contact counts.
 */
#include "player/hazards.h"

#include "combat/damage.h"
#include "engine/audio/audio_components.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/climbing.h"
#include "player/fps_player.h"

namespace wf {

namespace {

float now() {
  return static_cast<float>(time().time);
}

FPSPlayer* playerOf(Collider& other) {
  SceneObject& o = other.object();
  return o.compareTag("Player") ? o.getComponent<FPSPlayer>() : nullptr;
}

}  // namespace

void DamageZone::onCreate() {
  if (SceneObject* p = findPlayerThroughCamera(world())) {
    if (auto* fps = p->getComponent<FPSPlayer>()) FPSPlayerComponent = Handle<FPSPlayer>(*fps);
  }
}

void DamageZone::onTriggerStay(Collider& other) {
  // One clock for every body inside: within one delay only the first is hurt.
  if (damageTime >= now()) return;
  if (FPSPlayer* p = playerOf(other)) {
    p->ApplyDamage(damage, nullptr, false);
  } else if (other.object().layer() == 13) {
    // A body on this layer without CharacterDamage leaves before the clock is set, so it does not
    // use up the tick.
    auto* cd = other.object().getComponent<CharacterDamage>();
    if (!cd) return;
    cd->ApplyDamage(damage, Vec3{}, transform().position(), nullptr, false, false, nullptr, 0);
  } else {
    return;
  }
  ++ticks;
  // With a delay of 1, a hit at 10.0 blocks further hits up to and including 11.0.
  damageTime = now() + delay;
}

void InstantDeathCollider::onTriggerEnter(Collider& other) {
  if (FPSPlayer* p = playerOf(other)) {
    // Must come before the damage, and it stays off afterwards.
    if (killInvulnerable) p->invulnerable = false;
    p->ApplyDamage(p->maximumHitPoints + 1, nullptr, false);
    return;
  }
  if (other.object().getComponent<Rigidbody>()) other.object().setActive(false);
}

void ElevatorCrushCollider::onTriggerEnter(Collider& other) {
  FPSPlayer* p = playerOf(other);
  if (!p || fxPlayed) return;
  p->ApplyDamage(p->maximumHitPoints + 1, nullptr, false);
  if (!squishSnd.empty())
    AudioSource::playClipAtPoint(squishSnd, other.object().transform().position(), 0.75f);
  crushTime = now();
  fxPlayed = true;
  ++crushes;
}

void ElevatorCrushCollider::onTriggerExit(Collider& other) {
  if (!playerOf(other)) return;
  // A crush at 20.0 followed by an exit at 20.4 keeps the latch, so bouncing contacts do not crush
  // again.
  if (now() - crushTime > 1) fxPlayed = false;
}

}  // namespace wf

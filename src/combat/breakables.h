// Props that give way to hits: crates and bottles that break into pieces, and hanging fruit
// that falls when shot or knocked.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class ParticleEmitter;

// A breakable prop: when its hit points run out it bursts into pieces (its particle burst), plays
// its sound, vanishes and is removed once the sound is over.
class BreakableObject : public Component {
 public:
  WF_COMPONENT(BreakableObject);
  WF_FIELD(float, hitPoints) = 150;
  WF_FIELD(Handle<ParticleEmitter>, breakParticles);
  WF_STATE(bool, broken) = false;

  WF_OP(ApplyDamage);
  void ApplyDamage(float damage);
  Routine DetectBroken();
};

// A fruit hanging on its body with gravity off: a hit or any knock lets it fall, once.
class AppleFall : public Component {
 public:
  WF_COMPONENT(AppleFall);
  WF_STATE(bool, fallen) = false;

  void onContactEnter(const Contact& contact) override;
  WF_OP(ApplyDamage);
  void ApplyDamage(float damage);
};

// The first present of the prop receivers (breakable, fruit, explosive, mine) takes the damage;
// false when the object has none.
bool damageProp(SceneObject& obj, float damage);

}  // namespace wf

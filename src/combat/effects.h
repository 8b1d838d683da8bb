// What a shot looks and sounds like where it lands: the impact by surface kind, bullet marks
// that fade and go back to the pool, tracers and underwater bubbles, explosions.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_queries.h"

namespace wf {

class Collider;
class FPSRigidBodyWalker;
class Light;
class MeshRenderer;
class ParticleEmitter;
class PlayerWeapons;
class WeaponBehavior;

// The player rig's effects: one impact object per surface moved to each hit and re-emitted,
// marks from the pool, tracers, bubbles and the explosion effect. Player weapons, enemy weapons
// and explosives all call it.
class WeaponEffects : public Component {
 public:
  WF_COMPONENT(WeaponEffects);
  WF_FIELD(ObjectHandle, playerObj);
  WF_FIELD(Handle<PlayerWeapons>, PlayerWeaponsComponent);
  WF_STATE(Handle<WeaponBehavior>, WeaponBehaviorComponent);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalkerComponent);
  WF_FIELD(ObjectHandle, weaponObj);
  // ---- impact objects, one per surface ----
  WF_FIELD(ObjectHandle, dirtImpact);
  WF_FIELD(ObjectHandle, metalImpact);
  WF_FIELD(ObjectHandle, woodImpact);
  WF_FIELD(ObjectHandle, waterImpact);
  WF_FIELD(ObjectHandle, glassImpact);
  WF_FIELD(ObjectHandle, fleshImpact);
  WF_FIELD(ObjectHandle, stoneImpact);
  WF_FIELD(ObjectHandle, explosion);
  WF_STATE(ObjectHandle, explosionObj);
  WF_FIELD(Handle<Light>, explosionLight);
  WF_FIELD(float, explosionLightIntensity, atLeast(0)) = 8;
  WF_FIELD(float, explosionLightTime, atLeast(0.01)) = 0.5f;
  WF_STATE(float, explosionLightLeft) = 0;
  WF_FIELD(ObjectHandle, waterSplash);
  WF_FIELD(ObjectHandle, rippleEffect);
  WF_FIELD(ObjectHandle, bubblesEffect);
  WF_FIELD(ObjectHandle, splashTrail);
  WF_STATE(ObjectHandle, impactObj);
  // ---- tracers and bubbles ----
  WF_FIELD(Handle<ParticleEmitter>, npcTracerParticles);
  WF_FIELD(Handle<ParticleEmitter>, playerTracerParticles);
  WF_FIELD(Handle<ParticleEmitter>, bubbleParticles);
  WF_STATE(Handle<ParticleEmitter>, tracerParticles);
  // ---- marks: pool indices of the variants per surface ----
  WF_FIELD(std::vector<int>, dirtMarksID);
  WF_FIELD(std::vector<int>, metalMarksID);
  WF_FIELD(std::vector<int>, woodMarksID);
  WF_FIELD(std::vector<int>, glassMarksID);
  WF_FIELD(std::vector<int>, stoneMarksID);
  WF_FIELD(std::vector<int>, dirtMarksMeleeID);
  WF_FIELD(std::vector<int>, metalMarksMeleeID);
  WF_FIELD(std::vector<int>, woodMarksMeleeID);
  WF_STATE(int, markObjID) = 0;
  // ---- sounds per surface ----
  WF_FIELD(std::vector<SoundRef>, defaultImpactSounds);
  WF_FIELD(std::vector<SoundRef>, metalImpactSounds);
  WF_FIELD(std::vector<SoundRef>, woodImpactSounds);
  WF_FIELD(std::vector<SoundRef>, waterImpactSounds);
  WF_FIELD(std::vector<SoundRef>, glassImpactSounds);
  WF_FIELD(std::vector<SoundRef>, fleshImpactSounds);
  WF_FIELD(std::vector<SoundRef>, stoneImpactSounds);
  WF_FIELD(std::vector<SoundRef>, defaultImpactSoundsMelee);
  WF_FIELD(std::vector<SoundRef>, metalImpactSoundsMelee);
  WF_FIELD(std::vector<SoundRef>, woodImpactSoundsMelee);
  WF_FIELD(std::vector<SoundRef>, fleshImpactSoundsMelee);
  WF_FIELD(std::vector<SoundRef>, stoneImpactSoundsMelee);
  WF_STATE(SoundRef, hitSound);
  WF_FIELD(float, hitVolumeAmt, range(0, 1)) = 1;
  // ---- shells ----
  WF_FIELD(int, shellRBPoolIndex, atLeast(0)) = 0;
  // ---- counters a dump shows ----
  WF_STATE(bool, rotateParticle) = false;
  WF_STATE(int, impacts) = 0;
  WF_STATE(int, marksPlaced) = 0;
  WF_STATE(int, tracersShown) = 0;
  WF_STATE(int, explosionsShown) = 0;
  WF_STATE(std::string, lastImpactObject);

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

  // The impact of one hit: the surface's impact object at the point, its sound. Always true.
  bool ImpactEffects(Collider* hitcol, Vec3 hitPoint, bool NpcAttack, bool meleeAttack,
                     Vec3 rayNormal);
  // A mark from the pool on what was hit, unless the surface takes none.
  void BulletMarks(const PhysicsHit& hit, bool meleeAttack);
  void BulletTracers(Vec3 direction, Vec3 position, float tracerDist, float tracerDistSwim,
                     bool isPlayer);
  void ExplosionEffect(Vec3 position);
  void EmitRotatedParticle(ParticleEmitter& partSysToRotate, Vec3 direction);
  // A shell from the pool at the eject point, thrown with impulse (world space). Fired by a
  // weapon, it rides on carrier (the eject point's parent) for a moment, sized by scale.
  bool SpawnShell(int poolIndex, Vec3 position, Quat rotation, Vec3 impulse,
                  WeaponBehavior* from = nullptr, SceneObject* carrier = nullptr,
                  Vec3 scale = Vec3::one());

  // What a gun shot shows where it lands: the impact and, unless the collider is a trigger, a
  // mark. The weapons call it for every ray that hits.
  void shotLanded(const PhysicsHit& hit, bool meleeAttack, bool NpcAttack);

  // The rig's effects, reached through the player.
  static WeaponEffects* ofPlayer(World& world);

 private:
  std::vector<Particle> activeParticles_;   // the one read-back buffer, made at creation
  std::vector<ParticleEmitter*> emitters_;  // scratch, reserved at creation
};

// A bullet mark, first child of its pooled holder: shows markDuration seconds, fades over one
// second, and its holder goes back to the pool.
class FadeOutDecals : public Component {
 public:
  WF_COMPONENT(FadeOutDecals);
  WF_STATE(double, startTime) = 0;
  WF_FIELD(int, markDuration, atLeast(0)) = 10;
  WF_STATE(Handle<MeshRenderer>, RendererComponent);
  WF_STATE(Color, tempColor);
  WF_STATE(ObjectHandle, parentObj);
  WF_STATE(bool, returned) = true;

  void onCreate() override;
  void onUpdate() override;

  WF_OP(InitializeDecal);
  void InitializeDecal();
};

// Marks on obj (or below it) go back to the pool now: obj is about to go.
void returnMarks(SceneObject& obj);

}  // namespace wf

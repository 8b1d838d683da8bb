/*
 * Gives mission props their behaviour through engine callbacks. The jeep holds the most state:
 * onStart caches its agent, onUpdate steers it to Target, and Die halts it, saves its pose and
 * reports the step to the mission script. JeepClone builds the wreck from that saved pose, so Die
 * has to run first. The other components are independent of each other and act on the objects
 * assigned to them, on their own object or on shared render settings.
 */
#include "mission/props.h"

#include "engine/audio/audio_components.h"
#include "engine/content/content_library.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/scene_components.h"
#include "engine/ui/widgets.h"
#include "mission/achievements.h"
#include "mission/level_model_handler.h"

namespace wf {

// ---- JeepNavMeshScript -------------------------------------------------------------------------

void JeepNavMeshScript::onCreate() {
  // The first jeep takes the shared handle; one created while it is held leaves it alone.
  if (!JNS) JNS = Handle<JeepNavMeshScript>(*this);
}

void JeepNavMeshScript::onStart() {
  if (auto* a = getComponent<NavMeshAgent>()) _agent = Handle<NavMeshAgent>(*a);
  if (auto* b = getComponent<Rigidbody>()) hitRigidbody = Handle<Rigidbody>(*b);
}

void JeepNavMeshScript::onUpdate() {
  // Die raises this from 0, which ends the steering; until then the destination is set anew each
  // frame, so a moving target is followed.
  if (ChangeNavMesh != 0) return;
  NavMeshAgent* a = _agent.get();
  SceneObject* t = Target.get();
  if (a && t) a->setDestination(t->transform().position());
}

void JeepNavMeshScript::Die() {
  log::info("die");
  ChangeNavMesh += 1;
  // The object outlives this call by the delay given to destroy below, so the agent must be halted
  // here.
  if (NavMeshAgent* a = _agent.get()) a->speed = 0;
  if (SceneObject* fx = Particlesystem.get()) fx->setActive(true);
  // The pose is read now: by the time the wreck is made the jeep's object may be gone.
  wreckPosition = transform().position();
  wreckRotation = transform().rotation();
  world().destroy(object(), 5);
  // The step is reported at once, without waiting for the object to go.
  if (LevelModel_Handler* lmh = LevelModel_Handler::LMH.get()) {
    lmh->M5Jeep();
  } else {
    log::error("JeepNavMeshScript: the level has no mission script; the jeep's step is lost");
  }
}

void JeepNavMeshScript::JeepClone() {
  if (JeepAfterDestory.path.empty()) return;
  wreck = world().instantiate(JeepAfterDestory, wreckPosition, wreckRotation);
}

// ---- MountainTrigger, EdgeClimbTriggerActivate -------------------------------------------------

void MountainTrigger::onTriggerEnter(Collider& other) {
  SceneObject* o = &other.object();
  // The jeep's collider may sit on a child of the tagged jeep.
  while (o && !o->compareTag("Jeep"))
    o = o->transform().parent();
  if (!o) return;
  // Stops the agent assigned to this trigger, not one looked up on the object that entered.
  if (NavMeshAgent* a = _agent.get()) {
    a->setStopped(true);
    a->speed = 0;
  }
}

void EdgeClimbTriggerActivate::onTriggerEnter(Collider& /*other*/) {
  if (BoxCollider* c = triggerToActivate.get()) c->setEnabled(true);
}

// ---- Die, AddForce -----------------------------------------------------------------------------

void Die::onUpdate() {
  // Asked every frame; the first request decides.
  world().destroy(object(), Time);
}

void AddForce::onStart() {
  // The axis turns with the object: rotated half a turn about the vertical, it moves 0.8 towards
  // negative world x.
  transform().setPosition(transform().position() + transform().right() * 0.8f);
}

// ---- ChangeSkyBox, CmaeraChangeGun, Demo -------------------------------------------------------

void ChangeSkyBox::onStart() {
  RenderSettings& rs = RenderSettings::active();
  rs.skyTexture = Skybox;
  if (Light* l = ChangeLight.get()) {
    l->intensity = 0;
    l->color = Color{0, 0, 0, 1};
  }
}

void CmaeraChangeGun::onEnable() {
  if (Canvas* c = MyCanvas.get()) c->renderMode = 1;
}

void CmaeraChangeGun::onDisable() {
  // Sets 0 whatever the mode was before onEnable.
  if (Canvas* c = MyCanvas.get()) c->renderMode = 0;
}

void Demo::onStart() {
  startRoutine(showBanner());
}

Routine Demo::showBanner() {
  co_await waitSeconds(2);
  // Looked up after the wait, so a banner created in those two seconds is still found.
  if (CustomAchivements* banner = CustomAchivements::customAchivements.get())
    banner->showAchivement(0);
}

}  // namespace wf

/*
 * Moves an NPC along a chain of volumes. onTriggerStay sends it off and arms the next volume;
 * onUpdate then watches for arrival, turns it to the player and switches this volume off. The
 * NPC's `followed` flag is shared by the whole chain and marks a leg under way.
 */
#include "combat/move_triggers.h"

#include "combat/enemies.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"

namespace wf {

void MoveTrigger::onStart() {
  // A leading NPC keeps to its chain: the use control no longer makes it follow.
  if (AI* npc = npcToMove.get()) {
    npc->leadPlayer = true;
    npc->followOnUse = false;
  }
  if (!isStartingTrigger) object().setActive(false);
}

void MoveTrigger::onTriggerStay(Collider& other) {
  if (moved || !other.object().compareTag("Player")) return;
  AI* npc = npcToMove.get();
  SceneObject* goal = movePosition.get();
  // While `followed` is set, a player already standing in the next volume has to wait;
  // onTriggerStay tries again until the NPC arrives.
  if (!npc || !npc->isActiveAndEnabled() || npc->followed || !goal) return;
  npc->GoToPosition(goal->transform().position(), runToGoal);
  if (!followSnds.empty()) {
    const auto pick =
        static_cast<std::size_t>(random::range(0, static_cast<int>(followSnds.size())));
    npc->playVoice(followSnds[pick], followVol);
  }
  if (MoveTrigger* next = nextMoveTrigger.get()) {
    // Clearing both flags lets a volume that was already used run again, so a chain may loop back.
    next->moved = false;
    next->rotated = false;
    next->object().setActive(true);
  }
  npc->followed = true;
  moved = true;
}

void MoveTrigger::onUpdate() {
  if (!moved || rotated) return;
  AI* npc = npcToMove.get();
  SceneObject* goal = movePosition.get();
  if (!npc || !goal) return;
  if ((npc->transform().position() - goal->transform().position()).length() >=
      npc->pickNextDestDist)
    return;
  npc->cancelRotate = false;
  if (SceneObject* player = npc->playerObject()) {
    npc->stopRoutine("RotateTowards");
    npc->startRoutine("RotateTowards",
                      npc->RotateTowards(player->transform().position(), 10, 2, false));
  }
  npc->followed = false;
  rotated = true;
  object().setActive(false);
}

}  // namespace wf

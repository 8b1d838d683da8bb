/*
 * Keeps the list of NPCs and answers two questions from it: whom an NPC should target, and who
 * obeys a move order. FindClosestTarget writes its choice straight into the asking NPC and leaves
 * the old target alone when nothing qualifies. The player is looked up at start and again on a
 * search while the handle is unset. Distances from the latest search stay in members, so each
 * search overwrites the one before.
 */
#include "combat/npc_registry.h"

#include <algorithm>

#include "combat/enemies.h"
#include "engine/audio/audio_components.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"

namespace wf {

void NPCRegistry::findPlayer() {
  FPSPlayer* player = playerThroughCamera(world());
  if (!player) return;
  playerObj = player->object().handle();
  FPSWalker = Handle<FPSRigidBodyWalker>(player->getComponent<FPSRigidBodyWalker>());
}

void NPCRegistry::onStart() {
  findPlayer();
}

void NPCRegistry::RegisterNPC(const AI& npc) {
  Handle<AI> h(npc);
  if (std::find(Npcs.begin(), Npcs.end(), h) == Npcs.end()) Npcs.push_back(h);
}

void NPCRegistry::UnregisterNPC(const AI& npc) {
  // Removing while walking by index would skip the entry that slides into the removed one's place.
  std::erase(Npcs, Handle<AI>(npc));
}

// Not symmetrical: faction 3 is hostile to every number but its own, including ones outside 1 to
// 3, while those have no enemies themselves.
bool NPCRegistry::hostile(int mine, int theirs) {
  switch (mine) {
    case 1:
      return theirs == 2 || theirs == 3;
    case 2:
      return theirs == 1 || theirs == 3;
    case 3:
      return theirs != 3;
    default:
      return false;
  }
}

void NPCRegistry::FindClosestTarget(AI& npc, Vec3 myPos, float distance, int myFaction) {
  if (!playerObj) findPlayer();
  SceneObject* player = playerObj.get();
  FPSRigidBodyWalker* walker = FPSWalker.get();
  nearestNpcDist = distance;
  // With no player the distance is unbounded, so the range test below fails without a separate
  // check.
  playerDist = player ? (myPos - player->transform().position()).length() : kUnbounded;
  playerDistMod = distance;
  // Sneaking shortens only the range at which the player is noticed, and only until heard. With
  // distance 40 and sneakRangeMod 0.5, a crouched player is noticed within 20 and a prone one
  // within 15.
  if (!npc.heardPlayer && walker) {
    if (walker->crouched)
      playerDistMod *= npc.sneakRangeMod;
    else if (walker->prone)
      playerDistMod *= npc.sneakRangeMod * 0.75f;
  }
  AI* best = nullptr;
  // Every NPC asks a few times a second, so the cheap faction test comes before the distance.
  if (myFaction >= 1 && myFaction <= 3) {
    for (const Handle<AI>& h : Npcs) {
      AI* other = h.get();
      if (!other || other == &npc || !hostile(myFaction, other->factionNum) ||
          !other->isActiveAndEnabled())
        continue;
      NpcDist = (myPos - other->transform().position()).length();
      if (NpcDist < distance && NpcDist < nearestNpcDist) {
        best = other;
        nearestNpcDist = NpcDist;
      }
    }
  }
  const bool playerAlive = player && player->activeInHierarchy();
  // nearestNpcDist is still `distance` if no enemy was found. A player at 12 wins over an enemy at
  // 15 but loses to one at 10, unless huntPlayer is set, which takes the player at any range.
  // Faction 1 can target the player only through huntPlayer.
  if (playerAlive && myFaction != 1 && playerDist < playerDistMod && playerDist < nearestNpcDist) {
    npc.targetPlayer();
  } else if (playerAlive && npc.huntPlayer) {
    npc.targetPlayer();
  } else if (best) {
    npc.TargetAIComponent = Handle<AI>(*best);
    npc.targetEyeHeight = best->eyeHeight;
    npc.target = best->object().handle();
    npc.lastVisibleTargetPosition =
        best->transform().position() + best->transform().up() * best->eyeHeight;
  }
}

void NPCRegistry::MoveFolowingNpcs(Vec3 position) {
  lastMovePoint = position;
  ++moveOrders;
  bool answered = false;
  // Walks a copy, so the loop stays valid even if an order leads to a change in Npcs.
  for (const Handle<AI>& h : std::vector<Handle<AI>>(Npcs)) {
    AI* npc = h.get();
    if (!npc || npc->leadPlayer || npc->factionNum != 1 || !(npc->followPlayer || npc->orderedMove))
      continue;
    npc->GoToPosition(position, true);
    // Ends the following; from then on orderedMove is what lets a later order reach this NPC.
    npc->followPlayer = false;
    // One answer per order, from the first follower that has something to say.
    if (answered || (npc->moveToFx1.empty() && npc->moveToFx2.empty())) continue;
    if (AudioSource* voice = npc->vocalFx.get()) {
      // With both lines present each has an even chance; with only one, that one is played
      // whatever the draw.
      const SoundRef& line = random::value() <= 0.5f && !npc->moveToFx2.empty() ? npc->moveToFx2
                             : npc->moveToFx1.empty()                           ? npc->moveToFx2
                                                                                : npc->moveToFx1;
      voice->setClip(line);
      voice->setPitch(random::range(0.94f, 1.0f));
      voice->setSpatialBlend(0);
      voice->play();
      answered = true;
    }
  }
}

void NPCRegistry::MoveFolowingNpcsTo(ObjectHandle place) {
  if (SceneObject* p = place.get()) MoveFolowingNpcs(p->transform().position());
}

}  // namespace wf

// The living NPCs of a level and the orders the player gives them.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AI;
class FPSRigidBodyWalker;

// The living NPCs of a level, on the object named "NPC Manager": NPCs choose their targets
// through it, and the player sends followers to a point through it.
class NPCRegistry : public Component {
 public:
  WF_COMPONENT(NPCRegistry);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalker);
  WF_STATE(std::vector<Handle<AI>>, Npcs);
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(float, nearestNpcDist) = 0;
  WF_STATE(float, NpcDist) = 0;
  WF_STATE(float, playerDist) = 0;
  WF_STATE(float, playerDistMod) = 0;
  // The last point followers were sent to (kept so a move order shows in a dump).
  WF_STATE(Vec3, lastMovePoint);
  WF_STATE(int, moveOrders) = 0;

  void onStart() override;

  // An NPC joins when it starts, once.
  void RegisterNPC(const AI& npc);
  // Removes every entry of that NPC (it may have been listed more than once); others keep their
  // order. An NPC that is not listed changes nothing.
  void UnregisterNPC(const AI& npc);
  // Picks a target for the asking NPC: the nearest NPC of a hostile faction within distance, or
  // the player when nearer (within a range that shrinks while the player sneaks). Writes it into
  // the NPC; with no candidate the NPC's target stays as it was.
  void FindClosestTarget(AI& npc, Vec3 myPos, float distance, int myFaction);
  void MoveFolowingNpcs(Vec3 position);
  WF_OP_AS("MoveFolowingNpcs", MoveFolowingNpcsTo);
  void MoveFolowingNpcsTo(ObjectHandle place);

  // Whether an NPC of faction `mine` attacks one of faction `theirs`.
  static bool hostile(int mine, int theirs);

 private:
  void findPlayer();
};

}  // namespace wf

// The living NPCs of a level and the orders the player gives them.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AI;

// The living NPCs of a level, on the object named "NPC Manager".
class NPCRegistry : public Component {
 public:
  WF_COMPONENT(NPCRegistry);
  WF_STATE(std::vector<Handle<AI>>, Npcs);
  // The last point followers were sent to (kept so a move order shows in a dump).
  WF_STATE(Vec3, lastMovePoint);
  WF_STATE(int, moveOrders) = 0;

  // An NPC joins when it starts, once.
  void RegisterNPC(const AI& npc);
  // Removes every entry of that NPC (it may have been listed more than once); others keep their
  // order. An NPC that is not listed changes nothing.
  void UnregisterNPC(const AI& npc);
  void MoveFolowingNpcs(Vec3 position);
};

}  // namespace wf

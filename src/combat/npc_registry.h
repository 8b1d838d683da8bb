// The living NPCs of a level and the orders the player gives them.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

// The living NPCs of a level, on the object named "NPC Manager".
class NPCRegistry : public Component {
 public:
  WF_COMPONENT(NPCRegistry);
  WF_FIELD(std::vector<ObjectHandle>, Npcs);
  // The last point followers were sent to (kept so a move order shows in a dump).
  WF_STATE(Vec3, lastMovePoint);
  WF_STATE(int, moveOrders) = 0;

  void MoveFolowingNpcs(Vec3 position);
};

}  // namespace wf

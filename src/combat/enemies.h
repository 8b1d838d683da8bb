// Enemies and other NPC brains.
#pragma once

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"

namespace wf {

// An NPC's brain; the player reads its faction and follow settings through the use ray.
class AI : public Component {
 public:
  WF_COMPONENT(AI);
  WF_FIELD(int, factionNum) = 2;
  WF_FIELD(bool, followOnUse) = false;
  WF_STATE(bool, playerIsBehind) = false;
  // Stands in for the character's damage receiver until it exists
  WF_FIELD(float, hitPoints) = 100;
  WF_STATE(int, commandsReceived) = 0;

  WF_OP(CommandNPC);
  void CommandNPC() { ++commandsReceived; }
};

// Stand-in for an enemy until the combat code exists: it carries the enemy's death event with the
// level's real bindings, and `Die` raises it the way the enemy's first death will.
class PlaceholderEnemy : public Component {
 public:
  WF_COMPONENT(PlaceholderEnemy);
  WF_FIELD(EventList, onDie);
  WF_STATE(bool, dead) = false;

  // Only the first death counts, as with a real enemy's hit points first reaching 0.
  WF_OP(Die);
  void Die() {
    if (dead) return;
    dead = true;
    onDie.raise();
  }
};

}  // namespace wf

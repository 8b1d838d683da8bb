// Stand-in for an enemy until the combat code exists: it carries the enemy's death event with the
// level's real bindings, and `Die` raises it the way the enemy's first death will.
#pragma once

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"

namespace wf {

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

// Stand-in for an enemy until the combat code exists: it carries the enemy's death event with the
// level's real bindings, and `Die` raises it the way the enemy's first death will.
#pragma once

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"

namespace wf {

class PlaceholderEnemy : public Component {
 public:
  static constexpr std::string_view kClassName = "PlaceholderEnemy";
  EventList onDie;
  bool dead = false;

  static void describe(Describe<PlaceholderEnemy>& d) {
    d.field("onDie", &PlaceholderEnemy::onDie);
    d.state("dead", &PlaceholderEnemy::dead);
    d.op("Die", &PlaceholderEnemy::Die);
  }

  // Only the first death counts, as with a real enemy's hit points first reaching 0.
  void Die() {
    if (dead) return;
    dead = true;
    onDie.raise();
  }
};

}  // namespace wf

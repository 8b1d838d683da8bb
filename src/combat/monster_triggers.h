// Hidden NPCs that appear when the player walks into a zone or uses an item.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class Collider;

// A trigger zone: the first time the player enters it, its hidden NPCs appear and it goes.
class MonsterTrigger : public Component {
 public:
  WF_COMPONENT(MonsterTrigger);
  WF_FIELD(std::vector<ObjectHandle>, npcsToTrigger);
  WF_STATE(bool, triggered) = false;

  void onStart() override;
  void onTriggerEnter(Collider& other) override;
};

// An item that reveals its hidden NPCs each time it is used.
class MonsterItemTrap : public Component {
 public:
  WF_COMPONENT(MonsterItemTrap);
  WF_FIELD(std::vector<ObjectHandle>, npcsToTrigger);
  WF_STATE(int, activations) = 0;

  void onStart() override;
  WF_OP(ActivateObject);
  void ActivateObject();
};

}  // namespace wf

// Trigger volumes that make a friendly NPC lead the player through a place, one leg at a time.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AI;
class Collider;

// One leg of a lead: when the player stands in this volume, its NPC goes to movePosition and the
// next trigger of the chain appears; on arrival the NPC turns to the player and this one goes.
class MoveTrigger : public Component {
 public:
  WF_COMPONENT(MoveTrigger);
  WF_FIELD(Handle<AI>, npcToMove);
  WF_FIELD(ObjectHandle, movePosition);
  WF_FIELD(bool, runToGoal) = false;
  WF_FIELD(Handle<MoveTrigger>, nextMoveTrigger);
  WF_FIELD(bool, isStartingTrigger) = false;
  WF_FIELD(std::vector<SoundRef>, followSnds);
  WF_FIELD(float, followVol, range(0, 1)) = 0.7f;
  WF_STATE(bool, moved) = false;
  WF_STATE(bool, rotated) = false;

  void onStart() override;
  void onTriggerStay(Collider& other) override;
  void onUpdate() override;
};

}  // namespace wf

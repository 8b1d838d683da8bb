// Enemies and other NPC brains.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class NPCRegistry;

// An NPC's brain; the player reads its faction and follow settings through the use ray. It joins
// the level's registry when it starts and leaves it when its character dies.
class AI : public Component {
 public:
  WF_COMPONENT(AI);
  WF_FIELD(int, factionNum) = 2;
  WF_FIELD(bool, followOnUse) = false;
  WF_STATE(bool, playerIsBehind) = false;
  // The character's health as its CharacterDamage last left it (the player's backstab check
  // reads it here).
  WF_STATE(float, hitPoints) = 100;
  WF_STATE(int, commandsReceived) = 0;
  WF_STATE(Handle<NPCRegistry>, NPCRegistryComponent);

  void onStart() override;

  WF_OP(CommandNPC);
  void CommandNPC() { ++commandsReceived; }
};

}  // namespace wf

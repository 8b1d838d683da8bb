// How hits reach what they damage.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class FPSPlayer;

// On the lean collider (layer 20): hits there are unblockable hits on the player.
class LeanColliderDamage : public Component {
 public:
  WF_COMPONENT(LeanColliderDamage);
  WF_FIELD(Handle<FPSPlayer>, FPSPlayerComponent);

  void onStart() override;
  WF_OP(ApplyDamage);
  void ApplyDamage(float damage);
};

}  // namespace wf

// Impact effects of weapons.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class WeaponEffects : public Component {
 public:
  WF_COMPONENT(WeaponEffects);
  WF_FIELD(ObjectHandle, playerObj);
};

}  // namespace wf

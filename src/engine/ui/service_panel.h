// The root of an outside service's panel on screen (an ad or a native dialog): its buttons are
// bound to press(label), which hands the answer to the service system.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class ServicePanel : public Component {
 public:
  WF_COMPONENT(ServicePanel);
  WF_STATE(std::string, kind);  // "interstitial", "video" or "dialog"
  WF_STATE(int, dialog) = 0;    // dialogs: the native dialog's id

  WF_OP(press);
  void press(std::string label);
};

void registerServicePanel();

}  // namespace wf

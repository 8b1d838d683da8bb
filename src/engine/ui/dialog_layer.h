// The native dialogs on screen, drawn by the game's UI: each open dialog is a card with its
// title, message and named buttons over a dimmed backdrop that takes every touch; the last one
// opened is on top. The back key, or a tap on the backdrop, dismisses the top dialog; while any
// is open the game does not see the back key. Buttons are named "Dialog" + their label without
// blanks (DialogYes, DialogOk, DialogTermsandConditions) so scripted runs can tap them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/handle.h"

namespace wf {

class World;
class Input;
class NativeDialogs;

class DialogLayer {
 public:
  DialogLayer(World& world, Input& input, NativeDialogs& dialogs)
      : world_(world), input_(input), dialogs_(dialogs) {}

  // Late in the frame: the back key answers the dialog that was already up, then the cards
  // follow the open dialogs.
  void update();
  void press(int dialog, const std::string& label);

  static std::string buttonName(const std::string& label);

 private:
  struct Card {
    int dialog;
    std::uint64_t shownFrame;
    ObjectHandle root;
  };
  void sync();

  World& world_;
  Input& input_;
  NativeDialogs& dialogs_;
  std::vector<Card> cards_;
  std::uint64_t seenVersion_ = ~0ull;
};

}  // namespace wf

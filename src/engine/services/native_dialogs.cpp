/*
 * Keeps the open dialogs in the order they were shown and lets each be answered once: show() hands
 * out an id, and press() or dismiss() with that id closes the dialog and then runs its callback.
 */
#include "engine/services/native_dialogs.h"

#include <algorithm>

#include "engine/services/service_journal.h"

namespace wf {

int NativeDialogs::show(NativeDialog dialog) {
  int id = nextId_++;
  journal_.record("dialog", "show",
                  {{"dialog", id},
                   {"title", dialog.title},
                   {"message", dialog.message},
                   {"buttons", dialog.buttons}});
  open_.push_back({id, std::move(dialog)});
  ++version_;
  return id;
}

bool NativeDialogs::press(int id, const std::string& button) {
  auto it = std::find_if(open_.begin(), open_.end(), [&](const Open& o) { return o.id == id; });
  if (it == open_.end()) return false;
  const auto& buttons = it->dialog.buttons;
  // An unknown label changes nothing: the dialog stays open and the version stands still.
  if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) return false;
  // Closed before the callback runs: a callback may open the next dialog.
  auto callback = std::move(it->dialog.onButton);
  journal_.record("dialog", "button",
                  {{"dialog", id}, {"title", it->dialog.title}, {"button", button}});
  open_.erase(it);
  ++version_;
  if (callback) callback(button);
  return true;
}

bool NativeDialogs::dismiss(int id) {
  auto it = std::find_if(open_.begin(), open_.end(), [&](const Open& o) { return o.id == id; });
  if (it == open_.end()) return false;
  auto callback = std::move(it->dialog.onDismiss);
  // The title is read through `it`, so this has to come before the erase, which invalidates that
  // iterator.
  journal_.record("dialog", "dismiss", {{"dialog", id}, {"title", it->dialog.title}});
  open_.erase(it);
  ++version_;
  if (callback) callback();
  return true;
}

}  // namespace wf

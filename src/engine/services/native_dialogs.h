// The native dialogs of the platform, as a service: a dialog has a title, a message, named
// buttons and a dismiss listener. The dialog layer of the UI shows the open ones (the last opened
// on top) and reports the player's answer here; each answer closes its dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wf {

class ServiceJournal;

struct NativeDialog {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  std::function<void(const std::string& button)> onButton;
  std::function<void()> onDismiss;
};

class NativeDialogs {
 public:
  struct Open {
    int id;
    NativeDialog dialog;
  };

  explicit NativeDialogs(ServiceJournal& journal) : journal_(journal) {}

  int show(NativeDialog dialog);
  // The player pressed a button (by its label) or dismissed the dialog (back key, outside tap).
  // False when no open dialog has that id or that button.
  bool press(int id, const std::string& button);
  bool dismiss(int id);
  const std::vector<Open>& open() const { return open_; }
  // Counts every change, so a layer redraws only when something changed.
  std::uint64_t version() const { return version_; }

 private:
  ServiceJournal& journal_;
  std::vector<Open> open_;
  int nextId_ = 1;
  std::uint64_t version_ = 0;
};

}  // namespace wf

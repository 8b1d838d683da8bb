#include "engine/ui/dialog_layer.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/services/native_dialogs.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/service_panel.h"

namespace wf {
namespace {
constexpr int kDialogOrder = 900;  // over the game, under an ad
constexpr const char* kBackKey = "Escape";

// Breaks a message into lines of at most about `width` characters, at blanks.
std::string wrapped(const std::string& text, std::size_t width) {
  std::string out, line, word;
  auto flushWord = [&] {
    if (word.empty()) return;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      flushWord();
      if (c == '\n') {
        out += line + '\n';
        line.clear();
      }
    } else {
      word += c;
    }
  }
  flushWord();
  return out + line;
}
}  // namespace

std::string DialogLayer::buttonName(const std::string& label) {
  std::string name = "Dialog";
  for (char c : label) {
    if (c != ' ') name += c;
  }
  return name;
}

void DialogLayer::update() {
  // Only a dialog that was up before this frame hears this frame's back key: the key that
  // opened a dialog does not close it again.
  if (!cards_.empty() && input_.rawKeyDown(kBackKey)) {
    const Card& top = cards_.back();
    if (top.shownFrame < world_.clock().frameCount) dialogs_.dismiss(top.dialog);
  }
  sync();
}

void DialogLayer::press(int dialog, const std::string& label) {
  if (label == "dismiss") {
    dialogs_.dismiss(dialog);
  } else {
    dialogs_.press(dialog, label);
  }
  sync();
}

void DialogLayer::sync() {
  if (dialogs_.version() == seenVersion_) return;
  seenVersion_ = dialogs_.version();
  const auto& open = dialogs_.open();
  // Cards of closed dialogs go.
  std::erase_if(cards_, [&](const Card& c) {
    bool stillOpen = std::any_of(open.begin(), open.end(),
                                 [&](const NativeDialogs::Open& o) { return o.id == c.dialog; });
    if (!stillOpen) {
      if (SceneObject* root = c.root.get()) world_.destroy(*root);
    }
    return !stillOpen;
  });
  // New dialogs get a card, each above the ones before it.
  for (const NativeDialogs::Open& o : open) {
    bool shown =
        std::any_of(cards_.begin(), cards_.end(), [&](const Card& c) { return c.dialog == o.id; });
    if (shown) continue;
    SceneObject& root = addRect(world_, nullptr, "NativeDialog", {});
    world_.keepAcrossSceneLoads(root);
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = kDialogOrder + static_cast<int>(cards_.size());
    UiRect* rect = root.getComponent<UiRect>();
    rect->freesCursor = true;
    ServicePanel& panel = root.addComponent<ServicePanel>();
    panel.kind = "dialog";
    panel.dialog = o.id;
    // The game goes dark behind the card, and a tap outside the card dismisses, as on a phone.
    addImage(root, {0.02f, 0.03f, 0.04f, 0.9f});
    SceneObject& backdrop = addRect(world_, &root, "DialogBackdrop", {});
    addImage(backdrop, {0, 0, 0, 0});  // unseen, but takes the touches around the card
    backdrop.addComponent<Button>().onClick.add(
        {root.handle(), "ServicePanel", "press", Value(std::string("dismiss"))});

    const NativeDialog& d = o.dialog;
    SceneObject& card = addRect(world_, &root, "DialogCard",
                                {{0.5f, 0.5f}, {0.5f, 0.5f}, {-330, -135}, {330, 135}});
    addImage(card, {0.96f, 0.96f, 0.97f, 1});
    card.addComponent<Button>();  // a tap on the card itself does nothing, and dismisses nothing
    SceneObject& title =
        addRect(world_, &card, "DialogTitle", {{0, 1}, {1, 1}, {28, -70}, {-28, -16}});
    addText(title, d.title, 28, {0.1f, 0.1f, 0.12f, 1}, 3, true);
    SceneObject& message =
        addRect(world_, &card, "DialogMessage", {{0, 0}, {1, 1}, {28, 86}, {-28, -76}});
    addText(message, wrapped(d.message, 54), 19, {0.22f, 0.22f, 0.25f, 1}, 0);
    // Buttons right-aligned in a row, the first one rightmost as on the phone's dialogs.
    float right = -24;
    for (const std::string& label : d.buttons) {
      float width = std::max(110.0f, 16.0f * static_cast<float>(label.size()) + 36);
      addPanelButton(world_, card, root, buttonName(label), label,
                     {{1, 0}, {1, 0}, {right - width, 20}, {right, 70}}, {0.13f, 0.42f, 0.75f, 1});
      right -= width + 14;
    }
    cards_.push_back({o.id, world_.clock().frameCount, root.handle()});
  }
  input_.takeKey(kBackKey, !cards_.empty());
}

}  // namespace wf

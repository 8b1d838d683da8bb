// Builds the widgets of the outside services' panels in code: rectangles anchored in their
// parent (y up, as in content), images, texts and buttons bound to their panel's press(label).
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace wf {

struct Anchors {
  Vec2 min{0, 0}, max{1, 1};
  Vec2 offsetMin{0, 0}, offsetMax{0, 0};
};

SceneObject& addRect(World& world, SceneObject* parent, std::string name, const Anchors& a);
Image& addImage(SceneObject& o, Color color, std::string sprite = {});
Text& addText(SceneObject& o, std::string text, float size, Color color = {1, 1, 1, 1},
              int alignment = 4, bool bold = false);
// A button with a label, whose click presses `label` on the panel `root`.
SceneObject& addPanelButton(World& world, SceneObject& parent, SceneObject& root, std::string name,
                            std::string label, const Anchors& a, Color color);

}  // namespace wf

/*
 * Assembles panel widgets from scene objects: addRect() creates the object with its rectangle, and
 * the other helpers add components to it. addPanelButton() combines them into an image, a click
 * binding and a child text.
 */
#include "engine/ui/panel_builder.h"

#include "engine/core/event_list.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"

namespace wf {

SceneObject& addRect(World& world, SceneObject* parent, std::string name, const Anchors& a) {
  SceneObject& o = world.createObject(std::move(name), parent);
  UiRect& r = o.addComponent<UiRect>();
  r.anchorMin = a.min;
  r.anchorMax = a.max;
  r.offsetMin = a.offsetMin;
  r.offsetMax = a.offsetMax;
  return o;
}

Image& addImage(SceneObject& o, Color color, std::string sprite) {
  Image& img = o.addComponent<Image>();
  img.color = color;
  img.sprite.path = std::move(sprite);
  return img;
}

Text& addText(SceneObject& o, std::string text, float size, Color color, int alignment, bool bold) {
  Text& t = o.addComponent<Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.color = color;
  t.alignment = alignment;
  t.bold = bold;
  return t;
}

SceneObject& addPanelButton(World& world, SceneObject& parent, SceneObject& root, std::string name,
                            std::string label, const Anchors& a, Color color) {
  SceneObject& b = addRect(world, &parent, std::move(name), a);
  addImage(b, color);
  Button& button = b.addComponent<Button>();
  // The event goes to the ServicePanel on root, not to the button's direct parent. It must be
  // built before the label is moved into the text below.
  button.onClick.add({root.handle(), "ServicePanel", "press", Value(label)});
  // Default anchors span the whole parent with no offsets, so the label is centred over the
  // button.
  SceneObject& text = addRect(world, &b, "Label", {});
  addText(text, std::move(label), 24);
  return b;
}

}  // namespace wf

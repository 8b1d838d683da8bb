// Scene objects: a name, a tag, a layer, an active flag, a transform in a parent/child tree, and
// the components that give the object its behaviour.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/value.h"

namespace wf {

class World;
class SceneObject;

// Position, rotation and scale relative to the parent, and the tree of children in their order.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  SceneObject& object() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
  void setPositionAndRotation(Vec3 p, Quat q);
  // Both in one walk up the parents.
  void getPositionAndRotation(Vec3& p, Quat& q) const;

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  void translate(Vec3 worldOffset) { setPosition(position() + worldOffset); }
  void rotate(Vec3 localEulerDegrees) {
    setLocalRotation(localRotation_ * Quat::euler(localEulerDegrees));
  }
  void lookAt(Vec3 target, Vec3 up = Vec3::up());
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

  // Tree. keepWorldPose keeps where the object stands in the world; otherwise its local pose is
  // kept.
  SceneObject* parent() const { return parent_; }
  void setParent(SceneObject* newParent, bool keepWorldPose = true);
  std::size_t childCount() const { return children_.size(); }
  SceneObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<SceneObject*>& children() const { return children_; }
  std::size_t siblingIndex() const;
  void detachChildren();
  // "A/B/C" below this transform.
  SceneObject* find(std::string_view path) const;
  SceneObject& root() const;
  bool isChildOf(const SceneObject& ancestor) const;

  // Bumped on every change of this transform; lets servers notice moved objects cheaply.
  std::uint64_t version() const { return version_; }

 private:
  friend class World;
  friend class SceneObject;
  void changed();  // a new version, noted in the world's moved list when it keeps one
  void worldPose(Vec3& position, Quat& rotation, Vec3& scale) const;
  SceneObject* owner_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
  std::uint64_t version_ = 0;
  bool moveNoted_ = false;  // in the world's moved list
};

class SceneObject {
 public:
  SceneObject(World& world, SlotId id, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  World& world() const { return *world_; }
  SlotId id() const { return id_; }
  ObjectHandle handle() const { return ObjectHandle(id_); }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Components, in the order they were added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  // The same, appended to `out`: a caller that keeps its list allocates nothing once it is big
  // enough.
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  Component* getComponent(std::string_view className) const;
  template <class T>
  T& addComponent();
  Component* addComponent(std::string_view className);

  // Calls the operation on every component of this object that declares it.
  bool sendMessage(std::string_view op, const Value& arg = {});
  // The same on this object, then each parent in turn up to the root.
  bool sendMessageUpwards(std::string_view op, const Value& arg = {});

  // Path from the scene root, "Root/Child".
  std::string path() const;
  bool survivesSceneLoad() const { return survives_; }
  bool isBeingDestroyed() const { return destroyRequested_; }

 private:
  friend class World;
  friend class Transform;
  void refreshActiveInHierarchy(bool parentActive);

  World* world_;
  SlotId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set once the world has placed the object
  bool survives_ = false;
  bool destroyRequested_ = false;
  double destroyAt_ = -1;  // game time of a delayed destroy; -1 = none
  std::uint64_t creationSeq_ = 0;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace wf

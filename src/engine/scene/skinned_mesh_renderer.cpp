/*
 * Turns the poses of bone objects into the matrices that bend a skinned model. The model is cached
 * by its path, a skeleton of child objects is built from it when no root bone is set, and the
 * skin's joints are matched to objects by name. Each refresh then combines a bone's pose, taken
 * relative to this object, with its inverse bind matrix. A changed model path or root bone makes
 * the next refresh match the joints again before it computes anything.
 */
#include "engine/scene/skinned_mesh_renderer.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/live_list.h"

namespace wf {
namespace {

LiveList<SkinnedMeshRenderer>& liveRenderers() {
  static LiveList<SkinnedMeshRenderer> list;
  return list;
}

Affine localMatrix(const Transform& t) {
  return Affine::trs(t.localPosition(), t.localRotation(), t.localScale());
}

// `object`'s transform relative to `frame`: the chain of local poses up to it, or through the
// world when `frame` is not above `object`.
Affine relativeTo(const SceneObject& object, const SceneObject& frame) {
  Affine m = localMatrix(object.transform());
  const SceneObject* p = object.transform().parent();
  for (; p && p != &frame; p = p->transform().parent())
    m = localMatrix(p->transform()) * m;
  if (p == &frame) return m;
  // The walk ran out of parents without meeting frame, so m now holds object's world matrix. The
  // world matrix of frame is built the same way, and its inverse brings m into frame's space.
  Affine frameWorld = localMatrix(frame.transform());
  for (p = frame.transform().parent(); p; p = p->transform().parent())
    frameWorld = localMatrix(p->transform()) * frameWorld;
  return frameWorld.inverse() * m;
}

SceneObject* childNamed(const SceneObject& parent, const std::string& name) {
  for (SceneObject* c : parent.transform().children())
    if (c->name() == name) return c;
  return nullptr;
}

}  // namespace

std::vector<SkinnedMeshRenderer*> SkinnedMeshRenderer::allRenderers() {
  return liveRenderers().live();
}

void SkinnedMeshRenderer::onCreate() {
  // Bones come first, because the refresh looks for joints by name below rootBone, which
  // ensureBones may only now be setting.
  ensureBones();
  refreshPalette();
}

void SkinnedMeshRenderer::onEnable() {
  liveRenderers().add(*this);
}

void SkinnedMeshRenderer::onDisable() {
  liveRenderers().remove(*this);
}

const ModelData* SkinnedMeshRenderer::loadedModel() {
  if (model.path != loadedPath_) {
    // Remembered before the load is tried, so a model that fails to load is logged once and not
    // tried again until the path changes.
    loadedPath_ = model.path;
    data_.reset();
    skin_ = -1;
    // The joints were bound to the previous model's skin, so the next refresh has to bind them
    // afresh.
    bound_ = false;
    if (!model.path.empty()) {
      std::string error;
      data_ = cachedModel(contentFile(model.path), &error);
      if (!data_) log::error("SkinnedMeshRenderer on " + object().path() + ": " + error);
    }
    if (data_) {
      skin_ = data_->primarySkin();
      if (skin_ < 0) {
        log::error("SkinnedMeshRenderer on " + object().path() + ": " + model.path +
                   " has no skin");
      }
    }
  }
  return data_.get();
}

bool SkinnedMeshRenderer::ensureBones() {
  const ModelData* data = loadedModel();
  if (!data || skin_ < 0) return false;
  // An assigned root bone is accepted as it is, without checking that its children match the skin.
  // With createBones off the answer is also true, though no skeleton was made.
  if (rootBone || !createBones) return true;
  const ModelSkin& skin = data->skins[skin_];
  // The joints and every node above one, made parents first.
  std::vector<char> needed(data->nodes.size(), 0);
  // The climb stops at a node already marked, as its ancestors were marked with it. If joints 5
  // and 6 share parent 2, whose parent is 0, joint 5 marks 5, 2 and 0, and joint 6 marks only
  // itself.
  for (int joint : skin.joints)
    for (int n = joint; n >= 0 && !needed[n]; n = data->nodes[n].parent)
      needed[n] = 1;
  std::vector<SceneObject*> made(data->nodes.size(), nullptr);
  auto make = [&](auto& self, int n) -> SceneObject* {
    if (made[n]) return made[n];
    const ModelNode& node = data->nodes[n];
    SceneObject& parent = node.parent >= 0 ? *self(self, node.parent) : object();
    SceneObject* bone = childNamed(parent, node.name);
    if (!bone) {
      bone = &world().createObject(node.name, &parent);
      bone->setLayer(object().layer());
    }
    bone->transform().setLocalPosition(node.position);
    bone->transform().setLocalRotation(node.rotation);
    bone->transform().setLocalScale(node.scale);
    return made[n] = bone;
  };
  for (std::size_t n = 0; n < needed.size(); ++n)
    if (needed[n]) make(make, static_cast<int>(n));
  int top = skin.joints.front();
  while (data->nodes[top].parent >= 0)
    top = data->nodes[top].parent;
  rootBone = ObjectHandle(*made[top]);
  bound_ = false;
  return true;
}

void SkinnedMeshRenderer::bindJoints() {
  bound_ = true;
  boundRoot_ = rootBone;
  joints_.clear();
  order_.clear();
  const ModelData* data = data_.get();
  if (!data || skin_ < 0) {
    palette_.clear();
    return;
  }
  const ModelSkin& skin = data->skins[skin_];
  // Bones by name: the root bone itself and everything below it, nearest first.
  std::unordered_map<std::string, SceneObject*> byName;
  if (SceneObject* root = rootBone.get()) {
    std::vector<SceneObject*> queue{root};
    for (std::size_t i = 0; i < queue.size(); ++i) {
      // The queue runs breadth first and emplace keeps the first entry for a name, so of two bones
      // with one name the one nearer the root wins.
      byName.emplace(queue[i]->name(), queue[i]);
      for (SceneObject* c : queue[i]->transform().children())
        queue.push_back(c);
    }
  }
  std::unordered_map<const SceneObject*, int> jointOf;
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    Joint joint;
    const ModelNode& node = data->nodes[skin.joints[j]];
    if (auto it = byName.find(node.name); it != byName.end()) {
      joint.object = ObjectHandle(*it->second);
      jointOf.emplace(it->second, static_cast<int>(j));
    }
    joint.inverseBind = Affine::fromColumnMajor(skin.inverseBind[j]);
    joint.rest = nodeRestInModel(*data, skin.joints[j]);
    joints_.push_back(joint);
  }
  std::vector<int> depth(joints_.size(), 0);
  for (std::size_t j = 0; j < joints_.size(); ++j) {
    SceneObject* o = joints_[j].object.get();
    if (!o) continue;
    if (SceneObject* p = o->transform().parent()) {
      if (auto it = jointOf.find(p); it != jointOf.end()) joints_[j].parent = it->second;
    }
    for (const SceneObject* a = o->transform().parent(); a; a = a->transform().parent())
      ++depth[j];
  }
  order_.resize(joints_.size());
  for (std::size_t j = 0; j < order_.size(); ++j)
    order_[j] = j;
  // refreshPalette reads a parent's relative matrix in the same pass that writes it, so shallower
  // bones must come first. Depths of 3, 1 and 2 give the order 1, 2, 0. Joints without an object
  // keep depth 0.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
  relative_.assign(joints_.size(), Affine::identity());
  palette_.assign(joints_.size(), Affine::identity().columnMajor());
}

void SkinnedMeshRenderer::refreshPalette() {
  loadedModel();
  // Only a new model or a different root bone causes a new binding; renaming or adding objects
  // below the same root does not.
  if (!bound_ || !(boundRoot_ == rootBone)) bindJoints();
  for (std::size_t j : order_) {
    const Joint& joint = joints_[j];
    SceneObject* bone = joint.object.get();
    Affine& rel = relative_[j];
    if (!bone) {
      rel = joint.rest;
    } else if (joint.parent >= 0 &&
               bone->transform().parent() == joints_[joint.parent].object.get()) {
      rel = relative_[joint.parent] * localMatrix(bone->transform());
    } else {
      rel = relativeTo(*bone, object());
    }
    palette_[j] = (rel * joint.inverseBind).columnMajor();
  }
}

SceneObject* SkinnedMeshRenderer::jointObject(std::size_t joint) const {
  return joint < joints_.size() ? joints_[joint].object.get() : nullptr;
}

}  // namespace wf

/*
 * Connects model clip tracks to scene objects by name, then poses those objects from an animator's
 * layers. The binding step builds the bone list, the table from tracks to bones and the layer
 * masks, and it must run before poses can be applied. Applying samples the clips into scratch
 * arrays, blends layer by layer, and touches the transforms only at the end. Rising stamps mark
 * which scratch entries are current, so the arrays need no clearing between frames. The controller
 * is held by plain pointer and must outlive the binding.
 */
#include "engine/animation/bone_animation.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/core/object.h"

namespace wf {

// Emptying bones_ is enough to make apply do nothing; the scratch arrays keep their old size until
// bind assigns them again.
void BoneAnimation::clear() {
  controller_ = nullptr;
  bones_.clear();
  trackBones_.clear();
  inLayer_.clear();
  layerCount_ = 0;
}

void BoneAnimation::bind(const AnimatorController& controller, const SceneObject& root) {
  clear();
  controller_ = &controller;
  layerCount_ = controller.layers.size();
  // The controller is already recorded here, so boundTo answers true even though there are no
  // bones to drive.
  if (controller.modelClips.empty()) return;

  // The first object of each name below the root, nearest first.
  std::unordered_map<std::string, SceneObject*> byName;
  // The vector serves as a breadth-first queue, and emplace keeps the first entry for a name, so a
  // nearer object wins over a deeper namesake. The root itself is never entered.
  std::vector<const SceneObject*> queue{&root};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (SceneObject* child : queue[i]->transform().children()) {
      byName.emplace(child->name(), child);
      queue.push_back(child);
    }
  }

  std::unordered_map<const SceneObject*, int> boneIndex;
  for (const ModelClipRef& ref : controller.modelClips) {
    const ModelClip& clip = ref.get();
    std::vector<int> tracks;
    for (const NodeTrack& track : clip.tracks) {
      const ModelNode& node = ref.data->nodes[track.node];
      auto found = byName.find(node.name);
      if (found == byName.end()) {
        // The placeholder keeps this list in step with clip.tracks, which sampleClip walks by the
        // same index.
        tracks.push_back(-1);
        continue;
      }
      // Clips that key the same object share one bone index, which lets their poses blend. The
      // rest pose comes from the first clip that names it.
      auto [it, added] = boneIndex.emplace(found->second, static_cast<int>(bones_.size()));
      if (added) bones_.push_back({ObjectHandle(*found->second), restPose(node)});
      tracks.push_back(it->second);
    }
    trackBones_.push_back(std::move(tracks));
  }

  // A bone is in a masked layer when it or a bone above it (below the root) is named in the mask.
  inLayer_.assign(bones_.size() * layerCount_, 1);
  for (std::size_t l = 0; l < layerCount_; ++l) {
    const std::vector<std::string>& mask = controller.layers[l].mask;
    if (mask.empty()) continue;
    for (std::size_t b = 0; b < bones_.size(); ++b) {
      bool in = false;
      // Climbs from the bone towards the root, so naming an upper arm in the mask also lets in the
      // hand below it.
      for (const SceneObject* o = bones_[b].object.get(); o && o != &root && !in;
           o = o->transform().parent()) {
        in = std::find(mask.begin(), mask.end(), o->name()) != mask.end();
      }
      inLayer_[b * layerCount_ + l] = in ? 1 : 0;
    }
  }

  pose_.assign(bones_.size(), {});
  current_.assign(bones_.size(), {});
  next_.assign(bones_.size(), {});
  // Stamp 0 means never written, as apply raises the counter before using it.
  poseStamp_.assign(bones_.size(), 0);
  currentStamp_.assign(bones_.size(), 0);
  nextStamp_.assign(bones_.size(), 0);
  touched_.reserve(bones_.size());
  written_.reserve(bones_.size());
}

SceneObject* BoneAnimation::boneOf(int modelClip, int track) const {
  if (modelClip < 0 || static_cast<std::size_t>(modelClip) >= trackBones_.size()) return nullptr;
  const std::vector<int>& tracks = trackBones_[modelClip];
  if (track < 0 || static_cast<std::size_t>(track) >= tracks.size() || tracks[track] < 0)
    return nullptr;
  return bones_[tracks[track]].object.get();
}

void BoneAnimation::sampleClip(const ClipPlayback& clip, std::vector<BonePose>& out,
                               std::uint32_t stamp, std::vector<std::uint32_t>& stamps,
                               std::vector<int>& touched) {
  if (clip.modelClip < 0) return;
  const ModelClip& data = controller_->modelClips[clip.modelClip].get();
  const std::vector<int>& tracks = trackBones_[clip.modelClip];
  for (std::size_t t = 0; t < data.tracks.size(); ++t) {
    int b = tracks[t];
    if (b < 0) continue;
    // Starts from rest because sampleTrack leaves channels without keys untouched, and the slot
    // may hold an older pose.
    out[b] = bones_[b].rest;
    sampleTrack(data.tracks[t], clip.time, out[b]);
    stamps[b] = stamp;
    touched.push_back(b);
  }
}

void BoneAnimation::apply(const AnimatorState& state) {
  if (!controller_ || bones_.empty()) return;
  // Stamps taken later in this call are larger. If frame is 10, the first playing layer gets 11
  // and the next 12; a bone stamped 11 was posed this frame, one stamped 9 was not.
  const std::uint32_t frame = ++stamp_;
  written_.clear();
  const int layers = std::min(state.layerCount(), static_cast<int>(layerCount_));
  for (int l = 0; l < layers; ++l) {
    LayerPlayback play = state.layerPlayback(l);
    float weight = l == 0 ? 1.0f : play.weight;
    if (weight <= 0 || (play.current.modelClip < 0 && play.next.modelClip < 0)) continue;
    const std::uint32_t layerStamp = ++stamp_;
    touched_.clear();
    sampleClip(play.current, current_, layerStamp, currentStamp_, touched_);
    if (play.fading) sampleClip(play.next, next_, layerStamp, nextStamp_, touched_);
    for (int b : touched_) {
      // A bone keyed by both states is in the list twice; the first visit does the work.
      if (poseStamp_[b] == layerStamp || !inLayer_[b * layerCount_ + l]) continue;
      const BonePose& rest = bones_[b].rest;
      // A bone keyed by only one of the two states fades to or from its rest pose.
      BonePose value = currentStamp_[b] == layerStamp ? current_[b] : rest;
      if (play.fading) {
        value = blendPoses(value, nextStamp_[b] == layerStamp ? next_[b] : rest, play.fade);
      }
      bool posed = poseStamp_[b] >= frame;
      // The first layer to reach a bone blends from rest, so layer 1 alone at weight 0.5 moves it
      // halfway.
      pose_[b] = blendPoses(posed ? pose_[b] : rest, value, weight);
      if (!posed) written_.push_back(b);
      poseStamp_[b] = layerStamp;
    }
  }
  for (int b : written_) {
    SceneObject* o = bones_[b].object.get();
    // The handle can yield null, and such a bone is skipped.
    if (!o) continue;
    Transform& t = o->transform();
    t.setLocalPosition(pose_[b].position);
    t.setLocalRotation(pose_[b].rotation);
    t.setLocalScale(pose_[b].scale);
  }
}

}  // namespace wf

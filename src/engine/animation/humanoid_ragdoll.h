// The humanoid ragdoll: turns the mapped bones of a rig into physics bodies joined limb to limb.
// While the character lives the bodies are kinematic and follow the animated bones (hits still
// find them); once the ragdoll is switched on they fall under physics and the animator on the
// same object is switched off.
//
// Each bone gets, unless it already has one: a Rigidbody (its share of totalMass), a collider
// (boxes for hips, spine and chest, a sphere for the head, capsules along the limbs to the next
// bone, a box for each foot) and a CharacterJoint to the nearest mapped bone above it, with
// limits fit for that joint (elbows and knees are hinges about the figure's right).
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/animation/humanoid.h"
#include "engine/core/reflection.h"
#include "engine/physics/physics_components.h"

namespace wf {

class Animator;

// {"hips": "Hips", "spine": "Hips/Spine", ...}: paths below the ragdoll's object.
template <>
struct FieldCodec<HumanoidBoneMap> {
  static bool read(const Json& j, HumanoidBoneMap& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const HumanoidBoneMap& map);
};

class HumanoidRagdoll : public Component {
 public:
  WF_COMPONENT(HumanoidRagdoll);

  // ---- designer fields ----
  WF_FIELD(HumanoidBoneMap, bones);
  WF_FIELD(float, totalMass, range(0.1, 1e5)) = 70;
  WF_FIELD(float, thickness, range(0.1, 10)) = 1;  // scales the derived limb radii and trunk depth
  WF_FIELD(bool, buildOnCreate) = true;            // otherwise build() is called by code
  // ---- run-time state (dumped) ----
  WF_STATE(bool, ragdollActive) = false;
  WF_STATE(bool, built) = false;
  // Dumped as "bodies", parents before children.
  WF_STATE_AS("bodies", std::vector<Handle<Rigidbody>>, bodyList);

  void onCreate() override;

  // Once; bones that do not resolve are logged and left out. False when no bone resolved.
  WF_OP(build);
  bool build();
  // On: bodies simulated, the animator on this object off. Off: kinematic again, the animator
  // back on if this switched it off.
  WF_OP(setRagdollActive);
  void setRagdollActive(bool active);
  bool isRagdollActive() const { return ragdollActive; }

  const std::vector<Handle<Rigidbody>>& bodies() const { return bodyList; }
  SceneObject* bone(HumanBone bone) const;
  Rigidbody* body(HumanBone bone) const;
  // Nothing happens to kinematic bodies: switch the ragdoll on first.
  void addImpulse(HumanBone bone, Vec3 impulse);
  static void addImpulse(Rigidbody& body, Vec3 impulse);

  // dst takes src's local position and rotation, then each child of dst takes those of src's
  // child of the same name, all the way down; children without a namesake are left alone.
  static void copyTransformsRecurse(const Transform& src, Transform& dst);

 private:
  void buildBone(HumanBone bone, SceneObject& object, float mass);
  void ignoreSelfOverlaps();
  std::array<Handle<Rigidbody>, kHumanBoneCount> boneBodies_{};
  Handle<Animator> switchedOff_;
  bool overlapsIgnored_ = false;
};

}  // namespace wf

/*
 * Builds rigid bodies, colliders and joints on the mapped bones of a rig, then switches them
 * between kinematic and simulated. build() does its work once: it resolves the bones, sorts them
 * by depth and hands each to buildBone with its part of the mass. buildBone takes proportions from
 * kSetup, measures the rig in the pose it has at that moment, and records the body both by bone
 * and in bodyList. setRagdollActive builds first if needed, then walks bodyList. The codec for the
 * bone map, used to read and write it as JSON, is here too.
 */
#include "engine/animation/humanoid_ragdoll.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/animation/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/skinned_mesh_renderer.h"

namespace wf {

namespace {

// Chooses how buildBone sizes the collider: Trunk from the width across legs or arms, Head from
// the distance to the chest, Limb from its own length, Foot from the distance to its parent.
enum class Shape { Trunk, Head, Limb, Foot };

// Per bone: share of the body's mass, collider, the bone the limb reaches to (for its length),
// capsule radius as a fraction of that length, joint limits, and whether it is a hinge.
struct BoneSetup {
  // The sixteen shares add up to 0.974, not 1; build() divides by the sum of the bones it found,
  // so only the ratios matter.
  float massShare;
  Shape shape;
  // Empty for bones that end a chain; buildBone then takes direction and length from the parent
  // instead.
  std::optional<HumanBone> next;
  // Read for Shape::Limb only, so the other rows leave it 0.
  float radiusRatio;
  JointLimits limits;
  bool hinge;
};

using B = HumanBone;
// Knees bend backward and elbows forward, seen as turns about the figure's right.
constexpr std::array<BoneSetup, kHumanBoneCount> kSetup = {{
    {0.14f, Shape::Trunk, B::Spine, 0, {}, false},                            // hips
    {0.12f, Shape::Trunk, B::Chest, 0, {-20, 20, 20, 25}, false},             // spine
    {0.20f, Shape::Trunk, B::Head, 0, {-20, 20, 20, 25}, false},              // chest
    {0.08f, Shape::Head, std::nullopt, 0, {-40, 40, 30, 40}, false},          // head
    {0.03f, Shape::Limb, B::LeftLowerArm, 0.18f, {-45, 45, 80, 80}, false},   // left upper arm
    {0.02f, Shape::Limb, B::LeftHand, 0.17f, {-140, 0, 0, 0}, true},          // left lower arm
    {0.007f, Shape::Limb, std::nullopt, 0.25f, {-30, 30, 30, 60}, false},     // left hand
    {0.03f, Shape::Limb, B::RightLowerArm, 0.18f, {-45, 45, 80, 80}, false},  // right upper arm
    {0.02f, Shape::Limb, B::RightHand, 0.17f, {-140, 0, 0, 0}, true},         // right lower arm
    {0.007f, Shape::Limb, std::nullopt, 0.25f, {-30, 30, 30, 60}, false},     // right hand
    {0.10f, Shape::Limb, B::LeftLowerLeg, 0.17f, {-20, 20, 30, 70}, false},   // left upper leg
    {0.045f, Shape::Limb, B::LeftFoot, 0.14f, {0, 140, 0, 0}, true},          // left lower leg
    {0.015f, Shape::Foot, std::nullopt, 0, {-10, 10, 20, 35}, false},         // left foot
    {0.10f, Shape::Limb, B::RightLowerLeg, 0.17f, {-20, 20, 30, 70}, false},  // right upper leg
    {0.045f, Shape::Limb, B::RightFoot, 0.14f, {0, 140, 0, 0}, true},         // right lower leg
    {0.015f, Shape::Foot, std::nullopt, 0, {-10, 10, 20, 35}, false},         // right foot
}};

// Spin (rad/s) under which a lying limb counts as at rest.
constexpr float kRestingShiver = 4.0f;

// Rows are found by enum value alone, so kSetup must keep the order of HumanBone; a row out of
// place would give a bone another one's mass, shape and limits.
const BoneSetup& setupOf(HumanBone b) {
  return kSetup[static_cast<std::size_t>(b)];
}

// Index (0 x, 1 y, 2 z) of the largest component by size, leaving out `skip`. For (0.1, -0.9, 0.3)
// it is 1, and with skip 1 it is 2. Equal components go to the lower index.
int dominantAxis(Vec3 v, int skip = -1) {
  float a[3] = {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
  int best = skip == 0 ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    if (i != skip && a[i] > a[best]) best = i;
  return best;
}
// Returns a reference, so box sizes can be written by axis index; any index other than 0 or 1
// means z.
float& at(Vec3& v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// Counts ancestors up to the scene root, not up to the ragdoll. That is enough for sorting, where
// a child only has to come out deeper than its parent.
int depthOf(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.transform().parent(); p; p = p->transform().parent())
    ++d;
  return d;
}

// Boxes overlap when their centres are no further apart on each axis than the summed half sizes.
// Half sizes 0.1 and 0.15 on x reach 0.25, so centres 0.3 apart there are clear; touching boxes
// count as overlapping.
bool boundsOverlap(const Bounds& a, const Bounds& b) {
  Vec3 d = a.centre - b.centre;
  Vec3 e = a.extents + b.extents;
  return std::abs(d.x) <= e.x && std::abs(d.y) <= e.y && std::abs(d.z) <= e.z;
}

}  // namespace

bool FieldCodec<HumanoidBoneMap>::read(const Json& j, HumanoidBoneMap& out, ReadContext& ctx,
                                       const FieldInfo&) {
  if (!j.is_object()) {
    ctx.error("expected an object of bone names and paths, like {\"hips\": \"Hips\"}");
    return false;
  }
  // Filled aside and moved to `out` only when each entry was good, so a failed read leaves the old
  // map untouched. The loop carries on after a bad entry to report all of them in one go.
  HumanoidBoneMap map;
  bool ok = true;
  for (const auto& [key, value] : j.items()) {
    std::optional<HumanBone> bone = humanBoneFromName(key);
    if (!bone) {
      ctx.error("unknown humanoid bone \"" + key + "\"");
      ok = false;
    } else if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      ctx.error("humanoid bone \"" + key + "\" needs a non-empty path");
      ok = false;
    } else {
      map.set(*bone, value.get<std::string>());
    }
  }
  if (ok) out = std::move(map);
  return ok;
}

Json FieldCodec<HumanoidBoneMap>::write(const HumanoidBoneMap& map) {
  // Starts as an object so that an empty map is written as one too, the form read() demands.
  // Unmapped bones are left out, since read() rejects empty paths.
  Json j = Json::object();
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    auto bone = static_cast<HumanBone>(i);
    if (map.has(bone)) j[std::string(humanBoneName(bone))] = map.path(bone);
  }
  return j;
}

void HumanoidRagdoll::onCreate() {
  if (buildOnCreate) build();
}

// Looks the path up on each call, so the answer follows the present hierarchy; null when the bone
// is unmapped or nothing is found at its path.
SceneObject* HumanoidRagdoll::bone(HumanBone b) const {
  return bones.has(b) ? transform().find(bones.path(b)) : nullptr;
}

// Null until build() has given the bone a body, and for bones it left out.
Rigidbody* HumanoidRagdoll::body(HumanBone b) const {
  return boneBodies_[static_cast<std::size_t>(b)].get();
}

bool HumanoidRagdoll::build() {
  // Later calls only repeat the outcome. A build that found no bones is not tried again, because
  // the flag is set before the work.
  if (built) return !bodyList.empty();
  built = true;
  // A skinned model on this object may not have made its skeleton yet.
  for (SkinnedMeshRenderer* skin : object().getComponents<SkinnedMeshRenderer>())
    skin->ensureBones();
  struct Entry {
    HumanBone bone;
    SceneObject* object;
    int depth;
  };
  std::vector<Entry> entries;
  float shares = 0;
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    auto b = static_cast<HumanBone>(i);
    if (!bones.has(b)) continue;
    SceneObject* o = bone(b);
    if (!o) {
      log::error(object().path() + ": HumanoidRagdoll: bone \"" + std::string(humanBoneName(b)) +
                 "\" has no object at \"" + bones.path(b) + "\"");
      continue;
    }
    entries.push_back({b, o, depthOf(*o)});
    // Only bones that were found count, so the mass of a missing one is spread over the rest. With
    // all sixteen and a totalMass of 70 the hips get 70 * 0.14 / 0.974, about 10.1. With no bones
    // the sum stays 0, but then the loop that divides by it never runs.
    shares += setupOf(b).massShare;
  }
  // Parents get their bodies first, so their poses are written back before their children's.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
  // The depth order also serves the joints: buildBone looks for the parent among bodies already
  // recorded, so a child built first would stay unjoined.
  for (const Entry& e : entries)
    buildBone(e.bone, *e.object, totalMass * setupOf(e.bone).massShare / shares);
  return !bodyList.empty();
}

void HumanoidRagdoll::buildBone(HumanBone b, SceneObject& o, float mass) {
  const BoneSetup& s = setupOf(b);
  const Transform& t = o.transform();
  const Transform& root = transform();
  // Position of another bone in this bone's own space, where collider sizes and centres are given;
  // empty when that bone does not resolve.
  auto local = [&](HumanBone other) -> std::optional<Vec3> {
    SceneObject* x = bone(other);
    if (!x) return std::nullopt;
    return t.inverseTransformPoint(x->transform().position());
  };
  // Rig bones may have their axes turned any way, so the figure's up, right and forward are
  // brought into the bone's frame before use.
  auto localDir = [&](Vec3 worldDir) { return t.inverseTransformDirection(worldDir).normalized(); };
  // Width of the figure across a pair of bones (legs, arms) at this bone.
  auto span = [&](HumanBone left, HumanBone right) -> std::optional<float> {
    SceneObject* l = bone(left);
    SceneObject* r = bone(right);
    if (!l || !r) return std::nullopt;
    return distance(l->transform().position(), r->transform().position());
  };

  // A Rigidbody already on the bone keeps its own mass, though its share was still counted in the
  // sum.
  Rigidbody* rb = o.getComponent<Rigidbody>();
  if (!rb) {
    rb = &o.addComponent<Rigidbody>();
    rb->setMass(mass);
  }
  // Also applies to a body that was there before, so the whole figure follows the animation until
  // setRagdollActive frees it.
  rb->setKinematic(true);

  // The way the bone points (to the next bone, else on from its parent bone) and its length.
  Vec3 along = localDir(root.up());
  // Together with the figure's up, this stands when nothing can be measured: a chest without a
  // mapped head is 0.2 long, since a bone that names a next one does not fall back to its parent.
  float length = 0.2f;
  if (s.next) {
    if (auto c = local(*s.next)) {
      along = c->normalized();
      length = c->length();
    }
  } else if (SceneObject* p = o.transform().parent()) {
    Vec3 d = t.position() - p->transform().position();
    // A bone sitting on its parent gives no usable direction, so the defaults stay.
    if (d.length() > 1e-4f) {
      along = localDir(d);
      // The distance is in world units and is divided by the scale to become a local length. A
      // hand 0.25 from its parent gets 0.15 at scale 1 and 0.3 at scale 0.5.
      length = 0.6f * d.length() / std::max(1e-4f, t.lossyScale().x);
    }
  }

  // A collider already on the bone replaces the derived one; the joint below is made either way.
  if (!o.getComponent<Collider>()) {
    Vec3 right = localDir(root.right());
    Vec3 forward = localDir(root.forward());
    switch (s.shape) {
      case Shape::Trunk: {
        // Kept when the pair of bones to measure across is not complete. The chest uses the arms,
        // hips and spine the legs: upper legs 0.2 apart give a width of 0.32 and, at thickness 1,
        // a depth of 0.192.
        float width = 0.3f;
        if (b == B::Chest) {
          if (auto w = span(B::LeftUpperArm, B::RightUpperArm)) width = 0.75f * *w;
        } else if (auto w = span(B::LeftUpperLeg, B::RightUpperLeg)) {
          width = 1.6f * *w;
        }
        int k = dominantAxis(along);
        // The next bone may lie on the negative side of the axis, so lo and hi are measured toward
        // it and the sign is put back in the centre.
        float sign = at(along, k) < 0 ? -1.0f : 1.0f;
        float lo = 0, hi = length;
        // The pelvis reaches down to where the legs hang from.
        if (b == B::Hips)
          if (auto leg = local(B::LeftUpperLeg)) lo = std::min(0.0f, at(*leg, k) * sign);
        // Skipping k keeps width and length on different axes. The indices 0, 1 and 2 add up to 3,
        // so 3 - k - w is the axis left over.
        int w = dominantAxis(right, k);
        int dpt = 3 - k - w;
        Vec3 size, centre;
        at(size, k) = std::max(0.02f, hi - lo);
        at(size, w) = width;
        at(size, dpt) = 0.6f * width * thickness;
        // Example with the spine at -0.15 and the leg at 0.08 on axis k: sign is -1, lo -0.08 and
        // hi 0.15, so the size is 0.23 and the centre -0.035, which spans -0.15 to 0.08.
        at(centre, k) = sign * 0.5f * (lo + hi);
        auto& box = o.addComponent<BoxCollider>();
        box.size = size;
        box.center = centre;
        box.refreshShape();
        break;
      }
      case Shape::Head: {
        float radius = 0.1f;
        if (SceneObject* chest = bone(B::Chest))
          radius = 0.35f * distance(chest->transform().position(), t.position());
        auto& sphere = o.addComponent<SphereCollider>();
        sphere.radius = radius * thickness;
        // Moved out by one radius, so the sphere starts at the bone's origin and lies beyond it
        // instead of around it.
        sphere.center = along * sphere.radius;
        sphere.refreshShape();
        break;
      }
      case Shape::Limb: {
        // The cap keeps a high thickness from making the capsule wider than long. A length of 0.3
        // with ratio 0.17 gives 0.051; at thickness 10 that would be 0.51 and is cut to 0.135.
        float radius = std::min(s.radiusRatio * length * thickness, 0.45f * length);
        auto& capsule = o.addComponent<CapsuleCollider>();
        capsule.radius = radius;
        capsule.height = std::max(length, 2 * radius + 0.01f);
        capsule.direction = dominantAxis(along);
        capsule.center = along * (0.5f * length);
        capsule.refreshShape();
        break;
      }
      case Shape::Foot: {
        // Sized from the shin: ankle height, foot length and width.
        float shin = 0.4f;
        if (SceneObject* p = o.transform().parent())
          shin = distance(p->transform().position(), t.position());
        // A shin of 0.4 gives a height of 0.088, a length of 0.24 and, at thickness 1, a width of
        // 0.1.
        float h = 0.22f * shin, len = 0.6f * shin, width = 0.25f * shin * thickness;
        int k = dominantAxis(along);
        int f = dominantAxis(forward, k);
        Vec3 size, centre;
        at(size, k) = h;
        at(size, f) = len;
        at(size, 3 - k - f) = width;
        // Shifted forward by a quarter of the length, so three quarters lie in front of the ankle
        // and one quarter behind: 0.18 and 0.06 for a length of 0.24.
        centre = along * (0.5f * h) + forward * (0.25f * len);
        auto& box = o.addComponent<BoxCollider>();
        box.size = size;
        box.center = centre;
        box.refreshShape();
        break;
      }
    }
  }

  // Joined to the nearest mapped bone above it.
  Rigidbody* parentBody = nullptr;
  // Unmapped transforms in between are stepped over, so a head under an unmapped neck joins the
  // chest. The walk ends before the ragdoll's own object.
  for (SceneObject* p = o.transform().parent(); p && p != &object() && !parentBody;
       p = p->transform().parent()) {
    for (std::size_t i = 0; i < kHumanBoneCount; ++i)
      if (boneBodies_[i] && &boneBodies_[i]->object() == p) parentBody = boneBodies_[i].get();
  }
  if (parentBody && !o.getComponent<CharacterJoint>()) {
    auto& joint = o.addComponent<CharacterJoint>();
    joint.anchor = {};
    // A hinge turns its twist axis to the figure's right, so the twist limits become the bend and
    // the zero swing limits lock the rest. Other joints twist along the bone.
    if (s.hinge) {
      joint.axis = localDir(root.right());
      joint.swingAxis = along;
    } else {
      joint.axis = along;
      joint.swingAxis = localDir(root.forward());
    }
    // Limits and axes are set before setConnectedBody, which may make the joint on the spot.
    joint.lowTwistLimit = s.limits.lowTwist;
    joint.highTwistLimit = s.limits.highTwist;
    joint.swing1Limit = s.limits.swing1;
    joint.swing2Limit = s.limits.swing2;
    joint.setConnectedBody(parentBody);  // made now when both bodies already exist
  }
  boneBodies_[static_cast<std::size_t>(b)] = Handle<Rigidbody>(rb);
  bodyList.push_back(Handle<Rigidbody>(rb));
}

void HumanoidRagdoll::ignoreSelfOverlaps() {
  // Limbs that already overlap where the ragdoll starts would be thrown apart; joined pairs
  // never collide anyway.
  PhysicsSystem* physics = physicsWorld();
  // Without a physics world the flag stays unset, so a later switch-on tries again. Once done, the
  // pairs are not worked out anew for another pose.
  if (!physics || overlapsIgnored_) return;
  overlapsIgnored_ = true;
  std::vector<Collider*> colliders;
  for (const Handle<Rigidbody>& h : bodyList)
    if (Rigidbody* rb = h.get())
      for (Collider* c : rb->object().getComponents<Collider>())
        if (c->serverCollider().valid() && !c->isTrigger) colliders.push_back(c);
  PhysicsServer& server = physics->server();
  for (std::size_t i = 0; i < colliders.size(); ++i)
    for (std::size_t k = i + 1; k < colliders.size(); ++k)
      if (boundsOverlap(colliders[i]->bounds(), colliders[k]->bounds()))
        server.ignoreCollision(colliders[i]->serverCollider(), colliders[k]->serverCollider());
}

void HumanoidRagdoll::setRagdollActive(bool active) {
  if (!built) build();
  // Repeating the present state does nothing, so bodies are not woken twice and the remembered
  // animator is not lost.
  if (active == ragdollActive) return;
  ragdollActive = active;
  if (active) {
    // Comes before any body turns dynamic, so the overlapping pairs are already ignored when
    // simulation takes over.
    ignoreSelfOverlaps();
    // Only an animator that was enabled is remembered, so switching the ragdoll off does not start
    // one that other code had disabled.
    if (Animator* a = getComponent<Animator>(); a && a->enabled()) {
      a->setEnabled(false);
      switchedOff_ = Handle<Animator>(a);
    }
  }
  PhysicsSystem* physics = physicsWorld();
  for (const Handle<Rigidbody>& h : bodyList) {
    if (Rigidbody* rb = h.get()) {
      rb->setKinematic(!active);
      if (!active) continue;
      rb->wakeUp();
      // Light limbs held by stiff joints keep a small shiver on the ground (1-3 rad/s at
      // almost no speed), which would keep the whole body awake and solved every step.
      if (physics) physics->server().setSleepThresholds(rb->serverBody(), 0.8f, kRestingShiver);
    }
  }
  if (!active) {
    if (Animator* a = switchedOff_.get()) a->setEnabled(true);
    switchedOff_.reset();
  }
}

void HumanoidRagdoll::addImpulse(HumanBone b, Vec3 impulse) {
  // A bone without a body is passed over silently.
  if (Rigidbody* rb = body(b)) addImpulse(*rb, impulse);
}

void HumanoidRagdoll::addImpulse(Rigidbody& rb, Vec3 impulse) {
  rb.addForce(impulse, ForceMode::Impulse);
}

void HumanoidRagdoll::copyTransformsRecurse(const Transform& src, Transform& dst) {
  dst.setLocalPosition(src.localPosition());
  dst.setLocalRotation(src.localRotation());
  // Matching goes by name, not by position in the list, so the two hierarchies may differ in order
  // and extra children. The first source child of that name wins; scale is not copied.
  for (SceneObject* d : dst.children()) {
    for (SceneObject* s : src.children()) {
      if (s->name() == d->name()) {
        copyTransformsRecurse(s->transform(), d->transform());
        break;
      }
    }
  }
}

}  // namespace wf

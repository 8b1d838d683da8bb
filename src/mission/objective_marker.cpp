/*
 * Keeps a screen marker on the mission's current goal and a label with its distance in metres.
 * currentObjective picks the goal afresh at every call: standing enemies first, then a jeep, then
 * the nearest pickup the mission laid out. onLateUpdate passes it the camera's position, turns the
 * point it gets into the camera's frame, projects it into canvas units and moves the marker there,
 * or to the edge of the screen when the point lies outside the view.
 */
#include "mission/objective_marker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/damage.h"
#include "combat/enemies.h"
#include "engine/core/world.h"
#include "engine/scene/scene_components.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "mission/level_model_handler.h"
#include "mission/props.h"

namespace wf {
namespace {

// The things a mission leaves on the ground for the player to take.
constexpr const char* kPickupClasses[] = {"AmmoPickup", "WeaponPickup", "HealthPickup",
                                          "FoodPickup", "DrinkPickup"};

// A character without an AI component is not counted, and neither is one of faction 1.
bool standingEnemy(const CharacterDamage& d) {
  const AI* ai = d.object().getComponent<AI>();
  return d.hitPoints > 0 && ai && ai->factionNum != 1;
}

}  // namespace

// The order of the three searches is a ranking: a standing enemy however far off outranks a jeep
// close by, and a jeep outranks a pickup. Returns nothing when all three find nothing.
std::optional<ObjectiveMarker::Objective> ObjectiveMarker::currentObjective(World& world,
                                                                            Vec3 from) {
  // The nearest standing enemy names the group; the mark goes to the group's centre.
  const CharacterDamage* nearest = nullptr;
  float best = 1e30f;
  for (Component* c : world.liveComponents<CharacterDamage>()) {
    auto& d = static_cast<CharacterDamage&>(*c);
    if (!standingEnemy(d)) continue;
    const float dist = wf::distance(from, d.object().transform().position());
    if (dist < best) {
      best = dist;
      nearest = &d;
    }
  }
  if (nearest) {
    const ObjectHandle who = nearest->object().handle();
    const SceneObject* group = nearest->object().transform().parent();
    if (!group) return Objective{nearest->object().transform().position(), who};
    Vec3 sum{};
    int n = 0;
    for (const SceneObject* member : group->transform().children()) {
      const auto* d = member->getComponent<CharacterDamage>();
      // Only active, standing members weigh in the mean: two at x 0 and 10 give 5, and once one
      // falls the mark moves to the other.
      if (!member->activeInHierarchy() || !d || !standingEnemy(*d)) continue;
      sum += member->transform().position();
      ++n;
    }
    return Objective{n ? sum / static_cast<float>(n) : nearest->object().transform().position(),
                     who};
  }
  for (Component* c : world.liveComponents<JeepNavMeshScript>()) {
    auto& jeep = static_cast<JeepNavMeshScript&>(*c);
    if (jeep.ChangeNavMesh == 0)
      return Objective{jeep.object().transform().position(), jeep.object().handle()};
  }
  std::optional<Objective> pickup;
  best = 1e30f;
  // What the mission laid out, not what fell from the fallen: a dropped gun lies outside the
  // mission's content.
  const LevelModel_Handler* script = LevelModel_Handler::LMH.get();
  const SceneObject* content = script ? &script->object() : nullptr;
  for (const char* kind : kPickupClasses) {
    const ClassInfo* info = ClassRegistry::global().find(kind);
    if (!info) continue;
    for (Component* c : world.liveComponents(*info)) {
      // Without a mission script there is no content to test against, and every live pickup
      // qualifies.
      if (content && !c->object().transform().isChildOf(*content)) continue;
      const Vec3 p = c->object().transform().position();
      if (wf::distance(from, p) < best) {
        best = wf::distance(from, p);
        pickup = Objective{p, c->object().handle()};
      }
    }
  }
  return pickup;
}

void ObjectiveMarker::onLateUpdate() {
  Camera* camera = Camera::main();
  UiSystem* ui = UiSystem::current();
  Image* mark = markImage.get();
  Text* label = distanceText.get();
  auto* rect = getComponent<UiRect>();
  const Vec3 eye = camera ? camera->transform().position() : Vec3{};
  // Dialogs, the pause screen and the end screens slow or stop the world: the mark steps aside
  // for them.
  const bool playing = time().timeScale >= 0.5f;
  std::optional<Objective> goal = camera && playing ? currentObjective(world(), eye) : std::nullopt;
  hasTarget = goal.has_value();
  if (mark) mark->color.a = hasTarget ? 0.9f : 0.0f;
  if (!hasTarget) targetObject = {};
  if (!hasTarget || !rect || !ui) {
    // -1 stands for an empty label, so the text is cleared once and is rebuilt when a goal
    // returns.
    if (label && shownMetres != -1) label->text.clear();
    shownMetres = -1;
    return;
  }
  target = goal->point + Vec3{0, heightAbove, 0};
  targetObject = goal->object;
  distance = wf::distance(eye, goal->point);
  const int metres = static_cast<int>(std::lround(distance));
  if (label && metres != shownMetres) label->text = std::to_string(metres) + " m";
  shownMetres = metres;

  // Into the camera's frame: +x right, +y up, +z ahead.
  const Vec3 local = camera->transform().rotation().inverse() * (target - eye);
  const Vec2 screen = ui->screenSize();
  // Canvas units: the canvas scales its reference height to the screen's.
  float reference = 720;
  for (const SceneObject* o = &object(); o; o = o->transform().parent()) {
    if (const auto* canvas = o->getComponent<Canvas>()) {
      reference = canvas->referenceResolution.y > 0 ? canvas->referenceResolution.y : reference;
      break;
    }
  }
  const float scale = screen.y > 0 ? screen.y / reference : 1.0f;
  // A 1920 by 1080 screen with a reference height of 720 has scale 1.5 and a half size of 640 by
  // 360.
  const Vec2 half{screen.x / scale * 0.5f, reference * 0.5f};
  const float tanHalf = std::tan(camera->fieldOfView * 0.5f * 3.14159265f / 180.0f);
  const float aspect = screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
  Vec2 at{0, 0};
  onScreen = false;
  if (local.z > 0.1f) {
    // The field of view is vertical, so only x is also divided by the aspect. At 90 degrees and a
    // half height of 360, a point 5 up and 10 ahead lands 180 above the centre.
    at = {local.x / (local.z * tanHalf * aspect) * half.x, local.y / (local.z * tanHalf) * half.y};
    onScreen = std::fabs(at.x) <= half.x - edgeMargin && std::fabs(at.y) <= half.y - edgeMargin;
  }
  if (!onScreen) {
    // Off the screen or behind: on the edge, in the direction to turn.
    Vec2 dir{local.x, local.z > 0.1f ? local.y : std::min(local.y, 0.0f)};
    // A point straight behind, with no sideways part, leaves no direction, so the mark goes to the
    // bottom edge.
    if (std::fabs(dir.x) < 1e-4f && std::fabs(dir.y) < 1e-4f) dir = {0, -1};
    // The smaller factor stops at the first border reached. With half 640 by 360, a margin of 40
    // and direction (2, 1), the factors are 300 and 320, so the mark lands at (600, 300).
    const float sx = (half.x - edgeMargin) / std::max(std::fabs(dir.x), 1e-4f);
    const float sy = (half.y - edgeMargin) / std::max(std::fabs(dir.y), 1e-4f);
    const float s = std::min(sx, sy);
    at = {dir.x * s, dir.y * s};
  }
  const Vec2 size = rect->offsetMax - rect->offsetMin;
  rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
  rect->offsetMin = at - size * 0.5f;
  rect->offsetMax = at + size * 0.5f;
}

}  // namespace wf

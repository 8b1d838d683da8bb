#include "app/player_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "combat/damage.h"
#include "combat/enemies.h"
#include "combat/weapons.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/runtime/engine.h"
#include "mission/objective_marker.h"
#include "mission/props.h"
#include "player/fps_player.h"
#include "player/input_control.h"

namespace wf {
namespace {

constexpr const char* kSource = "bot";
constexpr int kTapPointer = 900;  // one finger of its own, apart from the mouse and touches
constexpr float kDegrees = 57.2957795f;
constexpr int kEndScreenFrames = 90;  // frames on the last end screen before quitting
constexpr float kFireRange = 40;      // metres: the bot holds its fire beyond this

// The friends of the player are faction 1; soldiers, gangs and wild animals are the rest.
bool hostile(const SceneObject& o) {
  const AI* ai = o.getComponent<AI>();
  return ai && ai->factionNum != 1;
}

float yawOf(Vec3 d) {
  return std::atan2(d.x, d.z) * kDegrees;
}
float pitchOf(Vec3 d) {
  return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegrees;
}
// Where the view points, the gun's kick included: what the player sees over the sights.
float viewYaw(const SmoothMouseLook& look) {
  return look.rotationX + look.recoilX;
}
float viewPitch(const SmoothMouseLook& look) {
  return look.rotationY + look.recoilY;
}
float flatDistance(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

void PlayerBot::afterSceneChange() {
  path_.clear();
  enemyHealth_.clear();
  playerHealth_ = -1;
  lastBullets_ = -1;
  inMission_ = false;
}

void PlayerBot::hold(const char* button) {
  engine_.input().setButtonSource(button, kSource, true);
  held_.emplace_back(button);
}

void PlayerBot::releaseTap() {
  if (tapPointer_ < 0) return;
  engine_.pointers().pointerUp(tapPointer_, tapPoint_);
  tapPointer_ = -1;
}

bool PlayerBot::tap(const std::string& name) {
  if (tapWait_ > 0) return false;
  SceneObject* target = engine_.world().findObject(name);
  PointerRouter* router = engine_.pointers().router();
  if (!target || !router) return false;
  std::optional<Vec2> at = router->tapPoint(*target);
  if (!at) return false;
  tapPointer_ = kTapPointer;
  tapPoint_ = *at;
  engine_.pointers().pointerDown(tapPointer_, tapPoint_);
  tapWait_ = 0.6f;
  return true;
}

bool PlayerBot::handleScreens() {
  World& world = engine_.world();
  if (inMission_ && !goingHome_) {
    const bool complete = world.findObject("CompleteScreen") != nullptr;
    const bool failed = world.findObject("FailedScreen") != nullptr;
    if (complete || failed) {
      report_.result = complete ? "complete" : "failed";
      report_.gameTime = world.clock().time - missionStart_;
      allComplete_ = allComplete_ && complete;
      ++roundsPlayed_;
      std::printf("%s\n", reportLine().c_str());
      std::fflush(stdout);
      if (roundsPlayed_ >= rounds_) {
        // A player reads the end screen before leaving: its coins count up over a moment.
        finished_ = true;
        quitIn_ = kEndScreenFrames;
        return true;
      }
      goingHome_ = true;
    }
  }
  // Dialogs and ads first: they stop the world until they are answered. A player out of time
  // takes the offer of a video for more, and closes an ad once it lets them.
  for (const char* button : {"OkButton", "OkB", "TermsOk", "SkipCutScene", "AdClose", "VideoClose",
                             "WatchVideoButton"}) {
    if (world.findObject(button)) return tap(button);
  }
  if (goingHome_) {
    for (const char* button : {"CompleteHomeButton", "FailedHomeButton"}) {
      if (world.findObject(button)) return tap(button);
    }
    return true;  // the end screen is still coming up
  }
  if (!inMission_) {
    const std::string level = "LevelButton" + std::to_string(mission_ - 1);
    if (world.findObject(level) && tap(level)) {
      levelTapped_ = std::chrono::steady_clock::now();
      return true;
    }
    if (world.findObject("PlayButton")) return tap("PlayButton");
  }
  return false;
}

void PlayerBot::beforeFrame() {
  releaseTap();
  for (const std::string& b : held_)
    engine_.input().setButtonSource(b, kSource, false);
  held_.clear();
  for (const char* axis : {"Mouse X", "Mouse Y"})
    engine_.input().setAxisSource(axis, kSource, 0, false);
  const Time& clock = engine_.world().clock();
  if (finished_) {
    // Counted in frames: an ad over the end screen holds the game's clocks, never the frames.
    if (quitIn_ > 0 && --quitIn_ == 0) engine_.requestQuit(allComplete_ ? 0 : 4);
    return;
  }
  tapWait_ = std::max(0.0f, tapWait_ - static_cast<float>(clock.unscaledDeltaTime));

  SceneObject* player = engine_.world().findObject("Player");
  // Home from a finished round: the next one starts from the menu.
  if (goingHome_ && !player) {
    goingHome_ = false;
    inMission_ = false;
  }
  if (player && player->getComponent<FPSPlayer>() && !inMission_) {
    inMission_ = true;
    report_ = BotReport{};
    missionStart_ = clock.time;
    report_.firstFrame = clock.frameCount;
    if (levelTapped_) {
      report_.loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                 *levelTapped_)
                           .count();
    }
  }
  if (handleScreens()) return;
  if (inMission_ && clock.timeScale > 0.5f) play(static_cast<float>(clock.unscaledDeltaTime));
}

void PlayerBot::keepScore() {
  World& world = engine_.world();
  const bool firing = fireFrames_ > 0;
  for (Component* c : world.liveComponents<CharacterDamage>()) {
    auto& d = static_cast<CharacterDamage&>(*c);
    if (!hostile(d.object())) continue;
    ObjectHandle h = d.object().handle();
    auto it = std::find_if(enemyHealth_.begin(), enemyHealth_.end(),
                           [&](const auto& e) { return e.first == h; });
    if (it == enemyHealth_.end()) {
      enemyHealth_.emplace_back(h, d.hitPoints);
      continue;
    }
    if (d.hitPoints < it->second && firing) {
      ++report_.hits;
      if (d.hitPoints <= 0 && it->second > 0) ++report_.kills;
    }
    it->second = d.hitPoints;
  }
  if (SceneObject* p = world.findObject("Player")) {
    if (auto* fp = p->getComponent<FPSPlayer>()) {
      if (playerHealth_ >= 0 && fp->hitPoints < playerHealth_)
        report_.damageTaken += playerHealth_ - fp->hitPoints;
      playerHealth_ = fp->hitPoints;
    }
  }
}

bool PlayerBot::inSight(Vec3 eye, Vec3 point, const SceneObject& target) const {
  Vec3 d = point - eye;
  const float length = d.length();
  if (length < 0.01f) return true;
  const SceneObject* player = engine_.world().findObject("Player");
  const uint32_t mask = player ? ~layerBit(player->layer()) : kAllLayers;
  std::optional<PhysicsHit> hit = Physics::raycast(eye, d, length + 0.5f, mask);
  if (!hit) return true;
  const SceneObject* o = hit->object.get();
  return o && (o == &target || o->transform().isChildOf(target));
}

// The aim point a player picks: the chest (the highest part that takes plain damage), where the
// body's parts say it is.
static Vec3 aimPoint(const SceneObject& target) {
  std::optional<Vec3> chest;
  for (LocationDamage* part : target.getComponentsInChildren<LocationDamage>()) {
    const Vec3 p = part->object().transform().position();
    if (part->damageMultiplier == 1.0f && (!chest || p.y > chest->y)) chest = p;
  }
  if (chest) return *chest;
  const bool animal = target.getComponent<AI>() && target.getComponent<AI>()->factionNum == 3;
  return target.transform().position() + Vec3{0, animal ? 0.5f : 1.2f, 0};
}

SceneObject* PlayerBot::chooseEnemy(Vec3 eye, bool& visible) {
  SceneObject* best = nullptr;
  float bestScore = 1e30f;
  visible = false;
  for (Component* c : engine_.world().liveComponents<CharacterDamage>()) {
    auto& d = static_cast<CharacterDamage&>(*c);
    SceneObject& o = d.object();
    if (d.hitPoints <= 0 || !hostile(o)) continue;
    const float dist = distance(eye, o.transform().position());
    const bool seen = dist < 80 && inSight(eye, aimPoint(o), o);
    // One in sight comes first; among the rest, the nearest.
    const float score = dist - (seen ? 1000.0f : 0.0f);
    if (score < bestScore) {
      bestScore = score;
      best = &o;
      visible = seen;
    }
  }
  return best;
}

void PlayerBot::lookAt(Vec3 eye, Vec3 point, float) {
  SceneObject* cameraRoot = engine_.world().findObject("CameraParent");
  SmoothMouseLook* look = cameraRoot ? cameraRoot->getComponent<SmoothMouseLook>() : nullptr;
  if (!look || look->sensitivityAmt <= 0) return;
  const Vec3 d = point - eye;
  const float scale = std::max(0.05f, static_cast<float>(engine_.world().clock().timeScale));
  const float perUnit = look->sensitivityAmt * scale;
  // Half the error each frame, at most a quick flick's worth: the view settles without
  // overshooting the smoothing.
  const float yawError = std::remainder(yawOf(d) - viewYaw(*look), 360.0f);
  const float pitchError =
      (look->invertVerticalLook ? -1.0f : 1.0f) * (pitchOf(d) - viewPitch(*look));
  const float turnX = std::clamp(yawError * 0.5f, -20.0f, 20.0f);
  const float turnY = std::clamp(pitchError * 0.5f, -10.0f, 10.0f);
  engine_.input().setAxisSource("Mouse X", kSource, turnX / perUnit, false);
  engine_.input().setAxisSource("Mouse Y", kSource, turnY / perUnit, false);
}

void PlayerBot::walkTo(Vec3 from, Vec3 to, float dt) {
  repath_ -= dt;
  if (path_.empty() || repath_ <= 0 || distance(pathGoal_, to) > 2.0f) {
    NavPath p = Navigation::findPath(from, to);
    path_ = p.found() ? p.corners : std::vector<Vec3>{from, to};
    corner_ = 1;
    pathGoal_ = to;
    repath_ = 1.0f;
  }
  while (corner_ < path_.size() && flatDistance(from, path_[corner_]) < 0.7f)
    ++corner_;
  if (corner_ >= path_.size()) return;
  const Vec3 next = path_[corner_];
  // Eye height stays level while walking.
  SceneObject* camera = engine_.world().findPath("CameraParent/Main Camera");
  const Vec3 eye = camera ? camera->transform().position() : from;
  lookAt(eye, {next.x, eye.y, next.z}, dt);
  SceneObject* cameraRoot = engine_.world().findObject("CameraParent");
  SmoothMouseLook* look = cameraRoot ? cameraRoot->getComponent<SmoothMouseLook>() : nullptr;
  const float facing =
      look ? std::fabs(std::remainder(yawOf(next - from) - viewYaw(*look), 360.0f)) : 0;
  if (facing < 40) hold("Forward");

  // Stuck on something: hop and sidestep, then plan again.
  if (distance(from, lastPlace_) > 0.5f) {
    lastPlace_ = from;
    stuckTime_ = 0;
  } else if ((stuckTime_ += dt) > 2.0f) {
    unstick_ = 0.7f;
    stuckTime_ = 0;
    path_.clear();
  }
  if (unstick_ > 0) {
    unstick_ -= dt;
    hold("Jump");
    hold("Right");
  }
}

void PlayerBot::play(float dt) {
  World& world = engine_.world();
  SceneObject* player = world.findObject("Player");
  SceneObject* camera = world.findPath("CameraParent/Main Camera");
  if (!player || !camera) return;
  keepScore();
  const Vec3 feet = player->transform().position();
  const Vec3 eye = camera->transform().position();

  // The gun in hand: reload an empty magazine; change to a gun with rounds when it has none, or
  // when only a blade is in hand.
  WeaponBehavior* gun = nullptr;
  bool anyRounds = false;
  for (WeaponBehavior* w : camera->getComponentsInChildren<WeaponBehavior>(true)) {
    if (!w->haveWeapon || w->unarmed || w->isMelee()) continue;
    anyRounds = anyRounds || w->bulletsLeft + w->ammo > 0;
    if (!gun && w->object().activeInHierarchy()) gun = w;
  }
  const std::uint64_t frame = world.clock().frameCount;
  if (gun) {
    if (lastWeapon_ == gun->object().handle() && lastBullets_ > gun->bulletsLeft)
      report_.shots += lastBullets_ - gun->bulletsLeft;
    lastWeapon_ = gun->object().handle();
    lastBullets_ = gun->bulletsLeft;
    if (gun->bulletsLeft == 0 && gun->ammo > 0) hold("Reload");
  }
  const bool emptyHanded = !gun || gun->bulletsLeft + gun->ammo == 0;
  if (emptyHanded && anyRounds && frame % 20 == 0) hold("Select Next Weapon");

  // Low on health or out of rounds: what the level leaves lying about comes first.
  const FPSPlayer* self = player->getComponent<FPSPlayer>();
  const bool hurt = self && self->hitPoints < 0.4f * self->maximumHitPoints;
  std::optional<Vec3> supply;
  if (hurt) supply = nearestOf("HealthPickup", feet);
  if (!supply && !anyRounds) supply = nearestOf("AmmoPickup", feet);

  bool visible = false;
  SceneObject* enemy = chooseEnemy(eye, visible);
  fireFrames_ = std::max(0, fireFrames_ - 1);
  const float enemyDistance = enemy ? distance(feet, enemy->transform().position()) : 1e30f;
  // Hurt, a player falls back to the medkit whatever is in sight; for rounds only when the fight
  // is far off or there is nothing left to shoot with.
  if (supply && (hurt || !visible || enemyDistance > 15 || !anyRounds)) {
    if (flatDistance(feet, *supply) > 1.3f) {
      walkTo(feet, *supply, dt);
    } else {
      lookAt(eye, *supply + Vec3{0, 0.15f, 0}, dt);
      if (frame % 10 == 0) hold("Use");
    }
    return;
  }
  if (enemy && visible) {
    // Far off, most of a burst misses and the rounds run out before the fight does: a player
    // closes in first.
    if (enemyDistance > kFireRange) {
      walkTo(feet, enemy->transform().position(), dt);
      return;
    }
    fireAt(eye, aimPoint(*enemy), *camera, frame, dt);
    // Their aim falls off with distance: close in from afar, step back from a soldier at arm's
    // length (an animal is only outrun by shooting it).
    const bool animal = enemy->getComponent<AI>() && enemy->getComponent<AI>()->factionNum == 3;
    if (enemyDistance > 30) hold("Forward");
    if (enemyDistance < 8 && !animal) hold("Back");
    return;
  }
  // Nothing in sight: where the HUD's objective mark points, as a player follows it.
  const ObjectiveMarker* marker = world.findComponent<ObjectiveMarker>();
  std::optional<Vec3> goal;
  SceneObject* thing = marker && marker->hasTarget ? marker->targetObject.get() : nullptr;
  if (marker && marker->hasTarget) goal = marker->target - Vec3{0, marker->heightAbove, 0};
  if (!goal && enemy) goal = enemy->transform().position();
  if (!goal) return;
  // A vehicle to destroy: shot at like an enemy once it is in sight.
  if (thing && !enemy && thing->getComponent<JeepNavMeshScript>()) {
    const Vec3 at = centreOf(*thing);
    if (distance(eye, at) < 70 && inSight(eye, at, *thing)) {
      fireAt(eye, at, *camera, frame, dt);
      return;
    }
  }
  if (thing && !enemy && !thing->getComponent<JeepNavMeshScript>()) {
    // Something to take: close in to an arm's reach, look at it and press use. A press, not a
    // hold: held, the use control grabs loose bodies instead.
    // Something in the way of the reach (a body fallen on it): after a while try from another
    // side.
    const Vec3 at = centreOf(*thing);
    if (thing->handle() != useTarget_) {
      useTarget_ = thing->handle();
      useTime_ = 0;
    }
    const int side = static_cast<int>(useTime_ / 3.0f) % 4;
    const Vec3 offsets[4] = {{0, 0, 0}, {0.9f, 0, 0}, {0, 0, 0.9f}, {-0.9f, 0, 0}};
    const Vec3 stand = at + offsets[side];
    if (flatDistance(feet, stand) > (side == 0 ? 1.3f : 0.4f)) {
      walkTo(feet, stand, dt);
    } else {
      lookAt(eye, at, dt);
      if (frame % 10 == 0) hold("Use");
    }
    useTime_ += dt;
    return;
  }
  if (flatDistance(feet, *goal) > 1.5f) walkTo(feet, *goal, dt);
}

// The middle of what can be touched of a thing: its collider's box, else a little above its feet.
Vec3 PlayerBot::centreOf(const SceneObject& thing) {
  if (const Collider* c = thing.getComponentInChildren<Collider>()) return c->bounds().centre;
  return thing.transform().position() + Vec3{0, 0.15f, 0};
}

void PlayerBot::fireAt(Vec3 eye, Vec3 target, const SceneObject& camera, std::uint64_t frame,
                       float dt) {
  lookAt(eye, target, dt);
  const Vec3 d = target - eye;
  // How far the view (as drawn, smoothing and kick included) is from the aim point, in degrees.
  const Vec3 view = camera.transform().forward();
  const float off = std::acos(std::clamp(view.dot(d.normalized()), -1.0f, 1.0f)) * kDegrees;
  // Over the sights, in short bursts: the spread settles between them, and a single-shot gun
  // fires again on the next pull. Up close the target fills the sights and there is no time to
  // wait: the trigger stays down while the view is on it.
  hold("Zoom");
  const float range = d.length();
  const float onTarget = std::max(2.0f, std::atan2(0.3f, range) * kDegrees);
  const bool close = range < 12;
  if (off < onTarget && (close ? frame % 12 < 10 : frame % 12 < 3)) {
    hold("Fire");
    fireFrames_ = 20;
  }
}

std::optional<Vec3> PlayerBot::nearestOf(const char* kind, Vec3 from) {
  const ClassInfo* info = ClassRegistry::global().find(kind);
  if (!info) return std::nullopt;
  std::optional<Vec3> best;
  for (Component* c : engine_.world().liveComponents(*info)) {
    const Vec3 p = c->object().transform().position();
    if (!best || distance(from, p) < distance(from, *best)) best = p;
  }
  return best;
}

std::string PlayerBot::reportLine() const {
  BotReport r = report_;
  if (!finished_ && inMission_) r.gameTime = engine_.world().clock().time - missionStart_;
  char line[256];
  std::snprintf(line, sizeof line,
                "bot: mission %d %s; game time %.1f s, kills %d, shots %d, hits %d, damage "
                "taken %.0f; load %.0f ms, play from frame %llu",
                mission_, r.result.c_str(), r.gameTime, r.kills, r.shots, r.hits, r.damageTaken,
                r.loadMs, static_cast<unsigned long long>(r.firstFrame));
  return line;
}

}  // namespace wf

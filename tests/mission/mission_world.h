// Runs the game's real content in a world inside the test process, frame by frame, so a test can
// watch a sequence (time scales, dialogs, counters) as it happens.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "combat/damage.h"
#include "combat/enemies.h"
#include "combat/explosives.h"
#include "engine/audio/audio_components.h"
#include "engine/content/content_library.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/prefs/active_prefs.h"
#include "engine/scene/scene_components.h"
#include "engine/ui/button.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/widgets.h"
#include "menu/main_menu_script_handler.h"
#include "menu/sound_manager.h"
#include "mission/achievements.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model_handler.h"
#include "mission/pickups.h"
#include "mission/props.h"
#include "progress/store_script_handler.h"
#include "registration/registration.h"

namespace wf::test {

inline constexpr float kFrame = 1.0f / 60.0f;

class MissionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    registerAll();
    setActivePrefs(&prefs_);
    world_ = std::make_unique<World>();
    content_ = std::make_unique<ContentLibrary>(std::filesystem::path(WF_SOURCE_DIR) / "content");
    ASSERT_TRUE(content_->errors().empty());
    world_->setSceneProvider(content_.get());
    log::clear();
  }
  void TearDown() override {
    world_->clearQuietly();
    world_.reset();
    setActivePrefs(nullptr);
  }

  World& world() { return *world_; }
  // Takes the first mission item still lying about (or wrecks the jeep), as the player would
  // step by step; false when nothing is left.
  bool takeOneMissionItem() {
    for (AmmoPickup* p : world().findComponents<AmmoPickup>()) {
      p->PickUpItem();
      return true;
    }
    for (WeaponPickup* p : world().findComponents<WeaponPickup>()) {
      p->PickUpItem();
      return true;
    }
    for (JeepNavMeshScript* j : world().findComponents<JeepNavMeshScript>()) {
      ExplosiveObject* charge = j->getComponent<ExplosiveObject>();
      if (!charge || charge->detonated) continue;
      charge->ApplyDamage(1000);
      return true;
    }
    return false;
  }
  // The menu first (so the wallet, sound manager and banner exist), then a mission.
  void startMission(int level, bool viaMenu = true) {
    if (viaMenu) {
      ASSERT_TRUE(world().loadSceneNow(0));
      frames(3);
    }
    prefs_.setInt("SelectedLevel", level);
    ASSERT_TRUE(world().loadSceneNow(1));
    frames(1);
    ASSERT_TRUE(GameplayScript_Handler::gsh && GameplayScript_Handler::gsh->currentLevelModel);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      world().runFrame(kFrame);
  }
  // Runs frames until `done` holds; false if it never does within `maxFrames`.
  bool until(const std::function<bool()>& done, int maxFrames = 60 * 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      world().runFrame(kFrame);
    }
    return done();
  }
  // Game seconds passed since `t0`.
  double since(double t0) const { return world_->clock().time - t0; }
  double now() const { return world_->clock().time; }

  GameplayScript_Handler& gsh() { return *GameplayScript_Handler::gsh.get(); }
  LevelModel_Handler& level() { return *gsh().currentLevelModel.get(); }
  bool shown(const ObjectHandle& o) { return o && o->activeSelf(); }
  SceneObject* find(const std::string& path) { return world().findPath(path); }
  std::string text(const Handle<Text>& t) { return t ? t->text : std::string("<none>"); }
  // Waits for the primary objective dialog to freeze the world, then presses its OK.
  void dismissObjective() {
    ASSERT_TRUE(until([&] { return timeScale() == 0.0001f; }));
    GameplayScript_Handler::gsh->OkB();
  }
  // Closes the objective dialog the way the player does, so the world runs at full speed.
  void okDialogs() {
    float s = timeScale();
    if (s == 0.27f || s == 0.3f || s == 0.0001f) gsh().OkB();
  }

  MemoryPrefStore prefs_;
  std::unique_ptr<World> world_;
  std::unique_ptr<ContentLibrary> content_;
};

}  // namespace wf::test

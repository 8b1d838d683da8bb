// Aiming modes, the use control, bullet time on the test level, and death and the restart fade
// in the real "Gameplay" scene.
#include "testbed_run.h"

namespace wf::test {
namespace {

// Plays scripted input into full game runs and checks the state each one leaves behind. An event
// list gives times in seconds for key presses, placements and calls, and the run's end time
// decides which moment is seen, because fields are read only after it is over. The aiming, use and
// bullet time tests use play, while the later ones go through gameplayUntil, which first clicks
// through the menu into the level. To see a state in between, such as a fade half done, a test
// runs the same events again with an earlier end.
bool zoomed(const GameRun& run) {
  return run.field("Player", "FPSPlayer", "zoomed") == true;
}

TEST(PlayerAims, ZoomModeByPressLength) {
  // Modes: 0 hold, 1 toggle, 2 both (a tap toggles, a long press holds). Read after release.
  struct Case {
    int mode;
    double press;
    bool zoomedAfter;
  } cases[] = {{0, 0.1, false}, {1, 0.1, true}, {2, 0.1, true}, {2, 0.8, false}};
  for (const Case& c : cases) {
    // The press starts at 1 s and the run ends 0.2 s after its release, so a zoom that is only
    // held is already off again.
    GameRun run =
        play(1.2 + c.press, {testbed(0.5, "setZoomMode", c.mode), hold(1, "Zoom", c.press)});
    EXPECT_EQ(zoomed(run), c.zoomedAfter) << "mode " << c.mode << ", " << c.press << " s";
  }
}

TEST(PlayerAims, GoingProneEndsAiming) {
  GameRun run = play(2, {hold(1, "Zoom", 0.1), hold(1.4, "Prone", 0.05)});
  // Shows that the prone key did take effect; without this, the check below could pass for the
  // wrong reason.
  EXPECT_TRUE(walkerFlag(run, "prone"));
  EXPECT_FALSE(zoomed(run));
}

// A press of 0.3 s is short enough and one of 0.5 s is not. In the third case the press is short,
// but the player faces the other item when it ends.
TEST(PlayerUses, OnlyAShortTapOnTheSameItemPicksItUp) {
  struct Case {
    double press;
    bool turnAway;  // released while facing the other item
    int pickUpsA;
  } cases[] = {{0.3, false, 1}, {0.5, false, 0}, {0.3, true, 0}};
  for (const Case& c : cases) {
    json events = {placeAt(0.5, "FacingA"), hold(1, "Use", c.press)};
    // At 1.15 s the key is still down, as it was pressed at 1 s and is released at 1.3 s.
    if (c.turnAway) events.push_back(placeAt(1.15, "FacingB"));
    GameRun run = play(2, events);
    EXPECT_EQ(run.field("Usable A", "TestbedUsable", "pickUps"), c.pickUpsA) << c.press;
    EXPECT_EQ(run.field("Usable A", "TestbedUsable", "activations"), c.pickUpsA) << c.press;
    // Item B must stay untouched even when the release happens while facing it.
    EXPECT_EQ(run.field("Usable B", "TestbedUsable", "pickUps"), 0) << c.press;
  }
}

TEST(PlayerUses, TheReticleShowsThePickupSpriteOnlyOnAUsable) {
  struct Case {
    const char* spot;
    const char* sprite;
  } cases[] = {{"FacingA", "sprites/reticle_pickup.png"},
               {"OpenGround", "sprites/reticle_aim.png"}};
  for (const Case& c : cases) {
    GameRun run = play(1.5, {placeAt(0.5, c.spot)});
    EXPECT_EQ(run.field("HUD/Crosshair", "Image", "sprite"), c.sprite) << c.spot;
  }
}

// The key goes down at 1 s for a full second but the run ends at 1.5 s, so the press is still open
// and its target is still set in the dump.
TEST(PlayerUses, TheDumpShowsWhatTheUseRayFoundAndWhatThePressAimedAt) {
  GameRun facing = play(1.5, {placeAt(0.5, "FacingA"), hold(1, "Use", 1)});
  json hit = facing.field("Player", "FPSPlayer", "hit");
  // An assert, because the lines below read the hit by key and need an object.
  ASSERT_TRUE(hit.is_object()) << hit;
  EXPECT_NE(hit["collider"].get<std::string>().find("Usable A"), std::string::npos) << hit;
  EXPECT_GT(hit["distance"].get<double>(), 0) << hit;
  // The press started on the item, so the item is what a quick release would pick up.
  EXPECT_EQ(facing.field("Player", "FPSPlayer", "objToPickup"), hit["collider"]);

  GameRun open = play(1.5, {placeAt(0.5, "OpenGround")});
  EXPECT_TRUE(open.field("Player", "FPSPlayer", "hit").is_null());
  EXPECT_TRUE(open.field("Player", "FPSPlayer", "objToPickup").is_null());
}

TEST(PlayerUses, MoveOrdersOnTheGroundAtMostTwicePerSecond) {
  // Looking down at open ground beyond reach; taps every 0.2 s for a second.
  json events = {placeAt(0.5, "OpenGround"), axis(0.6, "Mouse Y", -1, 0.12)};
  for (double t = 1.0; t < 2.0; t += 0.2)
    events.push_back(hold(t, "Use", 0.05));
  GameRun run = play(2.2, events);
  // With half a second needed between orders, the tap at 1.0 counts, those at 1.2 and 1.4 come too
  // early, 1.6 counts, and the later ones are again too close.
  EXPECT_EQ(run.field("NPC Manager", "NPCRegistry", "moveOrders"), 2);
}

// Three runs look at the same change at different times: 0.1 s after the press, well after it, and
// after a second press that switches back.
TEST(PlayerTime, BulletTimeGlidesToItsSpeedAndBackSnappingToOne) {
  const double step = 0.02;
  GameRun gliding = play(1.1, {hold(1, "Bullet Time", 0.02)});
  double s = gliding.dump["timeScale"].get<double>();
  // The bounds show that the glide has left 1 but has not yet reached 0.35.
  EXPECT_GT(s, 0.36);
  EXPECT_LT(s, 0.99);

  GameRun slow = play(2, {hold(1, "Bullet Time", 0.02)});
  EXPECT_NEAR(slow.dump["timeScale"].get<double>(), 0.35, 1e-6);
  // The fixed step shrinks with the time scale, 0.02 * 0.35 = 0.007, so the number of steps per
  // real second stays the same.
  EXPECT_NEAR(slow.dump["fixedDeltaTime"].get<double>(), step * 0.35, 1e-6);
  EXPECT_EQ(slow.field("Player", "FPSPlayer", "lastSound"), "sounds/bullet_time_enter.wav");

  GameRun back = play(3, {hold(1, "Bullet Time", 0.02), hold(2, "Bullet Time", 0.02)});
  // Compared exactly on purpose: a glide that only comes close to 1 would fail here.
  EXPECT_EQ(back.dump["timeScale"].get<double>(), 1.0) << "snapped, not crept up to";
  EXPECT_NEAR(back.dump["fixedDeltaTime"].get<double>(), step, 1e-9);
  EXPECT_EQ(back.field("Player", "FPSPlayer", "lastSound"), "sounds/bullet_time_exit.wav");
  EXPECT_EQ(back.field("Player", "FPSPlayer", "soundCount"), 2) << "enter and exit once each";
}

// The real game: menu, level 0, its objective dialog closed, then the player's end.
GameRun gameplayUntil(double seconds, const json& extra) {
  // These clicks take until 14.5 s, when the dialog is closed, so the tests place their own events
  // at 15 s or later.
  json events = {{{"at", 2.2}, {"tap", "PlayButton"}},
                 {{"at", 2.4}, {"tap", "LevelButton0"}},
                 {{"at", 14.5},
                  {"invoke",
                   {{"object", "GameplayController"},
                    {"component", "GameplayScript_Handler"},
                    {"op", "OkB"}}}}};
  for (const json& e : extra)
    events.push_back(e);
  // Every run gets its own data folder, so nothing saved by one can change the next. It must stay
  // alive until runGame returns.
  TempDir data;
  GameRun run = runGame(data.path(), {"--frames", std::to_string(static_cast<int>(seconds * 60))},
                        {{"events", events}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run;
}
// Builds a call on the player's component. The argument is left out only when it is null, so 0 or
// false would still be passed on.
json onPlayer(double at, const char* op, json arg = nullptr) {
  json inv = {{"object", "Player"}, {"component", "FPSPlayer"}, {"op", op}};
  if (!arg.is_null()) inv["arg"] = arg;
  return {{"at", at}, {"invoke", inv}};
}
// A path that has no object in the dump reads as inactive instead of failing.
bool active(const GameRun& run, const char* path) {
  const json* o = run.object(path);
  return o && (*o)["active"] == true;
}

TEST(PlayerInGameplay, TheMoveStickLightsTheArrowOfItsDirection) {
  // The controller's arrows are listed forward, right, back, left.
  GameRun run = gameplayUntil(15.5, json::array({axis(15, "Joystick Move X", 0.8, 1)}));
  // The four arrows share this prefix. The stick is held from 15 s to 16 s and the run ends at
  // 15.5 s, while it is still pushed.
  const std::string stick = "GameplayCanvas/Controls/MoveStick/Arrow";
  EXPECT_TRUE(active(run, (stick + "Right").c_str()));
  for (const char* off : {"Up", "Down", "Left"})
    EXPECT_FALSE(active(run, (stick + off).c_str())) << off;
}

// The second hit comes 0.2 s after the one meant to kill, and must not count as another death.
TEST(PlayerInGameplay, DeathByDamageFailsTheLevelOnce) {
  GameRun dead =
      gameplayUntil(17.5, {onPlayer(15, "ApplyDamage", 150), onPlayer(15.2, "ApplyDamage", 50)});
  EXPECT_EQ(dead.field("Player", "FPSPlayer", "deathCount"), 1);
  EXPECT_TRUE(active(dead, "GameplayCanvas/FailedScreen"));
  EXPECT_EQ(dead.dump["timeScale"], 0.0);
  EXPECT_EQ(dead.field("Player", "FPSPlayer", "allowBulletTime"), false) << "the shipped rig";
}

// The same events run twice, ending 0.2 s and 2.5 s after the restart, to catch first the black
// screen and then the screen that follows it.
TEST(PlayerInGameplay, RestartFadesToBlackThenShowsTheFailedScreen) {
  json restart = {onPlayer(15, "RestartMap"), hold(15, "Forward", 1)};
  GameRun fading = gameplayUntil(15.2, restart);
  json fade = fading.field("HUD/LevelLoadFade", "Image", "color");
  ASSERT_TRUE(fade.is_array());
  // The fourth colour value is the opacity, and 1 means fully covered.
  EXPECT_NEAR(fade[3].get<double>(), 1, 1e-6) << "black within 0.1 s";
  EXPECT_FALSE(active(fading, "GameplayCanvas/FailedScreen"));
  // Forward is held until 16 s, so at 15.2 s the key is still down. A false here comes from the
  // restart and not from a release.
  EXPECT_EQ(fading.field("Player", "InputControl", "forwardHold"), false) << "input cleared";
  GameRun failed = gameplayUntil(17.5, restart);
  EXPECT_TRUE(active(failed, "GameplayCanvas/FailedScreen"));
}

}  // namespace
}  // namespace wf::test

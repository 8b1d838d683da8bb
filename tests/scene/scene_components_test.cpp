/*
 * Runs animators, particle emitters, terrain, render settings, cameras and mesh renderers in a
 * real World and checks the state they leave behind. The fixture registers the component types;
 * animateFrame then steps the world before the animation and particle systems, so results are read
 * after a whole frame. Controllers and terrain are written to a scratch directory and loaded by
 * path. Render settings are shared by the whole process, so the test that changes them resets them
 * before and after.
 */
#include <gtest/gtest.h>

#include "engine/animation/animator_component.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/terrain/terrain_component.h"
#include "registration/registration.h"
#include "scene_test_util.h"

namespace wf::test {
namespace {

// Idle holds still; the Kick trigger plays a half-second clip that lifts and turns the object,
// then the state machine falls back to Idle.
const char* kKickController = R"({
  "parameters": [{"name": "Kick", "type": "trigger"}, {"name": "Level", "type": "int"}],
  "clips": {"Kick": {"position": [[0, 0, 0, 0], [0.5, 0, 1, 0]],
                     "rotation": [[0, 0, 0, 0], [0.5, 0, 90, 0]]}},
  "layers": [{"name": "Base", "defaultState": "Idle",
    "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Kick", "clip": "Kick"}],
    "transitions": [
      {"from": "*", "to": "Kick", "canTransitionToSelf": false,
       "conditions": [{"parameter": "Kick", "mode": "if"}]},
      {"from": "Kick", "to": "Idle", "exitTime": 1}
    ]}]
})";

// Each test gets a fresh fixture with its own world and systems, but registration is global and
// runs before every test, so registerAll has to bear repeated calls.
class SceneComponents : public ::testing::Test {
 protected:
  void SetUp() override { registerAll(); }
  // One frame of the animation step, as the engine runs it.
  void animateFrame(float dt) {
    world.runFrame(dt);
    animation.animate(dt);
    particles.animate(dt);
  }
  World world;
  AnimationSystem animation;
  ParticleUpdateSystem particles;
  ScratchDir dir;
};

// additive chooses whether the clip's position replaces the object's own or is added to it.
struct ClipCase {
  const char* name;
  bool additive;
  Vec3 expectAtHalf;  // local position halfway through the clip
};

// At 0.25 s the clip's position is halfway from (0, 0, 0) to (0, 1, 0), that is y = 0.5. The
// object stands at (3, 2, 0), so the absolute case gives (0, 0.5, 0) and the additive case (3,
// 2.5, 0).
TEST_F(SceneComponents, AnimatorTriggerPlaysTheClipOnTheTransform) {
  auto file = dir.write("kick.json", kKickController);
  for (const ClipCase& c :
       {ClipCase{"absolute", false, {0, 0.5f, 0}}, ClipCase{"additive", true, {3, 2.5f, 0}}}) {
    SCOPED_TRACE(c.name);
    SceneObject& o = world.createObject("Cam");
    o.transform().setLocalPosition({3, 2, 0});
    auto& anim = o.addComponent<Animator>();
    anim.additive = c.additive;
    ASSERT_TRUE(anim.setController(AnimatorRef{file.string()}));
    EXPECT_EQ(anim.currentStateName(), "Idle");

    animateFrame(0.1f);
    // Without a clip playing the animator leaves the transform alone.
    EXPECT_EQ(o.transform().localPosition(), (Vec3{3, 2, 0}));

    ASSERT_TRUE(World::invoke(anim, "setTrigger", Value(std::string("Kick"))));
    // With no time passing, the clip is entered at its very start, so the 0.25 s step below lands
    // exactly halfway.
    animateFrame(0.0f);  // the transition fires on the next update
    EXPECT_EQ(anim.currentStateName(), "Kick");
    // Taking the transition uses up the trigger.
    EXPECT_FALSE(anim.isTriggerSet("Kick"));
    animateFrame(0.25f);
    Vec3 p = o.transform().localPosition();
    EXPECT_NEAR(p.x, c.expectAtHalf.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expectAtHalf.y, 1e-4f);
    // Half of the 90 degree turn. The object has no rotation of its own, so both cases agree.
    EXPECT_NEAR(o.transform().localEulerAngles().y, 45, 1e-2f);
    EXPECT_EQ(anim.currentState, "Kick");  // the dumped state follows
    EXPECT_NEAR(anim.normalizedTime, 0.5f, 1e-4f);

    // Past the end the machine is back in Idle; the pose stays where the clip left it.
    animateFrame(0.3f);
    // 0.25 + 0.3 = 0.55 s is past the half-second clip, and an exit time of 1 means its full
    // length.
    EXPECT_EQ(anim.currentStateName(), "Idle");
    // The object goes, and an empty frame runs, before the next case creates its own "Cam".
    world.destroy(o);
    world.runFrame(0);
  }
}

TEST_F(SceneComponents, DisabledOrTimeStoppedAnimatorHoldsAndOpsReachIt) {
  auto file = dir.write("kick.json", kKickController);
  SceneObject& o = world.createObject("Weapon");
  auto& anim = o.addComponent<Animator>();
  ASSERT_TRUE(anim.setController(AnimatorRef{file.string()}));
  // The setters report success: a known name of the right kind gives true, while a wrong kind or
  // an unknown name gives false.
  EXPECT_TRUE(anim.setInt("Level", 3));
  EXPECT_FALSE(anim.setBool("Level", true));  // wrong kind
  EXPECT_FALSE(anim.setTrigger("Missing"));
  // The view writes every parameter by name with its current value, a trigger as a boolean. Level
  // still holds 3, so the refused setBool changed nothing.
  EXPECT_EQ(FieldCodec<AnimatorParameterView>::write(anim.parameters),
            (Json{{"Kick", false}, {"Level", 3}}));

  // A trigger set while the animator is disabled stays pending: the frame below leaves it in Idle,
  // and the first frame after enabling takes the transition.
  anim.setEnabled(false);
  anim.setTrigger("Kick");
  animateFrame(0.1f);
  EXPECT_EQ(anim.currentStateName(), "Idle");

  anim.setEnabled(true);
  anim.setSpeed(0);
  animateFrame(0.1f);
  EXPECT_EQ(anim.currentStateName(), "Kick");  // the trigger fires, but time stands still
  EXPECT_FLOAT_EQ(anim.normalizedTimeOf(0), 0);

  // play enters a state directly. At speed 0 the Kick state could not reach its exit time and
  // return to Idle by itself.
  ASSERT_TRUE(World::invoke(anim, "play", Value(std::string("Idle"))));
  EXPECT_EQ(anim.currentStateName(), "Idle");
}

TEST_F(SceneComponents, BrokenControllerIsRefusedAndLogged) {
  auto file = dir.write("broken.json", R"({"layers": []})");
  auto& anim = world.createObject("A").addComponent<Animator>();
  EXPECT_FALSE(anim.setController(AnimatorRef{file.string()}));
  // A refused controller leaves the animator with no data.
  EXPECT_EQ(anim.controllerData(), nullptr);
  std::string error;
  EXPECT_EQ(cachedAnimatorController(file, &error), nullptr);
  EXPECT_NE(error.find("broken.json"), std::string::npos) << error;
}

TEST_F(SceneComponents, EmitterPlaysEmitsAndCountsAtItsObjectsPose) {
  // Fixes the random sequence so that every run emits the same particles.
  random::seed(7);
  SceneObject& o = world.createObject("Smoke");
  o.transform().setPosition({10, 0, 0});
  auto& e = o.addComponent<ParticleEmitter>();  // defaults: plays on awake, 10 per second
  EXPECT_TRUE(e.isPlaying());
  for (int i = 0; i < 60; ++i)
    animateFrame(1 / 60.f);
  // 60 frames of 1/60 s make one second, so about 10 particles at the default rate. The tolerance
  // of 1 allows for rounding in the summed time steps.
  EXPECT_NEAR(e.liveCount(), 10, 1);

  // stop ends emission by rate and clear removes the living particles, giving the counts below a
  // known start.
  e.stop();
  e.clear();
  EXPECT_EQ(e.liveCount(), 0);
  o.transform().setPosition({0, 5, 0});
  EXPECT_EQ(e.emitBurst(), 10);  // stopped emitters still burst, where the object is now
  for (const Particle& p : e.particles()) {
    Vec3 w = e.system().worldPosition(p);
    // The old position (10, 0, 0) is about 11.2 units from here, so a burst still using it would
    // fail clearly.
    EXPECT_LT(distance(w, {0, 5, 0}), 1.01f);
  }
  // Five more on top of the burst of ten.
  EXPECT_EQ(World::invoke(e, "emit", Value(5)), true);
  EXPECT_EQ(e.liveCount(), 15);
  animateFrame(1 / 60.f);
  EXPECT_EQ(e.liveCount(), 15);  // stopped: no emission by rate

  // The same seed gives the same particles.
  random::seed(7);
  auto& again = world.createObject("Smoke2").addComponent<ParticleEmitter>();
  // Seeding again gives both emitters the same generator state at creation. Nothing is seeded
  // between the two emit calls, so equal velocities show that each emitter keeps its own sequence
  // and does not draw from the shared one.
  random::seed(7);
  auto& twin = world.createObject("Smoke3").addComponent<ParticleEmitter>();
  again.emit(3);
  twin.emit(3);
  EXPECT_EQ(again.velocities()[2], twin.velocities()[2]);

  // Disabled emitters are not stepped.
  e.setEnabled(false);
  for (int i = 0; i < 600; ++i)
    animateFrame(1 / 60.f);
  // Ten seconds pass without a particle dying or being added.
  EXPECT_EQ(e.liveCount(), 15);
}

TEST_F(SceneComponents, TerrainHeightFollowsItsMovedObject) {
  // 2 x 2 samples over 10 x 10 units: the far edge (z = 10) stands at 4 units.
  auto file = dir.write("hill.json", R"({"size": [10, 8, 10], "heightmapResolution": 2,
      "heights": [0, 0, 0.5, 0.5], "alphamapResolution": 2, "layers": ["dirt", "grass"],
      "alphas": [1, 0, 0.2, 0.8, 1, 0, 0.4, 0.6]})");
  SceneObject& o = world.createObject("Terrain");
  auto& t = o.addComponent<TerrainComponent>();
  t.data = TerrainRef{file.string()};
  t.onCreate();  // fields set after creation in a test: load as a scene load would
  ASSERT_TRUE(t.hasTerrain());
  EXPECT_EQ(TerrainComponent::active(), &t);
  // The far edge is sample 0.5 x height 8 = 4 units, so halfway along z the ground is at 2.
  EXPECT_NEAR(t.heightAt(5, 5), 2, 1e-4f);

  o.transform().setPosition({100, 1, 50});
  // World (105, 55) is local (5, 5) after the move; its height 2 plus the object's y of 1 gives 3.
  EXPECT_NEAR(t.heightAt(105, 55), 3, 1e-4f);
  // Local z = 10 is the far edge: 4 + 1 = 5.
  EXPECT_NEAR(t.heightAt(105, 60), 5, 1e-4f);
  EXPECT_EQ(t.dominantLayerAt(107.5f, 52.5f), 1);  // cell (1, 0): dirt 0.2, grass 0.8
  // Local (2.5, 2.5) lies in cell (0, 0), which is all dirt, layer 0.
  EXPECT_EQ(t.dominantLayerAt(102.5f, 52.5f), 0);
  EXPECT_TRUE(t.contains(101, 51));
  // This point was inside the terrain before the move.
  EXPECT_FALSE(t.contains(5, 5));

  o.setActive(false);
  // A terrain on an inactive object no longer counts as the active one.
  EXPECT_EQ(TerrainComponent::active(), nullptr);
}

TEST_F(SceneComponents, RenderSettingsCaptureAndRestoreTheWhole) {
  // Starts from known values, since earlier tests may have changed the shared settings.
  RenderSettings::resetToDefaults();
  auto& source = world.createObject("Env").addComponent<RenderSettingsSource>();
  source.fog = true;
  source.fogMode = FogMode::Linear;
  source.fogEndDistance = 80;
  // Copies the component's fields into the live settings, which capture then reads.
  source.apply();
  // The capture is a separate value: the edits to the live settings below do not reach it, which
  // is what makes restoring possible.
  RenderSettings scene = RenderSettings::capture();
  EXPECT_TRUE(scene.fog);

  RenderSettings& live = RenderSettings::active();
  live.fogColor = {0.15f, 0.32f, 0.4f, 1};
  live.fogMode = FogMode::Exponential;
  live.fogDensity = 0.15f;
  live.ambientLight = {0, 0, 1, 1};
  live.skyTexture = TextureRef{"sky/under.png"};
  EXPECT_NE(RenderSettings::capture(), scene);
  RenderSettings::restore(scene);
  EXPECT_EQ(RenderSettings::capture(), scene);
  EXPECT_EQ(RenderSettings::active().fogEndDistance, 80);
  // Leaves the defaults for the tests that follow.
  RenderSettings::resetToDefaults();
}

// The weapon camera is created first, so neither result can come from creation order: main() goes
// by tag and the list by ascending depth, -1 before 1.
TEST_F(SceneComponents, MainCameraIsTheTaggedOneAndCamerasSortByDepth) {
  auto& weapon = world.createObject("WeaponCam").addComponent<Camera>();
  weapon.depth = 1;
  SceneObject& mainObj = world.createObject("Main");
  mainObj.setTag("MainCamera");
  auto& mainCam = mainObj.addComponent<Camera>();
  mainCam.depth = -1;
  EXPECT_EQ(Camera::main(), &mainCam);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&mainCam, &weapon}));
  mainCam.setEnabled(false);
  // A disabled camera does not count even when tagged, and the untagged weapon camera does not
  // take its place.
  EXPECT_EQ(Camera::main(), nullptr);

  // Layer 31 is the top bit of a 32-bit mask, and a new camera draws it.
  EXPECT_TRUE(weapon.drawsLayer(31));
  // Bit n stands for layer n, so this mask leaves layer 8 alone.
  weapon.cullingMask = 1 << 8;
  EXPECT_TRUE(weapon.drawsLayer(8));
  EXPECT_FALSE(weapon.drawsLayer(0));
}

TEST_F(SceneComponents, RendererMaterialPropertiesByName) {
  auto& r = world.createObject("Flash").addComponent<MeshRenderer>();
  EXPECT_TRUE(r.setColor("_Color", {1, 0, 0, 1}));  // creates the first material
  ASSERT_EQ(r.materials.size(), 1u);
  EXPECT_TRUE(r.setFloat("_Alpha", 2));
  // The value 2 set above is clamped to 1.
  EXPECT_FLOAT_EQ(r.materials[0].alpha, 1);
  EXPECT_TRUE(r.setTexture("_MainTex", TextureRef{"fx/flash.png"}));
  EXPECT_EQ(r.materials[0].texture.path, "fx/flash.png");
  // An unknown property name is refused rather than stored.
  EXPECT_FALSE(r.setColor("_Glow", {}));
  EXPECT_FALSE(r.setColor("_Color", {}, 3));  // no such material
  r.materials.push_back({{0, 1, 0, 1}, {}, 0.5f});
  // Only indices 0 and 1 exist, so 7 falls back to the green material just added.
  EXPECT_EQ(r.materialFor(7).color, (Color{0, 1, 0, 1}));  // the last one repeats
}

}  // namespace
}  // namespace wf::test

// The damage-direction bars light on the attacker's side of the view and fade out.
#include "player/damage_indicator.h"
#include "engine/scene/scene_components.h"
#include "engine/ui/widgets.h"
#include "player/fps_player.h"
#include "test_level.h"

namespace wf::test {
namespace {

// Hits the player from the four sides of the view and reads how strongly each bar shows. Each case
// pairs an attacker's direction with the index of the bar it must light, so the order of the
// indicator's bars is part of what is tested. The level is stepped by hand: 0.1 s after the hit to
// see the bar lit, then 1.5 s more to see it gone.
struct FromSide {
  const char* name;
  Vec3 offset;  // the attacker, in the view's frame (+z ahead, +x right)
  int lit;      // ahead 0, right 1, behind 2, left 3
};

class DamageFrom : public ::testing::TestWithParam<FromSide> {};

TEST_P(DamageFrom, LightsTheBarOnThatSideAndFades) {
  TestLevel level(Json::array());
  level.run(1.0);
  auto* player = level.find<FPSPlayer>();
  auto* indicator = level.find<DamageIndicator>();
  Camera* camera = Camera::main();
  ASSERT_TRUE(player && indicator && camera);
  SceneObject& attacker = level.world().createObject("Attacker");
  const Transform& view = camera->transform();
  // The offset is turned by the camera's rotation, so the sides hold whichever way the player
  // faces. The case on the right, {1, 0, 0}, ends up 10 units to the camera's right and must light
  // bar 1.
  attacker.transform().setPosition(view.position() + view.rotation() * (GetParam().offset * 10));

  player->ApplyDamage(5, &attacker, false);
  level.run(0.1);
  for (int i = 0; i < 4; ++i) {
    const float a = indicator->bars[static_cast<std::size_t>(i)].get()->color.a;
    if (i == GetParam().lit) {
      EXPECT_GT(a, 0.5f) << "bar " << i;
    } else {
      EXPECT_LT(a, 0.2f) << "bar " << i;  // the hit kicks the view a few degrees
    }
  }
  // By now 1.6 s have passed since the hit, and the bars must be at exactly zero, not just faint.
  level.run(1.5);
  for (const auto& bar : indicator->bars)
    EXPECT_EQ(bar.get()->color.a, 0.0f) << "faded out";
}

INSTANTIATE_TEST_SUITE_P(Sides, DamageFrom,
                         ::testing::Values(FromSide{"Ahead", {0, 0, 1}, 0},
                                           FromSide{"Right", {1, 0, 0}, 1},
                                           FromSide{"Behind", {0, 0, -1}, 2},
                                           FromSide{"Left", {-1, 0, 0}, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DamageIndicator, DamageWithNoAttackerShowsNoDirection) {
  TestLevel level(Json::array());
  level.run(1.0);
  auto* player = level.find<FPSPlayer>();
  auto* indicator = level.find<DamageIndicator>();
  ASSERT_TRUE(player && indicator);
  // The hit still does its damage, but without an attacker there is no side to show.
  player->ApplyDamage(5, nullptr, false);
  level.run(0.1);
  for (const auto& bar : indicator->bars)
    EXPECT_EQ(bar.get()->color.a, 0.0f);
}

}  // namespace
}  // namespace wf::test

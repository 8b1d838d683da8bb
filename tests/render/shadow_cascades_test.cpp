// The sun's shadow cascades as the renderer fits them: slices that grow with distance, tiles
// whose size the camera's turning cannot change, and a texel grid that stays put in the world
// while the camera moves, so shadow edges do not swim.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/render_quality.h"
#include "engine/render/shadow_map.h"

namespace wf {
namespace {

const Vec3 kSun = Vec3{0.3f, -0.8f, 0.5f}.normalized();
constexpr float kFov = 60, kAspect = 16.0f / 9.0f;
constexpr int kTile = ShadowCascades::kTileSize;

TEST(ShadowCascades, SlicesGrowOutwardAndTheLastEndsWhereShadowsEnd) {
  for (ShadowQuality q : {ShadowQuality::Low, ShadowQuality::High}) {
    ShadowSetup setup = shadowSetup(q);
    ASSERT_GE(setup.cascades, 2) << shadowQualityName(q);
    auto splits = cascadeSplits(setup.cascades, 1, setup.distance);
    float previous = 0, previousLength = 0;
    for (int i = 0; i < setup.cascades; ++i) {
      float length = splits[static_cast<std::size_t>(i)] - previous;
      EXPECT_GT(length, previousLength) << shadowQualityName(q) << " cascade " << i;
      previous = splits[static_cast<std::size_t>(i)];
      previousLength = length;
    }
    EXPECT_FLOAT_EQ(previous, setup.distance);
    EXPECT_LT(splits[0], setup.distance / 3) << "the nearest cascade stays small and sharp";
  }
  EXPECT_EQ(shadowSetup(ShadowQuality::Off).cascades, 0);
}

TEST(ShadowCascades, EachSliceOfTheViewLiesInsideItsTile) {
  const Vec3 eye{10, 2, -5};
  const Vec3 forward = Vec3{0.2f, -0.1f, 1}.normalized();
  const Vec3 right = Vec3::up().cross(forward).normalized();
  const Vec3 up = forward.cross(right);
  const float ty = std::tan(kFov * kDegToRad * 0.5f), tx = ty * kAspect;
  for (auto [nearD, farD] :
       {std::pair{0.0f, 7.0f}, std::pair{7.0f, 20.0f}, std::pair{20.0f, 60.0f}}) {
    ShadowCascade c = fitCascade(kSun, eye, forward, kFov, kAspect, nearD, farD, kTile);
    for (float d : {nearD, farD}) {
      for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
          Vec3 corner = eye + forward * d + right * (sx * tx * d) + up * (sy * ty * d);
          Vec3 p = c.viewProj.project(corner);
          EXPECT_LE(std::abs(p.x), 1.0f) << nearD << "-" << farD;
          EXPECT_LE(std::abs(p.y), 1.0f) << nearD << "-" << farD;
          EXPECT_LE(std::abs(p.z), 1.0f) << nearD << "-" << farD;
        }
      }
    }
  }
}

TEST(ShadowCascades, TurningTheCameraKeepsEveryTilesSize) {
  const Vec3 eye{0, 1.7f, 0};
  ShadowCascade first = fitCascade(kSun, eye, Vec3::forward(), kFov, kAspect, 7, 20, kTile);
  for (float yaw : {17.0f, 90.0f, 133.0f, 271.0f}) {
    Vec3 forward{std::sin(yaw * kDegToRad), -0.2f, std::cos(yaw * kDegToRad)};
    ShadowCascade turned = fitCascade(kSun, eye, forward, kFov, kAspect, 7, 20, kTile);
    EXPECT_FLOAT_EQ(turned.radius, first.radius) << yaw;
    EXPECT_FLOAT_EQ(turned.texelMetres, first.texelMetres) << yaw;
  }
}

TEST(ShadowCascades, MovingTheCameraMovesTheTileByWholeTexelsOnly) {
  const Vec3 point{3.1f, 0.2f, 11.7f};  // a fixed spot on the ground
  ShadowCascade a = fitCascade(kSun, {0, 1.7f, 0}, Vec3::forward(), kFov, kAspect, 7, 20, kTile);
  for (Vec3 step : {Vec3{0.013f, 0, 0}, Vec3{0.21f, 0, 0.37f}, Vec3{-1.9f, 0.1f, 2.3f}}) {
    ShadowCascade b =
        fitCascade(kSun, Vec3{0, 1.7f, 0} + step, Vec3::forward(), kFov, kAspect, 7, 20, kTile);
    // Where the spot falls in each tile, in texels: the grids differ by a whole number of them.
    for (int axis = 0; axis < 2; ++axis) {
      float pa = axis ? a.viewProj.project(point).y : a.viewProj.project(point).x;
      float pb = axis ? b.viewProj.project(point).y : b.viewProj.project(point).x;
      float texels = (pa - pb) * 0.5f * static_cast<float>(kTile);
      EXPECT_NEAR(texels, std::round(texels), 0.02f) << "step " << step.x << "," << step.z;
    }
  }
}

}  // namespace
}  // namespace wf

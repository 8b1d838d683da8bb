/*
 * Checks that a terrain parsed from JSON answers height, texture and bounds queries in world
 * coordinates, takes block edits of its height samples, and rejects bad content by file and field.
 * Each test parses its own terrain from hillJson() or an altered copy, so an edit in one test
 * cannot reach another. The expected numbers are worked out from that one map, so a change to its
 * position, size or samples means reworking the case tables.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/terrain/terrain.h"

namespace wf {
namespace {

using nlohmann::json;

// 10 wide, 20 long, heights scaled by 20, its corner at (100, 5, -50). Height samples every 5 on
// X and every 10 on Z; alpha cells are 5 x 10.
json hillJson() {
  // Both maps run along X first, then Z: the first row of heights lies at z = -50, the last at z =
  // -30. A sample h stands at world height 5 + 20 * h. The alphas hold one weight per layer for
  // each cell, 2 x 2 x 3 = 12 numbers, and each cell's weights sum to 1.
  return json::parse(R"({
    "position": [100, 5, -50],
    "size": [10, 20, 20],
    "heightmapResolution": 3,
    "heights": [0, 0.5, 1,
                0, 0,   0,
                1, 1,   1],
    "alphamapResolution": 2,
    "layers": ["dirt", "grass", "stone"],
    "alphas": [1, 0, 0,      0.2, 0.7, 0.1,
               0.4, 0.4, 0.2, 0, 0, 1]
  })");
}

struct HeightCase {
  std::string where;
  float x, z;
  // World height, with the terrain's own Y of 5 included.
  float expected;
};

// The middle of a cell tells bilinear blending from a split into triangles: corners 0, 0.5, 0, 0
// average 0.125, giving 5 + 20 * 0.125 = 7.5, while a diagonal split would give 5 or 10.
TEST(TerrainHeights, BilinearInsideOnAndBeyondTheBorders) {
  Terrain terrain = parseTerrain(hillJson(), "hill.json");
  const std::vector<HeightCase> cases = {
      {"corner sample", 100, -50, 5},
      {"sample on the near edge", 105, -50, 15},
      {"between two samples", 102.5f, -50, 10},
      {"middle of a cell", 102.5f, -45, 7.5f},
      {"a quarter into the far cell", 107.5f, -37.5f, 5 + 20 * 0.25f},
      {"far corner", 110, -30, 25},
      {"beyond +X takes the border", 200, -50, 25},
      {"beyond the near corner", 90, -60, 5},
      {"beyond +Z", 107.5f, 100, 25},
      {"beyond -Z, between samples", 107.5f, -80, 5 + 20 * 0.75f},
  };
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_NEAR(terrain.heightAt(c.x, c.z), c.expected, 1e-4f);
  }
  // The far edge itself still counts as inside. Unlike heightAt, contains does not clamp, so a
  // caller can tell real ground from a stretched border.
  EXPECT_TRUE(terrain.contains(110, -30));
  EXPECT_FALSE(terrain.contains(110.1f, -30));
}

struct WeightCase {
  std::string where;
  float x, z;
  // In the order of the map's "layers"; dominant is an index into the same list.
  std::vector<float> weights;
  int dominant;
};

// Weights are not blended between cells. At (106, -49) the column is floor(6 / 5) = 1 and the row
// floor(1 / 10) = 0, which picks the second triple.
TEST(TerrainTextures, OneCellUnderThePositionClampedToTheMap) {
  Terrain terrain = parseTerrain(hillJson(), "hill.json");
  const std::vector<WeightCase> cases = {
      {"inside the first cell", 101, -49, {1, 0, 0}, 0},
      {"inside the second cell on X", 106, -49, {0.2f, 0.7f, 0.1f}, 1},
      {"just short of the inner borders", 104.99f, -40.01f, {1, 0, 0}, 0},
      {"on the inner borders: the next cell", 105, -40, {0, 0, 1}, 2},
      {"on the far corner", 110, -30, {0, 0, 1}, 2},
      {"beyond -X", 99, -45, {1, 0, 0}, 0},
      {"beyond +X", 120, -45, {0.2f, 0.7f, 0.1f}, 1},
      {"beyond +Z, a tie goes to the first layer", 102, -20, {0.4f, 0.4f, 0.2f}, 0},
      {"far beyond both", 1000, 1000, {0, 0, 1}, 2},
      {"far before both", -1000, -1000, {1, 0, 0}, 0},
  };
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.where);
    std::vector<float> weights = terrain.textureWeightsAt(c.x, c.z);
    // Stops the test on a wrong size, since the loop below indexes the expected weights by the
    // same count.
    ASSERT_EQ(weights.size(), 3u);
    for (std::size_t i = 0; i < weights.size(); ++i)
      EXPECT_FLOAT_EQ(weights[i], c.weights[i]);
    EXPECT_EQ(terrain.dominantLayerAt(c.x, c.z), c.dominant);
  }
  EXPECT_EQ(terrain.layerNames()[1], "grass");
}

TEST(TerrainPlacement, MovingTheTerrainMovesItsGround) {
  Terrain terrain = parseTerrain(hillJson(), "hill.json");
  terrain.setPosition({0, 0, 0});  // as the world recentring does
  // Sample 0.5 gives 10 here, where it gave 15 before the move: the Y offset follows the position
  // too.
  EXPECT_NEAR(terrain.heightAt(5, 0), 10.0f, 1e-4f);
  EXPECT_EQ(terrain.dominantLayerAt(6, 1), 1);
}

TEST(TerrainHeights, BlocksReadAndWriteBack) {
  Terrain terrain = parseTerrain(hillJson(), "hill.json");
  // An empty block read and written back changes nothing but still counts as a write.
  std::vector<float> none = terrain.getHeights(0, 0, 0, 0);
  EXPECT_TRUE(none.empty());
  terrain.setHeights(0, 0, 0, 0, none);
  EXPECT_EQ(terrain.heightsRevision(), 1u);
  EXPECT_NEAR(terrain.heightAt(105, -50), 15.0f, 1e-4f);

  // Arguments are first column, first row, columns, rows; values come back row by row.
  EXPECT_EQ(terrain.getHeights(1, 0, 2, 1), (std::vector<float>{0.5f, 1}));
  std::vector<float> flat = {0.25f, 0.25f, 2.0f, 0.25f};  // 2 is clamped to the top
  terrain.setHeights(0, 1, 2, 2, flat);
  EXPECT_EQ(terrain.getHeights(0, 1, 2, 2), (std::vector<float>{0.25f, 0.25f, 1, 0.25f}));
  // Queries see the edit at once: the sample there went from 0 to 0.25, so 5 + 20 * 0.25 = 10.
  EXPECT_NEAR(terrain.heightAt(100, -40), 10.0f, 1e-4f);

  // Columns 2 and 3 are asked for, but the last is 2. Blocks that leave the map throw, where point
  // queries clamp.
  EXPECT_THROW(terrain.getHeights(2, 0, 2, 1), TerrainError);
  EXPECT_THROW(terrain.setHeights(0, 0, 1, 1, flat), TerrainError);  // count mismatch
  EXPECT_THROW(terrain.setHeights(-1, 0, 1, 1, std::vector<float>{0}), TerrainError);
}

TEST(TerrainLoading, WithoutAlphaMapOneBaseLayer) {
  json j = hillJson();
  j.erase("alphamapResolution");
  j.erase("layers");
  j.erase("alphas");
  Terrain terrain = parseTerrain(j, "bare.json");
  EXPECT_EQ(terrain.layerCount(), 1);
  EXPECT_EQ(terrain.dominantLayerAt(103, -41), 0);
}

TEST(TerrainLoading, ValidationErrorsNameTheFileAndField) {
  struct Case {
    std::string field;
    std::function<void(json&)> breakIt;
  };
  const std::vector<Case> cases = {
      {"heights", [](json& j) { j["heights"].erase(0); }},
      {"heights", [](json& j) { j["heights"][4] = 1.5; }},
      {"size",
       [](json& j) {
         j["size"] = {10, 0, 20};
       }},
      {"size", [](json& j) { j.erase("size"); }},
      {"heightmapResolution",
       [](json& j) {
         j["heightmapResolution"] = 1;
         // One sample matches a 1 x 1 map, so the count is right and only the resolution can be at
         // fault.
         j["heights"] = {0};
       }},
      {"alphas", [](json& j) { j["alphas"].push_back(0); }},
      {"alphas", [](json& j) { j["alphas"][0] = -0.1; }},
      {"layers", [](json& j) { j["layers"][2] = "dirt"; }},
      {"alphamapResolution", [](json& j) { j["alphamapResolution"] = 1.5; }},
      {"hieghts", [](json& j) { j["hieghts"] = j["heights"]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A fresh copy for each case, so that exactly one edit separates it from a map that loads.
    json j = hillJson();
    c.breakIt(j);
    try {
      parseTerrain(j, "levels/valley_terrain.json");
      ADD_FAILURE() << "loaded";
    } catch (const TerrainError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find("levels/valley_terrain.json"), std::string::npos) << message;
      // The quotes keep a longer name that merely contains the field from matching.
      EXPECT_NE(message.find("'" + c.field + "'"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace wf

// Writes the dense test place the renderer is measured on: 200 m of hilly terrain with grass,
// dirt and rock, 2,000 trees and bushes, a village of 40 buildings and 30 characters, seen from
// a camera on a rise. The same build writes the same files.
//   make_densebed <content dir>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/terrain/terrain.h"

namespace {

using nlohmann::json;

// Shapes a procedural landscape from sine waves, then writes it as JSON with the objects standing
// on it: a terrain file, three animator controllers, a scene and a short file that lists the
// scene. hills() drives both the height samples and the ground cover. The samples go into a
// wf::Terrain, whose heights place the camera, buildings, characters and plants, so the terrain
// must be complete before the scene is built. One seeded generator serves the characters first and
// the plants after them, so an extra draw shifts everything that follows it.
constexpr float kSize = 200;
constexpr float kHeight = 16;
// 129 samples a side make 128 cells of 200 / 128 = 1.5625 m, with a sample on both edges.
constexpr int kHeightRes = 129;
constexpr int kAlphaRes = 64;
// The village square, kept clear of trees.
constexpr float kVillageX = 100, kVillageZ = 110, kVillageRadius = 34;

// Height as a fraction of kHeight. The waves add at most 0.18 + 0.10 + 0.05 = 0.33 either side of
// 0.35, so the result stays between 0.02 and 0.68, about 0.3 to 10.9 m.
float hills(float x, float z) {
  float h = 0.35f + 0.18f * std::sin(x * 0.031f + 1.3f) * std::cos(z * 0.027f - 0.4f) +
            0.10f * std::sin(x * 0.083f + z * 0.061f) + 0.05f * std::cos(x * 0.17f - z * 0.13f);
  // The village sits on a levelled patch.
  float d = std::hypot(x - kVillageX, z - kVillageZ);
  // 0 up to 27.2 m from the centre and 1 from 52.2 m on. The ramp blends the hills into the level
  // 0.3, which is 4.8 m; without it the patch would end in a step.
  float flat = std::clamp((d - kVillageRadius * 0.8f) / 25.0f, 0.0f, 1.0f);
  return 0.3f + (h - 0.3f) * flat;
}

json vec(float x, float y, float z) {
  auto r = [](float v) { return std::round(v * 1000) / 1000; };
  return json::array({r(x), r(y), r(z)});
}

json model(const std::string& name, const std::string& file, wf::Vec3 p, float yaw, float scale,
           bool skinned = false) {
  // The explicit json::array keeps a one-element list an array; bare braces around name and value
  // pairs would become an object.
  return {{"name", name},
          {"position", vec(p.x, p.y, p.z)},
          {"rotation", vec(0, yaw, 0)},
          {"scale", vec(scale, scale, scale)},
          {"components", json::array({{{"type", skinned ? "SkinnedMeshRenderer" : "MeshRenderer"},
                                       {"fields", {{"model", "models/" + file}}}}})}};
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content(argc > 1 ? argv[1] : "content");
  std::mt19937 rng(20261224);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };

  // ---- terrain ----
  wf::TerrainData data;
  data.size = {kSize, kHeight, kSize};
  data.heightmapResolution = kHeightRes;
  for (int z = 0; z < kHeightRes; ++z) {
    for (int x = 0; x < kHeightRes; ++x) {
      float wx = static_cast<float>(x) / (kHeightRes - 1) * kSize;
      float wz = static_cast<float>(z) / (kHeightRes - 1) * kSize;
      // Rows run along x with z outermost, 129 * 129 = 16641 values.
      data.heights.push_back(std::round(hills(wx, wz) * 10000) / 10000);
    }
  }
  data.alphamapResolution = kAlphaRes;
  // The order here must match the order in which the weights are pushed below.
  data.layers = {"grass", "dirt", "rock"};
  for (int z = 0; z < kAlphaRes; ++z) {
    for (int x = 0; x < kAlphaRes; ++x) {
      // Weights are taken at cell centres, 3.125 m apart starting at 1.5625 m, unlike the heights,
      // which sit on the edges.
      float wx = (static_cast<float>(x) + 0.5f) / kAlphaRes * kSize;
      float wz = (static_cast<float>(z) + 0.5f) / kAlphaRes * kSize;
      float e = 1.0f;
      // Central differences over 2 m in x and z, scaled by kHeight, give the rise per metre.
      float slope =
          std::hypot(hills(wx + e, wz) - hills(wx - e, wz), hills(wx, wz + e) - hills(wx, wz - e)) *
          kHeight / (2 * e);
      // Rock starts at a slope of 0.35 and is complete at about 0.68.
      float rock = std::clamp((slope - 0.35f) * 3.0f, 0.0f, 1.0f);
      // Dirt: the village square and a winding track through it.
      float village =
          1 - std::clamp((std::hypot(wx - kVillageX, wz - kVillageZ) - 18) / 8, 0.0f, 1.0f);
      // Full strength within 2 m of the winding centre line, fading to nothing at 6 m.
      float track =
          1 - std::clamp(std::abs(wx - (100 + 30 * std::sin(wz * 0.03f))) / 4 - 0.5f, 0.0f, 1.0f);
      // Rock takes its share first, dirt gets part of the rest and grass what remains, so the
      // three add up to 1 before rounding.
      float dirt = std::max(village, track) * (1 - rock);
      float grass = std::max(0.0f, 1 - rock - dirt);
      for (float w : {grass, dirt, rock})
        data.alphas.push_back(std::round(w * 100) / 100);
    }
  }
  wf::Terrain terrain(data);
  json tj = {{"size", vec(kSize, kHeight, kSize)},
             {"heightmapResolution", kHeightRes},
             {"heights", data.heights},
             {"alphamapResolution", kAlphaRes},
             {"layers", data.layers},
             {"alphas", data.alphas}};
  std::filesystem::create_directories(content / "terrains");
  // Written without indentation, as it holds nearly 29,000 numbers.
  std::ofstream(content / "terrains" / "densebed.json") << tj.dump() << "\n";
  // Heights come from the terrain built from the rounded samples, not from hills(), so objects
  // follow the surface that is saved.
  auto ground = [&](float x, float z) { return wf::Vec3{x, terrain.heightAt(x, z), z}; };

  // ---- scene ----
  json objects = json::array();
  objects.push_back({{"name", "Sun"},
                     {"rotation", vec(48, 38, 0)},
                     {"components", json::array({{{"type", "Light"},
                                                  {"fields",
                                                   {{"type", "directional"},
                                                    {"color", vec(1, 0.95f, 0.86f)},
                                                    {"intensity", 1.05},
                                                    {"shadows", true}}}}})}});
  objects.push_back({{"name", "Environment"},
                     {"components", json::array({{{"type", "RenderSettingsSource"},
                                                  {"fields",
                                                   {{"fog", true},
                                                    {"fogMode", "linear"},
                                                    {"fogColor", vec(0.7f, 0.78f, 0.86f)},
                                                    {"fogStartDistance", 50},
                                                    {"fogEndDistance", 260},
                                                    {"ambientLight", vec(0.38f, 0.42f, 0.48f)},
                                                    {"skyColor", vec(0.34f, 0.54f, 0.84f)}}}}})}});
  objects.push_back(
      {{"name", "Ground"},
       {"components",
        json::array({{{"type", "Terrain"}, {"fields", {{"data", "terrains/densebed.json"}}}}})}});
  // The ground point under the camera, kept because the plants below also stay clear of it.
  wf::Vec3 eye = ground(100, 14);
  objects.push_back(
      {{"name", "Main Camera"},
       {"tag", "MainCamera"},
       {"position", vec(eye.x, eye.y + 12, eye.z)},
       {"rotation", vec(14, 0, 0)},
       {"components",
        json::array({{{"type", "Camera"},
                      {"fields",
                       {{"fieldOfView", 60}, {"nearClipPlane", 0.1}, {"farClipPlane", 400}}}}})}});

  // The village: a ring of houses and ruins with a chapel at its head.
  json village = json::array();
  for (int i = 0; i < 40; ++i) {
    float a = static_cast<float>(i) / 40 * 6.2831853f;
    // Odd buildings stand 22 m out and even ones 30 m, so neighbours are staggered in two rings.
    float r = i % 2 ? 22.0f : 30.0f;
    float x = kVillageX + std::cos(a) * r, z = kVillageZ + std::sin(a) * r;
    // Of the 40, indices 0, 10, 20 and 30 are chapels, a quarter turn apart; 8 are ruined walls, 8
    // ruined corners and 20 small buildings.
    const char* file = i % 10 == 0  ? "chapel.glb"
                       : i % 5 == 3 ? "ruin_wall.glb"
                       : i % 5 == 1 ? "ruin_corner.glb"
                                    : "building_small.glb";
    // Yaw is in degrees while a is in radians: index 0 lies towards +x and gets -90, index 10
    // towards +z and gets -180.
    float yaw = -a * 57.29578f - 90;  // fronts face the square
    village.push_back(model("Building " + std::to_string(i + 1), file, ground(x, z), yaw, 1));
  }
  objects.push_back({{"name", "Village"}, {"children", village}});

  // The characters walk aiming (an upper-body layer over the legs), run or stand idle; the
  // clips come from the soldier, whose skeleton every humanoid shares.
  auto state = [](const char* name, const char* clip) {
    return json{{"name", name}, {"model", "models/soldier.glb"}, {"clip", clip}, {"loop", true}};
  };
  struct Controller {
    const char* file;
    json layers;
  } controllers[] = {
      {"densebed_walk_aim.json",
       json::array({{{"name", "Base"}, {"states", json::array({state("Walk", "walk")})}},
                    {{"name", "Upper"},
                     {"mask", json::array({"Spine"})},
                     {"states", json::array({state("Aim", "aim")})}}})},
      {"densebed_run.json",
       json::array({{{"name", "Base"}, {"states", json::array({state("Run", "run")})}}})},
      {"densebed_idle.json",
       json::array({{{"name", "Base"}, {"states", json::array({state("Idle", "idle")})}}})},
  };
  std::filesystem::create_directories(content / "animators");
  // The file names written here are the ones the characters refer to below, relative to the
  // content directory.
  for (const Controller& c : controllers)
    std::ofstream(content / "animators" / c.file) << json{{"layers", c.layers}}.dump(1) << "\n";

  json people = json::array();
  const char* kinds[] = {"soldier.glb", "gang_member.glb", "friend.glb"};
  for (int i = 0; i < 30; ++i) {
    // Distance is drawn evenly, not by area, so the crowd is denser near its middle.
    float a = uniform(0, 6.2831853f), r = uniform(4, 16);
    float x = kVillageX + std::cos(a) * r, z = kVillageZ - 6 + std::sin(a) * r;
    json person = model("Character " + std::to_string(i + 1), kinds[i % 3], ground(x, z),
                        uniform(0, 360), 1, true);
    // The model changes with each character and the controller with each third, so the first nine
    // cover all nine pairings. Over 30 characters, 12 walk aiming, 9 run and 9 idle.
    person["components"].push_back(
        {{"type", "Animator"},
         {"fields", {{"controller", std::string("animators/") + controllers[(i / 3) % 3].file}}}});
    people.push_back(person);
  }
  objects.push_back({{"name", "People"}, {"children", people}});

  json plants = json::array();
  struct Plant {
    const char* file;
    int count;
    float minScale, maxScale;
  } kinds2[] = {{"tree_broadleaf.glb", 700, 0.8f, 1.3f},
                {"tree_jungle.glb", 400, 0.8f, 1.2f},
                {"palm.glb", 200, 0.8f, 1.2f},
                {"bush.glb", 700, 0.7f, 1.4f}};
  int n = 0;
  for (const Plant& p : kinds2) {
    // i moves on only when a plant is placed, so rejected spots are drawn again and the counts
    // stay exact: 700 + 400 + 200 + 700 = 2000. The two cleared circles cover under a seventh of
    // the area, so retries are few.
    for (int i = 0; i < p.count;) {
      float x = uniform(2, kSize - 2), z = uniform(2, kSize - 2);
      if (std::hypot(x - kVillageX, z - kVillageZ) < kVillageRadius + 4) continue;
      if (std::hypot(x - eye.x, z - eye.z) < 14) continue;
      // n runs on across the kinds, which keeps the plant names distinct.
      plants.push_back(model("Plant " + std::to_string(++n), p.file, ground(x, z), uniform(0, 360),
                             uniform(p.minScale, p.maxScale)));
      ++i;
    }
  }
  objects.push_back({{"name", "Vegetation"}, {"children", plants}});

  std::filesystem::create_directories(content / "scenes");
  json scene = {{"scene", "Densebed"}, {"objects", objects}};
  std::ofstream(content / "scenes" / "densebed.json") << scene.dump(1) << "\n";
  // The entry point: it names the scene by a path relative to the content directory, and the scene
  // in turn names the terrain, animators and models.
  json list = {
      {"comment",
       "The dense test place the renderer is measured on; not a mission. wildfront --content "
       "content/densebed.json"},
      {"scenes", json::array({"scenes/densebed.json"})},
      {"physicsStep", 0.02}};
  std::ofstream(content / "densebed.json") << list.dump(1) << "\n";
  std::printf("densebed: %d plants, %zu buildings, %zu characters\n", n, village.size(),
              people.size());
  return 0;
}

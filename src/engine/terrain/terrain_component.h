// The Terrain component: a heightfield from a terrain file, placed with its object (the terrain's
// corner is the object's world position plus the file's own "position"). Footsteps ask the
// active terrain what the ground is made of; the walker asks how high it is.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/terrain/terrain.h"

namespace wf {

struct TerrainAsset {
  static constexpr const char* kKind = "terrain";
};
using TerrainRef = AssetRef<TerrainAsset>;

// A terrain file, parsed once per path; null with `error` (naming the file) when it is broken.
std::shared_ptr<const Terrain> cachedTerrain(const std::filesystem::path& file,
                                             std::string* error = nullptr);
// The "terrain" asset checker.
std::string checkTerrainFile(const std::filesystem::path& file);

class TerrainComponent : public Component {
 public:
  WF_COMPONENT_AS(TerrainComponent, "Terrain");

  WF_FIELD(TerrainRef, data);
  // Run-time state (dumped).
  WF_STATE(bool, loaded) = false;

  // The first live terrain of the scene; null when there is none.
  static TerrainComponent* active();
  // Every live terrain, in the order they were switched on (the renderer draws them all).
  static std::vector<TerrainComponent*> allTerrains();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // Replaces the heightfield (generated terrains, tests); its position offsets the object.
  void setTerrain(const Terrain& terrain);
  bool hasTerrain() const { return terrain_ != nullptr; }

  // The server placed where the object stands now; null without data.
  Terrain* terrain();
  const Terrain* terrain() const;

  Vec3 position() const;  // world corner at the smallest X and Z
  Vec3 size() const;
  // World ground height at (x, z); the object's height without data.
  float heightAt(float x, float z) const;
  float heightAt(Vec3 worldPosition) const { return heightAt(worldPosition.x, worldPosition.z); }
  bool contains(float x, float z) const;
  std::vector<float> textureWeightsAt(float x, float z) const;
  // The strongest texture layer under (x, z), the first on a tie; -1 without data.
  int dominantLayerAt(float x, float z) const;

 private:
  void sync() const;

  std::unique_ptr<Terrain> terrain_;
  Vec3 fileOffset_;
};

}  // namespace wf

/*
 * Ties a heightfield to a scene object. onCreate fetches the parsed file from a shared cache and
 * setTerrain makes a private copy, which is moved to the object's current position whenever it is
 * asked for. Enabled components sit in a shared list that active and allTerrains read. Without a
 * heightfield the queries return fallback values.
 */
#include "engine/terrain/terrain_component.h"

#include "engine/content/file_cache.h"
#include "engine/core/log.h"
#include "engine/scene/asset_paths.h"
#include "engine/scene/live_list.h"

namespace wf {
namespace {

LiveList<TerrainComponent>& registry() {
  static LiveList<TerrainComponent> list;
  return list;
}

}  // namespace

std::shared_ptr<const Terrain> cachedTerrain(const std::filesystem::path& file,
                                             std::string* error) {
  static FileCache<Terrain> cache;
  return cache.get(file, loadTerrain, error);
}

std::string checkTerrainFile(const std::filesystem::path& file) {
  std::string error;
  cachedTerrain(file, &error);
  return error;
}

TerrainComponent* TerrainComponent::active() {
  return registry().first();
}

std::vector<TerrainComponent*> TerrainComponent::allTerrains() {
  return registry().live();
}

void TerrainComponent::onCreate() {
  // No file named is not an error: the component stays empty until setTerrain is called.
  if (data.empty()) return;
  std::string error;
  auto shared = cachedTerrain(contentFile(data.path), &error);
  if (!shared) {
    log::error("Terrain on " + object().path() + ": " + error);
    return;
  }
  setTerrain(*shared);
}

void TerrainComponent::onEnable() {
  registry().add(*this);
}

void TerrainComponent::onDisable() {
  registry().remove(*this);
}

void TerrainComponent::setTerrain(const Terrain& terrain) {
  // Each component owns its copy: height edits on one never reach another.
  terrain_ = std::make_unique<Terrain>(terrain);
  // Must be taken before sync, which overwrites the copy's position. A file offset of (10, 0, 0)
  // on an object at (5, 0, 0) puts the corner at (15, 0, 0).
  fileOffset_ = terrain.position();
  loaded = true;
  sync();
}

void TerrainComponent::sync() const {
  // Recomputed from the saved offset each time, so repeated calls do not add up. It can be const
  // because only the pointed-to terrain changes.
  if (terrain_) terrain_->setPosition(transform().position() + fileOffset_);
}

// The placement is as of this call; a pointer kept while the object moves shows the old position
// until the next sync.
Terrain* TerrainComponent::terrain() {
  sync();
  return terrain_.get();
}

const Terrain* TerrainComponent::terrain() const {
  sync();
  return terrain_.get();
}

Vec3 TerrainComponent::position() const {
  return terrain_ ? terrain()->position() : transform().position();
}

Vec3 TerrainComponent::size() const {
  return terrain_ ? terrain_->size() : Vec3{};
}

float TerrainComponent::heightAt(float x, float z) const {
  const Terrain* t = terrain();
  return t ? t->heightAt(x, z) : transform().position().y;
}

bool TerrainComponent::contains(float x, float z) const {
  const Terrain* t = terrain();
  return t && t->contains(x, z);
}

std::vector<float> TerrainComponent::textureWeightsAt(float x, float z) const {
  const Terrain* t = terrain();
  return t ? t->textureWeightsAt(x, z) : std::vector<float>{};
}

int TerrainComponent::dominantLayerAt(float x, float z) const {
  const Terrain* t = terrain();
  // Minus one keeps "no terrain" apart from layer 0.
  return t ? t->dominantLayerAt(x, z) : -1;
}

}  // namespace wf

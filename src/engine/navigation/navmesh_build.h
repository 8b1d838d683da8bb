// Recast build and cache file of the navigation mesh, behind our own types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/navigation/navmesh.h"

namespace wf::nav {

// Tile data in the navigation library's own allocation (handed to the mesh, which frees it).
struct NavDataFree {
  void operator()(unsigned char* data) const;
};
struct NavData {
  std::unique_ptr<unsigned char[], NavDataFree> bytes;
  int size = 0;
};
NavData allocNavData(std::size_t size);

// Runs the whole Recast pipeline for one tile covering the input.
bool buildNavData(const NavInput& input, const NavBuildSettings& settings, NavData* out,
                  std::string* error);

// Hash of everything that decides the built mesh.
std::uint64_t cacheKey(const NavInput& input, const NavBuildSettings& settings);
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t seed);

// The key a cache file was written for; false if it is missing or of another format.
bool readCacheKey(const std::string& path, std::uint64_t* key);
// Reads a cache file written for this key; false if missing, corrupt or stale.
bool readCache(const std::string& path, std::uint64_t key, NavData* out);
bool writeCache(const std::string& path, std::uint64_t key, const unsigned char* data, int size);

}  // namespace wf::nav

// Navigation mesh: the walkable surface of a level, built from its static geometry, cached on disk
// and queried for nearest points and paths. Callers see only our own types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace wf {

// Static level geometry as triangles (world space, y up): three vertex indices per triangle.
struct NavInput {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
};

// Build settings, as a level's content gives them. Lengths in metres, angles in degrees.
struct NavBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;     // highest step an agent walks up
  float maxSlope = 45.0f;      // steepest walkable slope
  float cellSize = 0.3f;       // horizontal voxel size
  float cellHeight = 0.2f;     // vertical voxel size
  float minRegionArea = 2.0f;  // islands smaller than this (m^2) are dropped
  float mergeRegionArea = 36.0f;
  float edgeMaxLength = 12.0f;
  float edgeMaxError = 1.3f;       // in cells
  float detailSampleDistance = 6;  // in cells; 0 disables height detail
  float detailSampleMaxError = 1;  // in cell heights
};

enum class PathStatus {
  Invalid,   // no path: start or end not on the mesh
  Partial,   // ends at the reachable point closest to the goal
  Complete,  // reaches the goal
};

struct NavPath {
  PathStatus status = PathStatus::Invalid;
  std::vector<Vec3> corners;  // start, turning points, end
  bool found() const { return status != PathStatus::Invalid; }
  bool partial() const { return status == PathStatus::Partial; }
  float length() const;
};

// How buildOrLoad came by its mesh.
enum class NavCacheOutcome {
  NotUsed,          // built; no cache directory was given
  Loaded,           // read from the cache
  LoadedBaked,      // read from the mesh baked into the content
  Built,            // no cache file yet: built and written
  RebuiltBadCache,  // the cache file was unreadable or stale: built and overwritten
  BuiltWriteFailed  // built, but the cache file could not be written
};

class Crowd;

class NavMesh {
 public:
  // Returns null and sets *error (if given) when the input or settings cannot make a mesh.
  static std::shared_ptr<NavMesh> build(const NavInput& input, const NavBuildSettings& settings,
                                        std::string* error = nullptr);
  // Loads the mesh cached for this input and these settings from cacheDir, or builds it and
  // writes the cache. An empty cacheDir just builds.
  static std::shared_ptr<NavMesh> buildOrLoad(const NavInput& input,
                                              const NavBuildSettings& settings,
                                              const std::string& cacheDir,
                                              std::string* error = nullptr);
  // The cache file name buildOrLoad uses for this input and these settings.
  static std::string cacheFileName(const NavInput& input, const NavBuildSettings& settings);
  // The checksum of everything that decides the mesh: input, settings and file format.
  static std::uint64_t inputKey(const NavInput& input, const NavBuildSettings& settings);
  // A mesh file (cache or baked) written for this key; null when missing, damaged or stale.
  static std::shared_ptr<NavMesh> loadFile(const std::string& path, std::uint64_t key,
                                           const NavBuildSettings& settings,
                                           NavCacheOutcome outcome);
  // Builds and writes the mesh file for this input (the baking tool); false and *error on failure.
  static bool bake(const NavInput& input, const NavBuildSettings& settings, const std::string& path,
                   std::string* error);
  // The key a mesh file was written for; false when it is missing or of another format.
  static bool fileKey(const std::string& path, std::uint64_t* key);

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  const NavBuildSettings& settings() const;
  NavCacheOutcome cacheOutcome() const;
  int polygonCount() const;
  // World-space bounds of the walkable surface.
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;

  // Nearest point on the mesh within a box of the given half extents around p.
  bool nearestPoint(Vec3 p, Vec3 halfExtents, Vec3* out) const;
  // True when p lies on the mesh: a point of the mesh is within maxDistance horizontally and
  // within the agent height vertically.
  bool isOnMesh(Vec3 p, float maxDistance = 0.1f) const;
  // Path from one point to another; both are first snapped to the mesh within searchExtents.
  NavPath findPath(Vec3 from, Vec3 to, Vec3 searchExtents = {2, 4, 2}) const;
  // Walks the mesh surface in a straight line; returns false and sets *hit at the first edge that
  // blocks it. (True: the whole segment is walkable.)
  bool raycast(Vec3 from, Vec3 to, Vec3* hit = nullptr) const;

  // Polygon outlines in world space, two points per edge (debug drawing).
  void debugEdges(std::vector<Vec3>& out) const;

  // The world was recentred: what was at `offset` is now at the origin. Crowds on this mesh follow.
  void shiftOrigin(Vec3 offset);
  Vec3 originShift() const;

  struct Impl;
  // Only the factories above can make one (the key is private).
  struct Key {
   private:
    Key() = default;
    friend class NavMesh;
  };
  NavMesh(Key, std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
  friend class Crowd;
};

}  // namespace wf

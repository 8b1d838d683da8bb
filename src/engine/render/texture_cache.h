// The renderer's textures: files named by content path, images embedded in models and the
// generated surface pictures, each uploaded once with mipmaps and bilinear filtering.
#pragma once

#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/scene/model_asset.h"

namespace wf {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // A texture file by content path; 0 for an empty path or a file that cannot be read (logged
  // once).
  GLuint file(const std::string& path);
  // A picture the caller owns the lifetime of through this cache (embedded model images).
  GLuint image(const ImageData& image);
  // A generated surface picture by name (see surface_textures.h).
  GLuint surface(const std::string& name);
  // Makes the named surface pictures not made yet side by side, each on its own thread (they
  // are pure functions of their names), and uploads them.
  void prepareSurfaces(const std::vector<std::string>& names);
  // Starts making the named surface pictures on their own threads without waiting for them
  // (nor touching OpenGL): the renderer asks for the ground's early, so they are ready when
  // the first frame's terrain needs them.
  void startSurfaces(const std::vector<std::string>& names);

  // Uploads RGBA pixels (rows from the top) with mipmaps; repeats at the edges unless clamped.
  static GLuint upload(const ImageData& image, bool clampToEdge = false);

 private:
  std::unordered_map<std::string, GLuint> files_;
  std::unordered_map<std::string, GLuint> surfaces_;
  std::unordered_map<std::string, std::future<ImageData>> pending_;  // started, not uploaded
  std::vector<GLuint> images_;
};

}  // namespace wf

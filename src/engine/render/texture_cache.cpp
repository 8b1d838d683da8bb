#include "engine/render/texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <future>

#include "engine/core/log.h"
#include "engine/render/surface_textures.h"
#include "engine/scene/asset_paths.h"

namespace wf {
namespace {

// The next smaller mip level: each texel the mean of the 2 x 2 above it (the last row or column
// of an odd size repeats).
ImageData halve(const ImageData& src) {
  ImageData dst;
  dst.width = std::max(src.width / 2, 1);
  dst.height = std::max(src.height / 2, 1);
  dst.rgba.resize(static_cast<std::size_t>(dst.width) * dst.height * 4);
  for (int y = 0; y < dst.height; ++y) {
    const int y0 = std::min(y * 2, src.height - 1), y1 = std::min(y * 2 + 1, src.height - 1);
    for (int x = 0; x < dst.width; ++x) {
      const int x0 = std::min(x * 2, src.width - 1), x1 = std::min(x * 2 + 1, src.width - 1);
      auto at = [&](int xx, int yy) {
        return src.rgba.data() + (static_cast<std::size_t>(yy) * src.width + xx) * 4;
      };
      const std::uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
      std::uint8_t* out = dst.rgba.data() + (static_cast<std::size_t>(y) * dst.width + x) * 4;
      for (int k = 0; k < 4; ++k)
        out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    }
  }
  return dst;
}

}  // namespace

TextureCache::~TextureCache() {
  for (auto& [path, t] : files_)
    glDeleteTextures(1, &t);
  for (auto& [name, t] : surfaces_)
    glDeleteTextures(1, &t);
  for (GLuint t : images_)
    glDeleteTextures(1, &t);
}

GLuint TextureCache::upload(const ImageData& img, bool clampToEdge) {
  if (img.width <= 0 || img.height <= 0 ||
      img.rgba.size() < static_cast<std::size_t>(img.width) * img.height * 4) {
    return 0;
  }
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               img.rgba.data());
  // The smaller levels are made here rather than by glGenerateMipmap: a software rasterizer
  // draws each level and waits for it, which made loading a place's textures take a fifth of a
  // second.
  ImageData level;
  const ImageData* above = &img;
  for (int l = 1; above->width > 1 || above->height > 1; ++l) {
    level = halve(*above);
    glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, level.rgba.data());
    above = &level;
  }
  // Bilinear within the nearest mip level: half the texel reads of blending two levels, which
  // software and phone rasterizers feel, for mip seams this low-detail style hides.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint wrap = clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

GLuint TextureCache::file(const std::string& path) {
  if (path.empty()) return 0;
  auto it = files_.find(path);
  if (it != files_.end()) return it->second;
  GLuint t = 0;
  ImageData img;
  std::string error;
  if (loadImage(contentFile(path), img, error)) {
    t = upload(img);
  } else {
    log::error("renderer: " + error);  // content checks make this rare; drawn untextured
  }
  files_.emplace(path, t);
  return t;
}

GLuint TextureCache::image(const ImageData& img) {
  GLuint t = upload(img);
  if (t) images_.push_back(t);
  return t;
}

void TextureCache::startSurfaces(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (surfaces_.count(n) || pending_.count(n)) continue;
    pending_.emplace(n, std::async(std::launch::async, [n] { return makeSurfaceTexture(n); }));
  }
}

void TextureCache::prepareSurfaces(const std::vector<std::string>& names) {
  startSurfaces(names);
  for (const std::string& n : names)
    surface(n);
}

GLuint TextureCache::surface(const std::string& name) {
  auto it = surfaces_.find(name);
  if (it != surfaces_.end()) return it->second;
  GLuint t = 0;
  if (auto started = pending_.find(name); started != pending_.end()) {
    t = upload(started->second.get());
    pending_.erase(started);
  } else {
    t = upload(makeSurfaceTexture(name));
  }
  surfaces_.emplace(name, t);
  return t;
}

}  // namespace wf

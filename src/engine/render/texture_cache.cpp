#include "engine/render/texture_cache.h"

#include "engine/core/log.h"
#include "engine/render/surface_textures.h"
#include "engine/scene/asset_paths.h"

namespace wf {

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
  glGenerateMipmap(GL_TEXTURE_2D);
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

GLuint TextureCache::surface(const std::string& name) {
  auto it = surfaces_.find(name);
  if (it != surfaces_.end()) return it->second;
  GLuint t = upload(makeSurfaceTexture(name));
  surfaces_.emplace(name, t);
  return t;
}

}  // namespace wf

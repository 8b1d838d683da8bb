// Writes the generated surface pictures (grass, dirt, rock, brick, wood, metal, ...) under
// content/textures/ for materials to name. The same build writes the same files.
//   make_textures <content dir>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/surface_textures.h"
#include "engine/render/window.h"

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "content") / "textures";
  std::filesystem::create_directories(dir);
  for (const std::string& name : wf::surfaceTextureNames()) {
    wf::ImageData img = wf::makeSurfaceTexture(name);
    std::string file = (dir / (name + ".png")).string();
    std::string error;
    if (!wf::writePng(file, img.rgba, img.width, img.height, error)) {
      std::fprintf(stderr, "make_textures: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", file.c_str());
  }
  return 0;
}

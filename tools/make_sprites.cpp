// Writes the placeholder rank badges under content/sprites/: small shields in a colour per rank,
// with one stripe more for every rank, until the artists' badges arrive; and the HUD's objective
// mark, an amber diamond with a dark rim that reads on sky and on sand.
//   make_sprites <content dir>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "content") / "sprites";
  std::filesystem::create_directories(dir);
  constexpr int kSize = 32;
  for (int rank = 1; rank <= 10; ++rank) {
    std::vector<unsigned char> px(kSize * kSize * 4, 0);
    const unsigned char r = static_cast<unsigned char>(60 + rank * 19);
    const unsigned char g = static_cast<unsigned char>(180 - rank * 9);
    const unsigned char b = static_cast<unsigned char>(40 + rank * 8);
    for (int y = 0; y < kSize; ++y) {
      // A shield: full width at the top, narrowing to a point at the bottom.
      int half = y < kSize / 2 ? kSize / 2 - 2 : (kSize - y) - 1;
      for (int x = kSize / 2 - half; x < kSize / 2 + half; ++x) {
        unsigned char* p = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
        bool stripe = y >= 3 && (y - 3) % 3 == 0 && (y - 3) / 3 < rank;
        p[0] = stripe ? 255 : r;
        p[1] = stripe ? 215 : g;
        p[2] = stripe ? 70 : b;
        p[3] = 255;
      }
    }
    std::string file = (dir / ("rank_" + std::to_string(rank) + ".png")).string();
    if (!stbi_write_png(file.c_str(), kSize, kSize, 4, px.data(), kSize * 4)) {
      std::fprintf(stderr, "make_sprites: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  {
    std::vector<unsigned char> px(kSize * kSize * 4, 0);
    const float c = (kSize - 1) * 0.5f;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float d = std::abs(x - c) + std::abs(y - c);  // diamond distance from the centre
        unsigned char* p = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
        if (d > c) continue;
        const bool rim = d > c - 3;
        const bool core = d < c - 9;
        p[0] = rim ? 40 : 255;
        p[1] = rim ? 30 : (core ? 236 : 190);
        p[2] = rim ? 10 : (core ? 140 : 40);
        p[3] = core ? 90 : 255;  // a hollow centre keeps the target itself visible
      }
    }
    std::string file = (dir / "objective_mark.png").string();
    if (!stbi_write_png(file.c_str(), kSize, kSize, 4, px.data(), kSize * 4)) {
      std::fprintf(stderr, "make_sprites: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}

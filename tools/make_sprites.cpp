// Writes the placeholder rank badges under content/sprites/: small shields in a colour per rank,
// with one stripe more for every rank, until the artists' badges arrive; the HUD's objective
// mark, an amber diamond with a dark rim that reads on sky and on sand; and the crosshair's
// pickup icons (ammunition, weapon, health), white shapes with a dark rim that read on any ground.
//   make_sprites <content dir>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A 48 px icon from an inside test on the cell centres; a 2 px dark rim around the shape.
template <class Inside>
bool writeIcon(const std::filesystem::path& file, Inside inside) {
  constexpr int kIcon = 48;
  std::vector<unsigned char> px(kIcon * kIcon * 4, 0);
  for (int y = 0; y < kIcon; ++y) {
    for (int x = 0; x < kIcon; ++x) {
      unsigned char* p = &px[static_cast<std::size_t>((y * kIcon + x) * 4)];
      if (inside(x, y)) {
        p[0] = p[1] = p[2] = 250;
        p[3] = 255;
        continue;
      }
      bool rim = false;
      for (int dy = -2; dy <= 2 && !rim; ++dy)
        for (int dx = -2; dx <= 2 && !rim; ++dx)
          rim = inside(x + dx, y + dy);
      if (rim) {
        p[0] = p[1] = p[2] = 20;
        p[3] = 200;
      }
    }
  }
  return stbi_write_png(file.string().c_str(), kIcon, kIcon, 4, px.data(), kIcon * 4) != 0;
}

bool inRect(int x, int y, int x0, int y0, int x1, int y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

bool writePickupIcons(const std::filesystem::path& dir) {
  // three rounds standing side by side, pointed tops
  auto ammo = [](int x, int y) {
    for (int i = 0; i < 3; ++i) {
      int cx = 12 + i * 12;
      if (inRect(x, y, cx - 4, 18, cx + 4, 40)) return true;
      if (y >= 8 && y < 18 && std::abs(x - cx) * 10 <= (y - 8) * 4) return true;
    }
    return false;
  };
  // a rifle seen from the side: barrel, body, grip and stock
  auto weapon = [](int x, int y) {
    return inRect(x, y, 20, 18, 44, 22) || inRect(x, y, 8, 18, 28, 28) ||
           inRect(x, y, 14, 28, 20, 38) || inRect(x, y, 2, 20, 10, 30) ||
           inRect(x, y, 26, 28, 30, 34);
  };
  // a plus
  auto health = [](int x, int y) {
    return inRect(x, y, 18, 6, 30, 42) || inRect(x, y, 6, 18, 42, 30);
  };
  return writeIcon(dir / "reticle_ammo.png", ammo) &&
         writeIcon(dir / "reticle_weapon.png", weapon) &&
         writeIcon(dir / "reticle_health.png", health);
}

}  // namespace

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
  if (!writePickupIcons(dir)) {
    std::fprintf(stderr, "make_sprites: cannot write the pickup icons in %s\n",
                 dir.string().c_str());
    return 1;
  }
  return 0;
}

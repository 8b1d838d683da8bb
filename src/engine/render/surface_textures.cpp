/*
 * Paints square RGBA pictures of ground and building materials from arithmetic alone.
 * makeSurfaceTexture picks a painter by name and calls it once a texel with u and v in [0, 1); the
 * painter blends a few colours by noise and returns a colour with its coverage. The noise comes
 * from hashed lattice points, added up in octaves by fbm. Painters keep no state between calls,
 * and they must stay that way, because the texture cache runs makeSurfaceTexture on several
 * threads at once.
 */
#include "engine/render/surface_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wf {
namespace {

// Unsigned arithmetic wraps by definition, so the same cell and seed give the same bits on every
// platform.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// The second remainder brings negative cells into range: with a period of 8, -1 becomes 7 and 8
// becomes 0. The result runs from 0 to 1, both included.
float lattice(int x, int y, int period, std::uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return static_cast<float>(
             hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffffu) /
         65535.0f;
}

// Value noise that wraps every `period` cells; u, v in [0, 1).
float noise(float u, float v, int period, std::uint32_t seed) {
  float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Eases the blend so its slope is zero at the lattice points, which hides the cell grid: 0.25
  // becomes 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // In the last cell x0 + 1 equals the period and lattice folds it back to column 0, which is what
  // makes opposite edges meet.
  float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave doubles the cells and halves the weight. Three octaves weigh 0.5 + 0.25 + 0.125 =
// 0.875, and dividing by that brings the sum back to 0 to 1. At least one octave is needed, or
// this divides zero by zero.
float fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise(u, v, period << o, seed + static_cast<std::uint32_t>(o) * 17u);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float s) {
  return {a.r * s, a.g * s, a.b * s};
}

// The colour and coverage of one texel of a named surface.
struct Texel {
  Rgb rgb;
  float alpha = 1;
};

Texel grass(float u, float v) {
  float n = fbm(u, v, 8, 4, 1);
  float blades = noise(u * 1.0f, v, 64, 2) * 0.6f + noise(u, v, 128, 3) * 0.4f;
  Rgb c = mix(Rgb{0.20f, 0.34f, 0.10f}, Rgb{0.42f, 0.56f, 0.20f}, n);
  // Dry patches appear only where the slow noise passes 0.6: at 0.8 the blend is 0.2 * 1.5 = 0.3.
  c = mix(c, Rgb{0.50f, 0.50f, 0.25f}, std::max(0.0f, fbm(u, v, 4, 2, 4) - 0.6f) * 1.5f);
  return {scale(c, 0.8f + 0.4f * blades)};
}

Texel dirt(float u, float v) {
  float n = fbm(u, v, 8, 5, 11);
  float pebbles = noise(u, v, 64, 12);
  Rgb c = mix(Rgb{0.30f, 0.22f, 0.14f}, Rgb{0.52f, 0.40f, 0.28f}, n);
  // The blend starts from zero at the threshold, so pebbles have no hard rim, and it reaches 0.72
  // at most.
  if (pebbles > 0.82f) c = mix(c, Rgb{0.58f, 0.55f, 0.50f}, (pebbles - 0.82f) * 4);
  return {c};
}

Texel rock(float u, float v) {
  float n = fbm(u, v, 4, 6, 21);
  // Near zero wherever the noise crosses its middle value, which happens along thin winding lines.
  float cracks = std::abs(fbm(u, v, 8, 3, 22) - 0.5f);
  Rgb c = mix(Rgb{0.34f, 0.33f, 0.32f}, Rgb{0.62f, 0.60f, 0.56f}, n);
  if (cracks < 0.03f) c = scale(c, 0.55f + cracks * 10);
  return {c};
}

Texel sand(float u, float v) {
  float n = fbm(u, v, 8, 4, 31);
  // Sixteen whole waves along v, so the ripples close at the edge; the noise shifts their phase
  // and bends them.
  float ripple = 0.5f + 0.5f * std::sin((v * 16 + n * 2) * 6.2831853f);
  Rgb c = mix(Rgb{0.66f, 0.58f, 0.40f}, Rgb{0.84f, 0.76f, 0.56f}, n);
  return {scale(c, 0.92f + 0.08f * ripple)};
}

Texel gravel(float u, float v) {
  float stones = noise(u, v, 48, 41);
  float n = fbm(u, v, 16, 3, 42);
  Rgb c = mix(Rgb{0.36f, 0.35f, 0.33f}, Rgb{0.60f, 0.58f, 0.55f}, stones);
  return {scale(c, 0.8f + 0.3f * n)};
}

Texel snow(float u, float v) {
  float n = fbm(u, v, 8, 4, 51);
  return {mix(Rgb{0.80f, 0.84f, 0.90f}, Rgb{0.96f, 0.97f, 1.0f}, n)};
}

Texel brick(float u, float v) {
  // Eight courses a tile, every other course shifted half a brick.
  const float rows = 8, cols = 4;
  float y = v * rows;
  int row = static_cast<int>(y);
  float x = u * cols + (row % 2 ? 0.5f : 0.0f);
  float fx = x - std::floor(x), fy = y - static_cast<float>(row);
  bool mortar = fx < 0.04f || fy < 0.08f;
  float n = fbm(u, v, 16, 3, 61);
  // Both arguments are constant within a brick, so each brick gets one flat tone.
  float tone = lattice(static_cast<int>(std::floor(x)), row, 64, 62);
  Rgb c = mix(Rgb{0.45f, 0.18f, 0.12f}, Rgb{0.62f, 0.30f, 0.20f}, tone);
  if (mortar) c = Rgb{0.66f, 0.63f, 0.58f};
  return {scale(c, 0.85f + 0.3f * n)};
}

Texel wood(float u, float v) {
  // Planks along U, with grain rings.
  const float planks = 4;
  float y = v * planks;
  int plank = static_cast<int>(y);
  float fy = y - static_cast<float>(plank);
  // The plank number goes into the seed, so the grain breaks off from one plank to the next.
  float grain = fbm(u, v, 4, 3, 70 + static_cast<std::uint32_t>(plank));
  float rings = 0.5f + 0.5f * std::sin((fy * 3 + grain * 6) * 6.2831853f);
  Rgb c = mix(Rgb{0.36f, 0.23f, 0.12f}, Rgb{0.58f, 0.40f, 0.22f}, rings * 0.6f + grain * 0.4f);
  if (fy < 0.03f) c = scale(c, 0.45f);
  return {c};
}

Texel metal(float u, float v) {
  // Squeezing v to a twentieth leaves 128 noise cells across u but about six along v, which draws
  // the noise out into streaks.
  float brushed = noise(u, v * 0.05f, 128, 81) * 0.5f + fbm(u, v, 8, 3, 82) * 0.5f;
  float rust = std::max(0.0f, fbm(u, v, 4, 5, 83) - 0.62f) * 3;
  Rgb c = mix(Rgb{0.42f, 0.45f, 0.47f}, Rgb{0.60f, 0.62f, 0.64f}, brushed);
  // The rust value can reach (1 - 0.62) * 3 = 1.14, and the cap keeps the blend from overshooting
  // the rust colour.
  c = mix(c, Rgb{0.45f, 0.25f, 0.12f}, std::min(rust, 1.0f));
  // Panel seams twice a tile.
  float fu = u * 2 - std::floor(u * 2), fv = v * 2 - std::floor(v * 2);
  if (fu < 0.015f || fv < 0.015f) c = scale(c, 0.5f);
  return {c};
}

Texel concrete(float u, float v) {
  float n = fbm(u, v, 8, 5, 91);
  float pits = noise(u, v, 128, 92);
  Rgb c = mix(Rgb{0.50f, 0.50f, 0.48f}, Rgb{0.68f, 0.67f, 0.64f}, n);
  if (pits > 0.9f) c = scale(c, 0.7f);
  return {c};
}

Texel bark(float u, float v) {
  // The quartered v stretches the ridges to four times their width. Doubling the distance from the
  // middle value spreads it over 0 to 1.
  float ridges = std::abs(fbm(u * 1.0f, v * 0.25f, 16, 3, 101) - 0.5f) * 2;
  Rgb c = mix(Rgb{0.16f, 0.11f, 0.07f}, Rgb{0.40f, 0.30f, 0.20f}, ridges);
  return {c};
}

Texel leaves(float u, float v) {
  // Clumps of leaves with gaps between: the gaps are cut out by the alpha test.
  float clumps = fbm(u, v, 8, 4, 111);
  float detail = noise(u, v, 64, 112);
  Rgb c = mix(Rgb{0.12f, 0.28f, 0.08f}, Rgb{0.32f, 0.52f, 0.16f}, detail);
  // Coverage is all or nothing: clumps of 0.45 with detail of 0.5 give 0.575, a leaf. Gaps keep
  // their green, so filtering across a leaf's rim brings in no foreign colour.
  float alpha = clumps + 0.25f * detail > 0.55f ? 1.0f : 0.0f;
  return {scale(c, 0.8f + 0.4f * clumps), alpha};
}

Texel neutral(float u, float v) {
  float n = fbm(u, v, 8, 4, 121);
  return {mix(Rgb{0.45f, 0.45f, 0.45f}, Rgb{0.65f, 0.65f, 0.65f}, n)};
}

using Painter = Texel (*)(float, float);

struct Named {
  const char* name;
  Painter paint;
};

// Order matters for names that hold two of these words, as the earlier entry wins: "sandstone"
// finds "stone" before "sand" and is painted as rock.
const Named kSurfaces[] = {
    {"grass", grass}, {"dirt", dirt},   {"mud", dirt},          {"rock", rock}, {"stone", rock},
    {"cliff", rock},  {"sand", sand},   {"gravel", gravel},     {"snow", snow}, {"brick", brick},
    {"wood", wood},   {"metal", metal}, {"concrete", concrete}, {"bark", bark}, {"leaves", leaves},
};

Painter painterFor(std::string_view name) {
  for (const Named& n : kSurfaces) {
    if (name == n.name) return n.paint;
  }
  // "dark_grass", "grass_2": the first known word inside the name.
  for (const Named& n : kSurfaces) {
    if (name.find(n.name) != std::string_view::npos) return n.paint;
  }
  return neutral;
}

// Adding a half rounds to the nearest step, so 0.5 becomes 128. The clamp comes first because
// converting an out-of-range float is undefined.
std::uint8_t byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

ImageData makeSurfaceTexture(std::string_view name, int size) {
  Painter paint = painterFor(name);
  ImageData img;
  img.width = img.height = size;
  img.rgba.resize(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Dividing by size, not size - 1, keeps u and v below 1, so the last column does not repeat
      // the first when the picture tiles.
      Texel t = paint(static_cast<float>(x) / static_cast<float>(size),
                      static_cast<float>(y) / static_cast<float>(size));
      std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = byte(t.rgb.r);
      p[1] = byte(t.rgb.g);
      p[2] = byte(t.rgb.b);
      p[3] = byte(t.alpha);
    }
  }
  return img;
}

// Leaves out the aliases "mud", "stone" and "cliff", which share a painter with a listed name. It
// is kept by hand, so a new painter has to be added here as well as to the table.
const std::vector<std::string>& surfaceTextureNames() {
  static const std::vector<std::string> names = {"grass",  "dirt",     "rock",  "sand",
                                                 "gravel", "snow",     "brick", "wood",
                                                 "metal",  "concrete", "bark",  "leaves"};
  return names;
}

}  // namespace wf

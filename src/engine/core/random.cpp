#include "engine/core/random.h"

namespace wf::random {
namespace {
std::mt19937& engine() {
  static std::mt19937 e(5489u);
  return e;
}
}  // namespace

void seed(std::uint64_t value) {
  engine().seed(static_cast<std::uint32_t>(value ^ (value >> 32)));
}

std::uint32_t bits() {
  return engine()();
}

float value() {
  return static_cast<float>(bits() / 4294967295.0);
}

float range(float a, float b) {
  if (a == b) return a;
  return a + (b - a) * value();
}

int range(int a, int b) {
  if (a == b) return a;
  // Whole numbers in [min, max) whichever way round the bounds come.
  long long lo = a < b ? a : b;
  long long hi = a < b ? b : a;
  auto span = static_cast<std::uint64_t>(hi - lo);
  // Rejection keeps the choice unbiased.
  std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t r;
  do {
    r = bits();
  } while (r >= limit);
  long long v = lo + static_cast<long long>(r % span);
  return static_cast<int>(a < b ? v : v + 1);
}

}  // namespace wf::random

// The one uniform random generator of the game. Seeded runs are reproducible on every platform
// because the mapping from raw bits to ranges is our own, not the standard library's.
#pragma once

#include <cstdint>
#include <random>

namespace wf::random {

void seed(std::uint64_t value);
// A float in [a, b] (both ends included); a == b gives a.
float range(float a, float b);
// A whole number in [a, b) (b excluded); a == b gives a.
int range(int a, int b);
// A float in [0, 1].
float value();
// Raw 32 bits, for systems that keep their own streams.
std::uint32_t bits();

}  // namespace wf::random

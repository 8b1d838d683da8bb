// Synthesises the game's sound effects and music loops as small WAV files (mono, 16-bit,
// 22050 Hz), plus a README listing them. The same build always writes the same files: the noise
// comes from our own seeded generator, never from the library's distributions.
//
//   make_sounds <output directory>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/wav.h"

namespace {

// Builds sounds as lists of doubles by adding layers of filtered noise and gliding tones, then
// scales them and converts them to 16-bit clips. Layers go through mix(), which lengthens the wave
// as needed, and finish() sets the final peak; the music goes through Loop instead, which has a
// fixed length and wraps. A sound that needs noise seeds its own generator, so sounds do not
// affect one another, but the order of draws within one sound shapes its result. catalogue() pairs
// file names with functions, and main() runs them one by one, saves each clip and writes the
// README last.
constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Wave = std::vector<double>;

// xorshift64*: small, fast, identical everywhere.
class Noise {
 public:
  // Adding 1 keeps seed 0 usable: a xorshift state of 0 would stay 0 for ever.
  explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {  // [-1, 1)
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    std::uint64_t v = state_ * 0x2545F4914F6CDD1Dull;
    // The top 53 bits divided by 2^52 lie in [0, 2), and a double holds them exactly, so after
    // subtracting 1 the result never reaches 1.
    return static_cast<double>(v >> 11) / static_cast<double>(1ull << 52) - 1.0;
  }
  // Maps [-1, 1) to [lo, hi) and uses up one draw, so adding a call changes the noise of all later
  // layers that share the generator.
  double uniform(double lo, double hi) { return lo + (next() + 1.0) * 0.5 * (hi - lo); }

 private:
  std::uint64_t state_;
};

// Rounds down: 0.004 s is 88.2 samples and gives 88. Lengths must not be negative, as the result
// is unsigned.
std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(seconds * kRate);
}
double timeOf(std::size_t i) {
  return static_cast<double>(i) / kRate;
}

// Exponential decay with time constant tau, after a short linear attack.
double envelope(double t, double attack, double tau) {
  // Reaches 1 at the end of the attack and about 0.37 one tau later. It never gets to 0 by itself,
  // so sounds rely on finish() or an extra factor for a silent end.
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// RBJ biquad; enough for band-passes, low-passes and high-passes with a moving cutoff.
struct Biquad {
  // The starting coefficients pass the input through unchanged. x1 to y2 hold the last two inputs
  // and outputs, so one filter must serve a single stream of samples in order.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  enum Kind { LowPass, HighPass, BandPass };
  // Replaces the coefficients but leaves the history alone, which lets callers move the cutoff on
  // every sample without restarting the filter.
  void set(Kind kind, double freq, double q) {
    // The upper limit is 9922.5 Hz, below half the sample rate (11025 Hz), where the formulas stop
    // working.
    freq = std::clamp(freq, 20.0, kRate * 0.45);
    double w = kTwoPi * freq / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    switch (kind) {
      case LowPass:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        break;
      case HighPass:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        break;
      case BandPass:
        // This form passes the centre frequency at gain 1 whatever the q, so a narrower band does
        // not get a louder peak.
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
    }
    // Scaled so that the coefficient of the current output is 1, which run() takes for granted.
    b0 /= a0, b1 /= a0, b2 /= a0;
    a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
  }
  double run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must be shifted before the newer ones are overwritten.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Adds `source(t)` into `out` from `start` seconds on, for `length` seconds.
void mix(Wave& out, double start, double length, const std::function<double(double)>& source) {
  // The source is called once per sample, in order, with t counted from the start of the layer.
  // noiseBurst(), tone() and voice() depend on that, as they carry filter state or phase from call
  // to call.
  std::size_t from = samplesFor(start);
  std::size_t n = samplesFor(length);
  // Only ever grows, so layers may be added in any order of start time, and gaps stay silent.
  if (out.size() < from + n) out.resize(from + n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    out[from + i] += source(timeOf(i));
}

// Filtered noise burst; the cutoff may move with time.
void noiseBurst(Wave& out, Noise& rng, double start, double length, Biquad::Kind kind,
                const std::function<double(double)>& cutoff, double q,
                const std::function<double(double)>& env, double gain) {
  // A fresh filter for each burst, so nothing rings over from an earlier one. cutoff and env also
  // get time from the start of the burst, not of the whole sound.
  Biquad f;
  mix(out, start, length, [&](double t) {
    f.set(kind, cutoff(t), q);
    return f.run(rng.next()) * env(t) * gain;
  });
}

// Sine whose frequency glides from f0 to f1 exponentially over `glide` seconds.
void tone(Wave& out, double start, double length, double f0, double f1, double glide,
          const std::function<double(double)>& env, double gain) {
  double phase = 0;
  mix(out, start, length, [&](double t) {
    // Past the glide k stays at 1 and the tone holds f1. The floor on glide avoids a division by
    // zero; callers wanting a steady tone pass f0 equal to f1.
    double k = std::min(t / std::max(glide, 1e-6), 1.0);
    double f = f0 * std::pow(f1 / f0, k);
    // Adds up the phase step by step, as sin(2 pi f t) with a changing f would give the wrong
    // pitch during a glide. Both frequencies must be above 0 for the ratio in the line before.
    phase += kTwoPi * f / kRate;
    return std::sin(phase) * env(t) * gain;
  });
}

// A voice-like buzz through two formant band-passes (pain, death, effort).
void voice(Wave& out, Noise& rng, double start, double length, double f0, double f1, double form1,
           double form2, const std::function<double(double)>& env, double gain) {
  Biquad a, b;
  a.set(Biquad::BandPass, form1, 5);
  b.set(Biquad::BandPass, form2, 6);
  double phase = 0;
  mix(out, start, length, [&](double t) {
    double k = t / length;
    // The pitch moves in a straight line from f0 to f1 with a 2% vibrato, six times a second.
    double f = (f0 + (f1 - f0) * k) * (1 + 0.02 * std::sin(kTwoPi * 6 * t));
    phase += f / kRate;
    // Phase is kept in [0, 1), so the sawtooth below runs from -1 to 1.
    phase -= std::floor(phase);
    double saw = 2 * phase - 1 + 0.15 * rng.next();  // a little breath in the buzz
    // Both filters take the same sawtooth side by side; the second formant is mixed in at 0.6.
    return (a.run(saw) + 0.6 * b.run(saw)) * env(t) * gain;
  });
}

// Scales to the given peak and fades the last milliseconds so nothing clicks at the end.
void finish(Wave& w, double peak) {
  // Because the loudest sample is scaled to `peak`, the gains given to the layers only set their
  // balance with each other. Loudness between sounds is decided by the peak alone, such as 0.35
  // for sights() and 0.97 for explosion().
  double top = 0;
  for (double v : w)
    top = std::max(top, std::abs(v));
  // A silent or empty wave is left as it is instead of being divided by zero.
  if (top > 0) {
    for (double& v : w)
      v *= peak / top;
  }
  std::size_t fade = std::min(w.size(), samplesFor(0.004));
  // Walks back from the end: the last sample is multiplied by 0, the one before it by 1/88, and so
  // on over 88 samples. Shorter waves are faded over their whole length.
  for (std::size_t i = 0; i < fade; ++i)
    w[w.size() - 1 - i] *= static_cast<double>(i) / fade;
}

wf::ClipData toClip(const Wave& w) {
  wf::ClipData clip;
  clip.channels = 1;
  clip.sampleRate = kRate;
  clip.samples.reserve(w.size());
  for (double v : w) {
    // Clamping comes before the conversion because a larger value would not fit 16 bits. The range
    // is symmetric: 1 becomes 32767 and -1 becomes -32767.
    clip.samples.push_back(
        static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767)));
  }
  return clip;
}

// Returns a function that holds its own copies of the values, so it can be passed on after this
// call has ended. constant() does the same.
auto decay(double attack, double tau) {
  return [=](double t) { return envelope(t, attack, tau); };
}
auto constant(double v) {
  return [=](double) { return v; };
}

// ---- weapons ----

Wave gunshot(std::uint64_t seed, double crackHz, double crackTau, double bodyHz, double bodyTau,
             double thumpHz, double tailTau, double length) {
  // Four layers share one generator: a 50 ms high crack, a body whose cutoff falls, a low thump
  // and a quieter tail. The tail starts 0.02 s in, so length must be greater than that.
  Noise rng(seed);
  Wave w;
  noiseBurst(w, rng, 0, 0.05, Biquad::HighPass, constant(crackHz), 0.7, decay(0.0005, crackTau),
             1.0);
  // For the pistol, with bodyHz 3000, the cutoff starts at 3300 Hz and has dropped to about 500 Hz
  // when the sound ends at 0.45 s. The added 300 keeps the low end from being closed off.
  noiseBurst(
      w, rng, 0, length, Biquad::LowPass, [=](double t) { return bodyHz * std::exp(-t * 6) + 300; },
      0.8, decay(0.001, bodyTau), 1.4);
  // Falls from 2.2 times the thump pitch to the pitch itself in 0.06 s, for the pistol from 242 to
  // 110 Hz.
  tone(w, 0, 0.3, thumpHz * 2.2, thumpHz, 0.06, decay(0.001, 0.06), 0.9);
  noiseBurst(w, rng, 0.02, length - 0.02, Biquad::LowPass, constant(700), 0.7, decay(0.02, tailTau),
             0.35);
  finish(w, 0.95);
  return w;
}

Wave meleeSwing() {
  Noise rng(11);
  Wave w;
  double len = 0.32;
  // The band rises from 500 Hz to 2700 Hz halfway and falls back, while the loudness follows the
  // same arc squared, so the whoosh is brightest where it is loudest.
  noiseBurst(
      w, rng, 0, len, Biquad::BandPass,
      [=](double t) { return 500 + 2200 * std::sin(std::numbers::pi * t / len); }, 2.5,
      [=](double t) { return std::pow(std::sin(std::numbers::pi * t / len), 2); }, 1.0);
  finish(w, 0.7);
  return w;
}

Wave emptyClick() {
  Noise rng(21);
  Wave w;
  noiseBurst(w, rng, 0, 0.03, Biquad::HighPass, constant(3000), 0.7, decay(0.0002, 0.003), 1.0);
  tone(w, 0, 0.06, 3200, 2900, 0.05, decay(0.0005, 0.008), 0.5);
  finish(w, 0.6);
  return w;
}

void metalClank(Wave& w, Noise& rng, double at, double gain) {
  // A 40 ms click over three short rings. The ring pitches are not whole multiples of each other,
  // which makes them sound like metal and not like a note. Draws from the caller's generator, so
  // its place among the calls matters.
  noiseBurst(w, rng, at, 0.04, Biquad::HighPass, constant(2500), 0.7, decay(0.0003, 0.004), gain);
  for (double f : {1150.0, 1730.0, 2650.0}) {
    tone(w, at, 0.15, f, f, 1, decay(0.0005, 0.03), gain * 0.25);
  }
}

Wave reload() {
  Noise rng(31);
  Wave w;
  metalClank(w, rng, 0.02, 0.9);  // magazine out
  // A soft slide between the two clanks; its envelope is 0 at both ends, so it joins them without
  // a click.
  noiseBurst(
      w, rng, 0.12, 0.25, Biquad::BandPass, constant(1800), 1.5,
      [](double t) { return 0.3 * std::sin(std::numbers::pi * t / 0.25); }, 0.6);
  metalClank(w, rng, 0.40, 1.0);  // magazine home
  metalClank(w, rng, 0.52, 0.7);  // slide
  finish(w, 0.8);
  return w;
}

// A pistol magazine: lighter clanks, then the slide released forward.
Wave reloadPistol() {
  Noise rng(33);
  Wave w;
  metalClank(w, rng, 0.02, 0.6);  // magazine out
  metalClank(w, rng, 0.30, 0.8);  // magazine home
  noiseBurst(w, rng, 0.45, 0.05, Biquad::BandPass, constant(2600), 2, decay(0.001, 0.01), 0.5);
  metalClank(w, rng, 0.50, 0.9);  // slide forward
  finish(w, 0.75);
  return w;
}

// A weapon brought up: cloth rustle and a light metal touch as the hand closes on it.
Wave weaponDraw() {
  Noise rng(35);
  Wave w;
  noiseBurst(
      w, rng, 0, 0.22, Biquad::BandPass, [](double t) { return 900 + 1800 * t; }, 1.2,
      [](double t) { return std::sin(std::numbers::pi * t / 0.22); }, 0.5);
  metalClank(w, rng, 0.2, 0.5);
  finish(w, 0.55);
  return w;
}

// Changing weapons: a soft lower-and-raise rustle.
Wave weaponSwitch() {
  Noise rng(37);
  Wave w;
  noiseBurst(
      w, rng, 0, 0.3, Biquad::BandPass, [](double t) { return 1400 - 1500 * t; }, 1.0,
      [](double t) { return std::sin(std::numbers::pi * t / 0.3); }, 0.5);
  finish(w, 0.45);
  return w;
}

// A weapon put away: the raise's rustle run backward, no metal.
Wave weaponHolster() {
  Noise rng(39);
  Wave w;
  noiseBurst(
      w, rng, 0, 0.24, Biquad::BandPass, [](double t) { return 2300 - 2000 * t; }, 1.2,
      [](double t) { return std::sin(std::numbers::pi * t / 0.24); }, 0.45);
  finish(w, 0.45);
  return w;
}

// The weapon brought up to the eye and lowered again: a short cloth rustle, rising or falling.
Wave sights(bool up) {
  Noise rng(up ? 59 : 61);
  Wave w;
  noiseBurst(
      w, rng, 0, 0.14, Biquad::BandPass,
      [up](double t) { return up ? 900 + 5000 * t : 1600 - 5000 * t; }, 1.4,
      [](double t) { return std::sin(std::numbers::pi * t / 0.14); }, 0.5);
  finish(w, 0.35);
  return w;
}

// A suppressed shot: a soft thud and the action cycling, no crack.
Wave shotSuppressed() {
  Noise rng(41);
  Wave w;
  noiseBurst(w, rng, 0, 0.18, Biquad::LowPass, constant(900), 0.8, decay(0.001, 0.03), 1.0);
  tone(w, 0, 0.1, 180, 90, 0.04, decay(0.001, 0.03), 0.5);
  // Quiet and 0.05 s late, so it is heard as the mechanism after the thud.
  metalClank(w, rng, 0.05, 0.25);
  finish(w, 0.6);
  return w;
}

// A suppressed weapon's dry fire: a duller click than the open one.
Wave suppressedClick() {
  Noise rng(43);
  Wave w;
  noiseBurst(w, rng, 0, 0.03, Biquad::BandPass, constant(1600), 1.2, decay(0.0002, 0.004), 1.0);
  finish(w, 0.45);
  return w;
}

// One shotgun cartridge pushed into the tube, and the pump racked after the last.
Wave reloadShell() {
  Noise rng(45);
  Wave w;
  noiseBurst(w, rng, 0, 0.08, Biquad::BandPass, constant(1200), 1.5, decay(0.002, 0.02), 0.7);
  metalClank(w, rng, 0.09, 0.6);
  finish(w, 0.65);
  return w;
}
Wave pumpRack() {
  Noise rng(47);
  Wave w;
  // Two strokes, each a swell of noise ending in a clank: the band rises on the first and falls on
  // the second, and the later clank is the louder.
  noiseBurst(
      w, rng, 0, 0.12, Biquad::BandPass, [](double t) { return 1500 + 4000 * t; }, 1.0,
      [](double t) { return std::sin(std::numbers::pi * t / 0.12); }, 0.7);
  metalClank(w, rng, 0.12, 0.9);
  noiseBurst(
      w, rng, 0.2, 0.1, Biquad::BandPass, [](double t) { return 2000 - 3000 * t; }, 1.0,
      [](double t) { return std::sin(std::numbers::pi * t / 0.1); }, 0.6);
  metalClank(w, rng, 0.3, 1.0);
  finish(w, 0.8);
  return w;
}

// A bow drawn: the string creaks as it comes back; and loosed: a twang and the arrow's whip.
Wave bowDraw() {
  Noise rng(49);
  Wave w;
  // The high q gives the noise a pitch, which climbs from 400 to 700 Hz. The level grows with it
  // and does not fade, so only the short fade in finish() ends the sound.
  noiseBurst(
      w, rng, 0, 0.6, Biquad::BandPass, [](double t) { return 400 + 500 * t; }, 4,
      [](double t) { return 0.4 + 0.6 * t; }, 0.5);
  tone(
      w, 0, 0.6, 140, 190, 0.6, [](double t) { return 0.3 * t; }, 0.3);
  finish(w, 0.5);
  return w;
}
Wave bowRelease() {
  Noise rng(51);
  Wave w;
  tone(w, 0, 0.35, 220, 180, 0.2, decay(0.0005, 0.08), 0.9);
  // The same glide an octave higher, quieter and dying sooner, so the twang starts bright and ends
  // plain.
  tone(w, 0, 0.3, 440, 360, 0.2, decay(0.0005, 0.05), 0.4);
  noiseBurst(
      w, rng, 0.01, 0.2, Biquad::BandPass, [](double t) { return 3000 - 8000 * t; }, 2,
      decay(0.002, 0.05), 0.6);
  finish(w, 0.75);
  return w;
}

// A blade meeting flesh or cloth: a dull chop.
Wave meleeHit() {
  Noise rng(53);
  Wave w;
  noiseBurst(w, rng, 0, 0.15, Biquad::LowPass, constant(1400), 0.9, decay(0.001, 0.03), 1.0);
  tone(w, 0, 0.12, 160, 90, 0.05, decay(0.001, 0.04), 0.7);
  finish(w, 0.8);
  return w;
}

// A grenade's pin pulled (a ring and the spoon's click) and the throw (cloth and air).
Wave grenadePin() {
  Noise rng(55);
  Wave w;
  metalClank(w, rng, 0.0, 0.5);
  tone(w, 0.02, 0.2, 2400, 2400, 1, decay(0.0005, 0.05), 0.25);
  noiseBurst(w, rng, 0.15, 0.03, Biquad::HighPass, constant(3000), 0.7, decay(0.0002, 0.004), 0.7);
  finish(w, 0.6);
  return w;
}
Wave grenadeThrow() {
  Noise rng(57);
  Wave w;
  double len = 0.4;
  noiseBurst(
      w, rng, 0, len, Biquad::BandPass,
      [=](double t) { return 300 + 1500 * std::sin(std::numbers::pi * t / len); }, 1.8,
      [=](double t) { return std::pow(std::sin(std::numbers::pi * t / len), 2); }, 1.0);
  finish(w, 0.6);
  return w;
}

Wave explosion() {
  Noise rng(41);
  Wave w;
  double len = 1.6;
  noiseBurst(
      w, rng, 0, len, Biquad::LowPass, [](double t) { return 3500 * std::exp(-t * 3) + 120; }, 0.8,
      decay(0.003, 0.35), 1.6);
  tone(w, 0, 1.0, 90, 35, 0.5, decay(0.002, 0.25), 1.0);
  // Debris crackle: short grains thinning out.
  for (int i = 0; i < 60; ++i) {
    // Squaring the random value crowds the grains towards the start: half of them are expected
    // within 0.35 s, the latest just before 1.25 s. Later grains are also quieter, through the
    // exp(-at * 2) factor.
    double at = 0.05 + std::pow(rng.uniform(0, 1), 2) * 1.2;
    noiseBurst(w, rng, at, 0.02, Biquad::BandPass, constant(rng.uniform(1500, 4500)), 3,
               decay(0.0005, 0.004), 0.5 * std::exp(-at * 2));
  }
  finish(w, 0.97);
  return w;
}

// ---- surfaces ----

enum class Surface { Dirt, Metal, Wood, Stone, Glass, Flesh, Water, Grass, Gravel, Sand };

// The name becomes part of the file name and of the README text, so renaming a surface renames its
// sounds.
struct SurfaceInfo {
  Surface kind;
  const char* name;
};
// The order matters: catalogue() hands out seeds by position, so inserting an entry in the middle
// changes the noise of the surfaces after it.
constexpr SurfaceInfo kSurfaces[] = {
    {Surface::Dirt, "dirt"},   {Surface::Metal, "metal"}, {Surface::Wood, "wood"},
    {Surface::Stone, "stone"}, {Surface::Glass, "glass"}, {Surface::Flesh, "flesh"},
    {Surface::Water, "water"}, {Surface::Grass, "grass"}, {Surface::Gravel, "gravel"},
    {Surface::Sand, "sand"},
};

// One contact with a surface. `force` 1 is a bullet, about 0.4 a footstep, 0.7 a landing;
// softer contacts are shorter, duller and carry more low thud.
Wave surfaceHit(Surface s, double force, std::uint64_t seed) {
  Noise rng(seed);
  Wave w;
  // For a bullet, force 1, bright is 1, len is 0.28 s and the final peak 0.95. For a footstep,
  // force 0.4, they are 0.7, 0.16 s and 0.63.
  double bright = 0.5 + 0.5 * force;
  double len = 0.08 + 0.2 * force;
  auto grains = [&](int count, double spread, double lo, double hi, double gain) {
    for (int i = 0; i < count; ++i) {
      // The power of 1.5 gathers the grains near the moment of contact, and spread is the latest
      // start.
      double at = std::pow(rng.uniform(0, 1), 1.5) * spread;
      noiseBurst(w, rng, at, 0.015, Biquad::BandPass, constant(rng.uniform(lo, hi)), 2.5,
                 decay(0.0003, 0.003), gain * rng.uniform(0.4, 1.0));
    }
  };
  switch (s) {
    case Surface::Dirt:
      noiseBurst(w, rng, 0, len, Biquad::LowPass, constant(900 * bright), 0.7, decay(0.001, 0.04),
                 1);
      tone(w, 0, len, 140, 70, 0.05, decay(0.001, 0.04), 0.6);
      break;
    case Surface::Metal:
      // The click is scaled by force while the rings are not, so a soft contact rings more than it
      // clicks. The rings also last less time and sit lower: the 820 Hz one becomes 574 Hz for a
      // footstep.
      noiseBurst(w, rng, 0, 0.03, Biquad::HighPass, constant(3000), 0.7, decay(0.0002, 0.003),
                 force);
      for (double f : {820.0, 1290.0, 2140.0, 3370.0}) {
        tone(w, 0, len + 0.15 * force, f * bright, f * bright, 1,
             decay(0.0005, 0.06 * force + 0.02), 0.3);
      }
      break;
    case Surface::Wood:
      noiseBurst(w, rng, 0, 0.03, Biquad::LowPass, constant(2500 * bright), 0.7,
                 decay(0.0003, 0.006), 1);
      for (double f : {310.0, 540.0, 890.0}) {
        tone(w, 0, len, f, f * 0.97, 0.1, decay(0.0005, 0.03), 0.4);
      }
      break;
    case Surface::Stone:
      noiseBurst(w, rng, 0, len, Biquad::LowPass, constant(3200 * bright), 0.7, decay(0.0003, 0.02),
                 1);
      tone(w, 0, len, 220, 160, 0.03, decay(0.0005, 0.025), 0.5);
      // Rounded down, so a bullet throws four chips, a landing two and a footstep one.
      grains(static_cast<int>(4 * force), 0.06, 2000, 5000, 0.3);
      break;
    case Surface::Glass:
      for (double f : {2450.0, 3870.0, 5230.0, 6610.0}) {
        tone(w, 0, len + 0.1, f, f, 1, decay(0.0003, 0.05 + 0.05 * force), 0.25);
      }
      // From 14 grains for a footstep to 26 for a bullet, over a spread that grows from 0.11 to
      // 0.23 s.
      grains(static_cast<int>(6 + 20 * force), 0.2 * force + 0.03, 3000, 8000, 0.6);
      break;
    case Surface::Flesh:
      noiseBurst(w, rng, 0, len, Biquad::LowPass, constant(450), 0.9, decay(0.002, 0.05), 1.2);
      tone(w, 0, len, 110, 55, 0.08, decay(0.001, 0.05), 0.8);
      noiseBurst(
          w, rng, 0.01, len * 0.7, Biquad::BandPass, [](double t) { return 900 - 2500 * t; }, 3,
          decay(0.005, 0.03), 0.6);
      break;
    // The braces are needed because a variable is declared inside the case, and later cases may
    // not jump past it.
    case Surface::Water: {
      noiseBurst(
          w, rng, 0, len + 0.1, Biquad::BandPass,
          [=](double t) { return 2500 * bright * std::exp(-t * 8) + 400; }, 1.2,
          decay(0.004, 0.06 + 0.06 * force), 1.2);
      // Four bubbles for a footstep, seven for a bullet. Each one glides upward to 1.8 times its
      // pitch.
      int bubbles = 2 + static_cast<int>(5 * force);
      for (int i = 0; i < bubbles; ++i) {
        double at = rng.uniform(0.01, len);
        double f = rng.uniform(500, 1400);
        tone(w, at, 0.05, f, f * 1.8, 0.04, decay(0.002, 0.012), 0.35);
      }
      break;
    }
    case Surface::Grass:
      noiseBurst(w, rng, 0, len, Biquad::HighPass, constant(1800), 0.7, decay(0.006, 0.035), 0.7);
      noiseBurst(w, rng, 0, len, Biquad::LowPass, constant(300), 0.7, decay(0.002, 0.03), 0.5);
      break;
    case Surface::Gravel:
      // Gravel is mostly grains, 23 for a footstep and 38 for a bullet, with only a soft thud
      // below them.
      grains(static_cast<int>(14 + 24 * force), 0.05 + 0.1 * force, 1200, 5000, 1.0);
      noiseBurst(w, rng, 0, len, Biquad::LowPass, constant(500), 0.7, decay(0.001, 0.03), 0.4);
      break;
    case Surface::Sand:
      noiseBurst(w, rng, 0, len, Biquad::BandPass, constant(1400 * bright), 0.8, decay(0.008, 0.05),
                 1);
      noiseBurst(w, rng, 0, len, Biquad::LowPass, constant(250), 0.7, decay(0.002, 0.03), 0.4);
      break;
  }
  finish(w, 0.45 + 0.5 * force);
  return w;
}

// ---- the player ----

Wave pain(int variant) {
  Noise rng(50 + static_cast<std::uint64_t>(variant));
  Wave w;
  // Variant 1 is shorter and higher with lower formants; any other number gives the longer cry.
  // The decay follows the length, so both die away in proportion.
  double len = variant == 1 ? 0.38 : 0.5;
  double f0 = variant == 1 ? 210 : 170, f1 = variant == 1 ? 160 : 120;
  double fa = variant == 1 ? 650 : 750, fb = variant == 1 ? 1100 : 1250;  // "uh" / "ah"
  voice(w, rng, 0, len, f0, f1, fa, fb, decay(0.02, len * 0.35), 1);
  finish(w, 0.85);
  return w;
}

Wave death() {
  Noise rng(60);
  Wave w;
  voice(
      w, rng, 0, 0.95, 190, 80, 700, 1150,
      [](double t) { return envelope(t, 0.03, 0.5) * (1 - t / 0.95); }, 1);
  noiseBurst(w, rng, 0.6, 0.35, Biquad::BandPass, constant(900), 1, decay(0.02, 0.12), 0.25);
  finish(w, 0.85);
  return w;
}

// A breath through the mouth: band-passed noise shaped like a rise and fall.
void breath(Wave& w, Noise& rng, double at, double len, double from, double to, double gain) {
  // The band moves in a straight line: callers use a rising one for breathing in and a falling one
  // for breathing out. t stays below len, so the sine is never negative, which the fractional
  // power requires.
  noiseBurst(
      w, rng, at, len, Biquad::BandPass, [=](double t) { return from + (to - from) * t / len; },
      1.6, [=](double t) { return std::pow(std::sin(std::numbers::pi * t / len), 1.5); }, gain);
}

Wave jump() {
  Noise rng(70);
  Wave w;
  breath(w, rng, 0, 0.2, 1400, 900, 1);
  voice(w, rng, 0.01, 0.14, 230, 200, 600, 1100, decay(0.01, 0.05), 0.4);
  finish(w, 0.55);
  return w;
}

Wave gasp() {
  Noise rng(80);
  Wave w;
  breath(w, rng, 0, 0.45, 900, 2600, 1);  // a sharp inhale after surfacing
  breath(w, rng, 0.47, 0.15, 1500, 900, 0.3);
  finish(w, 0.7);
  return w;
}

Wave catchBreath() {
  Noise rng(90);
  Wave w;
  for (int i = 0; i < 3; ++i) {
    // Each round is 0.32 s, with the inhale at its start and the exhale 0.15 s later, so the sound
    // ends at 0.95 s.
    double at = i * 0.32;
    breath(w, rng, at, 0.14, 800, 1700, 0.8);         // in
    breath(w, rng, at + 0.15, 0.16, 1300, 700, 0.6);  // out
  }
  finish(w, 0.6);
  return w;
}

Wave drowning() {
  Noise rng(100);
  Wave w;
  noiseBurst(
      w, rng, 0, 0.9, Biquad::LowPass, constant(350), 2,
      [](double t) {
        // One slow swell over the whole sound, shaken seven times a second between 0.2 and 1 of
        // its level, which makes the gurgle.
        return std::sin(std::numbers::pi * t / 0.9) * (0.6 + 0.4 * std::sin(kTwoPi * 7 * t));
      },
      1);
  for (int i = 0; i < 14; ++i) {
    double at = rng.uniform(0.02, 0.8);
    double f = rng.uniform(300, 900);
    tone(w, at, 0.06, f, f * 2.2, 0.05, decay(0.003, 0.015), 0.4);
  }
  finish(w, 0.65);
  return w;
}

// Heard with the head under water: a low, slow rumble with bubbles rising now and then. The tail
// is folded into the head so it loops without a seam.
Wave underwater() {
  Noise rng(105);
  const double len = 4, fold = 0.5;
  Wave w;
  // Renders 4.5 s, half a second more than is kept. The cutoff swings once in 4 s, so it has the
  // same value at both ends of the loop.
  noiseBurst(
      w, rng, 0, len + fold, Biquad::LowPass,
      [](double t) { return 240 + 60 * std::sin(kTwoPi * t / 4); }, 0.8, constant(1), 1);
  for (int i = 0; i < 9; ++i) {
    // Bubbles start after the blended first half second and end by 3.78 s, so none is faded by the
    // fold or cut off at the loop point.
    double at = rng.uniform(fold, len - 0.3);
    double f = rng.uniform(260, 640);
    tone(w, at, 0.08, f, f * 2, 0.07, decay(0.004, 0.02), 0.2);
  }
  std::size_t n = samplesFor(len), m = samplesFor(fold);
  for (std::size_t i = 0; i < m && n + i < w.size(); ++i) {
    double k = static_cast<double>(i) / static_cast<double>(m);
    // At i = 0 this is exactly w[n], the sample that would have followed the last one kept, so the
    // jump back is smooth. Over half a second it changes over to the original head.
    w[i] = w[i] * k + w[n + i] * (1 - k);
  }
  w.resize(n);
  double top = 0;
  for (double v : w)
    top = std::max(top, std::abs(v));
  // Scales by hand, because the fade in finish() would leave a dip at every repeat.
  for (double& v : w)
    v *= top > 0 ? 0.45 / top : 0;  // no fade at the end: the loop runs on into its start
  return w;
}

// ---- other characters ----

// Vowel formants (first, second) a spoken line moves through.
struct Vowel {
  double f1, f2;
};
constexpr Vowel kVowels[] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840},
                             {300, 870},  {660, 1720}, {440, 1020}};

// A line of speech made of syllables: voiced vowels split by short breathy consonants, with the
// pitch gliding from `from` to `to` over the line. Not words, but it reads as a person talking.
Wave speech(std::uint64_t seed, int syllables, double syllable, double from, double to,
            double gain) {
  // Used for the enemy and follower lines; the seed fixes the vowels, lengths and gaps, so a new
  // seed gives a different line with the same outline.
  Noise rng(seed);
  Wave w;
  double at = 0;
  for (int i = 0; i < syllables; ++i) {
    // Runs from 0 on the first syllable to 1 on the last. The test avoids dividing by zero for a
    // single syllable, which is spoken at `from`.
    double k = syllables > 1 ? static_cast<double>(i) / (syllables - 1) : 0;
    double len = syllable * rng.uniform(0.75, 1.25);
    double pitch = from + (to - from) * k;
    // The cast rounds down to an index from 0 to 6, matching the seven vowels. Adding a vowel
    // needs a larger upper bound here, or it is never picked.
    const Vowel& v = kVowels[static_cast<std::size_t>(rng.uniform(0, 6.99))];
    noiseBurst(w, rng, at, 0.035, Biquad::BandPass, constant(rng.uniform(2500, 4500)), 2,
               decay(0.003, 0.012), 0.25);
    // The vowel begins 0.02 s after its consonant, so the two overlap a little. Its pitch sinks
    // from 1.04 to 0.96 of the syllable's pitch, on top of the glide over the line.
    voice(
        w, rng, at + 0.02, len, pitch * 1.04, pitch * 0.96, v.f1, v.f2,
        [len](double t) { return std::pow(std::sin(std::numbers::pi * t / len), 0.6); }, gain);
    // The 0.02 s start of the vowel is included in this gap, which leaves 0 to 0.04 s of silence
    // before the next consonant.
    at += len + rng.uniform(0.02, 0.06);
  }
  finish(w, 0.8);
  return w;
}

// An enemy's shout on noticing the player: short, loud, rising.
Wave npcAlert(int variant) {
  // Only variant 1 is tested for; any other number gives the second line. npcTaunt() works the
  // same way.
  return variant == 1 ? speech(300, 1, 0.32, 210, 290, 1) : speech(301, 2, 0.18, 230, 300, 1);
}

// An enemy's bark in a fight.
Wave npcTaunt(int variant) {
  return variant == 1 ? speech(310, 3, 0.14, 250, 190, 1) : speech(311, 2, 0.2, 260, 180, 1);
}

Wave npcDeath() {
  Noise rng(320);
  Wave w;
  voice(
      w, rng, 0, 0.7, 260, 110, 640, 1200,
      [](double t) { return envelope(t, 0.01, 0.3) * (1 - t / 0.7); }, 1);
  finish(w, 0.8);
  return w;
}

// An animal's noise: a rough buzz (the roughness is noise mixed into the pitch).
Wave beast(std::uint64_t seed, double length, double from, double to, double form1, double form2,
           double rough, double gain) {
  // Works like voice() but with wider formants, no vibrato, and a level that rises and falls as
  // the root of a half sine.
  Noise rng(seed);
  Wave w;
  Biquad a, b;
  a.set(Biquad::BandPass, form1, 3);
  b.set(Biquad::BandPass, form2, 4);
  double phase = 0;
  mix(w, 0, length, [&](double t) {
    double k = t / length;
    // Fresh noise on every sample: with rough 0.35 the pitch jumps by up to 35% either way. A
    // second draw below adds the same amount as hiss, so the two must stay in this order to keep
    // the sound.
    double f = (from + (to - from) * k) * (1 + rough * rng.next());
    phase += f / kRate;
    phase -= std::floor(phase);
    double saw = 2 * phase - 1 + rough * rng.next();
    return (a.run(saw) + 0.7 * b.run(saw)) * std::pow(std::sin(std::numbers::pi * k), 0.5) * gain;
  });
  finish(w, 0.8);
  return w;
}

// ---- interface and game events ----

void bell(Wave& w, double at, double f, double len, double gain) {
  // The note and its octave, which is quieter and dies in half the time. Decay follows len, so a
  // longer bell also rings on for longer.
  tone(w, at, len, f, f, 1, decay(0.003, len * 0.3), gain);
  tone(w, at, len, f * 2, f * 2, 1, decay(0.002, len * 0.15), gain * 0.3);
}

Wave pickup() {
  Wave w;
  // The second note is about a fifth above the first and starts while it is still ringing.
  bell(w, 0, 880, 0.18, 0.8);
  bell(w, 0.08, 1318.5, 0.22, 0.8);
  finish(w, 0.6);
  return w;
}

Wave uiClick() {
  Noise rng(110);
  Wave w;
  tone(w, 0, 0.05, 1600, 1400, 0.03, decay(0.0005, 0.008), 1);
  noiseBurst(w, rng, 0, 0.01, Biquad::HighPass, constant(4000), 0.7, decay(0.0002, 0.001), 0.4);
  finish(w, 0.5);
  return w;
}

Wave hitMarker() {
  Wave w;
  tone(w, 0, 0.09, 2300, 2300, 1, decay(0.0005, 0.02), 1);
  finish(w, 0.5);
  return w;
}

Wave bulletTime(bool enter) {
  Noise rng(enter ? 120 : 121);
  Wave w;
  double len = 0.85;
  // Entering drags everything down; leaving snaps back up.
  double from = enter ? 900 : 110, to = enter ? 110 : 900;
  Biquad lp;
  double phase = 0;
  mix(w, 0, len, [&](double t) {
    // The ratio to / from is spread evenly over time, so the sweep sounds steady: halfway it is at
    // about 315 Hz, not 505. The low-pass follows at four times the pitch, from 3600 to 440 Hz on
    // entering.
    double f = from * std::pow(to / from, t / len);
    phase += f / kRate;
    phase -= std::floor(phase);
    lp.set(Biquad::LowPass, f * 4, 0.9);
    // Leaving uses the envelope backwards, from the time still left, so the sound swells and then
    // closes over the last 0.02 s.
    double env =
        enter ? envelope(t, 0.01, 0.4) : std::pow(t / len, 1.5) * envelope(len - t, 0.02, 1);
    return lp.run(2 * phase - 1) * env;
  });
  noiseBurst(
      w, rng, 0, len, Biquad::BandPass,
      [=](double t) { return enter ? 3000 * std::exp(-t * 3) + 200 : 200 + 3000 * t / len; }, 1.5,
      [=](double t) { return enter ? envelope(t, 0.02, 0.3) : t / len; }, 0.6);
  finish(w, 0.75);
  return w;
}

double noteHz(int midi) {
  // MIDI note 69 is 440 Hz and 12 steps make an octave, so note 57 gives 220 Hz.
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Wave jingle(const std::vector<int>& notes, double step) {
  Wave w;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // The last note rings for 0.9 s and a little louder. With four notes 0.14 s apart, the jingle
    // lasts 3 * 0.14 + 0.9 = 1.32 s.
    bool last = i + 1 == notes.size();
    bell(w, static_cast<double>(i) * step, noteHz(notes[i]), last ? 0.9 : 0.4, last ? 1.0 : 0.8);
  }
  finish(w, 0.7);
  return w;
}

// ---- music: loops whose tails wrap around to the start, so they repeat without a seam ----

class Loop {
 public:
  // The length is fixed here and never grows, unlike a Wave filled by mix(). It must hold at least
  // one sample, as add() takes positions modulo the size.
  explicit Loop(double seconds) : w_(samplesFor(seconds), 0.0) {}
  void add(double start, double length, const std::function<double(double)>& source) {
    std::size_t from = samplesFor(start), n = samplesFor(length);
    // A sound running past the end carries on at the beginning: in an 8 s loop, a pad that starts
    // at 6 s and lasts 2.6 s ends in the first 0.6 s.
    for (std::size_t i = 0; i < n; ++i)
      w_[(from + i) % w_.size()] += source(timeOf(i));
  }
  // Scales without a fade, which would break the loop. Needs something audible to have been added,
  // since it divides by the loudest sample. The samples are moved out, so it must be the last call
  // on the loop.
  Wave take(double peak) {
    double top = 0;
    for (double v : w_)
      top = std::max(top, std::abs(v));
    for (double& v : w_)
      v *= peak / top;
    return std::move(w_);
  }

 private:
  Wave w_;
};

double triangle(double phase) {
  // Takes a phase in whole turns, not radians: -1 at 0, 1 at one half, and back to -1 at 1.
  return 4 * std::abs(phase - std::floor(phase + 0.5)) - 1;
}

void pad(Loop& loop, double at, double len, std::vector<int> chord, double gain) {
  for (int note : chord) {
    // Two copies of each note, 0.3% flat and 0.3% sharp, beat slowly against each other and make
    // the pad sound wider.
    for (double detune : {0.997, 1.003}) {
      double f = noteHz(note) * detune;
      loop.add(at, len + 0.6, [=](double t) {
        // Rises over 0.3 s, holds until len, then fades. The extra 0.6 s is four time constants,
        // so the level is under 2% where the note is cut, and it overlaps the next chord
        // meanwhile.
        double env = std::min(t / 0.3, 1.0) * (t < len ? 1.0 : std::exp(-(t - len) / 0.15));
        return triangle(f * t) * env * gain;
      });
    }
  }
}

Wave menuMusic() {
  // 120 beats a minute, four chords of four beats: 8 s, slow and open.
  const double beat = 0.5;
  Loop loop(8.0);
  const std::vector<std::vector<int>> chords = {
      {57, 60, 64}, {53, 57, 60}, {48, 55, 64}, {55, 59, 62}};
  for (std::size_t c = 0; c < chords.size(); ++c) {
    double at = static_cast<double>(c) * 2.0;
    pad(loop, at, 2.0, chords[c], 0.12);
    // A slow arpeggio over the pad.
    for (int i = 0; i < 4; ++i) {
      // Climbs the chord an octave up, then repeats its root one octave higher still: 57, 60, 64
      // becomes 69, 72, 76, 81.
      double f = noteHz(chords[c][static_cast<std::size_t>(i % 3)] + 12 + (i == 3 ? 12 : 0));
      loop.add(at + i * beat, 0.8, [=](double t) {
        return std::sin(kTwoPi * f * t) * envelope(t, 0.005, 0.25) * 0.25;
      });
    }
    double bass = noteHz(chords[c][0] - 12);
    loop.add(at, 2.0,
             [=](double t) { return std::sin(kTwoPi * bass * t) * envelope(t, 0.02, 0.9) * 0.35; });
  }
  return loop.take(0.6);
}

Wave gameplayMusic() {
  // 120 beats a minute, 16 beats: a driving minor loop.
  const double beat = 0.5;
  Loop loop(8.0);
  // Shared by the snares and hats in the order they are rendered, so every hit is slightly
  // different, while the whole loop comes out the same on each run.
  Noise rng(130);
  const int roots[] = {40, 40, 36, 38};  // E, E, C, D
  for (int bar = 0; bar < 4; ++bar) {
    double barAt = bar * 4 * beat;
    for (int e = 0; e < 8; ++e) {  // eighth-note bass
      double at = barAt + e * beat / 2;
      // The seventh of the eight notes is lifted by a fifth, which leads into the next bar.
      double f = noteHz(roots[bar] + (e == 6 ? 7 : 0));
      loop.add(at, 0.24, [=](double t) {
        double ph = f * t - std::floor(f * t);
        double sq = ph < 0.5 ? 1.0 : -1.0;
        return (0.6 * sq + 0.4 * std::sin(kTwoPi * f * t)) * envelope(t, 0.003, 0.1) * 0.22;
      });
    }
    for (int b = 0; b < 4; ++b) {  // kick on every beat, snare on two and four
      double at = barAt + b * beat;
      loop.add(at, 0.3, [](double t) {
        // The pitch starts at 140 Hz and falls fast before settling at 50 Hz, which gives the beat
        // its punch.
        return std::sin(kTwoPi * (50 + 90 * std::exp(-t * 30)) * t) * envelope(t, 0.001, 0.08) *
               0.6;
      });
      if (b % 2 == 1) {
        // Rendered to a wave of its own first, because noiseBurst() writes to a Wave and not to a
        // Loop. Capturing it by reference is enough, as add() has finished with the function when
        // it returns.
        Wave hit;
        noiseBurst(hit, rng, 0, 0.2, Biquad::BandPass, constant(1800), 0.8, decay(0.001, 0.05),
                   0.5);
        loop.add(at, 0.2, [&hit](double t) {
          std::size_t i = samplesFor(t);
          return i < hit.size() ? hit[i] : 0.0;
        });
      }
    }
    for (int h = 0; h < 8; ++h) {  // closed hats on the off-beats and between
      Wave hat;
      // Odd steps fall between the beats and are almost twice as loud as those on the beat.
      noiseBurst(hat, rng, 0, 0.05, Biquad::HighPass, constant(7000), 0.7, decay(0.0005, 0.012),
                 h % 2 ? 0.22 : 0.12);
      loop.add(barAt + h * beat / 2, 0.05, [&hat](double t) {
        std::size_t i = samplesFor(t);
        return i < hat.size() ? hat[i] : 0.0;
      });
    }
    // The third is minor over the first two bars and major over the last two: root 40 gives 64,
    // 67, 71 and root 36 gives 60, 64, 67.
    pad(loop, barAt, 4 * beat,
        {roots[bar] + 24, roots[bar] + 27 + (bar >= 2 ? 1 : 0), roots[bar] + 31}, 0.05);
  }
  return loop.take(0.6);
}

// One output file: its name without extension, its README text and the function that renders it.
// Keeping a function instead of the samples means nothing is rendered until main() asks for it.
struct Sound {
  std::string file;
  std::string description;
  std::function<Wave()> make;
};

std::vector<Sound> catalogue() {
  std::vector<Sound> list = {
      {"shot_pistol", "pistol shot",
       [] { return gunshot(1, 4000, 0.010, 3000, 0.06, 110, 0.15, 0.45); }},
      {"shot_rifle", "rifle shot, sharper crack and longer tail",
       [] { return gunshot(2, 3000, 0.015, 4500, 0.08, 90, 0.25, 0.6); }},
      {"shot_shotgun", "shotgun blast, heavy low body",
       [] { return gunshot(3, 2500, 0.020, 2000, 0.14, 70, 0.30, 0.8); }},
      {"melee_swing", "melee weapon swing (whoosh)", meleeSwing},
      {"shot_carbine", "carbine shot, short and bright",
       [] { return gunshot(4, 3500, 0.012, 4000, 0.07, 100, 0.2, 0.55); }},
      {"shot_sniper", "sniper rifle shot, loud crack and long rolling tail",
       [] { return gunshot(5, 2800, 0.02, 5000, 0.1, 75, 0.45, 1.1); }},
      {"shot_suppressed", "suppressed shot: a soft thud", shotSuppressed},
  };
  // Each surface takes a block of ten: dirt gets 200 for the impact and 201 for the footstep,
  // metal 210 and 211. The functions copy seed and kind, as both have changed by the time they
  // run.
  std::uint64_t seed = 200;
  for (const SurfaceInfo& s : kSurfaces) {
    Surface kind = s.kind;
    list.push_back({std::string("impact_") + s.name, std::string("bullet impact on ") + s.name,
                    [kind, seed] { return surfaceHit(kind, 1.0, seed); }});
    list.push_back({std::string("footstep_") + s.name, std::string("footstep on ") + s.name,
                    [kind, seed] { return surfaceHit(kind, 0.4, seed + 1); }});
    seed += 10;
  }
  // Landings exist only for these five surfaces and carry on with the seeds, from 300 for dirt to
  // 340 for water.
  for (const SurfaceInfo& s : kSurfaces) {
    if (s.kind != Surface::Dirt && s.kind != Surface::Water && s.kind != Surface::Wood &&
        s.kind != Surface::Metal && s.kind != Surface::Stone) {
      continue;
    }
    Surface kind = s.kind;
    list.push_back({std::string("land_") + s.name,
                    std::string("landing from a jump or fall on ") + s.name,
                    [kind, seed] { return surfaceHit(kind, 0.7, seed); }});
    seed += 10;
  }
  std::vector<Sound> rest = {
      {"pain_1", "player pain, short grunt (small hit)", [] { return pain(1); }},
      {"pain_2", "player pain, louder cry (big hit)", [] { return pain(2); }},
      {"death", "player death groan", death},
      {"jump", "jump effort breath", jump},
      {"gasp", "gasp for air after surfacing", gasp},
      {"catch_breath", "panting when out of stamina", catchBreath},
      {"drowning", "drowning: muffled gurgle and bubbles", drowning},
      {"underwater", "under water: low rumble and bubbles, 4 s seamless loop", underwater},
      {"npc_alert_1", "enemy shout on noticing the player", [] { return npcAlert(1); }},
      {"npc_alert_2", "enemy two-syllable call on noticing the player", [] { return npcAlert(2); }},
      {"npc_taunt_1", "enemy bark in a fight", [] { return npcTaunt(1); }},
      {"npc_taunt_2", "enemy bark in a fight, lower", [] { return npcTaunt(2); }},
      {"npc_death", "enemy death cry", npcDeath},
      {"friend_follow_1", "follower agrees to follow",
       [] { return speech(330, 3, 0.13, 150, 170, 1); }},
      {"friend_follow_2", "follower agrees to follow, longer",
       [] { return speech(331, 4, 0.12, 145, 165, 1); }},
      {"friend_stay_1", "follower agrees to stay",
       [] { return speech(332, 2, 0.16, 160, 130, 1); }},
      {"friend_stay_2", "follower agrees to stay, longer",
       [] { return speech(333, 3, 0.15, 155, 125, 1); }},
      {"friend_move_1", "follower acknowledges a move order",
       [] { return speech(334, 2, 0.14, 165, 150, 1); }},
      {"friend_move_2", "follower acknowledges a move order, longer",
       [] { return speech(335, 4, 0.11, 170, 145, 1); }},
      {"friend_joke_1", "follower's joke after being ordered about too often",
       [] { return speech(336, 11, 0.12, 140, 200, 1); }},
      {"friend_joke_2", "follower's other joke", [] { return speech(337, 9, 0.14, 190, 130, 1); }},
      {"wolf_growl", "wolf growl on noticing its prey",
       [] { return beast(340, 0.8, 95, 110, 400, 900, 0.35, 1); }},
      {"wolf_snarl", "wolf snarl in a fight",
       [] { return beast(341, 0.35, 160, 120, 600, 1400, 0.5, 1); }},
      {"wolf_yelp", "wolf yelp on dying",
       [] { return beast(342, 0.4, 700, 380, 1200, 2500, 0.05, 1); }},
      {"boar_grunt", "boar grunt on noticing its prey",
       [] { return beast(343, 0.3, 80, 70, 300, 700, 0.45, 1); }},
      {"boar_squeal", "boar squeal on dying",
       [] { return beast(344, 0.6, 900, 600, 1500, 3000, 0.15, 1); }},
      {"pickup", "item picked up (two rising notes)", pickup},
      {"empty_click", "trigger pulled on an empty weapon", emptyClick},
      {"empty_click_suppressed", "trigger pulled on an empty suppressed weapon", suppressedClick},
      {"reload", "magazine out, in, slide", reload},
      {"reload_pistol", "pistol magazine out, in, slide forward", reloadPistol},
      {"weapon_draw", "weapon raised into the hands", weaponDraw},
      {"weapon_switch", "weapons changed: lowered and raised", weaponSwitch},
      {"weapon_holster", "weapon put away", weaponHolster},
      {"sights_up", "weapon raised to the eye", [] { return sights(true); }},
      {"sights_down", "weapon lowered from the eye", [] { return sights(false); }},
      {"reload_shell", "one shotgun cartridge pushed in", reloadShell},
      {"reload_pump", "shotgun pump racked after the last cartridge", pumpRack},
      {"bow_draw", "bow string drawn back", bowDraw},
      {"bow_release", "bow loosed: twang and arrow", bowRelease},
      {"melee_hit", "blade hit: a dull chop", meleeHit},
      {"grenade_pin", "grenade pin pulled", grenadePin},
      {"grenade_throw", "grenade thrown", grenadeThrow},
      {"ui_click", "interface button click", uiClick},
      {"hit_marker", "tick when a shot hits an enemy", hitMarker},
      {"explosion", "explosion with debris", explosion},
      {"bullet_time_enter", "bullet time starts (sweep down)", [] { return bulletTime(true); }},
      {"bullet_time_exit", "bullet time ends (sweep up)", [] { return bulletTime(false); }},
      {"level_complete", "mission complete jingle",
       [] {
         // A rising major chord, where the failure jingle below falls through a minor one.
         return jingle({72, 76, 79, 84}, 0.14);
       }},
      {"level_failed", "mission failed jingle",
       [] {
         return jingle({67, 63, 60, 55}, 0.2);
       }},
      {"music_menu", "main-menu music, 8 s seamless loop", menuMusic},
      {"music_gameplay", "mission music, 8 s seamless loop", gameplayMusic},
  };
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    // 2 means wrong usage and 1 a failure to write, so a build script can tell them apart.
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  // An existing directory is no error, so the tool can be run again over its own output.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot create directory: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::string readme =
      "# Sounds\n\n"
      "Synthesised by `tools/make_sounds.cpp` (mono, 16-bit, 22050 Hz); rerun it to regenerate:\n"
      "`build/bin/make_sounds content/sounds`.\n\n";
  std::uintmax_t total = 0;
  for (const Sound& s : catalogue()) {
    std::string path = (dir / (s.file + ".wav")).string();
    wf::ClipData clip = toClip(s.make());
    std::string error;
    // The first failure ends the run: sounds already saved stay on disk, and the README is not
    // written.
    if (!wf::saveWav(path, clip, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    char length[32];
    std::snprintf(length, sizeof length, "%.2f s", clip.lengthSeconds());
    readme += "- `" + s.file + ".wav` (" + length + "): " + s.description + "\n";
    // Reads the size from disk, so the total includes the file headers as well as the samples.
    total += std::filesystem::file_size(path);
  }
  std::ofstream(dir / "README.md") << readme;
  // Calling catalogue() again only rebuilds the list to count it; no sound is rendered a second
  // time.
  std::printf("wrote %zu sounds, %ju bytes, to %s\n", catalogue().size(), total, dir.c_str());
  return 0;
}

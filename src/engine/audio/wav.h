// Sound clips as the engine keeps them in memory, and the WAV files they come from.
// Only uncompressed PCM is accepted (8 or 16 bits, mono or stereo, any rate); 8-bit data is
// widened to 16 bits on load so that every backend sees one sample format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wf {

struct ClipData {
  int channels = 1;                   // 1 or 2
  int sampleRate = 22050;             // frames per second
  std::vector<std::int16_t> samples;  // interleaved

  std::size_t frameCount() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
  double lengthSeconds() const {
    return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0;
  }
};

// Parses the bytes of a WAV file. `name` only labels errors. On failure returns nothing and sets
// `error` to a message that starts with `name`.
std::optional<ClipData> parseWav(std::span<const std::uint8_t> bytes, const std::string& name,
                                 std::string& error);

// Reads and parses a WAV file; a missing or unreadable file is an error naming the path.
std::optional<ClipData> loadWav(const std::string& path, std::string& error);

// Encodes a clip as a 16-bit PCM WAV file.
std::vector<std::uint8_t> encodeWav(const ClipData& clip);

// Writes a clip as a 16-bit PCM WAV file; false with an error naming the path on failure.
bool saveWav(const std::string& path, const ClipData& clip, std::string& error);

}  // namespace wf

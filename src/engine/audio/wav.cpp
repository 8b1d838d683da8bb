/*
 * Converts between WAV bytes and ClipData, whose samples are interleaved 16-bit values. loadWav
 * reads a whole file into memory and hands it to parseWav, which walks the chunk list, checks the
 * format against what the engine accepts and only then widens or copies the samples. saveWav goes
 * the other way through encodeWav, which writes one fixed 44-byte header and then the samples.
 * Multi-byte values are assembled and split byte by byte in little-endian order, so neither
 * direction depends on the machine's own byte order.
 */
#include "engine/audio/wav.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace wf {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t read16(const std::uint8_t* p) {
  // Low byte first: the bytes 0x22 0x56 give 0x5622, which is 22050.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t read32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never lands
  // in the sign bit of an int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
bool tagIs(const std::uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The raw values of a 'fmt ' chunk, kept unchecked until the chunk walk ends.
struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

}  // namespace

std::optional<ClipData> parseWav(std::span<const std::uint8_t> bytes, const std::string& name,
                                 std::string& error) {
  auto fail = [&](const std::string& why) -> std::optional<ClipData> {
    error = name + ": " + why;
    return std::nullopt;
  };
  if (bytes.size() < 12) return fail("truncated WAV header");
  // Bytes 4 to 7 hold the RIFF size, which is not compared with anything; the walk below is
  // bounded by the real byte count instead.
  if (!tagIs(bytes.data(), "RIFF") || !tagIs(bytes.data() + 8, "WAVE")) {
    return fail("not a RIFF/WAVE file");
  }

  std::optional<Format> format;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    std::uint32_t size = read32(chunk + 4);
    std::size_t body = at + 8;
    // The loop condition guarantees body <= bytes.size(), so this subtraction cannot wrap, while
    // adding a huge size to body could where size_t has 32 bits.
    if (size > bytes.size() - body) {
      return fail(std::string("truncated '") +
                  std::string(reinterpret_cast<const char*>(chunk), 4) + "' chunk");
    }
    if (tagIs(chunk, "fmt ")) {
      if (size < 16) return fail("truncated 'fmt ' chunk");
      const std::uint8_t* f = bytes.data() + body;
      // The four bytes at offset 8, the byte rate, are skipped; the block alignment is checked
      // later.
      Format fm{read16(f), read16(f + 2), read32(f + 4), read16(f + 12), read16(f + 14)};
      if (fm.tag == kFormatExtensible) {
        // The sub-format GUID starts with the plain format tag.
        if (size < 40) return fail("truncated extensible 'fmt ' chunk");
        fm.tag = read16(f + 24);
      }
      format = fm;
    } else if (tagIs(chunk, "data")) {
      data = bytes.subspan(body, size);
      haveData = true;
    }
    // Chunks are padded to an even length.
    at = body + size + (size & 1u);
    // The two chunks may come in either order. Whatever follows the second one is not looked at,
    // so a damaged trailing chunk does not reject the clip.
    if (format && haveData) break;
  }
  if (!format) return fail("no 'fmt ' chunk");
  if (!haveData) return fail("no 'data' chunk");
  if (format->tag != kFormatPcm) {
    return fail("unsupported format " + std::to_string(format->tag) + " (only PCM is accepted)");
  }
  if (format->bits != 8 && format->bits != 16) {
    return fail("unsupported " + std::to_string(format->bits) + "-bit samples (8 or 16 only)");
  }
  if (format->channels != 1 && format->channels != 2) {
    return fail("unsupported channel count " + std::to_string(format->channels) +
                " (mono or stereo only)");
  }
  if (format->rate == 0 || format->rate > 384000) {
    return fail("unsupported sample rate " + std::to_string(format->rate));
  }
  // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes. The checks above rule out zero channels or bits,
  // so the remainder below never divides by zero.
  std::size_t frameBytes = std::size_t{format->channels} * format->bits / 8;
  if (format->blockAlign != frameBytes) return fail("inconsistent block alignment");
  if (data.size() % frameBytes != 0) return fail("truncated sample data");

  ClipData clip;
  clip.channels = format->channels;
  clip.sampleRate = static_cast<int>(format->rate);
  // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  if (format->bits == 8) {
    clip.samples.reserve(data.size());
    // 8-bit WAV samples are unsigned around 128.
    for (std::uint8_t b : data)
      clip.samples.push_back(static_cast<std::int16_t>((b - 128) * 256));
  } else {
    clip.samples.reserve(data.size() / 2);
    // The frame check has already made the size even here, so no last byte is dropped.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      clip.samples.push_back(static_cast<std::int16_t>(read16(data.data() + i)));
    }
  }
  return clip;
}

std::optional<ClipData> loadWav(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot read file";
    return std::nullopt;
  }
  return parseWav(bytes, path, error);
}

std::vector<std::uint8_t> encodeWav(const ClipData& clip) {
  auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
  auto channels = static_cast<std::uint16_t>(clip.channels);
  auto rate = static_cast<std::uint32_t>(clip.sampleRate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for the WAVE tag, 24 for the 'fmt ' chunk
  // and 8 for the data header make 36.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, kFormatPcm);
  put16(out, channels);
  put32(out, rate);
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
  put32(out, rate * channels * 2);
  put16(out, static_cast<std::uint16_t>(channels * 2));
  put16(out, 16);
  putTag(out, "data");
  // Two bytes per sample keep this size even, so no padding byte has to follow the data.
  put32(out, dataBytes);
  for (std::int16_t s : clip.samples)
    put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool saveWav(const std::string& path, const ClipData& clip, std::string& error) {
  std::vector<std::uint8_t> bytes = encodeWav(clip);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = path + ": cannot write file";
    return false;
  }
  return true;
}

}  // namespace wf

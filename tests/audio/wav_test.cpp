/*
 * Checks that loadWav and saveWav agree with each other and that loadWav turns down what it cannot
 * play. Input files come from saveWav, from a byte builder that can describe any header, or from
 * the sounds in the source tree. The fixture gives each test its own directory, and every failure
 * path is checked through the error string the loader fills. The last test depends on the
 * committed content as well as on the code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/wav.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

class WavFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests run side by side do not overwrite each other's files.
    // Nothing deletes the directory afterwards.
    dir_ = fs::path(WF_BINARY_DIR) / "audio_test_files" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::string p = path(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned. An empty vector still creates an empty file.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path dir_;
};

// A hand-built header so that formats our writer never produces can be tried.
std::vector<std::uint8_t> wavBytes(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                                   std::uint16_t bits, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  // Lowest byte first, as RIFF wants: 22050 is 0x5622 and goes out as 0x22, 0x56.
  auto u16 = [&](std::uint32_t v) {
    for (int i = 0; i < 2; ++i)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Bytes in one frame, all channels together: 6 channels of 16 bits give 12.
  std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  tag("RIFF");
  // The size counts what follows these first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
  // for the data header make 36, and the LIST chunk with its pad adds 10.
  u32(static_cast<std::uint32_t>(36 + 10 + data.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  u32(rate * align);
  u16(align);
  u16(bits);
  tag("LIST");  // an unrelated chunk with an odd size must be skipped with its pad byte
  u32(1);
  out.push_back('x');
  out.push_back(0);
  tag("data");
  u32(static_cast<std::uint32_t>(data.size()));
  for (std::uint8_t b : data)
    out.push_back(b);
  return out;
}

TEST_F(WavFiles, SixteenBitRoundTripKeepsSamplesRateAndLength) {
  ClipData stereo;
  stereo.channels = 2;
  stereo.sampleRate = 11025;
  // 22050 interleaved values are 11025 stereo frames, one second. The ramp passes 32767 at i =
  // 1697 and wraps to -32747, so both signs and large values are covered.
  for (int i = 0; i < 11025 * 2; ++i)
    stereo.samples.push_back(static_cast<std::int16_t>(i * 37 - 30000));
  std::string error;
  ASSERT_TRUE(saveWav(path("stereo.wav"), stereo, error)) << error;

  std::optional<ClipData> back = loadWav(path("stereo.wav"), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->sampleRate, 11025);
  EXPECT_EQ(back->samples, stereo.samples);
  EXPECT_DOUBLE_EQ(back->lengthSeconds(), 1.0);
}

TEST_F(WavFiles, EightBitIsWidenedAroundItsMidpoint) {
  std::string p = write("eight.wav", wavBytes(1, 1, 8000, 8, {0, 128, 255, 64}));
  std::string error;
  std::optional<ClipData> clip = loadWav(p, error);
  ASSERT_TRUE(clip) << error;
  // Unsigned 8-bit silence is 128, so each byte becomes (b - 128) * 256: 0 gives -32768 and 255
  // gives 32512, not 32767.
  EXPECT_EQ(clip->samples, (std::vector<std::int16_t>{-32768, 0, 127 * 256, -64 * 256}));
  EXPECT_DOUBLE_EQ(clip->lengthSeconds(), 4.0 / 8000.0);
}

TEST_F(WavFiles, BadFilesAreRefusedWithAnErrorNamingTheFile) {
  std::vector<std::uint8_t> good = wavBytes(1, 1, 22050, 16, {1, 0, 2, 0, 3, 0, 4, 0});
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string why;
  };
  // Byte 30 falls inside the format chunk's body, while cutting 3 from the end leaves 5 of the 8
  // promised data bytes. In odd_data.wav the chunk is complete, but 3 bytes do not divide into
  // 2-byte samples.
  std::vector<Case> cases = {
      {"empty.wav", {}, "truncated"},
      {"header_cut.wav", {good.begin(), good.begin() + 30}, "truncated"},
      {"data_cut.wav", {good.begin(), good.end() - 3}, "truncated"},
      {"not_riff.wav", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE"},
      {"float.wav", wavBytes(3, 1, 22050, 32, {0, 0, 0, 0}), "unsupported format 3"},
      {"24bit.wav", wavBytes(1, 1, 22050, 24, {0, 0, 0}), "24-bit"},
      {"surround.wav", wavBytes(1, 6, 22050, 16, std::vector<std::uint8_t>(12)), "channel count 6"},
      {"zero_rate.wav", wavBytes(1, 1, 0, 16, {0, 0}), "sample rate 0"},
      {"odd_data.wav", wavBytes(1, 1, 22050, 16, {0, 0, 0}), "truncated sample data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = write(c.name, c.bytes);
    std::string error;
    EXPECT_FALSE(loadWav(p, error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(p + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST_F(WavFiles, MissingFileIsAnErrorNamingIt) {
  std::string p = path("nowhere.wav");
  std::string error;
  EXPECT_FALSE(loadWav(p, error));
  EXPECT_EQ(error, p + ": cannot open file");
}

TEST_F(WavFiles, CommittedSoundsAllLoad) {
  fs::path dir = fs::path(WF_SOURCE_DIR) / "content" / "sounds";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".wav") continue;
    SCOPED_TRACE(entry.path().string());
    std::string error;
    std::optional<ClipData> clip = loadWav(entry.path().string(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_GT(clip->lengthSeconds(), 0.02);
    ++count;
  }
  // Without a minimum, a directory with no sounds in it would pass with nothing checked.
  EXPECT_GE(count, 40);
}

}  // namespace
}  // namespace wf

/*
 * Runs audio sources and listeners inside a World and compares what the components report with the
 * state of the server behind them. The fixture writes silent WAV files to a temporary folder,
 * stages sources that name them, and advances world and audio system together in fixed steps. Two
 * further tests build a content folder of their own: one validates it, the other plays it through
 * a headless engine. Class registration must come before a source is staged or content is loaded,
 * and the listener volume is shared by all tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/audio_components.h"
#include "engine/audio/audio_system.h"
#include "engine/content/content_library.h"
#include "engine/core/world.h"
#include "engine/runtime/engine.h"
#include "registration/registration.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Frame steps that are exact in binary, so clip ends land exactly on frame boundaries.
constexpr float kFrame = 1.0f / 64.0f;

// A folder of its own per test: the content check remembers each file it has checked.
fs::path freshDir(const std::string& label) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps parallel runs apart, while the test name and label keep folders apart
  // within one run.
  fs::path dir = fs::temp_directory_path() / ("wf_audio_components_" + std::to_string(getpid())) /
                 (std::string(test->name()) + "_" + label);
  // Clears what an earlier process with the same id may have left behind.
  fs::remove_all(dir);
  fs::create_directories(dir / "sounds");
  return dir;
}

// Returns void because ASSERT_TRUE needs that. A failed save ends only this helper, and the
// calling test runs on without the file.
void writeSilence(const fs::path& file, double seconds) {
  ClipData c;
  c.sampleRate = 8000;
  // The cast drops a fraction of a sample: 0.25 s at 8000 Hz gives exactly 2000.
  c.samples.assign(static_cast<std::size_t>(seconds * c.sampleRate), 0);
  std::string error;
  ASSERT_TRUE(saveWav(file.string(), c, error)) << error;
}

// Reads a field through the class description, as a dump would, not through the C++ getter. The
// lookup result is used unchecked, so the field name must exist.
Json stateOf(const Component& c, std::string_view field) {
  return c.classInfo().findField(field)->write(c);
}

class AudioComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    registerAll();
    writeSilence(dir / "sounds/quarter.wav", 0.25);
    writeSilence(dir / "sounds/second.wav", 1.0);
  }
  // The volume is static and outlives the fixture, so a test that leaves it at 0.4 would scale the
  // gains of the next one.
  void TearDown() override { AudioListener::setVolume(1); }

  // Staged, so onEnable sees the fields as content would set them.
  AudioSource& makeSource(const std::string& clip, bool loop = false, bool playOnAwake = true) {
    SceneObject& o = world.stageObject("Source", nullptr);
    // The component is created from AudioSource's own class entry, which is what makes the
    // downcast valid.
    auto& s = static_cast<AudioSource&>(
        world.stageComponent(o, ClassRegistry::global().of<AudioSource>()));
    s.clip.path = clip;
    s.loop = loop;
    s.playOnAwake = playOnAwake;
    // Playing on awake starts here, before any frame has run, so callers can check isPlaying right
    // away.
    world.placeStaged();
    return s;
  }
  // Tests count time in these steps: 16 frames make a quarter second, 64 a whole one.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.runFrame(kFrame);
      system.render();
    }
  }
  AudioServer& server() { return system.server(); }

  fs::path dir = freshDir("content");
  World world;
  // Declared after world and dir because its initialiser uses both. It is also destroyed first,
  // while the world still exists.
  AudioSystem system{world, {.resolvePath = [d = dir](std::string_view p) { return d / p; }}};
};

TEST_F(AudioComponents, PlayOnAwakeAndLoopDecideHowLongTheDumpSaysPlaying) {
  struct Case {
    bool playOnAwake, loop;
    int frames;
    bool playing;
  } cases[] = {
      {true, false, 15, true},   // 15/64 s of a quarter second
      {true, false, 16, false},  // ends exactly on its length
      {true, true, 40, true},    // wraps
      {false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playOnAwake << c.loop << c.frames);
    AudioSource& s = makeSource("sounds/quarter.wav", c.loop, c.playOnAwake);
    EXPECT_EQ(s.isPlaying(), c.playOnAwake);
    frames(c.frames);
    EXPECT_EQ(s.isPlaying(), c.playing);
    EXPECT_EQ(stateOf(s, "isPlaying"), Json(c.playing));
    world.destroy(s.object());
  }
  EXPECT_EQ(system.cachedClipCount(), 1u);  // one clip per path however many sources use it
}

TEST_F(AudioComponents, SwitchingOffStopsAndSwitchingOnPlaysOnAwakeAgain) {
  AudioSource& s = makeSource("sounds/second.wav", true);
  for (bool objectLevel : {true, false}) {
    SCOPED_TRACE(objectLevel ? "object" : "component");
    // Moves playback to 8/64 s, so a time of 0 after switching back on proves a restart and not a
    // resume.
    frames(8);
    ASSERT_TRUE(s.isPlaying());
    if (objectLevel)
      s.object().setActive(false);
    else
      s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(server().isPaused(s.serverSource()));  // stopped, not paused
    s.play();                                           // a switched-off source stays silent
    frames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(stateOf(s, "isPlaying"), Json(false));
    // Switching back on also sets up the second round, which expects the source to be playing.
    if (objectLevel)
      s.object().setActive(true);
    else
      s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);  // from the start
  }
}

TEST_F(AudioComponents, DestroyingOrTearingDownFreesTheServerSource) {
  AudioSource& a = makeSource("sounds/second.wav");
  AudioSource& b = makeSource("sounds/second.wav");
  // The ids are copied out now because the component references dangle once their objects are
  // gone.
  SourceId idA = a.serverSource(), idB = b.serverSource();
  ASSERT_TRUE(server().isValid(idA));
  world.destroy(a.object());
  EXPECT_TRUE(server().isValid(idA));  // deferred to the end of the frame, like every destroy
  frames(1);
  EXPECT_FALSE(server().isValid(idA));
  EXPECT_EQ(liveAudioSources().size(), 1u);
  world.clearQuietly();  // no hooks run, the source still goes
  EXPECT_FALSE(server().isValid(idB));
  EXPECT_TRUE(liveAudioSources().empty());
}

TEST_F(AudioComponents, OperationsByNameDriveThePlayback) {
  AudioSource& s = makeSource("sounds/second.wav", false, false);
  struct Step {
    const char* op;
    bool playing, paused;
  } steps[] = {{"play", true, false},
               {"pause", false, true},
               {"unPause", true, false},
               {"stop", false, false},
               {"play", true, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.op);
    ASSERT_TRUE(World::invoke(s, step.op));
    // Playback covers 8 frames before the stop, 4 after play and 4 after unPause. A final play
    // that resumed would therefore show 12/64 s instead of 4/64.
    frames(4);
    EXPECT_EQ(s.isPlaying(), step.playing);
    EXPECT_EQ(s.isPaused(), step.paused);
  }
  EXPECT_DOUBLE_EQ(s.time(), 4 * kFrame);  // the last play restarted it
}

TEST_F(AudioComponents, PlayDelayedStartsOnTheAudioClockAndOneShotsPlayBeside) {
  AudioSource& s = makeSource("sounds/second.wav", false, false);
  // Takes the clock off zero, so a delay wrongly counted from zero would show: the start is due at
  // 3/64 + 16/64 = 19/64 s.
  frames(3);
  double start = audioClock() + 0.25;
  s.playDelayed(0.25);
  // One frame short of the delay; the sixteenth lands exactly on the start time.
  frames(15);
  EXPECT_FALSE(s.isPlaying());
  frames(1);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_DOUBLE_EQ(audioClock(), start);

  s.playOneShot(SoundRef{"sounds/quarter.wav"}, 0.5f);
  // One voice is the clip, the other the one-shot, which lasts 16 frames.
  EXPECT_EQ(server().voiceCount(s.serverSource()), 2);
  frames(16);
  EXPECT_EQ(server().voiceCount(s.serverSource()), 1);
  EXPECT_DOUBLE_EQ(s.time(), 16 * kFrame);  // the clip went on undisturbed
}

TEST_F(AudioComponents, ListenerVolumeAndTheFirstLiveListenerShapeTheGain) {
  AudioSource& s = makeSource("sounds/second.wav", true);
  s.volume = 0.5f;  // a plain field write reaches the server with the next frame
  frames(1);
  AudioListener::setVolume(0.4f);
  // 0.5 from the source times 0.4 from the listener. The listener volume counts at once, with no
  // frame in between.
  EXPECT_FLOAT_EQ(server().effectiveGain(s.serverSource()), 0.2f);

  // Fully 3D with a linear fade to 11 m: the gain follows whichever listener is in use.
  s.spatialBlend = 1;
  s.rolloff = 1;
  s.minDistance = 1;
  s.maxDistance = 11;
  SceneObject& near = world.createObject("Near");
  SceneObject& far = world.createObject("Far");
  // At distance 1, the minimum, the fade is 1 and the gain stays 0.2. Far, at 6, would give (11 -
  // 6) / (11 - 1) = 0.5.
  near.transform().setPosition({0, 0, 1});
  far.transform().setPosition({6, 0, 0});
  near.addComponent<AudioListener>();
  far.addComponent<AudioListener>();
  frames(1);
  EXPECT_EQ(AudioListener::active(), near.getComponent<AudioListener>());
  EXPECT_FLOAT_EQ(server().effectiveGain(s.serverSource()), 0.2f);
  // With the first listener switched off, the second takes over and the gain halves.
  near.setActive(false);
  frames(1);
  EXPECT_FLOAT_EQ(server().effectiveGain(s.serverSource()), 0.2f * 0.5f);
  far.transform().setPosition({11, 0, 0});
  frames(1);
  EXPECT_FLOAT_EQ(server().effectiveGain(s.serverSource()), 0.0f);
}

TEST(AudioContent, ASceneNamingAMissingOrBrokenWavIsRefusedNamingTheFile) {
  registerAll();
  enum class Wav { None, Broken, Sound };
  struct Case {
    const char* label;
    Wav wav;
    const char* says;  // empty: the content is sound
  } cases[] = {
      {"missing", Wav::None, "missing sound file \"sounds/music.wav\""},
      {"broken", Wav::Broken, "sounds/music.wav: no 'fmt ' chunk"},
      {"sound", Wav::Sound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path dir = freshDir(c.label);
    std::ofstream(dir / "game.json") << R"({"scenes": ["scenes/one.json"]})";
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/one.json") << R"({"scene": "One", "objects": [{"name": "Music",
        "components": [{"type": "AudioSource", "fields": {"clip": "sounds/music.wav"}}]}]})";
    // The file begins like a WAV but has junk where its chunks belong, so the error must be about
    // the format and not about a missing file.
    if (c.wav == Wav::Broken)
      std::ofstream(dir / "sounds/music.wav") << "RIFF\x04\x01\x01\x01WAVEjunk";
    if (c.wav == Wav::Sound) writeSilence(dir / "sounds/music.wav", 0.1);
    World world;
    ContentLibrary content(dir);
    bool sound = *c.says == '\0';
    EXPECT_EQ(content.validate(world), sound);
    // Asserted because front() below needs an element.
    ASSERT_EQ(content.errors().size(), sound ? 0u : 1u);
    if (sound) continue;
    const ContentError& e = content.errors().front();
    // The error points at the scene and field that name the clip; the WAV itself appears only in
    // the message.
    EXPECT_EQ(e.file, "scenes/one.json");
    EXPECT_EQ(e.field, "AudioSource.clip");
    EXPECT_NE(e.message.find(c.says), std::string::npos) << e.text();
  }
}

TEST(AudioEngine, TheEngineRunPlaysSceneSoundsFromItsContentFolder) {
  registerAll();
  fs::path dir = freshDir("content");
  writeSilence(dir / "sounds/loop.wav", 0.5);
  std::ofstream(dir / "game.json") << R"({"scenes": ["scenes/one.json"]})";
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/one.json") << R"({"scene": "One", "objects": [{"name": "Music",
      "components": [{"type": "AudioSource", "fields": {"clip": "sounds/loop.wav", "loop": true}}]},
      {"name": "Ears", "components": [{"type": "AudioListener"}]}]})";
  Engine engine(EngineOptions{.headless = true, .contentDir = dir, .memoryPrefs = true});
  // The engine takes ownership, so the reference holds only as long as the engine does.
  AudioSystem& audio = engine.ownSystem(std::make_unique<AudioSystem>(engine));
  std::string error;
  ASSERT_TRUE(engine.start(error)) << error;
  EXPECT_STREQ(audio.server().backendName(), "silent");
  for (int i = 0; i < 64; ++i)
    engine.runFrame(kFrame);
  auto* music = engine.world().findObject("Music")->getComponent<AudioSource>();
  // Without the loop flag the clip would have ended after 32 of the 64 frames.
  EXPECT_EQ(stateOf(*music, "isPlaying"), Json(true));
  EXPECT_DOUBLE_EQ(music->time(), 0.0);  // a whole second of a half-second loop
  EXPECT_DOUBLE_EQ(audioClock(), 1.0);
}

}  // namespace
}  // namespace wf

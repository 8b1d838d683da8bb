/*
 * Steps the silent audio server by hand and checks playback time, holds, schedules, gains and id
 * handling without a sound device. The fixture gives each test a fresh server with two clips and
 * one source set to the longer clip. Tests change the source by id, move the clock with update,
 * directly or through run, and read the state back. The distance curves, the factory and a failed
 * load are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_server.h"

namespace wf {
namespace {

// Frame steps that are exact in binary, so clip ends land exactly on frame boundaries.
constexpr double kFrame = 1.0 / 64.0;

// Only the length matters to these tests, since they check times and gains and never the samples.
ClipData silence(double seconds) {
  ClipData c;
  c.sampleRate = 8000;
  c.samples.assign(static_cast<std::size_t>(seconds * c.sampleRate), 0);
  return c;
}

class SilentServer : public ::testing::Test {
 protected:
  void SetUp() override {
    oneSecond = audio->addClip(silence(1.0));
    quarter = audio->addClip(silence(0.25));
    source = audio->createSource({.clip = oneSecond});
  }
  // Rounds to the nearest whole number of frames, so run(0.125) makes 8 updates of 1/64 s. A span
  // that is no multiple of dt is not met exactly.
  void run(double seconds, double dt = kFrame) {
    for (int i = 0, n = static_cast<int>(seconds / dt + 0.5); i < n; ++i)
      audio->update(dt);
  }

  std::unique_ptr<AudioServer> audio = createSilentAudioServer();
  ClipId oneSecond, quarter;
  SourceId source;
};

TEST_F(SilentServer, ClipEndsAfterItsLengthDividedByPitch) {
  for (float pitch : {1.0f, 2.0f, 0.5f}) {
    SCOPED_TRACE(pitch);
    audio->setPitch(source, pitch);
    audio->play(source);
    // In clock seconds: pitch 2 ends the one-second clip after 0.5 s, pitch 0.5 after 2 s.
    double lasts = 1.0 / pitch;
    run(lasts - kFrame);
    EXPECT_TRUE(audio->isPlaying(source));
    // Playback time counts seconds of the clip, not of the clock. One frame before the end at
    // pitch 2 it is 1 - 2/64 = 0.96875.
    EXPECT_NEAR(audio->playbackTime(source), 1.0 - kFrame * pitch, 1e-9);
    run(kFrame);
    EXPECT_FALSE(audio->isPlaying(source));
  }
}

TEST_F(SilentServer, OneShotsOverlapEndOnTheirOwnAndLeaveTheClipAlone) {
  // The source's own clip is never started here, so the voices counted below are one-shots only.
  audio->playOneShot(source, quarter, 0.5f);
  run(0.125);
  audio->playOneShot(source, quarter, 0.5f);
  EXPECT_EQ(audio->voiceCount(source), 2);
  EXPECT_EQ(audio->settings(source).clip, oneSecond);
  run(0.125);  // the first ends at 0.25
  EXPECT_EQ(audio->voiceCount(source), 1);
  // A one-shot alone is enough for the source to count as playing.
  EXPECT_TRUE(audio->isPlaying(source));
  run(0.125);
  EXPECT_EQ(audio->voiceCount(source), 0);
  EXPECT_FALSE(audio->isPlaying(source));
}

TEST_F(SilentServer, OneShotBesideThePlayingClipDoesNotRestartIt) {
  audio->play(source);
  run(0.5);
  audio->playOneShot(source, quarter);
  run(0.25);
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.75);
  // The one-shot has used up its quarter second, which leaves the clip's voice.
  EXPECT_EQ(audio->voiceCount(source), 1);
}

TEST_F(SilentServer, PitchZeroHoldsTheSourceAndALaterPitchResumesIt) {
  audio->play(source);
  audio->playOneShot(source, quarter);
  run(0.125);
  audio->setPitch(source, 0.0f);
  // Longer than either clip, so both would have ended if pitch 0 did not hold them.
  run(2.0);
  EXPECT_FALSE(audio->isPlaying(source));
  EXPECT_FALSE(audio->isPaused(source));  // pitch 0 is not a user pause
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.125);
  // Held voices still count.
  EXPECT_EQ(audio->voiceCount(source), 2);

  audio->setPitch(source, 1.0f);
  EXPECT_TRUE(audio->isPlaying(source));
  run(0.125);
  EXPECT_EQ(audio->voiceCount(source), 1);  // the one-shot resumed too and has now ended
  // The clip stands at 0.25 s here, so this stops one frame before its end.
  run(0.75 - kFrame);
  EXPECT_TRUE(audio->isPlaying(source));
  run(kFrame);
  EXPECT_FALSE(audio->isPlaying(source));
}

TEST_F(SilentServer, PauseDoesNotAdvanceTheClipAndStacksWithPitchZero) {
  audio->play(source);
  run(0.25);
  audio->pause(source);
  run(3.0);
  EXPECT_TRUE(audio->isPaused(source));
  EXPECT_FALSE(audio->isPlaying(source));
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.25);

  // Either hold alone keeps it still.
  audio->setPitch(source, 0.0f);
  // Lifts the user pause only; pitch 0 still holds the clip.
  audio->resume(source);
  run(1.0);
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.25);
  audio->setPitch(source, 1.0f);
  run(0.75 - kFrame);
  EXPECT_TRUE(audio->isPlaying(source));
  run(kFrame);
  EXPECT_FALSE(audio->isPlaying(source));
}

TEST_F(SilentServer, ScheduledPlayStartsExactlyOnItsClockTime) {
  // Frames of 0.3 s do not meet 0.5: the clip starts inside a frame and is 0.1 s in at 0.6.
  audio->playScheduled(source, 0.5);
  audio->update(0.3);
  EXPECT_TRUE(audio->isScheduled(source));
  EXPECT_FALSE(audio->isPlaying(source));
  audio->update(0.3);
  EXPECT_FALSE(audio->isScheduled(source));
  EXPECT_TRUE(audio->isPlaying(source));
  EXPECT_NEAR(audio->playbackTime(source), 0.1, 1e-9);
  // Ends at 1.5 on the clock.
  audio->update(0.8);
  EXPECT_TRUE(audio->isPlaying(source));
  // The small extra carries the clock past 1.5, because steps such as 0.3 and 0.8 are not exact in
  // binary and their sum may fall just short.
  audio->update(0.1 + 1e-6);
  EXPECT_FALSE(audio->isPlaying(source));
  EXPECT_NEAR(audio->audioClock(), 1.5, 1e-5);
}

TEST_F(SilentServer, ScheduledPlayAtHalfPitchAndInThePast) {
  audio->setPitch(source, 0.5f);
  audio->playScheduled(source, 0.25);
  audio->update(0.5);
  // The clip starts at 0.25 and runs for 0.25 s of clock time, which at half pitch is 0.125 s of
  // the clip.
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.125);

  audio->playScheduled(source, 0.0);  // already past: plays now, from the start
  EXPECT_TRUE(audio->isPlaying(source));
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.0);
}

TEST_F(SilentServer, ScheduleWaitsWhilePausedAndStopCancelsIt) {
  audio->playScheduled(source, 0.25);
  audio->pause(source);
  // The clock passes the start time while paused, and the schedule stays pending instead of being
  // dropped.
  run(1.0);
  EXPECT_FALSE(audio->isPlaying(source));
  EXPECT_TRUE(audio->isScheduled(source));
  audio->resume(source);
  run(kFrame);
  EXPECT_TRUE(audio->isPlaying(source));
  // The overdue start begins at resume, from the top of the clip, so the time missed during the
  // pause is not skipped.
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), kFrame);

  // Start times are absolute, so a delay has to be added to the current clock.
  audio->playScheduled(source, audio->audioClock() + 0.5);
  audio->stop(source);
  run(1.0);
  EXPECT_FALSE(audio->isScheduled(source));
  EXPECT_FALSE(audio->isPlaying(source));
}

TEST_F(SilentServer, LoopingKeepsPlayingAndWraps) {
  audio->setLoop(source, true);
  audio->play(source);
  run(10.25);
  EXPECT_TRUE(audio->isPlaying(source));
  // Ten full rounds and a quarter of the next.
  EXPECT_NEAR(audio->playbackTime(source), 0.25, 1e-9);
  // Ending the loop in mid-round lets that round finish: 0.75 s remain.
  audio->setLoop(source, false);
  run(0.75);
  EXPECT_FALSE(audio->isPlaying(source));
}

TEST_F(SilentServer, PlayRestartsFromTheBeginningAlsoWhenPaused) {
  audio->play(source);
  run(0.5);
  audio->play(source);
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.0);
  run(0.75);
  EXPECT_TRUE(audio->isPlaying(source));  // would have ended at 1.0 without the restart

  audio->pause(source);
  audio->play(source);
  EXPECT_FALSE(audio->isPaused(source));
  EXPECT_TRUE(audio->isPlaying(source));
  EXPECT_DOUBLE_EQ(audio->playbackTime(source), 0.0);
}

TEST_F(SilentServer, ListenerVolumeScalesEveryEffectiveGain) {
  std::vector<SourceId> sources = {
      audio->createSource({.volume = 0.8f}),
      audio->createSource({.volume = 1.0f,
                           .spatialBlend = 1.0f,
                           .minDistance = 2.0f,
                           .rollOff = RollOff::Logarithmic,
                           .position = {0, 0, 8}}),
      audio->createSource({.volume = 0.5f,
                           .spatialBlend = 1.0f,
                           .minDistance = 1.0f,
                           .maxDistance = 11.0f,
                           .rollOff = RollOff::Linear,
                           .position = {6, 0, 0}}),
      audio->createSource(
          {.volume = 1.0f, .spatialBlend = 0.5f, .minDistance = 1.0f, .position = {0, 4, 0}}),
  };
  // Expected gains at full listener volume. The logarithmic fade is minimum over distance, 2/8;
  // the linear one is (11 - 6) / (11 - 1) = 0.5, times volume 0.5. The last source is half 3D, so
  // it lies midway between 1 and 1/4, at 0.625.
  std::vector<float> alone = {0.8f, 2.0f / 8.0f, 0.5f * 0.5f, lerp(1.0f, 0.25f, 0.5f)};
  for (float listener : {1.0f, 0.5f, 0.0f}) {
    audio->setListenerVolume(listener);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "listener " << listener << " source " << i);
      EXPECT_NEAR(audio->effectiveGain(sources[i]), listener * alone[i], 1e-6);
    }
  }
}

TEST_F(SilentServer, TwoDimensionalSourcesIgnoreDistanceAndDirection) {
  SourceId far = audio->createSource({.spatialBlend = 0.0f, .position = {1000, 0, 0}});
  // The listener is 1050 m away and turned aside, which would change the gain of a 3D source.
  audio->setListenerPose({-50, 0, 0}, Quat::euler({0, 90, 0}));
  EXPECT_FLOAT_EQ(audio->effectiveGain(far), 1.0f);
}

TEST(DistanceFade, RollOffCurves) {
  struct Case {
    RollOff rollOff;
    float distance, minD, maxD, expected;
  };
  // Distances are held within the range before the curve applies: 0.5 m counts as 1, and 500 m as
  // 100, giving 1/100. Equal limits get cases of their own because the linear formula would divide
  // by zero there.
  for (const Case& c : std::vector<Case>{
           {RollOff::Logarithmic, 0.5f, 1, 100, 1.0f},
           {RollOff::Logarithmic, 4.0f, 1, 100, 0.25f},
           {RollOff::Logarithmic, 500.0f, 1, 100, 0.01f},  // constant past the maximum
           {RollOff::Linear, 1.0f, 1, 11, 1.0f},
           {RollOff::Linear, 6.0f, 1, 11, 0.5f},
           {RollOff::Linear, 20.0f, 1, 11, 0.0f},
           {RollOff::Linear, 3.0f, 5, 5, 1.0f},  // degenerate range: full inside, none outside
           {RollOff::Linear, 6.0f, 5, 5, 0.0f},
       }) {
    EXPECT_NEAR(distanceFade(c.distance, c.minD, c.maxD, c.rollOff), c.expected, 1e-6)
        << "distance " << c.distance;
  }
}

TEST_F(SilentServer, StaleIdsAreRefusedAfterTheirSlotIsReused) {
  audio->destroySource(source);
  SourceId reused = audio->createSource({.clip = quarter});
  // The rest proves something only if the slot really is reused. With equal indexes, the ids must
  // differ in another part to be told apart.
  EXPECT_EQ(reused.index, source.index);
  EXPECT_FALSE(audio->isValid(source));
  audio->play(source);  // stale: must not reach the new source
  EXPECT_FALSE(audio->isPlaying(reused));

  audio->releaseClip(quarter);
  EXPECT_FALSE(audio->isValid(quarter));
  // Releasing a clip also clears it from the settings of a source that names it.
  EXPECT_FALSE(audio->settings(reused).clip);
  ClipId again = audio->addClip(silence(0.5));
  EXPECT_EQ(again.index, quarter.index);
  // The old id reports length 0, not the 0.5 s of the clip now in its slot.
  EXPECT_DOUBLE_EQ(audio->clipLength(quarter), 0.0);
  EXPECT_DOUBLE_EQ(audio->clipLength(again), 0.5);
}

TEST_F(SilentServer, ReleasingAClipSilencesEverySourceUsingIt) {
  audio->play(source);
  SourceId other = audio->createSource();
  // Covers the second way to use a clip: this source has none of its own and plays it only as a
  // one-shot. Both must fall silent at once, without an update.
  audio->playOneShot(other, oneSecond);
  audio->releaseClip(oneSecond);
  EXPECT_FALSE(audio->isPlaying(source));
  EXPECT_FALSE(audio->isPlaying(other));
}

TEST_F(SilentServer, ClipAtAPointIsThreeDimensionalAndRemovesItself) {
  audio->setListenerPose({0, 0, 0}, Quat::identity());
  SourceId at = audio->playClipAt(quarter, {0, 0, 4}, 1.0f, {.minDistance = 1.0f});
  ASSERT_TRUE(audio->isValid(at));
  // Minimum distance 1 over distance 4. A source left at 2D would give 1.
  EXPECT_FLOAT_EQ(audio->effectiveGain(at), 0.25f);
  run(0.25);
  // The server frees the source when its clip ends, so the caller has nothing to destroy.
  EXPECT_FALSE(audio->isValid(at));
}

TEST_F(SilentServer, ClockAdvancesByRealFrameTimeOnly) {
  run(1.0);
  audio->update(-1.0);  // a bad frame time never runs the clock backwards
  EXPECT_DOUBLE_EQ(audio->audioClock(), 1.0);
}

TEST(AudioFactory, WithoutADeviceItIsSilentAndSaysSoOnce) {
  // Declared before the server because the log callback refers to it and must not outlive it.
  std::vector<std::string> lines;
  std::unique_ptr<AudioServer> audio =
      createAudioServer(false, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(audio->hasDevice());
  EXPECT_STREQ(audio->backendName(), "silent");
  // Asserted because the next line reads the first entry.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("silent"), std::string::npos);
}

TEST(AudioServerLoad, MissingClipNamesTheFile) {
  std::unique_ptr<AudioServer> audio = createSilentAudioServer();
  std::string error;
  EXPECT_FALSE(audio->loadClip("/nowhere/shot.wav", error));
  // The path must be in the message, so that whoever reads it can tell which file failed.
  EXPECT_NE(error.find("/nowhere/shot.wav"), std::string::npos);
}

}  // namespace
}  // namespace wf

#include <gtest/gtest.h>

#include "test_components.h"

namespace wf::test {
namespace {

class Waiter : public Component {
 public:
  WF_COMPONENT(Waiter);
  std::vector<std::string> steps;
  std::uint64_t resumedFrame = 0;

  Routine waitThenMark(double seconds) {
    steps.push_back("begin");
    co_await waitSeconds(seconds);
    resumedFrame = time().frameCount;
    steps.push_back("end");
  }
  Routine frames(int n) {
    for (int i = 0; i < n; ++i) {
      steps.push_back("f" + std::to_string(i));
      co_await nextFrame();
    }
  }
  Routine inner() {
    steps.push_back("inner-begin");
    co_await nextFrame();
    steps.push_back("inner-end");
  }
  Routine outer() {
    steps.push_back("outer-begin");
    co_await inner();
    steps.push_back("outer-end");
  }
  Routine switchSelfOff() {
    steps.push_back("off");
    object().setActive(false);
    co_await nextFrame();
    steps.push_back("never");
  }
  WF_OP(countdown);
  Routine countdown() {
    co_await waitSeconds(1);
    steps.push_back("counted");
  }
  Routine mark(std::string name, double seconds, bool stopClock = false) {
    co_await waitSeconds(seconds);
    steps.push_back(name);
    if (stopClock) setTimeScale(0);
  }
  Routine markAfterFrame(std::string name) {
    co_await nextFrame();
    steps.push_back(name);
  }
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override { ClassRegistry::global().add<Waiter>(); }
  Waiter& waiter() {
    if (!w) w = &world.createObject("w").addComponent<Waiter>();
    return *w;
  }
  World world;
  Waiter* w = nullptr;
};

TEST_F(Routines, FirstStepRunsAtOnce) {
  waiter().startRoutine(waiter().frames(3));
  EXPECT_EQ(waiter().steps, (std::vector<std::string>{"f0"}));
  world.runFrame(1 / 60.f);
  world.runFrame(1 / 60.f);
  EXPECT_EQ(waiter().steps, (std::vector<std::string>{"f0", "f1", "f2"}));
  world.runFrame(1 / 60.f);
  EXPECT_EQ(world.routines().liveCount(), 0u);
}

struct ScaleCase {
  float scale;
  double wait;
  std::uint64_t expectedFrame;  // first frame on which enough scaled time has passed
};

class RoutineScales : public Routines, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RoutineScales, WaitEndsOnTheFirstFrameWithEnoughGameTime) {
  const ScaleCase c = GetParam();
  setTimeScale(c.scale);
  waiter().startRoutine(waiter().waitThenMark(c.wait));
  for (int i = 0; i < 400; ++i)
    world.runFrame(0.1f);
  if (c.expectedFrame == 0) {
    EXPECT_EQ(waiter().steps.size(), 1u) << "a wait never ends at time scale 0";
  } else {
    EXPECT_EQ(waiter().resumedFrame, c.expectedFrame);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineScales,
                         ::testing::Values(ScaleCase{1.0f, 1.0, 10}, ScaleCase{0.27f, 1.0, 38},
                                           ScaleCase{0.0001f, 0.003, 300}, ScaleCase{0.0f, 0.5, 0},
                                           ScaleCase{1.0f, 0.0, 1}));

TEST_F(Routines, AwaitedRoutineRunsToItsEndFirst) {
  waiter().startRoutine(waiter().outer());
  world.runFrame(1 / 60.f);
  EXPECT_EQ(waiter().steps,
            (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
}

TEST_F(Routines, SwitchingTheObjectOffStopsButDisablingTheComponentDoesNot) {
  waiter().startRoutine(waiter().frames(5));
  waiter().setEnabled(false);
  world.runFrame(1 / 60.f);
  EXPECT_EQ(waiter().steps.size(), 2u) << "a disabled component keeps its routines";
  waiter().object().setActive(false);
  waiter().object().setActive(true);
  world.runFrame(1 / 60.f);
  EXPECT_EQ(waiter().steps.size(), 2u);
  EXPECT_EQ(world.routines().liveCount(), 0u);
}

TEST_F(Routines, ARoutineMaySwitchItsOwnObjectOff) {
  waiter().startRoutine(waiter().switchSelfOff());
  world.runFrame(1 / 60.f);
  EXPECT_EQ(waiter().steps, (std::vector<std::string>{"off"}));
  EXPECT_EQ(world.routines().liveCount(), 0u);
}

TEST_F(Routines, StopByNameAndStopAll) {
  waiter().startRoutine("a", waiter().frames(10));
  waiter().startRoutine("b", waiter().frames(10));
  EXPECT_TRUE(waiter().isRoutineRunning("a"));
  waiter().stopRoutine("a");
  EXPECT_FALSE(waiter().isRoutineRunning("a"));
  EXPECT_TRUE(waiter().isRoutineRunning("b"));
  waiter().stopAllRoutines();
  EXPECT_EQ(world.routines().liveCount(), 0u);
}

TEST_F(Routines, DestroyEndsRoutinesAndStartingOnBehalfOfAnother) {
  Waiter& other = world.createObject("other").addComponent<Waiter>();
  // Started by this test on the other component's behalf: it belongs to `other`.
  other.startRoutine(waiter().frames(10));
  world.destroy(other.object());
  world.runFrame(1 / 60.f);
  EXPECT_EQ(world.routines().liveCount(), 0u);
}

// However they are queued, routines due on the same frame resume in the order they started, and
// each is checked again at its turn: one that stops the clock holds back game-time waits after it.
TEST_F(Routines, ThoseDueTogetherResumeInStartOrder) {
  Waiter& r = waiter();
  r.startRoutine(r.mark("late-due, started first", 0.35));
  r.startRoutine(r.markAfterFrame("frame wait"));
  r.startRoutine(r.mark("early-due", 0.25));
  r.startRoutine(r.mark("never mind the order of due times", 0.3));
  world.runFrame(0.1f);  // the frame wait ends
  EXPECT_EQ(r.steps, (std::vector<std::string>{"frame wait"}));
  world.runFrame(0.3f);  // every timed wait is over at 0.4 s
  EXPECT_EQ(r.steps, (std::vector<std::string>{"frame wait", "late-due, started first", "early-due",
                                               "never mind the order of due times"}));
}

TEST_F(Routines, ARoutineThatStopsTheClockHoldsBackGameTimeWaitsDueWithIt) {
  Waiter& r = waiter();
  r.startRoutine(r.mark("stops the clock", 0.3, true));
  r.startRoutine(r.mark("held", 0.25));
  world.runFrame(0.3f);  // both are due
  EXPECT_EQ(r.steps, (std::vector<std::string>{"stops the clock"}));
  for (int i = 0; i < 5; ++i)
    world.runFrame(0.1f);
  EXPECT_EQ(r.steps.size(), 1u) << "no game time passes at scale 0";
  setTimeScale(1);
  world.runFrame(0.1f);
  EXPECT_EQ(r.steps, (std::vector<std::string>{"stops the clock", "held"}));
}

TEST_F(Routines, StoppedWhileWaitingLeavesNothingBehind) {
  Waiter& r = waiter();
  for (int i = 0; i < 300; ++i)
    r.startRoutine("long", r.mark("long", 1000));
  r.startRoutine(r.mark("short", 0.5));
  r.stopRoutine("long");
  EXPECT_EQ(world.routines().liveCount(), 1u);
  for (int i = 0; i < 6; ++i)
    world.runFrame(0.1f);
  EXPECT_EQ(r.steps, (std::vector<std::string>{"short"}));
  EXPECT_EQ(world.routines().liveCount(), 0u);
}

TEST_F(Routines, OperationThatIsARoutineStartsWhenInvoked) {
  EXPECT_TRUE(World::invoke(waiter(), "countdown"));
  EXPECT_TRUE(waiter().isRoutineRunning("countdown"));
  for (int i = 0; i < 11; ++i)
    world.runFrame(0.1f);
  EXPECT_EQ(waiter().steps, (std::vector<std::string>{"counted"}));
}

}  // namespace
}  // namespace wf::test

/*
 * Drives a JSON-described animation state machine through parameter writes and timed updates, then
 * checks the state, time and weights it reports. Most tests build their own AnimatorState on one
 * shared, immutable controller, so nothing one test writes reaches another. Control runs in a
 * fixed order: write parameters, call update, read the result, because transitions are evaluated
 * inside update. The later tests cover damped writes, refused writes, swapping controllers, and
 * the messages the loader throws for broken input.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_error.h"
#include "engine/animation/animator_state.h"

namespace wf {
namespace {

using nlohmann::json;

// A small body controller: locomotion driven by an int, a jump from any state, landing on exit
// time, an attack that crossfades back, and an upper-body layer.
const char* kBodyController = R"({
  "parameters": [
    {"name": "Jump", "type": "trigger"},
    {"name": "Grounded", "type": "bool", "default": true},
    {"name": "AnimState", "type": "int"},
    {"name": "Speed", "type": "float"},
    {"name": "MoveX", "type": "float", "default": 0.25},
    {"name": "Aiming", "type": "bool"}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [
       {"name": "Walk", "length": 2, "loop": true},
       {"name": "Idle", "length": 1, "loop": true},
       {"name": "Run", "length": 1, "loop": true},
       {"name": "Attack", "length": 0.5},
       {"name": "Jump", "length": 0.5},
       {"name": "Land", "length": 1, "speed": 2}
     ],
     "transitions": [
       {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 1}]},
       {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 2}]},
       {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 3}]},
       {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "AnimState", "mode": "notEqual", "threshold": 1}]},
       {"from": "Walk", "to": "Run", "exitTime": 0.75, "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 2}]},
       {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.5}]},
       {"from": "Attack", "to": "Idle", "exitTime": 1, "duration": 0.2},
       {"from": "Jump", "to": "Land", "exitTime": 1},
       {"from": "Land", "to": "Idle", "exitTime": 0.5, "conditions": [{"parameter": "Grounded", "mode": "if"}]},
       {"from": "*", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "if"}]}
     ]},
    {"name": "Upper", "weight": 0.5,
     "states": [{"name": "Relaxed", "length": 1, "loop": true}, {"name": "Aim", "length": 1, "loop": true},
                {"name": "Flinch", "length": 1}],
     "transitions": [
       {"from": "Relaxed", "to": "Aim", "conditions": [{"parameter": "Aiming", "mode": "if"}]},
       {"from": "Aim", "to": "Relaxed", "conditions": [{"parameter": "Aiming", "mode": "ifNot"}]},
       {"from": "*", "to": "Flinch", "canTransitionToSelf": false, "conditions": [{"parameter": "Jump", "mode": "if"}]}
     ]}
  ]
})";

// Parsed on the first call and shared from then on. Sharing works because the controller is const:
// current state, times and parameter values live in each AnimatorState. If parsing throws, the
// static stays uninitialised and the next call parses again.
std::shared_ptr<const AnimatorController> bodyController() {
  static auto controller = std::make_shared<const AnimatorController>(
      parseAnimatorController(json::parse(kBodyController), "body.json"));
  return controller;
}

// One frame of a case: act writes parameters, update advances by dt seconds, and expectState is
// compared with the state of layer 0 afterwards.
struct Step {
  std::function<void(AnimatorState&)> act;  // parameter writes before the update
  float dt;
  std::string expectState;
};

// Steps run in order on a single animator, so each one starts from the state, time and parameters
// its predecessor left. Reordering or removing a step changes what the later ones mean.
struct TransitionCase {
  std::string name;
  std::vector<Step> steps;
};

// For steps that only let time pass. The loop calls act unconditionally, and calling an empty
// std::function throws.
void none(AnimatorState&) {}

TEST(AnimatorTransitions, Table) {
  // A state entered by a transition starts at time 0, and the dt of that update is not carried
  // into it. In the first exit-time case Jump is entered during a 0.1 s step, then 0.35 / 0.5
  // gives 0.7 and it holds; 0.55 / 0.5 passes 1 and Land begins. In the crossfade case Attack ends
  // after 0.5 s, the fade has covered 0.1 of 0.2 s one step later, and Idle becomes current only
  // when the whole 0.2 s has passed.
  const std::vector<TransitionCase> cases = {
      {"int equals enters walk",
       {{[](AnimatorState& a) { a.setInt("AnimState", 1); }, 0.1f, "Walk"}}},
      {"int that matches nothing stays",
       {{[](AnimatorState& a) { a.setInt("AnimState", 2); }, 0.1f, "Idle"}}},
      {"float greater is strict",
       {{[](AnimatorState& a) { a.setFloat("Speed", 2.0f); }, 0.1f, "Idle"},
        {[](AnimatorState& a) { a.setFloat("Speed", 2.01f); }, 0.1f, "Run"}}},
      {"float less leaves run",
       {{[](AnimatorState& a) { a.setFloat("Speed", 3); }, 0.1f, "Run"},
        {[](AnimatorState& a) { a.setFloat("Speed", 0.5f); }, 0.1f, "Run"},
        {[](AnimatorState& a) { a.setFloat("Speed", 0.4f); }, 0.1f, "Idle"}}},
      {"not-equal returns to idle",
       {{[](AnimatorState& a) { a.setInt("AnimState", 1); }, 0.1f, "Walk"},
        {[](AnimatorState& a) { a.setInt("AnimState", 0); }, 0.1f, "Idle"}}},
      {"exit time without conditions fires when reached",
       {{[](AnimatorState& a) { a.setTrigger("Jump"); }, 0.1f, "Jump"},
        {none, 0.35f, "Jump"},  // at 0.7
        {none, 0.2f, "Land"}}},
      {"exit time with a condition waits for the condition",
       {{[](AnimatorState& a) {
           // Grounded defaults to true, so it has to be cleared first; otherwise Land would leave
           // for Idle as soon as it passed its exit point. Once passed, that point stays satisfied
           // for this non-looping state, so the last step needs only the condition and a tiny dt.
           a.setBool("Grounded", false);
           a.setTrigger("Jump");
         },
         0.0f, "Jump"},
        {none, 0.5f, "Land"},
        {none, 0.2f, "Land"},  // normalized 0.4, before the exit point
        {none, 2.0f, "Land"},  // past the exit point, still airborne
        {[](AnimatorState& a) { a.setBool("Grounded", true); }, 0.01f, "Idle"}}},
      {"exit time in a looping state waits for the exit fraction",
       {{[](AnimatorState& a) { a.setInt("AnimState", 1); }, 0.0f, "Walk"},
        {[](AnimatorState& a) { a.setFloat("Speed", 3); }, 1.0f, "Walk"},  // at 0.5
        {none, 0.4f, "Walk"},                                              // at 0.7
        {none, 0.2f, "Run"}}},                                             // at 0.8
      {"a step that jumps over the exit fraction still fires",
       {{[](AnimatorState& a) { a.setInt("AnimState", 1); }, 0.0f, "Walk"},
        {none, 0.2f, "Walk"},                                               // at 0.1
        {[](AnimatorState& a) { a.setFloat("Speed", 3); }, 1.8f, "Run"}}},  // to 1.0
      {"any-state transition is tried before the state's own",
       {{[](AnimatorState& a) {
           // Both Idle to Walk and the any-state Jump match here. The any-state entry is the last
           // one in the layer's list, so its position in the JSON cannot be what makes it win.
           a.setInt("AnimState", 1);
           a.setTrigger("Jump");
         },
         0.1f, "Jump"}}},
      {"reset trigger fires nothing",
       {{[](AnimatorState& a) {
           // Set and cleared before any update runs, so the transition check never sees the
           // trigger.
           a.setTrigger("Jump");
           a.resetTrigger("Jump");
         },
         0.1f, "Idle"}}},
      {"crossfade keeps the source state until its duration has passed",
       {{[](AnimatorState& a) { a.setInt("AnimState", 3); }, 0.0f, "Attack"},
        {[](AnimatorState& a) { a.setInt("AnimState", 0); }, 0.5f, "Attack"},
        {none, 0.1f, "Attack"},
        {none, 0.1f, "Idle"}}},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh animator per case, so no leftover trigger, parameter or state time leaks from the
    // case before.
    AnimatorState animator(bodyController());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      // Must come before update, or the write would only be noticed one step later. Steps with a
      // dt of 0 still evaluate transitions, which lets a case enter a state at exactly time 0.
      c.steps[i].act(animator);
      animator.update(c.steps[i].dt);
      EXPECT_EQ(animator.currentStateName(), c.steps[i].expectState);
    }
  }
}

// The trigger is shared by both layers, and each has an any-state transition waiting for it.
// Layers are updated in order, so whichever fires first clears it for the rest.
TEST(AnimatorTransitions, TriggerIsConsumedOnceByTheTransitionItFires) {
  AnimatorState animator(bodyController());
  animator.setTrigger("Jump");
  EXPECT_TRUE(animator.isTriggerSet("Jump"));
  animator.update(0.1f);
  EXPECT_EQ(animator.currentStateName(), "Jump");
  // The 0.1 s of the update that entered Jump is not counted towards it.
  EXPECT_FLOAT_EQ(animator.normalizedTime(), 0.0f);
  EXPECT_FALSE(animator.isTriggerSet("Jump"));
  // The any-state jump may restart itself, so a trigger left set would reset the time to 0.
  animator.update(0.1f);
  EXPECT_EQ(animator.currentStateName(), "Jump");
  // One further step of 0.1 s in a state 0.5 s long gives 0.2.
  EXPECT_NEAR(animator.normalizedTime(), 0.2f, 1e-5f);
  // The base layer consumed the shared trigger first, so the upper layer never flinched.
  EXPECT_EQ(animator.currentStateName(1), "Relaxed");
}

// While disabled, update neither advances time nor evaluates transitions, yet parameter writes are
// still accepted. The pending trigger therefore fires on the first update after enabling, even one
// of zero length.
TEST(AnimatorTransitions, UnusedTriggerStaysSetAndDisabledAnimatorHolds) {
  AnimatorState animator(bodyController());
  animator.setEnabled(false);
  animator.setTrigger("Jump");
  animator.update(1.0f);
  EXPECT_EQ(animator.currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(animator.stateTime(), 0.0f);
  EXPECT_TRUE(animator.isTriggerSet("Jump"));
  animator.setEnabled(true);
  animator.update(0.0f);
  EXPECT_EQ(animator.currentStateName(), "Jump");
}

TEST(AnimatorTransitions, CrossfadeReportsBothStatesAndCarriesTheTargetTime) {
  AnimatorState animator(bodyController());
  animator.setInt("AnimState", 3);
  animator.update(0.0f);
  // Cleared before the fade starts; left at 3, the Idle to Attack condition would hold again as
  // soon as Idle was current.
  animator.setInt("AnimState", 0);
  animator.update(0.5f);  // Attack reaches its exit time: crossfade of 0.2 s to Idle starts
  ASSERT_TRUE(animator.isInTransition());
  EXPECT_EQ(animator.nextStateName(), "Idle");
  animator.update(0.05f);
  // 0.05 s into a fade of 0.2 s is a quarter of the way.
  EXPECT_NEAR(animator.transitionProgress(), 0.25f, 1e-5f);
  animator.update(0.15f);
  EXPECT_FALSE(animator.isInTransition());
  EXPECT_EQ(animator.currentStateName(), "Idle");
  // The target state's clock runs during the fade: 0.05 + 0.15 gives 0.2 s already played when
  // Idle takes over, so its motion does not restart at the end of the blend.
  EXPECT_NEAR(animator.stateTime(), 0.2f, 1e-5f);
}

TEST(AnimatorTransitions, LayersRunTheirOwnStatesAndWeights) {
  AnimatorState animator(bodyController());
  ASSERT_EQ(animator.layerCount(), 2);
  EXPECT_EQ(animator.layerIndex("Upper"), 1);
  EXPECT_FLOAT_EQ(animator.layerWeight(1), 0.5f);
  animator.setLayerWeight(1, 3.0f);
  // Weights above 1 are clamped, so 3 is stored as 1.
  EXPECT_FLOAT_EQ(animator.layerWeight(1), 1.0f);
  animator.setBool("Aiming", true);
  animator.update(0.1f);
  // Only the upper layer's transitions read Aiming, so the base layer stays where it was although
  // both see the same parameters.
  EXPECT_EQ(animator.currentStateName(0), "Idle");
  EXPECT_EQ(animator.currentStateName(1), "Aim");
  // A layer index out of range gives an empty name instead of failing.
  EXPECT_EQ(animator.currentStateName(7), "");
}

// Separates the two time readings. normalizedTime is elapsed time times both speeds divided by
// length, and keeps growing past 1; progress stays within one play, wrapping for looping states
// and stopping at 1 for the others. Land at state speed 2 for 0.75 s gives 1.5 and 1.0, while
// looping Idle after 1.25 s gives 1.25 and 0.25.
struct ProgressCase {
  std::string state;
  float animatorSpeed;
  int steps;
  float dt;
  float normalizedTime;
  float progress;
};

TEST(AnimatorProgress, NormalizedTimeAndProgressAtTimesAndSpeeds) {
  const std::vector<ProgressCase> cases = {
      {"Idle", 1, 1, 0.25f, 0.25f, 0.25f},    // looping, length 1
      {"Idle", 1, 1, 1.25f, 1.25f, 0.25f},    // second loop
      {"Idle", 1, 10, 0.03f, 0.3f, 0.3f},     // steps add up
      {"Walk", 2, 1, 1.5f, 1.5f, 0.5f},       // length 2, animator twice as fast
      {"Walk", 0.5f, 1, 1.0f, 0.25f, 0.25f},  // half speed
      {"Land", 1, 1, 0.2f, 0.4f, 0.4f},       // plays once at state speed 2
      {"Land", 1, 1, 0.75f, 1.5f, 1.0f},      // held at its end (airborne, no exit)
      {"Idle", 0, 1, 5.0f, 0.0f, 0.0f},       // stopped animator
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.state + " speed " + std::to_string(c.animatorSpeed) + " dt " +
                 std::to_string(c.dt));
    AnimatorState animator(bodyController());
    // Keeps Land from leaving for Idle at its exit time of 0.5, which the 1.5 row passes.
    animator.setBool("Grounded", false);
    // Walk leaves when AnimState is not 1, and Idle leaves for Walk when it is 1, so the value has
    // to suit the state under test.
    animator.setInt("AnimState", c.state == "Walk" ? 1 : 0);  // keeps walk from leaving
    // Enters the state directly, with no transition or condition involved, so every row starts its
    // timing there.
    ASSERT_TRUE(animator.play(c.state));
    animator.setSpeed(c.animatorSpeed);
    for (int i = 0; i < c.steps; ++i)
      animator.update(c.dt);
    // Fatal on purpose: the times below say nothing about the row if the animator has moved to
    // another state.
    ASSERT_EQ(animator.currentStateName(), c.state);
    EXPECT_NEAR(animator.normalizedTime(), c.normalizedTime, 1e-5f);
    EXPECT_NEAR(animator.progress(), c.progress, 1e-5f);
  }
}

// The four-argument setFloat moves the value part of the way towards the target on each call and
// keeps a velocity between calls, so it has to be called once per frame with that frame's dt.
TEST(AnimatorParameters, DampedFloatApproachesWithoutOvershoot) {
  AnimatorState animator(bodyController());
  const float dt = 1.0f / 60.0f;
  float previous = animator.getFloat("MoveX");
  EXPECT_FLOAT_EQ(previous, 0.25f);  // the declared default
  float atDampTime = 0;
  for (int frame = 1; frame <= 120; ++frame) {
    animator.setFloat("MoveX", 1.0f, 0.3f, dt);
    float v = animator.getFloat("MoveX");
    // Each frame may only move towards the target and never beyond it, which rules out
    // oscillation.
    EXPECT_GE(v, previous);
    EXPECT_LE(v, 1.0f);
    previous = v;
    // 18 frames at 1/60 s make 0.3 s, exactly the damping time passed above.
    if (frame == 18) atDampTime = v;
  }
  // Critical damping covers about 60 % of the way in one damping time, all of it in two seconds.
  EXPECT_GT(atDampTime, 0.25f + 0.75f * 0.45f);
  // With a start of 0.25 and a distance of 0.75, the accepted band runs from 0.5875 to 0.8125.
  EXPECT_LT(atDampTime, 0.25f + 0.75f * 0.75f);
  EXPECT_NEAR(previous, 1.0f, 1e-3f);

  // Damping back down, then an undamped write lands at once and forgets the velocity.
  for (int frame = 0; frame < 5; ++frame)
    animator.setFloat("MoveX", -1.0f, 0.4f, dt);
  float moving = animator.getFloat("MoveX");
  EXPECT_LT(moving, 1.0f);
  EXPECT_GT(moving, -1.0f);
  animator.setFloat("MoveX", 0.5f);
  EXPECT_FLOAT_EQ(animator.getFloat("MoveX"), 0.5f);
  // The target equals the current value, so only a velocity left over from the five downward
  // frames could move it.
  animator.setFloat("MoveX", 0.5f, 0.4f, dt);
  EXPECT_FLOAT_EQ(animator.getFloat("MoveX"), 0.5f);
  animator.setFloat("MoveX", 0.9f, 0.0f, dt);  // no damping time: immediate
  EXPECT_FLOAT_EQ(animator.getFloat("MoveX"), 0.9f);
}

// A setter returns false and leaves the value alone when the name is unknown or the declared kind
// differs; an int is not converted for a float parameter.
TEST(AnimatorParameters, WritesToUnknownOrMismatchedParametersAreRefused) {
  AnimatorState animator(bodyController());
  EXPECT_FALSE(animator.setFloat("Nope", 1));
  EXPECT_FALSE(animator.setInt("Speed", 3));  // Speed is a float
  EXPECT_FALSE(animator.setTrigger("Grounded"));
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 0.0f);
  EXPECT_TRUE(animator.getBool("Grounded"));
  // With no controller there are no parameters to write and no layers to advance, so update does
  // nothing and the state name is empty.
  AnimatorState empty;
  EXPECT_FALSE(empty.setTrigger("Jump"));
  empty.update(0.1f);
  EXPECT_EQ(empty.currentStateName(), "");
}

// A value survives the swap only if the new controller declares the same name with the same kind.
// Everything else takes the new default, and the layers start over in their default states.
TEST(AnimatorController, SwapKeepsParametersThatStillExist) {
  auto other = std::make_shared<const AnimatorController>(parseAnimatorController(json::parse(R"({
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Grounded", "type": "int", "default": 4},
                       {"name": "Fresh", "type": "bool", "default": true}],
        "layers": [{"name": "Only", "states": [{"name": "Pose", "length": 1}]}]
      })"),
                                                                                  "other.json"));
  AnimatorState animator(bodyController());
  animator.setFloat("Speed", 3);
  animator.setInt("AnimState", 2);
  animator.update(0.1f);
  ASSERT_EQ(animator.currentStateName(), "Run");
  animator.setController(other);
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 3.0f);
  EXPECT_EQ(animator.getInt("Grounded"), 4);  // changed kind: the new default
  EXPECT_TRUE(animator.getBool("Fresh"));
  EXPECT_FALSE(animator.hasParameter("AnimState", AnimParamType::Int));
  EXPECT_EQ(animator.layerCount(), 1);
  EXPECT_EQ(animator.currentStateName(), "Pose");
  animator.setController(bodyController());
  // Speed is declared as a float in both controllers, so it survives the trip there and back.
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 3.0f);
  // The other controller has no AnimState, so its value of 2 was dropped at the first swap and
  // comes back as the default.
  EXPECT_EQ(animator.getInt("AnimState"), 0);
  // Speed is still 3, which would lead to Run, but a swap only resets the layers; transitions wait
  // for the next update.
  EXPECT_EQ(animator.currentStateName(), "Idle");
}

// Every entry of expectInMessage must occur somewhere in the error text. Matching fragments leaves
// the rest of the wording free to change while the location and the cause stay pinned.
struct LoadErrorCase {
  std::string name;
  std::string json;
  std::vector<std::string> expectInMessage;
};

TEST(AnimatorController, LoadErrorsNameTheFileAndTheElement) {
  const std::string states =
      R"("states": [{"name": "Idle", "length": 1}, {"name": "Walk", "length": 1}])";
  // Wraps one transition in an otherwise valid controller, so the tested mistake is the only one
  // and its index in the message is always 0.
  auto layerWith = [&](const std::string& transition) {
    return R"({"parameters": [{"name": "Speed", "type": "float"}, {"name": "Go", "type": "trigger"}],
               "layers": [{"name": "Base", )" +
           states + R"(, "transitions": [)" + transition + "]}]}";
  };
  const std::vector<LoadErrorCase> cases = {
      {"unknown parameter",
       layerWith(
           R"({"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Sped", "mode": "greater", "threshold": 1}]})"),
       {"enemy.json", "layer 'Base'", "transition 0 (Idle -> Walk)", "unknown parameter 'Sped'"}},
      {"unknown target state",
       layerWith(R"({"from": "Idle", "to": "Run", "exitTime": 1})"),
       {"enemy.json", "unknown state 'Run'"}},
      {"mode that does not fit the kind",
       layerWith(
           R"({"from": "*", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "if"}]})"),
       {"enemy.json", "transition 0 (* -> Walk)", "float parameter 'Speed'"}},
      {"comparison without threshold",
       layerWith(
           R"({"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "less"}]})"),
       {"condition 0", "needs a 'threshold'"}},
      {"transition that would fire every frame",
       layerWith(R"({"from": "Idle", "to": "Walk"})"),
       {"transition 0 (Idle -> Walk)", "condition or an exitTime"}},
      {"unknown parameter kind",
       R"({"parameters": [{"name": "X", "type": "double"}], "layers": [{"name": "B", )" + states +
           "}]}",
       {"enemy.json", "parameter 'X'", "type must be"}},
      {"parameter declared twice",
       R"({"parameters": [{"name": "X", "type": "int"}, {"name": "X", "type": "bool"}], "layers": [{"name": "B", )" +
           states + "}]}",
       {"parameter 'X'", "twice"}},
      {"state without length",
       R"({"layers": [{"name": "B", "states": [{"name": "Idle"}]}]})",
       {"layer 'B', state 'Idle'", "length"}},
      {"misspelt field",
       R"({"layers": [{"name": "B", "states": [{"name": "Idle", "length": 1, "looop": true}]}]})",
       {"state 'Idle'", "unknown field 'looop'"}},
      {"clip keys out of order",
       R"({"clips": {"Bob": {"position": [[0.5, 0, 0, 0], [0.2, 0, 1, 0]]}},
           "layers": [{"name": "B", "states": [{"name": "Idle", "clip": "Bob"}]}]})",
       {"enemy.json", "clip 'Bob'", "key 1"}},
      {"unknown clip",
       R"({"layers": [{"name": "B", "states": [{"name": "Idle", "length": 1, "clip": "Bob"}]}]})",
       {"state 'Idle'", "unknown clip 'Bob'"}},
      {"no layers", R"({"parameters": []})", {"enemy.json", "layers"}},
  };
  for (const LoadErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Reaching the next line means nothing was thrown. Only AnimationError is caught, so a
      // syntax slip in a case's own JSON surfaces as a different exception and fails the test
      // instead of passing as the expected error.
      parseAnimatorController(json::parse(c.json), "enemy.json");
      ADD_FAILURE() << "loaded without error";
    } catch (const AnimationError& e) {
      for (const std::string& part : c.expectInMessage) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
            << "'" << part << "' missing from: " << e.what();
      }
    }
  }
}

TEST(AnimatorController, LoadFromFileNamesThePath) {
  std::string path = std::string(WF_BINARY_DIR) + "/animator_test_broken.json";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // Returns from the test at once, so the writes below never get a null file.
    ASSERT_NE(f, nullptr);
    // The array and the object are left open, so this fails as JSON before any controller rule is
    // checked.
    std::fputs("{\"layers\": [", f);
    // Has to happen before loading: the text may still sit in the stream's buffer until the file
    // is closed.
    std::fclose(f);
  }
  try {
    loadAnimatorController(path);
    ADD_FAILURE() << "loaded without error";
  } catch (const AnimationError& e) {
    // A syntax error must also arrive as an AnimationError carrying the path, so callers need to
    // handle only one exception type for a bad file.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // Reached whether the checks above pass or fail, since ADD_FAILURE and EXPECT_NE do not leave
  // the test.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace wf

/*
 * Drives a small world frame by frame and checks when component hooks run, when destruction takes
 * effect, and how handles, messages, lookups and transforms behave. Recorder components write
 * lines such as "a.start" to a shared journal, and a test acts, takes the journal and compares the
 * exact list. Creating, enabling and disabling can show up at once, inside the call that causes
 * them, while start, update and late come from runFrame. The journal outlives each test's world,
 * so the fixture empties it first.
 */
#include <gtest/gtest.h>

#include "test_components.h"

namespace wf::test {
namespace {

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestComponents();
    journal().clear();
  }
  // The label is set only after the component has been added, so a hook that ran during the adding
  // would not carry it. Tests that check create lines therefore stage their objects.
  Recorder& make(const char* label, SceneObject* parent = nullptr) {
    SceneObject& o = world.createObject(label, parent);
    auto& r = o.addComponent<Recorder>();
    r.label = label;
    return r;
  }
  // Reading also empties the journal, so each check sees only what happened since the previous
  // one.
  std::vector<std::string> take() {
    auto j = journal();
    journal().clear();
    return j;
  }
  World world;
};

TEST_F(Lifecycle, StagedObjectsAllCreateBeforeAnyStartAndStartBeforeUpdate) {
  SceneObject& a = world.stageObject("a", nullptr);
  SceneObject& b = world.stageObject("b", nullptr);
  // Staged components run no hook until placeStaged, which leaves time to set the label.
  // stageComponent takes its class from the registry and returns the general type, hence the cast.
  static_cast<Recorder&>(world.stageComponent(a, ClassRegistry::global().of<Recorder>())).label =
      "a";
  static_cast<Recorder&>(world.stageComponent(b, ClassRegistry::global().of<Recorder>())).label =
      "b";
  world.placeStaged();
  world.runFrame(1 / 60.f);
  EXPECT_EQ(take(),
            (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable", "a.start",
                                      "b.start", "a.update", "b.update", "a.late", "b.late"}));
}

TEST_F(Lifecycle, ExecutionOrderBeatsCreationOrder) {
  // Added first on purpose: creation order alone would put r ahead of the early component.
  make("r");
  world.createObject("e").addComponent<EarlyRecorder>();
  world.runFrame(1 / 60.f);
  // Drops the lines of the first frame, which include the starts, so only a plain frame is
  // compared.
  take();
  world.runFrame(1 / 60.f);
  EXPECT_EQ(take(), (std::vector<std::string>{"early.update", "r.update", "r.late"}));
}

TEST_F(Lifecycle, ObjectLoadedInactiveIsCreatedWhenFirstSwitchedOn) {
  SceneObject& o = world.stageObject("o", nullptr);
  static_cast<Recorder&>(world.stageComponent(o, ClassRegistry::global().of<Recorder>())).label =
      "o";
  o.setActive(false);
  world.placeStaged();
  world.runFrame(1 / 60.f);
  EXPECT_TRUE(take().empty());
  o.setActive(true);
  // Create and enable run inside setActive itself, while start waits for the next frame.
  EXPECT_EQ(take(), (std::vector<std::string>{"o.create", "o.enable"}));
  world.runFrame(1 / 60.f);
  EXPECT_EQ(take(), (std::vector<std::string>{"o.start", "o.update", "o.late"}));
}

TEST_F(Lifecycle, SwitchesRaiseEnableAndDisableAndDestroyDisablesFirst) {
  Recorder& parent = make("p");
  make("c", &parent.object());
  world.runFrame(1 / 60.f);
  take();
  parent.object().setActive(false);
  EXPECT_EQ(take(), (std::vector<std::string>{"p.disable", "c.disable"}));
  world.runFrame(1 / 60.f);
  EXPECT_TRUE(take().empty()) << "nothing runs on a switched-off branch";
  parent.object().setActive(true);
  parent.setEnabled(false);
  // Switching the object affects the whole branch, but setEnabled touches one component, so the
  // child gets no disable line.
  EXPECT_EQ(take(), (std::vector<std::string>{"p.enable", "c.enable", "p.disable"}));
  parent.setEnabled(true);
  take();
  world.destroy(parent.object());
  EXPECT_TRUE(take().empty()) << "destroy waits for the end of the frame";
  world.runFrame(1 / 60.f);
  // An object marked for destruction still gets its full last frame. Then the parent is disabled
  // and destroyed before its child is.
  EXPECT_EQ(take(), (std::vector<std::string>{"p.update", "c.update", "p.late", "c.late",
                                              "p.disable", "p.destroy", "c.disable", "c.destroy"}));
}

TEST_F(Lifecycle, DisabledBeforeStartStartsWhenEnabled) {
  Recorder& r = make("r");
  r.setEnabled(false);
  world.runFrame(1 / 60.f);
  take();
  EXPECT_FALSE(r.hasStarted());
  r.setEnabled(true);
  world.runFrame(1 / 60.f);
  // The create line was taken earlier. Start was held back while the component was disabled and
  // now runs once, ahead of its first update.
  EXPECT_EQ(take(), (std::vector<std::string>{"r.enable", "r.start", "r.update", "r.late"}));
}

TEST_F(Lifecycle, DestroyIsDeferredDelayedAndTheFirstRequestWins) {
  Recorder& a = make("a");
  Recorder& b = make("b");
  ObjectHandle ha = a.object(), hb = b.object();
  Handle<Recorder> ra = a;
  // With frames of 0.1 s this is due in the fifth one. If the later request without a delay won,
  // the object would be gone after the first.
  world.destroy(a.object(), 0.5);
  world.destroy(a.object());  // later request: ignored
  world.destroy(b.object());
  world.destroy(b.object(), 10);  // ignored too
  world.runFrame(0.1f);
  EXPECT_TRUE(ha);
  EXPECT_FALSE(hb);
  for (int i = 0; i < 3; ++i)
    world.runFrame(0.1f);
  EXPECT_TRUE(ha) << "0.4 s of game time is not 0.5";
  world.runFrame(0.1f);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(ra) << "component handles empty with their object";
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(Lifecycle, DelayedDestroyCountsGameTime) {
  Recorder& a = make("a");
  ObjectHandle h = a.object();
  world.destroy(a.object(), 0.2);
  // Thirty frames pass with no game time, so a delay counted in real time or in frames would have
  // run out.
  setTimeScale(0);
  for (int i = 0; i < 30; ++i)
    world.runFrame(0.1f);
  EXPECT_TRUE(h);
  // The time scale is set by a free function and not on this world, so it is put back for the
  // tests that follow as well as for the last two frames.
  setTimeScale(1);
  world.runFrame(0.1f);
  world.runFrame(0.1f);
  EXPECT_FALSE(h);
}

TEST_F(Lifecycle, SlotReuseDoesNotReviveOldHandles) {
  Recorder& a = make("a");
  ObjectHandle old = a.object();
  world.destroy(a.object());
  world.runFrame(0.1f);
  // The new object may take the slot that a left, and the old handle must not lead to it.
  make("b");
  EXPECT_FALSE(old);
}

TEST_F(Lifecycle, MessagesReachDeclaringComponentsAndGoUpward) {
  Recorder& root = make("root");
  Recorder& mid = make("mid", &root.object());
  SceneObject& leaf = world.createObject("leaf", &mid.object());
  // The leaf has no Recorder, and the message does not stop at the first receiver: both mid and
  // root count it.
  EXPECT_TRUE(leaf.sendMessageUpwards("bump"));
  EXPECT_EQ(root.counter, 1);
  EXPECT_EQ(mid.counter, 1);
  // The walk upwards begins with the sending object itself, so mid receives it too: 1 + 5 = 6 on
  // both.
  EXPECT_TRUE(mid.object().sendMessageUpwards("add", 5));
  EXPECT_EQ(root.counter, 6);
  EXPECT_EQ(mid.counter, 6);
  EXPECT_TRUE(root.object().sendMessage("touch", leaf.handle()));
  EXPECT_EQ(root.lastObject, leaf.handle());
  EXPECT_FALSE(leaf.sendMessage("bump")) << "nobody on the leaf receives it";
  EXPECT_FALSE(root.object().sendMessage("noSuchOperation"));
}

TEST_F(Lifecycle, ListRaisedInsideAnotherRaiseLeavesTheOuterBindingsIntact) {
  Recorder& a = make("a");
  Recorder& b = make("b");
  // a's first binding raises b's list; a's second binding still runs after it.
  a.onPoke.add({b.object().handle(), "Recorder", "poke", {}});
  a.onPoke.add({a.object().handle(), "Recorder", "bump", {}});
  b.onPoke.add({a.object().handle(), "Recorder", "add", 5});
  b.onPoke.add({a.object().handle(), "Recorder", "add", 7});
  a.poke();
  a.poke();  // raises again with the lists' earlier snapshots lying around
  // One poke adds 5 and 7 through b's list and then 1 from a's second binding, 13 in all, and it
  // is done twice.
  EXPECT_EQ(a.counter, 2 * (5 + 7 + 1));
}

TEST_F(Lifecycle, FindByNameAndTag) {
  Recorder& a = make("alpha");
  a.object().setTag("Player");
  make("beta", &a.object());
  EXPECT_EQ(world.findObject("beta"), world.findPath("alpha/beta"));
  EXPECT_TRUE(world.anyWithTag("Player"));
  a.object().setActive(false);
  EXPECT_FALSE(world.anyWithTag("Player"));
  // beta was never switched off itself. It is hidden from the search by name because its parent is
  // inactive.
  EXPECT_EQ(world.findObject("beta"), nullptr);
  EXPECT_NE(world.findPath("alpha/beta"), nullptr) << "paths reach inactive objects";
}

TEST_F(Lifecycle, RegisteredInstanceReadsAbsentOnceDestroyed) {
  // A static handle keeps its value between runs of the test in one process, so it is reset first.
  static Handle<Recorder> instance;
  instance.reset();
  Recorder& first = make("first");
  Recorder& second = make("second");
  EXPECT_TRUE(claimInstance(instance, first, true));
  // The first claim stands. The refused component's object is gone after the next frame.
  EXPECT_FALSE(claimInstance(instance, second, true));
  world.runFrame(0.1f);
  EXPECT_EQ(world.findPath("second"), nullptr);
  world.destroy(first.object());
  world.runFrame(0.1f);
  // Nobody clears the handle; it reads as empty because its target no longer exists.
  EXPECT_FALSE(instance);
}

TEST_F(Lifecycle, TransformsComposeAndReparentKeepsTheWorldPose) {
  SceneObject& parent = world.createObject("p");
  parent.transform().setPosition({10, 0, 0});
  // A quarter turn about y carries local +z to world +x, so the child's (0, 0, 1) ends up at (11,
  // 0, 0).
  parent.transform().setRotation(Quat::euler({0, 90, 0}));
  SceneObject& child = world.createObject("c", &parent);
  child.transform().setLocalPosition({0, 0, 1});
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 11, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  // With true the world position is kept, so without a parent the local position becomes (11, 0,
  // 0).
  child.transform().setParent(nullptr, true);
  EXPECT_NEAR(child.transform().position().x, 11, 1e-5);
  // With false the local numbers are kept and read in the parent's frame: local +x points to world
  // -z, which gives (10, 0, -11).
  child.transform().setParent(&parent, false);
  EXPECT_NEAR(child.transform().localPosition().x, 11, 1e-5) << "local pose kept";
  EXPECT_NEAR(child.transform().position().z, -11, 1e-4) << "so it turns with the parent";
  Vec3 e = Quat::euler({10, 20, 30}).eulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
  parent.transform().detachChildren();
  EXPECT_EQ(parent.transform().childCount(), 0u);
}

}  // namespace
}  // namespace wf::test

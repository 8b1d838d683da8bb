// Broken content is refused whole, with one message naming the file, the object and the field.
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "support/game_run.h"
#include "test_components.h"

namespace wf::test {
namespace {

// Lists a single scene, so index 0 in the tests below is always scenes/s.json.
const char* kGame = R"({"scenes": ["scenes/s.json"]})";

// Wraps the JSON text of one or more objects in a complete scene, so a case spells out only the
// part it is about.
std::string scene(const std::string& objects) {
  return R"({"scene": "S", "objects": [)" + objects + "]}";
}
// Root carries a Recorder with the given fields, and its child Kid has no components. Kid
// therefore serves as a target that exists but lacks a Recorder, as the "peer" case needs.
std::string recorder(const std::string& fields) {
  return R"({"name": "Root", "components": [{"type": "Recorder", "fields": {)" + fields +
         R"(}}], "children": [{"name": "Kid"}]})";
}

struct BrokenCase {
  // Also becomes the test's name, so it must be unique and made of letters and digits, without
  // spaces or punctuation.
  const char* name;
  std::string sceneText;
  std::string expected;  // a fragment of the one error
};

class BrokenContent : public ::testing::TestWithParam<BrokenCase> {
 protected:
  void SetUp() override { registerTestComponents(); }
};

// Only the scene text changes from case to case. The game file, the sound and the template are the
// same each time and must add no error of their own, since exactly one is expected.
TEST_P(BrokenContent, IsRefusedWithOneMessageNamingWhereItIs) {
  const BrokenCase& c = GetParam();
  TempDir dir;
  dir.write("game.json", kGame);
  dir.write("scenes/s.json", c.sceneText);
  dir.write("sounds/real.wav", "x");
  dir.write("templates/t.json", R"({"template": "T", "root": {"name": "T"}})");
  World world;
  ContentLibrary content(dir.path());
  EXPECT_FALSE(content.validate(world));
  // Stops the test if the count is wrong, because the next check reads the first error.
  ASSERT_EQ(content.errors().size(), 1u) << content.errors().front().text();
  // A search and not a comparison, so a case may leave out the file name or the parser's own
  // wording and give just the part that matters.
  EXPECT_NE(content.errors()[0].text().find(c.expected), std::string::npos)
      << content.errors()[0].text();
  EXPECT_EQ(world.objectCount(), 0u) << "nothing stays half-loaded";
  // Loading must refuse the same content on its own account and leave the world as empty as
  // validation did.
  EXPECT_FALSE(content.loadScene(world, 0));
  EXPECT_EQ(world.objectCount(), 0u);
}

// Each row breaks one rule, and the text after it is what the author of the content would read. A
// position of 1e999 does not fit a double, so it is reported as invalid JSON and not as a bad
// field. The row with "#nope" uses an existing operation and fails on finding its target by id.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenContent,
    ::testing::Values(
        BrokenCase{"NotJson", "{\"scene\": ", "scenes/s.json: not valid JSON"},
        BrokenCase{"UnknownClass", scene(R"({"name": "A", "components": [{"type": "Nope"}]})"),
                   "scenes/s.json: A: unknown component class \"Nope\""},
        BrokenCase{"DanglingReference", scene(recorder(R"("friendObject": "Root/Missing")")),
                   "scenes/s.json: Root: Recorder.friendObject: no object \"Root/Missing\""},
        BrokenCase{"WrongType", scene(recorder(R"("amount": "lots")")),
                   "Root: Recorder.amount: expected a number, found string"},
        BrokenCase{"OutOfRange", scene(recorder(R"("amount": 500)")),
                   "Recorder.amount: value 500 is outside [0, 100]"},
        BrokenCase{"ShortList", scene(recorder(R"("numbers": [1])")),
                   "Recorder.numbers: expected at least 2 entries, found 1"},
        BrokenCase{"UnknownField", scene(recorder(R"("colour": 1)")),
                   "Recorder has no field \"colour\""},
        BrokenCase{"StateIsNotDesignerData", scene(recorder(R"("counter": 3)")),
                   "\"counter\" is run-time state of Recorder"},
        BrokenCase{"WrongComponentOnTarget", scene(recorder(R"("peer": "Root/Kid")")),
                   "Recorder.peer: object \"Root/Kid\" has no Recorder"},
        BrokenCase{"BindingToMissingOperation",
                   scene(recorder(R"("onPoke": [{"target": "Root", "component": "Recorder",
                                                 "op": "explode"}])")),
                   "Recorder.onPoke: binding 0: Recorder has no operation \"explode\""},
        BrokenCase{"BindingWithWrongArgument",
                   scene(recorder(R"("onPoke": [{"target": "#nope", "component": "Recorder",
                                                 "op": "bump"}])")),
                   "binding 0: no object \"#nope\""},
        BrokenCase{"ObjectBindingOtherThanSetActive",
                   scene(recorder(R"("onPoke": [{"target": "Root/Kid", "component": "SceneObject",
                                                 "op": "Destroy"}])")),
                   "binding 0: a SceneObject binding is \"op\": \"SetActive\" with true or false"},
        BrokenCase{"LayerOutOfRange", scene(R"({"name": "A", "layer": 40})"),
                   "A: layer: value 40 is outside [0, 31]"},
        BrokenCase{"UnknownObjectKey", scene(R"({"name": "A", "colour": 1})"),
                   "A: unknown key \"colour\""},
        BrokenCase{"NonFinitePosition", scene(R"({"name": "A", "position": [0, 1e999, 0]})"),
                   "scenes/s.json: not valid JSON ("}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Content, ReferencesByIdAndPathAndBindingsResolveWhenLoaded) {
  registerTestComponents();
  // The journal is shared between tests, so entries left by an earlier one would spoil the exact
  // comparison at the end.
  journal().clear();
  TempDir dir;
  dir.write("game.json", kGame);
  // Root reaches Kid both by path ("Root/Kid") and by id ("#kid"), and refers to it before it
  // appears in the file, so references can be resolved only once all objects are known. Kid starts
  // inactive.
  dir.write("scenes/s.json", scene(R"({"name": "Root", "id": "root", "components": [
      {"type": "Recorder", "fields": {"label": "root", "friendObject": "Root/Kid",
        "peer": "#kid", "numbers": [1, 2, 3],
        "onPoke": [{"target": "#kid", "component": "SceneObject", "op": "SetActive", "arg": true},
                   {"target": "#kid", "component": "Recorder", "op": "add", "arg": 7}]}}],
      "children": [{"name": "Kid", "id": "kid", "active": false,
                    "components": [{"type": "Recorder", "fields": {"label": "kid"}}]}]})"));
  World world;
  ContentLibrary content(dir.path());
  ASSERT_TRUE(content.validate(world)) << content.errors().front().text();
  EXPECT_TRUE(journal().empty()) << "validation runs no hook";
  // The world loads scenes by index through this provider, so it has to be set before
  // loadSceneNow.
  world.setSceneProvider(&content);
  ASSERT_TRUE(world.loadSceneNow(0));
  auto* root = world.findPath("Root")->getComponent<Recorder>();
  auto* kid = world.findPath("Root/Kid")->getComponent<Recorder>();
  EXPECT_EQ(root->friendObject.get(), &kid->object());
  EXPECT_EQ(root->peer.get(), kid);
  EXPECT_EQ(root->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(kid->object().activeSelf());
  // Runs the two bindings in their listed order: the first switches Kid on, the second adds 7 to
  // its counter.
  root->poke();
  EXPECT_TRUE(kid->object().activeSelf()) << "an object binding shows its target";
  EXPECT_EQ(kid->counter, 7);
  // Kid was loaded inactive, so its create and enable lines appear only when the poke switches it
  // on. No frame has run, so there are no start lines.
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"root.create", "root.enable", "kid.create", "kid.enable"}));
}

TEST(Content, TemplatesKeepTheirInnerReferencesPerCopy) {
  registerTestComponents();
  TempDir dir;
  dir.write("game.json", kGame);
  dir.write("scenes/s.json", scene(R"({"name": "Empty"})"));
  // The path in "peer" begins at the template's own root, not at the scene.
  dir.write("templates/pair.json", R"({"template": "Pair", "root": {"name": "Pair",
      "components": [{"type": "Recorder", "fields": {"peer": "Pair/Other"}}],
      "children": [{"name": "Other", "components": [{"type": "Recorder"}]}]}})");
  World world;
  ContentLibrary content(dir.path());
  ASSERT_TRUE(content.validate(world));
  world.setSceneProvider(&content);
  ASSERT_TRUE(world.loadSceneNow(0));
  // Both copies have a root called "Pair", so a search of the world by name could give them the
  // same target. Each must instead point to its own first child.
  ObjectHandle a = world.instantiate({"templates/pair.json"}, {1, 0, 0}, {});
  ObjectHandle b = world.instantiate({"templates/pair.json"}, {2, 0, 0}, {});
  ASSERT_TRUE(a && b);
  auto* ra = a->getComponent<Recorder>();
  auto* rb = b->getComponent<Recorder>();
  EXPECT_EQ(&ra->peer->object(), a->transform().child(0));
  EXPECT_EQ(&rb->peer->object(), b->transform().child(0));
  // The position passed to instantiate is used for the copy.
  EXPECT_EQ(b->transform().position().x, 2);
}

}  // namespace
}  // namespace wf::test

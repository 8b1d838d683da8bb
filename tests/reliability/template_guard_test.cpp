// A template whose creation creates it again is refused by validation, and at run time (a reference
// set in code, out of the check's sight) the nested creation is refused instead of recursing
// until the stack ends.
#include <gtest/gtest.h>

#include "engine/content/content_library.h"
#include "engine/core/log.h"
#include "engine/core/value.h"
#include "support/game_run.h"

namespace wf::test {
namespace {

// Creates its template again as it is created.
class SelfCreator : public Component {
 public:
  WF_COMPONENT(SelfCreator);
  WF_FIELD(TemplateRef, again);
  void onCreate() override {
    if (!again.empty()) world().instantiate(again, {}, {});
  }
};

TEST(TemplateGuard, ATemplateThatCreatesItselfIsRefusedBeforeAndDuringTheRun) {
  ClassRegistry::global().add<SelfCreator>();
  TempDir dir;
  dir.write("game.json", R"({"scenes": ["scenes/s.json"]})");
  dir.write("scenes/s.json", R"({"scene": "S", "objects": [{"name": "A"}]})");
  dir.write("templates/self.json",
            R"({"template": "Self", "root": {"name": "Self", "components":
                [{"type": "SelfCreator", "fields": {"again": "templates/self.json"}}]}})");
  World world;
  ContentLibrary content(dir.path());
  EXPECT_FALSE(content.validate(world));
  ASSERT_FALSE(content.errors().empty());
  EXPECT_NE(content.errors().back().text().find(
                "templates/self.json: Self: SelfCreator.again: template cycle"),
            std::string::npos)
      << content.errors().back().text();

  world.setSceneProvider(&content);
  log::clear();
  ObjectHandle root =
      content.instantiate(world, TemplateRef{"templates/self.json"}, {}, {}, nullptr);
  EXPECT_TRUE(root);
  EXPECT_EQ(world.objectCount(), 1u) << "the nested creation is refused";
  EXPECT_TRUE(
      log::contains("templates/self.json: template created again while it is being created"));
  world.setSceneProvider(nullptr);
}

TEST(TemplateGuard, AFloatPastIntsRangeIsNoInt) {
  EXPECT_EQ(valueAsInt(Value(1e10f)), std::nullopt);
  EXPECT_EQ(valueAsInt(Value(-3.0f)), -3);
}

}  // namespace
}  // namespace wf::test

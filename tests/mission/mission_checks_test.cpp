// The mission checks of --validate on the real missions and on broken copies of them: each break
// is one a designer makes by hand (a death bound to the wrong stage, a renamed group, the wrong
// ammunition box) and is refused with a line naming the level, the object and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "mission/mission_checks.h"

namespace wf::test {
namespace {

using nlohmann::json;

// Runs the mission checks on the JSON of the real levels, first unchanged, where no message may
// come back, and then with one deliberate edit each, where exactly one full line is expected. The
// edits go through objectAt and fieldsOf, which return references into the parsed level, so a
// change made through them is what the check sees. Only the copy in memory changes, never the
// content files.
const std::filesystem::path kContent = std::filesystem::path(WF_SOURCE_DIR) / "content";

json readFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  // An absent or empty file makes the parser throw, so a test cannot pass on a level that was not
  // read.
  return json::parse(in);
}

// Missions count from 1 here, and 6 gives levels/mission_06.json. The path is relative to the
// content folder because the same text opens each expected message.
std::string levelFile(int mission) {
  char name[32];
  std::snprintf(name, sizeof name, "levels/mission_%02d.json", mission);
  return name;
}

// The object at a path below the level's root ("Mission6/SupplyDrop").
json& objectAt(json& level, const std::string& path) {
  // The first part of the path stands for the root and is skipped without being compared; the
  // search begins with the children named after the first slash.
  json* o = &level["root"];
  std::size_t start = path.find('/');
  while (start != std::string::npos) {
    std::size_t end = path.find('/', start + 1);
    // With no further slash, end is npos and substr takes the rest of the path; the loop then
    // stops after this part.
    std::string name = path.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    json* next = nullptr;
    // An object without children yields an empty loop and ends in the exception below, so a
    // mistyped path stops the test instead of editing nothing. Among children of the same name,
    // the last one is taken.
    for (json& c : (*o)["children"])
      if (c["name"] == name) next = &c;
    if (!next) throw std::runtime_error("no object " + path);
    o = next;
    start = end;
  }
  return *o;
}

// Returns the fields of the first component of that type, by reference, so that assignments and
// erasures reach the level itself.
json& fieldsOf(json& object, const std::string& type) {
  for (json& c : object["components"])
    if (c["type"] == type) return c["fields"];
  throw std::runtime_error("no component " + type);
}

PickupSlots realSlots() {
  return pickupSlotsOf(readFile(kContent / "templates/player/player_rig.json"));
}

TEST(MissionChecks, EveryRealMissionPasses) {
  EXPECT_EQ(checkMissions(kContent), std::vector<std::string>());
  for (int m = 1; m <= 10; ++m) {
    EXPECT_EQ(checkMissionLevel(levelFile(m), readFile(kContent / levelFile(m)), realSlots()),
              std::vector<std::string>())
        << "mission " << m;
  }
}

TEST(MissionChecks, ThePlayersGunsAreTheSlotsThatTakeAmmunition) {
  // The gun numbers come from the player's rig, not from the missions. The ammunition messages
  // below build on them: 1 and 7 are guns but are missing from the numbers allowed in mission 6.
  EXPECT_EQ(realSlots().guns, (std::vector<int>{1, 3, 4, 6, 7, 14, 15}));
}

struct Break {
  const char* name;
  int mission;
  // Edits the parsed level in place. An edit whose object or component is not found throws before
  // the check is run.
  std::function<void(json&)> apply;
  const char* expected;  // the whole line
};

TEST(MissionChecks, BrokenCopiesOfRealMissionsAreRefusedWithTheirLine) {
  const Break breaks[] = {
      {"a convoy death bound to the bridge stage: the bridge acts one death late", 6,
       [](json& l) {
         // The changed binding brings the events up to this stage to 2 + 3 = 5, while the stage
         // acts at count 4.
         fieldsOf(objectAt(l, "Mission6/Objectives/Objective2/Convoy0"),
                  "CharacterDamage")["onDie"][0]["op"] = "M6Obj4Activation";
       },
       "levels/mission_06.json: Mission6/Objectives/Objective2/Convoy0: "
       "LevelModel_Handler.M6Obj4Activation: acts at count 4 of CountM6, but 5 events are bound "
       "to its chain up to it (M6Obj3Activation 2, M6Obj4Activation 3)"},
      {"one keep guard fewer: the last stage waits for a death that never comes", 7,
       [](json& l) {
         // Keep9 stays in the level but its death no longer reports. That leaves 3 + 2 + 3 + 9 =
         // 17 events for a stage that acts at 18, and the line names Keep8, which is still bound.
         fieldsOf(objectAt(l, "Mission7/Objectives/Objective3/Keep9"), "CharacterDamage")
             .erase("onDie");
       },
       "levels/mission_07.json: Mission7/Objectives/Objective3/Keep8: "
       "LevelModel_Handler.M7Obj5Complete: acts at count 18 of CountM7, but 17 events are bound "
       "to its chain up to it (M7Obj3Activation 3, M7Obj4Activation 2, M7Obj5Activation 3, "
       "M7Obj5Complete 9)"},
      {"a stage group renamed without its script entry", 8,
       [](json& l) { objectAt(l, "Mission8/Objectives/Objective1")["name"] = "Guards"; },
       "levels/mission_08.json: Mission8: LevelModel_Handler.Objectives[1]: names "
       "\"Mission8/Objectives/Objective1\", which is not in the level"},
      {"the script's list lost the entry a stage switches on", 9,
       [](json& l) {
         // Keeps entries 0 and 1 only, so index 2, which a later stage switches on, falls just
         // past the end.
         json& entries = fieldsOf(l["root"], "LevelModel_Handler")["Objectives"];
         entries.erase(entries.begin() + 2, entries.end());
       },
       "levels/mission_09.json: Mission9: LevelModel_Handler.Objectives[2]: M9Obj4Activation "
       "switches this entry, but the list has 2 entries"},
      {"rifle rounds as the supply drop: they count a step in every level", 6,
       [](json& l) {
         // Number 7 is one of the player's guns and is still refused, because its ammunition
         // counts a step in every level.
         fieldsOf(objectAt(l, "Mission6/SupplyDrop"), "AmmoPickup")["weaponNumber"] = 7;
       },
       "levels/mission_06.json: Mission6/SupplyDrop: AmmoPickup.weaponNumber: 7 counts an "
       "objective step and switches on Objectives[0] in every level; allowed here: 0, 3, 4, 6, "
       "14, 15"},
      {"a mission item where no rule counts it", 6,
       [](json& l) {
         // Number 10 is refused for a different reason: it is no gun, and only a level that waits
         // for it as a mission item, as mission 7 does, may hold it.
         fieldsOf(objectAt(l, "Mission6/SupplyDrop"), "AmmoPickup")["weaponNumber"] = 10;
       },
       "levels/mission_06.json: Mission6/SupplyDrop: AmmoPickup.weaponNumber: 10 is no gun of "
       "the player's and no mission item of this level; allowed here: 0, 3, 4, 6, 14, 15"},
      {"a third powder keg where the stage waits for two", 7,
       [](json& l) {
         json& store = objectAt(l, "Mission7/PowderStore");
         // Copied by value before the append, since growing the children array may move its
         // elements. The new name keeps the three kegs distinct.
         json copy = store["children"][0];
         copy["name"] = "Powder2";
         store["children"].push_back(copy);
       },
       "levels/mission_07.json: Mission7: LevelModel_Handler.Ammo: the stage waits for 2 "
       "mission items (weapon 10 ammunition), but the level holds 3"},
  };
  for (const Break& b : breaks) {
    SCOPED_TRACE(b.name);
    // Each break starts from a newly read level, so edits do not add up from one case to the next.
    json level = readFile(kContent / levelFile(b.mission));
    b.apply(level);
    // Comparing the whole list also fails when a break sets off additional messages, not only when
    // the expected line is absent.
    EXPECT_EQ(checkMissionLevel(levelFile(b.mission), level, realSlots()),
              std::vector<std::string>{b.expected});
  }
}

}  // namespace
}  // namespace wf::test

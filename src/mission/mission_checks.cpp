/*
 * Checks parsed level files against a table of the mission script's operations and returns each
 * mismatch as a line of text. checkMissions finds the scenes with a gameplay controller, reads the
 * player's gun slots from the rig and hands the levels one by one to a LevelCheck. That object
 * first indexes paths, ids and tags and gathers bindings and pickups, then runs its checks in a
 * fixed order: pickups feed the chains, and both add to the needed entries examined last. The
 * tables family() and pickupRules() hold the rules as data, so a changed mission rule means a
 * changed row.
 */
#include "mission/mission_checks.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace wf {
namespace {

using nlohmann::json;

// A single entry of a script list that an operation switches or moves.
struct Need {
  const char* list;
  int index;
};

// One member of the mission script's family: the counter it shares with the rest of its chain
// and the count at which it first acts (0: it acts on every call; -1: at the size of `sizedBy`).
struct Member {
  const char* op;
  // Null for an operation that acts on every call; checkChains then skips the adding up and at
  // most demands a single event.
  const char* counter;
  int actsAt;
  const char* sizedBy;
  std::vector<Need> needs;
};

// Thresholds are running totals of the counter, not events per operation. In CountM6 the values 2,
// 4, 7 and 13 mean two events for M6Obj3Activation, two more for M6Obj4Activation, three more for
// M6Obj5Activation and six more for M6Obj5Complete. The table is built on the first call and never
// changes, so pointers to its rows stay valid.
const std::vector<Member>& family() {
  static const std::vector<Member> members = {
      {"EnemyHiddenCity", "Count", -1, "Enemy", {}},
      {"WildEnemy", "WildEnemyCount", -1, "WildEnemies", {}},
      {"WlidEnemiesObjective5", "GangEnemy", 10, nullptr, {}},
      {"EnableGangEnemy", nullptr, 0, nullptr, {{"Objectives", 0}}},
      {"EnemyM2", "CountEnemyM2Ibj1", 2, nullptr, {{"Objectives", 0}}},
      {"WildEnemyM2", "WildEnemyCount", 4, nullptr, {}},
      {"FightingEnemyM2", "WildEnemyCount", 7, nullptr, {}},
      {"FightingAreaEnemy",
       "CountEnemyM2Ibj1",
       5,
       nullptr,
       {{"Objectives", 1},
        {"Objectives", 2},
        {"Players", 0},
        {"Players", 1},
        {"Players", 2},
        {"Players", 3},
        {"Players", 4}}},
      {"RunningEnemy", "CountEnemyM2Ibj1", 7, nullptr, {}},
      {"SniperEnemy", "CountEnemyM2Ibj1", 10, nullptr, {}},
      {"SniperDie", nullptr, 0, nullptr, {{"Objectives", 3}}},
      {"GaveyardEnemy", "CountEnemyM2Ibj1", 13, nullptr, {}},
      {"FailOnFriendDie", "CountEne", 2, nullptr, {}},
      {"GraveyardWildsDie", "CountM3", 3, nullptr, {{"Objectives", 0}}},
      {"GraveyardMixEneDie", "CountM3", 10, nullptr, {{"Objectives", 1}}},
      {"GraveyardEneDie", "CountM3", 12, nullptr, {{"Objectives", 2}}},
      {"JungleStartEneDie", nullptr, 0, nullptr, {{"Objectives", 3}}},
      {"JungleEneDie", "CountM3", 17, nullptr, {}},
      {"M4JungleBigWildDie", "CountM4", 5, nullptr, {{"Objectives", 0}}},
      {"M4JungleFindGrenades", nullptr, 0, nullptr, {{"Objectives", 1}}},
      {"M4JungleEnemy", "CountM4", 10, nullptr, {{"Objectives", 2}}},
      {"M4JungleEnemyDie", "CountM4", 13, nullptr, {}},
      {"M5JungleEnemy", "CountM5", 3, nullptr, {{"Objectives", 1}}},
      {"M5CityWildsDie", "CountM5", 8, nullptr, {{"Objectives", 2}}},
      {"M5BackToCity", nullptr, 0, nullptr, {}},
      {"M5Jeep", nullptr, 0, nullptr, {{"Objectives", 3}}},
      {"M6Obj2Active", nullptr, 0, nullptr, {{"Objectives", 0}}},
      {"M6Obj3Activation", "CountM6", 2, nullptr, {{"Objectives", 1}}},
      {"M6Obj4Activation", "CountM6", 4, nullptr, {{"Objectives", 2}}},
      {"M6Obj5Activation", "CountM6", 7, nullptr, {{"Objectives", 3}}},
      {"M6Obj5Complete", "CountM6", 13, nullptr, {}},
      {"M7Obj3Activation", "CountM7", 3, nullptr, {{"Objectives", 1}}},
      {"M7Obj4Activation", "CountM7", 5, nullptr, {{"Objectives", 2}}},
      {"M7Obj5Activation", "CountM7", 8, nullptr, {{"Objectives", 3}}},
      {"M7Obj5Complete", "CountM7", 18, nullptr, {}},
      {"M8Obj2Activation", "CountM8", 1, nullptr, {{"Objectives", 0}}},
      {"M8Obj3Activation", "CountM8", 4, nullptr, {{"Objectives", 1}}},
      {"M8Obj4Activation", "CountM8", 7, nullptr, {{"Objectives", 2}}},
      {"M8Obj4Compele", "CountM8", 11, nullptr, {}},
      {"M9Obj3Activation", "CountM9", 1, nullptr, {{"Objectives", 1}}},
      {"M9Obj4Activation", "CountM9", 5, nullptr, {{"Objectives", 2}}},
      {"M9Obj4Complete", "CountM9", 8, nullptr, {}},
      {"M10Obj2Activation", "CountM10", 8, nullptr, {{"Objectives", 0}, {"Objectives", 1}}},
      {"M10Obj4Activation", "CountM10", 13, nullptr, {{"Objectives", 2}}},
  };
  return members;
}

const Member* member(const std::string& op) {
  for (const Member& m : family())
    if (op == m.op) return &m;
  return nullptr;
}

// What a pickup's use does in the mission beyond ammunition, by its kind, weapon number and the
// level's tag (empty: every level): the script operation it calls and the entries it switches.
struct PickupRule {
  const char* kind;
  int weapon;
  const char* tag;
  const char* calls;       // a family member fed by the use, or null
  bool countsMissionItem;  // adds to Total_Ammo, compared with the size of Ammo
  std::vector<Need> needs;
};

// A row that calls an operation leaves out the entries this operation switches, because
// checkChains adds them from family(): weapon 10 ammunition in Level1 feeds EnableGangEnemy, whose
// own row asks for Objectives[0]. Each name in `calls` must exist in family(), as checkChains uses
// the result of member() without a test.
const std::vector<PickupRule>& pickupRules() {
  static const std::vector<PickupRule> rules = {
      {"AmmoPickup", 10, "Level1", "EnableGangEnemy", true, {}},
      {"AmmoPickup", 10, "Level4", "M4JungleFindGrenades", true, {}},
      {"AmmoPickup", 10, "Level7", nullptr, true, {{"Objectives", 0}}},
      {"AmmoPickup", 0, "Level6", "M6Obj2Active", false, {}},
      {"AmmoPickup", 15, "Level6", "M6Obj3Activation", false, {}},
      {"WeaponPickup", 14, "Level1", nullptr, false, {{"Objectives", 1}, {"Players", 0}}},
      {"WeaponPickup", 6, "Level1", nullptr, false, {{"Objectives", 2}}},
      {"WeaponPickup", 15, "Level5", nullptr, false, {{"Objectives", 0}}},
  };
  return rules;
}

// Weapon numbers whose rule acts in every level, and what it does there: no mission's step
// count has room for them, so a pickup with one would end or skip a mission's objectives.
const char* everyLevelRule(const std::string& kind, int weapon) {
  if (weapon == 1) return "counts an objective step and switches on Objectives[0] in every level";
  if (weapon == 7 && kind == "AmmoPickup")
    return "counts an objective step and switches on Objectives[0] in every level";
  if (weapon == 7) return "switches on WildEnemies 8 and 9 in every level";
  return nullptr;
}

struct LevelIndex {
  std::map<std::string, const json*> byPath;
  std::map<std::string, std::string> pathOfId;
  std::set<std::string> tags;
  std::string rootPath;
  std::string rootId;

  // Descends depth first and joins names with slashes, so E1 under Enemies under Mission6 becomes
  // Mission6/Enemies/E1. Siblings with the same name share a path, of which the first is kept,
  // while a repeated id ends up pointing to the last object that has it.
  void add(const json& o, const std::string& parent) {
    if (!o.is_object()) return;
    std::string path = parent.empty() ? o.value("name", "") : parent + "/" + o.value("name", "");
    byPath.emplace(path, &o);
    if (o.contains("id") && o["id"].is_string()) pathOfId[o["id"].get<std::string>()] = path;
    if (o.contains("tag") && o["tag"].is_string()) tags.insert(o["tag"].get<std::string>());
    if (o.contains("children") && o["children"].is_array())
      for (const json& c : o["children"])
        add(c, path);
  }
  // The object path a reference names, empty when it names nothing in the level.
  std::string resolve(const std::string& ref) const {
    if (!ref.empty() && ref[0] == '#') {
      auto it = pathOfId.find(ref.substr(1));
      return it == pathOfId.end() ? std::string() : it->second;
    }
    return byPath.count(ref) ? ref : std::string();
  }
};

struct Binding {
  std::string op;
  std::string from;  // the object whose event list holds it
};

struct Pickup {
  std::string path;
  std::string kind;
  int weapon;
};

// Walks every object: the bindings aimed at the script on the root and the mission pickups.
void gather(const json& o, const std::string& parent, const LevelIndex& index,
            std::vector<Binding>& bindings, std::vector<Pickup>& pickups) {
  if (!o.is_object()) return;
  std::string path = parent.empty() ? o.value("name", "") : parent + "/" + o.value("name", "");
  if (o.contains("components") && o["components"].is_array()) {
    for (const json& c : o["components"]) {
      if (!c.is_object() || !c.contains("fields") || !c["fields"].is_object()) continue;
      const std::string type = c.value("type", "");
      // Looks through every array field rather than known event names, so a binding counts
      // whichever event of whichever component holds it.
      for (const auto& [name, value] : c["fields"].items()) {
        if (!value.is_array()) continue;
        for (const json& b : value) {
          // Other arrays pass through here too; an element is taken for a binding only when it has
          // both an op and a target.
          if (!b.is_object() || !b.contains("op") || !b.contains("target")) continue;
          if (b.value("component", "") != "LevelModel_Handler" || !b["target"].is_string())
            continue;
          // Path and id references both resolve to a path, so either way of naming the root
          // matches; a script elsewhere in the level is left out.
          if (index.resolve(b["target"].get<std::string>()) != index.rootPath) continue;
          bindings.push_back({b.value("op", ""), path});
        }
      }
      if ((type == "AmmoPickup" || type == "WeaponPickup") &&
          c["fields"].contains("weaponNumber") && c["fields"]["weaponNumber"].is_number_integer())
        pickups.push_back({path, type, c["fields"]["weaponNumber"].get<int>()});
    }
  }
  if (o.contains("children") && o["children"].is_array())
    for (const json& ch : o["children"])
      gather(ch, path, index, bindings, pickups);
}

std::string joined(const std::vector<int>& v) {
  std::string s;
  for (int n : v)
    s += (s.empty() ? "" : ", ") + std::to_string(n);
  return s;
}

// Good for one run: the constructor gathers and run() adds to the member lists without clearing
// them. The slots are held by reference, so the caller's must outlive the object.
class LevelCheck {
 public:
  LevelCheck(const std::string& file, const json& level, const PickupSlots& slots)
      : file_(file), slots_(slots) {
    const json& root = level.contains("root") ? level["root"] : json::object();
    index_.rootPath = root.value("name", "");
    index_.add(root, "");
    // With several scripts on the root the last one counts. A script without fields yields an
    // empty object, not null, so run() still sees it as present.
    if (root.contains("components") && root["components"].is_array())
      for (const json& c : root["components"])
        if (c.is_object() && c.value("type", "") == "LevelModel_Handler")
          script_ = c.value("fields", json::object());
    gather(root, "", index_, bindings_, pickups_);
  }

  std::vector<std::string> run() {
    if (script_.is_null()) {
      problem(index_.rootPath, "LevelModel_Handler", "a mission needs its script on the root");
      return problems_;
    }
    checkReferences();
    // Must come before checkChains, which adds up what the pickups feed: two weapon 15 ammunition
    // pickups in Level6 satisfy M6Obj3Activation's count of 2 with no binding at all. checkNeeds
    // comes last because both of them add to needs_.
    checkPickups();
    checkChains();
    checkNeeds();
    return problems_;
  }

 private:
  void problem(const std::string& object, const std::string& field, const std::string& what) {
    problems_.push_back(file_ + ": " + object + ": " + field + ": " + what);
  }

  // A missing or wrongly typed list reads as empty, so callers can take its size without a test.
  // The static array gives the returned reference something lasting to refer to.
  const json& list(const char* name) const {
    static const json empty = json::array();
    return script_.contains(name) && script_[name].is_array() ? script_[name] : empty;
  }

  // Every object the script names by path or id lies in the level.
  void checkReferences() {
    for (const auto& [name, value] : script_.items()) {
      auto check = [&](const json& ref, const std::string& field) {
        if (!ref.is_string()) return;
        if (index_.resolve(ref.get<std::string>()).empty())
          problem(index_.rootPath, "LevelModel_Handler." + field,
                  "names \"" + ref.get<std::string>() + "\", which is not in the level");
      };
      // The first two hold prose and the third holds bindings, none of them object references. A
      // new text field in the script belongs in this list, or its text would be looked up as a
      // path.
      if (name == "primaryObjective" || name == "secondaryObjectives" ||
          name == "onCutSceneEndEvent")
        continue;
      if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
          check(value[i], name + "[" + std::to_string(i) + "]");
      } else {
        check(value, name);
      }
    }
  }

  bool tagged(const char* tag) const { return index_.tags.count(tag) > 0; }

  void checkPickups() {
    for (const Pickup& p : pickups_) {
      const PickupRule* rule = nullptr;
      for (const PickupRule& r : pickupRules())
        if (p.kind == r.kind && p.weapon == r.weapon && tagged(r.tag)) rule = &r;
      // A mission rule settles the pickup at once, so its weapon number need not be one of the
      // player's guns.
      if (rule) {
        if (rule->calls) feeds_[rule->calls].push_back(p.path);
        if (rule->countsMissionItem) ++missionItems_;
        for (const Need& n : rule->needs)
          needs_.push_back({n, p.path + " (" + p.kind + " " + std::to_string(p.weapon) + ")"});
        continue;
      }
      std::string field = p.kind + ".weaponNumber";
      // Tested before the gun slots, because a number such as 1 may also be a gun of the player's
      // and would pass there.
      if (const char* why = everyLevelRule(p.kind, p.weapon)) {
        problem(
            p.path, field,
            std::to_string(p.weapon) + " " + why + "; allowed here: " + joined(allowed(p.kind)));
      } else if (std::find(slots_.guns.begin(), slots_.guns.end(), p.weapon) == slots_.guns.end()) {
        problem(p.path, field,
                std::to_string(p.weapon) + " is no gun of the player's and no mission item of " +
                    "this level; allowed here: " + joined(allowed(p.kind)));
      }
    }
    // Mission items are counted against the size of Ammo: one too many ends the stage early,
    // one too few never ends it.
    for (const char* tag : {"Level1", "Level4", "Level7"}) {
      // These are the tags whose rows in pickupRules() set countsMissionItem; a row for a further
      // level needs its tag here as well. A level without an Ammo list expects none, so a single
      // item is reported.
      if (!tagged(tag)) continue;
      const int wanted = static_cast<int>(list("Ammo").size());
      if (missionItems_ != wanted)
        problem(index_.rootPath, "LevelModel_Handler.Ammo",
                "the stage waits for " + std::to_string(wanted) +
                    " mission items (weapon 10 ammunition), but the level holds " +
                    std::to_string(missionItems_));
    }
  }

  // The player's guns less those with an every-level rule, plus this level's mission numbers,
  // sorted and without repeats. Guns 1, 2 and 3 in Level6 give 0, 2, 3, 15 for AmmoPickup: 1 drops
  // out, and the rules add 0 and 15.
  std::vector<int> allowed(const std::string& kind) const {
    std::set<int> out;
    for (int g : slots_.guns)
      if (!everyLevelRule(kind, g)) out.insert(g);
    for (const PickupRule& r : pickupRules())
      if (kind == r.kind && tagged(r.tag)) out.insert(r.weapon);
    return {out.begin(), out.end()};
  }

  // Each chain's members in the order they act: the events bound to the chain up to a member
  // are exactly the count it waits for.
  void checkChains() {
    for (const Binding& b : bindings_) {
      if (!member(b.op)) continue;  // other operations (the cut-scene, the common machinery)
      feeds_[b.op].push_back(b.from);
    }
    std::map<std::string, std::vector<const Member*>> chains;
    for (const auto& [op, from] : feeds_) {
      const Member* m = member(op);
      for (const Need& n : m->needs)
        needs_.push_back({n, op});
      if (!m->counter) {
        // A member without a counter counts a step on every call: the level calls it once.
        if (from.size() != 1 && m->actsAt == 0 && countsAStep(op))
          problem(from.back(), "LevelModel_Handler." + op,
                  "counts a step on every call, but " + std::to_string(from.size()) +
                      " events are bound to it");
        continue;
      }
      // Only members with at least one event enter the chain. WildEnemy and WildEnemyM2 share a
      // counter, yet in a level that binds just one of them the other's threshold is not
      // considered.
      chains[m->counter].push_back(m);
    }
    for (auto& [counter, members] : chains) {
      // Sorts by the resolved count, so a member sized by a list takes its place by that list's
      // length.
      std::sort(members.begin(), members.end(),
                [&](const Member* a, const Member* b) { return actsAt(*a) < actsAt(*b); });
      // Carries over from member to member. If M6Obj3Activation has 2 events and M6Obj4Activation
      // 3, the total is 5 where 4 is wanted, and M6Obj5Activation with its right 3 is reported
      // too, at 8 against 7. The surplus is thus to be sought at the first report.
      std::size_t fed = 0;
      std::string parts;
      for (const Member* m : members) {
        const auto& from = feeds_[m->op];
        fed += from.size();
        parts +=
            (parts.empty() ? "" : ", ") + std::string(m->op) + " " + std::to_string(from.size());
        const int wanted = actsAt(*m);
        if (static_cast<int>(fed) != wanted)
          problem(from.back(), "LevelModel_Handler." + std::string(m->op),
                  "acts at count " + std::to_string(wanted) + " of " + counter + ", but " +
                      std::to_string(fed) + " events are bound to its chain up to it (" + parts +
                      ")");
      }
    }
  }

  // The other operations without a counter, such as EnableGangEnemy, may be fed more than once:
  // several pickups can call them without a report.
  static bool countsAStep(const std::string& op) {
    return op == "SniperDie" || op == "JungleStartEneDie" || op == "M5BackToCity" || op == "M5Jeep";
  }

  int actsAt(const Member& m) const {
    return m.actsAt >= 0 ? m.actsAt : static_cast<int>(list(m.sizedBy).size());
  }

  // Entries the script's switches name one by one must be there.
  void checkNeeds() {
    std::set<std::pair<std::string, int>> reported;
    for (const auto& [need, by] : needs_) {
      // One report per entry, naming whichever asked first; pickups asked before the operations.
      if (!reported.insert({need.list, need.index}).second) continue;
      const json& entries = list(need.list);
      std::string field =
          "LevelModel_Handler." + std::string(need.list) + "[" + std::to_string(need.index) + "]";
      // The bounds test has to come first, as indexing a constant json array past its end is
      // undefined.
      if (need.index >= static_cast<int>(entries.size())) {
        problem(index_.rootPath, field,
                by + " switches this entry, but the list has " + std::to_string(entries.size()) +
                    (entries.size() == 1 ? " entry" : " entries"));
      } else if (!entries[static_cast<std::size_t>(need.index)].is_string()) {
        problem(index_.rootPath, field, by + " switches this entry, but it is empty");
      }
    }
  }

  std::string file_;
  const PickupSlots& slots_;
  LevelIndex index_;
  json script_;
  std::vector<Binding> bindings_;
  std::vector<Pickup> pickups_;
  std::map<std::string, std::vector<std::string>> feeds_;  // family member -> what calls it
  std::vector<std::pair<Need, std::string>> needs_;
  int missionItems_ = 0;
  std::vector<std::string> problems_;
};

bool readJson(const std::filesystem::path& file, json& out) {
  std::ifstream in(file);
  if (!in) return false;
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw, so
  // `out` is overwritten even when this returns false.
  out = json::parse(in, nullptr, false);
  return !out.is_discarded();
}

// Returns the first match as a pointer into `o`, so the document must outlive its use.
const json* componentOf(const json& o, const std::string& type) {
  if (!o.is_object() || !o.contains("components") || !o["components"].is_array()) return nullptr;
  for (const json& c : o["components"])
    if (c.is_object() && c.value("type", "") == type) return &c;
  return nullptr;
}

void findWeaponBehaviors(const json& o, std::map<std::string, const json*>& byId,
                         const json*& weapons) {
  if (!o.is_object()) return;
  if (const json* w = componentOf(o, "WeaponBehavior"); w && o.contains("id"))
    byId[o["id"].get<std::string>()] = w;
  if (const json* p = componentOf(o, "PlayerWeapons")) weapons = p;
  if (o.contains("children") && o["children"].is_array())
    for (const json& c : o["children"])
      findWeaponBehaviors(c, byId, weapons);
}

}  // namespace

// A slot's position in weaponOrder is the number that pickups use. If slot 0 refers to a weapon
// with maxAmmo 1 and slot 1 to one with 30, the result holds just 1. A rig without a root or
// without PlayerWeapons fields gives no guns.
PickupSlots pickupSlotsOf(const json& playerRig) {
  PickupSlots out;
  std::map<std::string, const json*> byId;
  const json* weapons = nullptr;
  if (!playerRig.contains("root")) return out;
  findWeaponBehaviors(playerRig["root"], byId, weapons);  // pointers into the rig itself
  if (!weapons || !weapons->contains("fields")) return out;
  const json order = (*weapons)["fields"].value("weaponOrder", json::array());
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    // Skipping keeps the slot number advancing, so an empty slot does not renumber the guns after
    // it.
    if (!order[slot].is_string()) continue;
    std::string ref = order[slot].get<std::string>();
    auto it = byId.find(ref.empty() || ref[0] != '#' ? ref : ref.substr(1));
    if (it == byId.end()) continue;
    const json fields = it->second->value("fields", json::object());
    // A slot's gun takes ammunition when it holds more than one round (the knife holds one).
    if (fields.value("maxAmmo", 0) > 1) out.guns.push_back(static_cast<int>(slot));
  }
  return out;
}

std::vector<std::string> checkMissionLevel(const std::string& file, const json& level,
                                           const PickupSlots& slots) {
  return LevelCheck(file, level, slots).run();
}

std::vector<std::string> checkMissions(const std::filesystem::path& contentDir) {
  std::vector<std::string> problems;
  json manifest;
  // A file that cannot be read or parsed yields no report here, for the manifest, scenes and
  // levels alike.
  if (!readJson(contentDir / "game.json", manifest)) return problems;
  for (const json& sceneFile : manifest.value("scenes", json::array())) {
    json scene;
    if (!sceneFile.is_string() || !readJson(contentDir / sceneFile.get<std::string>(), scene))
      continue;
    const json* controller = nullptr;
    const json* spawn = nullptr;
    if (!scene.contains("objects") || !scene["objects"].is_array()) continue;
    // Only the objects at the top of the scene are examined, not their children, and the last
    // match of each kind is kept.
    for (const json& o : scene["objects"]) {  // pointers into the scene outlive this loop
      if (const json* c = componentOf(o, "GameplayScript_Handler")) controller = c;
      if (const json* c = componentOf(o, "PlayerSpawn")) spawn = c;
    }
    if (!controller) continue;
    // Left without guns when no rig can be read; each pickup that no mission rule covers is then
    // reported.
    PickupSlots slots;
    json rig;
    if (spawn && spawn->contains("fields") && (*spawn)["fields"].contains("playerRig") &&
        readJson(contentDir / (*spawn)["fields"]["playerRig"].get<std::string>(), rig))
      slots = pickupSlotsOf(rig);
    for (const json& ref : (*controller)["fields"].value("Levels", json::array())) {
      json level;
      if (!ref.is_string() || !readJson(contentDir / ref.get<std::string>(), level)) continue;
      auto found = checkMissionLevel(ref.get<std::string>(), level, slots);
      problems.insert(problems.end(), found.begin(), found.end());
    }
  }
  return problems;
}

}  // namespace wf

// The mission script on every level template's root: mission texts, the opening cut-scene, the
// object lists switched on stage by stage, and the family of per-mission counting operations
// that the level data binds to its enemies' death events.
#pragma once

#include <string>
#include <vector>

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"
#include "mission/achievements.h"

namespace wf {

// Events in the level data call the WF_OP operations by name, and the operations of one chain
// advance a shared counter. The table in mission_checks.cpp repeats the family operations' names,
// counters, thresholds and the list entries they switch, so change both together: a binding whose
// name the table lacks is passed over by the chain check without a report.
class LevelModel_Handler : public Component {
 public:
  WF_COMPONENT(LevelModel_Handler);
  // May be empty: ObjectiveMarker tests get() before use and, when it is set, takes this object as
  // the root of the mission's own content, counting only pickups beneath it.
  static inline Handle<LevelModel_Handler> LMH;

  WF_FIELD(std::string, primaryObjective);
  WF_FIELD(std::vector<std::string>, secondaryObjectives);
  WF_FIELD(bool, containsCutScene) = false;
  WF_FIELD(float, cutSceneDuration, range(0, 600)) = 0;
  WF_FIELD(EventList, onCutSceneEndEvent);
  WF_FIELD(Handle<TimerScript>, timerScript);
  // The type is written with its namespace because the field has the same name, which would
  // otherwise hide the type inside the class.
  WF_FIELD(Handle<wf::TotalTime>, TotalTime);
  WF_FIELD(int, Totall_Objective, atLeast(0)) = 0;
  // Its size is the count at which EnemyHiddenCity acts in the checker's table, so adding an entry
  // also calls for one more bound event.
  WF_FIELD(std::vector<ObjectHandle>, Enemy);
  WF_FIELD(std::vector<ObjectHandle>, WildEnemies);
  // Total_Ammo is compared with its size, so the list must be as long as the level has mission
  // items.
  WF_FIELD(std::vector<ObjectHandle>, Ammo);
  WF_FIELD(std::vector<ObjectHandle>, Death_Enemies);
  // The operations switch entries by fixed index, so the order matters: inserting one at the front
  // would shift, say, what M6Obj3Activation finds at index 1.
  WF_FIELD(std::vector<ObjectHandle>, Objectives);
  // FightingAreaEnemy needs entries 0 to 4, so a level that binds it must fill at least five.
  WF_FIELD(std::vector<ObjectHandle>, Players);

  WF_STATE(int, SecondaryCount) = 0;
  WF_STATE(int, Count) = 0;
  WF_STATE(int, CountEne) = 0;
  // Shared by WildEnemy, WildEnemyM2 and FightingEnemyM2. The last two act at 4 and 7, so three
  // further events separate them.
  WF_STATE(int, WildEnemyCount) = 0;
  WF_STATE(int, CountEnemyM2Ibj1) = 0;
  WF_STATE(int, GangEnemy) = 0;
  WF_STATE(int, CountM3) = 0;
  WF_STATE(int, CountM4) = 0;
  WF_STATE(int, CountM5) = 0;
  WF_STATE(int, CountM6) = 0;
  WF_STATE(int, CountM7) = 0;
  WF_STATE(int, CountM8) = 0;
  WF_STATE(int, CountM9) = 0;
  WF_STATE(int, CountM10) = 0;
  WF_STATE(int, Total_Ammo) = 0;
  WF_STATE(bool, skipCutScene) = false;
  WF_STATE(bool, cutSceneEnded) = false;

  void onCreate() override;
  void onStart() override;

  // ---- common machinery ----
  WF_OP(Enemydie);
  void Enemydie();
  WF_OP(cutSceneCalled);
  Routine cutSceneCalled();
  WF_OP(skipCutSceneHandler);
  void skipCutSceneHandler();
  void endCutScene();
  WF_OP(SecondaryDialougs);
  Routine SecondaryDialougs(int SecondaryC);
  WF_OP(MissionComplete);
  Routine MissionComplete();
  WF_OP(OnEndCutScene);
  Routine OnEndCutScene();
  WF_OP(M10Obj3Activation);
  // Absent from the checker's table, as is M10Obj4Complete, so events bound to either are not
  // added up against CountM10.
  Routine M10Obj3Activation();
  WF_OP(M10Obj4Complete);
  Routine M10Obj4Complete();
  static void EnableObjects(const std::vector<ObjectHandle>& list);
  static void EnableCharacter(const std::vector<ObjectHandle>& list, int start, int end);
  WF_OP(DestoryDeathEnemies);
  void DestoryDeathEnemies();

  // ---- the family of per-mission operations ----
  WF_OP(EnemyHiddenCity);
  void EnemyHiddenCity();
  WF_OP(WildEnemy);
  void WildEnemy();
  WF_OP(WlidEnemiesObjective5);
  void WlidEnemiesObjective5();
  WF_OP(EnableGangEnemy);
  void EnableGangEnemy();
  WF_OP(EnemyM2);
  void EnemyM2();
  WF_OP(WildEnemyM2);
  void WildEnemyM2();
  WF_OP(FightingEnemyM2);
  void FightingEnemyM2();
  WF_OP(FightingAreaEnemy);
  void FightingAreaEnemy();
  WF_OP(RunningEnemy);
  void RunningEnemy();
  WF_OP(SniperEnemy);
  void SniperEnemy();
  WF_OP(SniperDie);
  void SniperDie();
  WF_OP(GaveyardEnemy);
  void GaveyardEnemy();
  WF_OP(FailOnFriendDie);
  void FailOnFriendDie();
  WF_OP(GraveyardWildsDie);
  void GraveyardWildsDie();
  WF_OP(GraveyardMixEneDie);
  void GraveyardMixEneDie();
  WF_OP(GraveyardEneDie);
  void GraveyardEneDie();
  WF_OP(JungleStartEneDie);
  void JungleStartEneDie();
  WF_OP(JungleEneDie);
  void JungleEneDie();
  WF_OP(M4JungleBigWildDie);
  void M4JungleBigWildDie();
  WF_OP(M4JungleFindGrenades);
  void M4JungleFindGrenades();
  WF_OP(M4JungleEnemy);
  void M4JungleEnemy();
  WF_OP(M4JungleEnemyDie);
  void M4JungleEnemyDie();
  WF_OP(M5JungleEnemy);
  void M5JungleEnemy();
  WF_OP(M5CityWildsDie);
  void M5CityWildsDie();
  WF_OP(M5BackToCity);
  void M5BackToCity();
  WF_OP(M5Jeep);
  void M5Jeep();
  WF_OP(M6Obj2Active);
  void M6Obj2Active();
  WF_OP(M6Obj3Activation);
  void M6Obj3Activation();
  WF_OP(M6Obj4Activation);
  void M6Obj4Activation();
  WF_OP(M6Obj5Activation);
  void M6Obj5Activation();
  WF_OP(M6Obj5Complete);
  void M6Obj5Complete();
  WF_OP(M7Obj3Activation);
  void M7Obj3Activation();
  WF_OP(M7Obj4Activation);
  void M7Obj4Activation();
  WF_OP(M7Obj5Activation);
  void M7Obj5Activation();
  WF_OP(M7Obj5Complete);
  void M7Obj5Complete();
  WF_OP(M8Obj2Activation);
  void M8Obj2Activation();
  WF_OP(M8Obj3Activation);
  void M8Obj3Activation();
  WF_OP(M8Obj4Activation);
  void M8Obj4Activation();
  WF_OP(M8Obj4Compele);
  void M8Obj4Compele();
  WF_OP(M9Obj3Activation);
  void M9Obj3Activation();
  WF_OP(M9Obj4Activation);
  void M9Obj4Activation();
  WF_OP(M9Obj4Complete);
  void M9Obj4Complete();
  WF_OP(M10Obj2Activation);
  void M10Obj2Activation();
  WF_OP(M10Obj4Activation);
  void M10Obj4Activation();

 private:
  // Single-index switches check the entry: a missing one is a content slip worth a log line,
  // not a crash.
  void setEntryActive(const std::vector<ObjectHandle>& list, const char* listName, int index,
                      bool active);
  void moveEntryTo(int from, int to);
};

}  // namespace wf

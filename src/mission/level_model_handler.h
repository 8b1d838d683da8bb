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

class LevelModel_Handler : public Component {
 public:
  static constexpr std::string_view kClassName = "LevelModel_Handler";
  static inline Handle<LevelModel_Handler> LMH;

  std::string primaryObjective;
  std::vector<std::string> secondaryObjectives;
  bool containsCutScene = false;
  float cutSceneDuration = 0;
  EventList onCutSceneEndEvent;
  Handle<TimerScript> timerScript;
  Handle<wf::TotalTime> TotalTime;
  int Totall_Objective = 0;
  std::vector<ObjectHandle> Enemy;
  std::vector<ObjectHandle> WildEnemies;
  std::vector<ObjectHandle> Ammo;
  std::vector<ObjectHandle> Death_Enemies;
  std::vector<ObjectHandle> Objectives;
  std::vector<ObjectHandle> Players;

  int SecondaryCount = 0;
  int Count = 0;
  int CountEne = 0;
  int WildEnemyCount = 0;
  int CountEnemyM2Ibj1 = 0;
  int GangEnemy = 0;
  int CountM3 = 0;
  int CountM4 = 0;
  int CountM5 = 0;
  int CountM6 = 0;
  int CountM7 = 0;
  int CountM8 = 0;
  int CountM9 = 0;
  int CountM10 = 0;
  int Total_Ammo = 0;
  bool skipCutScene = false;
  bool cutSceneEnded = false;

  static void describe(Describe<LevelModel_Handler>& d);
  void onCreate() override;
  void onStart() override;

  // ---- common machinery ----
  void Enemydie();
  Routine cutSceneCalled();
  void skipCutSceneHandler();
  void endCutScene();
  Routine SecondaryDialougs(int SecondaryC);
  Routine MissionComplete();
  Routine OnEndCutScene();
  Routine M10Obj3Activation();
  Routine M10Obj4Complete();
  static void EnableObjects(const std::vector<ObjectHandle>& list);
  static void EnableCharacter(const std::vector<ObjectHandle>& list, int start, int end);
  void DestoryDeathEnemies();

  // ---- the family of per-mission operations ----
  void EnemyHiddenCity();
  void WildEnemy();
  void WlidEnemiesObjective5();
  void EnableGangEnemy();
  void EnemyM2();
  void WildEnemyM2();
  void FightingEnemyM2();
  void FightingAreaEnemy();
  void RunningEnemy();
  void SniperEnemy();
  void SniperDie();
  void GaveyardEnemy();
  void FailOnFriendDie();
  void GraveyardWildsDie();
  void GraveyardMixEneDie();
  void GraveyardEneDie();
  void JungleStartEneDie();
  void JungleEneDie();
  void M4JungleBigWildDie();
  void M4JungleFindGrenades();
  void M4JungleEnemy();
  void M4JungleEnemyDie();
  void M5JungleEnemy();
  void M5CityWildsDie();
  void M5BackToCity();
  void M5Jeep();
  void M6Obj2Active();
  void M6Obj3Activation();
  void M6Obj4Activation();
  void M6Obj5Activation();
  void M6Obj5Complete();
  void M7Obj3Activation();
  void M7Obj4Activation();
  void M7Obj5Activation();
  void M7Obj5Complete();
  void M8Obj2Activation();
  void M8Obj3Activation();
  void M8Obj4Activation();
  void M8Obj4Compele();
  void M9Obj3Activation();
  void M9Obj4Activation();
  void M9Obj4Complete();
  void M10Obj2Activation();
  void M10Obj4Activation();

 private:
  // Single-index switches check the entry: a missing one is a content slip worth a log line,
  // not a crash.
  void setEntryActive(const std::vector<ObjectHandle>& list, const char* listName, int index,
                      bool active);
  void moveEntryTo(int from, int to);
};

}  // namespace wf

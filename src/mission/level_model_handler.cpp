/*
 * Moves a level through its objectives by counting events and switching scene objects when a count
 * reaches its threshold. A finished step goes through Enemydie, which lowers Totall_Objective and
 * schedules either the next secondary goal or, at zero, the completion of the level. Many event
 * methods share a counter, so their thresholds are running totals and not separate counts. The
 * cut-scene takes its own path: running out and being skipped both meet in endCutScene, which
 * hands over to the gameplay controller. Dialogs and end screens are reached through
 * GameplayScript_Handler::gsh and are left out when it is empty.
 */
#include "mission/level_model_handler.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "mission/gameplay_script_handler.h"

namespace wf {

void LevelModel_Handler::onCreate() {
  if (!LMH) LMH = Handle<LevelModel_Handler>(*this);
}

void LevelModel_Handler::onStart() {
  GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
  if (!gsh) return;
  // The clock belongs to the level but its label to the gameplay controller, so the label's handle
  // is passed over at start.
  if (wf::TotalTime* display = TotalTime.get()) display->timeDisplay = gsh->timerText;
  // The skip button lives in the gameplay scene and this script in the level template, so the
  // level hooks itself onto the button when it starts.
  if (SceneObject* skip = gsh->skipCutScene.get()) {
    if (Button* button = skip->getComponent<Button>()) {
      // The listener finds its method by this text, so renaming skipCutSceneHandler means changing
      // the string as well.
      button->onClick.add({object().handle(), std::string(kClassName), "skipCutSceneHandler", {}});
    }
  }
}

// ---- common machinery --------------------------------------------------------------------------

void LevelModel_Handler::Enemydie() {
  // With Totall_Objective at 3, the first two calls schedule a secondary goal and the third
  // schedules completion. The test is for exactly zero, so the number set for a level must equal
  // the number of steps that call this method.
  Totall_Objective -= 1;
  if (Totall_Objective != 0) {
    startRoutine(SecondaryDialougs(SecondaryCount));
  } else {
    startRoutine("MissionComplete", MissionComplete());
  }
}

// Secondary goals are shown in list order: with SecondaryCount at 0, the next finished step shows
// entry 0 after two seconds and moves the count to 1. The count rises even when there is no
// controller to show the dialog.
Routine LevelModel_Handler::SecondaryDialougs(int SecondaryC) {
  co_await waitSeconds(2);
  if (GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get())
    gsh->SecondaryObjectiveDialoug(SecondaryC);
  SecondaryCount += 1;
}

Routine LevelModel_Handler::MissionComplete() {
  // The controller adds its own two-second wait, so the win screen opens about five seconds after
  // the last step at normal speed.
  co_await waitSeconds(3);
  if (GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get())
    gsh->levelFail_CompleteStatusEvent(true);
}

Routine LevelModel_Handler::cutSceneCalled() {
  co_await waitSeconds(cutSceneDuration);
  // A skip has already gone through endCutScene by its own path, so there is nothing left to do
  // here.
  if (skipCutScene) co_return;
  endCutScene();
}

void LevelModel_Handler::skipCutSceneHandler() {
  skipCutScene = true;
  endCutScene();
}

// However the cut-scene ends, it ends once: the skip button goes away with it, so a late or a
// second press cannot raise the end event again.
void LevelModel_Handler::endCutScene() {
  if (cutSceneEnded) return;
  cutSceneEnded = true;
  if (GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get()) {
    if (SceneObject* skip = gsh->skipCutScene.get()) skip->setActive(false);
    gsh->showButtons();
    gsh->ObjectiveDialoug();
  }
  // Raised last, after the controls and the objective dialog are up, so listeners act on a level
  // already handed to the player. It is raised even without a controller.
  onCutSceneEndEvent.raise();
}

// Started by FightingAreaEnemy, not by endCutScene. It finishes that step 22 seconds later and
// then brings in the next objective object and enemies 5 and 6.
Routine LevelModel_Handler::OnEndCutScene() {
  co_await waitSeconds(22);
  Enemydie();
  // moveEntryTo copies a position once and does not follow, so this second call puts Players[3]
  // where Players[4] stands by now.
  moveEntryTo(3, 4);
  setEntryActive(Objectives, "Objectives", 2, true);
  EnableCharacter(Enemy, 5, 6);
}

// M10Obj2Activation starts this after its eighth event; the step counts as done ten seconds later,
// when objective object 1 replaces object 0.
Routine LevelModel_Handler::M10Obj3Activation() {
  co_await waitSeconds(10);
  Enemydie();
  setEntryActive(Objectives, "Objectives", 1, true);
  setEntryActive(Objectives, "Objectives", 0, false);
}

Routine LevelModel_Handler::M10Obj4Complete() {
  co_await waitSeconds(14);
  Enemydie();
  setEntryActive(Objectives, "Objectives", 2, false);
}

void LevelModel_Handler::EnableObjects(const std::vector<ObjectHandle>& list) {
  for (const ObjectHandle& h : list) {
    if (SceneObject* o = h.get()) o->setActive(true);
  }
}

// Both ends are included, so 5 and 6 switch on two entries and 0 and 0 switch on one. The range is
// cut to the list without a message: in a list of six, 5 to 6 reaches only entry 5.
void LevelModel_Handler::EnableCharacter(const std::vector<ObjectHandle>& list, int start,
                                         int end) {
  for (int i = std::max(start, 0); i <= end && i < static_cast<int>(list.size()); ++i) {
    if (SceneObject* o = list[static_cast<std::size_t>(i)].get()) o->setActive(true);
  }
}

void LevelModel_Handler::DestoryDeathEnemies() {
  for (const ObjectHandle& h : Death_Enemies) {
    if (SceneObject* o = h.get()) world().destroy(*o);
  }
}

// Unlike EnableCharacter, this reports a missing entry. An index outside the list and an object
// that no longer exists are treated alike, and listName serves only the message.
void LevelModel_Handler::setEntryActive(const std::vector<ObjectHandle>& list, const char* listName,
                                        int index, bool active) {
  SceneObject* o = index >= 0 && index < static_cast<int>(list.size())
                       ? list[static_cast<std::size_t>(index)].get()
                       : nullptr;
  if (!o) {
    log::error("LevelModel_Handler: " + object().path() + " has no " + listName + "[" +
               std::to_string(index) + "]; the switch is skipped");
    return;
  }
  o->setActive(active);
}

void LevelModel_Handler::moveEntryTo(int from, int to) {
  auto at = [this](int i) -> SceneObject* {
    // Only the upper bound is checked, so callers must pass indices of 0 or more.
    return i < static_cast<int>(Players.size()) ? Players[static_cast<std::size_t>(i)].get()
                                                : nullptr;
  };
  SceneObject* mover = at(from);
  SceneObject* target = at(to);
  if (!mover || !target) {
    log::error("LevelModel_Handler: " + object().path() + " needs Players[" + std::to_string(from) +
               "] and Players[" + std::to_string(to) +
               "] to move one to the other; the move is skipped");
    return;
  }
  // Only the position is copied; the mover keeps its own rotation.
  mover->transform().setPosition(target->transform().position());
}

// ---- the family --------------------------------------------------------------------------------
// Each member counts its event and acts on every call once its threshold is passed.

void LevelModel_Handler::EnemyHiddenCity() {
  // The threshold is the length of the list: with four entries in Enemy, the fourth call finishes
  // the step and brings in the ammo and the Death_Enemies group.
  if (++Count >= static_cast<int>(Enemy.size())) {
    Enemydie();
    EnableObjects(Ammo);
    EnableObjects(Death_Enemies);
  }
}

void LevelModel_Handler::WildEnemy() {
  if (++WildEnemyCount >= static_cast<int>(WildEnemies.size())) Enemydie();
}

void LevelModel_Handler::WlidEnemiesObjective5() {
  // Switches the group on from the tenth call, but finishes no step.
  if (++GangEnemy > 9) EnableObjects(WildEnemies);
}

void LevelModel_Handler::EnableGangEnemy() {
  setEntryActive(Objectives, "Objectives", 0, true);
}

void LevelModel_Handler::EnemyM2() {
  if (++CountEnemyM2Ibj1 > 1) {
    Enemydie();
    setEntryActive(Objectives, "Objectives", 0, true);
  }
}

void LevelModel_Handler::WildEnemyM2() {
  // FightingEnemyM2 adds to the same WildEnemyCount. This method acts once the joint total reaches
  // 4, the other once it reaches 7, so after four events here three more are enough there.
  if (++WildEnemyCount > 3) {
    EnableCharacter(Enemy, 0, 1);
    EnableObjects(Ammo);
    EnableCharacter(Death_Enemies, 0, 0);
  }
}

void LevelModel_Handler::FightingEnemyM2() {
  if (++WildEnemyCount > 6) {
    EnableCharacter(Enemy, 2, 4);
    EnableCharacter(Players, 0, 2);
  }
}

void LevelModel_Handler::FightingAreaEnemy() {
  // CountEnemyM2Ibj1 is shared by EnemyM2, this method, RunningEnemy, SniperEnemy and
  // GaveyardEnemy, which act from totals of 2, 5, 7, 10 and 13. After two EnemyM2 events, three
  // calls here reach 5. Changing one threshold or adding an event shifts the steps that follow.
  if (++CountEnemyM2Ibj1 >= 5) {
    setEntryActive(Objectives, "Objectives", 1, true);
    // The step is not finished here: the routine calls Enemydie after its 22-second wait.
    startRoutine("OnEndCutScene", OnEndCutScene());
    for (int i = 0; i < 3; ++i)
      setEntryActive(Players, "Players", i, false);
    moveEntryTo(3, 4);
  }
}

void LevelModel_Handler::RunningEnemy() {
  if (++CountEnemyM2Ibj1 > 6) {
    Enemydie();
    EnableCharacter(Enemy, 7, 9);
  }
}

void LevelModel_Handler::SniperEnemy() {
  // Brings in the single enemy at index 10; the step itself is finished by SniperDie, which has no
  // counter.
  if (++CountEnemyM2Ibj1 > 9) EnableCharacter(Enemy, 10, 10);
}

void LevelModel_Handler::SniperDie() {
  Enemydie();
  setEntryActive(Objectives, "Objectives", 3, true);
  EnableCharacter(Enemy, 11, 13);
}

void LevelModel_Handler::GaveyardEnemy() {
  if (++CountEnemyM2Ibj1 > 12) Enemydie();
}

void LevelModel_Handler::FailOnFriendDie() {
  // The first call is tolerated and the second fails the level.
  if (++CountEne > 1) {
    if (GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get())
      gsh->levelFail_CompleteStatusEvent(false);
  }
}

// Counted steps that also switch on one objective object: the most common shape of the family.
#define WF_STEP_AND_OBJECTIVE(op, counter, threshold, objective) \
  void LevelModel_Handler::op() {                                \
    if (++counter > threshold) {                                 \
      Enemydie();                                                \
      setEntryActive(Objectives, "Objectives", objective, true); \
    }                                                            \
  }
// The counter rises before the comparison, so a threshold of 16 acts from the 17th event and a
// threshold of 0 from the first.
#define WF_STEP(op, counter, threshold)    \
  void LevelModel_Handler::op() {          \
    if (++counter > threshold) Enemydie(); \
  }

// Lines with the same counter form one sequence and need rising thresholds. For CountM3 the steps
// fall on totals 3, 10, 12 and 17, so after the third event seven more lead to the second step.
WF_STEP_AND_OBJECTIVE(GraveyardWildsDie, CountM3, 2, 0)
WF_STEP_AND_OBJECTIVE(GraveyardMixEneDie, CountM3, 9, 1)
WF_STEP_AND_OBJECTIVE(GraveyardEneDie, CountM3, 11, 2)
WF_STEP(JungleEneDie, CountM3, 16)
WF_STEP_AND_OBJECTIVE(M4JungleBigWildDie, CountM4, 4, 0)
WF_STEP_AND_OBJECTIVE(M4JungleEnemy, CountM4, 9, 2)
WF_STEP(M4JungleEnemyDie, CountM4, 12)
WF_STEP_AND_OBJECTIVE(M5JungleEnemy, CountM5, 2, 1)
WF_STEP_AND_OBJECTIVE(M5CityWildsDie, CountM5, 7, 2)
WF_STEP_AND_OBJECTIVE(M6Obj3Activation, CountM6, 1, 1)
WF_STEP_AND_OBJECTIVE(M6Obj4Activation, CountM6, 3, 2)
WF_STEP_AND_OBJECTIVE(M6Obj5Activation, CountM6, 6, 3)
WF_STEP(M6Obj5Complete, CountM6, 12)
WF_STEP_AND_OBJECTIVE(M7Obj3Activation, CountM7, 2, 1)
WF_STEP_AND_OBJECTIVE(M7Obj4Activation, CountM7, 4, 2)
WF_STEP_AND_OBJECTIVE(M7Obj5Activation, CountM7, 7, 3)
WF_STEP(M7Obj5Complete, CountM7, 17)
WF_STEP_AND_OBJECTIVE(M8Obj2Activation, CountM8, 0, 0)
WF_STEP_AND_OBJECTIVE(M8Obj3Activation, CountM8, 3, 1)
WF_STEP_AND_OBJECTIVE(M8Obj4Activation, CountM8, 6, 2)
WF_STEP(M8Obj4Compele, CountM8, 10)
WF_STEP_AND_OBJECTIVE(M9Obj3Activation, CountM9, 0, 1)
WF_STEP_AND_OBJECTIVE(M9Obj4Activation, CountM9, 4, 2)
WF_STEP(M9Obj4Complete, CountM9, 7)

#undef WF_STEP_AND_OBJECTIVE
#undef WF_STEP

void LevelModel_Handler::JungleStartEneDie() {
  Enemydie();
  setEntryActive(Objectives, "Objectives", 3, true);
}

void LevelModel_Handler::M4JungleFindGrenades() {
  // Only switches the object on; Totall_Objective stays as it is, so no step is finished.
  setEntryActive(Objectives, "Objectives", 1, true);
}

void LevelModel_Handler::M5BackToCity() {
  Enemydie();
}

void LevelModel_Handler::M5Jeep() {
  Enemydie();
  setEntryActive(Objectives, "Objectives", 3, true);
}

void LevelModel_Handler::M6Obj2Active() {
  setEntryActive(Objectives, "Objectives", 0, true);
}

void LevelModel_Handler::M10Obj2Activation() {
  // The eighth event reveals object 0 and starts the ten-second routine that finishes the step.
  if (++CountM10 > 7) {
    setEntryActive(Objectives, "Objectives", 0, true);
    startRoutine("M10Obj3Activation", M10Obj3Activation());
  }
}

void LevelModel_Handler::M10Obj4Activation() {
  // Continues the count of M10Obj2Activation, so the total of 13 is five events after that
  // method's eight. Enemydie follows 14 seconds later in M10Obj4Complete.
  if (++CountM10 > 12) {
    setEntryActive(Objectives, "Objectives", 2, true);
    startRoutine("M10Obj4Complete", M10Obj4Complete());
  }
}

}  // namespace wf

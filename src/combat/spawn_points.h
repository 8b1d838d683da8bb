// Points that put things into the level while it runs: NPCs and weapon pickups.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AI;
class WaveManager;
class WaypointGroup;

// Creates NPCs from a template at its rate while fewer than maxActiveNpcs of them live, up to
// NpcsToSpawn in all unless unlimited; they patrol its route or hunt the player.
class NPCSpawner : public Component {
 public:
  WF_COMPONENT(NPCSpawner);
  WF_FIELD(Handle<::wf::WaveManager>, WaveManager);
  WF_FIELD(TemplateRef, NPCPrefab);
  WF_FIELD(float, spawnDelay, atLeast(0)) = 30;
  WF_STATE(double, spawnTime) = -1024;
  WF_STATE(ObjectHandle, NPCInstance);
  WF_STATE(std::vector<Handle<AI>>, Npcs);
  WF_FIELD(Handle<WaypointGroup>, waypointGroup);
  WF_FIELD(int, firstWaypoint, atLeast(1)) = 1;
  WF_FIELD(bool, unlimitedSpawning) = true;
  WF_FIELD(bool, huntPlayer) = false;
  WF_FIELD(int, maxActiveNpcs, atLeast(0)) = 3;
  WF_FIELD(int, NpcsToSpawn, atLeast(0)) = 5;
  WF_STATE(int, spawnedNpcAmt) = 0;
  WF_FIELD(bool, pauseSpawning) = false;
  // Dead NPCs that asked to be used again (recycleNpcObjOnDeath), switched off, with the
  // template each was made from.
  WF_STATE(std::vector<ObjectHandle>, pooledNpcs);
  WF_STATE(std::vector<TemplateRef>, pooledPrefabs);
  WF_STATE(int, npcsReused) = 0;

  void onStart() override;
  void onUpdate() override;

  void Spawn(const TemplateRef& NpcPrefab);
  // A spawned NPC died: it leaves the list and counts as a kill of the running wave.
  void UnregisterSpawnedNPC(const AI& NpcAI);
  // A dead NPC of this spawner whose body is done with: kept switched off for the next spawn
  // of its template instead of being destroyed. False when it is not one to keep.
  bool RecycleNPC(AI& NpcAI);

 private:
  // A kept NPC of this template, brought back to life at the spawn point; null when none.
  AI* reuse(const TemplateRef& NpcPrefab);
};

// Puts a weapon pickup back some time after it was taken.
class WeaponSpawn : public Component {
 public:
  WF_COMPONENT(WeaponSpawn);
  WF_FIELD(TemplateRef, gunPrefab);
  WF_FIELD(float, spawnTime, atLeast(0)) = 30;
  WF_STATE(ObjectHandle, gunInstance);
  WF_STATE(float, timeLeft) = 0;
  WF_STATE(int, spawns) = 0;

  void onUpdate() override;
};

}  // namespace wf

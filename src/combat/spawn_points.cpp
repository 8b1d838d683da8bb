/*
 * Fills the level with NPCs and weapon pickups on timers. An NPCSpawner checks its limits at each
 * update and calls Spawn, which takes a matching body from the pool or instantiates the template,
 * then configures the AI and sends it off. UnregisterSpawnedNPC frees the place of a dead NPC and
 * moves the wave manager's kill count, while RecycleNPC puts the switched-off body into the pool
 * that reuse searches. WeaponSpawn runs a countdown that is held full while its pickup exists.
 */
#include "combat/spawn_points.h"

#include <algorithm>

#include "combat/damage.h"
#include "combat/enemies.h"
#include "combat/waves.h"
#include "combat/waypoint_group.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace wf {

// ---- NPCSpawner ------------------------------------------------------------------------------

void NPCSpawner::onStart() {
  spawnTime = -1024;  // the first spawn does not wait for spawnDelay
}

void NPCSpawner::onUpdate() {
  if (pauseSpawning) return;
  // Handles whose AI is gone leave first, so they do not hold places against maxActiveNpcs.
  std::erase_if(Npcs, [](const Handle<AI>& h) { return !h.get(); });
  if (static_cast<int>(Npcs.size()) >= maxActiveNpcs) return;
  if (!unlimitedSpawning && spawnedNpcAmt >= NpcsToSpawn) return;
  if (world().clock().time <= spawnTime + spawnDelay) return;
  Spawn(NPCPrefab);
}

// pooledNpcs and pooledPrefabs are parallel lists, so entry i is erased from both. A destroyed
// body passes the template test and is removed too; the recursion then searches again, and it ends
// because each round has shortened the lists.
AI* NPCSpawner::reuse(const TemplateRef& NpcPrefab) {
  for (std::size_t i = 0; i < pooledNpcs.size(); ++i) {
    SceneObject* npc = pooledNpcs[i].get();
    if (npc && !(pooledPrefabs[i] == NpcPrefab)) continue;
    pooledNpcs.erase(pooledNpcs.begin() + static_cast<std::ptrdiff_t>(i));
    pooledPrefabs.erase(pooledPrefabs.begin() + static_cast<std::ptrdiff_t>(i));
    AI* ai = npc ? npc->getComponent<AI>() : nullptr;
    if (!ai) return reuse(NpcPrefab);  // destroyed meanwhile: try the next one
    npc->transform().setPosition(transform().position());
    npc->transform().setRotation(transform().rotation());
    if (CharacterDamage* health = npc->getComponent<CharacterDamage>()) health->Revive();
    ai->ResetForReuse();
    npc->setActive(true);
    ++npcsReused;
    return ai;
  }
  return nullptr;
}

bool NPCSpawner::RecycleNPC(AI& NpcAI) {
  if (!NpcAI.recycleNpcObjOnDeath || NpcAI.NPCSpawnerComponent.get() != this) return false;
  NpcAI.object().setActive(false);
  pooledNpcs.push_back(NpcAI.object().handle());
  pooledPrefabs.push_back(NpcAI.spawnedFrom);
  return true;
}

void NPCSpawner::Spawn(const TemplateRef& NpcPrefab) {
  if (NpcPrefab.empty()) return;
  AI* reused = reuse(NpcPrefab);
  ObjectHandle made =
      reused ? reused->object().handle()
             : world().instantiate(NpcPrefab, transform().position(), transform().rotation());
  SceneObject* npc = made.get();
  AI* ai = npc ? npc->getComponent<AI>() : nullptr;
  // Counted even when the template failed, so a broken template cannot spawn every frame.
  spawnTime = world().clock().time;
  if (!ai) {
    if (npc) world().destroy(*npc);
    log::error("NPCSpawner: the template " + NpcPrefab.path + " makes no NPC with an AI");
    return;
  }
  NPCInstance = made;
  ai->spawnedFrom = NpcPrefab;
  Npcs.emplace_back(*ai);
  ai->NPCSpawnerComponent = Handle<NPCSpawner>(*this);
  if (huntPlayer) ai->huntPlayer = true;
  ai->spawned = true;
  ai->waypointGroup = waypointGroup;
  ai->walkOnPatrol = false;
  ai->standWatch = false;
  ai->firstWaypoint = firstWaypoint;
  ai->SpawnNPC();
  if (ai->huntPlayer) {
    if (SceneObject* p = ai->playerObject()) ai->GoToPosition(p->transform().position(), true);
  } else if (WaypointGroup* group = waypointGroup.get()) {
    if (SceneObject* wp = group->at(firstWaypoint)) {
      ai->GoToPosition(wp->transform().position(), true);
    } else {
      // The NPC still patrols from its own first point; there is just no point to send it to.
      log::info("NPCSpawner " + object().path() + ": waypoint " + std::to_string(firstWaypoint) +
                " is past the " + std::to_string(group->count()) +
                " points of its group; the new NPC is not sent anywhere");
    }
  }
  ++spawnedNpcAmt;
}

void NPCSpawner::UnregisterSpawnedNPC(const AI& NpcAI) {
  auto it = std::find(Npcs.begin(), Npcs.end(), Handle<AI>(NpcAI));
  // An NPC missing from the list ends the method here, so a second report of one death adds no
  // second kill.
  if (it == Npcs.end()) return;
  Npcs.erase(it);
  // The word class is needed because the member WaveManager hides the type of that name.
  class WaveManager* waves = WaveManager.get();
  if (!waves || !waves->isActiveAndEnabled()) return;
  ++waves->killedNpcs;
  if (waves->killedNpcs >= waves->NpcsToSpawn) waves->startRoutine("StartWave", waves->StartWave());
}

// ---- WeaponSpawn -----------------------------------------------------------------------------

void WeaponSpawn::onUpdate() {
  // timeLeft starts at 0, so the first pickup appears at the first update; a later one comes about
  // spawnTime seconds after the last was gone.
  if (gunInstance.get()) {
    timeLeft = spawnTime;
    return;
  }
  timeLeft -= deltaTime();
  if (timeLeft > 0) return;
  timeLeft = spawnTime;
  if (gunPrefab.empty()) return;
  gunInstance = world().instantiate(gunPrefab, transform().position(), transform().rotation());
  ++spawns;
}

}  // namespace wf

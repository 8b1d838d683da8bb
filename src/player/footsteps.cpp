/*
 * Plays a footstep each time the player has covered a stride. The distance moved per frame is
 * taken off a running remainder, and when that runs out a sound list is chosen from the player's
 * posture, the water or the ground, and a random clip from it is played. The ground is read from
 * the terrain when onTerrain is set and otherwise from the material name, both kept on the
 * component. The player is looked up at creation and again each frame until a walker is found.
 */
#include "player/footsteps.h"

#include "engine/audio/audio_components.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/terrain/terrain_component.h"
#include "player/climbing.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {

void Footsteps::onCreate() {
  resolvePlayer();
}

void Footsteps::resolvePlayer() {
  SceneObject* p = findPlayerThroughCamera(world());
  // An existing aSource means the lookup has been done; without this test a repeated call would
  // add another source to the player.
  if (!p || aSource) return;
  if (auto* f = p->getComponent<FPSPlayer>()) player_ = Handle<FPSPlayer>(*f);
  if (auto* w = p->getComponent<FPSRigidBodyWalker>()) walker_ = Handle<FPSRigidBodyWalker>(*w);
  if (auto* in = p->getComponent<InputControl>()) input_ = Handle<InputControl>(*in);
  AudioSource& src = p->addComponent<AudioSource>();
  src.spatialBlend = 0;
  src.playOnAwake = false;
  aSource = Handle<AudioSource>(src);
}

void Footsteps::onUpdate() {
  if (!walker_) resolvePlayer();
  FPSRigidBodyWalker* w = walker_.get();
  if (!w) return;
  Vec3 p = w->transform().position();
  if (!havePos_) {
    lastPos_ = p;
    havePos_ = true;
    // The first step comes after half a stride, and the first frame only records a position, as
    // there is nothing yet to measure from.
    strideLeft = stepDistance * 0.5f;
    return;
  }
  Vec3 d = p - lastPos_;
  // Stored before the teleport test below, so the jump is forgotten and the next frame measures
  // from the new place.
  lastPos_ = p;
  // Height counts on ladders and in water only; elsewhere a fall or a jump adds nothing to the
  // stride.
  d.y = (w->climbing || w->swimming) ? d.y : 0;
  float moved = d.length();
  if (moved > 5) return;  // a teleport or a recentred world is no stride
  strideLeft -= moved;
  if (strideLeft > 0) return;
  // Adding to the remainder carries the overshoot over: with 0.1 left and 0.3 moved it is -0.2,
  // and a stride of 2 leaves 1.8. Climbing halves the stride.
  strideLeft += stepDistance * (w->climbing ? 0.5f : 1.0f);
  FootstepSfx();
}

const std::vector<SoundRef>& Footsteps::stepsForTerrainIndex(int index, float& volume) const {
  struct Group {
    int a, b, c;
    const std::vector<SoundRef>& clips;
    float vol;
  };
  // The first match wins, so an index listed in two groups goes to the earlier one. The entries
  // hold references to member lists, so the returned list outlives this local table.
  const Group groups[] = {
      {dirtTerrainIndex1, dirtTerrainIndex2, dirtTerrainIndex3, dirtSteps, dirtStepVol},
      {stoneTerrainIndex1, stoneTerrainIndex2, stoneTerrainIndex3, stoneSteps, stoneStepVol},
      {grassTerrainIndex1, grassTerrainIndex2, grassTerrainIndex3, grassSteps, grassStepVol},
      {gravelTerrainIndex1, gravelTerrainIndex2, gravelTerrainIndex3, gravelSteps, gravelStepVol},
      {sandTerrainIndex1, sandTerrainIndex2, sandTerrainIndex3, sandSteps, sandStepVol}};
  for (const Group& g : groups) {
    if (index == g.a || index == g.b || index == g.c) {
      volume = g.vol;
      return g.clips;
    }
  }
  volume = defaultStepVol;
  return defaultSteps;
}

const std::vector<SoundRef>& Footsteps::stepsForMaterial(const std::string& tag,
                                                         float& volume) const {
  struct Entry {
    const char* tag;
    const std::vector<SoundRef>& clips;
    float vol;
  };
  const Entry entries[] = {
      {"Dirt", dirtSteps, dirtStepVol},    {"Stone", stoneSteps, stoneStepVol},
      {"Grass", grassSteps, grassStepVol}, {"Gravel", gravelSteps, gravelStepVol},
      {"Sand", sandSteps, sandStepVol},    {"Wood", woodSteps, woodStepVol},
      {"Metal", metalSteps, metalStepVol}};
  for (const Entry& e : entries) {
    // The match is exact and case-sensitive; an unlisted or empty name gets the default steps.
    if (tag == e.tag) {
      volume = e.vol;
      return e.clips;
    }
  }
  volume = defaultStepVol;
  return defaultSteps;
}

void Footsteps::FootstepSfx() {
  FPSPlayer* p = player_.get();
  FPSRigidBodyWalker* w = walker_.get();
  InputControl* in = input_.get();
  if (!p || !w || !in) return;
  // Without move input the player is being carried or sliding, so the stride passes in silence.
  if (p->hitPoints <= 1 || (in->moveX == 0 && in->moveY == 0)) return;
  const std::vector<SoundRef>* list = nullptr;
  float vol = 1;
  // Order decides here: prone beats climbing, climbing beats water, and the ground is considered
  // last.
  if (w->prone) {
    list = &proneSteps;
    vol = proneStepVol;
  } else if (w->climbing) {
    if (w->noClimbingSfx) return;
    list = &climbSounds;
    vol = climbSoundVol;
  } else if (w->inWater) {
    list = &waterSounds;
    vol = w->holdingBreath ? waterSoundVol * 0.5f : waterSoundVol;
  } else {
    // No steps in the air, nor in the first 0.3 s after landing.
    if (!w->grounded || static_cast<float>(time().time) - w->landStartTime <= 0.3f) return;
    TerrainComponent* terrain = onTerrain ? TerrainComponent::active() : nullptr;
    if (terrain) {
      Vec3 at = w->transform().position();
      terrainIndex = terrain->dominantLayerAt(at.x, at.z);
      list = &stepsForTerrainIndex(terrainIndex, vol);
    } else {
      list = &stepsForMaterial(materialType, vol);
    }
  }
  // An empty list plays nothing: no step is better than the last surface's step.
  if (!list || list->empty()) return;
  // The integer upper bound is exclusive, so three clips give indexes 0 to 2. The empty check
  // above must come first.
  footStepClip =
      (*list)[static_cast<std::size_t>(random::range(0, static_cast<int>(list->size())))];
  volumeAmt = vol;
  ++stepsPlayed;
  if (AudioSource* s = aSource.get()) s->playOneShot(footStepClip, volumeAmt);
}

}  // namespace wf

// Footstep and landing sounds by the ground under the player.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AudioSource;
class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;

// Footstep sounds, on the camera's parent; the walker writes the ground under the player here.
// A step sounds every stepDistance metres the player covers (the stride of a walk).
class Footsteps : public Component {
 public:
  WF_COMPONENT(Footsteps);
  // terrain texture indexes of each surface group (-1: none)
  WF_FIELD(int, dirtTerrainIndex1) = 0;
  WF_FIELD(int, dirtTerrainIndex2) = -1;
  WF_FIELD(int, dirtTerrainIndex3) = -1;
  WF_FIELD(int, stoneTerrainIndex1) = 0;
  WF_FIELD(int, stoneTerrainIndex2) = -1;
  WF_FIELD(int, stoneTerrainIndex3) = -1;
  WF_FIELD(int, grassTerrainIndex1) = 0;
  WF_FIELD(int, grassTerrainIndex2) = -1;
  WF_FIELD(int, grassTerrainIndex3) = -1;
  WF_FIELD(int, gravelTerrainIndex1) = 0;
  WF_FIELD(int, gravelTerrainIndex2) = -1;
  WF_FIELD(int, gravelTerrainIndex3) = -1;
  WF_FIELD(int, sandTerrainIndex1) = 0;
  WF_FIELD(int, sandTerrainIndex2) = -1;
  WF_FIELD(int, sandTerrainIndex3) = -1;
  WF_FIELD(float, dirtStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, dirtSteps);
  WF_FIELD(float, stoneStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, stoneSteps);
  WF_FIELD(float, grassStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, grassSteps);
  WF_FIELD(float, gravelStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, gravelSteps);
  WF_FIELD(float, sandStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, sandSteps);
  WF_FIELD(float, defaultStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, defaultSteps);
  WF_FIELD(float, woodStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, woodSteps);
  WF_FIELD(float, metalStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, metalSteps);
  WF_FIELD(float, waterSoundVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, waterSounds);
  WF_FIELD(float, climbSoundVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, climbSounds);
  WF_FIELD(float, proneStepVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, proneSteps);
  WF_FIELD(float, foliageRustleVol, range(0, 1)) = 1;
  WF_FIELD(std::vector<SoundRef>, foliageRustles);
  WF_FIELD(SoundRef, dirtLand);
  WF_FIELD(SoundRef, metalLand);
  WF_FIELD(SoundRef, woodLand);
  WF_FIELD(SoundRef, waterLand);
  WF_FIELD(SoundRef, stoneLand);
  WF_STATE(std::string, materialType);
  WF_STATE(bool, onTerrain) = false;
  WF_STATE(int, terrainIndex) = -1;
  WF_STATE(SoundRef, footStepClip);
  WF_FIELD(float, volumeAmt) = 1;
  WF_STATE(Handle<AudioSource>, aSource);
  WF_FIELD(float, stepDistance, atLeast(0.1)) = 2;
  WF_STATE(float, strideLeft) = 0;
  WF_STATE(int, stepsPlayed) = 0;

  void onCreate() override;
  void onUpdate() override;

  WF_OP(FootstepSfx);
  void FootstepSfx();

  // The group whose indexes name a terrain texture, in the order dirt, stone, grass, gravel,
  // sand; default steps when none does.
  const std::vector<SoundRef>& stepsForTerrainIndex(int index, float& volume) const;
  const std::vector<SoundRef>& stepsForMaterial(const std::string& tag, float& volume) const;

 private:
  void resolvePlayer();
  Handle<FPSPlayer> player_;
  Handle<FPSRigidBodyWalker> walker_;
  Handle<InputControl> input_;
  Vec3 lastPos_;
  bool havePos_ = false;
};

}  // namespace wf

// Fences and foliage that rustle when the player or a character pushes through them.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AudioSource;
class Footsteps;

// ---- FenceRustle: a random rattle at the fence, at most once a second --------------------------
class FenceRustle : public Component {
 public:
  WF_COMPONENT(FenceRustle);
  WF_FIELD(std::vector<SoundRef>, fenceRustles);
  WF_FIELD(float, rustleVol, range(0, 1)) = 1;
  WF_STATE(float, lastRustleTime) = -16;
  WF_STATE(int, rustles) = 0;

  void onTriggerEnter(Collider& other) override;
};

// ---- FoliageRustle: the footsteps' foliage sounds from the bush itself -------------------------
class FoliageRustle : public Component {
 public:
  WF_COMPONENT(FoliageRustle);
  WF_STATE(Handle<AudioSource>, aSource);
  WF_STATE(Handle<Footsteps>, FootstepsComponent);
  WF_STATE(int, rustles) = 0;

  void onCreate() override;
  void onTriggerEnter(Collider& other) override;
};

}  // namespace wf

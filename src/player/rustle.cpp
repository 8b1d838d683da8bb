/*
 * Plays a random rustle when a player or character collider enters a fence's or a bush's trigger.
 * Both classes share the layer test and the clip choice. The fence has its own clips and a time
 * limit; the bush borrows its clips from the Footsteps component and plays them through an
 * AudioSource it adds to itself.
 */
#include "player/rustle.h"

#include "engine/audio/audio_components.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/footsteps.h"

namespace wf {

namespace {

// The player (11) and characters (13) push through; thrown crates and shells do not.
bool pushesThrough(Collider& other) {
  int layer = other.object().layer();
  return layer == 11 || layer == 13;
}

// The result points into the caller's list, so it holds only while that list is unchanged; an
// empty list gives null.
const SoundRef* pick(const std::vector<SoundRef>& clips) {
  if (clips.empty()) return nullptr;
  return &clips[static_cast<std::size_t>(random::range(0, static_cast<int>(clips.size())))];
}

}  // namespace

void FenceRustle::onTriggerEnter(Collider& other) {
  float now = static_cast<float>(time().time);
  // lastRustleTime starts at -16, so a push at time 0 already counts as 16 s later and sounds.
  if (!pushesThrough(other) || now - lastRustleTime <= 1) return;
  // A fence without clips stays silent rather than reading past an empty list.
  const SoundRef* clip = pick(fenceRustles);
  if (!clip) return;
  AudioSource::playClipAtPoint(*clip, transform().position(), rustleVol);
  lastRustleTime = now;
  ++rustles;
}

void FoliageRustle::onCreate() {
  AudioSource& src = object().addComponent<AudioSource>();
  src.playOnAwake = false;
  src.spatialBlend = 1;
  aSource = Handle<AudioSource>(src);
  if (auto* f = world().findComponent<Footsteps>()) FootstepsComponent = Handle<Footsteps>(*f);
}

void FoliageRustle::onTriggerEnter(Collider& other) {
  if (!pushesThrough(other)) return;
  // Footsteps may not have existed when the bush was created, so the search is repeated until one
  // is found.
  if (!FootstepsComponent) {
    if (auto* f = world().findComponent<Footsteps>()) FootstepsComponent = Handle<Footsteps>(*f);
  }
  Footsteps* f = FootstepsComponent.get();
  const SoundRef* clip = f ? pick(f->foliageRustles) : nullptr;
  if (!clip) return;
  if (AudioSource* s = aSource.get()) s->playOneShot(*clip, 1);
  ++rustles;
}

}  // namespace wf

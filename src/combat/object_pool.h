// The level's pool of pre-created objects (marks, shells, arrows, grenades, sound emitters) and
// the one-shot positional sounds played through its emitters. Nothing here creates objects
// once the level runs: the pool fills itself at level load and hands its objects out in turn.
#pragma once

#include <vector>

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"

namespace wf {

// One kind of pooled object; its place in the pool's list is its pool index.
struct MultiDimensionalPool {
  TemplateRef prefab;
  int poolSize = 0;
  int nextActive = 0;
  bool ignorePlayerCollision = false;
  std::vector<ObjectHandle> pooledObjs;
};

// Content writes {"prefab": "templates/...", "poolSize": 8, "ignorePlayerCollision": true};
// the rest is run-time state, dumped.
template <>
struct FieldCodec<MultiDimensionalPool> {
  static bool read(const Json& j, MultiDimensionalPool& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const MultiDimensionalPool& v);
};

// The pool: every entry's objects made at level load, inactive children of the pool, handed out
// round-robin. With no free list, asking for more than poolSize at once takes the oldest again.
class TeskObjectPool : public Component {
 public:
  WF_COMPONENT(TeskObjectPool);
  WF_ORDER(-50);
  WF_STATE(ObjectHandle, FPSWalkerCapsule);
  WF_FIELD(std::vector<MultiDimensionalPool>, objRegistry);
  // Objects the pool made: all at level load, never during play (the firefight checks it).
  WF_STATE(int, createdObjects) = 0;
  WF_STATE(int, handedOut) = 0;

  // The level's pool, or null.
  static TeskObjectPool* instance();

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  // The next object of entry objRegIndex, switched on at the pose; null (logged once per entry)
  // when the entry holds nothing.
  SceneObject* SpawnPooledObj(int objRegIndex, Vec3 spawnPosition, Quat spawnRotation);
  // Puts obj back under the pool, switched off.
  SceneObject* RecyclePooledObj(int objRegIndex, SceneObject& obj);
  // Returns obj to whichever entry holds it; false when the pool does not own it.
  bool recycle(SceneObject& obj);
  int entryCount() const { return static_cast<int>(objRegistry.size()); }

 private:
  void fill();
  bool filled_ = false;
  std::vector<bool> reportedEmpty_;
  bool reportedUnknown_ = false;
};

// A pooled sound emitter: plays one clip and switches its object off when the clip has ended.
class TempAudioTimer : public Component {
 public:
  WF_COMPONENT(TempAudioTimer);
  WF_STATE(Handle<AudioSource>, aSource);
  WF_STATE(ObjectHandle, obj);
  // Game time at which the emitter switches itself off; negative while idle.
  WF_STATE(double, deactivateTime) = -1;

  void onCreate() override;
  void onUpdate() override;
  // Switches the emitter off after this many seconds of game time. A deadline checked each
  // frame rather than a routine: emitters are taken on every impact, and a routine's frame would
  // be an allocation per shot.
  void DeactivateTimer(double seconds);
};

// One-shot sounds at a point through the pool's emitters (pool index 0).
struct PlayAudioAtPos {
  // Plays clip once at pos; the emitter's source, or null when there is no clip (logged once).
  // Without a pool (tools, bare test scenes) the sound still plays, on a server source.
  static AudioSource* PlayClipAt(const SoundRef& clip, Vec3 pos, float vol, float blend = 1,
                                 float pitch = 1, float minDist = 1, float maxDist = 500);
};

}  // namespace wf

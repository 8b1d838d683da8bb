/*
 * Builds a fixed set of scene objects for each pool entry once, then lends them out in rotation,
 * so a spawn moves and switches on something that already exists. The filling happens at the
 * pool's start or at the first spawn request, whichever comes first. No slot is ever marked free:
 * a cursor per entry decides what goes out next, and a return just puts the object back under the
 * pool, switched off. The positional sounds sit on top of this: they borrow an emitter from entry
 * 0, set up its source and arm a timer that switches it off again.
 */
#include "combat/object_pool.h"

#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {
namespace {

Handle<TeskObjectPool> gInstance;

// Pairs each collider found under obj with the first collider on the player, so one call covers
// objects built of several parts. A null player, or one without a collider, leaves obj unchanged.
void ignorePlayer(SceneObject& obj, SceneObject* player) {
  if (!player) return;
  Collider* capsule = player->getComponent<Collider>();
  if (!capsule) return;
  // Kept between spawns: a pooled object taken again allocates nothing.
  static std::vector<Collider*> colliders;
  // The static buffer still holds the pointers of the previous call, which belong to another
  // object.
  colliders.clear();
  obj.getComponentsInChildren(colliders, true);
  for (Collider* c : colliders)
    Physics::ignoreCollision(*c, *capsule);
}

}  // namespace

// ---- MultiDimensionalPool ------------------------------------------------------------------

bool FieldCodec<MultiDimensionalPool>::read(const Json& j, MultiDimensionalPool& out,
                                            ReadContext& ctx, const FieldInfo& f) {
  if (!j.is_object()) {
    ctx.error("expected a pool entry {\"prefab\", \"poolSize\", \"ignorePlayerCollision\"}");
    return false;
  }
  // Collects failure over the whole entry: the reads stand left of "&& ok", so they still run
  // after an earlier key failed, and one load reports several mistakes.
  bool ok = true;
  for (const auto& [key, value] : j.items()) {
    if (key == "prefab") {
      ok = FieldCodec<TemplateRef>::read(value, out.prefab, ctx, f) && ok;
    } else if (key == "poolSize") {
      double n = 0;
      // The range is tested before the cast, so the cast cannot overflow. 8 passes; 2.5 is cut to
      // 2, no longer equals n, and is refused.
      if (readNumber(value, n, ctx, f) && n >= 0 && n <= 4096 && n == static_cast<int>(n)) {
        out.poolSize = static_cast<int>(n);
      } else {
        if (value.is_number()) ctx.error("poolSize must be a whole number in [0, 4096]");
        ok = false;
      }
    } else if (key == "ignorePlayerCollision") {
      ok = FieldCodec<bool>::read(value, out.ignorePlayerCollision, ctx, f) && ok;
    } else {
      // The run-time keys that write() adds, nextActive and pooledObjs, end up here too, so a
      // dumped entry is not valid content.
      ctx.error("unknown pool entry key \"" + key + "\"");
      ok = false;
    }
  }
  return ok;
}

Json FieldCodec<MultiDimensionalPool>::write(const MultiDimensionalPool& v) {
  return Json{{"prefab", FieldCodec<TemplateRef>::write(v.prefab)},
              {"poolSize", v.poolSize},
              {"nextActive", v.nextActive},
              {"ignorePlayerCollision", v.ignorePlayerCollision},
              {"pooledObjs", FieldCodec<std::vector<ObjectHandle>>::write(v.pooledObjs)}};
}

// ---- TeskObjectPool ------------------------------------------------------------------------

TeskObjectPool* TeskObjectPool::instance() {
  return gInstance.get();
}

void TeskObjectPool::onCreate() {
  gInstance = Handle<TeskObjectPool>(*this);
}

void TeskObjectPool::onDestroy() {
  // A newer pool may have registered itself before this one is destroyed; its registration must
  // survive.
  if (gInstance.get() == this) gInstance = {};
}

void TeskObjectPool::onStart() {
  fill();
}

void TeskObjectPool::fill() {
  if (filled_) return;
  // Set before the work, so a spawn request made while the objects are being created returns from
  // fill() at once instead of filling again.
  filled_ = true;
  // Sized once, here. SpawnPooledObj indexes it with the same index as objRegistry, so the list
  // must not grow after this point.
  reportedEmpty_.assign(objRegistry.size(), false);
  FPSPlayer* player = playerThroughCamera(world());
  if (player) FPSWalkerCapsule = player->object().handle();
  Vec3 pos = transform().position();
  Quat rot = transform().rotation();
  for (MultiDimensionalPool& entry : objRegistry) {
    entry.pooledObjs.clear();
    entry.pooledObjs.reserve(static_cast<size_t>(entry.poolSize));
    entry.nextActive = 0;
    // An entry without a prefab stays in the list, empty, so the indices of the entries after it
    // do not shift.
    if (entry.prefab.empty()) continue;
    for (int i = 0; i < entry.poolSize; ++i) {
      ObjectHandle h = world().instantiate(entry.prefab, pos, rot, &object());
      SceneObject* obj = h.get();
      if (!obj) break;  // the template failed (logged); the entry keeps what it has
      ++createdObjects;
      if (entry.ignorePlayerCollision) ignorePlayer(*obj, FPSWalkerCapsule.get());
      obj->setActive(false);
      entry.pooledObjs.push_back(h);
    }
  }
}

SceneObject* TeskObjectPool::SpawnPooledObj(int objRegIndex, Vec3 spawnPosition,
                                            Quat spawnRotation) {
  // Anything asked for before the pool's own start (another start hook of the level) still
  // finds the objects: they are made on the first request, which is still level load.
  fill();
  bool known = objRegIndex >= 0 && objRegIndex < entryCount();
  MultiDimensionalPool* entry = known ? &objRegistry[static_cast<size_t>(objRegIndex)] : nullptr;
  // An empty entry has its own reported flag; out-of-range indices have no slot to keep one in, so
  // they share reportedUnknown_ and just the first of them is logged.
  if (!entry || entry->pooledObjs.empty()) {
    if (known && reportedEmpty_[static_cast<size_t>(objRegIndex)]) return nullptr;
    if (known) reportedEmpty_[static_cast<size_t>(objRegIndex)] = true;
    if (!known && reportedUnknown_) return nullptr;
    if (!known) reportedUnknown_ = true;
    log::info("TeskObjectPool: pool index " + std::to_string(objRegIndex) +
              " holds no objects; nothing was spawned");
    return nullptr;
  }
  if (entry->nextActive >= static_cast<int>(entry->pooledObjs.size())) entry->nextActive = 0;
  SceneObject* obj = entry->pooledObjs[static_cast<size_t>(entry->nextActive)].get();
  // With three objects the requests get 0, 1, 2, then 0 again, even if that one is still in use.
  entry->nextActive = entry->nextActive + 1 >= static_cast<int>(entry->pooledObjs.size())
                          ? 0
                          : entry->nextActive + 1;
  // The cursor has already moved on, so a dead slot costs this request but does not block the
  // next.
  if (!obj) return nullptr;  // destroyed by level logic; its slot stays empty
  ++handedOut;
  // Taken again while in use elsewhere: it comes back to the pool before it is handed out.
  if (obj->transform().parent() != &object()) obj->transform().setParent(&object());
  // An object still in use is switched off first, so that the next line is a real change from off
  // to on.
  if (obj->activeSelf()) obj->setActive(false);
  obj->setActive(true);
  obj->transform().setPositionAndRotation(spawnPosition, spawnRotation);
  if (entry->ignorePlayerCollision) ignorePlayer(*obj, FPSWalkerCapsule.get());
  return obj;
}

// Leaves nextActive alone: a returned object waits for its turn in the rotation.
SceneObject* TeskObjectPool::RecyclePooledObj(int objRegIndex, SceneObject& obj) {
  (void)objRegIndex;  // the object knows where it belongs: it is a child of this pool
  obj.transform().setParent(&object());
  obj.setActive(false);
  return &obj;
}

// Searches the entries one by one, comparing resolved pointers; a destroyed object's handle gives
// null and cannot match obj.
bool TeskObjectPool::recycle(SceneObject& obj) {
  for (int i = 0; i < entryCount(); ++i) {
    for (const ObjectHandle& h : objRegistry[static_cast<size_t>(i)].pooledObjs) {
      if (h.get() == &obj) {
        RecyclePooledObj(i, obj);
        return true;
      }
    }
  }
  return false;
}

// ---- TempAudioTimer ------------------------------------------------------------------------

void TempAudioTimer::onCreate() {
  obj = object().handle();
  aSource = Handle<AudioSource>(getComponent<AudioSource>());
}

void TempAudioTimer::DeactivateTimer(double seconds) {
  // Overwrites an earlier deadline, so an emitter taken again in mid-clip runs for the new clip's
  // time.
  deactivateTime = world().clock().time + seconds;
}

void TempAudioTimer::onUpdate() {
  if (deactivateTime < 0 || world().clock().time < deactivateTime) return;
  // Back to idle before switching off; otherwise the old deadline would switch the emitter off
  // again on its next use.
  deactivateTime = -1;
  object().setActive(false);
}

// ---- PlayAudioAtPos ------------------------------------------------------------------------

AudioSource* PlayAudioAtPos::PlayClipAt(const SoundRef& clip, Vec3 pos, float vol, float blend,
                                        float pitch, float minDist, float maxDist) {
  if (clip.empty()) {
    static bool reported = false;
    if (!reported) log::info("PlayAudioAtPos: PlayClipAt was given no clip; nothing plays");
    reported = true;
    return nullptr;
  }
  TeskObjectPool* pool = TeskObjectPool::instance();
  // Here null does not mean silence: the sound plays, but blend, pitch and the distances are not
  // passed on.
  if (!pool) {
    AudioSource::playClipAtPoint(clip, pos, vol);
    return nullptr;
  }
  // Entry 0 must hold objects with a TempAudioTimer that found an AudioSource in its onCreate;
  // otherwise nothing plays.
  SceneObject* emitter = pool->SpawnPooledObj(0, pos, Quat{});
  TempAudioTimer* timer = emitter ? emitter->getComponent<TempAudioTimer>() : nullptr;
  AudioSource* source = timer ? timer->aSource.get() : nullptr;
  if (!source) return nullptr;
  source->setClip(clip);
  source->spatialBlend = blend;
  source->minDistance = minDist;
  source->maxDistance = maxDist;
  source->volume = vol;
  source->pitch = pitch;
  source->play();
  double length = 0;
  if (AudioSystem* audio = AudioSystem::current()) {
    ClipId id = audio->clip(clip);
    length = audio->server().clipLength(id);
  }
  // A silent run has no clip lengths: the emitter still goes back after a moment.
  if (length <= 0) length = 0.5;
  timer->DeactivateTimer(length);
  return source;
}

}  // namespace wf

/*
 * Connects sound components to the audio server of the running AudioSystem. An AudioSource owns
 * one server source, made when first needed, and its calls act on that source and then copy the
 * play state back into its own fields. Live components are listed in two registries, filled in
 * onCreate and emptied by the destructors. The server may be absent, so calls look it up afresh
 * each time, and the designer fields keep their values for a source made later.
 */
#include "engine/audio/audio_components.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav.h"
#include "engine/content/content_library.h"

namespace wf {
namespace {

// Weak handles, each removed by its component's destructor, so a quiet teardown (which runs no
// hooks) leaves nothing behind either.
std::vector<Handle<AudioSource>>& sourceRegistry() {
  static std::vector<Handle<AudioSource>> sources;
  return sources;
}
std::vector<Handle<AudioListener>>& listenerRegistry() {
  static std::vector<Handle<AudioListener>> listeners;
  return listeners;
}
// Held outside any listener or server, so it outlives both.
float g_listenerVolume = 1.0f;

template <class T>
void unregister(std::vector<Handle<T>>& registry, SlotId id) {
  // Matches by id without resolving the handle, as this runs while the component is being
  // destroyed.
  std::erase_if(registry, [&](const Handle<T>& h) { return h.id() == id; });
}

float clampUnit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

AudioServer* audioServer() {
  AudioSystem* system = AudioSystem::current();
  return system ? &system->server() : nullptr;
}

double audioClock() {
  AudioServer* server = audioServer();
  return server ? server->audioClock() : 0.0;
}

const std::vector<Handle<AudioSource>>& liveAudioSources() {
  return sourceRegistry();
}

// ---- AudioSource -----------------------------------------------------------------------------

AudioSource::~AudioSource() {
  // Needed here as well as in onDestroy, because a teardown without hooks would otherwise leave
  // the server source behind.
  release();
  unregister(sourceRegistry(), id());
}

void AudioSource::onCreate() {
  sourceRegistry().push_back(Handle<AudioSource>(*this));
  ensureSource();
}

void AudioSource::onEnable() {
  // Runs on each enable, so switching the object off and on starts the clip from the beginning
  // again.
  if (playOnAwake) play();
}

// Like every engine a designer knows: a switched-off sound is silent, not paused.
void AudioSource::onDisable() {
  stop();
}

void AudioSource::onDestroy() {
  release();
}

bool AudioSource::ensureSource() {
  AudioServer* server = audioServer();
  if (!server) return false;
  // An id the present server does not recognise is replaced by a new source built from the fields.
  // AudioSystem::current() cannot be null here, since the server came from it.
  if (server->isValid(source_)) return true;
  source_ = server->createSource(currentSettings(AudioSystem::current()->clip(clip)));
  return static_cast<bool>(source_);
}

SourceSettings AudioSource::currentSettings(ClipId clipId) const {
  SourceSettings s;
  s.clip = clipId;
  s.loop = loop;
  s.volume = volume;
  s.pitch = pitch;
  s.spatialBlend = spatialBlend;
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  s.rollOff = rolloff == 1 ? RollOff::Linear : RollOff::Logarithmic;
  s.position = transform().position();
  return s;
}

void AudioSource::release() {
  if (AudioServer* server = audioServer()) server->destroySource(source_);
  // Clearing the id lets release() run again from the destructor, and lets ensureSource() make a
  // new source.
  source_ = {};
  playing_ = false;
  time_ = 0;
}

void AudioSource::pushToServer(AudioServer& server) {
  // Sends the fields but hands back the clip the server already has. A clip field written directly
  // is therefore not picked up here; setClip has to pass it on.
  server.applySettings(source_, currentSettings(server.settings(source_).clip));
}

void AudioSource::pullFromServer(AudioServer& server) {
  playing_ = server.isPlaying(source_);
  time_ = server.playbackTime(source_);
}

void AudioSource::play() {
  // On an inactive object the request is dropped, not kept for later.
  if (!isActiveAndEnabled() || !ensureSource()) return;
  AudioServer& server = *audioServer();
  // The object may have moved since the last push, so the position is sent before the sound
  // starts.
  server.setPosition(source_, transform().position());
  server.play(source_);
  pullFromServer(server);
}

void AudioSource::playDelayed(double delaySeconds) {
  // At clock 12.5 a delay of 0.25 schedules 12.75; a negative delay counts as none. Without a
  // server the clock reads 0 and playScheduled returns early.
  playScheduled(audioClock() + std::max(0.0, delaySeconds));
}

void AudioSource::playScheduled(double audioClockTime) {
  if (!isActiveAndEnabled() || !ensureSource()) return;
  AudioServer& server = *audioServer();
  server.setPosition(source_, transform().position());
  server.playScheduled(source_, audioClockTime);
  pullFromServer(server);
}

void AudioSource::stop() {
  if (AudioServer* server = audioServer()) server->stop(source_);
  playing_ = false;
  time_ = 0;
}

void AudioSource::pause() {
  if (AudioServer* server = audioServer()) {
    server->pause(source_);
    pullFromServer(*server);
  }
}

void AudioSource::unPause() {
  if (AudioServer* server = audioServer()) {
    server->resume(source_);
    pullFromServer(*server);
  }
}

void AudioSource::playOneShot(const SoundRef& oneShot, float volumeScale) {
  if (!isActiveAndEnabled() || oneShot.empty() || !ensureSource()) return;
  AudioServer& server = *audioServer();
  server.setPosition(source_, transform().position());
  // Negative scales become 0, but there is no upper limit: a scale of 2 is passed on as it is.
  server.playOneShot(source_, AudioSystem::current()->clip(oneShot), std::max(0.0f, volumeScale));
  pullFromServer(server);
}

void AudioSource::playClipAtPoint(const SoundRef& sound, Vec3 position, float volumeScale) {
  if (AudioSystem* system = AudioSystem::current())
    system->playClipAt(sound, position, volumeScale);
}

bool AudioSource::isPlaying() const {
  // Asks the server instead of reading playing_, which is only as fresh as the last pull.
  AudioServer* server = audioServer();
  return server && server->isPlaying(source_);
}

bool AudioSource::isPaused() const {
  AudioServer* server = audioServer();
  return server && server->isPaused(source_);
}

double AudioSource::time() const {
  AudioServer* server = audioServer();
  return server ? server->playbackTime(source_) : 0.0;
}

void AudioSource::setClip(const SoundRef& newClip) {
  clip = newClip;
  // With no server source yet, storing the field is enough, because ensureSource() reads it when
  // it makes one.
  if (AudioServer* server = audioServer(); server && source_) {
    server->setClip(source_, AudioSystem::current()->clip(clip));
    pullFromServer(*server);
  }
}

void AudioSource::setLoop(bool value) {
  loop = value;
  if (AudioServer* server = audioServer()) server->setLoop(source_, loop);
}

void AudioSource::setVolume(float value) {
  volume = clampUnit(value);
  if (AudioServer* server = audioServer()) server->setVolume(source_, volume);
}

void AudioSource::setPitch(float value) {
  // Only the lower end is held; the field's range of 0 to 3 is not applied to calls from code.
  pitch = std::max(0.0f, value);
  if (AudioServer* server = audioServer()) server->setPitch(source_, pitch);
}

void AudioSource::setSpatialBlend(float value) {
  spatialBlend = clampUnit(value);
  if (AudioServer* server = audioServer()) server->setSpatialBlend(source_, spatialBlend);
}

// ---- AudioListener ---------------------------------------------------------------------------

AudioListener::~AudioListener() {
  unregister(listenerRegistry(), id());
}

void AudioListener::onCreate() {
  listenerRegistry().push_back(Handle<AudioListener>(*this));
}

float AudioListener::volume() {
  return g_listenerVolume;
}

void AudioListener::setVolume(float value) {
  g_listenerVolume = clampUnit(value);
  // Without a server the value is only stored.
  if (AudioServer* server = audioServer()) server->setListenerVolume(g_listenerVolume);
}

AudioListener* AudioListener::active() {
  for (const auto& h : listenerRegistry()) {
    AudioListener* l = h.get();
    // Handles that no longer resolve and disabled listeners are skipped, so switching off the
    // first listener hands over to the next one created.
    if (l && l->isActiveAndEnabled()) return l;
  }
  return nullptr;
}

// ---- registration ----------------------------------------------------------------------------

void registerAudioComponents() {
  ClassRegistry::global().add<AudioSource>();
  ClassRegistry::global().add<AudioListener>();
  // A sound named by content must decode, so a broken file stops the game at the content check
  // instead of playing silence.
  registerAssetChecker("sound", [](const std::filesystem::path& file) {
    std::string error;
    // An empty string means the file is good; otherwise the decoder's message is returned.
    return loadWav(file.string(), error) ? std::string() : error;
  });
}

}  // namespace wf

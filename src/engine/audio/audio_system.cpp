#include "engine/audio/audio_system.h"

#include <algorithm>
#include "engine/audio/audio_components.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace wf {
namespace {
AudioSystem* g_system = nullptr;
}  // namespace

AudioSystem::AudioSystem(World& world, AudioSystemOptions options)
    : world_(world), options_(std::move(options)) {
  AudioReport report = options_.report;
  if (!report) report = [](const std::string& line) { log::info("audio: " + line); };
  server_ = createAudioServer(options_.wantDevice, report);
  // Someone at a window run is listening: say once, plainly, why nothing sounds.
  if (options_.wantDevice && std::string_view(server_->backendName()) == "silent" &&
      !options_.report)
    log::notice("no audio device: sound is off");
  server_->setListenerVolume(AudioListener::volume());
  g_system = this;
}

AudioSystem::~AudioSystem() {
  // Sources that outlive the server must not keep ids into it.
  for (const auto& h : liveAudioSources()) {
    if (AudioSource* s = h.get()) {
      s->source_ = {};
      s->playing_ = false;
    }
  }
  if (g_system == this) g_system = nullptr;
}

AudioSystem* AudioSystem::current() {
  return g_system;
}

ClipId AudioSystem::clip(std::string_view path) {
  if (path.empty()) return {};
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  std::filesystem::path file = options_.resolvePath ? options_.resolvePath(path) : path;
  std::string error;
  ClipId id = server_->loadClip(file.string(), error);
  if (!id) log::error("audio: " + error);
  clips_.emplace(std::string(path), id);
  return id;
}

SourceId AudioSystem::playClipAt(const SoundRef& clipRef, Vec3 position, float volume) {
  ClipId id = clip(clipRef);
  if (!id) return {};
  return server_->playClipAt(id, position, std::clamp(volume, 0.0f, 1.0f));
}

// The render hook rather than afterFrame: it runs after late updates, so the listener has the
// camera pose the frame is drawn with, and before the end-of-frame destroys and scene loads, so a
// scene that has just been loaded gets its first clock step with its own first frame, not ahead.
void AudioSystem::render() {
  sync(world_.clock().unscaledDeltaTime);
}

void AudioSystem::sync(double realDt) {
  if (AudioListener* listener = AudioListener::active()) {
    server_->setListenerPose(listener->transform().position(), listener->transform().rotation());
  }
  const auto& sources = liveAudioSources();
  for (const auto& h : sources) {
    AudioSource* s = h.get();
    if (s && s->source_ && s->isActiveAndEnabled()) s->pushToServer(*server_);
  }
  server_->update(realDt);
  for (const auto& h : sources) {
    if (AudioSource* s = h.get(); s && s->source_) s->pullFromServer(*server_);
  }
}

}  // namespace wf

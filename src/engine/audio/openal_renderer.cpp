// OpenAL Soft output. Every voice is a source relative to a listener that never moves: the server
// works out gains and listener-local directions itself, so distance fading is identical with and
// without a device, and OpenAL's own distance model and Doppler shift stay off.
#include <AL/al.h>
#include <AL/alc.h>
// The device clock extension is OpenAL Soft's; the browser's OpenAL has neither it nor its header,
// and the mixer then keeps time by the frames as it does when the extension is missing.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define WF_AL_DEVICE_CLOCK 1
#endif

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/audio/voice_renderer.h"

namespace wf {

namespace {

// Enough for every gun, footstep and impact of a busy fight; OpenAL Soft mixes 256 by default.
constexpr std::size_t kMaxVoices = 96;

struct DeviceCloser {
  void operator()(ALCdevice* d) const { alcCloseDevice(d); }
};
struct ContextDestroyer {
  void operator()(ALCcontext* c) const {
    if (alcGetCurrentContext() == c) alcMakeContextCurrent(nullptr);
    alcDestroyContext(c);
  }
};

class OpenAlRenderer final : public VoiceRenderer {
 public:
  OpenAlRenderer(std::unique_ptr<ALCdevice, DeviceCloser> device,
                 std::unique_ptr<ALCcontext, ContextDestroyer> context)
      : device_(std::move(device)), context_(std::move(context)) {
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
#ifdef WF_AL_DEVICE_CLOCK
    if (alcIsExtensionPresent(device_.get(), "ALC_SOFT_device_clock")) {
      getClock_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
          alcGetProcAddress(device_.get(), "alcGetInteger64vSOFT"));
    }
#endif
  }

  ~OpenAlRenderer() override {
    for (Voice& v : voices_) {
      alSourceStop(v.source);
      alDeleteSources(1, &v.source);
    }
    for (ALuint b : buffers_) {
      if (b != 0) alDeleteBuffers(1, &b);
    }
  }

  bool hasDevice() const override {
    return true;
  }
  const char* name() const override {
    return "openal";
  }

  void addClip(std::uint32_t slot, const ClipData& clip) override {
    if (slot >= buffers_.size()) buffers_.resize(slot + 1, 0);
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return;  // the clip stays silent; timing is unaffected
    ALenum format = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.samples.data(),
                 static_cast<ALsizei>(clip.samples.size() * sizeof(std::int16_t)), clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      buffer = 0;
    }
    buffers_[slot] = buffer;
  }

  void removeClip(std::uint32_t slot) override {
    if (slot >= buffers_.size() || buffers_[slot] == 0) return;
    // Voices still playing out their tail hold the buffer; OpenAL refuses to delete it then.
    for (Voice& v : voices_) {
      if (v.buffer == buffers_[slot]) release(v);
    }
    alDeleteBuffers(1, &buffers_[slot]);
    buffers_[slot] = 0;
  }

  int startVoice(std::uint32_t clipSlot, double offsetSeconds, const VoiceParams& params) override {
    if (clipSlot >= buffers_.size() || buffers_[clipSlot] == 0) return -1;
    int index = freeVoice();
    if (index < 0) return -1;
    Voice& v = voices_[static_cast<std::size_t>(index)];
    v.busy = true;
    v.draining = false;
    v.buffer = buffers_[clipSlot];
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    apply(v, params);
    if (offsetSeconds > 0.0)
      alSourcef(v.source, AL_SEC_OFFSET, static_cast<ALfloat>(offsetSeconds));
    alSourcePlay(v.source);
    return index;
  }

  void setVoice(int voice, const VoiceParams& params) override {
    if (Voice* v = get(voice)) apply(*v, params);
  }
  void pauseVoice(int voice) override {
    if (Voice* v = get(voice)) alSourcePause(v->source);
  }
  void resumeVoice(int voice) override {
    if (Voice* v = get(voice)) alSourcePlay(v->source);
  }

  void endVoice(int voice, bool cut) override {
    Voice* v = get(voice);
    if (!v) return;
    if (cut) {
      release(*v);
    } else {
      alSourcei(v->source, AL_LOOPING, AL_FALSE);
      v->draining = true;
    }
  }

  bool voiceFinished(int voice) override {
    Voice* v = get(voice);
    return !v || state(*v) == AL_STOPPED;
  }

  std::optional<double> clockSeconds() override {
#ifdef WF_AL_DEVICE_CLOCK
    if (!getClock_) return std::nullopt;
    ALCint64SOFT ns = 0;
    getClock_(device_.get(), ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return static_cast<double>(ns) * 1e-9;
#else
    return std::nullopt;
#endif
  }

  void beginFrame() override {
    for (Voice& v : voices_) {
      if (v.busy && v.draining && state(v) != AL_PLAYING) release(v);
    }
  }

 private:
  struct Voice {
    ALuint source = 0;
    ALuint buffer = 0;
    bool busy = false;
    bool draining = false;  // ended by the server, playing out its last samples
  };

  Voice* get(int voice) {
    if (voice < 0 || static_cast<std::size_t>(voice) >= voices_.size()) return nullptr;
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    return v.busy && !v.draining ? &v : nullptr;
  }

  static ALint state(const Voice& v) {
    ALint s = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &s);
    return s;
  }

  static void release(Voice& v) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.busy = false;
    v.draining = false;
    v.buffer = 0;
  }

  static void apply(const Voice& v, const VoiceParams& p) {
    alSourcef(v.source, AL_GAIN, p.gain);
    // Pitch 0 is a pause on the server side; OpenAL keeps the last real pitch meanwhile.
    if (p.pitch > 0.0f) alSourcef(v.source, AL_PITCH, p.pitch);
    alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // Our axes have z forward, OpenAL's listener looks down -z.
    alSource3f(v.source, AL_POSITION, p.direction.x, p.direction.y, -p.direction.z);
  }

  int freeVoice() {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
      if (!voices_[i].busy) return static_cast<int>(i);
    }
    if (voices_.size() >= kMaxVoices) return -1;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return -1;
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    voices_.push_back({source});
    return static_cast<int>(voices_.size() - 1);
  }

  std::unique_ptr<ALCdevice, DeviceCloser> device_;
  std::unique_ptr<ALCcontext, ContextDestroyer> context_;
#ifdef WF_AL_DEVICE_CLOCK
  LPALCGETINTEGER64VSOFT getClock_ = nullptr;
#endif
  std::vector<ALuint> buffers_;  // by clip slot; 0 = none
  std::vector<Voice> voices_;
};

}  // namespace

namespace {

// Whether any sound output could answer: a sound server's socket or a sound card's playback
// device. Without one, asking OpenAL only fills the terminal with its and ALSA's failed probes.
bool soundOutputMayExist() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* server : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "ALSOFT_DRIVERS"}) {
    if (const char* v = std::getenv(server); v && *v) return true;
  }
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    for (const char* socket : {"pulse/native", "pipewire-0"}) {
      if (fs::exists(fs::path(run) / socket, ec)) return true;
    }
  }
  for (const auto& e : fs::directory_iterator("/dev/snd", ec)) {
    if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<VoiceRenderer> openOpenAlRenderer(std::string& whyNot) {
  if (!soundOutputMayExist()) {
    whyNot = "no sound card or sound server";
    return nullptr;
  }
  // OpenAL's own log lines go to the terminal unless asked otherwise; the game reports instead.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  std::unique_ptr<ALCdevice, DeviceCloser> device(alcOpenDevice(nullptr));
  if (!device) {
    whyNot = "no output device could be opened";
    return nullptr;
  }
  std::unique_ptr<ALCcontext, ContextDestroyer> context(alcCreateContext(device.get(), nullptr));
  if (!context || !alcMakeContextCurrent(context.get())) {
    whyNot = "the device refused a context";
    return nullptr;
  }
  return std::make_unique<OpenAlRenderer>(std::move(device), std::move(context));
}

}  // namespace wf

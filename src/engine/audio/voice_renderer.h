// What the audio server asks of an output device: buffers for clips and voices that play them.
// The server decides every start, pause and end; a renderer only makes them heard. The silent
// renderer refuses every voice, which leaves the server's model running on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/wav.h"
#include "engine/core/math.h"

namespace wf {

struct VoiceParams {
  float gain = 1.0f;   // final gain, distance and listener volume included
  float pitch = 1.0f;  // > 0 (pitch 0 is a pause, handled by the server)
  bool loop = false;
  // Listener-local direction (x right, y up, z forward); zero plays centred, without direction.
  Vec3 direction;
};

class VoiceRenderer {
 public:
  virtual ~VoiceRenderer() = default;

  virtual bool hasDevice() const = 0;
  virtual const char* name() const = 0;

  virtual void addClip(std::uint32_t slot, const ClipData& clip) = 0;
  virtual void removeClip(std::uint32_t slot) = 0;

  // A voice handle >= 0, or -1 when nothing can sound now (no device, every voice busy).
  virtual int startVoice(std::uint32_t clipSlot, double offsetSeconds,
                         const VoiceParams& params) = 0;
  virtual void setVoice(int voice, const VoiceParams& params) = 0;
  virtual void pauseVoice(int voice) = 0;
  virtual void resumeVoice(int voice) = 0;
  // `cut`: silence it now (stop, restart); otherwise the voice may play out its last samples.
  virtual void endVoice(int voice, bool cut) = 0;
  // The device stopped the voice on its own.
  virtual bool voiceFinished(int voice) = 0;

  // Seconds of the device's output clock, when the device has one.
  virtual std::optional<double> clockSeconds() = 0;
  // Called at the start of every server update.
  virtual void beginFrame() = 0;
};

std::unique_ptr<VoiceRenderer> makeSilentRenderer();
// Nothing when no device opens; `whyNot` then says why.
std::unique_ptr<VoiceRenderer> openOpenAlRenderer(std::string& whyNot);

}  // namespace wf

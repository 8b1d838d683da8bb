// Cost of one audio frame on the silent backend: every source's play heads, schedules, gains and
// directions, as a busy fight would have them.
#include <benchmark/benchmark.h>

#include "engine/audio/audio_server.h"

namespace {

void AudioUpdate(benchmark::State& state) {
  auto audio = wf::createSilentAudioServer();
  wf::ClipData data;
  data.samples.assign(22050, 0);
  wf::ClipId clip = audio->addClip(data);
  auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    wf::SourceId s = audio->createSource({.clip = clip,
                                          .loop = i % 2 == 0,
                                          .spatialBlend = 1.0f,
                                          .position = {static_cast<float>(i), 0, 5}});
    audio->play(s);
    audio->playOneShot(s, clip, 0.5f);
  }
  for (auto _ : state) {
    audio->setListenerPose({0, 1.7f, 0}, wf::Quat::euler({0, 30, 0}));
    audio->update(1.0 / 60.0);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AudioUpdate)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();

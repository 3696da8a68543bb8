// Sound synthesis benchmarks, at 44.1 kHz on one thread:
//   MusicWhole     the music loop synthesised whole onto float tracks and rounded (what a build without
//                  threads does: some 11 MB of floats alive at once)
//   MusicInBlocks  the same clip made two seconds at a time, twice over, straight into its 16-bit samples
//                  (what the bank's workers do: a block of floats alive at once)
//   EveryClip      every clip of the game as the bank makes it
#include "platform/audio/ClipSource.h"
#include "sound/GameSounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kRate = 44100;

int musicIndex() {
    const auto& names = sound::gameClips().clipNames();
    return static_cast<int>(std::find(names.begin(), names.end(), std::string("music")) - names.begin());
}

void MusicWhole(benchmark::State& state) {
    const cw::ClipSource& source = sound::gameClips();
    const int music = musicIndex();
    for (auto _ : state) {
        cw::Samples16 clip = cw::quantise16(source.render(music, kRate));
        benchmark::DoNotOptimize(clip.samples.data());
    }
}
BENCHMARK(MusicWhole)->Unit(benchmark::kMillisecond);

void MusicInBlocks(benchmark::State& state) {
    const cw::ClipSource& source = sound::gameClips();
    const int music = musicIndex();
    for (auto _ : state) {
        cw::Samples16 clip = source.render16(music, kRate);
        benchmark::DoNotOptimize(clip.samples.data());
    }
}
BENCHMARK(MusicInBlocks)->Unit(benchmark::kMillisecond);

void EveryClip(benchmark::State& state) {
    const cw::ClipSource& source = sound::gameClips();
    const int count = static_cast<int>(source.clipNames().size());
    for (auto _ : state)
        for (int i = 0; i < count; ++i) {
            cw::Samples16 clip = source.render16(i, kRate);
            benchmark::DoNotOptimize(clip.samples.data());
        }
}
BENCHMARK(EveryClip)->Unit(benchmark::kMillisecond);

} // namespace

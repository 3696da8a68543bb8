// sounddump — writes the game's synthesised clips to 16-bit mono WAV files, to listen to them or measure
// them with other tools, and prints how long each took to synthesise with its peak and RMS level.
//
//   sounddump [--rate HZ] [--out DIR] [--list] [all | NAME...]
//
// With no names (or "all") every clip is written. Files are named NAME.wav in DIR (default: current folder).
// A clip the game streams as it plays (the music) is written as its stream makes it, read through the ring
// the mixer reads.
#include "platform/audio/SoundBank.h"
#include "sound/GameSounds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

void put32(std::ofstream& f, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    f.write(b, 4);
}

// Little-endian RIFF/WAVE, PCM, one channel, 16 bits.
bool writeWav(const std::string& path, const cw::AudioClip& clip) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
    f.write("RIFF", 4);
    put32(f, 36 + dataBytes);
    f.write("WAVE", 4);
    f.write("fmt ", 4);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 1); // mono
    put32(f, rate);
    put32(f, rate * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    for (float s : clip.floats()) {
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return static_cast<bool>(f);
}

int usage() {
    std::fprintf(stderr, "usage: sounddump [--rate HZ] [--out DIR] [--list] [all | NAME...]\n");
    return 2;
}

// One time round a streamed clip, read a block at a time through its ring as the mixer would.
std::shared_ptr<const cw::AudioClip> streamedClip(const cw::ClipSource& source, int index, int rate) {
    std::unique_ptr<cw::ClipStream> stream = source.stream(index, rate);
    if (!stream) return nullptr;
    const int frames = source.frameCount(index, rate);
    cw::StreamRing ring(std::move(stream), frames);
    auto clip = std::make_shared<cw::AudioClip>();
    clip->name = source.clipNames()[static_cast<std::size_t>(index)];
    clip->sampleRate = rate;
    clip->scale = ring.scale();
    clip->samples.resize(static_cast<std::size_t>(frames));
    const std::uint32_t reading = ring.restart();
    const auto block = static_cast<std::size_t>(ring.blockFrames());
    for (std::size_t from = 0; from < clip->samples.size(); from += block) {
        ring.readingAt(reading, 0, from);
        ring.fill();
        const cw::StreamRing::Reader reader(ring, reading);
        for (std::size_t f = from; f < std::min(from + block, clip->samples.size()); ++f)
            clip->samples[f] = reader.at(0, f);
    }
    return clip;
}

} // namespace

int main(int argc, char** argv) {
    int rate = 44100;
    std::string outDir = ".";
    bool list = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc) {
            rate = std::atoi(argv[++i]);
            if (rate < 8000) return usage();
        } else if (a == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (a == "--list") {
            list = true;
        } else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) {
            return usage();
        } else if (a != "all") {
            names.push_back(a);
        }
    }

    cw::SoundBank bank(sound::gameClips(), rate);
    if (list) {
        for (const std::string& n : bank.clipNames())
            std::printf("%-16s %7.3f s%s\n", n.c_str(), bank.clipDuration(n),
                        bank.isLoopable(n) ? "  loop" : "");
        return 0;
    }
    if (names.empty()) names = bank.clipNames();

    int failures = 0;
    double totalMs = 0.0;
    for (const std::string& n : names) {
        auto start = std::chrono::steady_clock::now();
        const auto& all = bank.clipNames();
        const auto at = std::find(all.begin(), all.end(), n);
        auto clip = at == all.end() ? nullptr
                                    : streamedClip(sound::gameClips(), static_cast<int>(at - all.begin()), rate);
        if (!clip) clip = bank.clip(n);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!clip) {
            std::fprintf(stderr, "unknown clip: %s\n", n.c_str());
            ++failures;
            continue;
        }
        totalMs += ms;
        float peak = 0.0f;
        double sq = 0.0;
        for (float s : clip->floats()) {
            peak = std::max(peak, std::abs(s));
            sq += static_cast<double>(s) * s;
        }
        double rms = clip->samples.empty() ? 0.0 : std::sqrt(sq / static_cast<double>(clip->samples.size()));
        std::string path = outDir + "/" + n + ".wav";
        if (!writeWav(path, *clip)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        std::printf("%-16s %7.3f s  peak %.3f  rms %.3f  %7.2f ms\n", n.c_str(), clip->duration(), peak, rms,
                    ms);
    }
    std::printf("synthesis total %.1f ms\n", totalMs);
    return failures == 0 ? 0 : 1;
}

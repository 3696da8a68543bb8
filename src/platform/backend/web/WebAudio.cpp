/*
 * Feeds the browser's audio output from the game's mixer. A user gesture builds an audio context
 * whose script node asks for each block through an exported C function, which finds the current
 * output through one file-wide pointer. The output mixes into a heap buffer as interleaved floats,
 * and the JavaScript splits them into two channels. The first block marks the output as running;
 * until then play() turns one-shot sounds away.
 */
#include "platform/backend/web/WebAudio.h"

#include "platform/audio/SoundBank.h"

#include <emscripten.h>

#include <cstring>

namespace {

cw::WebAudioOutput* g_output = nullptr;

// The JavaScript below keeps its own layout.
// clang-format off
// Installs the unlock listeners; the context and its node are made on the first gesture.
EM_JS(void, cw_audio_install, (), {
    var a = window.carwashAudio || (window.carwashAudio = {ctx: null, node: null, buffer: 0, frames: 0, blocks: 0});
    if (a.installed) return;
    a.installed = true;
    var events = ["touchend", "pointerup", "mousedown", "keydown", "click"];
    var unlock = function() {
        if (!a.ctx) {
            var Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            try {
                a.ctx = new Context({latencyHint: "interactive"});
            } catch (e) {
                return;
            }
            a.node = a.ctx.createScriptProcessor(2048, 0, 2);
            a.node.onaudioprocess = function(ev) {
                var out = ev.outputBuffer;
                var n = out.length;
                // The buffer is kept between blocks and replaced only by a larger one. A frame is
                // two 4-byte floats, so 2048 frames take 16384 bytes.
                if (n > a.frames) {
                    if (a.buffer) _free(a.buffer);
                    a.buffer = _malloc(n * 8);
                    a.frames = n;
                }
                _cw_web_audio_render(a.buffer, n, a.ctx.sampleRate | 0);
                a.blocks++;
                var left = out.getChannelData(0), right = out.getChannelData(1);
                // HEAPF32 is read after the render call because a heap that grows gets a new view.
                // Shifting by 2 turns the byte address into a float index.
                var heap = HEAPF32, base = a.buffer >> 2;
                for (var i = 0; i < n; ++i) {
                    left[i] = heap[base + 2 * i];
                    right[i] = heap[base + 2 * i + 1];
                }
            };
            a.node.connect(a.ctx.destination);
        }
        // resume() completes later, so the listeners stay until a gesture finds the context
        // already running.
        if (a.ctx.state !== "running") a.ctx.resume();
        else events.forEach(function(name) { window.removeEventListener(name, unlock, true); });
    };
    events.forEach(function(name) { window.addEventListener(name, unlock, true); });
});
// clang-format on

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void cw_web_audio_render(float* out, int frames, int rate) {
    if (g_output)
        g_output->render(out, frames, rate);
    else
        std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
}

namespace cw {

WebAudioOutput::WebAudioOutput(SoundBank& bank) : m_bank(bank) {
    g_output = this;
    cw_audio_install();
}

WebAudioOutput::~WebAudioOutput() {
    // An older output destroyed after a newer one was made must leave the newer one registered.
    if (g_output == this) g_output = nullptr;
}

int WebAudioOutput::play(const std::string& clip, float volume, bool loop) {
    if (!m_running && !loop) return 0; // 0 is no voice: the mixer ignores it
    return m_mixer.play(m_bank.clip(clip), volume, loop);
}

void WebAudioOutput::render(float* interleavedStereo, int frames, int rate) {
    m_running = true;
    m_mixer.mix(interleavedStereo, frames, rate);
}

} // namespace cw

// The speaker's synthesiser (hostkit/tone_synth.h) as a small wasm module of its own, for the
// page's audio worklet (tone_worklet.js): the page sounds exactly as the window does, from the
// same code, on the browser's audio thread.
//
// Sample positions cross as doubles, which hold every whole number a session reaches exactly
// and need no 64-bit integers at the JavaScript boundary.

#include <emscripten/em_macros.h>

#include <array>
#include <cstdint>
#include <memory>

#include "hostkit/tone_synth.h"

namespace {

// One render quantum of the Web Audio API.
constexpr std::size_t kBlockFrames = 128;

struct WorkletSynth {
  explicit WorkletSynth(double rateHz) : synth(rateHz) {}
  gs::ToneSynth synth;
  std::array<float, kBlockFrames> block{};
};

}  // namespace

extern "C" {

// The worklet owns the synthesiser for as long as it runs; nothing frees it.
EMSCRIPTEN_KEEPALIVE WorkletSynth* gs_tone_create(double rateHz) {
  return std::make_unique<WorkletSynth>(rateHz).release();
}

// Returns the start actually used: later than asked when the tone came too late.
EMSCRIPTEN_KEEPALIVE double gs_tone_schedule(WorkletSynth* s, float freqHz, double startSample,
                                             double endSample) {
  return static_cast<double>(s->synth.schedule(freqHz, static_cast<std::int64_t>(startSample),
                                               static_cast<std::int64_t>(endSample)));
}

// Moves the tones queued and not yet begun by `samples`, when the page's clock jumped.
EMSCRIPTEN_KEEPALIVE void gs_tone_shift(WorkletSynth* s, double samples) {
  s->synth.shiftQueued(static_cast<std::int64_t>(samples));
}

// Renders the next quantum and returns where it lies in the module's memory.
EMSCRIPTEN_KEEPALIVE float* gs_tone_render(WorkletSynth* s) {
  s->synth.render(s->block);
  return s->block.data();
}

}  // extern "C"

// The speaker on the browser's audio thread: our synthesiser (gravelsprint-tone.wasm, built
// from hostkit/tone_synth.cpp) renders every quantum. The page sends each tone as
// [frequency, start frame, end frame, shift] on the audio context's frame count, placed there
// by the clock the window uses too (hostkit/tone_clock.h); the wave runs on from one tone to
// the next exactly as in the window.
//
// The Pause key holds the sound as the window's pauses its device: {hold: true} stops the wave
// at the next quantum, where it stands, and {hold: false} goes on from there, so the rest of a
// tone sounds after the pause. While held the context's frames run on without the
// synthesiser's, so a tone placed on them after the pause lies as far past the held stretch.
// The worklet answers each hold with {held} once it applies, and a count of late tones now and
// then.
class ToneProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = options.processorOptions.module;
    // The module asks for nothing it uses: an exit it never takes and a note on memory growth.
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) {
      (imports[i.module] = imports[i.module] || {})[i.name] = () => 0;
    }
    this.wasm = new WebAssembly.Instance(module, imports).exports;
    if (this.wasm._initialize) this.wasm._initialize();
    this.synth = this.wasm.gs_tone_create(sampleRate);
    // The context frame of the synthesiser's sample 0, known at the first quantum.
    this.origin = -1;
    // Samples rendered, and where the last tone scheduled ends, both in the synthesiser's.
    this.rendered = 0;
    this.end = 0;
    this.waiting = [];
    this.late = 0;
    this.held = false;
    this.port.onmessage = (e) => {
      if (this.origin < 0) this.waiting.push(e.data);
      else this.take(e.data);
    };
  }

  take(message) {
    if (Array.isArray(message)) {
      this.schedule(message);
      return;
    }
    this.held = !!message.hold;
    this.port.postMessage({held: this.held});
  }

  schedule([freqHz, startFrame, endFrame, shiftFrames]) {
    if (shiftFrames) {
      // The page mapped its clock afresh: the tones already here move with it.
      this.wasm.gs_tone_shift(this.synth, shiftFrames);
      this.end += shiftFrames;
    }
    const start = startFrame - this.origin;
    const used = this.wasm.gs_tone_schedule(this.synth, freqHz, start, endFrame - this.origin);
    if (used > start) ++this.late;
    this.end = Math.max(this.end, used + endFrame - startFrame);
  }

  process(inputs, outputs) {
    if (this.origin < 0) {
      this.origin = currentFrame;
      this.waiting.forEach((m) => this.take(m));
      this.waiting = [];
    }
    const out = outputs[0][0];
    if (this.held) {
      out.fill(0);
      this.origin += out.length;
    } else if (this.rendered > this.end + 128) {
      // Silence long after the last tone's last edge needs no rendering: the output stays zero
      // and the synthesiser's samples move on with the context's frames.
      this.origin += out.length;
    } else {
      const at = this.wasm.gs_tone_render(this.synth);
      out.set(new Float32Array(this.wasm.memory.buffer, at, out.length));
      this.rendered += out.length;
    }
    if (this.late) {
      this.port.postMessage(this.late);
      this.late = 0;
    }
    return true;
  }
}

registerProcessor('gs-tone', ToneProcessor);

// The page's speaker worklet under node, sample for sample: the Pause key's hold silences it
// from the next quantum, and going on sounds the rest of the tone under way (and the tones
// queued after it) exactly as they would have sounded without the pause, only later by the
// held stretch. No browser and no clock: the worklet's quanta are rendered one by one.
//
// Usage: node tone_worklet_test.mjs TONE_WORKLET_JS GRAVELSPRINT_TONE_WASM

import {readFileSync} from 'node:fs';
import vm from 'node:vm';

const [workletFile, wasmFile] = process.argv.slice(2);
if (!workletFile || !wasmFile) {
  console.error('usage: node tone_worklet_test.mjs TONE_WORKLET_JS GRAVELSPRINT_TONE_WASM');
  process.exit(2);
}

const kRate = 48000;
const kQuantum = 128;
const results = [];
function check(name, ok, detail = '') {
  results.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
}
const wasm = await WebAssembly.compile(readFileSync(wasmFile));
const source = readFileSync(workletFile, 'utf8');

// The worklet in a scope of its own, as the browser's audio thread gives it: the processor
// class, registerProcessor, sampleRate and currentFrame.
function worklet() {
  let Processor = null;
  const scope = {
    sampleRate: kRate, currentFrame: 0, WebAssembly, Float32Array, Array, Math,
    AudioWorkletProcessor: class {
      constructor() {
        this.port = {onmessage: null, sent: [], postMessage(m) {
          this.sent.push(m);
        }};
      }
    },
    registerProcessor: (name, c) => {
      Processor = c;
    },
  };
  vm.createContext(scope);
  vm.runInContext(source, scope);
  const p = new Processor({processorOptions: {module: wasm}});
  const samples = [];
  return {
    samples,
    sent: p.port.sent,
    send: (message) => p.port.onmessage({data: message}),
    // Renders the quanta up to context frame `frame`.
    renderTo(frame) {
      while (scope.currentFrame < frame) {
        const block = new Float32Array(kQuantum);
        p.process([], [[block]]);
        scope.currentFrame += kQuantum;
        samples.push(...block);
      }
    },
  };
}

// A session's messages at context frames: [at, message]; tones as the page sends them.
function run(messages, endFrame) {
  const w = worklet();
  for (const [at, message] of messages) {
    w.renderTo(at);
    w.send(message);
  }
  w.renderTo(endFrame);
  return w;
}

const q = (n) => n * kQuantum;
const tone = (freqHz, start, end) => [freqHz, start, end, 0];
// Two tones back to back (the wave runs on from one to the other), the first 0.1 s long.
const kTones = [tone(440, q(4), q(4) + 4800), tone(660, q(4) + 4800, q(4) + 9600)];
const kEnd = q(150);
const sameSamples = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

const cases = [
  // [what, hold from, hold to (context frames), tones sent at 0]
  ['held inside the first tone', q(10), q(40), kTones],
  ['held on the edge between the two', q(41), q(45), kTones],
  ['held before the tones begin', q(1), q(3), kTones],
  ['held for one quantum', q(20), q(21), kTones],
];
for (const [what, from, to, tones] of cases) {
  const plain = run(tones.map((t) => [0, t]), kEnd);
  const held = run([...tones.map((t) => [0, t]), [from, {hold: true}], [to, {hold: false}]], kEnd);
  const heldFrames = to - from;
  const silent = held.samples.slice(from, to).every((v) => v === 0);
  const before = sameSamples(held.samples.slice(0, from), plain.samples.slice(0, from));
  const after = sameSamples(held.samples.slice(to), plain.samples.slice(from, kEnd - heldFrames));
  const sounding = plain.samples.slice(from, kEnd - heldFrames).some((v) => v !== 0);
  check(`pause ${what}: silent from the next quantum`, silent && before);
  check(`pause ${what}: the rest sounds after it, sample for sample`, after &&
      (sounding || from < q(4)));
  const told = held.sent.filter((m) => typeof m === 'object').map((m) => m.held);
  check(`pause ${what}: the worklet says when it holds and goes on`,
      told.join(' ') === 'true false', told.join(' '));
}

// A tone the page places after the pause, on the context's frames, sounds at those frames: the
// held stretch moved the synthesiser's own clock, not the context's.
{
  const later = tone(550, q(60), q(60) + 2400);
  const plain = run([[0, later]], kEnd);
  const held = run([[q(10), {hold: true}], [q(30), {hold: false}], [q(31), later]], kEnd);
  check('a tone placed after the pause sounds where it was placed',
      sameSamples(held.samples, plain.samples) && plain.samples.some((v) => v !== 0));
}

// Sent before the worklet's first quantum, a hold waits in order with the tones.
{
  const held = run([[0, kTones[0]], [0, {hold: true}]], q(20));
  check('a hold sent before the first quantum holds from it',
      held.samples.every((v) => v === 0) && held.sent.some((m) => m.held === true));
}

const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exitCode = failed || results.length === 0 ? 1 : 0;

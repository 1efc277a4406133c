// The page side of the web host: the canvas that shows the visible page, the speaker as
// WebAudio tones and the keyboard as a queue of presses. The game's timing rules all live in
// the C++ services; this file only shows, sounds and collects.
Module.gsPage = (function () {
  'use strict';

  const kWidth = 320;
  const kHeight = 200;
  // 320x200 filled a 4:3 screen, so the pixels are 20% taller than wide.
  const kAspect = 4 / 3;
  // The audio clock moves in steps of the device's buffer (about 10 ms here), so a tone is
  // scheduled this far past it: its start then always lies in audio not rendered yet.
  const kAudioLeadSeconds = 0.025;
  const kToneLogLength = 256;
  // The window's speaker plays at this level, and treats tones from this frequency up (or from
  // 0.45 of the sample rate, when that is lower) as silence.
  const kVolume = 0.25;
  const kCutoffHz = 20000;

  // What the page has done, for the browser test and the curious: pictures shown, the audio
  // state and the latest tones with their host and audio clock times.
  const status = {presents: 0, ended: false, audio: 'none', tones: []};

  // --- display ---------------------------------------------------------------------------
  let canvas = null;
  let view = null;
  let source = null;
  let sourceCtx = null;
  let image = null;
  let sharp = null;
  let sharpCtx = null;

  function setUpDisplay() {
    canvas = document.getElementById('screen');
    view = canvas.getContext('2d', {alpha: false});
    source = document.createElement('canvas');
    source.width = kWidth;
    source.height = kHeight;
    sourceCtx = source.getContext('2d');
    image = sourceCtx.createImageData(kWidth, kHeight);
    sharp = document.createElement('canvas');
    sharpCtx = sharp.getContext('2d', {alpha: false});
    layout();
    window.addEventListener('resize', () => {
      layout();
      draw();
    });
  }

  // The canvas covers the largest 4:3 area of the window, in device pixels. The picture is
  // first enlarged by whole numbers with nearest-neighbour, to at least that size, and then
  // filtered down to it: every source row and column comes out the same height and width,
  // with at most one blended device pixel at its edges, so the scrolling road does not shimmer
  // as an uneven nearest-neighbour stretch would make it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = Math.min(window.innerWidth, window.innerHeight * kAspect);
    const width = Math.max(kWidth, Math.round(cssWidth * ratio));
    const height = Math.max(kHeight, Math.round(width / kAspect));
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    sharp.width = kWidth * Math.ceil(width / kWidth);
    sharp.height = kHeight * Math.ceil(height / kHeight);
  }

  function draw() {
    if (!canvas || status.presents === 0) return;
    sharpCtx.imageSmoothingEnabled = false;
    sharpCtx.drawImage(source, 0, 0, sharp.width, sharp.height);
    view.imageSmoothingEnabled = true;
    view.imageSmoothingQuality = 'low';
    view.drawImage(sharp, 0, 0, canvas.width, canvas.height);
  }

  function present(rgba) {
    if (!canvas) setUpDisplay();
    image.data.set(rgba);
    sourceCtx.putImageData(image, 0, 0);
    ++status.presents;
    draw();
  }

  // --- keyboard --------------------------------------------------------------------------
  // The same translation as the window's: characters as typed, as the PC's character codes
  // (code page 437), Esc, Enter and Backspace as their codes, the arrows as NUL plus the scan
  // code, whatever modifiers are held. Alt+Enter switches full screen instead.
  const kNamedKeys = {
    Escape: [27, 0],
    Enter: [13, 0],
    Backspace: [8, 0],
    ArrowUp: [0, 72],
    ArrowLeft: [0, 75],
    ArrowRight: [0, 77],
    ArrowDown: [0, 80],
  };
  // Code page 437 from 128 to 175 and from 224 to 255: the characters a national keyboard could
  // type (176..223 are box-drawing pieces no keyboard produces).
  const kHigh1 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»';
  const kHigh2 = 'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

  function pcCode(ch) {
    const c = ch.charCodeAt(0);
    if (c >= 32 && c < 127) return c;
    const i = kHigh1.indexOf(ch);
    if (i >= 0) return 128 + i;
    const j = kHigh2.indexOf(ch);
    if (j >= 0) return 224 + j;
    return 0;
  }

  const keys = [];
  let wakeOnKey = null;

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }

  function onKeyDown(e) {
    startAudio();
    if (e.isComposing) return;
    if (e.key === 'Enter' && e.altKey) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    let k = kNamedKeys[e.key];
    // A character typed with Ctrl or the system key is a shortcut, not text (AltGr, which some
    // systems report as Ctrl+Alt, types text).
    if (!k && e.key.length === 1 && !e.metaKey && !(e.ctrlKey && !e.altKey)) {
      const code = pcCode(e.key);
      if (code) k = [code, 0];
    }
    if (!k) return;
    // Arrows would scroll the page and Backspace could leave it.
    e.preventDefault();
    keys.push(k[0] | (k[1] << 8));
    if (wakeOnKey) wakeOnKey();
  }

  window.addEventListener('keydown', onKeyDown);

  function keysWaiting() {
    return keys.length;
  }

  function takeKey() {
    return keys.length ? keys.shift() : -1;
  }

  // --- waiting ---------------------------------------------------------------------------
  // A timer started from inside another timer's callback is held back to 4 ms once they nest
  // five deep, and each wait is resumed from the previous one's timer. Starting the timer from
  // a message task instead keeps every wait as short as asked.
  const channel = new MessageChannel();
  const pending = [];
  channel.port1.onmessage = () => {
    const job = pending.shift();
    if (job) job();
  };

  function wait(ms, endOnKey) {
    return new Promise((resolve) => {
      let timer = 0;
      const done = () => {
        clearTimeout(timer);
        if (wakeOnKey === done) wakeOnKey = null;
        resolve();
      };
      if (endOnKey) wakeOnKey = done;
      pending.push(() => {
        timer = setTimeout(done, ms);
      });
      channel.port2.postMessage(0);
    });
  }

  // --- speaker ---------------------------------------------------------------------------
  let audio = null;
  let output = null;
  // Audio clock time minus host time. It stays fixed while each tone starts where the one before
  // it ended, so a run of tones is as seamless on the audio clock as on the host's.
  let audioOffset = 0;
  let audioEnd = 0;
  let hostEnd = -Infinity;

  // Browsers let a page sound only after the player has done something on it, so the audio
  // starts on the first key press; tones before it are silent, and the game's timing never
  // depends on the audio.
  function startAudio() {
    if (!audio) {
      const AudioCtor = window.AudioContext || window.webkitAudioContext;
      if (!AudioCtor) return;
      audio = new AudioCtor({latencyHint: 'interactive'});
      output = audio.createGain();
      output.gain.value = kVolume;
      output.connect(audio.destination);
      audio.onstatechange = () => {
        status.audio = audio.state;
      };
    }
    if (audio.state !== 'running') audio.resume();
    status.audio = audio.state;
  }

  function tone(freqHz, startSeconds, durationSeconds, nowSeconds) {
    if (!audio || audio.state !== 'running' || durationSeconds <= 0) return;
    const clock = audio.currentTime;
    let when = startSeconds + audioOffset;
    // Map host time afresh after a silence, or when the clocks have drifted too far apart.
    const afterSilence = startSeconds > hostEnd + 1e-9 && audioEnd < clock;
    const remapped = afterSilence || when < clock - 0.1 || when > clock + 0.5;
    if (remapped) {
      audioOffset = clock + kAudioLeadSeconds - nowSeconds;
      when = startSeconds + audioOffset;
    }
    const end = when + durationSeconds;
    audioEnd = Math.max(audioEnd, end);
    hostEnd = startSeconds + durationSeconds;
    status.tones.push({freqHz, hostStart: startSeconds, hostEnd, audioStart: when, audioEnd: end,
      remapped});
    if (status.tones.length > kToneLogLength) status.tones.shift();
    // A tone above hearing has nothing to play: it is silence, as the title's gaps between notes
    // are meant to be, not a whistle folded back from beyond the sample rate.
    if (freqHz >= Math.min(kCutoffHz, 0.45 * audio.sampleRate) || end <= clock) return;
    const osc = audio.createOscillator();
    osc.type = 'square';
    osc.frequency.value = freqHz;
    osc.connect(output);
    osc.start(Math.max(when, clock));
    osc.stop(end);
    osc.onended = () => osc.disconnect();
  }

  // --- end of the program ----------------------------------------------------------------
  function programEnded() {
    status.ended = true;
    const note = document.getElementById('ended');
    if (note) note.hidden = false;
  }

  window.gravelsprintPage = status;
  return {present, keysWaiting, takeKey, wait, tone, programEnded};
})();

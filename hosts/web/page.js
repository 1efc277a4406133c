// The page side of the web host: the clock, the canvas that shows the visible page, the audio
// worklet that runs our speaker synthesiser, the keyboard and the on-screen keys as raw key
// events. The game's rules and the key tables all live in the C++ code; this file only shows,
// sounds, counts time and collects.
Module.gsPage = (function () {
  'use strict';

  const kWidth = 320;
  const kHeight = 200;
  // 320x200 filled a 4:3 screen, so the pixels are 20% taller than wide.
  const kAspect = 4 / 3;
  const kToneLogLength = 256;
  const kKeyLogLength = 256;
  // Raw events wait here only until the game's next look at its keyboard, a frame at most.
  const kMaxEvents = 64;

  // What the page has done, for the browser test and the curious: pictures shown, the audio
  // state, the latest tones and key events with their host and audio times.
  const status = {
    presents: 0, games: 0, ended: false, paused: false, touch: false, scaling: '',
    audio: 'none', lateTones: 0, tones: [], keys: [], timeOfDay: 0,
    // The worklet holds the sound for the Pause key (as it last said).
    soundHeld: false,
    // The player's look, as the window's --scaling and --aspect: 0 sharp, 1 integer, 2 smooth;
    // 0 4:3, 1 square. The menu sets it and lays the picture out again.
    look: {scaling: 0, aspect: 0},
    relayout: () => {
      if (box) placePicture(box[0], box[1], box[2], box[3]);
    },
    // The running game's clock, in host seconds, as the game reads it.
    hostTime: () => (clockUs() - gameOriginUs) / 1e6,
  };

  const el = (id) => document.getElementById(id);

  // Until the player's first key or touch, a line at the foot of the page says what it brings.
  const kNoSoundHint = 'No sound here: sound and offline play need HTTPS (or localhost).';
  const hint = el('hint');
  const hideHint = () => {
    hint.hidden = true;
    window.removeEventListener('keydown', hideHint);
    window.removeEventListener('pointerdown', hideHint);
  };
  function showHint() {
    hint.hidden = false;
    window.addEventListener('keydown', hideHint);
    window.addEventListener('pointerdown', hideHint);
  }
  showHint();

  // --- clock and pause -------------------------------------------------------------------
  // The game's clock stops while the page is hidden or has lost the focus, so the game stops
  // where it was and goes on from there, with no frames to catch up. The page says so while a
  // game is paused. A key or click on the page goes on: it came to the page, whatever the
  // browser says of the focus (a browser's panel, such as the one that shows a download, may
  // keep it without a word when it closes).
  let pausedAt = null;
  const pausedLine = el('paused');
  let cameSinceBlur = false;
  let pausedMs = 0;
  let gameOriginUs = 0;
  let resumers = [];

  function clockMs() {
    return (pausedAt === null ? performance.now() : pausedAt) - pausedMs;
  }

  // The game reads the clock in whole microseconds. A browser's clock reads milliseconds with
  // any fraction, and a reading that is no whole number of nanoseconds the recording keeps
  // raw, nine bytes, where one in whole nanoseconds takes one to four.
  function clockUs() {
    return Math.round(clockMs() * 1000);
  }

  function updatePause() {
    const away = document.hidden || (!document.hasFocus() && !cameSinceBlur);
    pausedLine.hidden = !(away && taking);
    if (away && pausedAt === null) {
      pausedAt = performance.now();
      status.paused = true;
      releaseTouchKeys();
      pushEvent('allUp', {}, '', '');
      if (audio) audio.suspend();
    } else if (!away && pausedAt !== null) {
      pausedMs += performance.now() - pausedAt;
      pausedAt = null;
      status.paused = false;
      resumeAudio();
      const waiting = resumers;
      resumers = [];
      waiting.forEach((f) => f());
    }
  }
  document.addEventListener('visibilitychange', updatePause);
  window.addEventListener('blur', () => {
    cameSinceBlur = false;
    updatePause();
  });
  window.addEventListener('focus', updatePause);
  // (Caught before the game's own listeners, so the key that goes on also reaches the game.)
  const cameToPage = () => {
    cameSinceBlur = true;
    if (pausedAt !== null) updatePause();
  };
  for (const type of ['keydown', 'pointerdown']) window.addEventListener(type, cameToPage, true);

  // --- waiting ---------------------------------------------------------------------------
  // A timer started from inside another timer's callback is held back to 4 ms once they nest
  // five deep, and each wait is resumed from the previous one's timer. Starting a short wait's
  // timer from a message task instead keeps it as short as asked; a longer one (a menu's
  // refresh) is not held back and spares the extra task.
  const kHeldBackMs = 5;
  const channel = new MessageChannel();
  let wakeOnKey = null;

  // For a while after a touch starts the browser holds timers back (measured in Chromium: up
  // to 107 ms, where messages still come within 10 ms), to keep a scroll smooth; the game would
  // stand still for as long, and a tap would reach it late. So for that while the wait in
  // progress is also watched from message to message and ends on time. (This keeps a core busy
  // for that while; it comes only with a touch.)
  const kTimersHeldAfterTouchMs = 150;
  let touchedUntil = -Infinity;
  // The wait in progress: when it ends, and what ends it.
  let waitEnd = 0;
  let waitDone = null;
  const watch = new MessageChannel();
  watch.port1.onmessage = () => {
    if (!waitDone) return;
    const now = performance.now();
    if (now >= waitEnd) waitDone();
    else if (now < touchedUntil) watch.port2.postMessage(0);
  };
  function touchStarted() {
    const watching = performance.now() < touchedUntil;
    touchedUntil = performance.now() + kTimersHeldAfterTouchMs;
    if (waitDone && !watching) watch.port2.postMessage(0);
  }

  // The one wait in progress (the game waits for one thing at a time), kept in these few
  // variables with its steps made once: an idle menu wakes every refresh, and no promise or
  // closure is made for each of those wakes. wakeGame is the game's side to go on with, while
  // a wait is in progress.
  let wakeGame = null;
  let waitMs = 0;
  let waitChanges = 0;
  let waitBegun = false;
  let waitTimer = 0;
  // Each wait has a number, so a start sent on the channel for a wait already over starts none.
  let waitNumber = 0;
  let waitResumes = false;

  function endWait() {
    if (!wakeGame) return;
    clearTimeout(waitTimer);
    waitTimer = 0;
    const wake = wakeGame;
    wakeGame = null;
    wakeOnKey = null;
    waitDone = null;
    // The game goes on once the code that ended its wait has run, as after a promise.
    queueMicrotask(wake);
  }

  function beginWait() {
    if (!wakeGame || waitBegun) return;
    if (pausedAt !== null) {
      if (!waitResumes) {
        waitResumes = true;
        resumers.push(resumeWait);
      }
      return;
    }
    waitBegun = true;
    // The picture's size changed meanwhile: it is drawn again first.
    if (shownView[0] !== waitChanges) {
      endWait();
      return;
    }
    // (A timer's delay is cut to whole milliseconds: rounded down, it ends early, and the
    // game waits once more.)
    waitTimer = setTimeout(endWait, Math.ceil(waitMs));
    waitDone = endWait;
    waitEnd = performance.now() + waitMs;
    if (waitEnd - waitMs < touchedUntil) watch.port2.postMessage(0);
  }

  function resumeWait() {
    waitResumes = false;
    beginWait();
  }

  channel.port1.onmessage = (e) => {
    if (e.data === waitNumber) beginWait();
  };

  // wake: called once the wait is over (the game's side, through Asyncify).
  function wait(ms, endOnKey, wake) {
    wakeGame = wake;
    waitMs = ms;
    waitChanges = shownView[0];
    waitBegun = false;
    waitNumber = (waitNumber + 1) % 0x40000000;
    wakeOnKey = endOnKey ? endWait : null;
    if (ms >= kHeldBackMs) {
      beginWait();
      return;
    }
    channel.port2.postMessage(waitNumber);
  }

  // --- display ---------------------------------------------------------------------------
  const canvas = el('screen');
  // The game's side writes every picture whole on the CPU, and the canvas is never drawn on:
  // kept in memory (willReadFrequently), it is only handed to the compositor, where a canvas on
  // the GPU would be written through the GPU's drawing first (measured: WebKitGTK without a GPU
  // spends a fifth less, the others the same). A WebGL canvas that looks the colours up and
  // scales in a shader was tried and kept out: without a GPU, each engine's software GL spends
  // many times more on it than the whole 2D way does (bench/README.md).
  const view = canvas.getContext('2d', {alpha: false, willReadFrequently: true});

  // The picture goes where the window's goes in a window of the box's size in device pixels
  // (with the player's look), by the layout both share (the game's module has it): as sharp as
  // the window's, every source row and column the same size with a blended device pixel or two
  // at its edges, so the scrolling road does not shimmer as an uneven stretch would make it. The
  // game's side draws it at that very size (the window's one-pass scaler), once a picture, and
  // the page puts the latest on the canvas at the next display frame: the browser only puts the
  // canvas on the screen, with no scaling of its own.
  let box = null;
  // The number of the latest change, the size in device pixels, the whole-number factors.
  const shownView = [0, 0, 0, 1, 1];
  function placePicture(x, y, cssWidth, cssHeight) {
    box = [x, y, cssWidth, cssHeight];
    // (Not before the game starts: its module lays the picture out.)
    if (status.games === 0) return;
    const layoutView = Module['_gs_layout_view'];
    const ratio = window.devicePixelRatio || 1;
    const outWidth = Math.max(1, Math.round(cssWidth * ratio));
    const outHeight = Math.max(1, Math.round(cssHeight * ratio));
    const field = (n) => layoutView(outWidth, outHeight, n, status.look.scaling, status.look.aspect);
    const px = field(0);
    const py = field(1);
    const width = field(2);
    const height = field(3);
    const changed = width !== shownView[1] || height !== shownView[2] ||
        field(4) !== shownView[3] || field(5) !== shownView[4];
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    Object.assign(canvas.style, {left: x + px / ratio + 'px', top: y + py / ratio + 'px',
      width: width / ratio + 'px', height: height / ratio + 'px'});
    // (What the game's side does to the page: the sharp image in between, and the size drawn.)
    status.scaling = `${kWidth * field(4)}x${kHeight * field(5)} to ${width}x${height}`;
    if (!changed) return;
    shownView[0] += 1;
    shownView[1] = width;
    shownView[2] = height;
    shownView[3] = field(4);
    shownView[4] = field(5);
    // The game draws the picture anew at its next look, which comes at once; the one waiting
    // to be shown is of the old size.
    latest = null;
    if (waitDone) waitDone();
  }

  // The latest picture not shown yet: where the game's side left it in its memory (there until
  // its next picture) and its size. The game may make pictures faster than the display shows
  // them; only the latest of a display frame is put on the canvas, and none while the page is
  // hidden (the browser gives no frames then).
  let latest = null;
  let frameAsked = false;

  function show() {
    frameAsked = false;
    const p = latest;
    latest = null;
    if (!p || p.width !== canvas.width || p.height !== canvas.height) return;
    // (A view made now: the module's memory may have grown since, which moves its buffer.)
    const rgba = new Uint8ClampedArray(HEAPU8.buffer, p.rgba, p.width * p.height * 4);
    view.putImageData(new ImageData(rgba, p.width, p.height), 0, 0);
    ++status.presents;
  }

  function present(rgba, width, height) {
    latest = {rgba, width, height};
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(show);
  }

  // What the canvas shows, RGBA rows top first, with the latest picture on it: how the browser
  // tests read the picture, so that it goes with the page's record of what it showed.
  status.readPicture = () => {
    if (latest) show();
    return {width: canvas.width, height: canvas.height,
      data: view.getImageData(0, 0, canvas.width, canvas.height).data};
  };

  // --- raw key events --------------------------------------------------------------------
  // The C++ host takes them one by one and translates them with the shared key tables. An
  // event is its kind ('down', 'up' or 'allUp') and what the C++ side reads of it by name
  // (web_host.cpp): repeat, leftAlt, altGr, numLock, shortcut (Ctrl or the system key without
  // AltGr: a browser shortcut, which types no text) and touch (from the on-screen keys).
  const events = [];
  let lastTaken = null;
  let taking = false;

  function pushEvent(kind, flags, code, key) {
    if (!taking) return;
    // Releases are always kept, so no key stays down for want of room.
    if (events.length >= (kind === 'down' ? kMaxEvents : 2 * kMaxEvents)) return;
    const us = clockUs();
    // The log says when the key came and when the game took it, in host seconds.
    const log = {time: (us - gameOriginUs) / 1e6, taken: null, kind, code,
      repeat: !!flags.repeat, touch: !!flags.touch, typesNothing: false};
    events.push({kind, flags, code, key, us, log});
    status.keys.push(log);
    if (status.keys.length > kKeyLogLength) status.keys.shift();
    if (wakeOnKey) wakeOnKey();
  }

  let leftAlt = false;
  let rightAlt = false;

  function onKey(e) {
    const down = e.type === 'keydown';
    if (e.code === 'AltLeft') leftAlt = down;
    if (e.code === 'AltRight') rightAlt = down;
    if (down) {
      startAudio();
      showTouchKeys(false);
      if (e.isComposing) return;
    }
    const altGraph = e.getModifierState('AltGraph');
    const altGr = altGraph || rightAlt;
    const shortcut = (e.ctrlKey || e.metaKey) && !altGraph;
    // Shortcuts, Tab and the function keys the game does not use stay the browser's.
    if (!shortcut && e.key !== 'Tab' && !/^F([1-9]|10|12)$/.test(e.key)) e.preventDefault();
    const flags = {repeat: down && e.repeat, leftAlt: leftAlt || (e.altKey && !altGr), altGr,
      numLock: e.getModifierState('NumLock'), shortcut};
    pushEvent(down ? 'down' : 'up', flags, e.code || e.key, e.key);
  }

  // A key pressed and let go from a button of the page's own (a replay's controls): an
  // on-screen key's events.
  function tapKey(code, key) {
    startAudio();
    pushEvent('down', {touch: true}, code, key);
    pushEvent('up', {touch: true}, code, key);
  }

  function listen(on) {
    const method = on ? 'addEventListener' : 'removeEventListener';
    window[method]('keydown', onKey);
    window[method]('keyup', onKey);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }

  // --- on-screen keys --------------------------------------------------------------------
  // Each is [label, KeyboardEvent.code, KeyboardEvent.key, columns of six]; null is a gap.
  const key = (label, code, k, span = 2) => [label, code, k, span];
  const letter = (c) => key(c, 'Key' + c.toUpperCase(), c);
  const digit = (d) => key(d, 'Digit' + d, d);
  const kLeftKeys = [
    null, key('\u2191', 'ArrowUp', 'ArrowUp'), null,
    key('\u2190', 'ArrowLeft', 'ArrowLeft'), null, key('\u2192', 'ArrowRight', 'ArrowRight'),
    null, key('\u2193', 'ArrowDown', 'ArrowDown'), null,
    letter('n'), letter('s'), letter('g'), letter('e'), letter('r'), letter('m'),
  ];
  const kRightKeys = [
    letter('z'), letter('x'), key('Esc', 'Escape', 'Escape'),
    digit('7'), digit('8'), digit('9'), digit('4'), digit('5'), digit('6'),
    digit('1'), digit('2'), digit('3'), key('.', 'Period', '.'), digit('0'), key('-', 'Minus', '-'),
    key('\u232b', 'Backspace', 'Backspace', 3), key('Enter', 'Enter', 'Enter', 3),
  ];
  const kLeftRows = 5;
  const kRightRows = 6;
  const held = new Map();

  function makeKeys(pad, keys) {
    for (const k of keys) {
      const b = document.createElement(k ? 'button' : 'div');
      b.style.gridColumn = `span ${k ? k[3] : 2}`;
      pad.appendChild(b);
      if (!k) continue;
      // (No destructuring here: emscripten's minifier drops it.)
      const code = k[1];
      const name = k[2];
      b.textContent = k[0];
      b.tabIndex = -1;
      const up = (e) => {
        if (held.get(b) !== e.pointerId) return;
        held.delete(b);
        b.classList.remove('down');
        pushEvent('up', {touch: true}, code, name);
      };
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        startAudio();
        if (held.has(b)) return;
        b.setPointerCapture(e.pointerId);
        held.set(b, e.pointerId);
        b.classList.add('down');
        pushEvent('down', {touch: true}, code, name);
      });
      b.addEventListener('pointerup', up);
      b.addEventListener('pointercancel', up);
      b.addEventListener('lostpointercapture', up);
      b.release = () => up({pointerId: held.get(b)});
    }
  }

  function releaseTouchKeys() {
    for (const b of [...held.keys()]) b.release();
  }

  const padLeft = el('pad-left');
  const padRight = el('pad-right');
  makeKeys(padLeft, kLeftKeys);
  makeKeys(padRight, kRightKeys);
  // Shown from the start on a touch screen, and on any screen once it is touched.
  let touchShown = window.matchMedia('(pointer: coarse)').matches;

  function showTouchKeys(on) {
    if (on === touchShown) return;
    touchShown = on;
    layout();
  }
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') {
      touchStarted();
      showTouchKeys(true);
    }
    startAudio();
  });

  // A strip at the top that a bar of the page's own (a replay's controls) holds while it shows,
  // so that the bar never hides the top of the game's picture.
  let topStrip = 0;
  function reserveTop(cssPixels) {
    const strip = Math.max(0, Math.ceil(cssPixels));
    if (strip === topStrip) return;
    topStrip = strip;
    layout();
  }

  // The picture as large as it goes at 4:3 below that strip; with the on-screen keys, beside it
  // in a wide window and below it in a tall one, whichever leaves the larger picture.
  function layout() {
    const w = window.innerWidth;
    const h = Math.max(1, window.innerHeight - topStrip);
    status.touch = touchShown;
    padLeft.hidden = padRight.hidden = !touchShown;
    if (!touchShown) {
      placePicture(0, topStrip, w, h);
      return;
    }
    // Thumb-sized keys, as large as the short side of the screen allows.
    const k = Math.max(40, Math.min(72, Math.floor(Math.min(w, h) / 6.5)));
    const beside = Math.min(w - 6 * k, h * kAspect);
    const below = Math.min(w, (h - kRightRows * k) * kAspect);
    const size = (pad, x, y) => Object.assign(pad.style, {left: x + 'px', top: y + 'px',
      gridTemplateColumns: `repeat(6, ${k / 2}px)`, gridAutoRows: k + 'px'});
    if (beside >= below) {
      placePicture(3 * k, topStrip, w - 6 * k, h);
      size(padLeft, 0, topStrip + (h - kLeftRows * k) / 2);
      size(padRight, w - 3 * k, topStrip + (h - kRightRows * k) / 2);
    } else {
      const ph = below / kAspect;
      placePicture(0, topStrip, w, ph);
      const top = topStrip + ph + (h - ph - kRightRows * k) / 2;
      size(padLeft, w / 2 - 3 * k - (w / 2 - 3 * k) / 2, top);
      size(padRight, w / 2 + (w / 2 - 3 * k) / 2, top);
    }
  }
  window.addEventListener('resize', layout);
  layout();

  // --- speaker ---------------------------------------------------------------------------
  // Our synthesiser in an audio worklet, from its own small wasm module, made ready as the page
  // loads. Browsers let a page sound only after the player has done something on it, so the
  // audio runs from the first key or touch; tones before it are silent, and the game's timing
  // never depends on the audio. What a browser has of it is looked at, not assumed: over plain
  // http from anywhere but the machine itself a browser may have the worklet's node but no
  // worklet to load it in. Whatever fails in setting the sound up leaves the game playing,
  // silent, and the hint says why until the next key or touch.
  let audio = null;
  let synth = null;
  let generation = -1;
  let touched = false;
  let silentWhy = '';
  const noSound = (why) => {
    silentWhy = why;
    status.audio = why;
    hint.textContent = kNoSoundHint;
    showHint();
  };
  try {
    const AudioCtor = window.AudioContext || window.webkitAudioContext;
    if (!window.isSecureContext || !AudioCtor || !window.AudioWorkletNode) {
      noSound('unavailable');
    } else {
      audio = new AudioCtor({latencyHint: 'interactive'});
      if (!audio.audioWorklet || typeof audio.audioWorklet.addModule !== 'function') {
        audio.close().catch(() => {});
        audio = null;
        noSound('unavailable');
      }
    }
  } catch (e) {
    audio = null;
    noSound('failed: ' + e);
  }
  if (audio) {
    status.audio = audio.state;
    audio.onstatechange = () => {
      status.audio = silentWhy || audio.state;
    };
    Promise.all([
      fetch('gravelsprint-tone.wasm').then((r) => r.arrayBuffer()).then(WebAssembly.compile),
      audio.audioWorklet.addModule('tone_worklet.js'),
    ]).then((loaded) => {
      synth = new AudioWorkletNode(audio, 'gs-tone',
          {numberOfInputs: 0, outputChannelCount: [1], processorOptions: {module: loaded[0]}});
      synth.port.onmessage = (e) => {
        if (typeof e.data === 'number') status.lateTones += e.data;
        else status.soundHeld = e.data.held;
      };
      synth.connect(audio.destination);
      if (soundHeld) synth.port.postMessage({hold: true});
      ++generation;
    }).catch((e) => {
      synth = null;
      noSound('failed: ' + e);
    });
  }

  function startAudio() {
    touched = true;
    resumeAudio();
  }

  function resumeAudio() {
    if (audio && touched && pausedAt === null && audio.state !== 'running') {
      quietFrom = performance.now();
      audio.resume().catch(() => {});
      watchQuiet();
    }
  }

  // A menu plays no tone: after a few quiet seconds the audio device is let go, and the next
  // key or touch (which comes before any tone the game plays) takes it up again.
  const kQuietMs = 3000;
  let quietFrom = 0;
  // A replay sounds tones with no key before them: it keeps the audio through its quiet spells.
  let keepAudio = false;
  // (One timer at a time, set for the end of the quiet spell as it stands: an idle page wakes
  // for nothing else.)
  let quietTimer = 0;
  function watchQuiet() {
    if (quietTimer) return;
    quietTimer = setTimeout(() => {
      quietTimer = 0;
      if (keepAudio || !audio || audio.state !== 'running') return;
      if (performance.now() >= quietFrom + kQuietMs) audio.suspend();
      else watchQuiet();
    }, Math.max(0, Math.ceil(quietFrom + kQuietMs - performance.now())));
  }

  // The Pause key: the worklet stops the sound at once and goes on with the rest of the tone
  // under way after the pause, as the window's device does. (The page hidden suspends the whole
  // audio instead, which stops it as soon.)
  let soundHeld = false;
  function holdSound(on) {
    soundHeld = on;
    if (synth) synth.port.postMessage({hold: on});
  }

  function audioGeneration() {
    return synth && audio.state === 'running' ? generation : -1;
  }

  // Every tone the game plays, heard or not (no audio times then).
  // shiftFrames: how far the tones sent before move first, when the clocks were mapped afresh.
  function tone(freqHz, startFrame, endFrame, hostStart, hostEnd, shiftFrames) {
    const heard = startFrame >= 0;
    const rate = heard ? audio.sampleRate : 1;
    const remapped = shiftFrames !== 0;
    if (heard) {
      synth.port.postMessage([freqHz, startFrame, endFrame, shiftFrames]);
      quietFrom = performance.now() + 1000 * (endFrame / rate - audio.currentTime);
    }
    status.tones.push({freqHz, hostStart, hostEnd, audioStart: heard ? startFrame / rate : null,
      audioEnd: heard ? endFrame / rate : null, remapped});
    if (status.tones.length > kToneLogLength) status.tones.shift();
  }

  // --- start and end of a game -----------------------------------------------------------
  function start(originUs, timeOfDay) {
    gameOriginUs = originUs;
    status.timeOfDay = timeOfDay;
    status.ended = false;
    ++status.games;
    events.length = 0;
    taking = true;
    listen(true);
    el('ended').hidden = true;
    canvas.hidden = false;
    // A new game has the whole page again, until a bar of the page's own claims its strip.
    topStrip = 0;
    layout();
    updatePause();
  }

  // The game has ended: its keys are the page's again, and the last picture goes.
  function programEnded() {
    status.ended = true;
    taking = false;
    events.length = 0;
    listen(false);
    releaseTouchKeys();
    canvas.hidden = true;
    pausedLine.hidden = true;
    el('ended').hidden = false;
    el('again').focus();
  }

  function playAgain() {
    return new Promise((resolve) => {
      el('again').onclick = () => {
        el('again').onclick = null;
        resolve();
      };
    });
  }

  window.gravelsprintPage = status;
  return {
    clockUs, start, wait, present, toggleFullscreen, tapKey, reserveTop,
    view: () => shownView, tone, audioGeneration, holdSound, programEnded,
    playAgain,
    // A game pad is played: as for a keyboard, the on-screen keys go and the sound comes back.
    usedPad: () => {
      showTouchKeys(false);
      resumeAudio();
    },
    keepAudio: (on) => {
      keepAudio = on;
      if (on) resumeAudio();
      else watchQuiet();
    },
    // Something the game waits for came that is no key (a pad): a wait for a key ends.
    wake: () => {
      if (wakeOnKey) wakeOnKey();
    },
    eventsWaiting: () => events.length,
    takeEvent: () => {
      const e = events.shift();
      if (e) e.log.taken = status.hostTime();
      lastTaken = e;
      return e;
    },
    keyTypesNothing: () => {
      lastTaken.log.typesNothing = true;
    },
    audioRate: () => audio.sampleRate,
    audioFrame: () => audio.currentTime * audio.sampleRate,
  };
})();

// The page side of game pads and recordings: the pads read for the C++ side (which maps them
// with the window's table), the recording's bytes gathered as the game writes them and saved as
// a download, and a recording to replay, from the page's own address or dropped on the page.
// Nothing leaves the machine: the only file fetched is the one the page's address names, from
// the page's own folder or below it (replay_address.js).
Module.gsShare = (function () {
  'use strict';

  // The largest recording the game takes, as it tells with its first look for a replay; until
  // then a file is taken whatever its size, and the game measures it.
  let maxRecordingBytes = Infinity;
  const kCrcLogLength = 100000;
  // The sound starts on the player's key or tap; a replay waits this long for it at most.
  const kAudioWaitMs = 3000;
  const kMenuShownMs = 3000;

  const status = {
    // Every picture shown in this session, as the CRC-32 of its page, as the trace writes it.
    pageCrcs: [],
    // The last replay: 'none', 'waiting' (for a key or tap to start), 'playing', 'stopped' or
    // 'ended'.
    replay: 'none',
    // Where the replay being studied stands and its speed, as the window's title says it.
    study: '',
    replayName: '',
    message: '',
    recordingBytes: 0,
    recordingDone: false,
    saves: 0,
    padsUsed: 0,
    // The Pause key holds the game.
    keyPaused: false,
    // Pictures saved from the menu.
    pictures: 0,
  };
  window.gravelsprintPage.share = status;

  const el = (id) => document.getElementById(id);
  const make = (tag, props, parent) => {
    const e = Object.assign(document.createElement(tag), props);
    parent.appendChild(e);
    return e;
  };

  const messageLine = make('div', {id: 'share-message', hidden: true}, document.body);
  const note = make('div', {id: 'share-note', hidden: true}, document.body);
  const pausedLine = make('div', {id: 'share-paused', textContent: 'Paused', hidden: true},
    document.body);
  const noteText = make('div', {}, note);
  const menuOpen = make('button', {id: 'share-open', textContent: '\u2630', tabIndex: -1,
    title: 'Menu'}, document.body);
  const menu = make('div', {id: 'share-menu', hidden: true}, document.body);
  const menuSave = make('button', {id: 'share-save-now', textContent: 'Save recording',
    tabIndex: -1}, menu);
  const menuPicture = make('button', {id: 'share-picture', textContent: 'Save picture',
    tabIndex: -1}, menu);
  // The look, as the window's --scaling and --aspect.
  const lookRow = make('div', {}, menu);
  const scalingChoice = make('select', {id: 'share-scaling', tabIndex: -1, title: 'Scaling'},
    lookRow);
  ['sharp', 'integer', 'smooth'].forEach((n, i) => make('option', {value: i, textContent: n},
    scalingChoice));
  const aspectChoice = make('select', {id: 'share-aspect', tabIndex: -1, title: 'Shape'}, lookRow);
  ['4:3', 'square'].forEach((n, i) => make('option', {value: i, textContent: n}, aspectChoice));
  const menuKeys = make('button', {id: 'share-keys-open', textContent: 'Keys', tabIndex: -1},
    menu);
  // Who made the page and on what terms it may be passed on.
  make('div', {id: 'share-about',
    textContent: 'GRAVELSPRINT \u00a9 2026 the GRAVELSPRINT developers, under the MIT licence'},
  menu);
  const endedSave = make('button', {id: 'share-save', textContent: 'Save recording'}, el('ended'));

  function message(text) {
    status.message = text;
    messageLine.textContent = text;
    messageLine.hidden = !text;
  }
  messageLine.addEventListener('click', () => message(''));

  // --- game pads -------------------------------------------------------------------------
  // The browser tells when a pad comes (once it is touched), and a pad's buttons only when they
  // are read: they are read from a pad's coming until none is left, and not at all without one.
  let padsThere = false;
  window.addEventListener('gamepadconnected', () => {
    padsThere = true;
    // The wait in progress ends, so the game looks at the pad at once.
    Module.gsPage.wake();
    if (window.gravelsprintPage.ended) padAtEnd();
  });

  function readPads(out, count) {
    out.fill(0);
    if (!padsThere) return 0;
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let any = false;
    for (const pad of pads) {
      if (!pad || !pad.connected || pad.index >= count) continue;
      any = true;
      let mask = 0;
      pad.buttons.forEach((b, i) => {
        if (i < 16 && (b.pressed || b.value > 0.5)) mask |= 1 << i;
      });
      out.set([1, mask, pad.axes[0] || 0, pad.axes[1] || 0], 4 * pad.index);
    }
    padsThere = any;
    return any ? 1 : 0;
  }

  // On the end screen a pad's A (south) button is Play again: a fresh press, not one still held.
  let southHeld = true;
  let watchingAtEnd = false;
  function watchPadAtEnd() {
    watchingAtEnd = window.gravelsprintPage.ended && padsThere;
    if (!watchingAtEnd) return;
    const pads = Array.from(navigator.getGamepads ? navigator.getGamepads() : []);
    const south = pads.some((p) => p && p.connected && p.buttons[0] && p.buttons[0].pressed);
    padsThere = pads.some((p) => p && p.connected);
    if (south && !southHeld) {
      watchingAtEnd = false;
      el('again').click();
      return;
    }
    southHeld = south;
    requestAnimationFrame(watchPadAtEnd);
  }
  function padAtEnd() {
    if (watchingAtEnd) return;
    watchingAtEnd = true;
    southHeld = true;
    requestAnimationFrame(watchPadAtEnd);
  }

  function padUsed() {
    ++status.padsUsed;
    // The on-screen keys go as they do for a keyboard.
    if (Module.gsPage.usedPad) Module.gsPage.usedPad();
  }

  // --- the session's recording -----------------------------------------------------------
  let chunks = [];
  let playing = false;
  let flushAsked = false;
  let saveWaiting = false;

  function stamp() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
        `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }

  function download() {
    const url = URL.createObjectURL(new Blob(chunks, {type: 'application/octet-stream'}));
    const a = make('a', {href: url, download: `gravelsprint-${stamp()}.rec`}, document.body);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    ++status.saves;
  }

  // The picture on the screen, as the window's F12 saves it: asked for here, made by the game's
  // side at its next wait, at the multiple of 320x240 the canvas shows it nearest.
  let pictureAsked = 0;
  menuPicture.addEventListener('click', () => {
    menu.hidden = true;
    const canvas = el('screen');
    const shown = canvas.getBoundingClientRect().height * (window.devicePixelRatio || 1);
    pictureAsked = Math.max(1, Math.floor(shown / 240));
  });
  function pictureMade(bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    const a = make('a', {href: url, download: `gravelsprint-${stamp()}.png`}, document.body);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    ++status.pictures;
  }

  function recordingStarts() {
    chunks = [];
    status.recordingBytes = 0;
    status.recordingDone = false;
    status.pageCrcs = [];
    playing = true;
    endedSave.hidden = true;
  }

  function recordingBytes(bytes) {
    chunks.push(bytes);
    status.recordingBytes += bytes.length;
  }

  function recordingEnds(ok) {
    playing = false;
    status.recordingDone = true;
    menuOpen.hidden = menu.hidden = true;
    endedSave.hidden = !ok || chunks.length === 0;
    padAtEnd();
    if (!ok) message('The recording of this game could not be kept.');
  }

  // While playing the game's latest half second is still in its block: the game closes it at
  // its next wait, then the download goes.
  function saveNow() {
    menu.hidden = true;
    if (!playing) {
      if (chunks.length) download();
      return;
    }
    flushAsked = true;
    saveWaiting = true;
  }

  function flushed() {
    flushAsked = false;
    if (saveWaiting) {
      saveWaiting = false;
      download();
    }
  }

  menuOpen.addEventListener('click', () => {
    menu.hidden = !menu.hidden;
    menuOpen.blur();
    showMenuButton();
  });
  // The menu's button stands over the picture only for a while after the mouse moves or the
  // picture is touched, as a video player's controls do.
  let menuTimer = 0;
  function showMenuButton() {
    if (!playing) return;
    menuOpen.hidden = false;
    clearTimeout(menuTimer);
    menuTimer = setTimeout(() => {
      if (menu.hidden) menuOpen.hidden = true;
      else showMenuButton();
    }, kMenuShownMs);
  }
  window.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse') showMenuButton();
  });
  window.addEventListener('pointerdown', (e) => {
    if (e.target === el('screen')) showMenuButton();
  });
  menuSave.addEventListener('click', saveNow);

  // --- the player's look -------------------------------------------------------------------
  // Kept in this browser, applied at once.
  const kLookItem = 'gravelsprint.look';
  function applyLook(look) {
    const page = window.gravelsprintPage;
    page.look = look;
    scalingChoice.value = look.scaling;
    aspectChoice.value = look.aspect;
    page.relayout();
  }
  function storedLook() {
    try {
      const l = JSON.parse(localStorage.getItem(kLookItem) || '{}');
      const pick = (v, n) => (Number.isInteger(v) && v >= 0 && v < n ? v : 0);
      return {scaling: pick(l.scaling, 3), aspect: pick(l.aspect, 2)};
    } catch (e) {
      return {scaling: 0, aspect: 0};
    }
  }
  function chooseLook() {
    const look = {scaling: Number(scalingChoice.value), aspect: Number(aspectChoice.value)};
    try {
      localStorage.setItem(kLookItem, JSON.stringify(look));
    } catch (e) {
      message('This browser keeps no settings for the page.');
    }
    applyLook(look);
  }
  scalingChoice.addEventListener('change', chooseLook);
  aspectChoice.addEventListener('change', chooseLook);
  // The choices are the page's, not keys for the game.
  [scalingChoice, aspectChoice].forEach((c) => ['keydown', 'keyup'].forEach((t) =>
    c.addEventListener(t, (e) => e.stopPropagation())));
  applyLook(storedLook());

  // --- the player's own keys -------------------------------------------------------------
  // FROM=TO pairs as the window's --map takes them, kept in this browser; the game reads them
  // when it starts, so a change counts from the next game.
  const kKeysItem = 'gravelsprint.keys';
  const storedKeys = () => {
    try {
      return localStorage.getItem(kKeysItem) || '';
    } catch (e) {
      return '';
    }
  };
  const keysPanel = make('div', {id: 'share-keys', hidden: true}, document.body);
  make('div', {textContent: 'Your own keys as FROM=TO, such as w=up s=down space=z p=pause ' +
    '(from the next game on):'}, keysPanel);
  const keysInput = make('input', {id: 'share-keys-text', type: 'text', value: storedKeys(),
    spellcheck: false}, keysPanel);
  const keysKeep = make('button', {id: 'share-keys-keep', textContent: 'Keep'}, keysPanel);
  const keysClose = make('button', {id: 'share-keys-close', textContent: 'Close'}, keysPanel);
  // What is typed here is text for the panel, not keys for the game.
  ['keydown', 'keyup'].forEach((t) => keysInput.addEventListener(t, (e) => {
    e.stopPropagation();
    if (t === 'keydown' && e.key === 'Enter') keysKeep.click();
  }));
  menuKeys.addEventListener('click', () => {
    menu.hidden = true;
    keysInput.value = storedKeys();
    keysPanel.hidden = false;
    keysInput.focus();
  });
  keysKeep.addEventListener('click', () => {
    const text = keysInput.value.trim().split(/\s+/).filter((w) => w).join(' ');
    try {
      localStorage.setItem(kKeysItem, text);
    } catch (e) {
      message('This browser keeps no settings for the page.');
    }
    keysInput.value = text;
    keysPanel.hidden = true;
  });
  keysClose.addEventListener('click', () => {
    keysPanel.hidden = true;
  });
  endedSave.addEventListener('click', download);
  menuOpen.hidden = true;
  endedSave.hidden = true;

  // --- a recording to replay -------------------------------------------------------------
  let pending = null;  // {name, bytes} waiting to be replayed
  let fromAddress = null;  // the fetch of the file the address names

  const nameOf = (s) => s.split(/[/?#]/).filter(Boolean).pop() || s;

  // A game is left for another session by opening the page anew, with a dropped recording kept
  // in the tab's own storage until then: the game's loops cannot be left in the middle here
  // without the waits that follow going wrong.
  const kDroppedKey = 'gravelsprint-dropped';

  function restart(dropped) {
    if (dropped) {
      let text = '';
      for (let i = 0; i < dropped.bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, dropped.bytes.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem(kDroppedKey, JSON.stringify({name: dropped.name, data: btoa(text)}));
      } catch (e) {
        message(`${dropped.name} is too large to replay during a game; drop it when the game ` +
            'has ended.');
        return;
      }
    }
    const url = new URL(location.href);
    url.searchParams.delete('replay');
    location.replace(url.href);
  }

  function droppedBefore() {
    let kept = null;
    try {
      kept = JSON.parse(sessionStorage.getItem(kDroppedKey));
      sessionStorage.removeItem(kDroppedKey);
    } catch (e) {
      return null;
    }
    if (!kept || typeof kept.name !== 'string' || typeof kept.data !== 'string') return null;
    return {name: kept.name, bytes: Uint8Array.from(atob(kept.data), (c) => c.charCodeAt(0))};
  }

  async function fetchReplay(file) {
    const url = Module.gsReplayAddress(file, location.href);
    if (!url) {
      message(`The replay "${file}" is refused: only a file beside the page, or in a folder ` +
          'below it, can be replayed.');
      return null;
    }
    const name = nameOf(url.pathname);
    try {
      const response = await fetch(url, {credentials: 'same-origin', redirect: 'error',
        cache: 'no-store'});
      if (!response.ok) {
        message(`${name} could not be fetched (HTTP ${response.status}).`);
        return null;
      }
      return {name, bytes: new Uint8Array(await response.arrayBuffer())};
    } catch (e) {
      message(`${name} could not be fetched.`);
      return null;
    }
  }

  const asked = new URLSearchParams(location.search).get('replay');
  pending = droppedBefore();
  if (!pending && asked !== null) fromAddress = fetchReplay(asked);

  const tooLarge = (name, size) => {
    if (size <= maxRecordingBytes) return false;
    message(`${name} is too large for a recording (${size} bytes).`);
    return true;
  };

  async function nextReplay(maxBytes) {
    maxRecordingBytes = maxBytes;
    if (fromAddress) {
      const fetched = await fromAddress;
      fromAddress = null;
      if (fetched && !pending) pending = fetched;
    }
    if (pending && tooLarge(pending.name, pending.bytes.length)) pending = null;
    if (!pending) return -1;
    status.replayName = pending.name;
    return pending.bytes.length;
  }

  function replayBytes() {
    const r = pending;
    pending = null;
    return r;
  }

  const audioRunning = () => Module.gsPage.audioGeneration() >= 0;

  function replayReady() {
    status.pageCrcs = [];
    menuOpen.hidden = true;
    endedSave.hidden = true;
    const begin = () => {
      status.replay = 'playing';
      message('');
      Module.gsPage.keepAudio(true);
    };
    if (audioRunning()) {
      begin();
      return Promise.resolve();
    }
    status.replay = 'waiting';
    noteText.textContent = `Replay of ${status.replayName}: press a key or touch the screen ` +
        'to start it with its sound.';
    note.hidden = false;
    return new Promise((resolve) => {
      const go = () => {
        window.removeEventListener('keydown', go, true);
        window.removeEventListener('pointerdown', go, true);
        note.hidden = true;
        // The page starts its audio on this very key or tap; the replay waits for it a little.
        const deadline = performance.now() + kAudioWaitMs;
        const check = () => {
          if (audioRunning() || performance.now() > deadline) {
            begin();
            resolve();
          } else {
            setTimeout(check, 20);
          }
        };
        setTimeout(check, 0);
      };
      window.addEventListener('keydown', go, true);
      window.addEventListener('pointerdown', go, true);
    });
  }

  // A replay is studied with the window's keys (Space, ".", Left, Right, "[", "]", Esc), which
  // the game's side reads; the bar says where it stands, and its buttons are those keys for a
  // mouse or a finger.
  const studyBar = make('div', {id: 'share-study', hidden: true}, document.body);
  const studyText = make('span', {id: 'share-study-note'}, studyBar);
  const kStudyButtons = [
    // [id, label, KeyboardEvent.code, .key, the key's name]
    ['back', '\u23ea 5 s', 'ArrowLeft', 'ArrowLeft', 'Left'],
    ['pause', 'Pause', 'Space', ' ', 'Space'],
    ['step', 'Step', 'Period', '.', '.'],
    ['on', '5 s \u23e9', 'ArrowRight', 'ArrowRight', 'Right'],
    ['slower', 'Slower', 'BracketLeft', '[', '['],
    ['faster', 'Faster', 'BracketRight', ']', ']'],
    ['stop', 'Stop', 'Escape', 'Escape', 'Esc'],
  ];
  const studyButtons = {};
  for (const b of kStudyButtons) {
    const button = make('button', {id: `share-study-${b[0]}`, textContent: b[1], tabIndex: -1,
      title: b[4]}, studyBar);
    button.addEventListener('click', () => {
      button.blur();
      Module.gsPage.tapKey(b[2], b[3]);
    });
    studyButtons[b[0]] = button;
  }

  // The bar may take another height when the page does (its buttons wrap on a narrow screen).
  window.addEventListener('resize', () => {
    if (!studyBar.hidden) Module.gsPage.reserveTop(studyBar.getBoundingClientRect().height);
  });

  function study(text) {
    status.study = text;
    studyText.textContent = text;
    const paused = / paused$/.test(text);
    studyButtons.pause.textContent = paused ? 'Go on' : 'Pause';
    studyButtons.step.disabled = !paused;
    const shown = status.replay === 'playing';
    if (studyBar.hidden === shown) {
      studyBar.hidden = !shown;
      // (The strip stays the bar's until the next game: the replay's last picture is not
      // drawn again at another size once the replay has ended.)
      if (shown) Module.gsPage.reserveTop(studyBar.getBoundingClientRect().height);
    }
  }

  // Whether the last session ended with the game's own end, so that another can follow on
  // this page; otherwise Play again opens the page anew.
  let cleanEnd = true;

  function replayEnds(clean, stopped) {
    Module.gsPage.keepAudio(false);
    status.replay = stopped ? 'stopped' : 'ended';
    note.hidden = true;
    studyBar.hidden = true;
    // Stopped by the viewer, the page goes on to a new game.
    if (stopped) {
      restart(null);
      return;
    }
    chunks = [];
    cleanEnd = clean;
    if (!clean) {
      el('again').onclick = () => restart(null);
    }
    padAtEnd();
  }

  // A recording dropped on the page: the game being played ends, and the replay starts.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) return;
    if (tooLarge(file.name, file.size)) return;
    file.arrayBuffer().then((b) => {
      const dropped = {name: file.name, bytes: new Uint8Array(b)};
      // Whatever plays now makes way.
      if (!window.gravelsprintPage.ended || !cleanEnd) {
        restart(dropped);
        return;
      }
      pending = dropped;
      el('again').click();
    }, () => message(`${file.name} could not be read.`));
  });

  function paused(on) {
    status.keyPaused = on;
    Module.gsPage.holdSound(on);
    pausedLine.hidden = !on;
    document.title = on ? 'GRAVELSPRINT - Paused' : 'GRAVELSPRINT';
  }

  function pageShown(crc) {
    status.pageCrcs.push(crc);
    if (status.pageCrcs.length > kCrcLogLength) status.pageCrcs.shift();
  }

  return {
    readPads, padUsed, pageShown, paused, message, keyMap: storedKeys, pictureMade,
    pictureWanted: () => {
      const k = pictureAsked;
      pictureAsked = 0;
      return k;
    }, recordingStarts, recordingBytes, recordingEnds,
    flushed, nextReplay, replayBytes, replayReady, replayEnds, study,
    flushWanted: () => flushAsked,
  };
})();

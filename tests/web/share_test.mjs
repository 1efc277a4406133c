// Recordings and game pads in the web page, in headless Chromium beside the simulator: a
// session recorded by the simulator replays in the page to the same pictures and tones, a
// session played in the page (with keys, or with a stubbed game pad) saves a recording that
// the simulator replays to the same pictures and tones, and bad recordings or addresses get one
// line on the page, which goes on playing.
//
// Usage: node share_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM PART [WINDOW_RECORDING]
// PART: replays (recordings played in the page), session (sessions played in the page, with
// keys and with a pad), files (bad, other and dropped recordings) or all; parts run side by
// side. WINDOW_RECORDING: a session recorded in the window (gravelsprint --record), to replay
// as well.

import {execFileSync, spawnSync} from 'node:child_process';
import {mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {crc32} from 'node:zlib';
import {
  checker, compareTones, differences, isGameOver, isMainMenu, isRace, isStartPicture, launch,
  PageLog, readFrame, readScreen, replayRecording, serve, waitForScreen,
} from './page_tools.mjs';

const kParts = ['replays', 'session', 'files'];
const [pageDir, outDir, sim, part, windowRecording] = process.argv.slice(2);
if (!pageDir || !outDir || !sim || !(part === 'all' || kParts.includes(part))) {
  console.error('usage: node share_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM ' +
      `${kParts.join('|')}|all [WINDOW_RECORDING]`);
  process.exit(2);
}
const parts = part === 'all' ? kParts : [part];
const work = path.join(outDir, `share-${part}`);
rmSync(work, {recursive: true, force: true});
mkdirSync(work, {recursive: true});

// Generous: the title sequence alone is several seconds; none of these measures speed.
const kMenuTimeoutMs = 60000;
const kReplayTimeoutMs = 120000;
const kStepTimeoutMs = 30000;

const {check, finish} = checker();

const share = (page) => page.evaluate(() => window.gravelsprintPage && window.gravelsprintPage.share && (() => {
  const s = window.gravelsprintPage.share;
  return {replay: s.replay, replayName: s.replayName, message: s.message,
    recordingBytes: s.recordingBytes, recordingDone: s.recordingDone, saves: s.saves,
    padsUsed: s.padsUsed, crcs: s.pageCrcs.length, ended: window.gravelsprintPage.ended,
    touch: window.gravelsprintPage.touch,
    messageShown: !document.getElementById('share-message').hidden};
  })()).catch(() => null);

async function waitFor(page, what, test, timeoutMs = kMenuTimeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    // (Null while the page opens anew.)
    const s = await share(page);
    if (s && test(s)) return s;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await page.waitForTimeout(100);
  }
}

// --- the simulator ---------------------------------------------------------------------------
function simReplay(name, recording) {
  return replayRecording(sim, work, name, recording);
}

// The page's pictures, one for each change (a new palette alone is presented again with the
// same page), less the first: the screen as the game clears it, before its first copy, which
// the trace does not list.
async function pageCrcs(page) {
  const all = await page.evaluate(() => window.gravelsprintPage.share.pageCrcs.slice());
  return all.filter((c, i, a) => i === 0 || c !== a[i - 1]).slice(1);
}

const sameList = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
function pictureCounts(page, sim) {
  let i = 0;
  while (i < page.length && i < sim.length && page[i] === sim[i]) ++i;
  const same = i === page.length && i === sim.length;
  return `${page.length} pictures, the simulator ${sim.length}` + (same ? '' :
      `; the first difference at ${i}: ${page.slice(i, i + 3)} against ${sim.slice(i, i + 3)}`);
}

async function newPage(browser, server, query = '', options = {}) {
  const context = await browser.newContext({viewport: {width: 960, height: 600},
    acceptDownloads: true, ...options});
  const page = await context.newPage();
  const errors = [];
  const elsewhere = [];
  const asked = [];
  const origin = new URL(server.url).origin;
  page.on('pageerror', (e) => errors.push(String(e)));
  // The page's requests and its service worker's.
  context.on('request', (r) => {
    const url = new URL(r.url());
    if (url.origin === origin) asked.push(url.pathname);
    else elsewhere.push(r.url());
  });
  if (options.initScript) await page.addInitScript(options.initScript);
  await page.goto(server.url + query);
  return {context, page, errors, elsewhere, asked};
}

async function saveFrom(page, selector, name) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const file = path.join(work, name);
  await download.saveAs(file);
  return file;
}

// Plays the replay through, gathering its tones; returns them.
async function playThrough(page) {
  const tones = new PageLog(page);
  const deadline = Date.now() + kReplayTimeoutMs;
  for (;;) {
    await tones.gather();
    const s = await share(page);
    if (s.replay === 'ended' || s.replay === 'stopped') break;
    if (Date.now() > deadline) throw new Error(`the replay did not end: ${JSON.stringify(s)}`);
    await page.waitForTimeout(200);
  }
  await tones.gather();
  return tones.toneList();
}

// --- a recording of the simulator or the window, replayed in the page -------------------------
// The title, a race with the throttle and the wheel, given up, the end screen and back to the
// menu.
const kSimSession = ['6.5 n', '7.5 hold up 3', '9 hold right 1.5', '12 esc', '14 m', '15.5 e'];
// The game's version, as the simulator gives it.
const kVersion = execFileSync(sim, ['--version'], {encoding: 'utf8'}).trim().split(' ').pop();
const kFinishedRace = fileURLToPath(new URL('finished_race.keys', import.meta.url));

async function recordingInPage(browser, server, recording, name, where) {
  const {context, page, errors} = await newPage(browser, server, `?replay=rec/${name}`);
  try {
    const waiting = await waitFor(page, 'the replay to offer to start', (s) => s.replay !== 'none');
    check(`${where}: waits for a key to start with sound`, waiting.replay === 'waiting' &&
        waiting.replayName === name, JSON.stringify(waiting));
    await page.keyboard.press('Shift');
    await waitFor(page, 'the replay to play', (s) => s.replay === 'playing');
    const tones = await playThrough(page);
    const s = await share(page);
    check(`${where}: plays to its end`, s.replay === 'ended' && s.ended, JSON.stringify(s));
    const trace = simReplay(`${name}-in-page`, recording);
    const crcs = await pageCrcs(page);
    check(`${where}: every picture the simulator shows, in order`, sameList(crcs, trace.crcs),
        pictureCounts(crcs, trace.crcs));
    const last = await readScreen(page);
    const simLast = await readFrame(page, trace.lastPicture());
    check(`${where}: the last picture is the simulator's`, differences(last, simLast) === 0,
        `${differences(last, simLast)} pixels differ`);
    const toneProblem = compareTones(tones, trace.tones, true);
    check(`${where}: the tone log holds the simulator's tones`, toneProblem === '' &&
        tones.length > 30, toneProblem || `${tones.length} tones`);
    // Through the title's and the menus' quiet spells too: no key comes to bring the sound back.
    const unheard = tones.filter((t) => t.audioStart === null).length;
    check(`${where}: every tone is heard`, unheard === 0, `${unheard} of ${tones.length} not`);
    check(`${where}: no page errors`, errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

// --- a session in the page, saved, replayed by the simulator --------------------------------
async function pageSessionInSim(browser, server) {
  const {context, page, errors} = await newPage(browser, server);
  const where = 'a session played in the page';
  try {
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    const tones = new PageLog(page);
    await page.keyboard.press('n');
    await waitForScreen(page, isRace, 'the race', kMenuTimeoutMs);
    await page.keyboard.down('ArrowUp');
    await page.waitForTimeout(1500);
    await page.keyboard.up('ArrowUp');
    await page.keyboard.down('ArrowLeft');
    await page.waitForTimeout(700);
    await page.keyboard.up('ArrowLeft');
    await tones.gather();
    // Saved from the menu while playing: what was played up to the click.
    const before = await page.evaluate(() => document.getElementById('share-open').hidden);
    await page.mouse.move(300, 300);
    await page.mouse.move(310, 300);
    await page.click('#share-open');
    const midFile = await saveFrom(page, '#share-save-now', 'page-mid.rec');
    const midCrcs = await pageCrcs(page);
    check(`${where}: the menu's button stays off the picture until the mouse moves`, before);
    await page.keyboard.press('Escape');
    await waitForScreen(page, isGameOver, 'the end screen', kMenuTimeoutMs);
    await page.keyboard.press('m');
    await waitForScreen(page, isMainMenu, 'the main menu again', kMenuTimeoutMs);
    await page.keyboard.press('e');
    await waitFor(page, 'the game to end', (s) => s.ended && s.recordingDone);
    await tones.gather();
    const file = await saveFrom(page, '#share-save', 'page.rec');
    const trace = simReplay('page-in-sim', file);
    const crcs = await pageCrcs(page);
    check(`${where}: the simulator replays its recording to the same pictures`,
        sameList(crcs, trace.crcs), pictureCounts(crcs, trace.crcs));
    const toneProblem = compareTones(tones.toneList(), trace.tones, false);
    check(`${where}: ... and the same tones at the same times`, toneProblem === '' &&
        tones.toneList().length > 30, toneProblem || `${tones.toneList().length} tones`);
    check(`${where}: ... and the keys it played`, trace.keys.includes('n') &&
        trace.keys.includes('up') && trace.keys.includes('left') && trace.keys.includes('e'),
        trace.keys.join(' '));
    const mid = simReplay('page-mid-in-sim', midFile);
    check(`${where}: saved while playing, it replays what was played up to the save`,
        mid.crcs.length > 50 && sameList(mid.crcs, crcs.slice(0, mid.crcs.length)) &&
        mid.crcs.length <= midCrcs.length + 2 && /cut off/.test(mid.stderr),
        `${mid.crcs.length} pictures of ${midCrcs.length} at the save`);

    // The cut-off one, and a copy of it cut short inside its last block, dropped on the end
    // screen: each replays there to where it was cut off (the copy to its last whole block),
    // and says so in one line; Play again then opens the page anew for a new game.
    const midBytes = readFileSync(midFile);
    const cutFile = path.join(work, 'page-mid-cut.rec');
    writeFileSync(cutFile, midBytes.subarray(0, midBytes.length - 3));
    const cut = simReplay('page-mid-cut-in-sim', cutFile);
    const cutCases = [
      ['page-mid.rec', midBytes, mid, /^page-mid\.rec ends where its session was cut off, after block/],
      ['page-mid-cut.rec', readFileSync(cutFile), cut,
        /^page-mid-cut\.rec ends where its session was cut off, \d+ bytes into block \d+ at byte/],
    ];
    for (const [name, bytes, inSim, line] of cutCases) {
      if (name === 'page-mid.rec') {
        await dropFile(page, bytes, name);
        // Where the end screen has been quiet for a while the page has let the sound device
        // go, and the replay then waits for a key to start with its sound, as a player would
        // give it.
        const dropped = await waitFor(page, 'the replay', (x) => x.replay === 'playing' ||
            x.replay === 'waiting');
        if (dropped.replay === 'waiting') await page.keyboard.press('Shift');
      } else {
        // Dropped during the next game: the page opens anew with it, and waits for a key
        // unless its sound is still running (then it plays at once, and may have ended by the
        // time a busy machine looks).
        let opened = page.waitForEvent('load');
        await page.click('#again');
        await opened;
        await waitForScreen(page, isMainMenu, 'a new game', kMenuTimeoutMs);
        opened = page.waitForEvent('load');
        await dropFile(page, bytes, name);
        await opened;
        const offered = await waitFor(page, 'the replay to offer to start',
            (x) => x.replay !== 'none');
        if (offered.replay === 'waiting') await page.keyboard.press('Shift');
      }
      await waitFor(page, 'the replay', (x) => x.replay === 'playing' || x.replay === 'ended');
      await playThrough(page);
      const replayedCrcs = await pageCrcs(page);
      const ended = await share(page);
      check(`${where}: ${name} dropped on the page replays to its cut, with its line`,
          ended.replay === 'ended' && ended.ended && sameList(replayedCrcs, inSim.crcs) &&
          line.test(ended.message) && /cut off/.test(inSim.stderr),
          `${pictureCounts(replayedCrcs, inSim.crcs)}; "${ended.message}"`);
    }
    check(`${where}: the copy cut inside a block replays less than the whole`,
        cut.crcs.length > 10 && cut.crcs.length <= mid.crcs.length &&
        sameList(cut.crcs, mid.crcs.slice(0, cut.crcs.length)), pictureCounts(cut.crcs, mid.crcs));
    const opened = page.waitForEvent('load');
    await page.click('#again');
    await opened;
    await waitForScreen(page, isMainMenu, 'a new game', kMenuTimeoutMs);
    check(`${where}: no page errors`, errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

// --- a game pad ------------------------------------------------------------------------------
// The Gamepad API stubbed: a pad with the standard layout, which the test presses. It is
// connected only once the page has loaded, as a player plugs one in.
function stubPad() {
  const pad = {id: 'test pad', index: 0, connected: false, mapping: 'standard', timestamp: 0,
    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
    axes: [0, 0, 0, 0]};
  window.testPad = pad;
  window.testPadReads = 0;
  Object.defineProperty(Navigator.prototype, 'getGamepads', {configurable: true, value: () => {
    ++window.testPadReads;
    return [pad.connected ? pad : null, null, null, null];
  }});
}

const setPad = (page, change) => page.evaluate((c) => {
  const pad = window.testPad;
  const coming = c.connected && !pad.connected;
  if ('connected' in c) pad.connected = c.connected;
  // The browser tells of a pad's coming, and the page reads pads only from then on.
  if (coming) window.dispatchEvent(new Event('gamepadconnected'));
  for (const [b, down] of Object.entries(c.buttons || {}))
    pad.buttons[b] = {pressed: down, touched: down, value: down ? 1 : 0};
  if (c.axes) pad.axes = c.axes;
}, change);

// A pad's button pressed and let go as a player does, held until the page has taken it: on a
// busy machine a press shorter than the page's look at its pads goes unseen. Taken is the game
// reading it (let go in the page, in the very task that sees that), or with `again`, the end
// screen starting a new game (let go as its Play again is clicked, before the new game can
// look at the pad and take the press again).
async function pressPad(page, button, again = false) {
  const before = await page.evaluate(({b, again}) => {
    const release = () => {
      window.testPad.buttons[b] = {pressed: false, touched: false, value: 0};
    };
    if (again) {
      const onClick = (e) => {
        if (e.target.id !== 'again') return;
        release();
        document.removeEventListener('click', onClick, true);
      };
      document.addEventListener('click', onClick, true);
    }
    window.testRelease = release;
    return {used: window.gravelsprintPage.share.padsUsed, games: window.gravelsprintPage.games};
  }, {b: button, again});
  await setPad(page, {buttons: {[button]: true}});
  await page.waitForFunction(({before, again}) => {
    const s = window.gravelsprintPage;
    if (again) return s.games > before.games;
    const taken = s.share.padsUsed > before.used;
    if (taken) window.testRelease();
    return taken;
  }, {before, again}, {timeout: kStepTimeoutMs});
}

async function gamePad(browser, server) {
  const {context, page, errors} = await newPage(browser, server, '',
      {hasTouch: true, initScript: stubPad});
  const where = 'a game pad';
  try {
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await page.touchscreen.tap(5, 5);
    const touched = await share(page);
    const reads = await page.evaluate(() => window.testPadReads);
    check(`${where}: with no pad the page reads none`, reads === 0, `${reads} reads`);
    await setPad(page, {connected: true});
    // A (south) on the main menu: a new race.
    await pressPad(page, 0);
    const start = await waitForScreen(page, (s) => isStartPicture(s) || isRace(s), 'the race',
        kStepTimeoutMs);
    check(`${where}: connected after the page loaded, its A button starts a race`,
        isStartPicture(start) || isRace(start));
    const s = await share(page);
    check(`${where}: the on-screen keys go once the pad plays`, touched.touch && !s.touch &&
        s.padsUsed > 0, `touch keys ${touched.touch} before, ${s.touch} after`);
    await waitForScreen(page, isRace, 'the race itself', kStepTimeoutMs);
    // The D-pad's up for the throttle, the stick to the right for the wheel.
    await setPad(page, {buttons: {12: true}});
    await page.waitForTimeout(1200);
    await setPad(page, {axes: [0.9, 0, 0, 0]});
    await page.waitForTimeout(1200);
    await setPad(page, {buttons: {12: false}, axes: [0.2, 0, 0, 0]});
    await page.waitForTimeout(300);
    // Start gives up, B goes to the menu, Y leaves.
    for (const b of [9, 1, 3]) {
      await pressPad(page, b);
      await page.waitForTimeout(1500);
    }
    await waitFor(page, 'the game to end', (x) => x.ended && x.recordingDone);
    const file = await saveFrom(page, '#share-save', 'pad.rec');
    const trace = simReplay('pad-in-sim', file);
    const crcs = await pageCrcs(page);
    const rights = trace.keys.filter((k) => k === 'right').length;
    const ups = trace.keys.filter((k) => k === 'up').length;
    // Held 1.2 s, a direction repeats as a held key does: more than one press each.
    check(`${where}: the throttle and the stick steer, repeating as held keys`,
        rights > 1 && ups > 1 && trace.keys[0] === 'n', `${ups} ups, ${rights} rights; keys ` +
        trace.keys.join(' '));
    check(`${where}: its session replays in the simulator to the same pictures`,
        sameList(crcs, trace.crcs), pictureCounts(crcs, trace.crcs));
    // On the end screen, A plays again.
    const games = await page.evaluate(() => window.gravelsprintPage.games);
    await pressPad(page, 0, true);
    await waitForScreen(page, isMainMenu, 'a new game', kMenuTimeoutMs);
    check(`${where}: on the end screen, A plays again`,
        await page.evaluate(() => window.gravelsprintPage.games) === games + 1);
    check(`${where}: no page errors`, errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

// --- bad recordings and addresses ------------------------------------------------------------
// The recording as another version of the game would have made it: the same session, the
// header's game version (after the magic, the format version and the version's length) changed,
// its CRC made anew.
function otherVersionOf(good) {
  const old = Buffer.from(good);
  const at = 10;
  const length = old[9];
  if (old.toString('latin1', at, at + length) !== kVersion) throw new Error('unexpected header');
  old.write('0.9.0'.padEnd(length, '0'), at, 'latin1');
  const repeatEnd = at + length + 1 + old[at + length];
  old.writeUInt32LE(crc32(old.subarray(8, repeatEnd)), repeatEnd);
  return old;
}

function badFiles(good) {
  const flipped = Buffer.from(good);
  flipped[flipped.length - 10] ^= 0x40;
  return {
    'empty.rec': Buffer.alloc(0),
    'text.rec': Buffer.from('not a recording at all\n'),
    'header.rec': good.subarray(0, 5),
    'flipped.rec': flipped,
  };
}

const kBadCases = [
  // [what, the replay parameter, the line on the page, fetched from the server]
  ['an empty file', 'rec/empty.rec', /^empty\.rec is empty, not a GRAVELSPRINT recording/, true],
  ['a text file', 'rec/text.rec', /^text\.rec is not a GRAVELSPRINT recording/, true],
  ['cut inside its header', 'rec/header.rec', /^header\.rec is truncated inside its header \(5 bytes\)/, true],
  ['a damaged block', 'rec/flipped.rec', /^flipped\.rec is corrupt .*fails its check/, true],
  ['a missing file', 'rec/none.rec', /^none\.rec could not be fetched \(HTTP 404\)/, true],
  ['an absolute address', 'ORIGIN/rec/sim.rec', /is refused: only a file beside the page/, false],
  ['a step up', '../secret/x.rec', /is refused: only a file beside the page/, false],
  ['a path from the root', '/secret/x.rec', /is refused/, false],
  ['a step up escaped', '%2e%2e/secret/x.rec', /is refused/, false],
  ['another host', '//example.invalid/sim.rec', /is refused/, false],
  ['a backslash', '\\\\example.invalid\\sim.rec', /is refused/, false],
  ['a scheme', 'javascript:alert(1)', /is refused/, false],
  ['a data address', 'data:application/octet-stream;base64,R1NSRUMNChoB', /is refused/, false],
];

// Another version of the game most likely plays a session alike: it replays, and the page says
// whose it is.
async function otherVersion(browser, server) {
  const {context, page, errors} = await newPage(browser, server, '?replay=rec/old.rec');
  try {
    const s = await waitFor(page, 'the replay to offer to start', (x) => x.replay !== 'none');
    await page.keyboard.press('Shift');
    const playing = await waitFor(page, 'the replay to play', (x) => x.replay === 'playing')
        .then(() => true, () => false);
    check('a recording of another game version: one line says so, and it replays',
        s.replay === 'waiting' && playing && s.messageShown && errors.length === 0 &&
        new RegExp(`^old\\.rec was recorded by GRAVELSPRINT 0\\.9\\.0.*; replaying it with ` +
            `${kVersion.replace(/\./g, '\\.')}$`).test(s.message),
        `"${s.message}", ${s.replay}`);
  } finally {
    await context.close();
  }
}

async function badRecordings(browser, server) {
  for (const [what, file, expected, fetched] of kBadCases) {
    const origin = new URL(server.url).origin;
    const param = file.replace('ORIGIN', origin);
    const {context, page, errors, elsewhere, asked: all} = await newPage(browser, server,
        '?replay=' + encodeURIComponent(param));
    try {
      const s = await waitFor(page, `the message for ${what}`, (x) => x.message !== '');
      const asked = all.filter((p) => p.startsWith('/rec/') || p.includes('sim.rec'));
      await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
      const lines = await page.evaluate(() =>
        document.getElementById('share-message').getClientRects().length);
      check(`a bad replay, ${what}: one line names the problem, and the game plays`,
          expected.test(s.message) && s.messageShown && lines === 1 && errors.length === 0 &&
          elsewhere.length === 0 && (asked.length > 0) === fetched,
          `"${s.message}"; asked the server for ${asked.join(', ') || 'nothing'}` +
          (elsewhere.length ? `; asked elsewhere for ${elsewhere.join(', ')}` : '') +
          (errors.length ? `; errors ${errors.join('; ')}` : ''));
    } finally {
      await context.close();
    }
  }
}

// A file dropped on the page, as a player drags one from the desktop.
function dropFile(page, bytes, name) {
  return page.evaluate(([b64, n]) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], n));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
      cancelable: true}));
  }, [Buffer.from(bytes).toString('base64'), name]);
}

async function dropped(browser, server, good) {
  const {context, page, errors} = await newPage(browser, server);
  const where = 'a recording dropped on the page';
  try {
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    // Dropped during a game, a recording takes over: the page opens anew with it.
    let opened = page.waitForEvent('load');
    await dropFile(page, badFiles(good)['flipped.rec'], 'broken.rec');
    await opened;
    const bad = await waitFor(page, 'the message', (x) => x.message !== '');
    check(`${where}: a broken one gets its line`, /^broken\.rec is corrupt/.test(bad.message),
        bad.message);
    await waitForScreen(page, isMainMenu, 'the main menu after it', kMenuTimeoutMs);
    opened = page.waitForEvent('load');
    await dropFile(page, good, 'shared.rec');
    await opened;
    const waiting = await waitFor(page, 'the replay', (x) => x.replay === 'waiting');
    await page.keyboard.press('Shift');
    const playing = await waitFor(page, 'the replay', (x) => x.replay === 'playing');
    check(`${where}: a good one replays`, waiting.replayName === 'shared.rec' &&
        playing.replayName === 'shared.rec');
    await page.waitForTimeout(1000);
    // Studied as in the window (player_test has the whole of it): Space pauses, and Esc stops
    // it for a new game.
    const study = () => page.evaluate(() => window.gravelsprintPage.share.study);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => / paused$/.test(window.gravelsprintPage.share.study), null,
        {timeout: kStepTimeoutMs}).catch(() => {});
    const paused = await study();
    opened = page.waitForEvent('load');
    await page.keyboard.press('Escape');
    await opened;
    await waitForScreen(page, isMainMenu, 'a new game', kMenuTimeoutMs);
    const after = await share(page);
    check(`${where}: Space pauses it, Esc stops it for a new game`,
        / paused$/.test(paused) && after.replay === 'none' && after.recordingBytes > 0,
        JSON.stringify({paused, replay: after.replay}));
    check(`${where}: no page errors`, errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

async function main() {
  const recording = path.join(work, 'sim.rec');
  const keys = path.join(work, 'sim.keys');
  writeFileSync(keys, kSimSession.join('\n') + '\n');
  execFileSync(sim, ['--keys', keys, '--start-time', '40000', '--record', recording]);
  const good = readFileSync(recording);
  // A race driven to the finish, its finished screen, and "e" there.
  const finish = path.join(work, 'finish.rec');
  execFileSync(sim, ['--keys', kFinishedRace, '--start-time', '1000', '--record', finish]);
  const extra = {'/rec/sim.rec': recording, '/rec/finish.rec': finish};
  if (windowRecording) extra['/rec/window.rec'] = windowRecording;
  for (const [name, bytes] of Object.entries({...badFiles(good), 'old.rec': otherVersionOf(good)})) {
    const file = path.join(work, name);
    writeFileSync(file, bytes);
    extra[`/rec/${name}`] = file;
  }
  const server = await serve(pageDir, extra);
  const browser = await launch();
  try {
    if (parts.includes('replays')) {
      await recordingInPage(browser, server, recording, 'sim.rec',
          'a recording of the simulator in the page');
      const finished = simReplay('finish', finish).screens;
      check('the finished race: the simulator drives it to the finished screen',
          finished.slice(-2).join(' ') === 'Finished Quit', finished.join(' '));
      await recordingInPage(browser, server, finish, 'finish.rec',
          'a finished race and its finished screen in the page');
      if (windowRecording) {
        await recordingInPage(browser, server, windowRecording, 'window.rec',
            'a recording of the window in the page');
      }
    }
    if (parts.includes('session')) {
      await pageSessionInSim(browser, server);
      await gamePad(browser, server);
    }
    if (parts.includes('files')) {
      await badRecordings(browser, server);
      await otherVersion(browser, server);
      await dropped(browser, server, good);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main()
  .catch((e) => {
    check('share test ran to the end', false, e.stack || e.message);
  })
  .finally(finish);

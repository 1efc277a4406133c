// What the page gives a player beyond the game, in headless Chromium: the Pause key holds the
// game and says so, and the key that ends the pause does nothing else; the keys panel keeps the
// player's own keys across a reload, and the next game plays by them; the menu saves the
// picture on the screen as the window's F12 does; a replay is studied with the window's keys
// and the page's buttons, and shows at each stop the simulator's picture for that moment.
//
// Usage: node player_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM [PART]
// (one part, all of it; PART is taken as run_page_test.sh hands it over)

import {execFileSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {crc32, inflateSync} from 'node:zlib';
import {
  differences, isMainMenu, isRace, launch, readFrame, readScreen, readShown, replayRecording,
  serve, waitForScreen,
} from './page_tools.mjs';

const [pageDir, outDir, simBinary] = process.argv.slice(2);
if (!pageDir || !outDir || !simBinary) {
  console.error('usage: node player_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM');
  process.exit(2);
}

// Generous: none of these measures speed.
const kMenuTimeoutMs = 60000;

const results = [];
function check(name, ok, detail = '') {
  results.push({name, ok});
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
}

const state = (page) => page.evaluate(() => {
  const s = window.gravelsprintPage.share;
  return {keyPaused: s.keyPaused, pausedShown: !document.getElementById('share-paused').hidden,
    title: document.title, message: s.message};
});

async function waitFor(page, what, test) {
  const deadline = Date.now() + kMenuTimeoutMs;
  for (;;) {
    const s = await state(page).catch(() => null);
    if (s && test(s)) return s;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await page.waitForTimeout(100);
  }
}

// A page of its own in the test's browser, at the size these tests use, with the errors it
// throws.
async function openPage(browser, options = {}) {
  const context = await browser.newContext({viewport: {width: 960, height: 600}, ...options});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  return {context, page, errors};
}

async function pause(browser, server) {
  const {context, page, errors} = await openPage(browser);
  try {
    await page.goto(server.url);
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await page.keyboard.press('n');
    await waitForScreen(page, isRace, 'the race', kMenuTimeoutMs);
    await page.keyboard.press('Pause');
    const paused = await waitFor(page, 'the pause', (s) => s.keyPaused);
    check('Pause: the page says Paused', paused.pausedShown && paused.title === 'GRAVELSPRINT - Paused',
        JSON.stringify(paused));
    // Held, the race's picture stands still.
    const before = await readScreen(page);
    await page.waitForTimeout(1500);
    const after = await readScreen(page);
    check('Pause: the picture stands still', before.every((v, i) => v === after[i]));
    const held = await page.waitForFunction(() => window.gravelsprintPage.soundHeld,
        null, {timeout: kMenuTimeoutMs}).then(() => true, () => false);
    check('Pause: the speaker is held', held);
    // Esc would give the race up; as the key that ends the pause it does nothing else.
    await page.keyboard.press('Escape');
    const going = await waitFor(page, 'the end of the pause', (s) => !s.keyPaused);
    check('Pause: the next key ends it', !going.pausedShown && going.title === 'GRAVELSPRINT');
    await page.waitForTimeout(1500);
    check('Pause: the key that ended it reached nobody', isRace(await readScreen(page)));
    check('Pause: the speaker goes on after it',
        !(await page.evaluate(() => window.gravelsprintPage.soundHeld)));
    check('Pause: no page errors', errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

async function ownKeys(browser, server) {
  const {context, page, errors} = await openPage(browser);
  try {
    await page.goto(server.url);
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await page.mouse.move(300, 300);
    await page.mouse.move(310, 300);
    await page.click('#share-open');
    await page.click('#share-keys-open');
    await page.fill('#share-keys-text', '  q=n   k=pause ');
    await page.click('#share-keys-keep');
    await page.reload();
    await waitForScreen(page, isMainMenu, 'the main menu after a reload', kMenuTimeoutMs);
    const kept = await page.evaluate(() => document.getElementById('share-keys-text').value);
    check('own keys: the panel keeps them across a reload', kept === 'q=n k=pause', kept);
    // The page's game after the reload plays by them: q starts a race as n does.
    await page.keyboard.press('q');
    const raced = await waitForScreen(page, isRace, 'the race from q', kMenuTimeoutMs)
        .then(() => true, () => false);
    check('own keys: q plays as n', raced);
    await page.keyboard.press('k');
    const paused = await waitFor(page, 'the pause from k', (s) => s.keyPaused);
    check('own keys: k pauses', paused.pausedShown);
    await page.evaluate(() => localStorage.setItem('gravelsprint.keys', 'q=jump'));
    await page.reload();
    const s = await waitFor(page, 'the message', (x) => x.message !== '');
    check('own keys: one the game cannot read is named on the page',
        s.message === "Keys: 'q=jump' is not FROM=TO with two key names", s.message);
    check('own keys: no page errors', errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

// The page's 320x200 attributes read back from one of our PNGs, and its size.
function pageOfPng(bytes) {
  let pos = 8;
  const chunks = {};
  while (pos < bytes.length) {
    const n = bytes.readUInt32BE(pos);
    const kind = bytes.toString('latin1', pos + 4, pos + 8);
    chunks[kind] = Buffer.concat([chunks[kind] || Buffer.alloc(0), bytes.subarray(pos + 8, pos + 8 + n)]);
    pos += 12 + n;
  }
  const w = chunks.IHDR.readUInt32BE(0);
  const h = chunks.IHDR.readUInt32BE(4);
  const k = Math.floor(w / 320);
  const raw = inflateSync(chunks.IDAT);
  const stride = 1 + w / 2;
  const page = Buffer.alloc(320 * 200);
  for (let r = 0; r < 200; ++r) {
    let y = 0;
    while (Math.floor((2 * y + 1) * 200 / (2 * h)) !== r) ++y;
    for (let x = 0; x < 320; ++x) {
      const b = raw[y * stride + 1 + Math.floor(x * k / 2)];
      page[r * 320 + x] = (x * k) % 2 === 0 ? b >> 4 : b & 15;
    }
  }
  return {w, h, depth: chunks.IHDR[8], type: chunks.IHDR[9], page};
}

async function picture(browser, server) {
  const {context, page} = await openPage(browser, {acceptDownloads: true});
  try {
    await page.goto(server.url);
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await page.waitForTimeout(500);
    await page.mouse.move(300, 300);
    await page.mouse.move(310, 300);
    await page.click('#share-open');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#share-picture')]);
    const file = path.join(outDir, 'page-picture.png');
    await download.saveAs(file);
    const png = pageOfPng(readFileSync(file));
    const shown = await page.evaluate(() => window.gravelsprintPage.share.pageCrcs.at(-1));
    check('picture: a download named by the date and time',
        /^gravelsprint-\d{8}-\d{6}\.png$/.test(download.suggestedFilename()),
        download.suggestedFilename());
    check('picture: 16 colours at 4:3, a whole multiple of 320x240', png.depth === 4 &&
        png.type === 3 && png.w % 320 === 0 && png.h * 4 === png.w * 3, `${png.w}x${png.h}`);
    check('picture: the picture on the screen', crc32(png.page) === shown,
        `${crc32(png.page)} and ${shown}`);
  } finally {
    await context.close();
  }
}

async function look(browser, server) {
  const {context, page} = await openPage(browser);
  const scaling = () => page.evaluate(() => window.gravelsprintPage.scaling);
  try {
    await page.goto(server.url);
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    const sharp = await scaling();
    await page.mouse.move(300, 300);
    await page.mouse.move(310, 300);
    await page.click('#share-open');
    await page.selectOption('#share-scaling', '2');
    const smooth = await scaling();
    await page.selectOption('#share-scaling', '1');
    await page.selectOption('#share-aspect', '1');
    const integerSquare = await scaling();
    check('look: each choice lays the picture out anew',
        sharp === '960x600 to 800x600' && smooth === '320x200 to 800x600' &&
        integerSquare === '960x600 to 960x600', `${sharp}; ${smooth}; ${integerSquare}`);
    await page.reload();
    await waitForScreen(page, isMainMenu, 'the main menu after a reload', kMenuTimeoutMs);
    const kept = await page.evaluate(() => [document.getElementById('share-scaling').value,
      document.getElementById('share-aspect').value, window.gravelsprintPage.scaling]);
    check('look: the choices last across a reload', kept.join(' ') === '1 1 960x600 to 960x600',
        kept.join(' '));
  } finally {
    await context.close();
  }
}

// --- a replay studied ------------------------------------------------------------------------
// The title, then a race with the throttle held, given up, and the game left.
const kStudySession = '6 n\n8 hold up 20\n30 esc\n33 e\n';

const studied = (page) => page.evaluate(() => {
  const s = window.gravelsprintPage.share;
  const bar = document.getElementById('share-study');
  return {note: s.study, replay: s.replay, shown: !bar.hidden,
    barNote: document.getElementById('share-study-note').textContent,
    pauseButton: document.getElementById('share-study-pause').textContent,
    barBottom: bar.getBoundingClientRect().bottom,
    pictureTop: document.getElementById('screen').getBoundingClientRect().top,
    pictures: s.pageCrcs.length};
}).catch(() => null);

async function waitForStudy(page, what, test) {
  const deadline = Date.now() + kMenuTimeoutMs;
  for (;;) {
    const s = await studied(page);
    if (s && test(s)) return s;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await page.waitForTimeout(50);
  }
}

// A list of pictures less the repeats of the one before.
const changes = (crcs) => crcs.filter((c, i) => i === 0 || c !== crcs[i - 1]);

// The note's position in whole seconds.
const seconds = (note) => {
  const m = /^replay (\d+):(\d\d) /.exec(note);
  return m ? 60 * Number(m[1]) + Number(m[2]) : NaN;
};

async function study(browser, server, recording) {
  const {context, page, errors} = await openPage(browser, {hasTouch: true});
  const sim = replayRecording(simBinary, outDir, 'study', recording);
  const copies = sim.events.filter((e) => e.ev === 'copy').map((e) => ({...e, crc: parseInt(e.crc, 16)}));
  // The picture the page shows: one the simulator's replay shows while the session stands in
  // the second the note gives (it copied it by then, or copies it within that second), pixel
  // for pixel. Returns the simulator's copy of it.
  const shows = async (what, note) => {
    const at = seconds(note);
    const seen = await readShown(page);
    const last = copies.filter((c) => c.t <= at).at(-1);
    const within = copies.filter((c) => c.t > at && c.t <= at + 1.05);
    const copy = [last, ...within].find((c) => c && c.crc === seen.crc);
    const file = copy ? sim.pictureOf(copy.crc, copy.t) : null;
    const off = file ? differences(await readFrame(page, file), seen.screen) : seen.screen.length;
    check(`study: ${what} shows the simulator's picture at ${note}`, copy && off === 0,
        copy ? `${off} pixels differ` : `crc ${seen.crc} is not the simulator's there`);
    return copy;
  };
  const press = async (key, what, test) => {
    await page.keyboard.press(key);
    return waitForStudy(page, what, test);
  };
  const tap = async (id, what, test) => {
    await page.tap(`#share-study-${id}`);
    return waitForStudy(page, what, test);
  };
  try {
    await page.goto(`${server.url}?replay=rec/study.rec`);
    await waitForStudy(page, 'the replay to offer to start', (s) => s.replay === 'waiting');
    await page.keyboard.press('Shift');
    const going = await waitForStudy(page, 'the replay', (s) => /^replay 0:0[1-4] x1$/.test(s.note));
    check('study: the bar shows where the replay stands and its speed',
        going.shown && going.barNote === going.note && going.pauseButton === 'Pause',
        JSON.stringify(going));
    check('study: the bar hides no part of the picture', going.pictureTop >= going.barBottom,
        `the picture's top at ${going.pictureTop}, the bar's bottom at ${going.barBottom}`);
    // Paused, then twice 5 s on, into the race, where every picture is another. (While paused
    // the replay stands still, so each jump lands exactly 5 s on, however slow the machine.)
    const held = await press('Space', 'the pause', (s) => / paused$/.test(s.note));
    const on = await press('ArrowRight', 'the jump on',
        (s) => / paused$/.test(s.note) && seconds(s.note) >= seconds(held.note) + 5);
    const paused = await press('ArrowRight', 'the jump on',
        (s) => / paused$/.test(s.note) && seconds(s.note) >= seconds(on.note) + 5);
    check('study: Right jumped 5 s on, Space pauses', seconds(on.note) === seconds(held.note) + 5 &&
        seconds(paused.note) === seconds(on.note) + 5 && paused.pauseButton === 'Go on',
        `${going.note}; ${held.note}; ${on.note}; ${paused.note}`);
    const stop = await shows('paused', paused.note);
    // One step: on to the simulator's next picture. (The game shows no page it already shows,
    // though the simulator lists every copy; a new palette for the same page may come with the
    // step, in the same instant of the game's.)
    const stepped = await press('Period', 'the step', (s) => s.pictures > paused.pictures);
    const shown = await page.evaluate((from) => window.gravelsprintPage.share.pageCrcs.slice(from),
        paused.pictures);
    const pageSteps = changes([stop.crc, ...shown]);
    const simSteps = changes(copies.slice(copies.indexOf(stop)).map((c) => c.crc))
        .slice(0, pageSteps.length);
    check('study: "." steps on to the simulator\'s next picture', pageSteps.length === 2 &&
        pageSteps.join(' ') === simSteps.join(' ') && / paused$/.test(stepped.note),
        `${stop.crc} then ${shown.join(' ')}, the simulator ${simSteps.join(' ')}`);
    const back = await press('ArrowLeft', 'the jump back',
        (s) => / paused$/.test(s.note) && seconds(s.note) < seconds(stepped.note));
    check('study: Left jumped 5 s back, still paused',
        seconds(stepped.note) - seconds(back.note) >= 4 && seconds(stepped.note) - seconds(back.note) <= 6,
        `${stepped.note}; ${back.note}`);
    await shows('jumped back', back.note);
    // The bar's buttons, as a phone taps them.
    await tap('faster', 'twice as fast', (s) => / x2 paused$/.test(s.note));
    const fastest = await tap('faster', 'four times as fast', (s) => / x4 paused$/.test(s.note));
    for (const speed of ['x2', 'x1', 'x1/2']) await tap('slower', speed, (s) => s.note.includes(` ${speed} `));
    const slowest = await tap('slower', 'a quarter as fast', (s) => / x1\/4 paused$/.test(s.note));
    const goesOn = await tap('pause', 'the replay going on', (s) => !/ paused$/.test(s.note));
    const jumped = await tap('on', 'the jump on', (s) => seconds(s.note) >= seconds(goesOn.note) + 5);
    check('study: the buttons change the speed, go on and jump', fastest.barNote === fastest.note &&
        /x1\/4$/.test(goesOn.note) && goesOn.pauseButton === 'Pause' && /x1\/4$/.test(jumped.note),
        `${fastest.note}; ${slowest.note}; ${goesOn.note}; ${jumped.note}`);
    // Esc stops it, and the page goes on to a new game.
    const opened = page.waitForEvent('load');
    await page.keyboard.press('Escape');
    await opened;
    await waitForScreen(page, isMainMenu, 'a new game', kMenuTimeoutMs);
    const s = await studied(page);
    check('study: Esc stops it for a new game', s.replay === 'none' && !s.shown, JSON.stringify(s));
    check('study: no page errors', errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
  }
}

async function main() {
  const recording = path.join(outDir, 'study.rec');
  const keys = path.join(outDir, 'study.keys');
  writeFileSync(keys, kStudySession);
  execFileSync(simBinary, ['--keys', keys, '--start-time', '1000', '--record', recording]);
  const server = await serve(pageDir, {'/rec/study.rec': recording});
  const browser = await launch();
  try {
    await pause(browser, server);
    await ownKeys(browser, server);
    await picture(browser, server);
    await look(browser, server);
    await study(browser, server, recording);
  } finally {
    await browser.close();
    server.close();
  }
  const failed = results.filter((r) => !r.ok);
  console.log(`${results.length - failed.length} of ${results.length} checks passed`);
  process.exit(failed.length ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

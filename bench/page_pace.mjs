// The web page's pace, as a player would feel it, reported (never checked: a busy machine makes
// it what it makes it). The page logs when the game took each key, so the simulator can play
// those keys at its own even pace: how many of the page's race tones (one engine tone a frame)
// go alike with the simulator's, how many frames each played in the same stretch, and how far
// the last alike tone is from its time. Then the speaker's joins on the audio clock, and, on a
// phone (Chromium's, as only its driver makes one), how soon a tap reaches the game.
//
// Usage: node page_pace.mjs PAGE_DIR WORK_DIR GRAVELSPRINT_SIM [SECONDS [ENGINE...]]
// ENGINE is chromium (the default), firefox or webkit; each is measured in turn, alone.

import {mkdirSync, rmSync} from 'node:fs';
import path from 'node:path';
import {kEngines, openEngine} from './engines.mjs';
import {
  alignTones, isMainMenu, isRace, launch, PageLog, replay, serve, waitForScreen,
} from './page_tools.mjs';

const [pageDir, workDir, sim, secondsArg, ...engineArgs] = process.argv.slice(2);
if (!pageDir || !workDir || !sim) {
  console.error('usage: node page_pace.mjs PAGE_DIR WORK_DIR GRAVELSPRINT_SIM [SECONDS [ENGINE...]]');
  process.exit(2);
}
const seconds = Number(secondsArg || 60);
const engineNames = engineArgs.length ? engineArgs : ['chromium'];
if (engineNames.some((e) => !kEngines.includes(e))) {
  console.error(`engines: ${kEngines.join(', ')}`);
  process.exit(2);
}
const simDir = path.join(workDir, 'page-pace');
rmSync(simDir, {recursive: true, force: true});
mkdirSync(simDir, {recursive: true});
const kWaitMs = 60000;
const now = (page) => page.evaluate(() => window.gravelsprintPage.hostTime());

// A race with a tap of Up every second, which keeps the car going back and forth, so the race
// has both the frames its engine tone paces and those the display does; then Esc and "e".
// (The page is any engine's, as engines.mjs opens it.)
async function desktopPace(engine, browser, server) {
  const page = await browser.open(server.url, 1280, 720);
  const log = new PageLog(page);
  await waitForScreen(page, isMainMenu, 'the main menu', kWaitMs);
  await page.press('n');
  await waitForScreen(page, isRace, 'the race', kWaitMs);
  const raceStart = await now(page);
  for (let i = 0; i < seconds; ++i) {
    await page.press('ArrowUp');
    await page.waitForTimeout(1000);
    await log.gather();
  }
  const raceEnd = await now(page);
  const late = await page.evaluate(() => window.gravelsprintPage.lateTones);
  await page.press('Escape');
  await page.waitForTimeout(2000);
  await page.press('e');
  const deadline = Date.now() + kWaitMs;
  while (!(await page.evaluate(() => window.gravelsprintPage.ended))) {
    if (Date.now() > deadline) throw new Error(`${engine}: the game did not end on "e"`);
    await page.waitForTimeout(100);
  }
  await log.gather();
  const endTime = await now(page);
  await page.close();

  const tones = log.toneList().filter((t) => t.hostStart >= raceStart);
  let seamless = 0;
  let remapped = 0;
  let joins = 0;
  for (let i = 1; i < tones.length; ++i) {
    const [a, b] = [tones[i - 1], tones[i]];
    if (a.audioStart === null || b.audioStart === null) continue;
    if (Math.abs(b.hostStart - a.hostEnd) >= 1e-9) continue;
    ++joins;
    if (Math.abs(b.audioStart - a.audioEnd) < 1e-6) ++seamless;
    else if (b.remapped) ++remapped;
  }
  console.log(`${engine}: speaker: ${tones.length} race tones, ${joins} joins without a gap: ${seamless} ` +
      `seamless on the audio clock, ${remapped} where the clocks were mapped afresh; ` +
      `${late} tones came too late for the synthesiser`);

  const replayed = replay(sim, simDir, `desktop-${engine}`,
      {keys: log.keyList(), tones, races: [[raceStart - 2, raceEnd + 5]],
        timeOfDay: log.timeOfDay, until: endTime + 1});
  const simAll = replayed.events.filter((e) => e.ev === 'tone');
  const simTones = simAll.slice(Math.max(0, alignTones(tones, simAll)));
  let same = 0;
  while (same < tones.length && same < simTones.length &&
      tones[same].freqHz === simTones[same].freq) ++same;
  const w0 = raceStart + 1;
  const w1 = raceEnd - 2;
  const inWindow = (t) => t >= w0 && t < w1;
  const pageCount = tones.slice(0, same).filter((t) => inWindow(t.hostStart)).length;
  const simCount = simTones.slice(0, same).filter((t) => inWindow(t.t)).length;
  const drift = same > 0 ? tones[same - 1].hostStart - simTones[same - 1].t : NaN;
  console.log(`${engine}: pace over ${(w1 - w0).toFixed(0)} s of race: ${same} of ${tones.length} tones ` +
      `alike with the simulator's, ${pageCount} frames in the page and ${simCount} in the ` +
      `simulator (${(100 * (pageCount - simCount) / Math.max(1, simCount)).toFixed(2)}%), the ` +
      `last alike tone ${(1000 * drift).toFixed(1)} ms from its time`);
}

// Taps on a phone: how long after the touch the game took each (a frame or a refresh at most,
// however long the browser holds its timers back after a touch).
async function phoneTaps(browser, server) {
  const context = await browser.newContext({viewport: {width: 390, height: 844},
    deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  const page = await context.newPage();
  await page.goto(server.url);
  const cdp = await context.newCDPSession(page);
  const tap = async (label) => {
    const at = await page.evaluate((l) => {
      const b = [...document.querySelectorAll('.pad button')].find((e) => e.textContent === l);
      const r = b.getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    }, label);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [at]});
    await page.waitForTimeout(40);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await page.waitForTimeout(300);
  };
  await waitForScreen(page, isMainMenu, 'the main menu', kWaitMs);
  await tap('n');
  await waitForScreen(page, isRace, 'the race', kWaitMs);
  for (let i = 0; i < 20; ++i) await tap(i % 2 ? '\u2190' : '\u2192');
  const lags = (await page.evaluate(() => window.gravelsprintPage.keys.slice()))
      .filter((k) => k.touch && k.kind === 'down' && k.taken !== null)
      .map((k) => 1000 * (k.taken - k.time)).sort((x, y) => x - y);
  await context.close();
  const at = (q) => lags.length ? lags[Math.min(lags.length - 1, Math.floor(q * lags.length))] : NaN;
  console.log(`phone taps: ${lags.length} taken, ${at(0.5).toFixed(1)} ms after the touch ` +
      `(median), ${at(0.9).toFixed(1)} ms (9 in 10), the longest ${at(1).toFixed(1)} ms`);
}

const server = await serve(path.resolve(pageDir));
try {
  for (const engine of engineNames) {
    const browser = await openEngine(engine);
    try {
      await desktopPace(engine, browser, server);
    } finally {
      await browser.close();
    }
  }
  if (engineNames.includes('chromium')) {
    const browser = await launch();
    try {
      await phoneTaps(browser, server);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
}

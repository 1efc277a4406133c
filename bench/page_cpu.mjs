// What the web page costs the machine, as a player's browser would spend it: the CPU time of
// the whole browser (every one of its processes, read from /proc) over two stretches of the idle
// main menu (right after a key, then at rest) and one of a race, as a share of one core, on a
// desktop-sized window and a phone's, and what the browser spends with a blank page, for
// comparison; and what it spends to show a bare canvas of the race's size that a script changes
// as often as the race changed its picture: the browser's own share of showing the race, which
// no way of drawing it goes below.
//
// Usage: node page_cpu.mjs PAGE_DIR [SECONDS [ENGINE...]]
// ENGINE is chromium (the default), firefox or webkit; each is measured in turn, alone.

import {readdirSync, readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {kEngines, openEngine} from './engines.mjs';
import {isMainMenu, isRace, launch, readScreen, serve, waitForScreen} from './page_tools.mjs';

const [pageDir, secondsArg, ...engineArgs] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node page_cpu.mjs PAGE_DIR [SECONDS [ENGINE...]]');
  process.exit(2);
}
const seconds = Number(secondsArg || 20);
const engineNames = engineArgs.length ? engineArgs : ['chromium'];
if (engineNames.some((e) => !kEngines.includes(e))) {
  console.error(`engines: ${kEngines.join(', ')}`);
  process.exit(2);
}
const kTicksPerSecond = 100;  // USER_HZ on Linux
const kSettleSeconds = 15;

// utime + stime of every descendant of a process, in clock ticks, by the kind of process (the
// browser's own, its renderer, its GPU process, ...): here the browser's processes, which this
// script started (and nothing else).
function treeTicks(root) {
  const parent = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    let kind;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${name}/cmdline`, 'utf8'));
      // Chromium's processes say their kind; the others' names do.
      kind = type ? type[1] : stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    } catch {
      continue;  // gone meanwhile
    }
    // The command name is in parentheses and may hold spaces; the fields follow it.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(name), Number(fields[1]));
    ticks.set(Number(name), {kind, ticks: Number(fields[11]) + Number(fields[12])});
  }
  const total = {all: 0};
  for (const [pid, t] of ticks) {
    for (let p = parent.get(pid) || 0; p > 1; p = parent.get(p) || 0) {
      if (p === root) {
        total.all += t.ticks;
        total[t.kind] = (total[t.kind] || 0) + t.ticks;
        break;
      }
    }
  }
  return total;
}

// The whole browser's CPU over the stretch, and for the game's page what its recording grew by
// in that time, a minute of the game's clock.
async function share(pid, page, what) {
  const recorded = () => page.evaluate(() => {
    const s = window.gravelsprintPage;
    return s ? {bytes: s.share.recordingBytes, time: s.hostTime(), pictures: s.presents} : null;
  });
  const r0 = await recorded();
  const t0 = treeTicks(pid);
  const start = performance.now();
  await page.waitForTimeout(seconds * 1000);
  const wall = (performance.now() - start) / 1000;
  const t1 = treeTicks(pid);
  const used = (t1.all - t0.all) / kTicksPerSecond;
  const kinds = Object.keys(t1).filter((k) => k !== 'all' && t1[k] - (t0[k] || 0) > 0)
      .map((k) => `${k} ${(100 * (t1[k] - (t0[k] || 0)) / kTicksPerSecond / wall).toFixed(1)}`);
  const r1 = await recorded();
  const size = r0 ? `; recording ${(60 * (r1.bytes - r0.bytes) / (r1.time - r0.time) / 1000)
      .toFixed(1)} KB a minute` : '';
  const pictures = r0 ? (r1.pictures - r0.pictures) / wall : 0;
  const shown = r0 ? `; ${pictures.toFixed(1)} pictures a second` : '';
  console.log(`${what}: ${(100 * used / wall).toFixed(1)} % of a core over ${wall.toFixed(1)} s` +
      ` (${kinds.join(', ')})${size}${shown}`);
  return pictures;
}

// The bare canvas: a script puts a picture of a few changed pixels into it with putImageData,
// so many times a second, as the page does (every picture a new one), and nothing else.
const kBarePage = '<!doctype html><meta charset="utf-8"><body style="margin:0;background:#000">' +
    '<canvas id="c"></canvas><script src="bare_canvas.js"></script>';
const kBareScript = `const q = new URLSearchParams(location.search);
const c = document.getElementById('c');
c.width = Number(q.get('w'));
c.height = Number(q.get('h'));
const view = c.getContext('2d', {alpha: false, willReadFrequently: true});
const picture = new ImageData(c.width, c.height);
const words = new Uint32Array(picture.data.buffer);
let n = 0;
setInterval(() => {
  ++n;
  for (let i = n % 97; i < words.length; i += 97) words[i] = 0xff000000 | (n * 40503);
  view.putImageData(picture, 0, 0);
}, 1000 / Number(q.get('rate')));`;
const here = path.dirname(new URL(import.meta.url).pathname);
writeFileSync(path.join(here, 'bare_canvas.html'), kBarePage);
writeFileSync(path.join(here, 'bare_canvas.js'), kBareScript);

// A page of any engine (engines.mjs) or of Playwright's Chromium: the keys as the engines'
// pages take them.
const keys = (page) => page.keyboard || page;

// The race's stretch gives its pictures a second; returns them and the canvas's size.
async function measure(page, what) {
  await waitForScreen(page, isMainMenu, 'the main menu', 60000);
  // (The sound starts on the first key, as for a player.)
  await keys(page).press('Shift');
  await share(process.pid, page, `${what}, idle main menu`);
  // The same menu at rest: the sound let go after its quiet seconds, the game's module compiled
  // to its last tier. What is left is the page's own wake every refresh.
  await share(process.pid, page, `${what}, idle main menu at rest, the next stretch`);
  await keys(page).press('n');
  await waitForScreen(page, isRace, 'the race', 30000);
  // Up held down: the car keeps going, so nearly every picture differs from the one before.
  await keys(page).down('ArrowUp');
  const rate = await share(process.pid, page, `${what}, race, car moving`);
  await keys(page).up('ArrowUp');
  const still = isRace(await readScreen(page)) ? 'still in the race' : 'the race had ended';
  console.log(`  (at the end of the stretch ${still})`);
  const size = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return [c.width, c.height];
  });
  return {rate, size};
}

const server = await serve(pageDir, {
  '/bare_canvas.html': path.join(here, 'bare_canvas.html'),
  '/bare_canvas.js': path.join(here, 'bare_canvas.js'),
});
const bareUrl = ({rate, size}) => server.url.replace('gravelsprint.html', 'bare_canvas.html') +
    `?w=${size[0]}&h=${size[1]}&rate=${rate.toFixed(2)}`;
try {
  for (const engine of engineNames) {
    const browser = await openEngine(engine);
    try {
      // What the browser spends on its own, with a blank page open, once it has settled (its
      // first seconds are its start-up).
      const blank = await browser.open('about:blank', 1280, 720);
      await blank.waitForTimeout(kSettleSeconds * 1000);
      await share(process.pid, blank, `${engine}: the browser alone, a blank page, settled`);
      await blank.close();
      const desktop = await browser.open(server.url, 1280, 720);
      const race = await measure(desktop, `${engine}: desktop 1280x720`);
      await desktop.close();
      const bare = await browser.open(bareUrl(race), 1280, 720);
      await bare.waitForTimeout(2000);
      await share(process.pid, bare, `${engine}: a bare ${race.size.join('x')} canvas changed ` +
          `${race.rate.toFixed(1)} times a second`);
      await bare.close();
    } finally {
      await browser.close();
    }
  }
  if (engineNames.includes('chromium')) {
    // A phone's screen, as only Chromium's driver makes one.
    const browser = await launch();
    const context = await browser.newContext({viewport: {width: 390, height: 844},
      deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    const page = await context.newPage();
    await page.goto(server.url);
    await measure(page, 'chromium: phone 390x844');
    await browser.close();
  }
} finally {
  server.close();
}

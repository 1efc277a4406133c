// How long a jump takes in a replay studied on the web page, reported (never checked). A
// ten-minute session recorded by the simulator replays on the page; the replay is paused and
// jumped on 5 s at a time to near its end, where each jump back plays the session again from
// its start, unseen, to 5 s before where it stood. The time from the key to the bar's new
// position is measured on the page's own clock.
//
// Usage: node page_study.mjs PAGE_DIR WORK_DIR GRAVELSPRINT_SIM [MINUTES]

import {execFileSync} from 'node:child_process';
import {mkdirSync, rmSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {launch, serve} from './page_tools.mjs';

const [pageDir, workDir, sim, minutesArg] = process.argv.slice(2);
if (!pageDir || !workDir || !sim) {
  console.error('usage: node page_study.mjs PAGE_DIR WORK_DIR GRAVELSPRINT_SIM [MINUTES]');
  process.exit(2);
}
const minutes = Number(minutesArg || 10);
const end = 60 * minutes;
const dir = path.join(workDir, 'page-study');
rmSync(dir, {recursive: true, force: true});
mkdirSync(dir, {recursive: true});
const kWaitMs = 120000;
const kJumps = 5;

// A race with the throttle held for the whole of it, given up at the end, and the game left.
const keys = path.join(dir, 'long.keys');
const recording = path.join(dir, 'long.rec');
writeFileSync(keys, `6 n\n8 hold up ${end - 10}\n${end} esc\n${end + 3} e\n`);
execFileSync(sim, ['--keys', keys, '--start-time', '1000', '--record', recording]);

const seconds = (note) => {
  const m = /^replay (\d+):(\d\d)/.exec(note);
  return m ? 60 * Number(m[1]) + Number(m[2]) : NaN;
};
const note = (page) => page.evaluate(() => window.gravelsprintPage.share.study);

// One key, and the milliseconds until the bar's position changes.
const timed = (page, code) => page.evaluate((c) => new Promise((resolve) => {
  const shown = document.getElementById('share-study-note');
  const before = shown.textContent;
  const t0 = performance.now();
  const watch = new MutationObserver(() => {
    if (shown.textContent === before) return;
    watch.disconnect();
    resolve(performance.now() - t0);
  });
  watch.observe(shown, {childList: true, characterData: true, subtree: true});
  for (const type of ['keydown', 'keyup'])
    window.dispatchEvent(new KeyboardEvent(type, {code: c, key: c, bubbles: true}));
}), code);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(path.resolve(pageDir), {'/rec/long.rec': recording});
const browser = await launch();
try {
  const page = await (await browser.newContext({viewport: {width: 960, height: 600}})).newPage();
  await page.goto(`${server.url}?replay=rec/long.rec`);
  await page.waitForFunction(() => window.gravelsprintPage.share?.replay === 'waiting', null,
      {timeout: kWaitMs});
  await page.keyboard.press('Shift');
  await page.waitForFunction(() => /^replay 0:01/.test(window.gravelsprintPage.share.study), null,
      {timeout: kWaitMs});
  await page.keyboard.press('Space');
  const on = [];
  while (seconds(await note(page)) < end - 20) on.push(await timed(page, 'ArrowRight'));
  const from = await note(page);
  const back = [];
  for (let i = 0; i < kJumps; ++i) back.push(await timed(page, 'ArrowLeft'));
  console.log(`a ${minutes}-minute recording: ${on.length} jumps on, ${median(on).toFixed(0)} ms ` +
      `(median); ${kJumps} jumps back from ${from.replace(/^replay /, '')}, ` +
      `${median(back).toFixed(0)} ms (median), ${Math.min(...back).toFixed(0)} to ` +
      `${Math.max(...back).toFixed(0)} ms`);
} finally {
  await browser.close();
  server.close();
}

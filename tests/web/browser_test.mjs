// Plays the web page in headless Chromium as a player would: waits for the main menu, starts a
// race with "n", drives with Up, gives up with Esc and looks for the game-over screen. Every
// check reads the picture the page shows, sampled back to the game's 320x200 pixels.
//
// Usage: node browser_test.mjs PAGE.html OUTPUT_DIR

import {createServer} from 'node:http';
import {accessSync, constants, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

const [pagePath, outDir] = process.argv.slice(2);
if (!pagePath || !outDir) {
  console.error('usage: node browser_test.mjs PAGE.html OUTPUT_DIR');
  process.exit(2);
}

// The game's colours, by attribute, as the page shows them.
const kEga = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
const GREEN = 2;
const DARK_GREY = 8;
const LIGHT_CYAN = 11;
const YELLOW = 14;

// Startup includes the title sequence (several seconds of tones and pauses) and the image
// building, so every wait is generous; none of them is a measure of speed.
const kMenuTimeoutMs = 60000;
const kStepTimeoutMs = 30000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium not found on PATH (set CHROMIUM to its path)');
}

function serve(file) {
  const body = readFileSync(file);
  const server = createServer((req, res) => {
    if (req.url === '/' || req.url === '/gravelsprint.html') {
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    } else {
      console.log(`not served: ${req.url}`);
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// The shown picture as 320x200 attributes: the centre of each game pixel on the canvas,
// matched to the nearest of the sixteen colours.
async function readScreen(page) {
  const rgb = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Array(320 * 200);
    for (let y = 0; y < 200; ++y) {
      const cy = Math.floor(((y + 0.5) * canvas.height) / 200);
      for (let x = 0; x < 320; ++x) {
        const cx = Math.floor(((x + 0.5) * canvas.width) / 320);
        const i = (cy * canvas.width + cx) * 4;
        out[y * 320 + x] = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      }
    }
    return out;
  });
  return rgb.map((c) => {
    let best = 0;
    let bestDistance = Infinity;
    kEga.forEach((e, n) => {
      const dr = ((c >> 16) & 255) - ((e >> 16) & 255);
      const dg = ((c >> 8) & 255) - ((e >> 8) & 255);
      const db = (c & 255) - (e & 255);
      const d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = n;
      }
    });
    return best;
  });
}

function count(screen, colour, x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) if (screen[y * 320 + x] === colour) ++n;
  return n;
}

function region(screen, x0, y0, x1, y1) {
  const out = [];
  for (let y = y0; y <= y1; ++y) out.push(screen.slice(y * 320 + x0, y * 320 + x1 + 1).join(','));
  return out.join(';');
}

// Text row r (1..25) covers y 8r-8..8r-1; the menu rows start at column 13, x 96.
const textRow = (r) => [8 * r - 8, 8 * r - 1];
function glyphsInRow(screen, r) {
  const [y0, y1] = textRow(r);
  return count(screen, DARK_GREY, 96, y0, 231, y1);
}

function backdropShown(s) {
  // Grass left of the road, road inside it, on a text row that nothing is printed on.
  return count(s, GREEN, 0, 96, 60, 103) === 61 * 8 && count(s, YELLOW, 75, 96, 245, 103) === 171 * 8;
}

const isMainMenu = (s) => backdropShown(s) && glyphsInRow(s, 14) > 20 && glyphsInRow(s, 17) > 20;
const isStartPicture = (s) => count(s, LIGHT_CYAN, 0, 80, 319, 139) > 2000;
// During the race the boxes at the top and bottom, and the text cells on them, are dark grey.
const isRace = (s) =>
  !isStartPicture(s) && count(s, DARK_GREY, 0, 0, 15, 7) === 16 * 8 &&
  count(s, DARK_GREY, 0, 192, 319, 199) === 320 * 8;
// The game-over screen: the backdrop with its rows, and nothing in the menu's last row.
const isGameOver = (s) =>
  backdropShown(s) && glyphsInRow(s, 8) > 20 && glyphsInRow(s, 14) > 20 && glyphsInRow(s, 17) === 0;

// The distance in the bottom line: " m to finish : " fills columns 3..17, the number follows.
const distanceCells = (s) => region(s, 136, 176, 199, 183);

async function waitForScreen(page, test, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let s = null;
  while (Date.now() < deadline) {
    s = await readScreen(page);
    if (test(s)) return s;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const results = [];
function check(name, ok, detail = '') {
  results.push({name, ok});
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
}

async function main() {
  const server = await serve(pagePath);
  const url = `http://127.0.0.1:${server.address().port}/gravelsprint.html`;
  const profile = mkdtempSync(path.join(tmpdir(), 'gs-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args,
    viewport: {width: 1280, height: 960},
  });
  const errors = [];
  let page = null;
  try {
    page = context.pages()[0] || (await context.newPage());
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    // A listening tap: the first node the page connects to the speakers is also fed to an
    // analyser, so the test can look at the sound the page makes.
    await page.addInitScript(() => {
      const connect = AudioNode.prototype.connect;
      AudioNode.prototype.connect = function (target, ...rest) {
        if (target instanceof AudioDestinationNode && !window.testTap) {
          window.testTap = this.context.createAnalyser();
          window.testTap.fftSize = 32768;
          connect.call(this, window.testTap);
        }
        return connect.call(this, target, ...rest);
      };
    });
    await page.goto(url);

    const menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check('main menu shows grass, road and its rows', isMainMenu(menu));

    await page.keyboard.press('n');
    const start = await waitForScreen(page, isStartPicture, 'the start picture', kStepTimeoutMs);
    check('"n" starts a race: the start picture with its light cyan sky', isStartPicture(start),
        `${count(start, LIGHT_CYAN, 0, 0, 319, 199)} sky pixels`);
    const audio = await page.evaluate(() => window.gravelsprintPage.audio);
    check('the first key press starts the audio', audio !== 'none', audio);

    const standing = await waitForScreen(page, isRace, 'the race', kStepTimeoutMs);
    await page.waitForTimeout(500);
    const stillStanding = await readScreen(page);
    check('standing still, the distance stays', isRace(stillStanding) &&
        distanceCells(stillStanding) === distanceCells(standing));

    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('ArrowUp');
      await page.waitForTimeout(150);
    }
    const before = await page.evaluate(() => window.gravelsprintPage.presents);
    const t0 = Date.now();
    // A contact can send the car backwards, through the starting distance again, so the race
    // counts as moved on when any of a few looks shows another distance.
    let movedOn = false;
    for (let i = 0; i < 4; ++i) {
      await page.waitForTimeout(500);
      const moving = await readScreen(page);
      if (isRace(moving) && distanceCells(moving) !== distanceCells(standing)) movedOn = true;
      if (i === 1) await page.screenshot({path: path.join(outDir, 'web-race.png')});
    }
    const frames = (await page.evaluate(() => window.gravelsprintPage.presents)) - before;
    const fps = (frames * 1000) / (Date.now() - t0);
    check('Up moves the race on: the distance in the HUD changes', movedOn);
    console.log(`race frames per second: ${fps.toFixed(1)}`);

    // What the speakers get: a square wave at the window's level of a quarter of full scale,
    // nearly every sample on one of its two levels (a sine that size has 30% on each); the
    // band-limited edges overshoot a little.
    const sound = await page.evaluate(() => {
      const tap = window.testTap;
      if (!tap) return null;
      const samples = new Float32Array(tap.fftSize);
      tap.getFloatTimeDomainData(samples);
      let high = 0;
      let low = 0;
      let peak = 0;
      for (const v of samples) {
        if (v > 0.15 && v < 0.3) ++high;
        if (v < -0.15 && v > -0.3) ++low;
        peak = Math.max(peak, Math.abs(v));
      }
      return {high: high / samples.length, low: low / samples.length, peak};
    });
    check('the race sounds as a square wave', sound !== null && sound.high > 0.35 &&
        sound.low > 0.35 && sound.peak < 0.3,
        sound && `${(100 * (sound.high + sound.low)).toFixed(0)}% of samples on the two levels, ` +
            `peak ${sound.peak.toFixed(3)}`);

    // The speaker: one tone at a time, and a tone that follows the one before it without a gap
    // in game time follows it without a gap on the audio clock too, unless the page was held up
    // so long that it had to map the clocks afresh (a busy machine).
    const tones = await page.evaluate(() => window.gravelsprintPage.tones);
    let overlaps = 0;
    let seamless = 0;
    let broken = 0;
    for (let i = 1; i < tones.length; ++i) {
      const a = tones[i - 1];
      const b = tones[i];
      if (b.audioStart < a.audioEnd - 1e-6) ++overlaps;
      if (Math.abs(b.hostStart - a.hostEnd) < 1e-9) {
        if (Math.abs(b.audioStart - a.audioEnd) < 1e-6) ++seamless;
        else if (!b.remapped) ++broken;
      }
    }
    check('race tones are scheduled back to back on the audio clock',
        tones.length > 20 && seamless > 20 && overlaps === 0 && broken === 0,
        `${tones.length} tones, ${seamless} seamless joins, ${broken} broken, ${overlaps} overlaps`);

    await page.keyboard.press('Escape');
    const over = await waitForScreen(page, isGameOver, 'the game-over screen', kStepTimeoutMs);
    check('Esc reaches the game-over screen', isGameOver(over));
    await page.screenshot({path: path.join(outDir, 'web-game-over.png')});

    await page.keyboard.press('e');
    const ended = await page
        .waitForFunction(() => window.gravelsprintPage.ended &&
            !document.getElementById('ended').hidden, null, {timeout: kStepTimeoutMs})
        .then(() => true, () => false);
    check('"e" ends the program and the page says so', ended);

    check('no errors on the page', errors.length === 0, errors.join(' | '));
  } catch (e) {
    if (page) await page.screenshot({path: path.join(outDir, 'web-failure.png')}).catch(() => {});
    if (errors.length) console.log(`page errors: ${errors.join(' | ')}`);
    throw e;
  } finally {
    await context.close();
    server.close();
    rmSync(profile, {recursive: true, force: true});
  }
}

main()
  .catch((e) => {
    check('browser test ran to the end', false, e.message);
  })
  .finally(() => {
    const failed = results.filter((r) => !r.ok).length;
    console.log(`${results.length - failed} passed, ${failed} failed`);
    process.exitCode = failed || results.length === 0 ? 1 : 0;
  });

// Plays the web page in headless Chromium as players would, on a desktop, a 4K-like screen and
// a phone held both ways, and holds what it sees and hears against the simulator: the page
// records its session, so the simulator replays the very same one, and the page's pictures and
// tones must be the simulator's. Nothing here measures the page's pace (tools/bench page-pace
// does): every check holds on a machine however busy.
//
// Usage: node browser_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM [PART]
// PART is desktop, phones, large, origins or all (all unless given); parts run side by side.

import {mkdirSync, readFileSync, rmSync} from 'node:fs';
import path from 'node:path';
import {
  checker, clockCoding, compareTones, count, distanceCells, isGameOver, isMainMenu, isRace, isStartPicture,
  kEga, launch, launchWithProfile, LIGHT_CYAN, offFromReplay, PageLog, readScreen, readShown,
  replayRecording, region, serve, waitForScreen,
} from './page_tools.mjs';

const kParts = ['desktop', 'phones', 'large', 'origins'];
const [pageDir, outDir, sim, part] = process.argv.slice(2);
if (!pageDir || !outDir || !sim || (part && part !== 'all' && !kParts.includes(part))) {
  console.error('usage: node browser_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM ' +
      `[${kParts.join('|')}|all]`);
  process.exit(2);
}
const parts = part && part !== 'all' ? [part] : kParts;
const simDir = path.join(outDir, `sim-${part || 'all'}`);
rmSync(simDir, {recursive: true, force: true});
mkdirSync(simDir, {recursive: true});

// Startup includes the title sequence (several seconds of tones and pauses) and the image
// building, so every wait is generous; none of them is a measure of speed.
const kMenuTimeoutMs = 60000;
const kStepTimeoutMs = 30000;
// The drive: a tap of Up every second, which keeps the car going back and forth, so the race
// has both the frames its engine tone paces and those the display does.
const kDriveSeconds = 8;

const {check, finish} = checker();
const kNoSecureSound = 'No sound here: sound and offline play need HTTPS (or localhost).';

const status = (page) => page.evaluate(() => {
  const s = window.gravelsprintPage;
  return {presents: s.presents, time: s.hostTime(), paused: s.paused, audio: s.audio,
    ended: s.ended, games: s.games, touch: s.touch, scaling: s.scaling, lateTones: s.lateTones};
});

// Hidden, as a switched tab or a locked phone makes it: headless Chromium never hides a page,
// so the page is told so the way the browser would tell it.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    if (h) {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The picture is 4:3, covers what the layout gave it, and is sharp: every game pixel shows in
// its own colour, and between two game pixels of different colours at most one device pixel
// (two where rounding puts the edge across a pixel) is a blend of both.
async function checkPicture(page, where) {
  const box = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height, ratio: window.devicePixelRatio,
      canvas: [c.width, c.height]};
  });
  check(`${where}: the picture is 4:3`, Math.abs(box.width / box.height - 4 / 3) < 0.01,
      `${box.width.toFixed(1)}x${box.height.toFixed(1)} css px`);
  // Drawn at the very size it is shown, so the browser only puts it on the screen.
  const shown = [Math.round(box.width * box.ratio), Math.round(box.height * box.ratio)];
  check(`${where}: the picture is drawn at the size it is shown`,
      box.canvas.join('x') === shown.join('x'),
      `canvas ${box.canvas.join('x')}, shown at ${shown.join('x')} device px`);
  // The note that asks for a key stands over the picture until the first one.
  await page.evaluate(() => {
    document.getElementById('hint').hidden = true;
  });
  const shot = await page.screenshot({clip: box});
  // Looked at in the page: the screenshot is millions of pixels.
  const {longest, wrong, width, height} = await page.evaluate(async ({png, box, ega}) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    c.getContext('2d').drawImage(img, 0, 0);
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const near = (i, e) => Math.abs(data[i] - ((e >> 16) & 255)) < 6 &&
        Math.abs(data[i + 1] - ((e >> 8) & 255)) < 6 && Math.abs(data[i + 2] - (e & 255)) < 6;
    const pure = new Uint8Array(c.width * c.height);
    for (let p = 0; p < pure.length; ++p) pure[p] = ega.some((e) => near(4 * p, e)) ? 1 : 0;
    // Across the edges between game columns, along device rows that lie well inside a game
    // row, and across the edges between game rows, along columns well inside a game column
    // (on the picture's own device size: the screenshot may round it by a pixel or two).
    const gameRow = (y) => Math.floor(((y + 0.5) * 200) / (box.height * box.ratio));
    const gameColumn = (x) => Math.floor(((x + 0.5) * 320) / (box.width * box.ratio));
    const within = (f, v) => f(v - 2) === f(v) && f(v + 2) === f(v);
    let run = 0;
    let most = 0;
    const step = (p) => {
      run = pure[p] ? 0 : run + 1;
      most = Math.max(most, run);
    };
    for (let y = 2; y < c.height - 2; ++y) {
      if (!within(gameRow, y)) continue;
      run = 0;
      for (let x = 1; x < c.width - 1; ++x) step(y * c.width + x);
    }
    for (let x = 2; x < c.width - 2; ++x) {
      if (!within(gameColumn, x)) continue;
      run = 0;
      for (let y = 1; y < c.height - 1; ++y) step(y * c.width + x);
    }
    // Every game pixel, at its centre, in the colour the canvas holds for it.
    const canvas = window.gravelsprintPage.readPicture();
    const own = canvas.data;
    let off = 0;
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const i = 4 * (Math.min(c.height - 1, Math.floor(((y + 0.5) * box.height * box.ratio) / 200)) *
            c.width + Math.min(c.width - 1, Math.floor(((x + 0.5) * box.width * box.ratio) / 320)));
        const j = 4 * (Math.floor(((y + 0.5) * canvas.height) / 200) * canvas.width +
            Math.floor(((x + 0.5) * canvas.width) / 320));
        if (Math.abs(data[i] - own[j]) > 6 || Math.abs(data[i + 1] - own[j + 1]) > 6 ||
            Math.abs(data[i + 2] - own[j + 2]) > 6)
          ++off;
      }
    }
    return {longest: most, wrong: off, width: c.width, height: c.height};
  }, {png: shot.toString('base64'), box, ega: kEga});
  const img = {width, height};
  const s = await status(page);
  check(`${where}: the picture is sharp`, longest <= 2 && wrong === 0,
      `${img.width}x${img.height} device px from ${s.scaling}, longest blend ${longest}, ` +
      `${wrong} game pixels off colour`);
}

// Whether the race's distance comes to differ from the one on the standing picture (waited for:
// a busy machine may run the first frames late).
const movesOn = (page, standing) => waitForScreen(page,
    (s) => isRace(s) && distanceCells(s) !== distanceCells(standing), 'the car to move on',
    kStepTimeoutMs).then(() => true, () => false);

async function startPage(browser, url, pageOptions) {
  // Each session's recording is saved as a player would save it.
  const options = {...pageOptions, acceptDownloads: true};
  const context = browser ? await browser.newContext(options) :
                            await launchWithProfile(path.join(outDir, 'profile'), options);
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  // A listening tap: the first node the page connects to the speakers is also fed to an
  // analyser, so the test can look at the sound the page makes.
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      window.testBlocked.push(`${e.violatedDirective} ${e.blockedURI}`);
    });
    window.testBlocked = [];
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
  return {context, page, errors};
}


// Once the game has ended, saves the recording of what was played from the end screen.
async function saveRecording(page, name) {
  await page.waitForFunction(() => window.gravelsprintPage.share.recordingDone &&
      !document.getElementById('share-save').hidden, null, {timeout: kStepTimeoutMs});
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.click('#share-save')]);
  const file = path.join(simDir, name);
  await download.saveAs(file);
  return file;
}

// --- the desktop: keyboard, sound, pace, pause, the end and another game --------------------
async function desktop(server) {
  rmSync(path.join(outDir, 'profile'), {recursive: true, force: true});
  const {context, page, errors} = await startPage(null, server.url,
      {viewport: {width: 1280, height: 720}});
  const log = new PageLog(page);
  const where = 'desktop 1280x720';
  try {
    let menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check(`${where}: main menu shows grass, road and its rows`, isMainMenu(menu));
    await checkPicture(page, where);
    const s0 = await status(page);
    check(`${where}: no on-screen keys without a touch`, !s0.touch &&
        await page.evaluate(() => document.getElementById('pad-left').hidden));

    // Installable, and once opened it plays with no network.
    const cdp = await context.newCDPSession(page);
    const installErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
    check(`${where}: the page can be installed`, installErrors.length === 0,
        installErrors.map((e) => e.errorId).join(', '));
    await page.evaluate(() => navigator.serviceWorker.ready);
    server.offline = true;
    await page.reload();
    menu = await waitForScreen(page, isMainMenu, 'the main menu with no network', kMenuTimeoutMs);
    check(`${where}: with no network the page loads again from its cache and plays`,
        isMainMenu(menu));
    server.offline = false;

    // A letter typed with the left Alt held types nothing, as in the window: "e" does not end.
    await page.keyboard.press('Alt+e');
    await page.waitForTimeout(500);
    await log.gather();
    const altE = log.allKeys().find((k) => k.code === 'KeyE' && k.kind === 'down');
    check('Alt+e types nothing: the menu stays', !(await status(page)).ended && altE &&
        altE.typesNothing && isMainMenu(await readScreen(page)));

    // Another window takes the focus: the game stands still until it comes back.
    const blurredAt = await page.evaluate(() => {
      document.hasFocus = () => false;
      window.dispatchEvent(new Event('blur'));
      return window.gravelsprintPage.hostTime();
    });
    await page.waitForTimeout(700);
    const unfocused = await status(page);
    const pausedLine = () => page.evaluate(() => {
      const line = document.getElementById('paused');
      return !line || line.hidden ? '' : line.textContent;
    });
    const saidPaused = await pausedLine();
    await page.evaluate(() => {
      delete document.hasFocus;
      window.dispatchEvent(new Event('focus'));
    });
    await page.waitForTimeout(300);
    const refocused = await status(page);
    check('unfocused, the game stands still and goes on when the focus comes back',
        unfocused.paused && unfocused.time === blurredAt && !refocused.paused &&
        refocused.time > unfocused.time, `${(unfocused.time - blurredAt).toFixed(3)} s ` +
            'passed while unfocused');
    check('paused, the page says so, and not once it goes on',
        saidPaused === 'Paused: click or press a key' && await pausedLine() === '', saidPaused);

    // A browser's panel (a download's) took the focus and never says it gave it back: the next
    // key on the page goes on, and then the next click.
    for (const how of ['key', 'click']) {
      await page.evaluate(() => {
        document.hasFocus = () => false;
        window.dispatchEvent(new Event('blur'));
      });
      const stopped = await status(page);
      if (how === 'key') await page.keyboard.press('Shift');
      else await page.mouse.click(640, 360);
      await page.waitForTimeout(300);
      const goesOn = await status(page);
      const line = await pausedLine();
      await page.evaluate(() => {
        delete document.hasFocus;
      });
      check(`paused with the focus held elsewhere, a ${how} on the page goes on`,
          stopped.paused && !goesOn.paused && goesOn.time > stopped.time && line === '',
          `line "${line}"`);
    }

    await page.keyboard.press('n');
    const start = await waitForScreen(page, isStartPicture, 'the start picture', kStepTimeoutMs);
    check('"n" starts a race: the start picture with its light cyan sky', isStartPicture(start),
        `${count(start, LIGHT_CYAN, 0, 0, 319, 199)} sky pixels`);
    check('the first key press starts the audio', (await status(page)).audio === 'running');

    const standing = await waitForScreen(page, isRace, 'the race', kStepTimeoutMs);
    await page.waitForTimeout(500);
    const stillStanding = await readScreen(page);
    check('standing still, the distance stays', isRace(stillStanding) &&
        distanceCells(stillStanding) === distanceCells(standing));

    // The drive, with a look now and then at the HUD and the sound.
    let movedOn = false;
    let sound = null;
    const raceStart = (await status(page)).time;
    for (let i = 0; i < kDriveSeconds; ++i) {
      await page.keyboard.press('ArrowUp');
      await page.waitForTimeout(1000);
      await log.gather();
      if (!movedOn) {
        const moving = await readScreen(page);
        if (isRace(moving) && distanceCells(moving) !== distanceCells(standing)) movedOn = true;
      }
      if (i === 2) {
        await page.screenshot({path: path.join(outDir, 'web-race.png')});
        // What the speakers get: a square wave at the window's level of a quarter of full
        // scale, nearly every sounding sample on one of its two levels (a sine that size has
        // 30% on each); the band-limited edges overshoot a little. (Counted over the sounding
        // samples: on a busy machine a tone may come too late and leave a silence.)
        sound = await page.evaluate(() => {
          const tap = window.testTap;
          if (!tap) return null;
          const samples = new Float32Array(tap.fftSize);
          tap.getFloatTimeDomainData(samples);
          let high = 0;
          let low = 0;
          let sounding = 0;
          let peak = 0;
          for (const v of samples) {
            if (v > 0.15 && v < 0.3) ++high;
            if (v < -0.15 && v > -0.3) ++low;
            if (Math.abs(v) > 0.01) ++sounding;
            peak = Math.max(peak, Math.abs(v));
          }
          const n = Math.max(1, sounding);
          return {high: high / n, low: low / n, sounding: sounding / samples.length, peak};
        });
      }
    }
    const raceEnd = (await status(page)).time;
    check('Up moves the race on: the distance in the HUD changes', movedOn);
    check('the race sounds as a square wave', sound !== null && sound.sounding > 0.1 &&
        sound.high > 0.35 && sound.low > 0.35 && sound.peak < 0.33,
        sound && `${(100 * (sound.high + sound.low)).toFixed(0)}% of the sounding samples on ` +
            `the two levels, ${(100 * sound.sounding).toFixed(0)}% sounding, peak ` +
            sound.peak.toFixed(3));

    // The speaker: one tone at a time, and a tone that follows the one before it without a gap
    // in game time follows it without a gap on the audio clock too, unless the audio clock
    // drifted so far that the page had to map the clocks afresh.
    const tones = log.toneList().filter((t) => t.hostStart >= raceStart);
    let overlaps = 0;
    let seamless = 0;
    let broken = 0;
    for (let i = 1; i < tones.length; ++i) {
      const a = tones[i - 1];
      const b = tones[i];
      if (a.audioStart === null || b.audioStart === null) continue;
      if (b.audioStart < a.audioEnd - 1e-6) ++overlaps;
      if (Math.abs(b.hostStart - a.hostEnd) < 1e-9) {
        if (Math.abs(b.audioStart - a.audioEnd) < 1e-6) ++seamless;
        else if (!b.remapped) ++broken;
      }
    }
    const late = (await status(page)).lateTones;
    check('race tones are scheduled back to back on the audio clock',
        tones.length > 100 && seamless > 0 && overlaps === 0 && broken === 0,
        `${tones.length} tones, ${seamless} seamless joins, ${broken} broken, ${overlaps} ` +
            `overlaps, ${late} came too late for the synthesiser`);

    // Hidden with a key held: the game stops where it is, lets the key go and falls silent.
    await page.keyboard.down('ArrowRight');
    await page.waitForTimeout(200);
    await setHidden(page, true);
    await page.waitForTimeout(200);
    const hidden = await status(page);
    const hiddenScreen = await readShown(page);
    await page.waitForTimeout(1500);
    const stillHidden = await status(page);
    await page.keyboard.up('ArrowRight');
    check('hidden, the game stands still: no frames, no time passes',
        hidden.paused && stillHidden.presents === hidden.presents &&
        stillHidden.time === hidden.time,
        `${stillHidden.presents - hidden.presents} frames, ` +
            `${(stillHidden.time - hidden.time).toFixed(3)} s`);
    check('hidden, the sound is suspended', stillHidden.audio === 'suspended', stillHidden.audio);
    await log.gather();
    const keys = log.allKeys();
    const right = keys.findLastIndex((k) => k.code === 'ArrowRight' && k.kind === 'down');
    check('hidden, the held key counts as released',
        right >= 0 && keys.slice(right).some((k) => k.kind === 'allUp'));
    const shownAt = await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
      return window.gravelsprintPage.hostTime();
    });
    await page.waitForTimeout(1000);
    const shown = await status(page);
    // The clock goes on from where it stopped, and no more pictures come than refreshes of the
    // display (60 a second) in the time that passed since (a car that stands shows none).
    const since = shown.time - hidden.time;
    check('shown again, the race goes on from where it stood, with no frames to catch up',
        !shown.paused && Math.abs(shownAt - hidden.time) < 0.005 && since > 0 &&
        shown.presents - hidden.presents <= 60 * since + 2,
        `${(shownAt - hidden.time).toFixed(4)} s on the clock at once, then ` +
            `${shown.presents - hidden.presents} pictures in ${since.toFixed(3)} s`);
    check('shown again, the sound goes on', shown.audio === 'running', shown.audio);

    await page.keyboard.press('Escape');
    const over = await waitForScreen(page, isGameOver, 'the game-over screen', kStepTimeoutMs);
    check('Esc reaches the game-over screen', isGameOver(over));
    await page.screenshot({path: path.join(outDir, 'web-game-over.png')});
    await page.keyboard.press('e');
    const ended = await page
        .waitForFunction(() => window.gravelsprintPage.ended &&
            !document.getElementById('ended').hidden && document.getElementById('screen').hidden,
        null, {timeout: kStepTimeoutMs})
        .then(() => true, () => false);
    check('"e" ends the program: the page says so in place of the last picture', ended);
    await log.gather();

    // After the end the keys are the page's again: none is queued, none swallowed.
    const logged = await page.evaluate(() => {
      window.testPrevented = [];
      window.addEventListener('keydown', (e) => window.testPrevented.push(e.defaultPrevented));
      return window.gravelsprintPage.keys.length;
    });
    await page.keyboard.press('n');
    await page.keyboard.press('ArrowUp');
    const after = await page.evaluate(() => ({keys: window.gravelsprintPage.keys.length,
      prevented: window.testPrevented}));
    check('after the end no key is queued or swallowed', after.keys === logged &&
        after.prevented.length === 2 && !after.prevented.some((p) => p),
        `${after.keys - logged} queued, ${after.prevented.filter((p) => p).length} swallowed`);

    // The session's recording in the simulator: the picture the page stood still on.
    const recording = await saveRecording(page, 'desktop.rec');
    const recorded = replayRecording(sim, simDir, 'desktop-rec', recording);
    // The game reads the page's clock in whole microseconds, which the recording keeps in two
    // or three bytes where a reading of any other kind takes eight.
    const coding = clockCoding(readFileSync(recording));
    check('every clock reading in the recording is a whole number of nanoseconds',
        coding.raw === 0 && coding.coded > 1000,
        `${coding.coded} coded, ${coding.raw} raw, in ${coding.blocks} blocks; ` +
            `${readFileSync(recording).length} bytes`);
    const off = await offFromReplay(page, recorded, hiddenScreen);
    check('the simulator replays the recorded session to its end, through the picture the ' +
        'page stood still on', recorded.screens.slice(-2).join(' ') === 'GameOver Quit' &&
        off === 0, `${off} pixels differ`);
    // The drive's tones as the page played them are the replay's, note for note and at the same
    // host times: the page plays the game's frames, however late a busy machine wakes it.
    const driven = (list, at) => list.filter((t) => at(t) >= raceStart && at(t) < raceEnd);
    const pageTones = driven(log.toneList(), (t) => t.hostStart);
    const toneProblem = compareTones(pageTones, driven(recorded.tones, (t) => t.t), false);
    check('the drive\'s tones are the replay\'s, at the same times',
        toneProblem === '' && pageTones.length > 100, toneProblem || `${pageTones.length} tones`);

    // Another game, without reloading the page.
    await page.click('#again');
    menu = await waitForScreen(page, isMainMenu, 'the main menu again', kMenuTimeoutMs);
    const again = await status(page);
    check('"Play again" starts a new game in the page', isMainMenu(menu) && again.games === 2 &&
        !again.ended);
    await page.keyboard.press('e');
    const endedAgain = await page
        .waitForFunction(() => window.gravelsprintPage.ended, null, {timeout: kStepTimeoutMs})
        .then(() => true, () => false);
    check('the new game takes keys as the first did', endedAgain);
  } catch (e) {
    await page.screenshot({path: path.join(outDir, 'web-desktop-failure.png')}).catch(() => {});
    throw e;
  } finally {
    check(`${where}: no errors on the page`, errors.length === 0, errors.join(' | '));
    await context.close();
  }
}

// --- a phone: on-screen keys only ------------------------------------------------------------
async function tapper(context, page) {
  const cdp = await context.newCDPSession(page);
  return async (label, holdMs = 40) => {
    const at = await page.evaluate((l) => {
      const b = [...document.querySelectorAll('.pad button')].find((e) => e.textContent === l);
      const r = b.getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    }, label);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [at]});
    await page.waitForTimeout(holdMs);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await page.waitForTimeout(60);
  };
}

// The on-screen keys and the picture side by side, nowhere over each other.
async function checkLayout(page, where, beside) {
  const r = await page.evaluate(() => {
    const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return {screen: rect('screen'), left: rect('pad-left'), right: rect('pad-right'),
      hidden: document.getElementById('pad-left').hidden, width: innerWidth, height: innerHeight,
      key: document.querySelector('.pad button').getBoundingClientRect().height};
  });
  const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 ||
      a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
  const inside = (a) => a.left >= -0.5 && a.top >= -0.5 && a.right <= r.width + 0.5 &&
      a.bottom <= r.height + 0.5;
  const placed = beside ? r.left.right <= r.screen.left + 0.5 && r.right.left >= r.screen.right - 0.5
                        : r.left.top >= r.screen.bottom - 0.5 && r.right.top >= r.screen.bottom - 0.5;
  check(`${where}: the on-screen keys show, ${beside ? 'beside' : 'below'} the picture, ` +
      'thumb-sized', !r.hidden && placed && apart(r.screen, r.left) && apart(r.screen, r.right) &&
      inside(r.left) && inside(r.right) && inside(r.screen) && r.key >= 40,
  `keys ${r.key.toFixed(0)} css px`);
}

async function phone(browser, server) {
  const where = 'phone 390x844';
  const {context, page, errors} = await startPage(browser, server.url, {
    viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const tap = await tapper(context, page);
  try {
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await checkLayout(page, where, false);
    await checkPicture(page, where);

    // Setup with a fractional difficulty, the Garage, then a race, all by touch.
    await tap('s');
    await page.waitForTimeout(300);
    for (const k of ['0', '.', '5', 'Enter']) await tap(k);
    await page.waitForTimeout(400);
    const setup = await readShown(page);
    await waitForScreen(page, isMainMenu, 'the main menu after Setup', kStepTimeoutMs);
    await tap('g');
    await page.waitForTimeout(300);
    for (const k of ['2', 'Enter']) await tap(k);
    await page.waitForTimeout(400);
    const garage = await readShown(page);
    await waitForScreen(page, isMainMenu, 'the main menu after the Garage', kStepTimeoutMs);
    await tap('n');
    await waitForScreen(page, isRace, 'the race', kStepTimeoutMs);
    const standing = await readScreen(page);
    for (let i = 0; i < 3; ++i) await tap('\u2191');
    const drove = await movesOn(page, standing);
    await setHidden(page, true);
    await page.waitForTimeout(200);
    const race = await readShown(page);
    await setHidden(page, false);
    check(`${where}: taps start a race and drive it`, drove && isRace(race.screen));

    // Held, an on-screen key repeats as the PC's keyboard did (counted in the recording's
    // replay below).
    const before = await readScreen(page);
    const holdFrom = (await status(page)).time;
    await tap('\u2191', 1500);
    const holdTo = (await status(page)).time;
    const after = await readScreen(page);
    const keyLog = await page.evaluate(() => window.gravelsprintPage.keys.slice());
    const held = keyLog.filter((k) => k.code === 'ArrowUp' && k.time >= holdFrom &&
        k.time <= holdTo);
    // The speed and its unit close the bottom line.
    const speed = (sc) => region(sc, 200, 176, 319, 183);
    const spedUp = isRace(after) && speed(after) !== speed(before);
    await tap('Esc');
    await waitForScreen(page, isGameOver, 'the game-over screen', kStepTimeoutMs);
    await page.screenshot({path: path.join(outDir, 'web-phone.png')});

    // What the taps did, in the simulator's replay of the session's recording.
    await tap('e');
    const recorded = replayRecording(sim, simDir, 'phone-rec',
        await saveRecording(page, 'phone.rec'));
    for (const [name, seen] of [['Setup, difficulty 0.5', setup], ['Garage, car 2', garage],
      ['the race after taps', race]]) {
      const off = await offFromReplay(page, recorded, seen);
      check(`${where}: ${name} looks as in the simulator`, off === 0, `${off} pixels differ`);
    }
    // The page hands the game one key down and one key up; the game takes a press at once, the
    // next half a second later and then one every 1/10.9 s: 12 or 13 in the hold. (Counted to
    // the Esc: where the car runs into something the game stands still for the crash, and the
    // presses made meanwhile wait in the keyboard's buffer.)
    const downs = held.filter((k) => k.kind === 'down');
    const releases = held.filter((k) => k.kind === 'up');
    const heldFor = downs.length && releases.length ? releases[0].time - downs[0].time : 0;
    const escAt = recorded.events.find((e) => e.ev === 'key' && e.key === 'esc' && e.t > holdFrom);
    const ups = recorded.events.filter((e) => e.ev === 'key' && e.key === 'up' &&
        e.t >= holdFrom && (!escAt || e.t < escAt.t)).map((e) => e.t - holdFrom);
    const expected = 2 + Math.floor((heldFor - 0.5) * 10.9);
    check(`${where}: a held key repeats`, downs.length === 1 && releases.length === 1 &&
        heldFor > 1.4 && Math.abs(ups.length - expected) <= 1,
    `held ${heldFor.toFixed(3)} s (${downs.length} down, ${releases.length} up), ` +
        `${ups.length} presses taken, ${expected} made; the first two ` +
        `${(ups[1] - ups[0] || 0).toFixed(3)} s apart; the speed shown ` +
        `${spedUp ? 'changed' : 'did not change'}`);
  } catch (e) {
    await page.screenshot({path: path.join(outDir, 'web-phone-failure.png')}).catch(() => {});
    throw e;
  } finally {
    check(`${where}: no errors on the page`, errors.length === 0, errors.join(' | '));
    await context.close();
  }
}

async function phoneLandscape(browser, server) {
  const where = 'phone 844x390';
  const {context, page, errors} = await startPage(browser, server.url, {
    viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const tap = await tapper(context, page);
  try {
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await checkLayout(page, where, true);
    await checkPicture(page, where);
    await tap('n');
    const standing = await waitForScreen(page, isRace, 'the race', kStepTimeoutMs);
    for (let i = 0; i < 4; ++i) await tap('\u2191');
    check(`${where}: taps start a race and drive it`, await movesOn(page, standing));
    await page.screenshot({path: path.join(outDir, 'web-phone-landscape.png')});
  } finally {
    check(`${where}: no errors on the page`, errors.length === 0, errors.join(' | '));
    await context.close();
  }
}

async function largeScreen(browser, server) {
  const where = '3840x2160 at device pixel ratio 2';
  const {context, page, errors} = await startPage(browser, server.url,
      {viewport: {width: 1920, height: 1080}, deviceScaleFactor: 2});
  try {
    await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    await checkPicture(page, where);
    check(`${where}: no on-screen keys without a touch`, !(await status(page)).touch);
    // A new size: the picture is drawn anew at it, though the menu shows nothing new.
    await page.setViewportSize({width: 800, height: 600});
    await page.waitForTimeout(200);
    check('1600x1200: the picture is drawn anew at its new size',
        (await status(page)).scaling.endsWith(' to 1600x1200'), (await status(page)).scaling);
    await checkPicture(page, '1600x1200');
  } finally {
    check(`${where}: no errors on the page`, errors.length === 0, errors.join(' | '));
    await context.close();
  }
}

// --- where the page is served from ---------------------------------------------------------
// Over plain http from a name that is not localhost the browser gives no audio worklet and no
// service worker: the page plays all the same, silent, and says why.
async function plainHttp(browser, server) {
  const where = 'plain http';
  const {context, page, errors} = await startPage(browser, server.plainUrl,
      {viewport: {width: 1280, height: 720}});
  try {
    check(`${where}: the browser holds the origin not secure`,
        !(await page.evaluate(() => window.isSecureContext)));
    const menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check(`${where}: the main menu shows`, isMainMenu(menu));
    const said = await page.evaluate(() => {
      const hint = document.getElementById('hint');
      return {text: hint.textContent, shown: !hint.hidden, audio: window.gravelsprintPage.audio};
    });
    check(`${where}: one line says why there is no sound`,
        said.shown && said.text === kNoSecureSound && said.audio === 'unavailable', said.audio);
    await page.keyboard.press('n');
    const standing = await waitForScreen(page, isRace, 'the race', kStepTimeoutMs);
    await page.keyboard.down('ArrowUp');
    check(`${where}: keys start a race and drive it, silently`, await movesOn(page, standing));
    await page.keyboard.up('ArrowUp');
    check(`${where}: the line goes with the first key, as the hint does`,
        await page.evaluate(() => document.getElementById('hint').hidden));
  } finally {
    check(`${where}: no errors on the page`, errors.length === 0, errors.join(' | '));
    await context.close();
  }
}

// A policy that lets only the site's own scripts run (and compile the wasm): the page needs
// nothing inline, and its service worker registers.
const kStrictPolicy = "script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
async function strictPolicy(browser, server) {
  const where = 'strict content security policy';
  const {context, page, errors} = await startPage(browser, server.url, {});
  try {
    const menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check(`${where}: the main menu shows`, isMainMenu(menu));
    const registered = await page.evaluate((ms) => Promise.race([
      navigator.serviceWorker.ready.then((r) => r.active !== null),
      new Promise((resolve) => setTimeout(() => resolve(false), ms))]), kStepTimeoutMs);
    check(`${where}: the service worker registers`, registered);
    await page.keyboard.press('Shift');
    check(`${where}: a key hides the hint`, await page.evaluate(() =>
      document.getElementById('hint').hidden));
    const blocked = await page.evaluate(() => window.testBlocked);
    check(`${where}: the policy blocks nothing`, blocked.length === 0, blocked.join(', '));
  } finally {
    check(`${where}: no errors on the page`, errors.length === 0, errors.join(' | '));
    await context.close();
  }
}

async function origins(browser, server) {
  const strict = await serve(path.resolve(pageDir), {}, {'Content-Security-Policy': kStrictPolicy});
  // (Each on its own: one that cannot go on does not keep the other from being seen.)
  const ranToItsEnd = (what, run) => run().catch((e) => check(`${what} ran to the end`, false,
      e.message));
  try {
    await ranToItsEnd('plain http', () => plainHttp(browser, server));
    await ranToItsEnd('strict policy', () => strictPolicy(browser, strict));
  } finally {
    strict.close();
  }
}

async function main() {
  const server = await serve(path.resolve(pageDir));
  const browser = await launch();
  try {
    if (parts.includes('desktop')) await desktop(server);
    if (parts.includes('phones')) {
      await phone(browser, server);
      await phoneLandscape(browser, server);
    }
    if (parts.includes('large')) await largeScreen(browser, server);
    if (parts.includes('origins')) await origins(browser, server);
  } finally {
    await browser.close();
    server.close();
  }
}

main()
  .catch((e) => {
    check('browser test ran to the end', false, e.stack || e.message);
  })
  .finally(finish);

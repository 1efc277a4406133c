// The checks that differ from engine to engine, written once and run in the engine named (the
// whole browser suite runs in Chromium): the page loads to the main menu, keys start a race and
// drive it, Esc and "e" end the game; served over plain http from a name that is not localhost
// it plays, silent, and says why; under a strict content security policy its service worker
// registers. Nothing here measures pace.
//
// Usage: node engine_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM ENGINE
// ENGINE is chromium, firefox or webkit (as run_page_test.sh runs every browser test; the
// output directory and the simulator go unused here).

import path from 'node:path';
import {kEngines, openEngine} from './engines.mjs';
import {checker, distanceCells, isGameOver, isMainMenu, isRace, kPlainHost, serve,
  waitForScreen} from './page_tools.mjs';

const [pageDir, , , engine] = process.argv.slice(2);
if (!pageDir || !kEngines.includes(engine)) {
  console.error(`usage: node engine_test.mjs PAGE_DIR OUTPUT_DIR GRAVELSPRINT_SIM ` +
      kEngines.join('|'));
  process.exit(2);
}

const kMenuTimeoutMs = 60000;
const kStepTimeoutMs = 30000;
const kNoSecureSound = 'No sound here: sound and offline play need HTTPS (or localhost).';
const kStrictPolicy = "script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
const {check, finish} = checker();

async function play(browser, url) {
  const where = engine;
  const page = await browser.open(url, 1280, 720);
  try {
    const menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check(`${where}: the page loads to the main menu`, isMainMenu(menu));
    await page.press('n');
    const standing = await waitForScreen(page, isRace, 'the race', kStepTimeoutMs);
    await page.down('ArrowUp');
    const moving = await waitForScreen(page,
        (s) => isRace(s) && distanceCells(s) !== distanceCells(standing), 'the car to move on',
        kStepTimeoutMs).then(() => true, () => false);
    await page.up('ArrowUp');
    check(`${where}: "n" starts a race and Up drives it`, moving);
    await page.press('Escape');
    const over = await waitForScreen(page, isGameOver, 'the game-over screen', kStepTimeoutMs);
    check(`${where}: Esc reaches the game-over screen`, isGameOver(over));
    await page.press('e');
    // However busy the machine, the page says when its game has ended.
    let ended = false;
    for (const deadline = Date.now() + kStepTimeoutMs; !ended && Date.now() < deadline;) {
      ended = await page.evaluate(() => window.gravelsprintPage.ended);
      if (!ended) await page.waitForTimeout(100);
    }
    check(`${where}: "e" ends the game`, ended);
  } finally {
    await page.close();
  }
}

async function plainHttp(browser, url) {
  const where = `${engine}, plain http`;
  const page = await browser.open(url, 1280, 720);
  try {
    const origin = await page.evaluate(() => ({host: location.hostname,
      secure: window.isSecureContext}));
    check(`${where}: the page is served from ${kPlainHost}`, origin.host === kPlainHost,
        origin.host);
    check(`${where}: the browser holds the origin not secure`, !origin.secure);
    const menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check(`${where}: the main menu shows`, isMainMenu(menu));
    const said = await page.evaluate(() => ({text: document.getElementById('hint').textContent,
      audio: window.gravelsprintPage.audio}));
    check(`${where}: one line says why there is no sound`,
        said.text === kNoSecureSound && said.audio === 'unavailable', said.audio);
  } finally {
    await page.close();
  }
}

async function strictPolicy(browser, url) {
  const where = `${engine}, strict content security policy`;
  const page = await browser.open(url, 1280, 720);
  try {
    const menu = await waitForScreen(page, isMainMenu, 'the main menu', kMenuTimeoutMs);
    check(`${where}: the main menu shows`, isMainMenu(menu));
    const registered = await page.evaluate((ms) => Promise.race([
      navigator.serviceWorker.ready.then((r) => r.active !== null),
      new Promise((resolve) => setTimeout(() => resolve(false), ms))]), kStepTimeoutMs);
    check(`${where}: the service worker registers`, registered);
  } finally {
    await page.close();
  }
}

async function main() {
  const dir = path.resolve(pageDir);
  const server = await serve(dir);
  const strict = await serve(dir, {}, {'Content-Security-Policy': kStrictPolicy});
  const browser = await openEngine(engine);
  const ranToItsEnd = (what, run) => run().catch((e) => check(`${engine}: ${what} ran to the end`,
      false, e.message));
  try {
    await ranToItsEnd('the game', () => play(browser, server.url));
    await ranToItsEnd('plain http', () => plainHttp(browser, server.plainUrl));
    await ranToItsEnd('the strict policy', () => strictPolicy(browser, strict.url));
  } finally {
    await browser.close();
    server.close();
    strict.close();
  }
}

main()
  .catch((e) => {
    check(`${engine}: the engine test ran to the end`, false, e.stack || e.message);
  })
  .finally(finish);

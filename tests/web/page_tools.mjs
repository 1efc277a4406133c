// What the browser test needs around the page: a loopback server for the page's files, the
// browser, the picture the page shows read back as the game's 320x200 colours, and the
// simulator's record of the same session.

import {createServer} from 'node:http';
import {accessSync, constants, existsSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {execFileSync, spawnSync} from 'node:child_process';
import path from 'node:path';
import {chromium} from 'playwright-core';

// The game's colours, by attribute, as the page shows them.
export const kEga = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
export const GREEN = 2;
export const DARK_GREY = 8;
export const LIGHT_CYAN = 11;
export const YELLOW = 14;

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

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.css': 'text/css',
};

// A name the browser resolves to the loopback server: an origin over plain http that is not
// localhost's, as a box on the LAN is, where the browser keeps back what needs a secure context.
export const kPlainHost = 'gravelsprint.test';

// Serves the page's directory, and extra files by name (the simulator's frames), with `headers`
// on every answer. With `offline` set it answers nothing, as a phone with no network would get
// nothing.
export function serve(dir, extra = {}, headers = {}) {
  const state = {offline: false, requests: 0};
  const server = createServer((req, res) => {
    ++state.requests;
    if (state.offline) {
      req.socket.destroy();
      return;
    }
    const name = decodeURIComponent(req.url.split('?')[0]);
    const file = extra[name] || path.join(dir, name === '/' ? 'gravelsprint.html' : name);
    if (!file.startsWith(dir) && !extra[name] || !existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {...headers,
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      state.url = `http://127.0.0.1:${server.address().port}/gravelsprint.html`;
      state.plainUrl = `http://${kPlainHost}:${server.address().port}/gravelsprint.html`;
      state.close = () => server.close();
      resolve(state);
    });
  });
}

const kArgs = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Only to the loopback server.
  `--host-resolver-rules=MAP ${kPlainHost} 127.0.0.1`,
  // Chromium refuses to start as root with its sandbox on.
  ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
];

export function launch() {
  return chromium.launch({executablePath: findChromium(), headless: true, args: kArgs});
}

// A browser with a profile of its own, as a player's is: only such a page can be installed.
export function launchWithProfile(profileDir, options) {
  return chromium.launchPersistentContext(profileDir,
      {executablePath: findChromium(), headless: true, args: kArgs, ...options});
}

function nearestColour(r, g, b) {
  let best = 0;
  let bestDistance = Infinity;
  kEga.forEach((e, n) => {
    const dr = r - ((e >> 16) & 255);
    const dg = g - ((e >> 8) & 255);
    const db = b - (e & 255);
    const d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  });
  return best;
}

// The shown picture as 320x200 colour numbers: the centre of each game pixel on the canvas,
// matched to the nearest of the sixteen colours.
export async function readScreen(page) {
  return (await readShown(page)).screen;
}

// The shown picture, with what the page knows of it from the same moment (one task of the
// page's, so nothing is presented in between): the CRC of the game's page it shows, as the
// simulator's trace lists its copies, and the host time.
export async function readShown(page) {
  const {rgb, crc, time} = await page.evaluate(() => {
    const s = window.gravelsprintPage;
    // (The page reads its canvas back with the latest picture on it: it puts each there only
    // at the next display frame.)
    const canvas = s.readPicture();
    const data = canvas.data;
    const out = new Array(320 * 200);
    for (let y = 0; y < 200; ++y) {
      const cy = Math.floor(((y + 0.5) * canvas.height) / 200);
      for (let x = 0; x < 320; ++x) {
        const cx = Math.floor(((x + 0.5) * canvas.width) / 320);
        const i = (cy * canvas.width + cx) * 4;
        out[y * 320 + x] = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      }
    }
    const crcs = s.share ? s.share.pageCrcs : [];
    return {rgb: out, crc: crcs.length ? crcs[crcs.length - 1] : null, time: s.hostTime()};
  });
  return {screen: rgb.map((c) => nearestColour((c >> 16) & 255, (c >> 8) & 255, c & 255)), crc,
    time};
}

// An image (PNG bytes) decoded by the browser: {width, height, data (RGBA)}.
export async function decodeImage(page, bytes) {
  const decoded = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    return {width: c.width, height: c.height,
      data: Array.from(ctx.getImageData(0, 0, c.width, c.height).data)};
  }, Buffer.from(bytes).toString('base64'));
  return decoded;
}

// A 320x200 PNG of the simulator as colour numbers.
export async function readFrame(page, file) {
  const img = await decodeImage(page, readFileSync(file));
  const out = new Array(320 * 200);
  for (let i = 0; i < out.length; ++i)
    out[i] = nearestColour(img.data[4 * i], img.data[4 * i + 1], img.data[4 * i + 2]);
  return out;
}

export function count(screen, colour, x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) if (screen[y * 320 + x] === colour) ++n;
  return n;
}

export function region(screen, x0, y0, x1, y1) {
  const out = [];
  for (let y = y0; y <= y1; ++y) out.push(screen.slice(y * 320 + x0, y * 320 + x1 + 1).join(','));
  return out.join(';');
}

export function differences(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++n;
  return n;
}

// Text row r (1..25) covers y 8r-8..8r-1; the menu rows start at column 13, x 96.
const textRow = (r) => [8 * r - 8, 8 * r - 1];
export function glyphsInRow(screen, r) {
  const [y0, y1] = textRow(r);
  return count(screen, DARK_GREY, 96, y0, 231, y1);
}

function backdropShown(s) {
  // Grass left of the road, road inside it, on a text row that nothing is printed on.
  return count(s, GREEN, 0, 96, 60, 103) === 61 * 8 && count(s, YELLOW, 75, 96, 245, 103) === 171 * 8;
}

export const isMainMenu = (s) =>
  backdropShown(s) && glyphsInRow(s, 14) > 20 && glyphsInRow(s, 17) > 20;
export const isStartPicture = (s) => count(s, LIGHT_CYAN, 0, 80, 319, 139) > 2000;
// During the race the boxes at the top and bottom, and the text cells on them, are dark grey.
export const isRace = (s) =>
  !isStartPicture(s) && count(s, DARK_GREY, 0, 0, 15, 7) === 16 * 8 &&
  count(s, DARK_GREY, 0, 192, 319, 199) === 320 * 8;
// The game-over screen: the backdrop with its rows, and nothing in the menu's last row.
export const isGameOver = (s) =>
  backdropShown(s) && glyphsInRow(s, 8) > 20 && glyphsInRow(s, 14) > 20 && glyphsInRow(s, 17) === 0;

// The distance in the bottom line: " m to finish : " fills columns 3..17, the number follows.
export const distanceCells = (s) => region(s, 136, 176, 199, 183);

export async function waitForScreen(page, test, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const s = await readScreen(page);
    if (test(s)) return s;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// --- the simulator -----------------------------------------------------------------------
// The page logs every key event with the host time the game took it, and every tone. The
// simulator replays the same session when each key reaches its game in the same pass as in the
// page. Outside the race a pass begins on a refresh of the display, and the page's passes run a
// few milliseconds late at most: a key put a little before the moment the page took it is taken
// in the same pass. In the race a pass begins where the last tone of the pass before began, and
// a wait of the page's that ended a little late can have put the page's frames a refresh behind
// the simulator's: there a key goes just before the pass that plays the same tone as the pass
// that took it in the page, found on the simulator's own tones.
const kBeforeTaken = 0.008;
const kBeforePass = 0.0001;
const kSimNames = {
  ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Escape: 'esc',
  Enter: 'enter', Backspace: 'backspace', Space: 'space', Period: '.', Minus: '-',
};

function simName(code) {
  if (kSimNames[code]) return kSimNames[code];
  const m = /^(?:Key|Digit)(.)$/.exec(code);
  if (m) return m[1].toLowerCase();
  throw new Error(`no simulator name for ${code}`);
}

// The script for keys taken at the given simulator times (key.at).
function script(keys) {
  const lines = [];
  const down = new Map();
  const release = (code, at) => {
    const d = down.get(code);
    down.delete(code);
    const held = Math.max(kBeforePass / 2, at - d.at);
    lines.push([d.at, `${d.at.toFixed(7)} hold ${simName(code)} ${held.toFixed(7)}`]);
  };
  for (const k of keys) {
    // (A key that types nothing, such as a letter with the left Alt held, is no key to it.)
    if (k.kind === 'down' && !k.repeat && !k.typesNothing) down.set(k.code, k);
    if (k.kind === 'up' && down.has(k.code)) release(k.code, k.at);
    // A page hidden or left lets every key go.
    if (k.kind === 'allUp') for (const code of [...down.keys()]) release(code, k.at);
  }
  return lines.sort((a, b) => a[0] - b[0]).map((l) => l[1]).join('\n') + '\n';
}

// Where the page's first logged tone is among the simulator's (the page keeps only its latest
// tones): the one nearest it in time from which twenty tones go alike; -1 if none.
export function alignTones(tones, simTones) {
  let best = -1;
  for (let j = 0; j < simTones.length && tones.length > 0; ++j) {
    const dt = Math.abs(simTones[j].t - tones[0].hostStart);
    if (dt > 0.1 || (best >= 0 && dt >= Math.abs(simTones[best].t - tones[0].hostStart))) continue;
    let alike = true;
    for (let i = 0; i < 20 && i < tones.length && j + i < simTones.length; ++i)
      if (simTones[j + i].freq !== tones[i].freqHz) alike = false;
    if (alike) best = j;
  }
  return best;
}

// Runs the simulator over the page's session: keys as the page took them, and tones as it
// played them (host seconds) for the stretches that are races. Returns the trace as events.
export function replay(sim, workDir, name, {keys, tones, races, timeOfDay, until}) {
  const keysFile = path.join(workDir, `${name}.keys`);
  const traceFile = path.join(workDir, `${name}.jsonl`);
  const args = ['--keys', keysFile, '--start-time', String(timeOfDay)];
  const inRace = (t) => races.some(([a, b]) => t >= a && t < b);
  const placed = keys.map((k) => ({...k, at: k.taken - kBeforeTaken}));
  let events = [];
  for (let round = 0; round < 50; ++round) {
    writeFileSync(keysFile, script(placed));
    execFileSync(sim, [...args, '--until', String(until), '--trace', traceFile]);
    events = readFileSync(traceFile, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    const simTones = events.filter((e) => e.ev === 'tone');
    const first = alignTones(tones, simTones);
    let moved = false;
    for (const k of placed) {
      if (!inRace(k.taken) || first < 0) continue;
      // The page's pass that took the key played tone m first; it began where m - 1 began.
      const m = tones.findIndex((t) => t.hostStart > k.taken);
      if (m < 1 || first + m - 1 >= simTones.length) continue;
      const at = simTones[first + m - 1].t - kBeforePass;
      if (Math.abs(at - k.at) > 1e-9) {
        k.at = at;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return {events};
}

// Replays a recording the page (or the window, or the simulator) made: the simulator gets every
// clock reading and key the game got, so its trace has the session's own host times, and the
// picture the page showed at host time t is the last one the simulator copied by then.
export function replayRecording(sim, workDir, name, recording) {
  const traceFile = path.join(workDir, `${name}.jsonl`);
  const run = spawnSync(sim, ['--replay', recording, '--trace', traceFile], {encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`the simulator refused ${name}: ${run.stderr}`);
  const events = readFileSync(traceFile, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const copies = events.filter((e) => e.ev === 'copy');
  const picture = (copy) => {
    const dir = path.join(workDir, `${name}-copy-${copy.n}`);
    rmSync(dir, {recursive: true, force: true});
    execFileSync(sim, ['--replay', recording, '--frames', dir, '--frames-every', String(copy.n)]);
    return path.join(dir, `${String(copy.n).padStart(6, '0')}.png`);
  };
  return {
    events, stderr: run.stderr,
    // The pictures shown, one for each change, as the page logs them.
    crcs: copies.map((e) => parseInt(e.crc, 16)).filter((c, i, a) => i === 0 || c !== a[i - 1]),
    tones: events.filter((e) => e.ev === 'tone'),
    keys: events.filter((e) => e.ev === 'key').map((e) => e.key),
    screens: events.filter((e) => e.ev === 'screen').map((e) => e.name),
    lastPicture: () => copies.length ? picture(copies[copies.length - 1]) : null,
    // The picture of the game's page with that CRC that was on the screen at host time `at`
    // (the last such copy by then, or else the first after it); null if the game never showed
    // that page.
    pictureOf(crc, at) {
      const same = copies.filter((e) => parseInt(e.crc, 16) === crc);
      const copy = same.filter((e) => e.t <= at).pop() || same[0];
      return copy ? picture(copy) : null;
    },
  };
}

// How a recording (the bytes of a file) codes its clock readings: `raw` readings written whole
// as doubles, `coded` ones as whole nanoseconds against the guess, over `blocks` blocks.
export function clockCoding(bytes) {
  let at = 0;
  const varint = () => {
    let v = 0;
    let scale = 1;
    for (;;) {
      const b = bytes[at++];
      if (b === undefined) throw new Error('the recording ends inside a number');
      v += (b & 0x7f) * scale;
      if (b < 0x80) return v;
      scale *= 128;
    }
  };
  // (Read before it is skipped: `at += varint()` would add to where the length began.)
  const skip = () => {
    const n = varint();
    at += n;
  };
  // The magic, the format version, the game's version and key repeat, the header's CRC.
  at = 8;
  varint();
  skip();
  skip();
  at += 4;
  const out = {raw: 0, coded: 0, blocks: 0};
  while (at < bytes.length) {
    const length = varint();
    const blockEnd = at + length;
    varint();  // index
    ++at;  // flags
    skip();  // the time-of-day readings
    const clockLength = varint();
    const clockEnd = at + clockLength;
    while (at < clockEnd) {
      if (varint() === 1) {
        ++out.raw;
        at += 8;
      } else {
        ++out.coded;
      }
    }
    at = blockEnd + 4;
    ++out.blocks;
  }
  return out;
}

// How many pixels of a picture the page showed (readShown) differ from the simulator's picture
// of the same game page in its replay of the page's recording; every pixel when the simulator
// never showed that page.
export async function offFromReplay(page, recorded, seen) {
  const file = recorded.pictureOf(seen.crc, seen.time);
  return file ? differences(await readFrame(page, file), seen.screen) : seen.screen.length;
}

// The page's tones against a trace's: the same notes, in the same order, at the same times but
// for one shift when `shifted` (a replay plays them from when the replay started on the page's
// clock). Unshifted, the trace is taken from the page's first tone on: a page sounds nothing
// before the player's first key or tap. Returns '' or what differs first.
export function compareTones(pageTones, allTrace, shifted) {
  let trace = allTrace;
  if (!shifted && pageTones.length) {
    const first = allTrace.findIndex((t) => Math.abs(t.t - pageTones[0].hostStart) < 1e-6);
    if (first < 0) return `the page's first tone, at ${pageTones[0].hostStart}, is not in the trace`;
    trace = allTrace.slice(first);
  }
  if (pageTones.length !== trace.length) return `${pageTones.length} tones, the trace has ${trace.length}`;
  const shift = shifted && trace.length ? pageTones[0].hostStart - trace[0].t : 0;
  for (let i = 0; i < trace.length; ++i) {
    const p = pageTones[i];
    if (p.freqHz !== trace[i].freq || Math.abs(p.hostStart - shift - trace[i].t) > 1e-6)
      return `tone ${i}: ${p.freqHz} Hz at ${p.hostStart - shift}, the trace ${trace[i].freq} Hz at ${trace[i].t}`;
  }
  return '';
}

// The page keeps only its latest key events and tones; this gathers the whole of them.
export class PageLog {
  constructor(page) {
    this.page = page;
    this.keys = new Map();
    this.tones = new Map();
  }

  async gather() {
    // (Only the logs: a driver that hands values back through WebDriver takes no functions.)
    const {keys, tones, timeOfDay} = await this.page.evaluate(() => {
      const s = window.gravelsprintPage;
      return {keys: s.keys, tones: s.tones, timeOfDay: s.timeOfDay};
    });
    for (const k of keys) this.keys.set(`${k.time}|${k.kind}|${k.code}`, k);
    for (const t of tones) this.tones.set(t.hostStart, t);
    this.timeOfDay = timeOfDay;
  }

  allKeys() {
    return [...this.keys.values()].sort((a, b) => a.time - b.time);
  }

  keyList() {
    return [...this.keys.values()].filter((k) => k.taken !== null).sort((a, b) => a.taken - b.taken);
  }

  toneList() {
    return [...this.tones.values()].sort((a, b) => a.hostStart - b.hostStart);
  }
}

// The test's checks, each printed as it is made; finish() prints the count and sets the exit
// status (a run with no checks fails too).
export function checker() {
  const results = [];
  return {
    check(name, ok, detail = '') {
      results.push({name, ok});
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
    },
    finish() {
      const failed = results.filter((r) => !r.ok).length;
      console.log(`${results.length - failed} passed, ${failed} failed`);
      process.exitCode = failed || results.length === 0 ? 1 : 0;
    },
  };
}

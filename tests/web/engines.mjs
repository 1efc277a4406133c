// The one place that knows which browser engine plays the page and how each is driven:
// Chromium through playwright-core, Firefox through puppeteer-core (WebDriver BiDi), WebKitGTK
// through its WebKitWebDriver (selenium-webdriver) under a virtual X server and with a loopback
// web proxy of its own (for the plain-http name, which WebKitGTK cannot be told). A page
// of any of them offers what the engine checks use, alike: evaluate(fn, arg), press(key),
// down(key), up(key), waitForTimeout(ms) and close().

import {spawn} from 'node:child_process';
import {createServer as createHttpServer, request} from 'node:http';
import {createServer} from 'node:net';
import {launch, kPlainHost} from './page_tools.mjs';

export const kEngines = ['chromium', 'firefox', 'webkit'];

// --- Chromium and Firefox: their drivers' pages already are such pages -----------------------
function keyboardPage(page, close) {
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    down: (key) => page.keyboard.down(key),
    up: (key) => page.keyboard.up(key),
    waitForTimeout: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    close,
  };
}

async function chromium() {
  const browser = await launch();
  return {
    async open(url, width, height) {
      const context = await browser.newContext({viewport: {width, height}});
      const page = await context.newPage();
      await page.goto(url);
      return keyboardPage(page, () => context.close());
    },
    close: () => browser.close(),
  };
}

async function firefox() {
  const {default: puppeteer} = await import('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    // The plain-http name goes to the loopback server, as for Chromium.
    extraPrefsFirefox: {'network.dns.localDomains': kPlainHost},
  });
  return {
    async open(url, width, height) {
      const page = await browser.newPage();
      await page.setViewport({width, height});
      await page.goto(url);
      return keyboardPage(page, () => page.close());
    },
    close: () => browser.close(),
  };
}

// --- WebKitGTK -----------------------------------------------------------------------------
// Its browser needs a display: a virtual X server, picked by the server itself (-displayfd).
function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
        {stdio: ['ignore', 'pipe', 'ignore']});
    x.on('error', reject);
    x.stdout.once('data', (d) => resolve({display: `:${String(d).trim()}`, stop: () => x.kill()}));
  });
}

// WebKitGTK takes its names from the system alone, so the plain-http name reaches the loopback
// server through a web proxy of the test's own instead: it answers for that name, and for the
// loopback addresses, always from 127.0.0.1 at the port asked for, and refuses everything else
// (https, other names), so nothing leaves the machine whatever the page asks for.
function startLoopbackProxy() {
  const kLoopbackNames = new Set([kPlainHost, '127.0.0.1', 'localhost']);
  const proxy = createHttpServer((req, res) => {
    let target;
    try {
      target = new URL(req.url);
    } catch {
      target = null;
    }
    if (!target || target.protocol !== 'http:' || !kLoopbackNames.has(target.hostname)) {
      res.writeHead(403);
      res.end();
      return;
    }
    const upstream = request({
      host: '127.0.0.1', port: target.port || 80, method: req.method,
      path: target.pathname + target.search, headers: {...req.headers, host: target.host},
    }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    upstream.on('error', () => {
      res.writeHead(502);
      res.end();
    });
    req.pipe(upstream);
  });
  // No tunnels: https (or anything else) to anywhere is refused.
  proxy.on('connect', (req, socket) => socket.end('HTTP/1.1 403 Forbidden\r\n\r\n'));
  return new Promise((resolve) => {
    proxy.listen(0, '127.0.0.1', () => resolve({
      address: `127.0.0.1:${proxy.address().port}`,
      stop: () => proxy.close(),
    }));
  });
}

const kWebDriverKeys = {
  ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014',
  Escape: '\uE00C', Enter: '\uE007', Shift: '\uE008',
};

async function webkit() {
  const {Builder, Capabilities} = await import('selenium-webdriver');
  const {default: remote} = await import('selenium-webdriver/remote/index.js');
  const x = await startXvfb();
  const driverPath = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
  // A free loopback port for the driver.
  const free = await new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
  });
  const service = new remote.DriverService(driverPath, {
    port: free, loopback: true, args: [`--port=${free}`, '--host=127.0.0.1'],
    env: {...process.env, DISPLAY: x.display},
  });
  const proxy = await startLoopbackProxy();
  const caps = new Capabilities();
  caps.set('browserName', 'MiniBrowser');
  caps.set('proxy', {proxyType: 'manual', httpProxy: proxy.address});
  caps.set('webkitgtk:browserOptions', {
    binary: process.env.WEBKIT_BROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    args: ['--automation'],
  });
  const driver = await new Builder().usingServer(await service.start())
      .withCapabilities(caps).build();
  const key = (k) => kWebDriverKeys[k] || k;
  // The driver's script gets the function's text and its argument.
  const evaluate = (fn, arg) => driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve((${fn})(arguments[0])).then(done, (e) => done({testError: String(e)}));`,
      arg).then((r) => {
    if (r && r.testError) throw new Error(r.testError);
    return r;
  });
  return {
    async open(url, width, height) {
      await driver.manage().window().setRect({width, height});
      await driver.get(url);
      return {
        evaluate,
        press: (k) => driver.actions().keyDown(key(k)).keyUp(key(k)).perform(),
        down: (k) => driver.actions().keyDown(key(k)).perform(),
        up: (k) => driver.actions().keyUp(key(k)).perform(),
        waitForTimeout: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
        close: () => driver.get('about:blank'),
      };
    },
    async close() {
      await driver.quit().catch(() => {});
      await service.kill();
      x.stop();
      proxy.stop();
    },
  };
}

export function openEngine(name) {
  return {chromium, firefox, webkit}[name]();
}

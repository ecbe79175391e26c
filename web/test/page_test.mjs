// The browser build as a player meets it, in Debian's headless Chromium
// (WebGL2 through SwiftShader), driven by puppeteer-core: the page served by
// scripts/serve-web.sh (cross-origin isolated) and by a plain static server
// (no special headers, as most hosts serve files). Run by scripts/test-web.sh:
//
//   node --test web/test/page_test.mjs
//     OSTREL_WEB_URL        the page from scripts/serve-web.sh
//     OSTREL_WEB_PLAIN_URL  the same site from a plain static server
//
// Screenshots go to $OSTREL_WEB_SHOTS (default build-web/shots).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const url = process.env.OSTREL_WEB_URL || 'http://127.0.0.1:8024/';
const servers = [{ name: 'isolated', url, isolated: true }];
if (process.env.OSTREL_WEB_PLAIN_URL) servers.push({ name: 'plain', url: process.env.OSTREL_WEB_PLAIN_URL, isolated: false });
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const shots = process.env.OSTREL_WEB_SHOTS || path.join(root, 'build-web/shots');
fs.mkdirSync(shots, { recursive: true });

function launch(extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-chromium-')),
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required', '--window-size=960,540', ...extraArgs],
    defaultViewport: { width: 960, height: 540 },
  });
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

// A page with its errors, console lines and failed requests collected.
// `prepare(page)` runs before the navigation (request interception, scripts
// that run before the page's own).
async function open_page(address, prepare, inBrowser = browser) {
  const page = await inBrowser.newPage();
  const seen = { errors: [], lines: [], consoleErrors: [], failed: [] };
  page.on('pageerror', error => seen.errors.push(String(error)));
  page.on('console', message => {
    seen.lines.push(message.text());
    if (message.type() === 'error') seen.consoleErrors.push(message.text());
  });
  page.on('requestfailed', request => seen.failed.push(request.url() + ': ' + request.failure().errorText));
  page.on('response', response => { if (response.status() >= 400) seen.failed.push(response.url() + ': ' + response.status()); });
  if (prepare) await prepare(page);
  await page.goto(address, { waitUntil: 'load' });
  return { page, seen };
}

// Waits for the game's call that start-up is over (fromGame.ready).
async function wait_until_ready(page, seen, seconds = 60) {
  try {
    await page.waitForFunction(() => window.ostrelPage.status !== 'loading', { timeout: seconds * 1000 });
  } catch (e) {
    assert.fail('the game did not start in ' + seconds + ' s; the last lines:\n' + seen.lines.slice(-15).join('\n'));
  }
  const status = await page.evaluate(() => window.ostrelPage.status);
  assert.equal(status, 'running', 'the page: ' + await page.evaluate(() => window.ostrelPage.stopReason));
}

// The replay format's frames: whether any tick carries a mouse motion.
function replay_has_mouse_motion(bytes) {
  const frameCount = bytes.readUInt32LE(20), checkpoints = bytes.readUInt32LE(40);
  let at = 64 + 8 * checkpoints, motions = 0;
  const varint = () => { while (bytes[at++] & 0x80); };
  for (let f = 0; f < frameCount; f++) {
    const ticks = bytes[at++] & 0x3f;
    for (let t = 0; t < ticks && at < bytes.length - 4; t++) {
      const bits = bytes[at++];
      if (bits & 0x20) { varint(); motions++; }
      if (bits & 0x40) { varint(); motions++; }
    }
  }
  return motions;
}

// Pixels of a PNG screenshot, counted by colour (puppeteer gives PNG; the page decodes it).
async function colour_counts(page, png) {
  return page.evaluate(async data => {
    // As stored: no colour management (the desktop's capture carries a gamma chunk).
    const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob(),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const counts = {};
    for (let i = 0; i < pixels.length; i += 4) {
      const key = pixels[i] + ',' + pixels[i + 1] + ',' + pixels[i + 2];
      counts[key] = (counts[key] || 0) + 1;
    }
    return counts;
  }, Buffer.from(png).toString('base64'));
}

// Two pictures of the same scene, by colour: for each of the colours that
// cover most of the desktop's picture (the cavern, the ground's tiles), the
// share of the page's pixels within 3 levels of it. Counting colours, not
// comparing pixel by pixel, lets ghosts, bullets and the camera's last easing
// differ between the two moments captured.
function colour_match(pageCounts, desktopCounts) {
  const total = counts => Object.values(counts).reduce((a, b) => a + b, 0);
  const pageAll = total(pageCounts), desktopAll = total(desktopCounts);
  const near = (counts, rgb) => {
    let n = 0;
    for (const [key, k] of Object.entries(counts)) {
      const c = key.split(',').map(Number);
      if (c.every((v, i) => Math.abs(v - rgb[i]) <= 3)) n += k;
    }
    return n;
  };
  return Object.entries(desktopCounts).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([key, k]) => ({
    colour: key, desktop: +(near(desktopCounts, key.split(',').map(Number)) / desktopAll).toFixed(4),
    page: +(near(pageCounts, key.split(',').map(Number)) / pageAll).toFixed(4),
  }));
}

const goldens = fs.readFileSync(path.join(root, 'tests/replays/expected.txt'), 'utf8').split('\n')
  .filter(l => l && !l.startsWith('#')).map(l => { const [name, ticks, distance, hash] = l.split(/\s+/); return { name, ticks, distance: Number(distance), hash }; });
const sharedGolden = goldens.find(g => g.name === (process.env.OSTREL_SHARED_GOLDEN || 'speeds'));
const sharedBytes = fs.readFileSync(path.join(root, 'tests/replays', sharedGolden.name + '.replay'));

// The page's own link for a replay file ("#run=" + raw DEFLATE in URL-safe base64).
async function share_link(page, bytes) {
  return page.evaluate(async data => {
    const packed = new Uint8Array(await new Response(new Blob([new Uint8Array(data)]).stream()
      .pipeThrough(new CompressionStream('deflate-raw'))).arrayBuffer());
    let binary = '';
    packed.forEach(b => { binary += String.fromCharCode(b); });
    return location.origin + location.pathname + '#run=' + btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }, Array.from(bytes));
}

// Nothing on a clean load that a player's console would show as a fault.
function assert_clean_load(seen) {
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.failed, [], 'every request of the page succeeds (the icon included)');
  assert.deepEqual(seen.consoleErrors, []);
  assert.deepEqual(seen.lines.filter(l => /GL ERROR|[Bb]locking on the main thread/.test(l)), []);
}

for (const server of servers) {
  describe(`served ${server.isolated ? 'with cross-origin isolation (serve-web.sh)' : 'by a plain static server'}`, () => {
    test('the page loads with no error or failed request, says "click to play" and shows the intro', async () => {
      const { page, seen } = await open_page(server.url);
      await wait_until_ready(page, seen);
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), server.isolated);
      console.log(`page (${server.name}): ready ${Math.round(await page.evaluate(() => window.ostrelPage.readyAt))} ms after navigation`);
      // Two of the intro's ten seconds, then its picture held still: a busy
      // machine takes seconds for a screenshot.
      await new Promise(r => setTimeout(r, 2000));
      await page.evaluate(() => Module.pauseMainLoop());
      assert.equal(await page.$eval('#cover', c => !c.hidden && c.textContent), 'click to play');
      const png = await page.screenshot({ path: path.join(shots, `intro-${server.name}.png`) });
      await page.evaluate(() => Module.resumeMainLoop());
      // A pause (as Escape makes) never ends the game.
      assert.equal(await page.evaluate(() => window.ostrelPage.status), 'running');
      assert_clean_load(seen);
      // The intro's lines are drawn: light grey text on the dark cavern.
      const counts = await colour_counts(page, png);
      let light = 0, all = 0;
      for (const [key, n] of Object.entries(counts)) {
        all += n;
        if (key.split(',').every(v => Number(v) > 120)) light += n;
      }
      // At least the intro's first line: alone it is about 0.6 % of the page's
      // pixels; without any line (the cover's words and the fps counter) about
      // 0.1 %. (How many lines show two seconds in depends on the machine.)
      assert.ok(light / all > 0.003, 'the intro\'s text is on the page');
      await page.close();
    });

    test('after a click and C the mouse turns the shield, a run ends, and the page offers it as a link beside the picture', async () => {
      const { page, seen } = await open_page(server.url);
      await page.setViewport({ width: 1280, height: 720 });
      await wait_until_ready(page, seen);
      await page.click('#cover');
      await page.keyboard.press('c');
      for (let i = 0; i < 40; i++) {
        await page.mouse.move(640 + 200 * Math.cos(i / 3), 360 + 200 * Math.sin(i / 3), { steps: 2 });
        await new Promise(r => setTimeout(r, 50));
      }
      await page.screenshot({ path: path.join(shots, `play-${server.name}.png`) });
      await page.waitForSelector('#share:not([hidden])', { timeout: 240000 });
      await page.screenshot({ path: path.join(shots, `game-over-${server.name}.png`) });
      const link = await page.$eval('#share-link', a => a.href);
      assert.match(link, /#run=[A-Za-z0-9_-]+$/);
      // The link carries the bytes the game handed over, which are the saved file's.
      const replay = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/libsdl/ostrel/last-run.replay'))));
      const handed = Buffer.from(await page.evaluate(() => Array.from(window.ostrelPage.lastRun.bytes)));
      assert.ok(handed.equals(replay), 'runEnded gave the page the saved replay\'s bytes');
      assert.equal(replay.subarray(0, 8).toString(), 'OSTRELRP');
      assert.ok(replay_has_mouse_motion(replay) > 0, 'the run recorded the mouse turning the shield');
      // No part of the page's panel lies over the game's picture (its HUD's corners included).
      const overlaps = await page.evaluate(() => {
        const canvas = document.getElementById('canvas').getBoundingClientRect();
        return [...document.querySelectorAll('#panel > :not([hidden])')].map(e => e.getBoundingClientRect())
          .filter(r => r.left < canvas.right && r.right > canvas.left && r.top < canvas.bottom && r.bottom > canvas.top)
          .map(r => JSON.stringify(r));
      });
      assert.deepEqual(overlaps, []);
      assert.deepEqual(seen.errors, []);
      assert.deepEqual(seen.lines.filter(l => l.includes('GL ERROR')), []);
      await page.evaluate(() => window.ostrelPage.flushed());
      await page.close();
    });

    test('the record saved by the ended run is still there after a reload', async () => {
      const { page, seen } = await open_page(server.url);
      await wait_until_ready(page, seen);
      const read = () => page.evaluate(() => {
        try { return FS.readFile('/libsdl/ostrel/settings.txt', { encoding: 'utf8' }); } catch (e) { return null; }
      });
      const saved = await read();
      assert.match(saved || '', /\d/, 'the run of the test before saved the record');
      await page.reload({ waitUntil: 'load' });
      seen.lines.length = 0;
      await wait_until_ready(page, seen);
      assert.equal(await read(), saved);
      assert.ok(seen.lines.some(l => l.includes('files in /libsdl/ostrel/')), 'the game saves into the kept folder');
      await page.close();
    });

    test('a golden replay opened as a share link plays to its recorded end', async () => {
      const { page } = await open_page(server.url);
      const link = await share_link(page, sharedBytes);
      await page.close();

      const watched = await open_page(link);
      await wait_until_ready(watched.page, watched.seen);
      await watched.page.click('#cover');  // the cover dims the picture
      await watched.page.waitForFunction(() => window.ostrelPage.replayEnd, { timeout: 400000 });
      const end = await watched.page.evaluate(() => window.ostrelPage.replayEnd);
      assert.deepEqual(end, { asRecorded: true, line: `replay ended as recorded: distance ${sharedGolden.distance.toFixed(1)} meters` });
      assert.equal(await watched.page.$eval('#status', s => s.textContent), end.line);
      await new Promise(r => setTimeout(r, 1000));  // the game-over screen's text settles, as on the desktop
      const canvas = await watched.page.$('#canvas');
      const png = await canvas.screenshot({ path: path.join(shots, `shared-run-end-${server.name}.png`) });
      assert.deepEqual(watched.seen.errors, []);
      if (server.isolated) {
        // The same frame on the desktop (web/test/desktop_shot.sh): the page's colours are the desktop's.
        const desktop = process.env.OSTREL_DESKTOP_SHOT;
        assert.ok(desktop && fs.existsSync(desktop), 'the desktop\'s picture of the same replay\'s end (OSTREL_DESKTOP_SHOT)');
        const match = colour_match(await colour_counts(watched.page, png), await colour_counts(watched.page, fs.readFileSync(desktop)));
        console.log('colours against the desktop: ' + JSON.stringify(match));
        for (const m of match) {
          assert.ok(m.page > 0.6 * m.desktop && m.page < 1.6 * m.desktop,
            `the desktop's colour (${m.colour}) covers ${m.desktop} of its picture and ${m.page} of the page's`);
        }
      }
      await watched.page.close();
    });
  });
}

describe('the page and the game call each other (src/app/page.h)', () => {
  test('the page hands the game a replay\'s bytes: it plays in place of the run to its end; other bytes are refused and the game plays on', async () => {
    const { page, seen } = await open_page(url);
    await wait_until_ready(page, seen);
    await page.click('#cover');
    const refused = await page.evaluate(() => window.ostrelPage.game.watchReplay(new TextEncoder().encode('OSTRELRP but not a replay')));
    assert.equal(refused, false);
    assert.match(await page.$eval('#message', m => !m.hidden && m.textContent), /^This run cannot be played: .+\.$/);
    assert.equal(await page.evaluate(() => window.ostrelPage.status), 'running');
    const golden = goldens.find(g => g.name === 'speeds');  // the shortest
    const bytes = fs.readFileSync(path.join(root, 'tests/replays', golden.name + '.replay'));
    assert.equal(await page.evaluate(data => window.ostrelPage.game.watchReplay(new Uint8Array(data)), Array.from(bytes)), true);
    await page.waitForFunction(() => window.ostrelPage.replayEnd, { timeout: 400000 });
    assert.deepEqual(await page.evaluate(() => window.ostrelPage.replayEnd),
      { asRecorded: true, line: `replay ended as recorded: distance ${golden.distance.toFixed(1)} meters` });
    // R from the page: a run of the player's own, which ends with the page's share link.
    await page.evaluate(() => window.ostrelPage.game.newRun());
    await page.waitForSelector('#share:not([hidden])', { timeout: 240000 });
    assert.deepEqual(seen.errors, []);
    await page.close();
  });

  test('a damaged link and a foreign fragment get a message, and a new game starts', async () => {
    const { page } = await open_page(url);
    const link = await share_link(page, sharedBytes);
    await page.close();
    for (const [address, reason] of [[link.slice(0, link.length - 40), /cannot be played/], [url + '#section=3', /not a shared run/]]) {
      const opened = await open_page(address);
      await opened.page.waitForSelector('#message:not([hidden])', { timeout: 30000 });
      assert.match(await opened.page.$eval('#message', m => m.textContent), reason);
      await wait_until_ready(opened.page, opened.seen);
      assert.deepEqual(opened.seen.errors, []);
      await opened.page.close();
    }
  });

  test('a shared run the game cannot read stops with the game\'s reason', async () => {
    const { page } = await open_page(url);
    const bad = Buffer.from(sharedBytes);
    bad.writeUInt32LE(bad.readUInt32LE(20) + 1000, 20);  // more frames than the file holds
    const link = await share_link(page, bad);
    await page.close();
    const opened = await open_page(link);
    await opened.page.waitForFunction(() => window.ostrelPage.status === 'refused', { timeout: 60000 });
    assert.match(await opened.page.$eval('#message', m => m.textContent), /^This run cannot be played: (?!the game stopped).+\. Reload without the link to play\.$/);
    assert.deepEqual(opened.seen.errors, []);
    await opened.page.close();
  });
});

describe('a browser or a site that cannot run the game gets a message, not a black page', () => {
  // Each case: how the page is made to lack something, and what its message says.
  const cases = [
    { name: 'no WebAssembly', prepare: page => page.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
      message: /cannot run WebAssembly/ },
    { name: 'a site file missing (404)', prepare: async page => {
      await page.setRequestInterception(true);
      page.on('request', request => request.url().endsWith('/ostrel.data')
        ? request.respond({ status: 404, contentType: 'text/plain', body: 'not here' }) : request.continue());
    }, message: /file of the game \(ostrel\.data\) could not be downloaded: the server answered 404/ },
    { name: 'the download cut', prepare: async page => {
      await page.setRequestInterception(true);
      page.on('request', request => request.url().endsWith('/ostrel.wasm') ? request.abort('connectionreset') : request.continue());
    }, message: /file of the game \(ostrel\.wasm\) could not be downloaded: the connection failed/ },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page, seen } = await open_page(url, c.prepare);
      await page.waitForFunction(() => window.ostrelPage.status === 'stopped', { timeout: 30000 });
      const cover = await page.$eval('#cover', e => ({ shown: !e.hidden, text: e.textContent, role: e.getAttribute('role') }));
      assert.ok(cover.shown && cover.role === 'alert');
      assert.match(cover.text, c.message);
      assert.deepEqual(seen.errors, []);
      await page.close();
    });
  }

  test('storage refused (a private window): the game plays and the page says the record will not be kept', async () => {
    const { page, seen } = await open_page(url, page => page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('storage refused', 'SecurityError'); } });
    }));
    await wait_until_ready(page, seen);
    assert.match(await page.$eval('#message', m => !m.hidden && m.textContent), /refuses the page its storage/);
    assert.deepEqual(seen.errors, []);
    await page.close();
  });

  test('Chromium with WebGL2 turned off', async () => {
    const noWebGL2 = await launch(['--disable-webgl2']);
    try {
      const { page, seen } = await open_page(url, null, noWebGL2);
      await page.waitForFunction(() => window.ostrelPage.status === 'stopped', { timeout: 30000 });
      assert.match(await page.$eval('#cover', e => e.textContent), /no WebGL 2.*hardware acceleration/);
      await page.screenshot({ path: path.join(shots, 'no-webgl2.png') });
      assert.deepEqual(seen.errors, []);
    } finally {
      await noWebGL2.close();
    }
  });
});

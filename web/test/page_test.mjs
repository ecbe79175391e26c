// The browser build as a player meets it: the page served by
// scripts/serve-web.sh, in Debian's headless Chromium (WebGL2 through
// SwiftShader), driven by puppeteer-core. Run by scripts/test-web.sh:
//
//   node --test web/test/page_test.mjs      (OSTREL_WEB_URL: the served page)
//
// Screenshots go to $OSTREL_WEB_SHOTS (default build-web/shots).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const url = process.env.OSTREL_WEB_URL || 'http://127.0.0.1:8024/';
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const shots = process.env.OSTREL_WEB_SHOTS || path.join(root, 'build-web/shots');
fs.mkdirSync(shots, { recursive: true });

let browser;
before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-chromium-')),
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required', '--window-size=960,540'],
    defaultViewport: { width: 960, height: 540 },
  });
});
after(async () => { if (browser) await browser.close(); });

// A page with its errors and the game's lines collected.
async function open_page(address) {
  const page = await browser.newPage();
  const seen = { errors: [], lines: [] };
  page.on('pageerror', error => seen.errors.push(String(error)));
  page.on('console', message => seen.lines.push(message.text()));
  await page.goto(address, { waitUntil: 'load' });
  return { page, seen };
}

async function wait_for_line(page, seen, pattern, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const line = seen.lines.find(l => pattern.test(l));
    if (line) return line;
    if (seen.errors.length) assert.fail('page error: ' + seen.errors.join('; '));
    await new Promise(r => setTimeout(r, 200));
  }
  assert.fail(`no line matching ${pattern} in ${seconds} s; the last lines:\n` + seen.lines.slice(-15).join('\n'));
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

test('the page loads, says "done initializing" with no page or GL error, and shows the intro', async () => {
  const { page, seen } = await open_page(url);
  const line = await wait_for_line(page, seen, /done initializing/, 60);
  console.log('page: ' + line);
  await new Promise(r => setTimeout(r, 1500));
  assert.equal(await page.$eval('#cover', c => !c.hidden && c.textContent), 'click to play');
  const png = await page.screenshot({ path: path.join(shots, 'intro.png') });
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.lines.filter(l => l.includes('GL ERROR')), []);
  // The intro's lines are drawn: light grey text on the dark cavern.
  const counts = await colour_counts(page, png);
  let light = 0, all = 0;
  for (const [key, n] of Object.entries(counts)) {
    all += n;
    if (key.split(',').every(v => Number(v) > 120)) light += n;
  }
  assert.ok(light / all > 0.01, 'the intro\'s text is on the page');
  await page.close();
});

test('after a click and C the mouse turns the shield, a run ends, and the page offers it as a link', async () => {
  const { page, seen } = await open_page(url);
  await wait_for_line(page, seen, /done initializing/, 60);
  await page.click('#cover');
  await page.keyboard.press('c');
  for (let i = 0; i < 40; i++) {
    await page.mouse.move(640 + 200 * Math.cos(i / 3), 360 + 200 * Math.sin(i / 3), { steps: 2 });
    await new Promise(r => setTimeout(r, 50));
  }
  await page.screenshot({ path: path.join(shots, 'play.png') });
  await page.waitForSelector('#share:not([hidden])', { timeout: 240000 });
  await page.screenshot({ path: path.join(shots, 'game-over.png') });
  const link = await page.$eval('#share-link', a => a.href);
  assert.match(link, /#run=[A-Za-z0-9_-]+$/);
  const replay = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/libsdl/ostrel/last-run.replay'))));
  assert.equal(replay.subarray(0, 8).toString(), 'OSTRELRP');
  assert.ok(replay_has_mouse_motion(replay) > 0, 'the run recorded the mouse turning the shield');
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.lines.filter(l => l.includes('GL ERROR')), []);
  await page.close();
});

test('settings.txt, saved by the ended run, is still there after reloads', async () => {
  const { page, seen } = await open_page(url);
  await wait_for_line(page, seen, /done initializing/, 60);
  const read = () => page.evaluate(() => {
    try { return FS.readFile('/libsdl/ostrel/settings.txt', { encoding: 'utf8' }); } catch (e) { return null; }
  });
  const saved = await read();
  assert.match(saved || '', /\d/, 'the run of the test before saved the record');
  await page.reload({ waitUntil: 'load' });
  seen.lines.length = 0;
  await wait_for_line(page, seen, /done initializing/, 60);
  assert.equal(await read(), saved);
  assert.ok(seen.lines.some(l => l.includes('files in /libsdl/ostrel/')), 'the game saves into the kept folder');
  await page.close();
});

const goldens = fs.readFileSync(path.join(root, 'tests/replays/expected.txt'), 'utf8').split('\n')
  .filter(l => l && !l.startsWith('#')).map(l => { const [name, ticks, distance, hash] = l.split(/\s+/); return { name, ticks, distance: Number(distance), hash }; });

test('a golden replay opened as a share link plays to its recorded end', async () => {
  const golden = goldens.find(g => g.name === (process.env.OSTREL_SHARED_GOLDEN || 'speeds'));
  const bytes = fs.readFileSync(path.join(root, 'tests/replays', golden.name + '.replay'));
  const { page, seen } = await open_page(url);
  const link = await page.evaluate(async data => {
    const packed = new Uint8Array(await new Response(new Blob([new Uint8Array(data)]).stream()
      .pipeThrough(new CompressionStream('deflate-raw'))).arrayBuffer());
    let binary = '';
    packed.forEach(b => { binary += String.fromCharCode(b); });
    return location.origin + location.pathname + '#run=' + btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }, Array.from(bytes));
  await page.close();

  const watched = await open_page(link);
  await watched.page.click('#cover');  // the cover dims the picture
  const line = await wait_for_line(watched.page, watched.seen, /^replay (ended as recorded|diverged)/, 400);
  assert.equal(line, `replay ended as recorded: distance ${golden.distance.toFixed(1)} meters`);
  assert.equal(await watched.page.$eval('#status', s => s.textContent), line);
  await new Promise(r => setTimeout(r, 1000));  // the game-over screen's text settles, as on the desktop
  const png = await watched.page.screenshot({ path: path.join(shots, 'shared-run-end.png') });
  assert.deepEqual(watched.seen.errors, []);
  // The same frame on the desktop (web/test/desktop_shot.sh): the page's colours are the desktop's.
  const desktop = process.env.OSTREL_DESKTOP_SHOT;
  assert.ok(desktop && fs.existsSync(desktop), 'the desktop\'s picture of the same replay\'s end (OSTREL_DESKTOP_SHOT)');
  const match = colour_match(await colour_counts(watched.page, png), await colour_counts(watched.page, fs.readFileSync(desktop)));
  console.log('colours against the desktop: ' + JSON.stringify(match));
  for (const m of match) {
    assert.ok(m.page > 0.6 * m.desktop && m.page < 1.6 * m.desktop,
      `the desktop's colour (${m.colour}) covers ${m.desktop} of its picture and ${m.page} of the page's`);
  }
  await watched.page.close();

  // The same link cut short: refused with a message, the game never crashes.
  const cut = await open_page(link.slice(0, link.length - 40));
  await cut.page.waitForSelector('#message:not([hidden])', { timeout: 30000 });
  const message = await cut.page.$eval('#message', m => m.textContent);
  assert.match(message, /cannot be played/);
  await wait_for_line(cut.page, cut.seen, /done initializing/, 60);  // a new game instead
  assert.deepEqual(cut.seen.errors, []);
  await cut.page.screenshot({ path: path.join(shots, 'cut-link.png') });
  await cut.page.close();
});

test('a foreign fragment gets a message, not a crash', async () => {
  const { page, seen } = await open_page(url + '#section=3');
  await page.waitForSelector('#message:not([hidden])', { timeout: 30000 });
  assert.match(await page.$eval('#message', m => m.textContent), /not a shared run/);
  await wait_for_line(page, seen, /done initializing/, 60);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

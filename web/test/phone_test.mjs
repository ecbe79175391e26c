// The browser build on a phone, as a player meets it, in Debian's headless
// Chromium emulating a touch-only phone (no mouse, no keyboard but the
// phone's own for the name field), driven by puppeteer-core's touch input:
// the first tap starts the game and its sound, a finger held still around
// the player turns the shield toward it (read back from the run's replay),
// every tap button does what its key does, the page never scrolls or zooms,
// asks to be turned in portrait and pauses while hidden; then a whole run
// played with a finger only is verified by the board and by the desktop game.
// Run by scripts/test-web.sh:
//
//   node --test --test-concurrency=1 web/test/phone_test.mjs
//     OSTREL_WEB_URL      the page (scripts/serve-web.sh)
//     OSTREL_BOARD_EXE    ostrel-board, started and stopped by the test (build/ostrel-board)
//     OSTREL_WEB_SITE     the site the board serves (build-web/site)
//     OSTREL_DESKTOP_EXE  the desktop game, whose --verify-replay checks the finger's run (build/ostrel)
//
// Screenshots of the phone page go to $OSTREL_PHONE_SHOTS (default /tmp/phone-shots).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const url = process.env.OSTREL_WEB_URL || 'http://127.0.0.1:8024/';
const boardExe = process.env.OSTREL_BOARD_EXE || path.join(root, 'build/ostrel-board');
const site = process.env.OSTREL_WEB_SITE || path.join(root, 'build-web/site');
const desktopExe = process.env.OSTREL_DESKTOP_EXE || path.join(root, 'build/ostrel');
const shots = process.env.OSTREL_PHONE_SHOTS || '/tmp/phone-shots';
fs.mkdirSync(shots, { recursive: true });

// A phone held sideways: touch only. One device pixel per CSS pixel keeps the
// software renderer quick; the page sees a phone all the same (isMobile, touch).
const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };
const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: false };
const PICTURE = { width: 640, height: 360 };  // the game's canvas

const sleep = ms => new Promise(r => setTimeout(r, ms));

let browser, scratch;
before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-phone-'));
  browser = await puppeteer.launch({
    executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--window-size=844,390'],
    defaultViewport: LANDSCAPE,
  });
});
after(async () => {
  if (browser) await browser.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A phone page, in a browser context of its own (no files of another test's runs).
async function open_phone(address, prepare) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(LANDSCAPE);
  const seen = { errors: [], lines: [] };
  page.on('pageerror', error => seen.errors.push(String(error)));
  page.on('console', message => seen.lines.push(message.text()));
  if (prepare) await prepare(page);
  await page.goto(address, { waitUntil: 'load' });
  try {
    await page.waitForFunction(() => window.ostrelPage.status !== 'loading', { timeout: 60000 });
  } catch (e) {
    assert.fail('the game did not start; the last lines:\n' + seen.lines.slice(-15).join('\n'));
  }
  assert.equal(await page.evaluate(() => window.ostrelPage.status), 'running');
  return { page, seen, context };
}

// The centre of an element, in page pixels, for a tap.
async function centre_of(page, selector) {
  const box = await page.$eval(selector, e => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  assert.ok(box.w > 0 && box.h > 0, selector + ' is shown; the page: ' + JSON.stringify(await page.evaluate(() => ({
    state: window.ostrelPage.game.state(), paused: window.ostrelPage.paused, cover: document.getElementById('cover').hidden,
    taps: [...document.querySelectorAll('.taps, .taps button')].map(e => e.id + (e.hidden ? ' hidden' : '')) }))));
  return { x: box.x + box.w / 2, y: box.y + box.h / 2 };
}

async function tap(page, selector) {
  const at = await centre_of(page, selector);
  await page.touchscreen.tap(at.x, at.y);
}

// The first tap: on the cover, which then gives way to the game.
async function tap_to_play(page) {
  assert.equal(await page.$eval('#cover', c => !c.hidden && c.textContent), 'tap to play');
  await tap(page, '#cover');
  await page.waitForFunction(() => document.getElementById('cover').hidden && !window.ostrelPage.paused, { timeout: 10000 });
  await page.waitForSelector('#taps-left:not([hidden])', { timeout: 20000 });
}

// Past the intro with its button, unless the intro has ended by itself (a loaded machine's slow start).
async function skip_intro(page) {
  if (!(await state(page)).introOver) await tap(page, '#tap-skip');
  await page.waitForFunction(() => window.ostrelPage.game.state().introOver, { timeout: 5000 });
}

const state = page => page.evaluate(() => window.ostrelPage.game.state());
const player_place = page => page.evaluate(() => window.ostrelPage.game.playerPlace());

// A point of the game's canvas in page pixels: the picture fitted into the
// canvas element keeping its shape, centred.
async function page_point(page, x, y) {
  const box = await page.$eval('#canvas', e => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  const scale = Math.min(box.w / PICTURE.width, box.h / PICTURE.height);
  return { x: box.x + (box.w - scale * PICTURE.width) / 2 + x * scale, y: box.y + (box.h - scale * PICTURE.height) / 2 + y * scale };
}

// Every tick's mouse motion in a replay file (its format: a 64-byte header,
// the checkpoints, then per frame a byte of tick count and per tick a byte of
// flags followed by zigzag varints for the motions it flags).
function replay_motions(bytes) {
  const frameCount = bytes.readUInt32LE(20), checkpoints = bytes.readUInt32LE(40);
  let at = 64 + 8 * checkpoints;
  const varint = () => {
    let z = 0, shift = 0, b;
    do { b = bytes[at++]; z += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80);
    return z % 2 ? -(z + 1) / 2 : z / 2;
  };
  const ticks = [];
  for (let f = 0; f < frameCount; f++) {
    const count = bytes[at++] & 0x3f;
    for (let t = 0; t < count; t++) {
      const bits = bytes[at++];
      const dx = bits & 0x20 ? varint() : 0, dy = bits & 0x40 ? varint() : 0;
      ticks.push({ dx, dy });
    }
  }
  return ticks;
}

// The aim after `n` ticks of the run, by the game's rule: 0.04 units a pixel,
// kept 1 to 5 units from the player, (0, 1) for none.
function aim_after_ticks(motions, n) {
  let x = 0, y = 0;
  for (let i = 0; i < n && i < motions.length; i++) {
    x += motions[i].dx * 0.04;
    y += motions[i].dy * 0.04;
    let len = Math.hypot(x, y);
    if (len < 0.001) { x = 0; y = 1; len = 1; }
    if (len < 1) { x /= len; y /= len; }
    len = Math.hypot(x, y);
    if (len > 5) { x *= 5 / len; y *= 5 / len; }
  }
  return { x, y };
}

function degrees_between(a, b) {
  const d = Math.abs(Math.atan2(a.y, a.x) - Math.atan2(b.y, b.x)) % (2 * Math.PI);
  return (d > Math.PI ? 2 * Math.PI - d : d) * 180 / Math.PI;
}

// Holds a finger still for `ms` at a place of the canvas: `where(player)` gives
// it in canvas pixels from the player's place; returns where it was, where the
// player stood at its end and the run's ticks then.
async function hold_finger(page, where, ms) {
  const finger = where(await player_place(page));
  const at = await page_point(page, finger.x, finger.y);
  const touch = await page.touchscreen.touchStart(at.x, at.y);
  await sleep(ms);
  const end = await player_place(page);
  await touch.end();
  const degrees = Math.round(Math.atan2(finger.y - end.y, finger.x - end.x) * 180 / Math.PI);
  return { degrees, finger, player: end, ticks: end.ticks };
}

// Places around the player, far enough that its own motion in a hold's time
// turns the finger's direction by little: beside it on the right, up to the
// left, straight above, down to the left, down to the right.
const PLACES_AROUND = [
  p => ({ x: 620, y: p.y }),
  () => ({ x: 20, y: 15 }),
  p => ({ x: p.x, y: 5 }),
  () => ({ x: 20, y: 350 }),
  () => ({ x: 620, y: 350 }),
];

// Holds a finger at each of `places` (hold_finger's `where`) in turn,
// in as many runs as that takes (a run without a hand on the shield lasts
// seconds; the next begins with the new-run button): each run's replay with
// the holds made in it. A hold the run's end cut short is made again.
async function finger_runs(page, seen, places, ms) {
  const runs = [];
  let next = 0;
  for (let run = 0; run < 2 * places.length && next < places.length; run++) {
    await page.evaluate(() => { window.ostrelPage.lastRun = null; });
    if (run > 0) await tap(page, '#tap-new-run');
    const holds = [];
    while (next < places.length) {
      const hold = await hold_finger(page, places[next], ms);
      if ((await state(page)).runOver) break;
      holds.push(hold);
      next++;
    }
    runs.push({ replay: await run_replay(page, seen), holds });
  }
  assert.equal(next, places.length, 'every place was held within a run');
  return runs;
}

// Waits for the run's end (the page holds its replay) and returns the replay.
async function run_replay(page, seen) {
  try {
    await page.waitForFunction(() => window.ostrelPage.lastRun, { timeout: 240000 });
  } catch (e) {
    assert.fail('the run did not end; the last lines:\n' + seen.lines.slice(-10).join('\n'));
  }
  return Buffer.from(await page.evaluate(() => Array.from(window.ostrelPage.lastRun.bytes)));
}

// Where each hold left the aim, read back from the replay, against the
// finger's direction from where the player stood at the hold's end. The player
// falls meanwhile, and the game aims each frame from where it stood at the
// frame's start, so a loaded machine's long frames leave the aim a few
// degrees behind a direction that turns as the player falls: within
// HOLD_DEGREES (a shield left pointing elsewhere is tens of degrees off).
const HOLD_DEGREES = 6;
function check_holds(replay, holds) {
  const motions = replay_motions(replay);
  assert.equal(motions.length, replay.readUInt32LE(24), 'every tick of the replay was read');
  for (const hold of holds) {
    assert.ok(hold.ticks > 0 && hold.ticks <= motions.length, `the hold at ${hold.degrees} degrees was in the run (tick ${hold.ticks} of ${motions.length})`);
    const aim = aim_after_ticks(motions, hold.ticks);
    const want = { x: hold.finger.x - hold.player.x, y: hold.finger.y - hold.player.y };
    const off = degrees_between(aim, want);
    console.log(`finger at ${hold.degrees} degrees: the replay's aim ${off.toFixed(1)} degrees off its direction`);
    assert.ok(off < HOLD_DEGREES, `a finger held at ${hold.degrees} degrees from the player: the replay's aim (${aim.x.toFixed(2)}, ${aim.y.toFixed(2)}) ` +
      `is ${off.toFixed(1)} degrees from the finger's direction (${want.x.toFixed(0)}, ${want.y.toFixed(0)})`);
  }
}

// The page as it stands: scrolled, zoomed, and the canvas's box.
function page_geometry(page) {
  return page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { scrollX: window.scrollX, scrollY: window.scrollY, scale: visualViewport.scale,
      offsetTop: visualViewport.offsetTop, offsetLeft: visualViewport.offsetLeft,
      canvas: [r.x, r.y, r.width, r.height].map(Math.round), viewport: [innerWidth, innerHeight] };
  });
}

const STILL = { scrollX: 0, scrollY: 0, scale: 1, offsetTop: 0, offsetLeft: 0 };
function assert_still(geometry, what) {
  const { canvas, viewport, ...rest } = geometry;
  assert.deepEqual(rest, STILL, what + ': the page neither scrolled nor zoomed');
}

describe('the page on a phone', () => {
  test('the first tap starts the game and its sound; the picture fills the screen; gestures neither scroll nor zoom', async () => {
    // Sound held back until a gesture, as a phone's browser holds it (headless
    // Chromium lets it start): the page's context made suspended.
    const { page, seen, context } = await open_phone(url, p => p.evaluateOnNewDocument(() => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real { constructor(...args) { super(...args); this.suspend(); } };
    }));
    assert.equal(await page.evaluate(() => document.body.classList.contains('touch')), true, 'the page knows it is on a touch screen');
    await page.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext.state === 'suspended', { timeout: 5000 });
    await page.screenshot({ path: path.join(shots, 'phone-landscape-cover.png') });
    await tap_to_play(page);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 10000 });
    // The canvas fills the screen; the panel lies over it only while it says something.
    const geometry = await page_geometry(page);
    assert.deepEqual(geometry.canvas, [0, 0, 844, 390]);
    assert.deepEqual(await page.$$eval('#panel > :not([hidden])', e => e.length), 0);
    assert.ok((await page.$eval('#panel', p => p.getBoundingClientRect().height)) < 1, 'an empty panel takes no room');
    await skip_intro(page);
    await sleep(1500);
    await page.screenshot({ path: path.join(shots, 'phone-landscape-play.png') });

    // Each gesture a phone would scroll or zoom with.
    const client = await page.createCDPSession();
    const gestures = [
      ['a finger dragged up the picture', async () => {
        const touch = await page.touchscreen.touchStart(420, 300);
        for (let y = 280; y >= 40; y -= 40) await touch.move(420, y);
        await touch.end();
      }],
      ['a finger dragged over a tap button', async () => {
        const from = await centre_of(page, '#tap-new-run');
        const touch = await page.touchscreen.touchStart(from.x, from.y + 30);
        await touch.move(from.x + 100, from.y - 100);
        await touch.end();
      }],
      ['a pinch outward on the picture', () => client.send('Input.synthesizePinchGesture',
        { x: 420, y: 200, scaleFactor: 2.5, gestureSourceType: 'touch' })],
      ['a double tap on the picture', async () => {
        await page.touchscreen.tap(600, 120);
        await sleep(60);
        await page.touchscreen.tap(600, 120);
      }],
      ['a scroll asked of the window', () => page.evaluate(() => window.scrollBy(0, 300))],
    ];
    for (const [what, gesture] of gestures) {
      await gesture();
      await sleep(400);
      assert_still(await page_geometry(page), what);
    }
    // No text selection or long-press menu over the game.
    const menu = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      canvas.dispatchEvent(event);
      return { menuRefused: event.defaultPrevented, select: getComputedStyle(document.getElementById('cover')).userSelect };
    });
    assert.deepEqual(menu, { menuRefused: true, select: 'none' });
    assert.deepEqual(seen.errors, []);
    await context.close();
  });

  test('a finger held still at places around the player turns the shield toward each (read from the run\'s replay)', async () => {
    const { page, seen, context } = await open_phone(url);
    await tap_to_play(page);
    await skip_intro(page);
    const runs = await finger_runs(page, seen, PLACES_AROUND, 300);
    await page.screenshot({ path: path.join(shots, 'phone-landscape-game-over.png') });
    for (const run of runs) check_holds(run.replay, run.holds);
    assert.deepEqual(seen.errors, []);
    await context.close();
  });

  test('every tap button does what its key does', async () => {
    const shared = [];
    const { page, seen, context } = await open_phone(url, p => p.evaluateOnNewDocument(() => {
      // The phone's share sheet, stood in for: the page hands it the run's link.
      navigator.share = async data => { window.sharedWith = data; };
    }));
    // The buttons stay out of the way of the first tap.
    assert.deepEqual(await page.$$eval('.taps', t => t.map(e => e.hidden)), [true, true]);
    await tap_to_play(page);
    // C at the intro, when the intro still runs: a loaded machine's first
    // frames (the sound's loading) can use up its ten seconds before the tap.
    if (!(await state(page)).introOver) {
      await tap(page, '#tap-skip');
      await page.waitForFunction(() => window.ostrelPage.game.state().introOver, { timeout: 5000 });
    } else {
      console.log('the intro was over at the first tap: its button is not offered');
    }
    // With a run under way neither C nor T is offered.
    await page.waitForSelector('#tap-skip[hidden]', { timeout: 5000 });
    assert.equal(await page.$eval('#tap-level', b => b.hidden), true);
    // R: a new run, its ticks counted from nothing again.
    await page.waitForFunction(() => window.ostrelPage.game.playerPlace().ticks > 250, { timeout: 30000 });
    const ticksBefore = (await player_place(page)).ticks;
    await tap(page, '#tap-new-run');
    const ticksAfter = (await player_place(page)).ticks;
    assert.ok(ticksAfter < ticksBefore, `a new run began (${ticksAfter} ticks after the tap, ${ticksBefore} before)`);
    // Share: once the run is over, its link goes to the phone's share sheet.
    await page.waitForFunction(() => window.ostrelPage.lastRun, { timeout: 240000 });
    await page.waitForSelector('#tap-share:not([hidden])', { timeout: 5000 });
    await tap(page, '#tap-share');
    await page.waitForFunction(() => window.sharedWith, { timeout: 5000 });
    const sharedWith = await page.evaluate(() => window.sharedWith);
    assert.match(sharedWith.url, /#run=[A-Za-z0-9_-]+$/);
    assert.equal(sharedWith.url, await page.$eval('#share-link', a => a.href), 'the same link the panel offers');
    shared.push(sharedWith.url);
    // T on the game-over screen: today's level / random levels, and a new run
    // on it; again at the next run's end when that gave random levels.
    for (let i = 0; i < 2 && (i === 0 || !(await state(page)).daily); i++) {
      await page.waitForFunction(() => window.ostrelPage.game.state().runOver, { timeout: 240000 });
      await page.waitForSelector('#tap-level:not([hidden])', { timeout: 5000 });
      const daily = (await state(page)).daily;
      assert.equal(await page.$eval('#tap-level', b => b.textContent), daily ? 'random levels' : 'today\'s level');
      await tap(page, '#tap-level');
      const after = await state(page);
      assert.deepEqual([after.daily, after.runOver], [!daily, false], 'the other levels, and a new run on them');
    }
    // V, offered on today's level: the shadow off and on.
    await page.waitForSelector('#tap-shadow:not([hidden])', { timeout: 5000 });
    for (let i = 0; i < 2; i++) {
      const shadow = (await state(page)).shadow;
      await tap(page, '#tap-shadow');
      assert.equal((await state(page)).shadow, !shadow, 'the shadow button turns the shadow ' + (shadow ? 'off' : 'on'));
      assert.equal(await page.$eval('#tap-shadow', b => b.textContent), shadow ? 'shadow on' : 'shadow off');
    }
    // Full screen, where the browser allows it.
    const allowed = await page.evaluate(() => document.fullscreenEnabled);
    assert.equal(await page.$eval('#tap-fullscreen', b => b.hidden), !allowed);
    if (allowed) {
      await tap(page, '#tap-fullscreen');
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 5000 });
      await tap(page, '#tap-fullscreen');
      await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
    }
    assert.deepEqual(seen.errors, []);
    await context.close();

    // "play" on a watched run (the shared link just made): the player's own run, the link gone from the address.
    const watched = await open_phone(shared[0]);
    await tap_to_play(watched.page);
    assert.equal((await state(watched.page)).watching, true);
    await watched.page.waitForSelector('#tap-play:not([hidden])', { timeout: 5000 });
    assert.equal(await watched.page.$eval('#tap-new-run', b => b.hidden), true, 'no new run offered beside "play"');
    await watched.page.screenshot({ path: path.join(shots, 'phone-landscape-watching.png') });
    await tap(watched.page, '#tap-play');
    assert.equal((await state(watched.page)).watching, false);
    assert.equal(await watched.page.evaluate(() => location.hash), '');
    await watched.page.waitForSelector('#tap-play[hidden]', { timeout: 5000 });
    assert.deepEqual(watched.seen.errors, []);
    await watched.context.close();
  });

  test('in portrait a line asks to turn the phone and the game waits; hidden, it pauses until a tap', async () => {
    const { page, seen, context } = await open_phone(url);
    await tap_to_play(page);
    await skip_intro(page);
    await page.setViewport(PORTRAIT);
    await page.waitForFunction(() => window.ostrelPage.paused, { timeout: 5000 });
    assert.equal(await page.$eval('#turn-phone', e => getComputedStyle(e).display !== 'none' && e.textContent),
      'Turn your phone sideways to play.');
    await page.screenshot({ path: path.join(shots, 'phone-portrait.png') });
    const stopped = (await player_place(page)).ticks;
    await sleep(500);
    assert.equal((await player_place(page)).ticks, stopped, 'no tick runs while the phone is upright');
    await page.setViewport(LANDSCAPE);
    assert.equal(await page.$eval('#turn-phone', e => getComputedStyle(e).display), 'none');
    assert.equal(await page.$eval('#cover', c => !c.hidden && c.textContent), 'paused: tap to play');
    await page.screenshot({ path: path.join(shots, 'phone-landscape-paused.png') });
    await tap(page, '#cover');
    await page.waitForFunction(t => window.ostrelPage.game.playerPlace().ticks > t, { timeout: 10000 }, stopped);

    // Another app in front (the page hidden), then back: paused until the tap.
    const set_hidden = hidden => page.evaluate(h => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await set_hidden(true);
    assert.equal(await page.evaluate(() => window.ostrelPage.paused), true);
    const hiddenAt = (await player_place(page)).ticks;
    await sleep(500);
    await set_hidden(false);
    assert.equal((await player_place(page)).ticks, hiddenAt, 'no tick runs while hidden');
    assert.equal(await page.$eval('#cover', c => !c.hidden && c.textContent), 'paused: tap to play');
    await tap(page, '#cover');
    await page.waitForFunction(t => window.ostrelPage.game.playerPlace().ticks > t, { timeout: 10000 }, hiddenAt);
    assert.deepEqual(seen.errors, []);
    await context.close();
  });
});

// ---- a run played with a finger only, verified by the board and the desktop game ----

function free_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

describe('a run played with a finger only', () => {
  let board, boardUrl;
  before(async () => {
    const port = await free_port();
    boardUrl = `http://127.0.0.1:${port}`;
    const log = fs.openSync(path.join(scratch, 'board.log'), 'a');
    board = spawn(boardExe, ['--port', String(port), '--database', path.join(scratch, 'board.sqlite'), '--site', site,
      '--verifiers', '1'], { stdio: ['ignore', log, log] });
    for (let i = 0; ; i++) {
      try {
        if ((await fetch(boardUrl + '/api/today')).ok) break;
      } catch (e) {
        if (i > 300) throw new Error('ostrel-board did not answer: ' + fs.readFileSync(path.join(scratch, 'board.log'), 'utf8'));
      }
      await sleep(100);
    }
  });
  after(async () => {
    if (board) {
      board.kill('SIGTERM');
      await new Promise(r => board.exitCode !== null ? r() : board.on('exit', r));
    }
  });

  test('is sent to the board with a name typed on the phone\'s keyboard, verified there, and by the desktop game', async () => {
    const { page, seen, context } = await open_phone(boardUrl + '/play/');
    await tap_to_play(page);
    // Today's level (the board takes its runs): T at the intro, or, when a
    // loaded machine's start used the intro up, at the end of the random
    // level's run under way, which starts one on today's.
    if ((await state(page)).introOver) {
      await page.waitForFunction(() => window.ostrelPage.game.state().runOver, { timeout: 240000 });
      // That run is not the one to send, when the game would send it.
      await page.waitForSelector('#tap-level:not([hidden]), #name-form:not([hidden])', { timeout: 10000 });
      if (await page.$eval('#name-form', f => !f.hidden)) await tap(page, '#name-skip');
      await page.waitForSelector('#tap-level:not([hidden])', { timeout: 10000 });
    }
    await tap(page, '#tap-level');
    await page.waitForFunction(() => window.ostrelPage.game.state().daily, { timeout: 5000 });
    await skip_intro(page);
    await page.evaluate(() => { window.ostrelPage.lastRun = null; });
    // The finger goes round the player until the run ends.
    const holds = [];
    for (let i = 0; !(await state(page)).runOver && i < 400; i++) {
      const hold = await hold_finger(page, PLACES_AROUND[i % PLACES_AROUND.length], 300);
      if (!(await state(page)).runOver) holds.push(hold);
    }
    const replay = await run_replay(page, seen);
    check_holds(replay, holds.slice(0, 6));
    // The name, in the page's field, with the phone's keyboard; "keep" tapped.
    await page.waitForSelector('#name-form:not([hidden])', { timeout: 60000 });
    await tap(page, '#player-name');
    await page.keyboard.type('Finger');
    await page.screenshot({ path: path.join(shots, 'phone-landscape-name.png') });
    await tap(page, '#name-form button[type=submit]');
    await page.waitForSelector('#name-form[hidden]', { timeout: 5000 });
    try {
      await page.waitForFunction(() => window.ostrelPage.boardRun && window.ostrelPage.boardRun.status === 'verified',
        { timeout: 120000 });
    } catch (e) {
      assert.fail('the board did not verify the run: ' + JSON.stringify(await page.evaluate(() => window.ostrelPage.boardRun)));
    }
    const run = await page.evaluate(() => window.ostrelPage.boardRun);
    const onBoard = await (await fetch(boardUrl + '/api/runs/' + run.id)).json();
    assert.equal(onBoard.player, 'Finger');
    assert.equal(onBoard.status, 'verified');
    // The same bytes verify on the desktop.
    const file = path.join(scratch, 'finger.replay');
    fs.writeFileSync(file, replay);
    const line = execFileSync(desktopExe, ['--verify-replay', file], { encoding: 'utf8' }).trim().split('\n').pop();
    console.log('desktop: ' + line);
    assert.match(line, /^replay ok: /);
    const distance = await page.evaluate(() => window.ostrelPage.lastRun.distance);
    assert.ok(line.includes(distance.toFixed(1)), `the desktop's line (${line}) gives the page's distance (${distance.toFixed(1)})`);
    await page.screenshot({ path: path.join(shots, 'phone-landscape-verified.png') });
    assert.deepEqual(seen.errors, []);
    await context.close();
  });
});

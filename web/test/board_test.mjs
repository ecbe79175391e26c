// The page served by a real ostrel-board, as a player meets it, in Debian's
// headless Chromium: a run played on today's level is sent by the game's own
// code (on the frame: the page has no threads) to the board, the page asks the
// player's name in its field, and once the board has verified the run the page
// says where it stands, with a link to the board; the board's "watch" link
// plays the run. The test starts the board on 127.0.0.1 and stops it. Run by
// scripts/test-web.sh:
//
//   OSTREL_BOARD_EXE=build/ostrel-board node --test web/test/board_test.mjs
//     OSTREL_WEB_SITE   the site to serve (build-web/site)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const boardExe = process.env.OSTREL_BOARD_EXE || path.join(root, 'build/ostrel-board');
const site = process.env.OSTREL_WEB_SITE || path.join(root, 'build-web/site');
const shots = process.env.OSTREL_WEB_SHOTS || path.join(root, 'build-web/shots');
fs.mkdirSync(shots, { recursive: true });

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

let board, boardUrl, browser, scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-board-page-'));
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
    await new Promise(r => setTimeout(r, 100));
  }
  browser = await puppeteer.launch({
    executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required', '--window-size=480,300'],
    // Small: the software renderer draws more frames a second, and runs play at their speed.
    defaultViewport: { width: 480, height: 300 },
  });
});

after(async () => {
  if (browser) await browser.close();
  if (board) {
    board.kill('SIGTERM');
    await new Promise(r => board.exitCode !== null ? r() : board.on('exit', r));
  }
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function open_page(address, context = browser) {
  const page = await context.newPage();
  const seen = { errors: [], lines: [], failed: [] };
  page.on('pageerror', error => seen.errors.push(String(error)));
  page.on('console', message => seen.lines.push(message.text()));
  page.on('response', response => { if (response.status() >= 400) seen.failed.push(response.url() + ': ' + response.status()); });
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(() => window.ostrelPage.status !== 'loading', { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.ostrelPage.status), 'running');
  return { page, seen };
}

// Every frame's time (the game's main loop iteration), from the page.
function time_frames(page) {
  return page.evaluate(() => {
    window.frameTimes = [];
    let start = 0;
    Module.preMainLoop = () => { start = performance.now(); };
    Module.postMainLoop = () => { window.frameTimes.push({ at: start, ms: performance.now() - start }); };
  });
}

// Today's level (T), pressed again until `done()`: a loaded machine draws a
// few frames a second and a key may come before the game reads keys.
async function press_t_until(page, done) {
  for (let i = 0; i < 20 && !done(); i++) {
    await page.keyboard.down('t');
    await new Promise(r => setTimeout(r, 300));
    await page.keyboard.up('t');
    await new Promise(r => setTimeout(r, 1500));
  }
}

const median = values => { const v = [...values].sort((a, b) => a - b); return v.length ? v[v.length >> 1] : NaN; };

test('a run on today\'s level goes from the page to the board, the page asks the name in its field and shows the rank', async () => {
  const { page, seen } = await open_page(boardUrl + '/play/');
  assert.equal(await page.evaluate(() => window.ostrelPage.board), boardUrl);
  await page.click('#cover');
  await press_t_until(page, () => seen.lines.some(l => l.startsWith('level = ')));
  await page.keyboard.press('c');  // past the intro; no hand on the shield: the run ends soon
  await time_frames(page);
  try {
    await page.waitForSelector('#name-form:not([hidden])', { timeout: 240000 });
  } catch (e) {
    assert.fail('no name field after the run; the last lines:\n' + seen.lines.slice(-15).join('\n'));
  }
  const runEnd = await page.evaluate(() => performance.now());
  assert.ok(seen.lines.some(l => /^level = \d{4}-\d\d-\d\d$/.test(l)), 'the run was on today\'s level');
  assert.equal(await page.evaluate(() => window.ostrelPage.boardRun), null, 'nothing is sent before the name');
  // A name the board would refuse gets the page's reason; the field stays.
  await page.type('#player-name', ' Ada');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#name-error', e => !e.hidden), true);
  assert.equal(await page.$eval('#name-form', e => !e.hidden), true);
  await page.$eval('#player-name', e => { e.value = ''; });
  await page.type('#player-name', 'Ada R.');
  await page.screenshot({ path: path.join(shots, 'board-name.png') });
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#name-form', e => e.hidden), true);
  try {
    await page.waitForFunction(() => window.ostrelPage.boardRun && window.ostrelPage.boardRun.status === 'verified',
      { timeout: 60000 });
  } catch (e) {
    assert.fail('the page did not hear of the run\'s verification: ' + JSON.stringify(await page.evaluate(() => window.ostrelPage.boardRun)) +
      '\nthe last lines:\n' + seen.lines.slice(-10).join('\n'));
  }
  const verifiedAt = await page.evaluate(() => performance.now());
  const run = await page.evaluate(() => window.ostrelPage.boardRun);
  assert.deepEqual([run.line, run.rank, run.of], ['#1 of 1 today', 1, 1]);
  assert.equal(await page.$eval('#board-line', e => !e.hidden && e.textContent), '#1 of 1 today');
  assert.equal(await page.$eval('#board-link', e => !e.hidden && e.href), boardUrl + '/');
  await page.screenshot({ path: path.join(shots, 'board-rank.png') });

  // The board has it, under the name typed, on today's board.
  const today = await (await fetch(boardUrl + '/api/today')).json();
  const daily = await (await fetch(boardUrl + '/api/boards/daily/' + today.day)).json();
  assert.deepEqual(daily.entries.map(e => [e.player, e.run]), [['Ada R.', run.id]]);
  // The outbox is empty and kept so: the sent run is not sent again after a reload.
  await page.evaluate(() => window.ostrelPage.flushed());
  assert.deepEqual(await page.evaluate(() => FS.readdir('/libsdl/ostrel/outbox').filter(n => !n.startsWith('.'))), []);
  assert.equal(await page.evaluate(() => FS.readFile('/libsdl/ostrel/player-name.txt', { encoding: 'utf8' }).trim()), 'Ada R.');

  // What sending cost the frame: frames while the run was sent and checked, beside the frames before.
  const frames = await page.evaluate(() => window.frameTimes);
  const before = frames.filter(f => f.at < runEnd).map(f => f.ms), during = frames.filter(f => f.at >= runEnd && f.at <= verifiedAt).map(f => f.ms);
  console.log(`frame time: median ${median(before).toFixed(2)} ms (max ${Math.max(...before).toFixed(1)}) over ${before.length} frames of play; ` +
    `median ${median(during).toFixed(2)} ms (max ${Math.max(...during).toFixed(1)}) over ${during.length} frames while the run was sent and checked`);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.failed, []);
  assert.deepEqual(seen.lines.filter(l => /[Bb]locking on the main thread|could not keep the player files/.test(l)), []);
  await page.close();
  test_state.runId = run.id;
  test_state.day = today.day;
  test_state.distance = (await (await fetch(boardUrl + '/api/runs/' + run.id)).json()).distance;
});

const test_state = {};

test('the board\'s "watch" link plays the run in the page to its recorded end', async () => {
  assert.ok(test_state.runId, 'the test before sent a run');
  const html = await (await fetch(boardUrl + '/')).text();
  const watch = `/play/#board-run=${test_state.runId}`;
  assert.ok(html.includes(`href="${watch}"`), 'the board links the run to the page');
  const { page, seen } = await open_page(boardUrl + watch);
  // Whose run it is, how far it went and its place, as the board tells them.
  assert.equal(await page.$eval('#status', s => !s.hidden && s.textContent),
    `playing Ada R.'s run: ${test_state.distance.toFixed(1)} meters, #1 of 1 on the board of ${test_state.day}`);
  await page.click('#cover');
  await page.waitForFunction(() => window.ostrelPage.replayEnd, { timeout: 240000 });
  assert.deepEqual(await page.evaluate(() => window.ostrelPage.replayEnd),
    { asRecorded: true, line: `replay ended as recorded: distance ${test_state.distance.toFixed(1)} meters` });
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('the page fetches the day\'s leader once the game runs, and today\'s level races it', async () => {
  assert.ok(test_state.runId, 'the test before sent a run');
  // A player with no run of the day: a browser context of its own, without the first player's files.
  const context = await browser.createBrowserContext();
  const { page, seen } = await open_page(boardUrl + '/play/', context);
  await page.waitForFunction(() => window.ostrelPage.dayLeader, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.ostrelPage.dayLeader), test_state.runId);
  await page.click('#cover');
  const raced = `shadow = the day's leader, run ${test_state.runId}`;
  await press_t_until(page, () => seen.lines.includes(raced));
  assert.ok(seen.lines.includes(raced), 'today\'s level races the leader; the last lines:\n' + seen.lines.slice(-10).join('\n'));
  assert.deepEqual(seen.errors, []);
  await context.close();
});

test('while the board cannot be reached the page says so, and shows the place once the run got through', async () => {
  const context = await browser.createBrowserContext();
  const { page, seen } = await open_page(boardUrl + '/play/', context);
  // The board's submissions refused at the network until the page has said so.
  let unreachable = true;
  await page.setRequestInterception(true);
  page.on('request', request => {
    if (unreachable && request.method() === 'POST' && request.url().endsWith('/api/runs')) request.abort('connectionrefused');
    else request.continue();
  });
  await page.click('#cover');
  await press_t_until(page, () => seen.lines.some(l => l.startsWith('level = ')));
  await page.keyboard.press('c');
  await page.waitForSelector('#name-form:not([hidden])', { timeout: 240000 });
  await page.type('#player-name', 'Bo');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.ostrelPage.boardRun && window.ostrelPage.boardRun.status === 'waiting',
    { timeout: 60000 });
  assert.equal(await page.$eval('#board-line', e => !e.hidden && e.textContent),
    'The board cannot be reached: your run waits and goes when it can.');
  unreachable = false;
  await page.waitForFunction(() => window.ostrelPage.boardRun && window.ostrelPage.boardRun.status === 'verified',
    { timeout: 120000 });
  assert.match(await page.$eval('#board-line', e => !e.hidden && e.textContent), /^#[12] of 2 today$/);
  assert.deepEqual(seen.errors, []);
  await context.close();
});

test('a "#board-run=" link the board does not know gets a message and a new game', async () => {
  const { page, seen } = await open_page(boardUrl + '/play/#board-run=0123456789abcdef01234567');
  assert.match(await page.$eval('#message', m => !m.hidden && m.textContent), /the board has no such run/);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

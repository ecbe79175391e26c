// The game's side of the calls between the game and the page (src/app/page.h):
// web/test/page_calls_program.cpp, built with src/app/page_web.cpp by
// scripts/build-web.sh, makes each call once under Node, and the page's side is
// a recording `fromGame`. Run by scripts/test-web.sh:
//
//   node --test web/test/page_calls_test.mjs   (OSTREL_PAGE_CALLS: the built program)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const program = process.env.OSTREL_PAGE_CALLS || path.join(root, 'build-web/tests/page-calls-test.js');
const require = createRequire(import.meta.url);

// Runs the program with `fromGame` as the page's methods; resolves with its
// exit status and what it reported to the console as errors.
function run_program(fromGame) {
  const errors = [], lines = [];
  const consoleError = console.error;
  console.error = (...args) => errors.push(args.join(' '));
  return new Promise((resolve, reject) => {
    require(program)({
      fromGame,
      print: line => lines.push(line),
      quit: (status, toThrow) => {
        console.error = consoleError;
        resolve({ status, errors, lines });
        throw toThrow;
      },
      onAbort: reason => {
        console.error = consoleError;
        reject(new Error('the program aborted: ' + reason));
      },
    });
  });
}

function expected_replay() {
  const bytes = new Uint8Array(70000);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + Math.floor(i / 256)) & 0xff;
  return bytes;
}

test('every call reaches the page in order, its bytes and text whole, and kept bytes outlive the heap\'s growth', async () => {
  const calls = [];
  const fromGame = {
    startFailed: reason => calls.push(['startFailed', reason]),
    ready: (...args) => calls.push(['ready', ...args]),
    runEnded: (bytes, distance, record) => calls.push(['runEnded', bytes, distance, record]),
    fileWritten: file => {
      calls.push(['fileWritten', file]);
      if (file.endsWith('/trace.json')) throw new Error('a fault of the page\'s own');
    },
    replayRefused: reason => calls.push(['replayRefused', reason]),
    replayEnded: (asRecorded, line) => calls.push(['replayEnded', asRecorded, line]),
    askName: (...args) => calls.push(['askName', ...args]),
    boardRun: (...args) => calls.push(['boardRun', ...args]),
  };
  const { status, errors, lines } = await run_program(fromGame);
  assert.equal(status, 0);
  assert.deepEqual(calls.shift(), ['startFailed', 'Failed to create window: WebGL 2 — none']);
  assert.deepEqual(calls.map(c => c[0]), ['ready', 'runEnded', 'runEnded', 'fileWritten', 'replayRefused',
    'replayEnded', 'replayEnded', 'askName', 'boardRun', 'boardRun', 'fileWritten', 'fileWritten', 'fileWritten']);
  assert.deepEqual(calls[0], ['ready']);

  const [, bytes, distance, record] = calls[1];
  assert.ok(bytes instanceof Uint8Array);
  // Compared after the heap grew (the program's last step): a view into the
  // game's memory would now be empty or show other bytes.
  assert.equal(bytes.length, 70000);
  assert.ok(Buffer.from(bytes).equals(Buffer.from(expected_replay())), 'the replay\'s bytes arrive unchanged');
  assert.equal(distance, 123.5);
  assert.ok(Number.isNaN(record), 'no record yet is NaN');
  const [, shortBytes, shortDistance, shortRecord] = calls[2];
  assert.deepEqual(Array.from(shortBytes), Array.from(Buffer.from('OSTRELRP\0\0end', 'latin1')));
  assert.deepEqual([shortDistance, shortRecord], [7.25, 250]);

  assert.deepEqual(calls[3], ['fileWritten', '/libsdl/ostrel/déjà vu/out.gif']);
  assert.deepEqual(calls[4], ['replayRefused', 'shared.replay: truncated "frames"\nat byte 9']);
  assert.deepEqual(calls[5], ['replayEnded', true, 'replay ended as recorded: distance 1.5 meters']);
  assert.deepEqual(calls[6], ['replayEnded', false, 'replay diverged: the watched run did not end with its last frame']);
  assert.deepEqual(calls[7], ['askName']);
  assert.ok(lines.includes('askName taken: 1'), 'a page with askName takes the question');
  assert.deepEqual(calls[8], ['boardRun', 'verified', '7f18b0c87e17e16f9f18d95a', '#12 of 340 today', 12, 4000000000]);
  assert.deepEqual(calls[9], ['boardRun', 'rejected', '', 'The board refused this run: "it\'s" <b>é</b>', 0, 0]);
  // The page's own fault is reported and the game's next calls still come.
  assert.deepEqual(calls.slice(10).map(c => c[1]),
    ['/libsdl/ostrel/trace.json', '/libsdl/ostrel/after-the-throw', '/libsdl/ostrel/after-growth']);
  assert.equal(errors.length, 1);
  assert.match(errors[0], /the page failed in fileWritten: .*a fault of the page's own/);
});

test('a page that defines no methods, or only some, never stops the game', async () => {
  for (const fromGame of [undefined, {}, { ready: 'not a function' }, { fileWritten: () => {} }]) {
    const { status, errors, lines } = await run_program(fromGame);
    assert.equal(status, 0, 'with fromGame = ' + JSON.stringify(fromGame));
    assert.deepEqual(errors, []);
    // No field of the page's own: the game asks on its canvas.
    assert.ok(lines.includes('askName taken: 0'), 'with fromGame = ' + JSON.stringify(fromGame));
  }
});

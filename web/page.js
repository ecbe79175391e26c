// The page around the game (index.html): the player's files kept in the
// browser's storage, "click to play", Escape, downloads, and runs shared as
// links. Loaded before ostrel.js, which reads the `Module` set up here.
//
// The game and the page talk through calls only (src/app/page.h): the game
// calls the methods of `Module.fromGame` below, and the page calls the game's
// exported functions through `ostrelPage.game`. The page never reads the
// game's log lines to learn its state.
//
// Player files: the game writes "settings.txt" and its replays into its data
// folder, /libsdl/ostrel/ here (the game folder, /, is made read-only as an
// installed game's is). That folder is IndexedDB storage (IDBFS): read in
// before the game starts, written back after each run and each file the game
// says it wrote.
//
// A shared run: "#run=" + the replay file compressed with raw DEFLATE and
// written in URL-safe base64 (no padding). Opening such a link plays the run
// as --replay does; so do dropping a .replay file on the page and pasting
// another link into the address bar.
//
// The board: "board.json" beside the page names the board that serves it
// ({"board": "/"} from ostrel-board, an address relative to the page's own;
// {"board": null} as the site is built). With a board the game sends the
// player's runs there itself; the page asks the player's name in a field of
// its own when the game asks for it, shows where the run stands once the board
// has verified it, and plays "#board-run=ID" links (the board's "watch"),
// fetching the run's replay from the board.
'use strict';

const PLAYER_FOLDER = '/libsdl/ostrel';
const SHARED_REPLAY = '/tmp/shared.replay';
const RUN_PREFIX = '#run=';
const BOARD_RUN_PREFIX = '#board-run=';
// A run id the board makes and the game takes: the game's valid_run_id
// (src/replay/board_rules.h), checked here before the game has loaded;
// tests/replay/board_rules_test.cpp holds the two to one table.
const RUN_ID = /^[A-Za-z0-9_-]{1,64}$/;
const DOWNLOADS = ['out.gif', 'trace.json'];

const page = {
  refusal: null,       // why the game refused a run given to watch
  lastRun: null,       // the player's last run: {bytes, distance, record}
  replayEnd: null,     // how the watched run ended: {asRecorded, line}
  sharedRun: null,     // bytes of the run named by the link, when there is one
  sharedRunWords: null, // a board's run: whose it is, its distance and place (board_run_words)
  persisting: null,    // the IndexedDB write in progress
  persistAgain: false, // a file changed while it ran
  persistRetried: false, // the last copy failed and was made again
  locked: false,       // the mouse is the game's (pointer lock)
  paused: false,       // Escape paused the frames until the next click
  status: 'loading',   // 'loading', 'running', 'refused' (a shared run), 'stopped' (with a message), 'ended'
  board: null,         // the board's address ("http://host:port"), from board.json; null: none
  boardRun: null,      // the last run sent: {status, id, line, rank, of} (fromGame.boardRun)
  dayLeader: null,     // the run id of the day's leader handed to the game (fetch_day_leader)
  askingName: false,   // the name field is open
};
window.ostrelPage = page;

function show(id, text) {
  const element = document.getElementById(id);
  element.textContent = text;
  element.hidden = !text;
}

// ---- links ----

function to_base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function from_base64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('the link holds characters a shared run never has');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

async function run_link(replayBytes) {
  const packed = await through(new CompressionStream('deflate-raw'), replayBytes);
  return location.origin + location.pathname + RUN_PREFIX + to_base64url(packed);
}

// The replay in the fragment, or null with no fragment. Throws with a reason
// the page shows when the fragment is not a whole shared run.
async function run_from_fragment(hash) {
  if (!hash || hash === '#') return null;
  if (!hash.startsWith(RUN_PREFIX)) throw new Error('the address ends in "' + hash.slice(0, 24) + '", which is not a shared run');
  let packed;
  try {
    packed = from_base64url(hash.slice(RUN_PREFIX.length));
  } catch (e) {
    throw new Error('the link is damaged: ' + e.message);
  }
  try {
    return await through(new DecompressionStream('deflate-raw'), packed);
  } catch (e) {
    throw new Error('the link is damaged or cut short (its run does not unpack)');
  }
}

// The board that serves the page, from board.json: an address the game takes,
// or null (no board.json, none named, or not an http(s) address).
async function read_board_file() {
  try {
    const response = await fetch('board.json', { cache: 'no-store' });
    if (!response.ok) return null;
    const named = (await response.json()).board;
    if (typeof named !== 'string' || !named) return null;
    const address = new URL(named, location.href);
    if (address.protocol !== 'http:' && address.protocol !== 'https:') return null;
    return (address.origin + address.pathname).replace(/\/+$/, '');
  } catch (e) {
    return null;
  }
}

// The replay of "#board-run=ID", fetched from the page's board. Throws with a
// reason the page shows.
async function board_run_replay(hash) {
  const id = hash.slice(BOARD_RUN_PREFIX.length);
  if (!RUN_ID.test(id)) throw new Error('the link names no run of a board');
  if (!page.board) throw new Error('this site names no board to fetch it from');
  let response;
  try {
    response = await fetch(page.board + '/api/runs/' + id + '/replay');
  } catch (e) {
    throw new Error('the board does not answer');
  }
  if (response.status === 404) throw new Error('the board has no such run');
  if (!response.ok) throw new Error('the board answered ' + response.status);
  const bytes = new Uint8Array(await response.arrayBuffer());
  page.sharedRunWords = await board_run_words(id);
  return bytes;
}

// The day's leader on the page's board, handed to the game to race on
// today's level. The desktop asks at start; the page cannot wait, so it asks
// once the game runs. Nothing changes when the board has none or does not answer.
async function fetch_day_leader() {
  try {
    const today = await (await fetch(page.board + '/api/today')).json();
    if (!/^\d{4}-\d\d-\d\d$/.test(today.day)) return;
    const day = await (await fetch(page.board + '/api/boards/daily/' + today.day + '?limit=1')).json();
    const id = day.entries && day.entries.length ? day.entries[0].run : null;
    if (typeof id !== 'string' || !RUN_ID.test(id)) return;
    const response = await fetch(page.board + '/api/runs/' + id + '/replay');
    if (!response.ok) return;
    page.game.dayLeader(new Uint8Array(await response.arrayBuffer()), id);
  } catch (e) {
    // The player's own best of the day is raced, as without a board.
  }
}

// What the status line says of a board's run being watched: whose it is, how
// far it went and its place ("playing Ada's run: 91.8 meters, #1 of 5 on the
// open board"); null when the board does not say (the replay plays anyway).
async function board_run_words(id) {
  try {
    const response = await fetch(page.board + '/api/runs/' + id);
    if (!response.ok) return null;
    const run = await response.json();
    if (typeof run.player !== 'string' || typeof run.distance !== 'number') return null;
    let words = 'playing ' + run.player + '\'s run: ' + run.distance.toFixed(1) + ' meters';
    if (run.status === 'verified' && run.rank > 0 && run.of > 0)
      words += ', #' + run.rank + ' of ' + run.of + (run.board === 'daily' ? ' on the board of ' + run.day : ' on the open board');
    return words;
  } catch (e) {
    return null;
  }
}

// The run a link names: a shared run's bytes, a board's run fetched, or null without one.
async function run_from_link(hash) {
  if (hash.startsWith(BOARD_RUN_PREFIX)) return board_run_replay(hash);
  return run_from_fragment(hash);
}

// ---- the player's files ----

function persist() {
  if (page.storageRefused) return;
  if (page.persisting) {
    page.persistAgain = true;
    return;
  }
  page.persisting = new Promise(resolve => FS.syncfs(false, error => {
    // A file the game removed or renamed while the copy ran (the outbox's, as
    // the board takes a run between frames) fails that copy: the next one,
    // made at once, finds the folder as it is now.
    if (error && !page.persistRetried) {
      page.persistRetried = true;
      page.persistAgain = true;
    } else if (error) {
      console.warn('could not keep the player files: ' + error);
    } else {
      page.persistRetried = false;
    }
    resolve();
  })).then(() => {
    page.persisting = null;
    if (page.persistAgain) {
      page.persistAgain = false;
      persist();
    }
  });
}

// Resolves once every saved file is in IndexedDB (tests wait on it before a reload).
page.flushed = async function () {
  while (page.persisting) await page.persisting;
};

function offer_download(name, bytes) {
  const box = document.getElementById('downloads');
  let link = box.querySelector('a[download="' + name + '"]');
  if (!link) {
    link = document.createElement('a');
    link.download = name;
    link.textContent = 'download ' + name;
    box.appendChild(link);
    box.appendChild(document.createTextNode(' '));
  }
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes]));
  box.hidden = false;
}

async function offer_share(replayBytes) {
  const url = await run_link(replayBytes);
  document.getElementById('share-link').href = url;
  document.getElementById('share-url').value = url;
  document.getElementById('share').hidden = false;
}

// ---- the game's calls into the page (src/app/page.h) ----

const cover = document.getElementById('cover');
// A phone or tablet: a touch screen is the only pointer (the page's tap
// buttons and finger aim, below, serve it). A touch laptop is one once touched.
page.touch = matchMedia('(pointer: coarse)').matches;
const play_words = () => page.touch ? 'tap to play' : 'click to play';

const fromGame = {
  // Start-up failed (no window, no GL, a broken data file); the game then ends.
  startFailed(reason) {
    stop_page('The game could not start: ' + reason.trim() + '. Reload the page; if this happens again, play in ' +
      TRY_ELSEWHERE + '.');
  },
  // Start-up is over; the first frame follows.
  ready() {
    page.status = 'running';
    page.readyAt = performance.now();  // milliseconds after navigation
    if (!cover.hidden) cover.textContent = play_words();
    if (page.board && !page.sharedRun) fetch_day_leader();
  },
  // A run given to watch cannot be played. At start-up the game then ends;
  // later it plays on.
  replayRefused(reason) {
    page.refusal = reason.replace(SHARED_REPLAY + ': ', '');
    if (page.status === 'running') return show('message', 'This run cannot be played: ' + page.refusal + '.');
    page.status = 'refused';
    show('message', 'This run cannot be played: ' + page.refusal + '. Reload without the link to play.');
    cover.hidden = true;
  },
  // The player's run ended: its replay file's bytes, its distance and the record, in meters.
  runEnded(replayBytes, distance, record) {
    page.lastRun = { bytes: replayBytes, distance, record: Number.isNaN(record) ? null : record };
    persist();
    offer_share(replayBytes);
  },
  fileWritten(path) {
    const name = path.slice(path.lastIndexOf('/') + 1);
    if (path.startsWith(PLAYER_FOLDER + '/')) persist();
    if (DOWNLOADS.includes(name)) offer_download(name, FS.readFile(path));
  },
  replayEnded(asRecorded, line) {
    page.replayEnd = { asRecorded, line };
    show('status', line);
  },
  // A run is to be sent to the board and the player has no name yet.
  askName() {
    ask_name();
  },
  // The last run sent went a step further (src/app/page.h): the outbox changed too.
  boardRun(status, id, line, rank, of) {
    page.boardRun = { status, id, line, rank, of };
    persist();
    show_board_run();
  },
};

// ---- the board ----

const BOARD_WORDS = {
  sending: 'Sending your run to the board.',
  waiting: 'The board cannot be reached: your run waits and goes when it can.',
  pending: 'The board is checking your run.',
};

function show_board_run() {
  const run = page.boardRun;
  const link = document.getElementById('board-link');
  show('board-line', BOARD_WORDS[run.status] || run.line);
  link.hidden = run.status !== 'verified';
  if (run.status === 'verified') link.href = page.board + '/';
  document.getElementById('board').hidden = false;
}

const nameForm = document.getElementById('name-form');
const nameInput = document.getElementById('player-name');

// The page's own field for the name: the mouse and the keys leave the game
// (which waits on its game-over screen) until the field closes.
function ask_name() {
  page.askingName = true;
  show('name-error', '');
  nameForm.hidden = false;
  if (document.pointerLockElement) document.exitPointerLock();
  nameInput.focus();
}

function close_name_field() {
  page.askingName = false;
  nameForm.hidden = true;
  if (page.status === 'running' && !document.pointerLockElement && !page.touch) {
    cover.textContent = play_words();
    cover.hidden = false;
  }
}

nameForm.addEventListener('submit', event => {
  event.preventDefault();
  if (!page.game.playerName(nameInput.value)) {
    show('name-error', 'A name is 1 to 16 letters, digits or signs of plain ASCII, with no space at either end.');
    return;
  }
  persist();
  close_name_field();
});
document.getElementById('name-skip').addEventListener('click', () => {
  page.game.skipPlayerName();
  close_name_field();
});
// Keys typed into the field are the field's: the game's keyboard handler
// (on the window) never sees them, nor blocks them.
nameForm.addEventListener('keydown', event => event.stopPropagation());
nameForm.addEventListener('keyup', event => event.stopPropagation());
nameForm.addEventListener('keypress', event => event.stopPropagation());

// ---- the page's calls into the game ----

page.game = {
  // Plays a replay file's bytes in place of the current run. False when they
  // are not a replay (fromGame.replayRefused says why).
  watchReplay(bytes) {
    const at = Module._malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, at);
    const refused = Module._ostrel_watch_replay(at, bytes.length);
    Module._free(at);
    if (!refused) show('status', 'playing a shared run');
    return !refused;
  },
  // The day's leader and its run id (fetch_day_leader): raced on today's level.
  dayLeader(bytes, runId) {
    const at = Module._malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, at);
    const id = new TextEncoder().encode(runId);
    const idAt = Module._malloc(id.length + 1);
    HEAPU8.set(id, idAt);
    HEAPU8[idAt + id.length] = 0;
    const refused = Module._ostrel_day_leader(at, bytes.length, idAt);
    Module._free(idAt);
    Module._free(at);
    if (!refused) page.dayLeader = runId;
    return !refused;
  },
  // A new run of the player's own, as R.
  newRun() {
    Module._ostrel_new_run();
  },
  // The name typed in the page's field: true when kept (the waiting run is then sent).
  playerName(name) {
    const bytes = new TextEncoder().encode(name);
    const at = Module._malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    const refused = Module._ostrel_player_name(at);
    Module._free(at);
    return !refused;
  },
  // The field closed without a name: that run is not sent.
  skipPlayerName() {
    Module._ostrel_skip_player_name();
  },
  // A finger on the canvas at (x, y) in the game's canvas pixels, or lifted.
  finger(down, x, y) {
    Module._ostrel_finger(down ? 1 : 0, x, y);
  },
  // C, T (false when the key would do nothing now) and V.
  skipIntro() {
    Module._ostrel_skip_intro();
  },
  switchLevel() {
    return !Module._ostrel_switch_level();
  },
  toggleShadow() {
    Module._ostrel_toggle_shadow();
  },
  // What the tap buttons show (src/app/page.h's PAGE_STATE_* bits, by name).
  state() {
    const bits = Module._ostrel_state();
    return { introOver: !!(bits & 1), daily: !!(bits & 2), shadow: !!(bits & 4), watching: !!(bits & 8),
      runOver: !!(bits & 16) };
  },
  // The player's place on the canvas, in its pixels, and the run's ticks so far.
  playerPlace() {
    const at = Module._malloc(12);
    Module._ostrel_player_place(at);
    const place = { x: HEAPF32[at >> 2], y: HEAPF32[(at >> 2) + 1], ticks: HEAPF32[(at >> 2) + 2] };
    Module._free(at);
    return place;
  },
};

// ---- when the game cannot run ----

// Stops the page with a message in place of the game: what happened and what
// to do, in a player's words. The page never stays black and silent.
function stop_page(text) {
  page.status = 'stopped';
  page.stopReason = text;
  cover.textContent = text;
  cover.classList.add('stopped');
  cover.setAttribute('role', 'alert');
  cover.hidden = false;
  if (document.pointerLockElement) document.exitPointerLock();
}

const TRY_ELSEWHERE = 'a recent Firefox, Chrome, Edge or Safari';

// What the browser lacks for the game, as a message; null when it has everything.
function missing_capability() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
    return 'This browser cannot run WebAssembly, which the game is made of (it may have been turned off). ' +
      'Turn it back on, or play in ' + TRY_ELSEWHERE + '.';
  const probe = document.createElement('canvas').getContext('webgl2');
  if (!probe)
    return 'This browser gives the page no WebGL 2, which the game draws with. Turn on hardware acceleration ' +
      'in the browser\'s settings (or update the graphics driver), or play in ' + TRY_ELSEWHERE + '.';
  const lose = probe.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();  // the game makes its own
  return null;
}

function download_failed(name, why) {
  stop_page('A file of the game (' + name + ') could not be downloaded: ' + why + '. Reload the page; if this ' +
    'happens again, the site is missing the file or the connection is down.');
}

// A site file, fetched by the page itself so that a failure gets its message.
async function site_file(name, signal) {
  let response;
  try {
    response = await fetch(name, { signal });
  } catch (e) {
    throw { file: name, why: 'the connection failed' };
  }
  if (!response.ok) throw { file: name, why: 'the server answered ' + response.status + ' ' + response.statusText };
  return response;
}

// ---- the game ----

var Module = {
  canvas: document.getElementById('canvas'),
  arguments: [],
  fromGame: fromGame,
  print: text => console.log(text),
  printErr: text => console.warn(text),
  // The .data file, downloaded by the page before ostrel.js runs.
  getPreloadedPackage: () => {
    const bytes = page.dataBytes;
    page.dataBytes = null;  // the game's file system holds them from here on
    return bytes;
  },
  // The .wasm, compiled by the page as it came (compile_wasm).
  instantiateWasm: (imports, receive) => {
    page.wasmModule.then(module => WebAssembly.instantiate(module, imports).then(instance => ({ instance, module })))
      .then(result => receive(result.instance, result.module), error => {
      if (error && error.why) download_failed(error.file, error.why);
      else stop_page('This browser could not start the game\'s WebAssembly (' + error + '). Play in ' + TRY_ELSEWHERE + '.');
    });
    return {};
  },
  preRun: [function () {
    FS.mkdirTree(PLAYER_FOLDER);
    FS.mount(IDBFS, {}, PLAYER_FOLDER);
    addRunDependency('player-files');
    FS.syncfs(true, error => {
      if (error) {
        console.warn('could not read the player files: ' + error);
        page.storageRefused = true;
        show('message', 'This browser refuses the page its storage (private windows do): you can play, but ' +
          'your record and replays are lost when the page closes.');
      }
      removeRunDependency('player-files');
    });
    if (page.sharedRun) FS.writeFile(SHARED_REPLAY, page.sharedRun);
  }],
  onRuntimeInitialized: function () {
    // As for an installed game: the game folder takes no files, so the game
    // saves into its data folder, the one kept in IndexedDB.
    FS.chmod('/', 0o555);
  },
  onAbort: function (what) {
    if (page.status !== 'stopped') stop_page('The game stopped (' + what + '). Reload the page to play again.');
  },
};
window.Module = Module;

// The .wasm, compiled while it downloads when the server names its type (and
// while the .data downloads in any case), so that the game's script finds it
// ready when the .data is in.
async function compile_wasm(signal) {
  const response = await site_file('ostrel.wasm', signal);
  const streamed = (response.headers.get('Content-Type') || '').startsWith('application/wasm');
  return streamed ? WebAssembly.compileStreaming(response) : WebAssembly.compile(await response.arrayBuffer());
}

// Start: the site's files, the browser's means, the link's run, then the game.
// The .wasm and .data download side by side while the rest is checked.
(async function start() {
  // The downloads go first: the checks and the sound's context below keep the
  // page busy for a while in some browsers (a first WebGL context is slow to
  // make), and the files come meanwhile.
  const downloads = typeof AbortController === 'function' ? new AbortController() : null;
  const signal = downloads ? downloads.signal : undefined;
  page.wasmModule = compile_wasm(signal);
  page.wasmModule.catch(() => {});  // its failure is reported where it is awaited
  const data = site_file('ostrel.data', signal).then(response => response.arrayBuffer());
  data.catch(() => {});  // awaited below, once the browser is known to run the game
  const missing = missing_capability();
  if (missing) {
    if (downloads) downloads.abort();  // the browser cannot use them
    return stop_page(missing);
  }
  // The sound's context starts up (slowly in some browsers) while the files
  // download; SDL's audio takes it instead of making its own.
  try {
    Module.SDL2 = { audioContext: new AudioContext() };
  } catch (e) {
    delete Module.SDL2;  // no sound here, or not yet: SDL tries again itself
  }
  page.board = await read_board_file();
  if (page.board) Module.arguments.push('--board', page.board);
  try {
    page.sharedRun = await run_from_link(location.hash);
    if (page.sharedRun) show('status', page.sharedRunWords || 'playing a shared run');
  } catch (error) {
    show('message', 'This link\'s run cannot be played: ' + error.message + '. Playing a new game instead.');
  }
  if (page.sharedRun) Module.arguments.push('--replay', SHARED_REPLAY);
  try {
    page.dataBytes = await data;
  } catch (error) {
    return download_failed(error.file || 'ostrel.data', error.why || String(error));
  }
  const script = document.createElement('script');
  script.src = 'ostrel.js';
  script.onerror = () => download_failed('ostrel.js', 'the browser could not load it');
  document.body.appendChild(script);
})();

// ---- browser manners ----

// Pointer lock and sound need a gesture: the game shows its intro behind this
// cover, and the first click hands it the mouse.
cover.addEventListener('click', () => {
  if (page.status !== 'running') return;  // loading, or stopped with a message
  cover.hidden = true;
  if (Module.SDL2 && Module.SDL2.audioContext.state === 'suspended') Module.SDL2.audioContext.resume();
  const canvas = document.getElementById('canvas');
  canvas.focus();
  // A touch screen has no mouse to lock: the finger aims (phone_finger below).
  if (canvas.requestPointerLock && !page.touch) {
    const asked = canvas.requestPointerLock();
    if (asked && asked.catch) asked.catch(() => {});
  }
  if (page.paused) {
    page.paused = false;
    Module.resumeMainLoop();
  }
});

// Escape: the browser takes it to release the mouse. The game then pauses
// (no frames, no ticks) behind the cover until the next click, instead of
// playing on with no hand on the shield.
document.addEventListener('pointerlockchange', () => {
  const locked = document.pointerLockElement === document.getElementById('canvas');
  if (page.locked && !locked && page.status === 'running' && !page.askingName) {
    Module.pauseMainLoop();
    page.paused = true;
    cover.textContent = 'paused: click to play';
    cover.hidden = false;
  }
  page.locked = locked;
});

// The canvas follows the page's size (the game's blit fits its picture to any size).
function fit_canvas() {
  window.dispatchEvent(new Event('resize'));
}
window.addEventListener('load', () => setTimeout(fit_canvas, 0));

// A .replay file dropped on the page plays as a shared link would, and the
// address becomes its link.
document.addEventListener('dragover', event => event.preventDefault());
document.addEventListener('drop', async event => {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (page.status !== 'running' || !page.game.watchReplay(bytes)) return;
  history.replaceState(null, '', await run_link(bytes));  // no hashchange: the run plays already
});
// Another link pasted into this tab: its run plays in place of the current one.
window.addEventListener('hashchange', async () => {
  if (page.status !== 'running') return location.reload();
  let bytes;
  try {
    bytes = await run_from_link(location.hash);
  } catch (error) {
    show('message', 'This link\'s run cannot be played: ' + error.message + '.');
    return;
  }
  show('message', '');
  if (bytes) page.game.watchReplay(bytes);
  else page.game.newRun();
});

// ---- phones and tablets ----
// A touch screen is the only pointer there: a finger held on the picture aims
// (the game turns the shield from the player toward it, frame/finger_aim.h),
// tap buttons over the letterbox's bars stand in for the keys, the page never
// scrolls or zooms, asks to be turned sideways in portrait, and pauses while
// hidden (another app, the screen off) until the next tap. None of it shows
// until the page knows it is on a touch screen (page.touch).

const canvasElement = document.getElementById('canvas');
const PICTURE_WIDTH = 640, PICTURE_HEIGHT = 360;  // the game's canvas, in its own pixels
const TAPS_EVERY_MS = 250;                        // how often the buttons follow the game's state

// A point of the page in the game's canvas pixels: the game fits its picture
// into the canvas element keeping its shape, centred (the letterbox's bars
// around it), as its blit does (src/host/present_gl.cpp).
function picture_point(clientX, clientY) {
  const box = canvasElement.getBoundingClientRect();
  const scale = Math.min(box.width / PICTURE_WIDTH, box.height / PICTURE_HEIGHT);
  if (!(scale > 0)) return null;
  return {
    x: (clientX - box.left - (box.width - scale * PICTURE_WIDTH) / 2) / scale,
    y: (clientY - box.top - (box.height - scale * PICTURE_HEIGHT) / 2) / scale,
  };
}

// The finger that aims: the one held longest on the canvas (a second finger
// takes over when it lifts). Its touches never reach the game's own touch
// handling, which would make mouse motion of them: the aim comes from
// ostrel_finger alone, so a replay records only the game's rule.
const aimingFinger = { id: null };

function phone_finger(event) {
  if (event.type === 'touchstart') become_touch();
  if (event.target !== canvasElement) return;  // the cover, the buttons, the name field: taps of their own
  event.preventDefault();   // no scroll, zoom or mouse events made up from the touch
  event.stopPropagation();  // before the canvas's own listeners (the capture phase on the window comes first)
  if (page.status !== 'running' || page.paused) return;
  const touches = Array.from(event.targetTouches);
  const held = touches.find(t => t.identifier === aimingFinger.id) || touches[touches.length - 1];
  if (!held) return lift_finger();
  const at = picture_point(held.clientX, held.clientY);
  if (!at) return;
  aimingFinger.id = held.identifier;
  page.game.finger(true, at.x, at.y);
}

function lift_finger() {
  aimingFinger.id = null;
  if (page.status === 'running') page.game.finger(false, 0, 0);
}

for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
  window.addEventListener(type, phone_finger, { capture: true, passive: false });

// Sound needs a gesture: some browsers count only a touch's end, so the first
// one anywhere (the cover's tap included) starts it.
window.addEventListener('touchend', () => {
  const sound = Module.SDL2 && Module.SDL2.audioContext;
  if (sound && sound.state === 'suspended') sound.resume().catch(() => {});
}, { capture: true });

// The page on a touch screen: the buttons, the phone's layout, the pauses.
function become_touch() {
  if (page.touchReady) return;
  page.touch = page.touchReady = true;
  document.body.classList.add('touch');
  if (!cover.hidden && cover.textContent === 'click to play') cover.textContent = play_words();
  setInterval(update_taps, TAPS_EVERY_MS);
  update_taps();
}

// Pauses the frames behind the cover until the next tap (the cover's click
// resumes them); the finger is let go, as the player's is.
function phone_pause(words) {
  if (!page.touch || page.status !== 'running' || page.paused) return;
  lift_finger();
  Module.pauseMainLoop();
  page.paused = true;
  cover.textContent = words;
  cover.hidden = false;
  update_taps();
}

document.addEventListener('visibilitychange', () => {
  if (document.hidden) phone_pause('paused: tap to play');
});
// Turned upright mid-run: the picture gives way to the line asking to turn it back.
matchMedia('(orientation: portrait)').addEventListener('change', event => {
  if (event.matches) phone_pause('paused: tap to play');
});

// ---- the tap buttons: each does what its key does (src/app/controls.h) ----

function fullscreen_allowed() {
  return !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);
}

function in_fullscreen() {
  return !!(document.fullscreenElement || document.webkitFullscreenElement);
}

async function toggle_fullscreen() {
  try {
    if (in_fullscreen()) return await (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    const root = document.documentElement;
    await (root.requestFullscreen || root.webkitRequestFullscreen).call(root, { navigationUI: 'hide' });
  } catch (e) {
    return;  // refused: the page stays as it was
  }
  // Where the browser allows it, the screen then stays sideways.
  try {
    await screen.orientation.lock('landscape');
  } catch (e) {}
}

// The last run's link: the phone's own share sheet, else the clipboard, else
// the link in the panel, selected for copying.
async function share_run() {
  if (!page.lastRun) return;
  const url = await run_link(page.lastRun.bytes);
  if (navigator.share) {
    try {
      return await navigator.share({ title: 'Ostrel', text: 'My run: ' + page.lastRun.distance.toFixed(1) + ' meters', url });
    } catch (e) {
      if (e && e.name === 'AbortError') return;  // the player closed the sheet
    }
  }
  try {
    await navigator.clipboard.writeText(url);
    show('status', 'The run\'s link is copied.');
  } catch (e) {
    const field = document.getElementById('share-url');
    field.value = url;
    document.getElementById('share').hidden = false;
    document.getElementById('share').classList.add('offered');
    field.select();
  }
}

// "play" on a watched run: a run of the player's own, as R; the address loses
// the watched run's link (a reload then plays, too).
function play_own_run() {
  if (location.hash) history.replaceState(null, '', location.pathname + location.search);
  show('status', '');
  page.game.newRun();
}

const TAP_ACTIONS = {
  'tap-skip': () => page.game.skipIntro(),
  'tap-new-run': () => page.game.newRun(),
  'tap-level': () => page.game.switchLevel(),
  'tap-shadow': () => page.game.toggleShadow(),
  'tap-play': play_own_run,
  'tap-share': share_run,
  'tap-fullscreen': toggle_fullscreen,
};
for (const [id, action] of Object.entries(TAP_ACTIONS)) {
  const button = document.getElementById(id);
  button.addEventListener('click', event => {
    event.preventDefault();
    button.blur();
    if (page.status === 'running') action();
    update_taps();
  });
}

function show_tap(id, shown, words) {
  const button = document.getElementById(id);
  button.hidden = !shown;
  if (words && button.textContent !== words) button.textContent = words;
}

// The buttons that make sense now: only while the game plays (the cover's own
// tap comes first), each where its key works.
function update_taps() {
  const on = page.touch && page.status === 'running' && cover.hidden && !page.askingName;
  document.getElementById('taps-left').hidden = !on;
  document.getElementById('taps-right').hidden = !on;
  if (!on) return;
  const state = page.game.state();
  const own = !state.watching;
  show_tap('tap-skip', own && !state.introOver);
  show_tap('tap-new-run', own);
  show_tap('tap-level', own && (!state.introOver || state.runOver), state.daily ? 'random levels' : 'today\'s level');
  show_tap('tap-shadow', own && state.daily, state.shadow ? 'shadow off' : 'shadow on');
  show_tap('tap-play', state.watching);
  show_tap('tap-share', own && state.runOver && !!page.lastRun);
  show_tap('tap-fullscreen', fullscreen_allowed(), in_fullscreen() ? 'leave full screen' : 'full screen');
}

// The buttons come with the game, as the cover's tap hides it.
cover.addEventListener('click', () => setTimeout(update_taps, 0));

if (page.touch) become_touch();

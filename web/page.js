// The page around the game (index.html): the player's files kept in the
// browser's storage, "click to play", Escape, downloads, and runs shared as
// links. Loaded before ostrel.js, which reads the `Module` set up here.
//
// Player files: the game writes "settings.txt" and its replays into its data
// folder, /libsdl/ostrel/ here (the game folder, /, is made read-only as an
// installed game's is). That folder is IndexedDB storage (IDBFS): read in
// before the game starts, written back after each file the game saves.
//
// A shared run: "#run=" + the replay file compressed with raw DEFLATE and
// written in URL-safe base64 (no padding). Opening such a link plays the run
// as --replay does; so does dropping a .replay file on the page.
'use strict';

const PLAYER_FOLDER = '/libsdl/ostrel';
const SHARED_REPLAY = '/tmp/shared.replay';
const RUN_PREFIX = '#run=';
const DOWNLOADS = ['out.gif', 'trace.json'];

const page = {
  logLines: [],        // every line the game printed, for tests and messages
  sharedRun: null,     // bytes of the run named by the link, when there is one
  persisting: null,    // the IndexedDB write in progress
  persistAgain: false, // a file changed while it ran
  locked: false,       // the mouse is the game's (pointer lock)
  paused: false,       // Escape paused the frames until the next click
  status: 'loading',   // 'loading', 'running', 'refused', 'ended'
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

// ---- the player's files ----

function persist() {
  if (page.persisting) {
    page.persistAgain = true;
    return;
  }
  page.persisting = new Promise(resolve => FS.syncfs(false, error => {
    if (error) console.warn('could not keep the player files: ' + error);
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

function offer_download(name, path) {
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
  link.href = URL.createObjectURL(new Blob([FS.readFile(path)]));
  box.hidden = false;
}

async function offer_share(path) {
  const url = await run_link(FS.readFile(path));
  document.getElementById('share-link').href = url;
  document.getElementById('share-url').value = url;
  document.getElementById('share').hidden = false;
}

// Called after the game finished writing `path` (a close or the rename of an atomic save).
function file_written(path) {
  const name = path.slice(path.lastIndexOf('/') + 1);
  if (path.startsWith(PLAYER_FOLDER + '/') && !name.includes('.tmp')) persist();
  if (DOWNLOADS.includes(name)) offer_download(name, path);
  if (name === 'last-run.replay' && path.startsWith(PLAYER_FOLDER + '/')) offer_share(path);
}

function watch_files() {
  const rename = FS.rename;
  FS.rename = function (oldPath, newPath) {
    const result = rename.apply(FS, arguments);
    file_written(newPath);
    return result;
  };
  const close = FS.close;
  FS.close = function (stream) {
    const written = stream.path && (stream.flags & 3) !== 0;  // opened for writing
    const result = close.apply(FS, arguments);
    if (written) file_written(stream.path);
    return result;
  };
}

// ---- the game ----

function game_line(text) {
  page.logLines.push(text);
  console.log(text);
  if (text.includes('done initializing')) page.status = 'running';
  if (text.startsWith('replay ended as recorded') || text.startsWith('replay diverged')) show('status', text);
}

var Module = {
  canvas: document.getElementById('canvas'),
  arguments: [],
  print: game_line,
  printErr: text => console.warn(text),
  preRun: [function () {
    FS.mkdirTree(PLAYER_FOLDER);
    FS.mount(IDBFS, {}, PLAYER_FOLDER);
    addRunDependency('player-files');
    FS.syncfs(true, error => {
      if (error) console.warn('could not read the player files: ' + error);
      removeRunDependency('player-files');
    });
    if (page.sharedRun) FS.writeFile(SHARED_REPLAY, page.sharedRun);
  }],
  onRuntimeInitialized: function () {
    // As for an installed game: the game folder takes no files, so the game
    // saves into its data folder, the one kept in IndexedDB.
    FS.chmod('/', 0o555);
    watch_files();
  },
  onExit: function (status) {
    if (status === 0) {
      page.status = 'ended';
      return;
    }
    // Start-up refused what it was given (a shared run it cannot read): say why.
    page.status = 'refused';
    const last = page.logLines.filter(l => !l.startsWith('[]')).pop() || 'the game stopped with status ' + status;
    show('message', 'This run cannot be played: ' + last.replace(SHARED_REPLAY + ': ', '') +
      '. Reload without the link to play.');
    document.getElementById('cover').hidden = true;
  },
};
window.Module = Module;

// The game is loaded once the link is read: its run is the game's argument.
run_from_fragment(location.hash).then(bytes => {
  page.sharedRun = bytes;
  if (bytes) show('status', 'playing a shared run');
}, error => {
  show('message', 'This link\'s run cannot be played: ' + error.message + '. Playing a new game instead.');
}).then(() => {
  if (page.sharedRun) Module.arguments = ['--replay', SHARED_REPLAY];
  const script = document.createElement('script');
  script.src = 'ostrel.js';
  document.body.appendChild(script);
});

// ---- browser manners ----

// Pointer lock and sound need a gesture: the game shows its intro behind this
// cover, and the first click hands it the mouse.
const cover = document.getElementById('cover');
cover.addEventListener('click', () => {
  cover.hidden = true;
  const canvas = document.getElementById('canvas');
  canvas.focus();
  if (canvas.requestPointerLock) {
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
  if (page.locked && !locked && page.status === 'running') {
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

// A .replay file dropped on the page plays as a shared link would.
document.addEventListener('dragover', event => event.preventDefault());
document.addEventListener('drop', async event => {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (!file) return;
  const url = await run_link(new Uint8Array(await file.arrayBuffer()));
  const hash = url.slice(url.indexOf('#'));
  if (location.hash === hash) location.reload();
  else location.hash = hash;  // reloads (below)
});
// Another link pasted into this tab: the game starts over with it.
window.addEventListener('hashchange', () => location.reload());

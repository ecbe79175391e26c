// What the page costs a player, measured, not tested (the machine is noisy):
//   - the time from navigation to the game's "ready" call ("done initializing"),
//     the median of several loads, for each served address, and where it goes:
//     when each file is in and when the game printed each of its start-up
//     lines ("[] graphics init: ...", "[] level init: ..."), medians too;
//   - the bytes one visitor downloads: the site's files as sent and gzip -9;
//   - the game's frame work (the main loop's work per frame, from emscripten's
//     pre/post main loop hooks) while playing, while playing with the page's
//     processor slowed down 4x (DevTools' CPU throttling: a phone's processor
//     is several times slower than this machine's), and while a GIF is
//     captured (Ctrl+G). A frame at 60 per second has 16.7 ms.
//
//   node web/test/page_bench.mjs URL [URL...]
//     OSTREL_BENCH_LOADS     loads per address (default 7)
//     OSTREL_BENCH_SECONDS   seconds of frames per measurement (default 5)
//     OSTREL_BENCH_PROFILE   a folder: a CPU profile of each address's frames
//                            (unthrottled) goes there as N.cpuprofile (for
//                            DevTools), and the functions with the most time
//                            of their own inside the frames are printed
// Run several builds' sites side by side (each served by scripts/serve-web.sh
// on its own port: OSTREL_SITE=FOLDER bash scripts/serve-web.sh PORT), or one
// site from scripts/serve-web.sh and from a plain static server.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const urls = process.argv.slice(2);
const loads = Number(process.env.OSTREL_BENCH_LOADS || 7);
const seconds = Number(process.env.OSTREL_BENCH_SECONDS || 5);
const profiles = process.env.OSTREL_BENCH_PROFILE;
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const site = process.env.OSTREL_SITE || path.join(root, 'build-web/site');
const median = values => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const quantile = (values, q) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };

const files = fs.readdirSync(site).filter(f => fs.statSync(path.join(site, f)).isFile());
let raw = 0, gzip = 0;
for (const f of files) {
  const bytes = fs.readFileSync(path.join(site, f));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzip += packed;
  console.log(`${f.padEnd(14)} ${String(bytes.length).padStart(9)} bytes, gzip -9 ${String(packed).padStart(9)}`);
}
console.log(`site: ${(raw / 1e6).toFixed(3)} MB as stored, ${(gzip / 1e6).toFixed(3)} MB gzip -9`);

const browser = await puppeteer.launch({
  executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium', headless: true,
  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-bench-')),
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required'],
  defaultViewport: { width: 960, height: 540 },
});

async function frame_times(page) {
  await page.evaluate(() => {
    window.benchFrames = [];
    Module.preMainLoop = () => { window.benchStart = performance.now(); };
    Module.postMainLoop = () => { window.benchFrames.push(performance.now() - window.benchStart); };
  });
  await new Promise(r => setTimeout(r, seconds * 1000));
  return page.evaluate(() => { Module.preMainLoop = Module.postMainLoop = null; return window.benchFrames; });
}

// The frames' work with the page's processor slowed down `rate` times.
async function throttled_frame_times(page, rate) {
  const client = await page.createCDPSession();
  await client.send('Emulation.setCPUThrottlingRate', { rate });
  try {
    return await frame_times(page);
  } finally {
    await client.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await client.detach();
  }
}

// A CPU profile of the frames (sampled every 100 us), written for DevTools;
// prints the functions with the most time of their own inside the main loop's
// frames (samples under emscripten's Browser_mainLoop_runner: the rest is the
// browser waiting or doing its own work). A GL call that waits for the GPU
// process shows as the WebGL call itself (getError, getParameter).
async function profile_frames(page, file) {
  const client = await page.createCDPSession();
  await client.send('Profiler.enable');
  await client.send('Profiler.setSamplingInterval', { interval: 100 });
  await client.send('Profiler.start');
  const frames = await frame_times(page);
  const { profile } = await client.send('Profiler.stop');
  await client.detach();
  fs.writeFileSync(file, JSON.stringify(profile));
  const byId = new Map(profile.nodes.map(n => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const child of n.children || []) parent.set(child, n.id);
  const in_frame = id => {
    for (let at = id; at; at = parent.get(at)) if (byId.get(at).callFrame.functionName === 'Browser_mainLoop_runner') return true;
    return false;
  };
  const own = new Map();  // function -> samples of its own inside frames
  let total = 0, ms = 0;
  for (const [i, id] of profile.samples.entries()) {
    if (!in_frame(id)) continue;
    total++;
    ms += profile.timeDeltas[i] / 1000;  // microseconds since the sample before
    const f = byId.get(id).callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}`;
    own.set(name, (own.get(name) || 0) + 1);
  }
  const top = [...own].sort((a, b) => b[1] - a[1]).slice(0, 20);
  console.log(`${file}: ${frames.length} frames, ${total} of ${profile.samples.length} samples inside them ` +
    `(on average ${(ms / Math.max(1, frames.length)).toFixed(2)} ms of each frame); most time of their own:\n` +
    top.map(([name, n]) => `  ${(100 * n / Math.max(1, total)).toFixed(1).padStart(5)}%  ${name}`).join('\n'));
}

// The page's console.log calls with their times (the game's lines go there).
function time_console_lines() {
  window.benchLines = [];
  const log = console.log;
  console.log = (...args) => { window.benchLines.push([performance.now(), String(args[0])]); log(...args); };
}

for (const [index, url] of urls.entries()) {
  const ready = [];
  const phases = new Map();  // name -> milliseconds after navigation, one per load
  const phase = (name, at) => { if (!phases.has(name)) phases.set(name, []); phases.get(name).push(at); };
  let sent = 0;
  for (let i = 0; i < loads; i++) {
    const page = await browser.newPage();
    const client = await page.target().createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.setCacheDisabled', { cacheDisabled: true });
    let bytes = 0;
    client.on('Network.loadingFinished', e => { bytes += e.encodedDataLength; });
    await page.evaluateOnNewDocument(time_console_lines);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.ostrelPage.status !== 'loading', { timeout: 120000 });
    ready.push(await page.evaluate(() => window.ostrelPage.readyAt));
    const seen = await page.evaluate(() => ({
      files: performance.getEntriesByType('resource').map(e => [e.name.split('/').pop(), e.responseEnd]),
      lines: window.benchLines,
    }));
    for (const [file, end] of seen.files) if (/^ostrel\./.test(file)) phase(file + ' in', end);
    for (const [at, line] of seen.lines) {
      const start = /^\[\] ([A-Za-z ]+ init|done initializing):/.exec(line);
      if (start) phase(start[1], at);
    }
    sent = bytes;
    if (i === loads - 1) {
      await page.click('#cover');
      await page.keyboard.press('c');
      await new Promise(r => setTimeout(r, 1000));
      const plain = await frame_times(page);
      const slowed = await throttled_frame_times(page, 4);
      if (profiles) {
        fs.mkdirSync(profiles, { recursive: true });
        await profile_frames(page, path.join(profiles, `${index}.cpuprofile`));
      }
      await page.keyboard.down('Control');
      await page.keyboard.press('g');
      await page.keyboard.up('Control');
      const capturing = await frame_times(page);
      const line = (name, t) => `${name}: ${t.length} frames, median ${median(t).toFixed(2)} ms, p95 ${quantile(t, 0.95).toFixed(2)} ms, max ${Math.max(...t).toFixed(2)} ms`;
      console.log(`${url}: frame work ${line('playing', plain)}; ${line('playing, processor 4x slower', slowed)}; ` +
        `${line('capturing a GIF', capturing)}`);
    }
    await page.close();
  }
  const isolated = await (async () => { const p = await browser.newPage(); await p.goto(url); const v = await p.evaluate(() => crossOriginIsolated); await p.close(); return v; })();
  console.log(`${url} (crossOriginIsolated ${isolated}): ready after navigation, median of ${loads}: ` +
    `${median(ready).toFixed(0)} ms (all: ${ready.map(v => v.toFixed(0)).join(', ')}); sent ${(sent / 1e6).toFixed(3)} MB`);
  const order = [...phases].filter(([, times]) => times.length === loads).sort((a, b) => median(a[1]) - median(b[1]));
  console.log(`${url}: medians after navigation: ` + order.map(([name, times]) => `${name} ${median(times).toFixed(0)} ms`).join(', '));
}
await browser.close();

// The page's load time and frame rate in headless Chromium (SwiftShader):
// serves nothing itself; give it the URL of scripts/serve-web.sh.
//
//   node bench/web_page.mjs http://127.0.0.1:8024/ [SECONDS]
//
// Prints the seconds from navigation to "done initializing" and the game's own
// "frame N fps M" lines over SECONDS (default 30) of play after C, with no
// screenshot taken meanwhile (a screenshot stalls SwiftShader).
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
const require = createRequire(path.resolve(path.dirname(new URL(import.meta.url).pathname), '../web/test/package.json'));
const puppeteer = require('puppeteer-core');

const url = process.argv[2] || 'http://127.0.0.1:8024/';
const seconds = Number(process.argv[3] || 30);
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-bench-')),
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required'],
  defaultViewport: { width: 1280, height: 720 },
});
const page = await browser.newPage();
const start = Date.now();
let ready = null;
const fps = [];
page.on('console', message => {
  const text = message.text();
  if (text.includes('done initializing') && ready === null) ready = (Date.now() - start) / 1000;
  const m = /^frame\s+\d+\s+fps\s+(\d+)/.exec(text);
  if (m) fps.push(Number(m[1]));
});
await page.goto(url, { waitUntil: 'load' });
while (ready === null) await new Promise(r => setTimeout(r, 50));
console.log(`done initializing ${ready.toFixed(2)} s after navigation`);
await page.click('#cover');
await page.keyboard.press('c');
// The game's frames are the page's animation frames: count them beside it.
const frames = await page.evaluate(seconds => new Promise(resolve => {
  let count = 0;
  const end = performance.now() + seconds * 1000;
  const tick = now => { count++; if (now < end) requestAnimationFrame(tick); else resolve(count); };
  requestAnimationFrame(tick);
}), seconds);
const sorted = [...fps].sort((a, b) => a - b);
console.log(`animation frames: ${(frames / seconds).toFixed(1)} per second over ${seconds} s`);
console.log(`the game's fps lines: ${fps.join(' ') || 'none (fewer than 100 frames)'}; median ${sorted[Math.floor(sorted.length / 2)]}`);
await browser.close();

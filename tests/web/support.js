// What the browser tests share: the built site served on 127.0.0.1, Debian's Chromium driven by
// playwright-core, the native program's replays for comparison, and a PNG reader for its shots.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {execFileSync} = require('node:child_process');
const {chromium} = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const site = process.env.TESSELIMBRA_SITE || path.join(root, 'build-web/site');
const replays = path.join(__dirname, 'replays');
const nativeProgram = process.env.TESSELIMBRA_NATIVE || path.join(root, 'build-gcc/tesselimbra');

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.rep': 'text/plain'};

// Serves the site, and the replays under /replays/, until close().
function serve() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let file = decodeURIComponent(url.pathname);
    const base = file.startsWith('/replays/') ? replays : site;
    if (file.startsWith('/replays/')) file = file.slice('/replays'.length);
    if (file.endsWith('/')) file += 'index.html';
    const full = path.join(base, path.normalize(file));
    if (!full.startsWith(base) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(full)] || 'application/octet-stream',
                             'Cache-Control': 'no-cache'});
    fs.createReadStream(full).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)),
             server});
  }));
}

// Chromium found on PATH or named by CHROMIUM; null when there is none.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// Chromium without its network chatter, which this machine's closed network refuses.
function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// Opens the page and waits until the game first waits for input at the menu.
async function openGame(context, url, query = '') {
  const page = await context.newPage();
  await page.goto(url + query);
  await waitIdle(page);
  return page;
}

async function waitIdle(page, timeout = 20000) {
  await page.waitForFunction(() => window.tesselimbra && window.tesselimbra.idle === true, null,
                             {timeout, polling: 10});
}

// The canvas as colours, 640 x 350 RGB bytes.
async function canvasRgb(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 4) text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
    return btoa(text);
  });
  return Buffer.from(data, 'base64');
}

// A fresh folder of the native program's, made from the bundled pictures as the page's is.
function nativeFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tesselimbra-web-'));
  return {parent: dir, folder: path.join(dir, 'folder')};
}

// Runs a replay with the native headless host in folder; the shots land there.
function runNative(folder, replayFile) {
  execFileSync(nativeProgram, ['--dir', folder, '--headless', '--replay', replayFile], {stdio: 'pipe'});
}

// An 8-bit indexed PNG as the headless host writes it: colour numbers, RGB palette and title.
function readIndexedPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, palette = null, title = '';
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(file + ': not 8-bit indexed');
    } else if (type === 'PLTE') palette = Buffer.from(body);
    else if (type === 'tEXt') {
      const zero = body.indexOf(0);
      if (body.toString('latin1', 0, zero) === 'Title') title = body.toString('latin1', zero + 1);
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const pixels = Buffer.alloc(width * height);
  const stride = width + 1;
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * stride];
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let value = raw[y * stride + 1 + x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * width + x] = value & 0xff;
    }
  }
  return {width, height, pixels, palette, title};
}

module.exports = {root, site, replays, nativeProgram, serve, findChromium, launch, openGame, waitIdle, canvasRgb,
                  nativeFolder, runNative, readIndexedPng};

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

// A game that never waits again fails here with what it was doing, not with a bare timeout.
async function waitIdle(page, timeout = 20000) {
  try {
    await page.waitForFunction(() => window.tesselimbra && window.tesselimbra.idle === true, null,
                               {timeout, polling: 10});
  } catch (error) {
    if (!/Timeout/i.test(String(error))) throw error;
    const state = await page.evaluate(() => {
      const t = window.tesselimbra;
      return t && {unstored: t.unstored, storing: t.storing, ended: t.ended, exitCode: t.exitCode, report: t.report};
    }).catch((e) => ({unreadable: String(e)}));
    let why = JSON.stringify(state);
    if (state && state.unstored) why = 'files the game changed are still not stored in IndexedDB; ' + why;
    else if (state && state.storing) why = 'a store in IndexedDB never ended; ' + why;
    throw new Error(`the game did not wait for input within ${timeout} ms: ${why}`);
  }
}

// The player's folder is the IndexedDB database named after its mount point, one record a file.
const folderDatabase = '/persist', folderStore = 'FILE_DATA';

// Keeps the folder's store busy for ms, as a slow disk or another tab would: a store the game
// starts meanwhile ends only after it. Returns once the store is held.
async function holdStorage(page, ms) {
  await page.evaluate(([name, storeName, ms]) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction(storeName, 'readwrite');
      const store = transaction.objectStore(storeName);
      const until = performance.now() + ms;
      // A transaction stays open while a request of it is pending.
      const spin = () => {
        if (performance.now() < until) store.count().onsuccess = spin;
      };
      store.count().onsuccess = () => {
        resolve();
        spin();
      };
      transaction.oncomplete = () => db.close();
    };
  }), [folderDatabase, folderStore, ms]);
}

// Ends the page's renderer at once, as a closed tab or a crash would: no unload handler runs and
// nothing not yet in IndexedDB is stored. Then the game opens in a fresh page of the same context.
async function crashAndReopen(page, url) {
  const session = await page.context().newCDPSession(page);
  const crashed = page.waitForEvent('crash');
  session.send('Page.crash').catch(() => {});
  await crashed;
  await page.close();
  return openGame(page.context(), url);
}

// One file of the player's folder as the page sees it, or null.
async function readFile(page, name) {
  const data = await page.evaluate((n) => {
    const bytes = window.tesselimbra.readFile(n);
    if (bytes === null) return null;
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text);
  }, name);
  return data === null ? null : Buffer.from(data, 'base64');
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

module.exports = {root, site, replays, nativeProgram, serve, findChromium, launch, openGame, waitIdle, holdStorage,
                  crashAndReopen, readFile, canvasRgb, nativeFolder, runNative, readIndexedPng};

// The client point at the middle of a screen pixel, wherever the canvas sits and however large.
async function clientPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return {x: box.x + ((x + 0.5) * box.width) / 640, y: box.y + ((y + 0.5) * box.height) / 350};
}

const scanKeys = {72: 'ArrowUp', 80: 'ArrowDown', 75: 'ArrowLeft', 77: 'ArrowRight', 71: 'Home', 79: 'End',
                  73: 'PageUp', 81: 'PageDown', 82: 'Insert', 83: 'Delete'};
const plainKeys = {13: 'Enter', 27: 'Escape', 8: 'Backspace', 9: 'Tab'};

// Plays a replay file (or some of its lines) with real input in the page: each move, press, key and
// typed text as the player's pointer and keyboard, waiting until the game is idle again; at each
// shot, onShot(name). The waits of the file are the game's to take: the page is waited on until idle.
async function playWithRealInput(page, file, onShot) {
  const lines = Array.isArray(file) ? file : module.exports.replayLines(file);
  let pendingScan = false;
  for (const line of lines) {
    const [command, ...rest] = line.split(' ');
    if (command === 'move' || command === 'click') {
      const p = await clientPoint(page, Number(rest[0]), Number(rest[1]));
      await page.mouse.move(p.x, p.y);
      if (command === 'click') {
        await page.mouse.down();
        await waitIdle(page);
        await page.mouse.up();
      }
    } else if (command === 'down') await page.mouse.down();
    else if (command === 'up') await page.mouse.up();
    else if (command === 'key') {
      const code = Number(rest[0]);
      if (code === 0) {
        pendingScan = true;
        continue;
      }
      const key = pendingScan ? scanKeys[code] : plainKeys[code];
      pendingScan = false;
      if (!key) throw new Error('no key gives the code ' + code);
      await page.keyboard.press(key);
    } else if (command === 'type') await page.keyboard.type(line.slice(5));
    else if (command === 'shot') {
      await waitIdle(page);
      await onShot(rest[0]);
      continue;
    } else if (command === 'wait' || command === 'clock') continue;
    else throw new Error('cannot play "' + line + '" with real input');
    await waitIdle(page);
  }
}

// The commands of a replay file without comments and blank lines.
function replayLines(file) {
  return fs.readFileSync(file, 'utf8').split('\n').map((l) => l.replace(/#.*/, '').trim()).filter((l) => l);
}

// Where the canvas differs from a native shot, outside the clock panels and the cursor's square.
const clockPanels = [[5, 4, 100, 20], [540, 4, 635, 20]];
function differingPixels(rgb, native, cursor) {
  const masks = clockPanels.slice();
  if (cursor) masks.push([cursor.x - 16, cursor.y - 16, cursor.x + 16, cursor.y + 16]);
  let differing = 0;
  for (let y = 0; y < 350; ++y) {
    for (let x = 0; x < 640; ++x) {
      if (masks.some(([x1, y1, x2, y2]) => x >= x1 && x <= x2 && y >= y1 && y <= y2)) continue;
      const i = y * 640 + x, colour = native.pixels[i];
      for (let k = 0; k < 3; ++k) {
        if (rgb[i * 3 + k] !== native.palette[colour * 3 + k]) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

Object.assign(module.exports, {clientPoint, playWithRealInput, replayLines, differingPixels});

// The records of the player's folder in IndexedDB, as the page's stores left them: path ->
// {contents (a Buffer, or null for a folder), timestamp}.
async function storedRecords(page) {
  const records = await page.evaluate(([name, storeName]) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const all = {};
      const transaction = db.transaction(storeName, 'readonly');
      transaction.objectStore(storeName).openCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (!cursor) return;
        const value = cursor.value;
        let text = null;
        if (value.contents) {
          const bytes = new Uint8Array(value.contents.buffer, value.contents.byteOffset, value.contents.byteLength);
          text = '';
          for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
          text = btoa(text);
        }
        all[cursor.key] = {contents: text, timestamp: value.timestamp.getTime()};
        cursor.continue();
      };
      transaction.oncomplete = () => {
        db.close();
        resolve(all);
      };
      transaction.onerror = () => reject(transaction.error);
    };
  }), [folderDatabase, folderStore]);
  for (const record of Object.values(records)) {
    if (record.contents !== null) record.contents = Buffer.from(record.contents, 'base64');
  }
  return records;
}

// Stores a file of the player's folder in IndexedDB behind the page's back, as another tab's
// store would: the record IDBFS keeps, for name in the folder.
async function storeBehind(page, name, bytes) {
  await page.evaluate(([dbName, storeName, path, data]) => new Promise((resolve, reject) => {
    const raw = atob(data), contents = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) contents[i] = raw.charCodeAt(i);
    const open = indexedDB.open(dbName);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction(storeName, 'readwrite');
      transaction.objectStore(storeName).put({timestamp: new Date(), mode: 0o100666, contents}, path);
      transaction.oncomplete = () => {
        db.close();
        resolve();
      };
      transaction.onabort = () => reject(transaction.error);
    };
  }), [folderDatabase, folderStore, '/persist/tesselimbra/' + name, Buffer.from(bytes).toString('base64')]);
}

Object.assign(module.exports, {storedRecords, storeBehind});

// Makes the browser's storage full for the page, or room again: every store that puts a record
// is taken, then aborts with QuotaExceededError as it commits, as Chromium's quota makes it do.
async function fillStorage(page, full) {
  await page.evaluate((on) => {
    if (!window.storageFullHook) {
      window.storageFullHook = true;
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        const request = put.apply(this, args);
        const transaction = this.transaction;
        if (window.storageFull) {
          request.addEventListener('success', () => {
            Object.defineProperty(transaction, 'error',
                                  {value: new DOMException('The quota has been exceeded.', 'QuotaExceededError')});
            transaction.abort();
          });
        }
        return request;
      };
    }
    window.storageFull = on;
  }, full);
}

Object.assign(module.exports, {fillStorage});

// The desktop's picture converter, beside the native program.
const nativeConverter = process.env.TESSELIMBRA_CONVERT ||
                        path.join(path.dirname(nativeProgram), 'tools/convert/tesselimbra-convert');

// The CRC-32 of PNG chunks (polynomial 0xEDB88320).
function pngCrc(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}
// An 8-bit RGB PNG of width x height pixels (rgb row by row) with no gamma, colour profile or other
// colour chunk, so that every decoder gives back the same bytes.
function writePng(width, height, rgb) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(pngCrc(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    raw[y * (width * 3 + 1)] = 0;  // no filter
    rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

Object.assign(module.exports, {nativeConverter, writePng});

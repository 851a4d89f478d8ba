// A whole game played in the page with real input, against the native headless host's shots of
// the same clicks; what the game writes kept over a reload; the site offline.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const s = require('./support.js');

const before = path.join(s.replays, 'play/before-reload.rep');
const after = path.join(s.replays, 'play/after-reload.rep');
const runs = Number(process.env.TESSELIMBRA_WEB_RUNS || 10);

let server, browser, native;
test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
  native = s.nativeFolder();
  s.runNative(native.folder, before);
  fs.copyFileSync(path.join(native.folder, 'LASTGAME.MOS'), path.join(native.parent, 'saved.MOS'));
  s.runNative(native.folder, after);
});
test.after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(native.parent, {recursive: true, force: true});
});

async function expectShot(page, name) {
  const rgb = await s.canvasRgb(page);
  const cursor = await page.evaluate(() => window.tesselimbra.cursor);
  const differing = s.differingPixels(rgb, s.readIndexedPng(path.join(native.folder, name)), cursor);
  assert.strictEqual(differing, 0, `${name}: ${differing} pixels differ from the native shot`);
}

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

test(`a whole game with real input shows the native shots, ${runs} runs in a row`, async () => {
  const savedNative = fs.readFileSync(path.join(native.parent, 'saved.MOS'));
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({viewport: {width: 1000, height: 800}});
    const page = await s.openGame(context, server.url);
    await s.playWithRealInput(page, before, (name) => expectShot(page, name));
    // SAVE has ended; the page is reloaded at once.
    await page.reload();
    await s.waitIdle(page);
    const saved = await readFile(page, 'LASTGAME.MOS');
    assert.ok(saved !== null, 'LASTGAME.MOS survived the reload');
    assert.ok(saved.equals(savedNative), 'LASTGAME.MOS is byte for byte the native one');
    assert.ok((await readFile(page, 'LASTGAME.PAL')) !== null, 'LASTGAME.PAL survived the reload');
    await s.playWithRealInput(page, after, (name) => expectShot(page, name));
    await context.close();
  }
});

// LASTGAME.MOS of a 25-piece board one move from home: the hole beside the top-left piece.
function oneMoveFromHome(mos) {
  const text = mos.toString('latin1');
  const header = 'Puzzle25\r\n';
  assert.ok(text.startsWith(header));
  let at = header.length;
  for (let i = 0; i < 25; ++i) at = text.indexOf(' ', at) + 1;
  const board = [2, 1, ...Array.from({length: 23}, (_, i) => i + 3)].map((n) => n + ' ').join('');
  return Buffer.concat([Buffer.from(header + board, 'latin1'), mos.subarray(at)]);
}

test('a picked picture, a put-back game and the best win the game writes survive a reload', async () => {
  const saved = fs.readFileSync(path.join(native.parent, 'saved.MOS'));
  const mos = oneMoveFromHome(saved);
  const pal = Buffer.alloc(15);
  fs.readFileSync(path.join(native.folder, 'LASTGAME.PAL')).copy(pal, 0, 0, 11);
  pal.writeUInt32LE(zlib.crc32(mos), 11);
  const picture = fs.readFileSync(path.join(s.root, 'tests/data/pictures/COFFEE.PCX'));

  // The same natively: the picture and the saved game in the folder, then LOAD, PLAY, the last move.
  const win = s.nativeFolder();
  const winReplay = path.join(win.parent, 'win.rep');
  fs.writeFileSync(winReplay, 'wait 200\nclick 50 100\nwait 300\nclick 50 80\nwait 200\nkey 0\nkey 77\nwait 8000\n' +
                                  'click 50 320\nwait 300\nclick 50 40\nwait 300\nshot listed.png\n');
  s.runNative(win.folder, path.join(s.replays, 'menu.rep'));
  fs.writeFileSync(path.join(win.folder, 'MYPHOTO.PCX'), picture);
  fs.writeFileSync(path.join(win.folder, 'LASTGAME.MOS'), mos);
  fs.writeFileSync(path.join(win.folder, 'LASTGAME.PAL'), pal);
  s.runNative(win.folder, winReplay);
  const nativeBest = fs.readFileSync(path.join(win.folder, 'BESTWINS.TXT'), 'latin1');

  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    const page = await s.openGame(context, server.url);
    await page.setInputFiles('#add-picture', {name: 'my photo.pcx', mimeType: 'image/x-pcx', buffer: picture});
    await page.waitForFunction(() => /MYPHOTO\.PCX/.test(document.getElementById('message').textContent));
    await page.setInputFiles('#restore', [{name: 'LASTGAME.MOS', mimeType: 'application/octet-stream', buffer: mos},
                                          {name: 'lastgame.pal', mimeType: 'application/octet-stream', buffer: pal}]);
    await page.waitForFunction(() => /LOAD brings/.test(document.getElementById('message').textContent));
    await page.reload();
    await s.waitIdle(page);
    const shots = [];
    await s.playWithRealInput(page, winReplay, async (name) => {
      shots.push(name);
      const rgb = await s.canvasRgb(page);
      const cursor = await page.evaluate(() => window.tesselimbra.cursor);
      const differing = s.differingPixels(rgb, s.readIndexedPng(path.join(win.folder, name)), cursor);
      assert.strictEqual(differing, 0, `PATTERNS lists the picked picture as natively: ${differing} pixels differ`);
    });
    assert.deepStrictEqual(shots, ['listed.png']);
    await page.reload();
    await s.waitIdle(page);
    const best = await readFile(page, 'BESTWINS.TXT');
    assert.ok(best !== null, 'BESTWINS.TXT survived the reload');
    // Picture, pieces and moves as natively; the seconds are the page's own time played.
    const fields = (text) => text.trim().split(/\s+/).slice(0, 3);
    assert.deepStrictEqual(fields(best.toString('latin1')), fields(nativeBest));
    assert.ok(await readFile(page, 'MYPHOTO.PCX'), 'the picked picture survived the reload');
  } finally {
    await context.close();
    fs.rmSync(win.parent, {recursive: true, force: true});
  }
});

test('after one visit the site shows the menu offline', async () => {
  const context = await browser.newContext({viewport: {width: 800, height: 600}});
  try {
    const page = await s.openGame(context, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    await page.reload();
    await s.waitIdle(page);
    const p = await s.clientPoint(page, 630, 340);
    await page.mouse.move(p.x, p.y);
    await s.waitIdle(page);
    await page.waitForFunction(() => window.tesselimbra.cursor && window.tesselimbra.cursor.x === 630);
    await expectShot(page, 'menu.png');
    assert.strictEqual(await page.title(), 'TESSELIMBRA');
  } finally {
    await context.close();
  }
});

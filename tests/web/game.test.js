// A whole game played in the page with real input, against the native headless host's shots of
// the same clicks; what the game writes in IndexedDB when its command ends, kept over a reload
// and over a tab that dies at once; the site offline.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support.js');

const before = path.join(s.replays, 'play/before-reload.rep');
const after = path.join(s.replays, 'play/after-reload.rep');
const runs = Number(process.env.TESSELIMBRA_WEB_RUNS || 10);

// How long the storage is held busy around a command that writes: longer than the command takes
// to end, so a store the game does not await is still pending when the tab dies.
const heldSaveMs = 600, heldWinMs = 4000;

let server, browser, native;
test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
  native = s.nativeFolder();
  s.runNative(native.folder, before);
  for (const name of ['LASTGAME.MOS', 'LASTGAME.PAL']) {
    fs.copyFileSync(path.join(native.folder, name), path.join(native.parent, 'saved-' + name));
  }
  s.runNative(native.folder, after);
});
test.after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(native.parent, {recursive: true, force: true});
});

// The canvas and the cursor now, to compare with a native shot later.
async function capture(page, name) {
  return {name, rgb: await s.canvasRgb(page), cursor: await page.evaluate(() => window.tesselimbra.cursor)};
}
function compareShot(shot, folder = native.folder) {
  const differing = s.differingPixels(shot.rgb, s.readIndexedPng(path.join(folder, shot.name)), shot.cursor);
  assert.strictEqual(differing, 0, `${shot.name}: ${differing} pixels differ from the native shot`);
}
async function expectShot(page, name) {
  compareShot(await capture(page, name));
}

test(`a whole game with real input shows the native shots, ${runs} runs in a row`, async () => {
  const lines = s.replayLines(before);
  // SAVE is the replay's last click; it is played with the storage held busy.
  const saveAt = lines.findLastIndex((line) => line.startsWith('click '));
  for (let run = 0; run < runs; ++run) {
    // Every other run the tab dies instead of reloading: nothing of the page runs after SAVE.
    const crash = run % 2 === 0;
    const how = crash ? 'a dead tab' : 'a reload';
    const context = await browser.newContext({viewport: {width: 1000, height: 800}});
    let page = await s.openGame(context, server.url);
    await s.playWithRealInput(page, lines.slice(0, saveAt), (name) => expectShot(page, name));
    await s.holdStorage(page, heldSaveMs);
    const shots = [];
    await s.playWithRealInput(page, lines.slice(saveAt), async (name) => shots.push(await capture(page, name)));
    // SAVE is back at the menu: at once the tab dies or reloads.
    if (crash) page = await s.crashAndReopen(page, server.url);
    else {
      await page.reload();
      await s.waitIdle(page);
    }
    shots.forEach((shot) => compareShot(shot));
    for (const name of ['LASTGAME.MOS', 'LASTGAME.PAL']) {
      const saved = await s.readFile(page, name);
      assert.ok(saved !== null, `run ${run}: ${name} was not in IndexedDB when SAVE ended: gone after ${how}`);
      assert.ok(saved.equals(fs.readFileSync(path.join(native.parent, 'saved-' + name))),
                `run ${run}: ${name} after ${how} is not byte for byte the native one`);
    }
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

// The CRC-32 of zlib (polynomial 0xEDB88320), which Node.js gives only from version 20.15 on.
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

test('a picked picture, a put-back game and the best win the game writes survive a reload and a dead tab', async () => {
  const saved = fs.readFileSync(path.join(native.parent, 'saved-LASTGAME.MOS'));
  const mos = oneMoveFromHome(saved);
  const pal = Buffer.alloc(15);
  fs.readFileSync(path.join(native.parent, 'saved-LASTGAME.PAL')).copy(pal, 0, 0, 11);
  pal.writeUInt32LE(crc32(mos), 11);
  const picture = fs.readFileSync(path.join(s.root, 'tests/data/pictures/COFFEE.PCX'));

  // The same natively: the picture and the saved game in the folder, then LOAD, PLAY and the last
  // move; a new start of the program lists the pictures.
  const win = s.nativeFolder();
  const winReplay = path.join(win.parent, 'win.rep'), listReplay = path.join(win.parent, 'list.rep');
  fs.writeFileSync(winReplay, 'wait 200\nclick 50 100\nwait 300\nclick 50 80\nwait 200\nkey 0\nkey 77\nwait 8000\n');
  fs.writeFileSync(listReplay, 'wait 200\nclick 50 40\nwait 300\nshot listed.png\n');
  s.runNative(win.folder, path.join(s.replays, 'menu.rep'));
  fs.writeFileSync(path.join(win.folder, 'MYPHOTO.PCX'), picture);
  fs.writeFileSync(path.join(win.folder, 'LASTGAME.MOS'), mos);
  fs.writeFileSync(path.join(win.folder, 'LASTGAME.PAL'), pal);
  s.runNative(win.folder, winReplay);
  const nativeBest = fs.readFileSync(path.join(win.folder, 'BESTWINS.TXT'), 'latin1');
  s.runNative(win.folder, listReplay);

  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    let page = await s.openGame(context, server.url);
    // The buttons store with the storage held busy; the page says so once the files are stored.
    await s.holdStorage(page, heldSaveMs);
    await page.setInputFiles('#add-picture', {name: 'my photo.pcx', mimeType: 'image/x-pcx', buffer: picture});
    await page.waitForFunction(() => /MYPHOTO\.PCX/.test(document.getElementById('message').textContent));
    await page.setInputFiles('#restore', [{name: 'LASTGAME.MOS', mimeType: 'application/octet-stream', buffer: mos},
                                          {name: 'lastgame.pal', mimeType: 'application/octet-stream', buffer: pal}]);
    await page.waitForFunction(() => /LOAD brings/.test(document.getElementById('message').textContent));
    await page.reload();
    await s.waitIdle(page);
    const kept = async (name) => (await s.readFile(page, name)) || Buffer.alloc(0);
    assert.ok(picture.equals(await kept('MYPHOTO.PCX')), 'the picked picture survived a reload');
    assert.ok(mos.equals(await kept('LASTGAME.MOS')), 'the put-back game survived a reload');
    // The winning move is played with the storage held busy; once the win is shown the tab dies.
    const lines = s.replayLines(winReplay);
    const lastMove = lines.lastIndexOf('key 0');
    await s.playWithRealInput(page, lines.slice(0, lastMove), () => {});
    await s.holdStorage(page, heldWinMs);
    await s.playWithRealInput(page, lines.slice(lastMove), () => {});
    page = await s.crashAndReopen(page, server.url);
    const best = await s.readFile(page, 'BESTWINS.TXT');
    assert.ok(best !== null, 'BESTWINS.TXT was not in IndexedDB when the win ended: gone after a dead tab');
    // Picture, pieces and moves as natively; the seconds are the page's own time played.
    const fields = (text) => text.trim().split(/\s+/).slice(0, 3);
    assert.deepStrictEqual(fields(best.toString('latin1')), fields(nativeBest));
    assert.ok(await s.readFile(page, 'MYPHOTO.PCX'), 'the picked picture survived a dead tab');
    const shots = [];
    await s.playWithRealInput(page, listReplay, async (name) => shots.push(await capture(page, name)));
    assert.deepStrictEqual(shots.map((shot) => shot.name), ['listed.png']);
    compareShot(shots[0], win.folder);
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

test('EXIT clicked at the menu ends the game and shows the end notice with "Play again", every time', async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    const page = await s.openGame(context, server.url);
    for (let round = 0; round < 3; ++round) {
      const p = await s.clientPoint(page, 50, 205);
      await page.mouse.move(p.x, p.y);
      await s.waitIdle(page);
      await page.mouse.down();
      await page.mouse.up();
      await page.waitForFunction(() => window.tesselimbra.ended, null, {timeout: 10000}).catch(async () => {
        const state = await page.evaluate(() => ({idle: window.tesselimbra.idle, ended: window.tesselimbra.ended}));
        assert.fail(`round ${round}: EXIT did not end the game: ${JSON.stringify(state)}`);
      });
      const end = await page.evaluate(() => ({code: window.tesselimbra.exitCode, idle: window.tesselimbra.idle,
                                              notice: document.getElementById('notice').hidden ? null
                                                  : document.getElementById('notice').textContent}));
      assert.deepStrictEqual(end, {code: 0, idle: false, notice: 'The game has ended.Play again'}, `round ${round}`);
      // "Play again" starts the game afresh, at the menu.
      await page.click('#notice button');
      await s.waitIdle(page);
      assert.strictEqual(await page.evaluate(() => window.tesselimbra.ended), false);
    }
  } finally {
    await context.close();
  }
});

// The player's folder in the browser's storage: one tab's game at a time, stores of what that tab
// changed and nothing else, a full storage that SAVE reports, and a file too big to be a picture.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support.js');

const folder = '/persist/tesselimbra/';
// PATTERNS with the first picture, BUILD 25 and SAVE, as the whole game's replay clicks them.
const playLines = s.replayLines(path.join(s.replays, 'play/before-reload.rep'));
const toBuilt = playLines.slice(0, playLines.indexOf('shot built.png'));
// PLAY with moves, then STOP-PLAY: the board saved before is no longer the one shown.
const moves = [...playLines.slice(playLines.indexOf('click 50 80'), playLines.indexOf('shot moved.png')),
               'click 50 320', 'wait 300'];
const save = ['click 50 120', 'wait 300'];
// The popup's place on the screen.
const popup = {x1: 220, y1: 150, x2: 425, y2: 190};

let server, browser, native;
test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
  // Natively, SAVE over a read-only LASTGAME.MOS cannot save: its popup.
  native = s.nativeFolder();
  const replay = path.join(native.parent, 'cannot-save.rep');
  fs.writeFileSync(replay, [...toBuilt, ...save, 'shot cannot-save.png', 'wait 3000', ''].join('\n'));
  s.runNative(native.folder, path.join(s.replays, 'menu.rep'));
  fs.writeFileSync(path.join(native.folder, 'LASTGAME.MOS'), 'read-only');
  fs.chmodSync(path.join(native.folder, 'LASTGAME.MOS'), 0o444);
  s.runNative(native.folder, replay);
});
test.after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(native.parent, {recursive: true, force: true});
});

const savedKeys = (records) => Object.keys(records).filter((key) => /LAST/.test(key)).sort();

test('a second tab says the game is open in another tab and plays nothing; after the first closes a reload plays',
     async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    const first = await s.openGame(context, server.url);
    const second = await context.newPage();
    await second.goto(server.url);
    await second.waitForFunction(() => window.tesselimbra && window.tesselimbra.otherTab, null, {timeout: 20000})
        .catch(() => assert.fail('the second tab did not say that the game is open in another tab'));
    const shown = await second.evaluate(() => ({
      notice: document.getElementById('notice').textContent, presents: window.tesselimbra.presents,
      idle: window.tesselimbra.idle, ended: window.tesselimbra.ended}));
    assert.match(shown.notice, /open in another tab/);
    assert.deepStrictEqual({presents: shown.presents, idle: shown.idle, ended: shown.ended},
                           {presents: 0, idle: false, ended: false}, 'the second tab plays nothing');
    // Its buttons leave the folder alone.
    const picture = fs.readFileSync(path.join(s.root, 'tests/data/pictures/COFFEE.PCX'));
    await second.setInputFiles('#add-picture', {name: 'other.pcx', mimeType: 'image/x-pcx', buffer: picture});
    await second.waitForFunction(() => /open in another tab/.test(document.getElementById('message').textContent));
    assert.ok(!Object.keys(await s.storedRecords(first)).some((key) => /OTHER/.test(key)));
    // The first tab plays on.
    await s.playWithRealInput(first, toBuilt, () => {});
    await first.close();
    await second.reload();
    await s.waitIdle(second);
    assert.strictEqual(await second.evaluate(() => window.tesselimbra.otherTab), false);
    assert.ok(await second.evaluate(() => window.tesselimbra.presents) > 0, 'the reloaded tab plays');
  } finally {
    await context.close();
  }
});

test('a store writes only what its tab changed: files stored by another tab stay as they were', async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    const page = await s.openGame(context, server.url);
    const picture = fs.readFileSync(path.join(s.root, 'tests/data/pictures/COFFEE.PCX'));
    const bundled = (await page.evaluate(() => window.tesselimbra.listFiles())).filter((n) => /\.PCX$/.test(n)).sort();
    // Another tab stored a picture of its own, a best win and a changed copy of a picture this
    // tab never touches (the last one listed: the replay's PATTERNS takes the first).
    const untouched = bundled[bundled.length - 1];
    const changedCopy = Buffer.concat([picture, Buffer.from('changed elsewhere')]);
    const best = Buffer.from('ROCKET.PCX 25 40 100\r\n', 'latin1');
    await s.storeBehind(page, 'OTHER.PCX', picture);
    await s.storeBehind(page, 'BESTWINS.TXT', best);
    await s.storeBehind(page, untouched, changedCopy);
    await s.playWithRealInput(page, [...toBuilt, ...save], () => {});
    // A button's store takes nothing else either.
    await page.setInputFiles('#add-picture', {name: 'mine.pcx', mimeType: 'image/x-pcx', buffer: picture});
    await page.waitForFunction(() => /MINE\.PCX/.test(document.getElementById('message').textContent));
    const records = await s.storedRecords(page);
    assert.ok(records[folder + 'OTHER.PCX'] && picture.equals(records[folder + 'OTHER.PCX'].contents),
              "the other tab's picture was deleted");
    assert.ok(records[folder + 'BESTWINS.TXT'] && best.equals(records[folder + 'BESTWINS.TXT'].contents),
              "the other tab's BESTWINS.TXT was deleted or overwritten");
    assert.ok(changedCopy.equals(records[folder + untouched].contents),
              `${untouched}, never touched here, was overwritten`);
    // What this tab wrote is stored, and the temporaries it removed are gone from the storage too.
    assert.deepStrictEqual(savedKeys(records), [folder + 'LASTGAME.MOS', folder + 'LASTGAME.PAL']);
    for (const name of ['LASTGAME.MOS', 'LASTGAME.PAL', 'MINE.PCX']) {
      assert.ok((await s.readFile(page, name)).equals(records[folder + name].contents), `${name} is stored`);
    }
    // After a reload the folder holds both tabs' files.
    await page.reload();
    await s.waitIdle(page);
    const names = await page.evaluate(() => window.tesselimbra.listFiles());
    for (const name of ['OTHER.PCX', 'BESTWINS.TXT', 'MINE.PCX', 'LASTGAME.MOS']) assert.ok(names.includes(name), name);
  } finally {
    await context.close();
  }
});

// Each frame the page presents, cut to a rectangle: RGB bytes, row by row.
async function watchFrames(page, box) {
  await page.evaluate((b) => {
    window.watchedFrames = [];
    const presented = Module.hooks.presented;
    Module.hooks.presented = () => {
      presented();
      const c = document.getElementById('screen');
      const pixels = c.getContext('2d').getImageData(b.x1, b.y1, b.x2 - b.x1 + 1, b.y2 - b.y1 + 1).data;
      let text = '';
      for (let i = 0; i < pixels.length; i += 4) text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
      if (window.watchedFrames.at(-1) !== text) window.watchedFrames.push(text);
    };
  }, box);
}
function nativeCrop(shot, box) {
  const bytes = [];
  for (let y = box.y1; y <= box.y2; ++y) {
    for (let x = box.x1; x <= box.x2; ++x) {
      const colour = shot.pixels[y * 640 + x];
      bytes.push(...shot.palette.subarray(colour * 3, colour * 3 + 3));
    }
  }
  return Buffer.from(bytes).toString('latin1');
}

test('with the storage full SAVE says "Cannot save game." and the game goes on, the page says the storage is full ' +
     'and the game saved before stays', async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    const page = await s.openGame(context, server.url);
    await s.playWithRealInput(page, [...toBuilt, ...save], () => {});
    const before = await s.storedRecords(page);
    assert.deepStrictEqual(savedKeys(before), [folder + 'LASTGAME.MOS', folder + 'LASTGAME.PAL']);
    // Moves made, then saved with the storage full.
    await s.playWithRealInput(page, moves, () => {});
    await s.fillStorage(page, true);
    await watchFrames(page, popup);
    await s.playWithRealInput(page, save, () => {});
    await s.waitIdle(page);
    const frames = await page.evaluate(() => window.watchedFrames);
    const expected = nativeCrop(s.readIndexedPng(path.join(native.folder, 'cannot-save.png')), popup);
    assert.ok(frames.includes(expected), `SAVE showed no "Cannot save game." popup in ${frames.length} frames`);
    assert.match(await page.locator('#message').textContent(), /storage .*is full/);
    const after = await s.storedRecords(page);
    assert.deepStrictEqual(savedKeys(after), savedKeys(before), 'the saved game stored is the old one, no temporary');
    for (const key of savedKeys(before)) {
      assert.ok(after[key].contents.equals(before[key].contents), `${key} in the storage is not the one saved before`);
    }
    // The folder in the page is the old game too, so LOAD loads what is stored.
    assert.ok((await s.readFile(page, 'LASTGAME.MOS')).equals(before[folder + 'LASTGAME.MOS'].contents));
    // A picture added meanwhile is not kept, so it is not added.
    const picture = fs.readFileSync(path.join(s.root, 'tests/data/pictures/COFFEE.PCX'));
    await page.evaluate(() => { document.getElementById('message').textContent = ''; });
    await page.setInputFiles('#add-picture', {name: 'mine.pcx', mimeType: 'image/x-pcx', buffer: picture});
    await page.waitForFunction(() => /storage .*is full/.test(document.getElementById('message').textContent));
    assert.ok(!(await page.evaluate(() => window.tesselimbra.listFiles())).includes('MINE.PCX'), 'MINE.PCX is listed');
    assert.ok(!Object.keys(await s.storedRecords(page)).some((key) => /MINE/.test(key)));
    // The game goes on: with room again, the board is saved.
    await s.fillStorage(page, false);
    await s.playWithRealInput(page, save, () => {});
    const saved = await s.storedRecords(page);
    const mos = await s.readFile(page, 'LASTGAME.MOS');
    assert.ok(!mos.equals(before[folder + 'LASTGAME.MOS'].contents), 'the moved board was saved');
    assert.ok(saved[folder + 'LASTGAME.MOS'].contents.equals(mos), 'the new board is stored');
  } finally {
    await context.close();
  }
});

test('a file too big to be a picture is refused at once, before it is read or stored', async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    const page = await s.openGame(context, server.url);
    const files = await page.evaluate(() => window.tesselimbra.listFiles());
    const stored = Object.keys(await s.storedRecords(page)).sort();
    // A PCX header before 200 MiB, made in the page; each read of a file's bytes is counted.
    const outcome = await page.evaluate(async (header) => {
      let reads = 0;
      for (const name of ['arrayBuffer', 'text', 'stream', 'slice']) {
        const original = Blob.prototype[name];
        Blob.prototype[name] = function (...args) {
          reads += 1;
          return original.apply(this, args);
        };
      }
      const big = new File([new Uint8Array(header), new Uint8Array(200 * 1048576)], 'huge photo.pcx');
      const picked = new DataTransfer();
      picked.items.add(big);
      const input = document.getElementById('add-picture');
      input.files = picked.files;
      input.dispatchEvent(new Event('change'));
      await new Promise((resolve) => setTimeout(resolve, 0));
      return {reads, message: document.getElementById('message').textContent};
    }, [10, 5, 1, 4, ...new Array(124).fill(0)]);
    assert.match(outcome.message, /huge photo\.pcx is too big to be a picture/);
    assert.strictEqual(outcome.reads, 0, 'the file was read');
    await s.waitIdle(page);
    assert.deepStrictEqual(await page.evaluate(() => window.tesselimbra.listFiles()), files);
    assert.deepStrictEqual(Object.keys(await s.storedRecords(page)).sort(), stored);
  } finally {
    await context.close();
  }
});

test('a file stored by its fsync comes back after a dead tab, with the new folder it is in', async () => {
  const context = await browser.newContext({viewport: {width: 900, height: 700}});
  try {
    let page = await s.openGame(context, server.url);
    // What the platform's fsync asks of the page, for a file in a folder made just before; the
    // store of every change at the game's next read is held off, as the tab dies before it.
    const stored = await page.evaluate(async () => {
      Module.web.filesChanged = () => false;
      const FS = Module.FS, folder = '/persist/tesselimbra/NEWDIR';
      FS.mkdir(folder);
      FS.writeFile(folder + '/KEPT.TXT', 'kept');
      return Module.web.syncNode(FS.lookupPath(folder + '/KEPT.TXT').node);
    });
    assert.strictEqual(stored, true);
    page = await s.crashAndReopen(page, server.url);
    const kept = await page.evaluate(() => {
      try {
        return new TextDecoder().decode(Module.FS.readFile('/persist/tesselimbra/NEWDIR/KEPT.TXT'));
      } catch (e) {
        return null;
      }
    });
    assert.strictEqual(kept, 'kept');
  } finally {
    await context.close();
  }
});

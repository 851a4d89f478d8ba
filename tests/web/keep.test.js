// The game in progress kept in IndexedDB: a tab that dies during PLAY, or is hidden right after a
// move and then dies, comes back with its board, its colours and PLAY's counts going on.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const s = require('./support.js');

// PATTERNS, BUILD 25, NUMBER, VIEW, PLAY and four moves with the keys, the last one to the left.
const lines = s.replayLines(path.join(s.replays, 'play/before-reload.rep'));
const toMoved = lines.slice(0, lines.indexOf('shot moved.png'));
const play = ['click 50 80'];
const keptPalette = '/persist/tesselimbra/RESUME.PAL';

let server, browser;
test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
});
test.after(async () => {
  await browser.close();
  await server.close();
});

// Moves and seconds of PLAY's title; null for any other title.
async function playCounts(page) {
  const title = await page.title();
  const m = /^TESSELIMBRA - (\d+) moves? - (\d+):(\d\d)/.exec(title);
  return m ? {moves: Number(m[1]), seconds: Number(m[2]) * 60 + Number(m[3]), title} : null;
}

// The moves the kept game stored in IndexedDB counts; null when none is stored.
async function storedMoves(page) {
  const record = (await s.storedRecords(page))[keptPalette];
  if (!record || !record.contents) return null;
  const m = /(\d+) \d+ \d+ [01] [01] \S+\r\n$/.exec(record.contents.toString('latin1'));
  return m ? Number(m[1]) : null;
}

// The canvas and the cursor as they are now.
async function capture(page) {
  return {rgb: await s.canvasRgb(page), cursor: await page.evaluate(() => window.tesselimbra.cursor)};
}

// Pixels that differ between two captures outside the clock panels and both cursors' squares.
function differing(a, b) {
  const masks = [[5, 4, 100, 20], [540, 4, 635, 20]];
  for (const c of [a.cursor, b.cursor]) if (c) masks.push([c.x - 16, c.y - 16, c.x + 16, c.y + 16]);
  let count = 0;
  for (let y = 0; y < 350; ++y) {
    for (let x = 0; x < 640; ++x) {
      if (masks.some(([x1, y1, x2, y2]) => x >= x1 && x <= x2 && y >= y1 && y <= y2)) continue;
      const i = (y * 640 + x) * 3;
      if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) ++count;
    }
  }
  return count;
}

// The tab, opened again after it died, shows the board as it was once PLAY runs again, and PLAY's
// title counts from where it was: the moves as they were, the time not less, one move more is one more.
async function expectBoardBack(page, before, counts) {
  assert.strictEqual(await page.title(), 'TESSELIMBRA');
  await s.playWithRealInput(page, play, () => {});
  const back = await playCounts(page);
  assert.ok(back, 'PLAY does not count: ' + (await page.title()));
  assert.strictEqual(back.moves, counts.moves, back.title);
  assert.ok(back.seconds >= counts.seconds, `${back.title} after ${counts.title}`);
  const shown = differing(before, await capture(page));
  assert.strictEqual(shown, 0, `${shown} pixels differ from the board before the tab died`);
  // The last move was to the left: to the right is a move again.
  await s.playWithRealInput(page, ['key 0', 'key 77'], () => {});
  assert.strictEqual((await playCounts(page)).moves, counts.moves + 1);
}

test('a tab that dies during PLAY comes back with the board and the counts it had; ?fresh leaves it kept', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 800}});
  let page = await s.openGame(context, server.url);
  await s.playWithRealInput(page, toMoved, () => {});
  const counts = await playCounts(page);
  assert.ok(counts && counts.moves > 0, 'no moves counted: ' + (await page.title()));
  // The kept game is written at most 10 s after a change and stored as it is written.
  for (let tries = 0; (await storedMoves(page)) !== counts.moves; ++tries) {
    assert.ok(tries < 300, `the kept game stored counts ${await storedMoves(page)} moves, not ${counts.moves}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const before = await capture(page);
  const kept = (await s.storedRecords(page))[keptPalette].contents;
  // A fresh start has no board to PLAY and leaves the kept game as it was, for the next visit.
  page = await s.crashAndReopen(page, server.url + '?fresh');
  await s.playWithRealInput(page, play, () => {});
  assert.strictEqual(await page.title(), 'TESSELIMBRA', 'the fresh start plays the kept board');
  assert.ok((await s.storedRecords(page))[keptPalette].contents.equals(kept), 'the fresh start changed the kept game');
  await page.close();
  page = await s.openGame(context, server.url);
  await expectBoardBack(page, before, counts);
  await context.close();
});

test('a tab hidden right after a move keeps that move at once, and comes back with it after it dies', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 800}});
  let page = await s.openGame(context, server.url);
  await s.playWithRealInput(page, toMoved, () => {});
  const counts = await playCounts(page);
  assert.ok(counts && counts.moves > 0, 'no moves counted: ' + (await page.title()));
  // The board was kept when it was built; its moves, within 10 s of that, wait for the next write.
  assert.ok((await storedMoves(page)) < counts.moves, 'the moves were kept before the tab was hidden');
  const before = await capture(page);
  // The browser hides the tab, as when another is chosen or the phone goes to its home screen.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await s.waitIdle(page);
  page = await s.crashAndReopen(page, server.url);
  await expectBoardBack(page, before, counts);
  await context.close();
});

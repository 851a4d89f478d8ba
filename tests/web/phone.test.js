// The page on a phone, 844 x 390 with touch: the screen the whole height with the panel beside it
// (portrait: as wide as the page, the panel under it), nothing that scrolls, no focus ring; PLAY's
// buttons, each doing what its key does; the status line following the title; and a whole 5 x 5
// game won with taps and buttons alone.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('./support.js');
const {solveBySliding} = require('./slide_solver.js');

const landscape = {width: 844, height: 390}, portrait = {width: 390, height: 844};
// PLAY's buttons and the keys they stand for, as the keyboard gives them.
const buttons = [
  {id: 'undo', key: 'Backspace', codes: [8]},
  {id: 'redo', key: 'Control+y', codes: [25]},
  {id: 'hint', key: 'h', codes: [104]},
  {id: 'picture', key: ' ', codes: [32]},
  {id: 'up', key: 'ArrowUp', codes: [0, 72]},
  {id: 'down', key: 'ArrowDown', codes: [0, 80]},
  {id: 'left', key: 'ArrowLeft', codes: [0, 75]},
  {id: 'right', key: 'ArrowRight', codes: [0, 77]},
  {id: 'solution', key: 's', codes: [115]},
];
const byId = Object.fromEntries(buttons.map((b) => [b.id, b]));

let server, browser;
test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
});
test.after(async () => {
  await browser.close();
  await server.close();
});

function phone(viewport = landscape) {
  return browser.newContext({viewport, hasTouch: true, isMobile: true});
}

// A touch on a screen pixel, then the game's answer.
async function tapScreen(page, x, y) {
  const p = await s.clientPoint(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
  await s.waitIdle(page);
}
async function tapButton(page, id, wait = true) {
  const box = await page.locator('#' + id).boundingBox();
  assert.ok(box, `#${id} is shown`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  if (wait) await s.waitIdle(page);
}

// PATTERNS with the first picture listed, BUILD of the 25-piece board, PLAY: all by touch. The
// canvas showing the picture before BUILD cuts it is handed to onPicture.
async function startPlay(page, onPicture = async () => {}) {
  for (const [x, y] of [[50, 40], [280, 132], [385, 111]]) await tapScreen(page, x, y);
  await onPicture();
  for (const [x, y] of [[50, 60], [280, 142], [385, 111], [50, 80]]) await tapScreen(page, x, y);
  await page.waitForFunction(() => window.tesselimbra.playing && window.tesselimbra.idle);
}

async function title(page) { return page.evaluate(() => document.title); }
// Both read at one moment of the page, so that the clock's tick cannot fall between them.
async function expectStatusIsTitle(page, when) {
  const [status, shown] = await page.evaluate(() => [document.getElementById('status').textContent, document.title]);
  assert.strictEqual(status, shown, `the status line is the title ${when}`);
}

async function boxOf(page, selector) {
  return page.evaluate((sel) => {
    const element = document.querySelector(sel);
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    const shown = style.display !== 'none' && style.visibility !== 'hidden' && box.width > 0 && box.height > 0;
    return {x: box.x, y: box.y, width: box.width, height: box.height, right: box.right, bottom: box.bottom, shown};
  }, selector);
}
// Nothing of the page lies beyond the viewport, so nothing can scroll.
async function expectNoScrolling(page, when) {
  const sizes = await page.evaluate(() => {
    const d = document.documentElement;
    return {scrollWidth: d.scrollWidth, scrollHeight: d.scrollHeight, width: innerWidth, height: innerHeight,
            bodyWidth: document.body.scrollWidth, bodyHeight: document.body.scrollHeight};
  });
  assert.deepStrictEqual([sizes.scrollWidth, sizes.scrollHeight, sizes.bodyWidth, sizes.bodyHeight],
                         [sizes.width, sizes.height, sizes.width, sizes.height], `scroll sizes ${when}`);
}
// Shown, at least 44 x 44 CSS pixels, in the viewport and off the screen.
async function expectFingerSized(page, selector, viewport, when) {
  const box = await boxOf(page, selector), screen = await boxOf(page, '#screen');
  assert.ok(box.shown, `${selector} is shown ${when}`);
  assert.ok(box.width >= 44 && box.height >= 44, `${selector} is ${box.width} x ${box.height} ${when}`);
  assert.ok(box.x >= 0 && box.y >= 0 && box.right <= viewport.width && box.bottom <= viewport.height,
            `${selector} at ${JSON.stringify(box)} lies in the viewport ${when}`);
  const overlaps = box.x < screen.right && screen.x < box.right && box.y < screen.bottom && screen.y < box.bottom;
  assert.ok(!overlaps, `${selector} covers none of the screen ${when}`);
}

test('on a landscape phone the screen takes the whole height, the buttons beside it, and nothing scrolls', async () => {
  const context = await phone();
  try {
    const page = await s.openGame(context, server.url);
    const screen = await boxOf(page, '#screen');
    assert.strictEqual(screen.y, 0);
    assert.strictEqual(screen.height, landscape.height, 'the screen is as high as the viewport');
    assert.ok(Math.abs(screen.width / screen.height - 640 / 480) < 0.01, `4:3, ${screen.width} x ${screen.height}`);
    await expectNoScrolling(page, 'at the menu');
    // At the menu the bar is beside the screen and PLAY's buttons are away.
    for (const id of ['#keyboard', '#download', '#aspect']) {
      const box = await boxOf(page, id);
      assert.ok(box.shown && box.x >= screen.right && box.bottom <= landscape.height, `${id} beside the screen`);
    }
    for (const {id} of buttons) assert.ok(!(await boxOf(page, '#' + id)).shown, `#${id} hidden at the menu`);

    // A tap on the screen leaves no focus ring round it, though it takes the focus.
    await startPlay(page);
    const focus = await page.evaluate(() => {
      const c = document.getElementById('screen');
      return {focused: document.activeElement === c, visible: c.matches(':focus-visible'),
              outline: getComputedStyle(c).outlineStyle};
    });
    assert.ok(focus.focused, 'the screen has the focus after a tap');
    assert.strictEqual(focus.outline, 'none', `the focused screen's outline (focus-visible ${focus.visible})`);

    for (const {id} of buttons) await expectFingerSized(page, '#' + id, landscape, 'in PLAY');
    await expectFingerSized(page, '#more', landscape, 'in PLAY');
    assert.ok(!(await boxOf(page, '#keyboard')).shown, 'the bar waits behind More in PLAY');
    const status = await boxOf(page, '#status');
    assert.ok(status.shown && status.x >= screen.right && status.bottom <= landscape.height, 'the status line');
    assert.deepStrictEqual(await boxOf(page, '#screen'), screen, 'the screen stays where it was');
    await expectNoScrolling(page, 'in PLAY');
    // More shows the bar in the panel, and Back PLAY's buttons again.
    await tapButton(page, 'more');
    for (const id of ['#keyboard', '#download', '#aspect']) await expectFingerSized(page, id, landscape, 'shown by More');
    await expectNoScrolling(page, 'with the bar open in PLAY');
    await tapButton(page, 'more');
    await expectFingerSized(page, '#undo', landscape, 'after Back');

    // A notch's safe-area insets, as the layout's padding takes them: everything stays within.
    await page.evaluate(() => {
      document.getElementById('layout').style.padding = '0 30px 20px';
      window.dispatchEvent(new Event('resize'));
    });
    const inset = await boxOf(page, '#screen'), panel = await boxOf(page, '#side');
    assert.ok(inset.x >= 30 && panel.right <= landscape.width - 30 && inset.height === landscape.height - 20,
              `clear of the insets: screen ${JSON.stringify(inset)}, panel ${JSON.stringify(panel)}`);
    await expectNoScrolling(page, 'with insets');
    await page.evaluate(() => {
      document.getElementById('layout').style.padding = '';
      window.dispatchEvent(new Event('resize'));
    });

    // Turned to portrait: the screen as wide as the page, the status line and the buttons under it.
    await page.setViewportSize(portrait);
    await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w,
                               portrait.width);
    const upright = await boxOf(page, '#screen');
    assert.strictEqual(upright.x, 0);
    for (const id of ['#status', ...buttons.map((b) => '#' + b.id)]) {
      const box = await boxOf(page, id);
      assert.ok(box.shown && box.y >= upright.bottom && box.bottom <= portrait.height, `${id} under the screen`);
    }
    await expectNoScrolling(page, 'in portrait');
  } finally {
    await context.close();
  }
});

// The screen as the player sees it, but for the clock panels and the time in the title.
async function look(page) {
  return {rgb: await s.canvasRgb(page), title: (await title(page)).replace(/\d+:\d\d/g, 'T'),
          cursor: await page.evaluate(() => window.tesselimbra.cursor)};
}
// Pixels that differ between two looks, outside the clock panels and both cursors' squares.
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
async function codeCount(page) { return page.evaluate(() => window.tesselimbra.keyCodes.length); }
async function codesSince(page, count) { return page.evaluate((n) => window.tesselimbra.keyCodes.slice(n), count); }
// Waits until the game is idle and its title has stood still for a while (a solution shown).
async function settle(page) {
  let last = null;
  for (;;) {
    await s.waitIdle(page, 60000);
    const now = await title(page);
    if (now === last) return;
    last = now;
    await page.waitForTimeout(300);
  }
}

test('each of PLAY\'s buttons does what its key does, and the status line follows the title', async () => {
  const keysContext = await phone(), tapsContext = await phone();
  try {
    const keys = await s.openGame(keysContext, server.url), taps = await s.openGame(tapsContext, server.url);
    await startPlay(keys);
    await startPlay(taps);
    assert.strictEqual(differing(await look(keys), await look(taps)), 0, 'both start from the same board');
    // From the hole in the top-left corner: four moves, two undone (by each of Undo's keys), one
    // redone, a hint, the finished picture and the key that ends it, then the solution.
    const steps = [
      ['left'], ['up'], ['right'], ['down'], ['undo'], ['undo', 'Control+z'], ['redo'], ['hint'], ['picture'],
      ['left'], ['solution'],
    ];
    for (const [id, key = byId[id].key] of steps) {
      const before = await look(taps), keysFrom = await codeCount(keys), tapsFrom = await codeCount(taps);
      await keys.keyboard.press(key);
      await tapButton(taps, id, false);
      await settle(keys);
      await settle(taps);
      const keyCodes = await codesSince(keys, keysFrom), tapCodes = await codesSince(taps, tapsFrom);
      assert.deepStrictEqual(tapCodes, byId[id].codes, `the ${id} button gives its key's codes`);
      if (key === byId[id].key) assert.deepStrictEqual(keyCodes, byId[id].codes, `${key} gives the same codes`);
      const byKey = await look(keys), byTap = await look(taps);
      assert.strictEqual(differing(byKey, byTap), 0, `the screen after the ${id} button is the one after ${key}`);
      assert.strictEqual(byTap.title, byKey.title, `the title after the ${id} button is the one after ${key}`);
      assert.ok(differing(before, byTap) > 0 || byTap.title !== before.title, `the ${id} button changed the game`);
      await expectStatusIsTitle(taps, `after the ${id} button`);
      await expectStatusIsTitle(keys, `after ${key}`);
    }
    assert.match(await title(taps), /solved in .*solution shown/, 'the solution ends in a win it names');
  } finally {
    await keysContext.close();
    await tapsContext.close();
  }
});

// The piece of each cell of the 25-piece board, told by its picture: the piece whose home cell
// showed the most alike before BUILD cut it; the hole's cell is black.
const N = 5, cellW = 100, cellH = 60, left = 125, top = 35;
function cellPixels(rgb, c, r, skip = () => false) {
  const out = [];
  for (let y = top + r * cellH + 2; y < top + (r + 1) * cellH - 1; ++y) {
    for (let x = left + c * cellW + 2; x < left + (c + 1) * cellW - 1; ++x) {
      out.push(skip(x, y) ? -1 : rgb.readUIntBE((y * 640 + x) * 3, 3));
    }
  }
  return out;
}
function readBoard(rgb, homes, cursor) {
  const nearCursor = (x, y) => cursor && Math.abs(x - cursor.x) <= 20 && Math.abs(y - cursor.y) <= 20;
  const board = [];
  for (let r = 0; r < N; ++r) {
    for (let c = 0; c < N; ++c) {
      const here = cellPixels(rgb, c, r, nearCursor);
      if (here.every((v) => v === 0 || v === -1)) {
        board.push(1);
        continue;
      }
      let best = -1, bestSame = -1;
      homes.forEach((home, i) => {
        if (i === 0) return;
        let same = 0;
        for (let k = 0; k < here.length; ++k) if (here[k] === home[k]) ++same;
        if (same > bestSame) [best, bestSame] = [i, same];
      });
      board.push(best + 1);
    }
  }
  return board;
}

test('a whole 5 x 5 game is won with taps and PLAY\'s buttons alone', async () => {
  const context = await phone();
  try {
    const page = await s.openGame(context, server.url);
    let homes = null;
    await startPlay(page, async () => {
      const rgb = await s.canvasRgb(page), cursor = await page.evaluate(() => window.tesselimbra.cursor);
      const nearCursor = (x, y) => Math.abs(x - cursor.x) <= 20 && Math.abs(y - cursor.y) <= 20;
      homes = [];
      for (let r = 0; r < N; ++r) for (let c = 0; c < N; ++c) homes.push(cellPixels(rgb, c, r, nearCursor));
    });
    const board = readBoard(await s.canvasRgb(page), homes, await page.evaluate(() => window.tesselimbra.cursor));
    assert.deepStrictEqual(board.slice().sort((a, b) => a - b), Array.from({length: 25}, (_, i) => i + 1),
                           `every piece found once on the board read from the screen: ${board}`);
    assert.strictEqual(board[0], 1, 'the hole starts in the top-left cell');
    const clicks = solveBySliding(N, board);
    assert.ok(clicks && clicks.length > 10, 'the board read from the screen is solvable');
    // Every other move by an arrow button, the others by a tap on the piece.
    for (let i = 0; i < clicks.length; ++i) {
      const q = clicks[i], hole = board.indexOf(1);
      if (i % 2 === 0) {
        const arrow = q === hole + 1 ? 'left' : q === hole - 1 ? 'right' : q === hole + N ? 'up' : 'down';
        await tapButton(page, arrow);
      } else {
        await tapScreen(page, left + (q % N) * cellW + cellW / 2, top + Math.floor(q / N) * cellH + cellH / 2);
      }
      [board[hole], board[q]] = [board[q], board[hole]];
      if (i === clicks.length - 1) break;
      assert.match(await title(page), new RegExp(`- ${i + 1} moves? -`), `move ${i + 1} counted`);
      if (i % 25 === 0) await expectStatusIsTitle(page, `after move ${i + 1}`);
    }
    await settle(page);
    assert.match(await title(page), new RegExp(`^TESSELIMBRA - solved in ${clicks.length} moves - `));
    await expectStatusIsTitle(page, 'after the win');
    // STOP-PLAY puts PLAY's buttons away again.
    await tapScreen(page, 50, 320);
    await page.waitForFunction(() => !window.tesselimbra.playing);
    assert.ok(!(await boxOf(page, '#undo')).shown, 'PLAY\'s buttons are away after STOP-PLAY');
    assert.ok((await boxOf(page, '#keyboard')).shown, 'the bar is back after STOP-PLAY');
    await expectNoScrolling(page, 'after the game');
  } finally {
    await context.close();
  }
});

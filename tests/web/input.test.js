// The page's pointer and keys as the game receives them: each corner of the screen at two
// viewport sizes and both shapes lands on its own pixel; each key gives the window host's codes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('./support.js');

let server, browser;
test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
});
test.after(async () => {
  await browser.close();
  await server.close();
});

const corners = [[0, 0], [639, 0], [0, 349], [639, 349], [320, 175]];
const viewports = [{width: 1280, height: 720}, {width: 390, height: 844}];

for (const viewport of viewports) {
  for (const aspect of ['4:3', '1:1']) {
    test(`a pointer at each corner lands on its pixel in ${viewport.width} x ${viewport.height}, ${aspect}`, async () => {
      const context = await browser.newContext({viewport});
      try {
        const page = await s.openGame(context, server.url, '?aspect=' + aspect);
        const box = await page.locator('#screen').boundingBox();
        // The screen fills the viewport's width or height in the shape asked for.
        const shown = aspect === '4:3' ? 480 : 350;
        assert.ok(Math.abs(box.width / box.height - 640 / shown) < 0.02, `shape ${box.width} x ${box.height}`);
        assert.ok(box.width >= viewport.width - 2 || box.height >= viewport.height - 80, 'the screen fills the view');
        for (const [x, y] of corners) {
          const p = await s.clientPoint(page, x, y);
          await page.mouse.move(p.x, p.y);
          await page.waitForFunction(([ex, ey]) => {
            const at = window.tesselimbra.pointer;
            return at && at.x === ex && at.y === ey && window.tesselimbra.idle;
          }, [x, y], {timeout: 5000}).catch(async () => {
            assert.fail(`(${x}, ${y}) landed on ${JSON.stringify(await page.evaluate(() => window.tesselimbra.pointer))}`);
          });
        }
      } finally {
        await context.close();
      }
    });
  }
}

test('keys and typed text give the codes of the window host', async () => {
  const context = await browser.newContext({viewport: {width: 800, height: 600}});
  try {
    const page = await s.openGame(context, server.url);
    const table = [
      ['Enter', [13]], ['Backspace', [8]], ['Tab', [9]], ['Escape', [27]],
      ['ArrowLeft', [0, 75]], ['ArrowRight', [0, 77]], ['ArrowUp', [0, 72]], ['ArrowDown', [0, 80]],
      ['Home', [0, 71]], ['End', [0, 79]], ['PageUp', [0, 73]], ['PageDown', [0, 81]],
      ['Insert', [0, 82]], ['Delete', [0, 83]],
      ['F1', [0, 59]], ['F2', [0, 60]], ['F5', [0, 63]], ['F9', [0, 67]], ['F10', [0, 68]],
      ['F11', []], ['F12', []], ['Control+a', []], ['Control+z', [26]], ['Control+y', [25]], ['Control+Alt+z', []],
      ['a', [97]], ['Shift+Z', [90]], ['7', [55]], [' ', [32]],
    ];
    for (const [key, codes] of table) {
      const before = await page.evaluate(() => window.tesselimbra.keyCodes.length);
      await page.keyboard.press(key);
      // A mark typed after each key shows where its codes end.
      await page.keyboard.type('~');
      await page.waitForFunction((n) => window.tesselimbra.keyCodes.length > n &&
                                            window.tesselimbra.keyCodes.at(-1) === 126, before);
      const got = await page.evaluate((n) => window.tesselimbra.keyCodes.slice(n, -1), before);
      assert.deepStrictEqual(got, codes, `${key} gave ${JSON.stringify(got)}`);
    }
    // Typed text goes through the code page's table: characters of its upper half, and none without a code.
    const before = await page.evaluate(() => window.tesselimbra.keyCodes.length);
    await page.click('#keyboard');
    await page.keyboard.insertText('é£ß€~');
    await page.waitForFunction((n) => window.tesselimbra.keyCodes.length >= n + 4, before);
    assert.deepStrictEqual(await page.evaluate((n) => window.tesselimbra.keyCodes.slice(n), before), [130, 156, 225, 126]);
    // The right button, a touch and the context menu stay the game's.
    const prevented = await page.evaluate(() => {
      const event = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
      return !document.getElementById('screen').dispatchEvent(event);
    });
    assert.ok(prevented, 'the canvas has no context menu');
  } finally {
    await context.close();
  }
});

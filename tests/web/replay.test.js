// Every replay of replays/ run in the page with ?replay= hands over the same shots as the native
// headless host: the same names, colour numbers, colours and titles.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./support.js');

const replayFiles = fs.readdirSync(s.replays).filter((n) => n.endsWith('.rep')).sort();

test('the replays give the native shots in the page', async (t) => {
  const server = await s.serve();
  const browser = await s.launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  assert.ok(replayFiles.length >= 4);
  for (const name of replayFiles) {
    await t.test(name, async () => {
      const {parent, folder} = s.nativeFolder();
      try {
        s.runNative(folder, path.join(s.replays, name));
        const expected = fs.readdirSync(folder).filter((n) => n.endsWith('.png')).sort();
        const page = await browser.newPage();
        await page.goto(`${server.url}?replay=replays/${name}`);
        await page.waitForFunction(() => window.tesselimbra && window.tesselimbra.ended, null, {timeout: 60000});
        const run = await page.evaluate(() => ({
          exitCode: window.tesselimbra.exitCode,
          report: window.tesselimbra.report,
          shots: window.tesselimbra.shots.map((shot) => ({
            name: shot.name, title: shot.title, rgb: Array.from(shot.rgb),
          })),
        }));
        const pixels = await page.evaluate(() => window.tesselimbra.shots.map((shot) => {
          let text = '';
          for (let i = 0; i < shot.pixels.length; i += 8192)
            text += String.fromCharCode.apply(null, shot.pixels.subarray(i, i + 8192));
          return btoa(text);
        }));
        await page.close();
        assert.strictEqual(run.exitCode, 0, run.report);
        assert.deepStrictEqual(run.shots.map((shot) => shot.name).sort(), expected);
        run.shots.forEach((shot, i) => {
          const native = s.readIndexedPng(path.join(folder, shot.name));
          const web = Buffer.from(pixels[i], 'base64');
          let differing = 0;
          for (let p = 0; p < web.length; ++p) if (web[p] !== native.pixels[p]) ++differing;
          assert.strictEqual(differing, 0, `${shot.name}: ${differing} colour numbers differ`);
          assert.deepStrictEqual(Buffer.from(shot.rgb), native.palette, `${shot.name}: the colours differ`);
          assert.strictEqual(shot.title, native.title, `${shot.name}: the title differs`);
        });
      } finally {
        fs.rmSync(parent, {recursive: true, force: true});
      }
    });
  }
});

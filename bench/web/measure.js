// Measures the served site in headless Chromium and prints each figure beside its limit; the
// sizes and the build time come from web_targets.sh in the environment.
'use strict';
const path = require('node:path');
const s = require(path.join(__dirname, '../../tests/web/support.js'));

const rows = [];
function row(what, value, limit, unit) {
  rows.push({what, value, limit, unit, ok: value <= limit});
}

// From a 12-megapixel JPEG photo picked with Add picture to the game idle again with its picture on
// the screen, each time in a fresh page at the menu; the photo is made in the page, noisy enough
// to weigh as much as a camera's.
async function photoTimes(browser, url, runs) {
  const times = [];
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({viewport: {width: 1280, height: 960}, serviceWorkers: 'block'});
    const page = await context.newPage();
    await page.goto(url);
    await s.waitIdle(page);
    times.push(await page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 4000;
      canvas.height = 3000;
      const c = canvas.getContext('2d');
      const image = c.createImageData(4000, 3000);
      let seed = 12345;
      for (let y = 0, i = 0; y < 3000; ++y) {
        for (let x = 0; x < 4000; ++x, i += 4) {
          seed = (seed * 1103515245 + 12345) >>> 0;
          const noise = (seed >>> 24) / 8;
          image.data[i] = 128 + 100 * Math.sin(x / 400) + noise;
          image.data[i + 1] = 128 + 100 * Math.cos(y / 300) + noise;
          image.data[i + 2] = 128 + 100 * Math.sin((x + y) / 500) + noise;
          image.data[i + 3] = 255;
        }
      }
      c.putImageData(image, 0, 0);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.92));
      const picked = new DataTransfer();
      picked.items.add(new File([blob], 'camera.jpg', {type: 'image/jpeg'}));
      const input = document.getElementById('add-picture');
      const message = document.getElementById('message');
      const started = performance.now();
      input.files = picked.files;
      input.dispatchEvent(new Event('change'));
      await new Promise((resolve) => {
        const look = () => {
          const done = /added as/.test(message.textContent) && window.tesselimbra.idle;
          if (done) resolve();
          else setTimeout(look, 2);
        };
        look();
      });
      return performance.now() - started;
    }));
    await context.close();
  }
  return times;
}

(async () => {
  const env = process.env;
  row('.wasm', Number(env.WASM_BYTES), 700000, 'bytes');
  // The game with the converter's colour code built in, for the photos the page decodes.
  row('.wasm gzipped', Number(env.WASM_GZIP), 200000, 'bytes');
  row('.js', Number(env.JS_BYTES), 130000, 'bytes');
  row('.js gzipped', Number(env.JS_GZIP), 35000, 'bytes');
  row('clean web build', Number(env.BUILD_S), 180, 's');

  const server = await s.serve();
  const browser = await s.launch();
  try {
    // Cold loads: a new context each time, nothing cached, no service worker yet; the median of five.
    const firsts = [], readies = [];
    for (let i = 0; i < 5; ++i) {
      const context = await browser.newContext({viewport: {width: 1280, height: 960}, serviceWorkers: 'block'});
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => window.tesselimbra.timings.ready !== null, null, {timeout: 20000});
      const t = await page.evaluate(() => window.tesselimbra.timings);
      firsts.push(t.firstFrame);
      readies.push(t.ready);
      await context.close();
    }
    const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
    row('first frame after a cold load (median of 5)', median(firsts), 500, 'ms');
    row('menu ready after a cold load (median of 5)', median(readies), 1000, 'ms');

    // 10 s at the menu: the page's script time from the browser's own counters, and the presents.
    const context = await browser.newContext({viewport: {width: 1280, height: 960}, serviceWorkers: 'block'});
    const page = await context.newPage();
    await page.goto(server.url);
    await s.waitIdle(page);
    await page.waitForTimeout(1000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async () => {
      const {metrics} = await cdp.send('Performance.getMetrics');
      return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
    };
    const before = await metric();
    const presentsBefore = await page.evaluate(() => window.tesselimbra.presents);
    const wallStart = Date.now();
    await new Promise((r) => setTimeout(r, 10000));
    const after = await metric();
    const wall = (Date.now() - wallStart) / 1000;
    const presents = (await page.evaluate(() => window.tesselimbra.presents)) - presentsBefore;
    const timesMs = await page.evaluate((n) => window.tesselimbra.presentMs.slice(-n), presents);
    const script = after.ScriptDuration - before.ScriptDuration;
    row('script time at the menu over 10 s', (100 * script) / wall, 0.1, '% of wall time');
    row('presents per second at the menu', presents / wall, 2, '/s');
    row(`present, median of ${timesMs.length} at the menu`, median(timesMs), 2, 'ms');
    // Presents while the game draws: a 100-piece BUILD, for a median over many frames.
    const build = [];
    const start = await page.evaluate(() => window.tesselimbra.presentMs.length);
    for (const [x, y] of [[50, 40], [280, 132], [385, 111], [50, 60], [280, 132], [385, 111]]) {
      const p = await s.clientPoint(page, x, y);
      await page.mouse.click(p.x, p.y);
      await s.waitIdle(page);
    }
    build.push(...(await page.evaluate((n) => window.tesselimbra.presentMs.slice(n), start)));
    row(`present, median of ${build.length} through PATTERNS and BUILD`, median(build), 2, 'ms');
    await context.close();
    row('a 12-megapixel JPEG photo added and shown (median of 3)', median(await photoTimes(browser, server.url, 3)),
        1500, 'ms');
  } finally {
    await browser.close();
    await server.close();
  }
  let failed = 0;
  for (const r of rows) {
    const value = Number.isInteger(r.value) ? String(r.value) : r.value.toFixed(3);
    console.log(`${r.ok ? 'ok  ' : 'OVER'} ${r.what.padEnd(52)} ${value.padStart(10)} ${r.unit} (limit ${r.limit})`);
    if (!r.ok) ++failed;
  }
  process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(2);
});

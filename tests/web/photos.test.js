// Photos added in the browser, through Add picture and by a drop on the page: decoded by the
// browser upright, made pictures by the converter's colour code as the desktop converter makes
// them, shown at once at the menu as PATTERNS shows a chosen one, and kept over a reload.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const s = require('./support.js');

let server, browser, work, png, jpeg, desktopPicture;

// A photo-like PNG: smooth gradients of every hue with a few sharp-edged discs; large enough that
// the page hands its pixels over in two bands of rows.
function photoPng() {
  const width = 1600, height = 1000, rgb = Buffer.alloc(width * height * 3);
  const discs = [[350, 300, 150, [250, 240, 30]], [1150, 640, 230, [20, 120, 40]], [760, 780, 100, [240, 250, 250]]];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      let c = [128 + 127 * Math.sin(x / 120 + y / 250), 128 + 127 * Math.sin(y / 85) * Math.cos(x / 150),
               128 + 127 * Math.cos((x + y) / 200)];
      for (const [cx, cy, r, colour] of discs) if ((x - cx) ** 2 + (y - cy) ** 2 < r * r) c = colour;
      for (let k = 0; k < 3; ++k) rgb[(y * width + x) * 3 + k] = Math.round(c[k]);
    }
  }
  return s.writePng(width, height, rgb);
}

// An APP1 segment after the JPEG's start of image with one EXIF tag: Orientation.
function withOrientation(jpegBytes, orientation) {
  const exif = Buffer.from([0xff, 0xe1, 0x00, 0x22, 0x45, 0x78, 0x69, 0x66, 0x00, 0x00,  // APP1, 34 bytes, "Exif"
                            0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08,              // big-endian TIFF header
                            0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,  // one entry: Orientation
                            0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00]);     // its value; no next IFD
  return Buffer.concat([jpegBytes.subarray(0, 2), exif, jpegBytes.subarray(2)]);
}

// The colour of each pixel of a 16-colour, 4-plane PCX picture as RGB, from its header's colour map.
function readPcx(bytes) {
  const width = bytes.readUInt16LE(8) - bytes.readUInt16LE(4) + 1;
  const height = bytes.readUInt16LE(10) - bytes.readUInt16LE(6) + 1;
  const planes = bytes[65], perLine = bytes.readUInt16LE(66);
  const lines = Buffer.alloc(planes * perLine * height);
  for (let at = 128, out = 0; out < lines.length;) {
    const byte = bytes[at++];
    const count = byte >= 0xc0 ? byte & 0x3f : 1;
    const value = byte >= 0xc0 ? bytes[at++] : byte;
    lines.fill(value, out, out + count);
    out += count;
  }
  const colourAt = (x, y) => {
    let colour = 0;
    for (let p = 0; p < planes; ++p) {
      if (lines[(y * planes + p) * perLine + (x >> 3)] & (0x80 >> (x & 7))) colour |= 1 << p;
    }
    return [...bytes.subarray(16 + 3 * colour, 19 + 3 * colour)];
  };
  return {width, height, colourAt};
}

// Whether a picture's top half is red and its bottom half blue, as the portrait photo is upright:
// the mean red and blue of blocks near the top and the bottom, where the dithering mixes colours.
function assertUpright(pcx, what) {
  const picture = readPcx(pcx);
  const mean = (x0, y0) => {
    const sum = [0, 0, 0];
    for (let y = y0; y < y0 + 16; ++y) for (let x = x0; x < x0 + 16; ++x) picture.colourAt(x, y).forEach((v, k) => (sum[k] += v));
    return sum.map((v) => v / 256);
  };
  for (const x of [10, picture.width / 2 - 8, picture.width - 26]) {
    const [r1, , b1] = mean(x, 10), [r2, , b2] = mean(x, picture.height - 26);
    assert.ok(r1 > 2 * b1 && b2 > 2 * r2, `${what}: at x ${x} the top is (${r1}, ${b1}) and the bottom ` +
              `(${r2}, ${b2}) in red and blue, not red above blue as the photo shows upright`);
  }
}

// The screen natively at the end of a replay's lines, in a folder that also holds the pictures given.
function nativeScreen(lines, pictures) {
  const native = s.nativeFolder();
  try {
    s.runNative(native.folder, path.join(s.replays, 'menu.rep'));
    for (const [name, bytes] of Object.entries(pictures)) fs.writeFileSync(path.join(native.folder, name), bytes);
    const replay = path.join(native.parent, 'end.rep');
    fs.writeFileSync(replay, ['wait 200', ...lines, 'shot end.png', ''].join('\n'));
    s.runNative(native.folder, replay);
    return s.readIndexedPng(path.join(native.folder, 'end.png'));
  } finally {
    fs.rmSync(native.parent, {recursive: true, force: true});
  }
}
// PATTERNS, the picture's name typed in the name box, ENTER.
const choose = (name) => ['click 50 40', 'wait 300', 'move 280 104', 'down', 'wait 80', 'up', 'wait 80',
                          `type ${name.toLowerCase()}`, 'key 13', 'wait 80', 'move 385 111', 'down', 'wait 80',
                          'up', 'wait 380'];
async function assertScreen(page, expected, what) {
  const rgb = await s.canvasRgb(page);
  const cursor = await page.evaluate(() => window.tesselimbra.cursor);
  const differing = s.differingPixels(rgb, expected, cursor);
  assert.strictEqual(differing, 0, `${differing} pixels of the screen differ from ${what}`);
}

async function assertShownAsChosen(page, name) {
  const pcx = await s.readFile(page, name + '.PCX');
  await assertScreen(page, nativeScreen(choose(name), {[name + '.PCX']: pcx}), `PATTERNS choosing ${name}`);
}

// What the page says once the host has added every file of a batch.
async function addedMessage(page) {
  await page.waitForFunction(() => {
    const text = document.getElementById('message').textContent;
    return text !== '' && !/(^A|; a)dding /.test(text);
  });
  await s.waitIdle(page);
  return page.evaluate(() => document.getElementById('message').textContent);
}

// Drops files on the screen as a file manager's drag does: a drop event carrying them.
async function dropFiles(page, files) {
  await page.evaluate((given) => {
    const carried = new DataTransfer();
    for (const f of given) {
      const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
      carried.items.add(new File([bytes], f.name, {type: f.type}));
    }
    const screen = document.getElementById('screen');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      screen.dispatchEvent(new DragEvent(type, {dataTransfer: carried, bubbles: true, cancelable: true}));
    }
  }, files.map((f) => ({name: f.name, type: f.mimeType, data: f.buffer.toString('base64')})));
}

test.before(async () => {
  server = await s.serve();
  browser = await s.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tesselimbra-photos-'));
  png = photoPng();
  fs.writeFileSync(path.join(work, 'photo.png'), png);
  execFileSync(s.nativeConverter, [path.join(work, 'photo.png'), path.join(work, 'PHOTO.PCX')], {stdio: 'pipe'});
  desktopPicture = fs.readFileSync(path.join(work, 'PHOTO.PCX'));
  // A JPEG stored 400 x 300, red on its left and blue on its right, that Orientation 6 turns a
  // quarter clockwise: upright it is red above blue.
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url + 'manifest.webmanifest');
  const made = await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 400;
    canvas.height = 300;
    const c = canvas.getContext('2d');
    c.fillStyle = '#e01818';
    c.fillRect(0, 0, 200, 300);
    c.fillStyle = '#1828e0';
    c.fillRect(200, 0, 200, 300);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.92));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  });
  jpeg = withOrientation(Buffer.from(made, 'base64'), 6);
  await context.close();
});
test.after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

const pngFile = () => ({name: 'photo.png', mimeType: 'image/png', buffer: png});
const jpegFile = () => ({name: 'portrait.jpg', mimeType: 'image/jpeg', buffer: jpeg});

test('a PNG and a JPEG added with Add picture: the desktop converter\'s picture, shown at once, upright, kept', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 800}});
  try {
    const page = await s.openGame(context, server.url);
    await page.setInputFiles('#add-picture', [pngFile(), jpegFile()]);
    const message = await addedMessage(page);
    assert.match(message, /photo\.png added as PHOTO\.PCX; portrait\.jpg added as PORTRAIT\.PCX/);
    const picture = await s.readFile(page, 'PHOTO.PCX');
    assert.ok(picture && picture.equals(desktopPicture), "PHOTO.PCX is not byte for byte the desktop converter's");
    // The first file's picture is on the screen, as PATTERNS shows it when chosen.
    await assertShownAsChosen(page, 'PHOTO');
    const portrait = await s.readFile(page, 'PORTRAIT.PCX');
    assertUpright(portrait, 'PORTRAIT.PCX');
    await page.reload();
    await s.waitIdle(page);
    const listed = await page.evaluate(() => window.tesselimbra.listFiles());
    assert.ok(listed.includes('PHOTO.PCX') && listed.includes('PORTRAIT.PCX'), `after a reload the folder has ${listed}`);
    assert.ok(desktopPicture.equals(await s.readFile(page, 'PHOTO.PCX')), 'PHOTO.PCX changed over a reload');
    assert.ok(portrait.equals(await s.readFile(page, 'PORTRAIT.PCX')), 'PORTRAIT.PCX changed over a reload');
  } finally {
    await context.close();
  }
});

test('a JPEG, a PNG and a text file dropped on the page: the JPEG shown upright, the text refused, a name taken numbered', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 800}});
  try {
    const page = await s.openGame(context, server.url);
    const text = {name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a picture\n')};
    const before = await page.evaluate(() => window.tesselimbra.listFiles());
    await dropFiles(page, [jpegFile(), text, pngFile()]);
    const message = await addedMessage(page);
    assert.match(message, /portrait\.jpg added as PORTRAIT\.PCX; notes\.txt: not an image; photo\.png added as PHOTO\.PCX/);
    await assertShownAsChosen(page, 'PORTRAIT');
    assertUpright(await s.readFile(page, 'PORTRAIT.PCX'), 'PORTRAIT.PCX');
    assert.ok(desktopPicture.equals(await s.readFile(page, 'PHOTO.PCX')), "PHOTO.PCX is not the desktop converter's");
    // The same photo again: a new name, the first picture left as it is.
    await dropFiles(page, [pngFile()]);
    assert.match(await addedMessage(page), /^photo\.png added as PHOTO1\.PCX; PATTERNS lists it$/);
    await assertShownAsChosen(page, 'PHOTO1');
    await page.reload();
    await s.waitIdle(page);
    const listed = await page.evaluate(() => window.tesselimbra.listFiles());
    assert.deepStrictEqual(listed.filter((n) => !before.includes(n)).sort(), ['PHOTO.PCX', 'PHOTO1.PCX', 'PORTRAIT.PCX']);
    assert.ok(desktopPicture.equals(await s.readFile(page, 'PHOTO.PCX')), 'PHOTO.PCX changed');
    assert.ok(desktopPicture.equals(await s.readFile(page, 'PHOTO1.PCX')), "PHOTO1.PCX is not the desktop converter's");
  } finally {
    await context.close();
  }
});

test('a photo added while the file selector is open is only added: CANCEL leaves the menu as it was', async () => {
  const context = await browser.newContext({viewport: {width: 1000, height: 800}});
  try {
    const page = await s.openGame(context, server.url);
    const opened = ['click 50 40', 'wait 300'], cancelled = ['click 385 250', 'wait 300'];
    await s.playWithRealInput(page, opened, () => {});
    await dropFiles(page, [pngFile()]);
    assert.match(await addedMessage(page), /^photo\.png added as PHOTO\.PCX; PATTERNS lists it$/);
    const native = nativeScreen([...opened, ...cancelled], {'PHOTO.PCX': desktopPicture});
    await s.playWithRealInput(page, cancelled, () => {});
    await assertScreen(page, native, 'the menu after CANCEL, no picture loaded');
    assert.ok(desktopPicture.equals(await s.readFile(page, 'PHOTO.PCX')), "PHOTO.PCX is not the desktop converter's");
  } finally {
    await context.close();
  }
});

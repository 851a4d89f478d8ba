// The host's side in the page, read into the program's module (--pre-js): the queue of page
// input, the promises the host awaits, drawing, the clock, and the player's folder in IndexedDB.
// The page (web/page.js) feeds it and shows what it reports through Module.hooks.
Module.web = (function () {
  const queue = [];
  let wake = null;  // ends the wait in progress when input comes
  let filesDirty = false;
  let saving = Promise.resolve();
  const encoder = new TextEncoder();
  const state = {idle: false, saving: false, presents: 0, presentMs: [], shots: [], pointer: null, cursor: null, keyCodes: []};

  function hook(name, ...args) {
    const hooks = Module.hooks || {};
    if (hooks[name]) hooks[name](...args);
  }

  function push(event) {
    queue.push(event);
    state.idle = false;
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  // A promise that ends after ms, or earlier at input when asked.
  function wait(ms, onInput) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        wake = null;
        resolve(0);
      }, Math.max(0, ms));
      if (onInput) {
        wake = () => {
          clearTimeout(timer);
          resolve(0);
        };
      }
    });
  }

  // Every change of the file system marks the folder for storing at the game's next read.
  function watchFiles() {
    for (const name of ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'mknod', 'truncate', 'ftruncate',
                        'symlink', 'chmod', 'utime']) {
      const original = FS[name];
      FS[name] = function (...args) {
        filesDirty = true;
        return original.apply(this, args);
      };
    }
  }

  function sync(populate) {
    return new Promise((resolve, reject) => FS.syncfs(populate, (error) => (error ? reject(error) : resolve())));
  }

  return {
    state,
    push,
    // Makes /persist the IndexedDB folder and reads what it kept; then the program may start.
    async mountFolder() {
      FS.mkdir('/persist');
      FS.mount(IDBFS, {}, '/persist');
      await sync(true);
      watchFiles();
      filesDirty = false;
    },
    filesChanged: () => filesDirty,
    // Stores the folder in IndexedDB, one store at a time; ends when it is on disk. A file the
    // platform replaces is stored already by its fsync, which emscripten turns into the same store
    // and lets the game await; this one covers every other change (files made or removed without).
    saveFiles() {
      filesDirty = false;
      state.saving = true;
      saving = saving.then(() => sync(false)).catch((error) => hook('storageFailed', String(error)))
                   .then(() => { state.saving = false; });
      return saving;
    },
    takeEvent(fields, text, capacity) {
      const event = queue.shift();
      if (!event) return 0;
      HEAP32[fields >> 2] = event.a | 0;
      HEAP32[(fields >> 2) + 1] = event.b | 0;
      if (event.text !== undefined) {
        // Whole characters only: a text cut at the capacity goes on in the next event.
        let taken = event.text;
        while (encoder.encode(taken).length >= capacity) taken = taken.slice(0, -1);
        if (taken.length < event.text.length) queue.unshift({kind: event.kind, text: event.text.slice(taken.length)});
        stringToUTF8(taken, text, capacity);
      }
      if (event.kind === 1) state.pointer = {x: event.a, y: event.b};
      return event.kind;
    },
    async waitForInput(ms) {
      if (queue.length > 0) return;
      state.idle = !state.saving;
      await wait(ms, true);
      state.idle = false;
    },
    // Ends at the next animation frame (1) or after ms without one (0).
    nextFrame(ms) {
      return new Promise((resolve) => {
        let done = false;
        const timer = setTimeout(() => {
          if (!done) { done = true; resolve(0); }
        }, Math.max(0, ms));
        requestAnimationFrame(() => {
          if (!done) { done = true; clearTimeout(timer); resolve(1); }
        });
      });
    },
    sleep: (ms) => wait(ms, false),
    keysDelivered(codes, count) {
      for (let i = 0; i < count; ++i) state.keyCodes.push(HEAPU8[codes + i]);
      if (state.keyCodes.length > 256) state.keyCodes.splice(0, state.keyCodes.length - 256);
    },
    // Draws a frame; startedMs is when the host began to make it, for the time a present takes.
    draw(rgba, cursorX, cursorY, startedMs) {
      state.cursor = {x: cursorX, y: cursorY};
      const canvas = Module.canvas;
      if (!canvas) return;
      const context = canvas.getContext('2d');
      const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 350 * 4);
      context.putImageData(new ImageData(pixels, 640, 350), 0, 0);
      state.presents += 1;
      state.presentMs.push(performance.now() - startedMs);
      if (state.presentMs.length > 1000) state.presentMs.shift();
      hook('presented');
    },
    setTitle(title) {
      document.title = title;
      hook('titleChanged', title);
    },
    playRunning(running) {
      state.playRunning = running;
      hook('playRunning', running);
    },
    localTime(fields) {
      const now = new Date();
      const values = [now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(), now.getMinutes(),
                      now.getSeconds(), Math.floor(now.getMilliseconds() / 10)];
      for (let i = 0; i < values.length; ++i) HEAP32[(fields >> 2) + i] = values[i];
    },
    displayOpen() {
      hook('displayOpen');
    },
    shot(name, pixels, rgb, title, timeMs) {
      state.shots.push({
        name,
        timeMs,
        title,
        pixels: HEAPU8.slice(pixels, pixels + 640 * 350),
        rgb: HEAPU8.slice(rgb, rgb + 48),
      });
    },
  };
})();

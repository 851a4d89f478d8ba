// The host's side in the page, read into the program's module (--pre-js): the queue of page
// input, the promises the host awaits, drawing, the clock, and the player's folder in IndexedDB.
// The page (web/page.js) feeds it and shows what it reports through Module.hooks.
Module.web = (function () {
  const queue = [];
  let wake = null;  // ends the wait in progress when input comes
  const encoder = new TextEncoder();
  let waiting = false;  // the game waits for input
  let keepAsked = false;  // the page asked for the game in progress to be kept
  const state = {
    // A keep the page asked for and the game has not made yet is still to be stored.
    get idle() { return waiting && storesRunning === 0 && !keepAsked; },
    presents: 0, presentMs: [], shots: [], pointer: null, cursor: null, keyCodes: [],
  };

  function hook(name, ...args) {
    const hooks = Module.hooks || {};
    if (hooks[name]) hooks[name](...args);
  }

  // Ends the game's wait for input: it reads at once.
  function wakeGame() {
    waiting = false;
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }
  function push(event) {
    queue.push(event);
    wakeGame();
  }
  // The page was hidden or is closing: the game keeps its game in progress at its next read.
  function askToKeep() {
    keepAsked = true;
    wakeGame();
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

  // ---- The kept folder: what this tab changed in it, and the stores of those changes ----
  const keptRoot = '/persist';
  // Each path of the kept folder this tab changed and has not stored yet: 'write' or 'remove'.
  const changes = new Map();
  // Paths changed since a store last tried them; a failed store waits for the next change.
  const untried = new Set();
  let running = Promise.resolve();  // the stores, one at a time
  let storesRunning = 0;

  function keptPath(path) {
    const full = typeof path === 'string' ? PATH_FS.resolve(path) : FS.getPath(path);
    return full === keptRoot || full.startsWith(keptRoot + '/') ? full : null;
  }
  function note(path, change) {
    if (path === null || path === keptRoot) return;
    changes.set(path, change);
    untried.add(path);
  }
  // The path and every path under it, if it is a folder.
  function subtree(path) {
    const paths = [path];
    for (let i = 0; i < paths.length; ++i) {
      let names = [];
      try {
        if (FS.isDir(FS.lstat(paths[i]).mode)) names = FS.readdir(paths[i]);
      } catch (e) { /* gone or not a folder */ }
      for (const name of names) if (name !== '.' && name !== '..') paths.push(paths[i] + '/' + name);
    }
    return paths;
  }

  // Each change the file system makes notes the paths it wrote or removed, once it has made it.
  function watchFiles() {
    const after = (name, touched) => {
      const original = FS[name];
      FS[name] = function (...args) {
        const removes = name === 'rename' || name === 'rmdir' || name === 'unlink';
        const before = removes ? subtree(PATH_FS.resolve(args[0])) : null;
        const result = original.apply(this, args);
        touched(args, before);
        return result;
      };
    };
    const written = (args) => note(keptPath(args[0]), 'write');
    for (const name of ['mkdir', 'mknod', 'truncate', 'chmod', 'utime', 'symlink']) {
      after(name, name === 'symlink' ? (args) => note(keptPath(args[1]), 'write') : written);
    }
    after('write', (args) => note(keptPath(args[0].node), 'write'));
    const removed = (args, before) => before.forEach((p) => note(keptPath(p), 'remove'));
    for (const name of ['unlink', 'rmdir']) after(name, removed);
    after('rename', (args, before) => {
      removed(args, before);
      subtree(PATH_FS.resolve(args[1])).forEach((p) => note(keptPath(p), 'write'));
    });
  }

  // The record IDBFS keeps of a path as it is now; null when it is gone, undefined for what a
  // record cannot hold (a symlink).
  function record(path) {
    let stat;
    try {
      stat = FS.lstat(path);
    } catch (e) {
      return null;
    }
    if (FS.isDir(stat.mode)) return {timestamp: stat.mtime, mode: stat.mode};
    if (!FS.isFile(stat.mode)) return undefined;
    const contents = MEMFS.getFileDataAsTypedArray(FS.lookupPath(path).node);
    // A copy of exactly the file's bytes: a view would store all of the file's spare room too.
    return {timestamp: stat.mtime, mode: stat.mode, contents: contents.slice()};
  }

  function database() {
    return new Promise((resolve, reject) =>
      IDBFS.getDB(keptRoot, (error, db) => (error ? reject(error) : resolve(db))));
  }
  // (No destructuring in a for-of in this file: the minifier of Debian's emscripten drops it.)
  // One transaction of records to put and paths to delete; ends when it is on disk.
  function commit(db, puts, deletes) {
    return new Promise((resolve, reject) => {
      const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      transaction.oncomplete = () => resolve();
      // A full storage aborts the transaction as it commits; a failed request aborts it too.
      transaction.onabort = () => reject(transaction.error || new Error('the store was aborted'));
      try {
        for (const put of puts) store.put(put.entry, put.path);
        for (const path of deletes) store.delete(path);
      } catch (error) {
        reject(error);
        try { transaction.abort(); } catch (e) { /* ended already */ }
      }
    });
  }

  // Stores the changes of the paths chosen (all of them by default) as they are now: the files
  // this tab wrote, and deletes the ones it removed; no other record is touched. A failure keeps
  // the changes for the next store, and still deletes what this tab removed, which frees room.
  function storeChanges(chosen) {
    const paths = [...changes.keys()].filter(chosen);
    // A record is read back only into its folder: a new folder goes with what is stored in it.
    for (const path of paths.slice()) {
      for (let up = PATH.dirname(path); up !== keptRoot && up !== '/'; up = PATH.dirname(up)) {
        if (changes.get(up) === 'write' && !paths.includes(up)) paths.push(up);
      }
    }
    paths.sort();
    if (paths.length === 0) return Promise.resolve();
    const puts = [], deletes = [], taken = new Map();
    for (const path of paths) {
      const entry = changes.get(path) === 'write' ? record(path) : null;
      taken.set(path, changes.get(path));
      changes.delete(path);
      untried.delete(path);
      if (entry === null) deletes.push(path);
      else if (entry !== undefined) puts.push({path, entry});
    }
    // Files before the folders they are in go; folders before the files in them come.
    deletes.reverse();
    const keepForNextStore = () => taken.forEach((change, path) => {
      if (!changes.has(path)) changes.set(path, change);
    });
    return database().then((db) => commit(db, puts, deletes).catch((error) => {
      keepForNextStore();
      const fail = () => { throw error; };
      if (deletes.length === 0) fail();
      return commit(db, [], deletes).then(() => {
        for (const path of deletes) if (changes.get(path) === taken.get(path)) changes.delete(path);
      }, () => {}).then(fail);
    }), (error) => {
      keepForNextStore();
      throw error;
    });
  }

  // Queues a store behind those before it; resolves true when it is on disk, false when it failed.
  function store(chosen = () => true) {
    storesRunning += 1;
    const done = running.then(() => storeChanges(chosen)).then(() => true, (error) => {
      hook('storageFailed', error);
      return false;
    }).finally(() => { storesRunning -= 1; });
    running = done;
    return done;
  }

  // ---- Photos the page hands over, which the host adds to the folder at its next look at the queue ----
  let photos = null;  // the batch the host takes now: {files, open, results, resolve}
  let photo = null;   // the photo open now: {name, reason, opened}, opened as the batch's open gives it

  return {
    state,
    push,
    // Hands files to the host, with the page's way to open one (its pixels or a PCX file's bytes);
    // resolves, once the host has added them, with what each became: {name, picture} or {name, reason}.
    handPhotos(files, open) {
      return new Promise((resolve) => push({kind: 5, a: files.length, photos: {files, open, results: [], resolve}}));
    },
    // Opens the batch's photo index as the page does: 1 with its width and height in fields for
    // pixels, 2 with its byte count for a PCX file taken as it is, 0 when it is refused.
    async openPhoto(index, fields) {
      const file = photos.files[index];
      photo = {name: file.name, reason: '', opened: null};
      try {
        photo.opened = await photos.open(file);
      } catch (error) {
        photo.opened = {reason: String((error && error.message) || error)};
      }
      const opened = photo.opened;
      if (opened.bytes) {
        HEAP32[fields >> 2] = opened.bytes.length;
        return 2;
      }
      if (opened.width) {
        HEAP32[fields >> 2] = opened.width;
        HEAP32[(fields >> 2) + 1] = opened.height;
        return 1;
      }
      photo.reason = opened.reason;
      return 0;
    },
    // The open photo's file name (0) or the reason it was refused (1).
    photoText: (which) => (which === 0 ? photo.name : photo.reason),
    // Rows top to top + count - 1 of the open photo's pixels as RGBA bytes at rgba.
    photoRows(top, count, rgba) {
      photo.opened.readRows(top, count, HEAPU8.subarray(rgba, rgba + photo.opened.width * count * 4));
    },
    photoBytes(bytes) {
      HEAPU8.set(photo.opened.bytes, bytes);
    },
    // What the open photo became; the batch's promise ends with its last photo.
    photoDone(picture, reason) {
      if (photo.opened && photo.opened.close) photo.opened.close();
      photos.results.push(picture ? {name: photo.name, picture} : {name: photo.name, reason});
      photo = null;
      if (photos.results.length === photos.files.length) photos.resolve(photos.results);
    },
    askToKeep,
    takeKeepRequest() {
      const asked = keepAsked;
      keepAsked = false;
      return asked;
    },
    // Makes /persist the IndexedDB folder and reads what it kept; then the program may start.
    async mountFolder() {
      FS.mkdir(keptRoot);
      FS.mount(IDBFS, {}, keptRoot);
      await new Promise((resolve, reject) => FS.syncfs(true, (error) => (error ? reject(error) : resolve())));
      watchFiles();
    },
    // True when this tab changed files that no store has tried since.
    filesChanged: () => untried.size > 0,
    filesUnstored: () => changes.size > 0,
    storing: () => storesRunning > 0,
    // Stores every change of the folder; ends when it is on disk or failed.
    saveFiles: () => store(),
    // Whether a file or folder is in the kept folder.
    keeps: (node) => keptPath(node) !== null,
    // The store a file's fsync waits for: that file's change, or for a folder, the changes of
    // the names in it; true when they are on disk.
    syncNode(node) {
      const path = keptPath(node);
      if (!FS.isDir(node.mode)) return store((p) => p === path);
      return store((p) => p === path || PATH.dirname(p) === path);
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
      if (event.kind === 5) photos = event.photos;
      return event.kind;
    },
    async waitForInput(ms) {
      if (queue.length > 0) return;
      waiting = true;
      await wait(ms, true);
      waiting = false;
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

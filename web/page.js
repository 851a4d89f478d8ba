// The page around the game: the screen's size and shape, the page's input for the host's queue,
// the buttons for pictures and saved games, the end of a run, and the offline cache.
// window.tesselimbra tells a test (or a curious player) what the game is doing:
//   idle      true while the game waits for input with nothing left to present, keep or store
//   unstored  true when files this tab changed are not stored in IndexedDB (yet, or the store failed)
//   storing   true while changes of the folder are being stored
//   otherTab  true when the game is open in another tab of this browser, so this one plays nothing
//   pointer   the screen pixel {x, y} the pointer was last delivered at
//   cursor    where the mouse cursor was drawn at the last present
//   keyCodes  the last keyboard codes the page's keys and text gave the game
//   playing   true while PLAY runs, as the host tells (PLAY's buttons show then)
//   presents  how many frames were presented; presentMs the time of the last ones
//   timings   {firstFrame, ready}: ms after navigation start of the first present and the first idle
//   ended     true once the game ended; exitCode its code; report a run-time stop's report
//   shots     with ?replay=FILE, each shot: {name, timeMs, title, pixels (colour numbers), rgb}
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const replayFile = params.get('replay');
  const folder = '/persist/tesselimbra';
  const canvas = document.getElementById('screen');
  const layout = document.getElementById('layout');
  const side = document.getElementById('side');
  const messageLine = document.getElementById('message');
  const notice = document.getElementById('notice');
  const typing = document.getElementById('typing');
  const aspectButton = document.getElementById('aspect');
  const savedNames = ['LASTGAME.MOS', 'LASTGAME.PAL', 'BESTWINS.TXT'];
  // The largest 16-colour PCX of the largest image the picture converter reads (50 megapixels,
  // 65535 pixels a side): four planes of a bit a pixel, each plane's line an even count of bytes,
  // every byte coded as two, between the 128-byte header and a 769-byte palette. About 48.7 MiB.
  const largestPicture = 128 + 2 * (50e6 / 2 + 4 * 2 * 65535) + 769;
  let playing = false;  // the folder is this tab's and the game runs
  let errors = '';
  let squarePixels = params.get('aspect') === '1:1' || (params.get('aspect') !== '4:3' && storedAspect() === '1:1');

  const api = {
    get idle() { return web().state.idle; },
    get unstored() { return Module.web ? Module.web.filesUnstored() : false; },
    get storing() { return Module.web ? Module.web.storing() : false; },
    get pointer() { return web().state.pointer; },
    get cursor() { return web().state.cursor; },
    get keyCodes() { return web().state.keyCodes; },
    get playing() { return web().state.playRunning === true; },
    get presents() { return web().state.presents; },
    get presentMs() { return web().state.presentMs.slice(); },
    get shots() { return web().state.shots; },
    timings: {firstFrame: null, ready: null},
    otherTab: false,
    ended: false,
    exitCode: null,
    report: '',
    // The player's files, for the buttons and for tests: names, and one file's bytes or null.
    listFiles() { return Module.FS.readdir(folder).filter((n) => n !== '.' && n !== '..'); },
    readFile(name) {
      const found = findFile(name);
      return found === null ? null : Module.FS.readFile(folder + '/' + found);
    },
  };
  window.tesselimbra = api;
  function web() { return Module.web || {state: {idle: false, presentMs: [], shots: []}}; }

  function storedAspect() {
    try { return localStorage.getItem('tesselimbra.aspect'); } catch (e) { return null; }
  }
  function say(text) { messageLine.textContent = text; }

  // ---- The screen: 640 x 350 pixels shown 4:3 (or 1:1), as large as the viewport allows ----
  // Beside the panel (landscape) or above it (portrait), whichever leaves the larger screen; the
  // panel keeps at least this much room for PLAY's buttons, and a page wide enough for them in
  // one row keeps only a row's height under the screen.
  const panelWidth = 180, panelHeight = 240, rowWidth = 780, rowHeight = 64;
  function fit() {
    const shownHeight = squarePixels ? 350 : 480;
    // The viewport less the display's safe-area insets, the layout's padding.
    const insets = getComputedStyle(layout);
    const viewWidth = window.innerWidth - parseFloat(insets.paddingLeft) - parseFloat(insets.paddingRight);
    const viewHeight = window.innerHeight - parseFloat(insets.paddingTop) - parseFloat(insets.paddingBottom);
    const under = viewWidth >= rowWidth ? rowHeight : panelHeight;
    const besideScale = Math.min(viewHeight / shownHeight, (viewWidth - panelWidth) / 640);
    const underScale = Math.min(viewWidth / 640, (viewHeight - under) / shownHeight);
    const beside = besideScale >= underScale;
    const scale = Math.max(0.1, beside ? besideScale : underScale);
    const width = Math.floor(640 * scale), height = Math.floor(shownHeight * scale);
    // Whole CSS pixels for the place too, so no edge of the screen falls between two.
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.marginTop = beside ? Math.max(0, Math.floor((viewHeight - height) / 2)) + 'px' : '0';
    layout.className = beside ? 'beside' : under === rowHeight ? 'under low' : 'under';
    side.style.width = (beside ? Math.max(0, viewWidth - width) : viewWidth) + 'px';
    side.style.height = (beside ? viewHeight : Math.max(0, viewHeight - height)) + 'px';
    aspectButton.textContent = squarePixels ? 'Shape 1:1' : 'Shape 4:3';
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  aspectButton.addEventListener('click', () => {
    squarePixels = !squarePixels;
    try { localStorage.setItem('tesselimbra.aspect', squarePixels ? '1:1' : '4:3'); } catch (e) { /* kept for this visit */ }
    fit();
    canvas.focus();
  });
  fit();

  // ---- Input: only through the host's queue ----
  function push(event) { if (Module.web && !api.ended) Module.web.push(event); }
  // The screen pixel under a point of the page, kept on the screen.
  function screenPixel(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((clientX - box.left) * 640) / box.width);
    const y = Math.floor(((clientY - box.top) * 350) / box.height);
    return {x: Math.min(639, Math.max(0, x)), y: Math.min(349, Math.max(0, y))};
  }
  let lastMove = null;
  function moveTo(event) {
    const p = screenPixel(event.clientX, event.clientY);
    if (lastMove && lastMove.x === p.x && lastMove.y === p.y) return;
    lastMove = p;
    push({kind: 1, a: p.x, b: p.y});
  }
  // A touch or a pen is the left button; a mouse's left and right buttons are themselves.
  function buttonOf(event) {
    if (event.pointerType !== 'mouse') return 0;
    return event.button === 0 ? 0 : event.button === 2 ? 1 : -1;
  }
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus();
    const button = buttonOf(event);
    if (button < 0) return;
    canvas.setPointerCapture(event.pointerId);
    moveTo(event);
    push({kind: 2, a: button, b: 1});
  });
  canvas.addEventListener('pointermove', (event) => { event.preventDefault(); moveTo(event); });
  canvas.addEventListener('pointerup', (event) => {
    event.preventDefault();
    const button = buttonOf(event);
    if (button < 0) return;
    moveTo(event);
    push({kind: 2, a: button, b: 0});
  });
  canvas.addEventListener('pointercancel', (event) => { if (buttonOf(event) === 0) push({kind: 2, a: 0, b: 0}); });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('dragstart', (event) => event.preventDefault());

  const namedKeys = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'ArrowLeft', 'ArrowRight', 'ArrowUp',
                             'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'F1', 'F2',
                             'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10']);
  // The host's event for a key (a KeyboardEvent's key and modifiers), or null for one the game
  // does not get: characters as typed text, named keys by name, Ctrl only with PLAY's Z and Y.
  function keyEvent(key, ctrl = false, alt = false, meta = false) {
    if (meta) return null;
    if ([...key].length === 1 && !ctrl) return {kind: 4, text: key};
    if (alt) return null;
    if (namedKeys.has(key) && !ctrl) return {kind: 3, text: key};
    if (ctrl && /^[zy]$/i.test(key)) return {kind: 3, text: 'Control+' + key.toLowerCase()};
    return null;
  }
  document.addEventListener('keydown', (event) => {
    if (event.isComposing || api.ended) return;
    const given = keyEvent(event.key, event.ctrlKey, event.altKey, event.metaKey);
    if (given === null) return;
    event.preventDefault();
    push(given);
  });
  // A phone's keyboard types into the hidden field; what it types goes to the game.
  const sentinel = ' ';
  typing.value = sentinel;
  typing.addEventListener('input', () => {
    const value = typing.value;
    if (value.length < sentinel.length) push({kind: 3, text: 'Backspace'});
    else if (value.length > sentinel.length) push({kind: 4, text: value.replace(sentinel, '')});
    typing.value = sentinel;
  });
  document.getElementById('keyboard').addEventListener('click', () => {
    typing.value = sentinel;
    typing.focus();
    typing.setSelectionRange(sentinel.length, sentinel.length);
  });

  // ---- PLAY's buttons and the status line ----
  // The title as a line of the page, for phones and installed apps that show no title; PLAY's
  // keys as buttons while the host says PLAY runs, each pushing its key as the keyboard does.
  const statusLine = document.getElementById('status');
  const pad = document.getElementById('pad');
  const moreButton = document.getElementById('more');
  const bar = document.getElementById('bar');
  function showTitle(title) { statusLine.textContent = title; }
  function showPlay(running) {
    const playing = running && !api.ended;
    pad.hidden = !playing;
    moreButton.hidden = !playing;
    side.classList.toggle('playing', playing);
    showMore(false);
  }
  function showMore(open) {
    side.classList.toggle('open', open);
    moreButton.setAttribute('aria-expanded', open ? 'true' : 'false');
    moreButton.textContent = open ? 'Back' : 'More';
  }
  for (const button of pad.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => {
      const given = keyEvent(button.dataset.key, button.dataset.ctrl === '1');
      if (given !== null) push(given);
      canvas.focus({preventScroll: true});
    });
  }
  moreButton.addEventListener('click', () => showMore(!side.classList.contains('open')));
  bar.addEventListener('click', (event) => {
    if (event.target.closest('button')) showMore(false);
  });

  // ---- The player's files ----
  function findFile(name) {
    const upper = name.toUpperCase();
    for (const n of api.listFiles()) if (n.toUpperCase() === upper) return n;
    return null;
  }
  // What a button stored is said once it is on disk; a failed store says so itself. True when stored.
  async function store(done) {
    const stored = await Module.web.saveFiles();
    if (stored) say(done);
    return stored;
  }
  // The buttons work on the folder only while the game plays in this tab.
  function mayUseFolder() {
    if (!playing && api.otherTab) say('The game is open in another tab of this browser');
    return playing && !api.ended;
  }
  function mebibytes(bytes) { return (bytes / 1048576).toFixed(1) + ' MiB'; }
  // ---- Pictures added: the button's files and files dropped on the page ----
  // The largest file the picture converter reads at all, as it reads files on the desktop.
  const largestPhoto = 1073741824;
  // Why a file is refused before anything of it is read, by its size alone; empty when it is not.
  function sizeRefusal(file) {
    const pcx = /\.pcx$/i.test(file.name);
    const largest = pcx ? largestPicture : largestPhoto;
    if (file.size <= largest) return '';
    return file.name + ' is too big to be a ' + (pcx ? 'picture' : 'photo') + ' (' + mebibytes(file.size) + '; a ' +
        (pcx ? 'picture' : 'photo') + ' has at most ' + mebibytes(largest) + ')';
  }
  // The photo as the game's host asks for it (web_glue.js): a PCX file's bytes taken as they are,
  // or the image the browser decodes, upright as its orientation says, a band of rows at a time.
  async function openPhoto(file) {
    const head = new Uint8Array(await file.slice(0, 128).arrayBuffer());
    // A PCX file starts with 0Ah and its version and encoding bytes.
    if (head.length === 128 && head[0] === 0x0a && head[2] === 1) {
      if (file.size > largestPicture) return {reason: sizeRefusal(file) || 'too big to be a picture'};
      return {bytes: new Uint8Array(await file.arrayBuffer())};
    }
    let bitmap;
    try {
      bitmap = await createImageBitmap(file, {imageOrientation: 'from-image', premultiplyAlpha: 'none'});
    } catch (error) {
      return {reason: 'not an image'};
    }
    let band = null, context = null;
    return {
      width: bitmap.width,
      height: bitmap.height,
      readRows(top, count, target) {
        if (band === null || band.height < count) {
          band = document.createElement('canvas');
          band.width = bitmap.width;
          band.height = count;
          context = band.getContext('2d', {willReadFrequently: true});
          context.imageSmoothingEnabled = false;
        }
        context.clearRect(0, 0, band.width, count);
        context.drawImage(bitmap, 0, top, bitmap.width, count, 0, 0, bitmap.width, count);
        target.set(context.getImageData(0, 0, bitmap.width, count).data);
      },
      close() { bitmap.close(); },
    };
  }
  // What the page says of a batch: each file's picture or why not, in the order given.
  function addedText(results) {
    const parts = results.map((r) => (r.picture ? r.name + ' added as ' + r.picture : r.refusal || r.name + ': ' + r.reason));
    const added = results.filter((r) => r.picture).length;
    if (added > 0) parts.push('PATTERNS lists ' + (added === 1 ? 'it' : 'them'));
    return parts.join('; ');
  }
  // Each file becomes a picture of the folder through the game's host, which loads the first one at
  // once when the menu is waiting; a file too big is refused at once, before it is read.
  async function addPictures(files) {
    canvas.focus();
    if (files.length === 0 || !mayUseFolder()) return;
    const results = files.map((file) => ({file, name: file.name, refusal: sizeRefusal(file)}));
    const handed = results.filter((r) => !r.refusal);
    const refused = results.filter((r) => r.refusal);
    const adding = (refused.length > 0 ? addedText(refused) + '; adding ' : 'Adding ') +
        handed.map((r) => r.name).join(', ');
    say(handed.length > 0 ? adding : addedText(refused));
    if (handed.length === 0) return;
    const became = await Module.web.handPhotos(handed.map((r) => r.file), openPhoto);
    handed.forEach((r, i) => Object.assign(r, became[i]));
    // A picture that cannot be kept is not added: PATTERNS lists only what a reload finds too.
    if (!(await Module.web.saveFiles())) {
      for (const r of handed.filter((h) => h.picture)) {
        try { Module.FS.unlink(folder + '/' + r.picture); } catch (e) { /* gone already */ }
        r.reason = 'not kept';
        delete r.picture;
      }
    }
    // What the page said meanwhile (a store that failed) stays after what became of the files.
    const meanwhile = messageLine.textContent === adding ? '' : '. ' + messageLine.textContent;
    say(addedText(results) + meanwhile);
  }
  document.getElementById('add-picture').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    addPictures(files);
  });
  // Files dragged over the page are taken where they are dropped, never opened by the browser.
  function carriesFiles(event) { return event.dataTransfer && [...event.dataTransfer.types].includes('Files'); }
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    addPictures([...event.dataTransfer.files]);
  });
  document.getElementById('download').addEventListener('click', () => {
    canvas.focus();
    if (!playing) {
      mayUseFolder();
      return;
    }
    let given = 0;
    for (const name of savedNames) {
      const bytes = api.readFile(name);
      if (bytes === null) continue;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      given += 1;
    }
    say(given === 0 ? 'Nothing saved yet' : 'Downloaded ' + given + ' file' + (given === 1 ? '' : 's'));
  });
  document.getElementById('restore').addEventListener('change', async (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    canvas.focus();
    if (!mayUseFolder()) return;
    const taken = [];
    for (const file of files) {
      const name = file.name.toUpperCase();
      if (!savedNames.includes(name)) continue;
      Module.FS.writeFile(folder + '/' + (findFile(name) || name), new Uint8Array(await file.arrayBuffer()));
      taken.push(name);
    }
    if (taken.length === 0) {
      say('Choose LASTGAME.MOS, LASTGAME.PAL or BESTWINS.TXT');
      return;
    }
    await store('Put back ' + taken.join(', ') + '; LOAD brings the game back');
  });

  // ---- The end of a run ----
  function showNotice(text, report, button = 'Play again') {
    notice.textContent = '';
    const line = document.createElement('p');
    line.textContent = text;
    notice.appendChild(line);
    if (report) {
      const pre = document.createElement('pre');
      pre.textContent = report;
      notice.appendChild(pre);
    }
    const again = document.createElement('button');
    again.type = 'button';
    again.textContent = button;
    again.addEventListener('click', () => location.reload());
    notice.appendChild(again);
    notice.hidden = false;
    again.focus();
  }
  let endOfGame = null;  // lets the folder go once the game has ended
  const gameEnded = new Promise((resolve) => { endOfGame = resolve; });
  function ended(code) {
    if (api.ended) return;
    api.ended = true;
    endOfGame();
    api.exitCode = code;
    api.report = errors.trim();
    showPlay(false);
    if (replayFile !== null) return;
    if (code === 0 && api.report === '') showNotice('The game has ended.');
    else showNotice('The game stopped (exit code ' + code + ').', api.report);
  }

  // The runtime ends the game by throwing its ExitStatus through the game's last wait; that is no fault.
  const runtimeEnd = (what) => what && what.name === 'ExitStatus' && api.ended;
  window.addEventListener('unhandledrejection', (event) => { if (runtimeEnd(event.reason)) event.preventDefault(); });
  window.addEventListener('error', (event) => { if (runtimeEnd(event.error)) event.preventDefault(); });

  window.Module = {
    noInitialRun: true,
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      errors += text + '\n';
      console.error(text);
    },
    hooks: {
      presented() {
        if (api.timings.firstFrame === null) api.timings.firstFrame = performance.now();
      },
      storageFailed(error) {
        if (error && error.name === 'QuotaExceededError') {
          say("The browser's storage for this site is full: the game's last changes are not kept. " +
              'Make room in the browser, then try again.');
        } else say('Your files could not be stored in this browser: ' + error);
      },
    },
    onExit: ended,
    onAbort: (what) => {
      errors += String(what) + '\n';
      ended(-1);
    },
    async onRuntimeInitialized() {
      try {
        if (replayFile !== null) {
          const answer = await fetch(replayFile, {cache: 'no-store'});
          if (!answer.ok) throw new Error('cannot fetch the replay ' + replayFile + ': ' + answer.status);
          Module.FS.writeFile('/replay.rep', new Uint8Array(await answer.arrayBuffer()));
          Module.callMain(['--replay', '/replay.rep']);
          return;
        }
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
        // The folder is one game's at a time: this tab holds it from before it is read until the
        // game has ended and stored its last changes. Without Web Locks the game plays unguarded.
        if (!navigator.locks) await play();
        else {
          await navigator.locks.request('tesselimbra-folder', {ifAvailable: true}, async (lock) => {
            if (lock === null) return openElsewhere();
            await play();
            await gameEnded;
          });
        }
      } catch (error) {
        errors += String(error) + '\n';
        ended(-1);
      }
    },
  };
  async function play() {
    await Module.web.mountFolder();
    playing = true;
    watchReady();
    keepWhenLeft();
    Module.callMain(params.has('fresh') ? ['--fresh'] : []);
  }
  // A hidden tab may be closed or dropped with no more said: the game keeps its game in progress
  // at its next read, and stores it, while the page still runs.
  function keepWhenLeft() {
    const ask = () => { if (Module.web && !api.ended) Module.web.askToKeep(); };
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') ask(); });
    window.addEventListener('pagehide', ask);
  }
  function openElsewhere() {
    api.otherTab = true;
    showNotice('The game is open in another tab of this browser. Close that tab, then reload this one.', '', 'Reload');
  }
  // The menu is ready when the game first waits for input.
  function watchReady() {
    const look = () => {
      if (web().state.idle) api.timings.ready = performance.now();
      else if (!api.ended) setTimeout(look, 5);
    };
    look();
  }

  if ('serviceWorker' in navigator && replayFile === null) {
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn('no offline copy: ' + error));
  }
  // The panel hears each title and whether PLAY runs.
  Object.assign(window.Module.hooks, {titleChanged: showTitle, playRunning: showPlay});
})();

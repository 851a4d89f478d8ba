// The browser's fsync, linked in place of emscripten's (--js-library): a file or folder of the
// kept folder is on disk once this tab's changes of it are stored in IndexedDB, and a store that
// failed is the write error fsync reports, so the platform sees it as a disk that refused the write.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$FS', '$Asyncify'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    var node;
    try {
      node = SYSCALLS.getStreamFromFD(fd).node;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    // Anything outside the kept folder is in memory only: nothing to wait for.
    if (!Module.web || !Module.web.keeps(node)) return 0;
    // The store starts in the callback alone, which runs once, not again when the wait ends.
    return Asyncify.handleSleep(function (wakeUp) {
      Module.web.syncNode(node).then(function (stored) { wakeUp(stored ? 0 : {{{ cDefine('EIO') }}}); });
    });
  },
});

// System calls of the programs built for node (-sNODERAWFS), where
// emscripten's own do not fit the host's file system.
mergeInto(LibraryManager.library, {
  // fsync: emscripten's own looks for the in-memory file system that a
  // file belongs to, which a file of the host's has not, and fails. Saves
  // and conversions sync their file and its folder before they report
  // success, so the host's descriptor is synced for real.
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd !== undefined) {
        require('fs').fsyncSync(stream.nfd);
      }
      return 0;
    } catch (e) {
      if (e.code === 'EBADF') return {{{ cDefine('EBADF') }}};
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) return {{{ cDefine('EIO') }}};
      return e.errno;
    }
  },
});

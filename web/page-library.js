// What the programs built for the web page (site/NAME.js) do differently
// from emscripten's defaults.
mergeInto(LibraryManager.library, {
  // The window title goes to the page, which tells from the editor's
  // leading '*' that there are unsaved changes and names the tab itself.
  emscripten_set_window_title__sig: 'vi',
  emscripten_set_window_title: function(title) {
    var text = UTF8ToString(title);
    if (Module['onTitle']) {
      Module['onTitle'](text);
    } else {
      document.title = text;
    }
  },

  // fsync waits for the file's folder to reach the browser's storage
  // (IndexedDB) and fails with EIO when the browser refuses it, so that a
  // Save the storage did not take is reported as a failed Save. emscripten's
  // own gives its error back as a function, which the program reads as 0,
  // success.
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      return {{{ cDefine('EBADF') }}};
    }
    var mount = stream.node.mount;
    if (!mount.type.syncfs) return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      mount.type.syncfs(mount, false, function(error) {
        wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },
});

// Runs inside each program instance that the web page makes (site/NAME.js),
// before the program starts. The page gives the run's settings on the
// object it hands the instance's factory:
//   canvas          the canvas of a graphical program
//   storage         a folder kept in the browser's IndexedDB (the editor's);
//                   files written there outlive the tab
//   prepare(FS)     called when the folder has been read back, before the
//                   program starts; may return a promise. It writes the
//                   run's input files.
//   folder          the run's current folder
//   onTitle(text)   each window title the program sets (page-library.js)
//   onStorageError(error)
//                   the browser gave no IndexedDB; the folder is kept in
//                   memory instead, for the tab's life
//   stopped         set when the page has given up the run before it began
// and it finds halt() on the instance, which ends the run where it stands.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  if (Module['stopped']) {
    ABORT = true;
    return;
  }
  // SDL looks for its canvas, and here for its keyboard, by the selector
  // "#canvas": this instance's own canvas, whatever its id, so that two
  // programs on one page each have theirs and keys typed into the page's
  // controls stay there.
  if (typeof specialHTMLTargets !== 'undefined' && Module['canvas']) {
    specialHTMLTargets['#canvas'] = Module['canvas'];
  }
  if (typeof ENV === 'object') {
    ENV['SDL_EMSCRIPTEN_KEYBOARD_ELEMENT'] = '#canvas';
  }

  var storage = Module['storage'];
  var sync = function(populate) {
    return new Promise(function(resolve, reject) {
      FS.syncfs(populate, function(error) {
        if (error) {
          reject(error);
        } else {
          resolve();
        }
      });
    });
  };
  var ready = Promise.resolve();
  if (storage) {
    FS.mkdir(storage);
    FS.mount(IDBFS, {}, storage);
    ready = sync(true).catch(function(error) {
      FS.unmount(storage);
      storage = null;
      if (Module['onStorageError']) Module['onStorageError'](error);
    });
  }
  addRunDependency('helmet-page');
  ready
      .then(function() {
        return Module['prepare'] ? Module['prepare'](FS) : null;
      })
      .then(function() {
        return storage ? sync(false) : null;
      })
      .then(function() {
        if (Module['folder']) FS.chdir(Module['folder']);
        removeRunDependency('helmet-page');
      })
      .catch(function(error) {
        abort('the page could not prepare the run: ' + error);
      });
});

// New files get the permission bits a desktop's usual umask leaves (rw-r--r--):
// emscripten's own umask starts at 0777, which would make every new file
// unreadable.
Module['onRuntimeInitialized'] = function() {
  Module['_umask'](0o022);
};

Module['halt'] = function() {
  ABORT = true;
  if (typeof JSEvents !== 'undefined') JSEvents.removeAllEventListeners();
};

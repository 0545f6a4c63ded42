// Runs inside each program instance that the web page makes of the
// programs' module (site/toolset.js), before the program starts. The page
// gives the run's settings on the object it hands the instance's factory:
//   program         which of the four programs to run (web/toolset_web.cpp)
//   canvas          the canvas of a graphical program
//   storage         a folder kept in the browser's IndexedDB (the editor's);
//                   files written there outlive the tab
//   storedDatabase  a promise of its database, opened by the page
//                   (index.html) as IDBFS opens it
//   storedDatabaseIsNew
//                   a promise of whether that open made the database: a
//                   new one is empty, and the folder is not read from it
//   prepare(FS)     called when the folder has been read back, before the
//                   program starts; may return a promise. It writes the
//                   run's input files.
//   folder          the run's current folder
//   onTitle(text)   each window title the program sets (page-library.js)
//   onStorageError(error)
//                   the browser gave no IndexedDB; the folder is kept in
//                   memory instead, for the tab's life
//   mayWrite()      false once this tab no longer holds the stored folder:
//                   a write to IndexedDB is then refused, so that it
//                   cannot undo another tab's
//   onSync(error)   after each write of the folder to IndexedDB: null, or
//                   the error that the browser refused it with
//   stopped         set when the page has given up the run before it began
// and it finds halt() on the instance, which ends the run where it stands,
// and storedFolder(), which gives the stored folder's mount point, or null
// when the run has none.
// The stored folder's files are read from IndexedDB as soon as the
// instance is made (preInit), while its WebAssembly may still be compiling;
// they go into the folder once the program's memory is there (preRun).
var storage = null;
var storedRecords = null; // Promise of {paths, records}: the early read

function syncStorage(populate) {
  return new Promise(function(resolve, reject) {
    FS.syncfs(populate, function(error) {
      if (error) {
        reject(error);
      } else {
        resolve();
      }
    });
  });
}

Module['preInit'] = Module['preInit'] || [];
Module['preInit'].push(function() {
  if (!Module['storage'] || Module['stopped']) return;
  storedRecords = Promise.resolve(Module['storedDatabaseIsNew']).then(function(isNew) {
    return isNew ? { paths: [], records: [] } : readStoredRecords(Module['storage']);
  });
  storedRecords.catch(function() {}); // the folder's sync in preRun reports it
});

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

  var ready = Promise.resolve();
  if (Module['storage']) {
    storage = Module['storage'];
    IDBFS.syncfs = syncStoredFolder;
    FS.mkdir(storage);
    FS.mount(IDBFS, {}, storage);
    ready = syncStorage(true).catch(function(error) {
      FS.unmount(storage);
      storage = null;
      if (Module['onStorageError']) Module['onStorageError'](error);
    });
  }
  Module['storedFolder'] = function() {
    return storage;
  };
  addRunDependency('helmet-page');
  ready
      .then(function() {
        return Module['prepare'] ? Module['prepare'](FS) : null;
      })
      .then(function() {
        // The files placed go to IndexedDB while the program starts; one
        // the browser's storage refuses is the page's to report (onSync),
        // and the run goes on with it in memory.
        if (storage) syncStorage(false).catch(function() {});
      })
      .then(function() {
        if (Module['folder']) FS.chdir(Module['folder']);
        removeRunDependency('helmet-page');
      })
      .catch(function(error) {
        abort('the page could not prepare the run: ' + error);
      });
});

// The stored folder's sync with IndexedDB, in place of IDBFS's own: the
// same database and records, but every failure reaches the callback once
// (IDBFS's own lost a refused write, and fsync then waited for ever), and
// a write removes from the database only the files this instance has
// known, so that files another tab stored since are never deleted.
// populate: the database into the folder (at the start); otherwise the
// folder into the database.
function syncStoredFolder(mount, populate, callback) {
  var done = false;
  var finish = function(error) {
    if (done) return;
    done = true;
    if (!populate && Module['onSync']) Module['onSync'](error || null);
    callback(error || null);
  };
  if (!populate && Module['mayWrite'] && !Module['mayWrite']()) {
    finish(new Error('another tab of this browser holds the stored files now'));
    return;
  }
  var known = mount.knownFiles || (mount.knownFiles = {});
  IDBFS.getLocalSet(mount, function(error, local) {
    if (error) return finish(error);
    if (populate) {
      var read = storedRecords || readStoredRecords(mount.mountpoint);
      storedRecords = null;
      read.then(function(stored) {
        finish(readStored(stored.paths, stored.records, local.entries, known));
      }).catch(finish);
      return;
    }
    openStoredDatabase(mount.mountpoint, function(error, db) {
      if (error) return finish(error);
      var remote = {};
      var transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return finish(e);
      }
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      transaction.onabort = function() {
        finish(transaction.error || new Error('the browser did not store the files'));
      };
      store.index('timestamp').openKeyCursor().onsuccess = function(event) {
        var cursor = event.target.result;
        if (cursor) {
          remote[cursor.primaryKey] = cursor.key;
          cursor.continue();
          return;
        }
        try {
          writeStored(store, local.entries, remote, known);
          transaction.oncomplete = function() {
            finish(null);
          };
        } catch (e) {
          transaction.abort();
          finish(e);
        }
      };
    });
  });
}

// Every path and every record of the folder's database, in two requests,
// not one a file: the editor's first screen waits for them. A promise of
// {paths, records}, in the same order.
function readStoredRecords(name) {
  return new Promise(function(resolve, reject) {
    openStoredDatabase(name, function(error, db) {
      if (error) return reject(error);
      var transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
      } catch (e) {
        return reject(e);
      }
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      var paths = store.getAllKeys();
      var records = store.getAll();
      transaction.oncomplete = function() {
        resolve({ paths: paths.result, records: records.result });
      };
      transaction.onabort = function() {
        reject(transaction.error || new Error('the browser did not give the stored files'));
      };
    });
  });
}

// The database of the folder: the page opens it (storedDatabase, a
// promise of it: index.html), as IDBFS would; cached as IDBFS caches it.
function openStoredDatabase(name, callback) {
  if (IDBFS.dbs[name]) return callback(null, IDBFS.dbs[name]);
  Promise.resolve(Module['storedDatabase']).then(function(db) {
    if (!db) throw new Error('the page gave no database for ' + name);
    IDBFS.dbs[name] = db;
    callback(null, db);
  }).catch(function(error) {
    callback(error);
  });
}

// Into the database: every file that is new or changed; away from it, the
// known files that are gone. The transaction commits them all or none.
function writeStored(store, local, remote, known) {
  Object.keys(local).sort().forEach(function(path) {
    known[path] = true;
    var stored = remote[path];
    if (stored && stored.getTime() === local[path]['timestamp'].getTime()) return;
    IDBFS.loadLocalEntry(path, function(error, entry) {
      if (error) throw error;
      // The file's bytes alone: a view would take its whole buffer along.
      if (entry['contents']) entry['contents'] = entry['contents'].slice();
      store.put(entry, path);
    });
  });
  var gone = Object.keys(remote).filter(function(path) {
    return !local[path] && known[path];
  });
  gone.sort().reverse().forEach(function(path) {
    store.delete(path);
    delete known[path];
  });
}

// From the database (its paths, and their records in the same order):
// every file that is new or changed in it, into the folder; the folder's
// files that the database lacks are removed. Gives the error of a file
// that could not be made, or null.
function readStored(paths, records, local, known) {
  var remote = {};
  paths.forEach(function(path, index) {
    remote[path] = records[index];
  });
  var made = null;
  Object.keys(remote).sort().forEach(function(path) {
    known[path] = true;
    var here = local[path];
    if (made || (here && here['timestamp'].getTime() === remote[path]['timestamp'].getTime())) return;
    IDBFS.storeLocalEntry(path, remote[path], function(error) {
      if (error) made = error;
    });
  });
  if (made) return made;
  Object.keys(local).sort().reverse().forEach(function(path) {
    if (!remote[path]) {
      IDBFS.removeLocalEntry(path, function() {});
      delete known[path];
    }
  });
  return null;
}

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

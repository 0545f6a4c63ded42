// The web page's own code. It runs the toolset's programs, built from the
// same C++ as on the desktop into two modules (site/toolset.js with
// toolset.wasm, web/toolset_web.cpp: helmed, pcxhelm and helmview; and
// site/helmtool.js with helmtool.wasm), in this tab:
// the editor in the page's canvas on files kept in the browser's IndexedDB,
// pcxhelm, helmview and helmtool on files in memory. Nothing leaves the
// machine: files come in through the file choosers or a drop and go out as
// downloads, or back to the file on disk they came from where the browser
// allows it.
//
// Each run is a fresh instance of the module (web/page-pre.js sets it up):
// the editor mounts STORE, reads it back from IndexedDB, gets the files the
// page places there, and syncs every Save back itself (a Save ends with
// fsync, which waits for IndexedDB and fails when the browser refuses the
// write). Only the editor mounts STORE, and only one editor runs at a
// time, in one tab of the browser (page-files.js), so no two instances
// write the stored folder.
//
// The WebAssembly of the editor, the converter and the viewer is one
// module, fetched and compiled as soon as the page starts, and beside it on
// a first visit the samples, so that nothing waits for the editor to load
// first. helmtool's, a third as large again, is fetched when a PNG sheet is
// first asked for. A compiled module serves every later run of its
// programs.

import {
  anyPlaced, askToKeepStorage, diskFiles, diskHandles, fileNameProblem, forgetRecord, holdStorage,
  holdsStorage, keepDiskHandle, recordOf, storageKept, takeOldRecords, updateRecord, writeToDisk,
} from './page-files.js';
import { fitCanvas, followTouches, watchPixelRatio } from './page-canvas.js';
import { fillKeyList, fillToolbar, loadCommands } from './page-keys.js';

const STORE = '/helmets';
const WORK = '/work'; // the folder of a run in memory
// The samples of samples/ on the site, FROMPCX.DAT made from HELMET.PCX
// by pcxhelm when the site is built, as make run makes it.
const SAMPLES = window.SAMPLE_FILES; // index.html names them
const DEFAULT_FILES = ['HELMETS.DAT', 'FROMPCX.DAT'];
const FILES_KEY = 'helmet-editor-files'; // localStorage: the editor's files (index.html reads it too)
const HELMET_MAGIC = 'kvpcanim';
const PREFERENCES = 'RIDEZIR.DAT';
const NAMES_PATH_OFFSET = 1034;
const NAMES_PATH_BYTES = 32;
const NAMES_FLAG_OFFSET = 1130;
// The most a helmet file can hold that the editor reads: the header, 40
// frame records and 40 frames coded at their longest (4,608 bytes).
const HELMET_FILE_MOST = 10 + 14 * 40 + 40 * 4608;
// The most of any other file: the editor reads 1,131 bytes of RIDEZIR.DAT
// and 960 of the names file.
const OTHER_FILE_MOST = 1 << 20;

const page = {
  editor: null,        // the running editor's instance
  editorFs: null,      // the file system of the editor that ran last
  title: '',           // the editor's window title
  files: [],           // the editor's command line
  viewer: null,        // the running viewer's instance
  converted: null,     // {name, bytes}: the last conversion's result
  memoryOnly: false,   // the browser gave no IndexedDB
  ownsStorage: null,   // this tab holds the stored folder (page-files.js); null: not known yet
  holding: null,       // Promise of ownsStorage
  storageError: null,  // the browser's refusal of the last write of the stored folder
  kept: null,          // whether the browser keeps the storage (storageKept)
  askedToKeep: false,  // the page has asked to keep it (at the first save)
  modified: new Map(), // stored file -> its modification time when last listed
  handles: new Map(),  // stored file -> its file on disk (page-files.js)
  handlesRead: null,   // Promise: the kept ones read back (readDiskHandles)
  toolbarFilled: null, // Promise: the toolbar and the key list made (startToolbar)
  diskError: '',       // why the last save did not reach the file on disk
  viewChosen: false,   // the user picked the file to view
  pickColour: false,   // the toolbar's pick toggle
};

const element = (id) => document.getElementById(id);

// --- running programs ---------------------------------------------------

// The programs' modules: for each, promises of its factory (site/NAME.js)
// and of its compiled WebAssembly; each fetched once, and anew after a
// failed fetch (the network gone). index.html starts the fetch and compile
// of the toolset's.
const modules = new Map();
const moduleOf = (program) => (program === 'helmtool' ? 'helmtool' : 'toolset');
function loadModule(name) {
  if (!modules.has(name)) {
    const early = name === 'toolset' ? window.toolsetWasm : null;
    if (name === 'toolset') window.toolsetWasm = null;
    const loaded = {
      make: import(`./${name}.js`).then((script) => script.default),
      wasm: early || window.compileModule(name),
    };
    Promise.all([loaded.make, loaded.wasm]).catch(() => {
      if (modules.get(name) === loaded) modules.delete(name);
    });
    modules.set(name, loaded);
  }
  return modules.get(name);
}

function showMessage(text) {
  const messages = element('messages');
  messages.textContent += `${text}\n`;
  messages.scrollTop = messages.scrollHeight;
}

// Starts program name with args. settings: as web/page-pre.js describes.
// Gives {instance, ended}: ended resolves with the exit status, or null
// when the run was halted or broke down.
function run(name, args, settings = {}) {
  let finish;
  const ended = new Promise((resolve) => {
    finish = resolve;
  });
  const instance = Object.assign({}, settings, {
    program: name,
    arguments: args,
    thisProgram: name,
    print: (text) => console.log(`${name}: ${text}`),
    printErr: showMessage,
    onExit: (status) => finish(status),
    onAbort: (what) => {
      showMessage(`${name} stopped: ${what}`);
      finish(null);
    },
  });
  // Ends the run where it stands, or keeps it from starting.
  instance.stop = () => {
    instance.stopped = true;
    if (instance.halt) instance.halt();
    finish(null);
  };
  // The instance is made as soon as the factory is there, so that it reads
  // the stored folder back while the WebAssembly may still be compiling.
  const { make, wasm } = loadModule(moduleOf(name));
  const failed = (what) => (error) => {
    showMessage(`${name} could not be ${what}: ${error}`);
    finish(null);
  };
  make
    .then((factory) => {
      instance.instantiateWasm = (imports, receive) => {
        wasm.then((module) => WebAssembly.instantiate(module, imports)
          .then((made) => receive(made, module), failed('started')), failed('loaded'));
        return {};
      };
      return factory(instance);
    })
    .catch(failed('loaded'));
  return { instance, ended };
}

// Runs a program on files in memory: inputs [{name, bytes}] in its folder;
// gives its status and the bytes of each of the outputs it wrote.
async function runInMemory(name, args, inputs, outputs) {
  const { instance, ended } = run(name, args, {
    folder: WORK,
    prepare: (fs) => {
      fs.mkdir(WORK);
      for (const file of inputs) fs.writeFile(`${WORK}/${file.name}`, file.bytes);
    },
  });
  const status = await ended;
  const files = new Map();
  if (status === 0) {
    for (const output of outputs) {
      try {
        files.set(output, instance.FS.readFile(`${WORK}/${output}`));
      } catch (error) {
        // not written: left out
      }
    }
  }
  return { status, files };
}

// A canvas like the one given, in its place: a new run never gets the
// listeners an earlier program left on the old one.
function freshCanvas(id) {
  const old = element(id);
  const canvas = old.cloneNode(false);
  old.replaceWith(canvas);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('mousedown', (event) => {
    canvas.focus();
    if (event.button === 1) event.preventDefault(); // no scrolling by the middle button
  });
  if (canvas.offsetParent !== null) fitCanvas(canvas);
  return canvas;
}

function fitCanvases() {
  for (const id of ['screen', 'viewer-screen']) {
    const canvas = element(id);
    if (canvas.offsetParent !== null) fitCanvas(canvas);
  }
}

// --- the stored folder ----------------------------------------------------

function exists(fs, path) {
  try {
    fs.stat(path);
    return true;
  } catch (error) {
    return false;
  }
}

// Writes a file into the stored folder and notes when, so that a later
// Save shows as one; a file from disk (file.handle) is as it is there.
function place(fs, file) {
  const path = `${STORE}/${file.name}`;
  fs.writeFile(path, file.bytes);
  const placed = fs.stat(path).mtime.getTime();
  updateRecord(file.name, { placed, downloaded: null, onDisk: file.handle ? placed : null });
}

// The files of the stored folder: [{name, mtime, saved}], saved when a
// program has written the file since the page placed it.
function storedFiles(fs = page.editorFs) {
  if (!fs) return [];
  let names;
  try {
    names = fs.readdir(STORE);
  } catch (error) {
    return [];
  }
  const files = [];
  for (const name of names.sort()) {
    if (name === '.' || name === '..') continue;
    const stat = fs.stat(`${STORE}/${name}`);
    if (!fs.isFile(stat.mode)) continue;
    const mtime = stat.mtime.getTime();
    files.push({ name, mtime, saved: recordOf(name).placed !== mtime });
  }
  return files;
}

function storedBytes(name) {
  try {
    return page.editorFs ? page.editorFs.readFile(`${STORE}/${name}`) : null;
  } catch (error) {
    return null;
  }
}

// Writes the stored folder to IndexedDB; gives the browser's refusal, or
// null.
function syncStored(fs = page.editorFs) {
  return new Promise((resolve) => {
    if (!fs || page.memoryOnly) {
      resolve(null);
      return;
    }
    fs.syncfs(false, (error) => resolve(error || null));
  });
}

function isHelmetFile(bytes) {
  return !!bytes && bytes.length >= HELMET_MAGIC.length &&
      String.fromCharCode(...bytes.subarray(0, HELMET_MAGIC.length)) === HELMET_MAGIC;
}

// The samples that make run starts on, fetched from the site: [{name,
// bytes}] of names. The fetches that index.html started on a first visit
// are taken up, once.
function sampleFiles(names) {
  const early = window.sampleFetches || new Map();
  window.sampleFetches = null;
  return Promise.all(names.map(async (name) => {
    const response = await (early.get(name) || fetch(`samples/${name}`));
    if (!response.ok) throw new Error(`samples/${name}: ${response.status}`);
    return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
  }));
}

// On a first visit the samples are fetched while the editor loads (see
// start); the editor's preparation takes them from here.
let earlySamples = null;

// The names file a RIDEZIR.DAT asks for: its path when the names flag is
// set, else ''.
function namesPath(preferences) {
  if (!preferences || preferences.length <= NAMES_FLAG_OFFSET) return '';
  if (preferences[NAMES_FLAG_OFFSET] === 0) return '';
  const field = preferences.subarray(NAMES_PATH_OFFSET, NAMES_PATH_OFFSET + NAMES_PATH_BYTES);
  const end = field.indexOf(0);
  return String.fromCharCode(...field.subarray(0, end < 0 ? field.length : end));
}

// --- the editor ------------------------------------------------------------

// The editor's state on the page's body (data-editor: loading, running,
// ended, other-tab; data-starts: how many times it was started), for the
// style sheet and for anyone watching the page.
function setEditorState(state, text) {
  document.body.dataset.editor = state;
  element('status').textContent = text;
  element('restart').hidden = state !== 'ended';
  for (const button of element('toolbar').querySelectorAll('button')) {
    button.disabled = state !== 'running';
  }
}

function modified() {
  return page.editor !== null && page.title.startsWith('*');
}

// The file the editor has open now, as its title names it first.
function currentFile() {
  const name = page.title.replace(/^\*/, '').split(' - ')[0];
  return page.files.includes(name) ? name : page.files[0];
}

const when = (time) => new Date(time).toLocaleString(undefined, { dateStyle: 'short', timeStyle: 'short' });

// What the Download list says of a stored file beside its name.
function fileNote(file) {
  const record = recordOf(file.name);
  const notes = [];
  if (file.saved) notes.push('saved');
  if (page.handles.has(file.name)) {
    notes.push(record.onDisk === file.mtime ? 'on disk too' : 'not yet on disk');
  }
  if (record.downloaded !== null) {
    notes.push(`downloaded ${when(record.downloaded)}${record.downloaded < file.mtime ? ', saved again since' : ''}`);
  } else if (file.saved) {
    notes.push('never downloaded');
  }
  return notes.join(', ');
}

function refreshFiles() {
  const list = element('files');
  const files = storedFiles();
  list.replaceChildren(...files.map((file) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = file.name;
    button.title = `Download ${file.name}`;
    button.addEventListener('click', () => downloadStored(file.name));
    const note = document.createElement('span');
    note.className = 'note';
    note.textContent = fileNote(file);
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = 'Remove';
    remove.setAttribute('aria-label', `Remove ${file.name}`);
    remove.addEventListener('click', () => removeStored(file.name));
    item.append(button, ' ', note, ' ', remove);
    if (file.saved) item.className = 'saved';
    return item;
  }));
  element('download-saved').disabled = !files.some((file) => file.saved);
  refreshViewChoices(files);
  refreshStorageNote();
}

// What the page tells about its storage: whether the browser keeps it, and
// whether it took the last save.
function refreshStorageNote() {
  const note = element('storage');
  let text;
  if (page.memoryOnly) {
    text = 'This browser gives the page no storage: what you save lasts until the tab is closed. ' +
        'Download what you want to keep.';
  } else if (page.kept === true) {
    text = 'The storage is persistent: the browser keeps these files until you remove them.';
  } else if (page.kept === false) {
    text = 'The browser may clear this storage when space runs short (it has not made it ' +
        'persistent): download the files you want to keep.';
  } else {
    text = 'This browser does not say whether it keeps this storage (the page comes over plain ' +
        'http): download the files you want to keep.';
  }
  if (page.storageError) {
    text = `The browser's storage refused the last save (${page.storageError}): the editor keeps ` +
        'your edits; make room and save again, or download the files. ' + text;
  }
  if (page.diskError) text = `${page.diskError} ${text}`;
  note.textContent = text;
  note.classList.toggle('problem', !!page.storageError || !!page.diskError);
}

// After each title: a Save changes the files' modification times. The
// first save asks the browser to keep the storage; every save of a file
// that came from disk through the File System Access API goes back there.
function noticeSaves() {
  const files = storedFiles();
  const saved = files.filter((file) => page.modified.has(file.name) && page.modified.get(file.name) !== file.mtime);
  page.modified = new Map(files.map((file) => [file.name, file.mtime]));
  if (saved.length === 0) return;
  if (!page.askedToKeep && page.kept !== true && !page.memoryOnly) {
    page.askedToKeep = true;
    askToKeepStorage().then((kept) => {
      page.kept = kept;
      refreshStorageNote();
    });
  }
  readDiskHandles().then(() => {
    for (const file of saved) {
      if (page.handles.has(file.name)) saveToDisk(file);
    }
  });
}

// The files on disk kept for stored files (page-files.js), read back once:
// after the editor's first run has its files, since the editor's first
// screen waits for the stored folder's database, which a second database
// opened beside it slows down.
function readDiskHandles() {
  if (!page.handlesRead) {
    page.handlesRead = diskHandles().then((handles) => {
      for (const [name, handle] of handles) {
        if (!page.handles.has(name)) page.handles.set(name, handle);
      }
      refreshFiles();
    });
  }
  return page.handlesRead;
}

async function saveToDisk(file) {
  const bytes = storedBytes(file.name);
  if (!bytes) return;
  try {
    await writeToDisk(page.handles.get(file.name), bytes);
    updateRecord(file.name, { onDisk: file.mtime });
    page.diskError = '';
  } catch (error) {
    page.diskError = `${file.name} is saved in this browser, but not in the file on disk: ${error.message || error}.`;
  }
  refreshFiles();
}

function onTitle(instance, title) {
  if (instance !== page.editor) return;
  page.title = title;
  document.title = title;
  noticeSaves();
  refreshFiles();
}

function onSync(instance, error) {
  if (instance !== page.editor && page.editor !== null) return;
  page.storageError = error ? `${error.name && error.name !== 'Error' ? `${error.name}: ` : ''}${error.message || error}` : null;
  refreshStorageNote();
}

// Why the editor could not start on files in the stored folder: a
// RIDEZIR.DAT whose names file is not stored; or ''.
function missingNamesFile(fs) {
  if (!exists(fs, `${STORE}/${PREFERENCES}`)) return '';
  const names = namesPath(fs.readFile(`${STORE}/${PREFERENCES}`));
  if (names === '' || exists(fs, `${STORE}/${names}`)) return '';
  return `${PREFERENCES} names the names file ${names}, which is not in this browser's storage: ` +
      `open ${names} (with ${PREFERENCES}), or remove ${PREFERENCES} below.`;
}

const keysGo = () => (document.activeElement === element('screen')
  ? 'The keys go to the editor.'
  : 'The keys go to the page now; Tab to the editor, or use the buttons below it.');

function runningText() {
  const second = page.files.length > 1 ? ` with ${page.files[1]} as the other file` : '';
  return `Editing ${page.files[0]}${second}. ${keysGo()}`;
}

// The stored folder's database, as {database, isNew} (index.html): the one
// index.html opened at the start for the first run, opened anew for a
// later one (a failure to open it is then tried again).
function storedDatabase() {
  const early = window.storedDatabase;
  window.storedDatabase = null;
  return early || window.openStoredDatabase(STORE);
}

function showOtherTab() {
  setEditorState('other-tab', 'The editor is open in another tab of this browser, which ' +
                 'keeps the files. It starts here once that tab is closed.');
  readDiskHandles();
}

// The editor on files (its command line) in the stored folder; placing
// [{name, bytes}] are written there first. Without them, the samples are
// placed where the editor's files are the default ones and missing.
function startEditor(files, placing = null) {
  if (page.ownsStorage === false) {
    showMessage('The editor is open in another tab of this browser; close it there first.');
    return;
  }
  const canvas = freshCanvas('screen');
  canvas.addEventListener('focus', () => {
    if (document.body.dataset.editor === 'running') element('status').textContent = runningText();
  });
  canvas.addEventListener('blur', () => {
    if (document.body.dataset.editor === 'running') element('status').textContent = runningText();
  });
  page.files = files;
  page.title = '';
  page.storageError = null;
  try {
    localStorage.setItem(FILES_KEY, JSON.stringify(files));
  } catch (error) {
    // no local storage: the next visit starts on the default files
  }
  document.body.dataset.starts = String(Number(document.body.dataset.starts || 0) + 1);
  setEditorState('loading', 'Loading the editor\u2026');
  const stored = storedDatabase();
  const { instance, ended } = run('helmed', files, {
    canvas,
    storage: STORE,
    storedDatabase: stored.database,
    storedDatabaseIsNew: stored.isNew,
    folder: STORE,
    onTitle: (title) => onTitle(instance, title),
    onSync: (error) => onSync(instance, error),
    mayWrite: holdsStorage,
    onStorageError: () => {
      page.memoryOnly = true;
    },
    prepare: async (fs) => {
      // The folder has only been read so far: the editor loads while the
      // browser tells whether this tab may write it.
      // Where the toolbar stands beside the canvas (a phone held sideways)
      // it sets the canvas's size: the editor's window takes that size, and
      // its first picture is not redrawn at another a moment later.
      await page.toolbarFilled;
      if (!(await page.holding)) {
        page.editor = null;
        instance.stop();
        showOtherTab();
        return new Promise(() => {});
      }
      takeOldRecords(fs, STORE);
      let adding = placing || [];
      if (!placing && files.join() === DEFAULT_FILES.join()) {
        const missing = SAMPLES.filter((name) => !exists(fs, `${STORE}/${name}`));
        if (missing.length > 0) {
          const early = earlySamples;
          earlySamples = null;
          const made = early ? await early.catch(() => []) : [];
          adding = made.filter((file) => missing.includes(file.name));
          const still = missing.filter((name) => !adding.some((file) => file.name === name));
          if (still.length > 0) adding.push(...await sampleFiles(still));
        }
      }
      for (const file of adding) place(fs, file);
      page.editorFs = fs;
      page.modified = new Map(storedFiles(fs).map((file) => [file.name, file.mtime]));
      const problem = missingNamesFile(fs);
      if (problem) showMessage(problem);
      setEditorState('running', runningText());
      canvas.focus();
      refreshFiles();
      readDiskHandles();
    },
  });
  page.editor = instance;
  ended.then((status) => {
    if (page.editor !== instance) return; // replaced by another run
    page.editor = null;
    page.title = '';
    document.title = 'helmed';
    setEditorState('ended', status === 0
      ? 'The editor has ended.'
      : 'The editor has stopped; its message is below. Open other files, or remove a stored ' +
        'file that keeps it from starting.');
    refreshFiles();
    readDiskHandles();
  });
}

// Ends the running editor before another takes its place; asks first when
// it has unsaved changes. False when the user keeps it.
function stopEditor(question) {
  if (page.editor === null) return true;
  if (modified() && !window.confirm(question)) return false;
  const editor = page.editor;
  page.editor = null;
  editor.stop();
  return true;
}

// A key for the editor from the page's buttons, as typed.
function sendKey(key) {
  if (page.editor && page.editor._page_key) page.editor._page_key(key);
}

// --- the controls ----------------------------------------------------------

function download(name, bytes) {
  if (!bytes) return;
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function downloadStored(name) {
  const bytes = storedBytes(name);
  if (!bytes) return;
  download(name, bytes);
  updateRecord(name, { downloaded: Date.now() });
  refreshFiles();
}

// Takes a stored file out of the browser's storage, after asking; the
// editor starts again when it had the file open.
async function removeStored(name) {
  const file = storedFiles().find((entry) => entry.name === name);
  if (!file) return;
  const record = recordOf(name);
  const kept = record.onDisk === file.mtime || (record.downloaded !== null && record.downloaded >= file.mtime);
  const question = file.saved && !kept
    ? `${name} has saved changes that were never downloaded. Remove it from this browser's storage all the same?`
    : `Remove ${name} from this browser's storage?`;
  if (!window.confirm(question)) return;
  const editing = page.files.includes(name);
  if (editing && !stopEditor('The editor has unsaved changes. Discard them and remove the file?')) return;
  const fs = page.editorFs;
  try {
    fs.unlink(`${STORE}/${name}`);
  } catch (error) {
    showMessage(`Remove: ${name} could not be removed: ${error.message || error}.`);
    return;
  }
  const refused = await syncStored(fs);
  if (refused) showMessage(`Remove: the browser's storage refused the change: ${refused.message || refused}.`);
  forgetRecord(name);
  page.handles.delete(name);
  keepDiskHandle(name, null);
  if (editing) {
    startEditor(DEFAULT_FILES);
  } else {
    if (page.editor === null && document.body.dataset.editor === 'ended') startEditor(page.files);
    refreshFiles();
  }
}

// Asks before files opened or converted replace stored ones with saved
// changes; false when the user keeps them.
function mayReplace(names) {
  const stored = storedFiles();
  for (const name of names) {
    const there = stored.find((entry) => entry.name === name);
    if (there && there.saved &&
        !window.confirm(`${name} in this browser's storage has saved changes. Replace it ` +
                        'with the file you opened? (Download it first to keep both.)')) {
      return false;
    }
  }
  return true;
}

// Open: one or two helmet files, RIDEZIR.DAT and the names file it names,
// into the stored folder, and the editor on the helmet files. chosen:
// [{name, file, handle}], the file a Blob, the handle the file on disk
// where the browser gave one.
async function openFiles(chosen) {
  if (chosen.length === 0) return;
  const problems = [];
  for (const entry of chosen) {
    const problem = fileNameProblem(entry.name);
    if (problem) problems.push(`"${entry.name}" cannot be stored: it has ${problem}`);
  }
  // Sizes are checked before a file is read whole: only its first bytes
  // tell a helmet file.
  const bytes = (count) => count.toLocaleString('en');
  for (const entry of chosen) {
    const head = new Uint8Array(await entry.file.slice(0, HELMET_MAGIC.length).arrayBuffer());
    if (isHelmetFile(head) && entry.file.size > HELMET_FILE_MOST) {
      problems.push(`${entry.name} is ${bytes(entry.file.size)} bytes, larger than a helmet file can be ` +
                    `(${bytes(HELMET_FILE_MOST)} bytes at most)`);
    } else if (entry.file.size > OTHER_FILE_MOST) {
      problems.push(`${entry.name} is ${bytes(entry.file.size)} bytes, larger than any file the editor reads`);
    }
  }
  if (problems.length > 0) {
    for (const problem of problems) showMessage(`Open: ${problem}.`);
    return;
  }
  const read = await Promise.all(chosen.map(async (entry) => ({
    name: entry.name,
    handle: entry.handle || null,
    bytes: new Uint8Array(await entry.file.arrayBuffer()),
  })));
  const preferences = read.find((file) => file.name.toUpperCase() === PREFERENCES) || null;
  const helmets = read.filter((file) => file !== preferences && isHelmetFile(file.bytes))
                      .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const others = read.filter((file) => file !== preferences && !helmets.includes(file));
  const storedPreferences = exists(page.editorFs, `${STORE}/${PREFERENCES}`) ? storedBytes(PREFERENCES) : null;
  const names = namesPath(preferences ? preferences.bytes : storedPreferences);
  let namesFile = null;
  for (const file of others) {
    if (names !== '' && file.name.toUpperCase() === names.toUpperCase()) {
      namesFile = { name: names, bytes: file.bytes, handle: file.handle };
    } else {
      problems.push(`${file.name} is no helmet file (those begin with "${HELMET_MAGIC}"), ` +
                    `no ${PREFERENCES} and not the names file that ${PREFERENCES} names` +
                    (names !== '' ? ` (${names})` : ''));
    }
  }
  if (helmets.length > 2) problems.push('the editor takes one or two helmet files');
  if (names.includes('/')) problems.push(`${PREFERENCES} names ${names}, a file in another folder`);
  else if (fileNameProblem(names) === '' && preferences && !namesFile && !exists(page.editorFs, `${STORE}/${names}`)) {
    problems.push(`${PREFERENCES} names the names file ${names}, which the editor needs: open ${names} ` +
                  `together with ${PREFERENCES}`);
  }
  if (problems.length > 0) {
    for (const problem of problems) showMessage(`Open: ${problem}.`);
    return;
  }
  const placing = [...helmets, preferences, namesFile].filter((file) => file !== null);
  if (!mayReplace(placing.map((file) => file.name))) return;
  if (!stopEditor('The editor has unsaved changes. Discard them and open the files?')) return;
  for (const file of placing) {
    page.handles.delete(file.name);
    if (file.handle) page.handles.set(file.name, file.handle);
    keepDiskHandle(file.name, file.handle);
  }
  startEditor(helmets.length > 0 ? helmets.map((file) => file.name) : page.files, placing);
}

// Open through the File System Access API: the files on disk that saves go
// back to.
async function openFromDisk() {
  let handles;
  try {
    handles = await window.showOpenFilePicker({ multiple: true });
  } catch (error) {
    if (error.name !== 'AbortError') showMessage(`Open: ${error.message || error}.`);
    return;
  }
  const chosen = await Promise.all(handles.map(async (handle) => ({
    name: handle.name,
    file: await handle.getFile(),
    handle,
  })));
  // The browser asks for the right to write back now, while the user is
  // choosing; where it wants a click for that, it asks at the first save.
  for (const { handle } of chosen) handle.requestPermission({ mode: 'readwrite' }).catch(() => {});
  openFiles(chosen);
}

// Convert a PCX: pcxhelm in memory; the result offered for download and
// as the editor's second file.
async function convertPcx(file) {
  const pcx = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  let output = `${pcx.name.replace(/\.[^.]*$/, '')}.DAT`;
  if (output === pcx.name) output = `${pcx.name}.DAT`;
  const converted = element('converted');
  converted.hidden = false;
  if (fileNameProblem(output)) {
    converted.textContent = `${pcx.name} cannot be converted here: its helmet file would have ${fileNameProblem(output)}.`;
    return;
  }
  converted.textContent = `Converting ${pcx.name}\u2026`;
  const { status, files } = await runInMemory('pcxhelm', [pcx.name, output], [pcx], [output]);
  if (status !== 0 || !files.has(output)) {
    page.converted = null;
    converted.textContent = `${pcx.name} was not converted; pcxhelm says why under the editor.`;
    refreshViewChoices(storedFiles());
    return;
  }
  page.converted = { name: output, bytes: files.get(output) };
  const save = document.createElement('button');
  save.type = 'button';
  save.textContent = `Download ${output}`;
  save.addEventListener('click', () => download(output, page.converted.bytes));
  const open = document.createElement('button');
  open.type = 'button';
  open.id = 'open-converted';
  open.textContent = 'Open as the second file';
  open.addEventListener('click', () => {
    const first = currentFile() || DEFAULT_FILES[0];
    if (first === output) {
      showMessage(`Open: ${output} is the file being edited.`);
      return;
    }
    if (!mayReplace([output])) return;
    if (!stopEditor('The editor has unsaved changes. Discard them and open the converted file?')) return;
    page.handles.delete(output);
    keepDiskHandle(output, null);
    startEditor([first, output], [page.converted]);
  });
  converted.replaceChildren(`${pcx.name} became ${output}: `, save, ' ', open);
  refreshViewChoices(storedFiles());
}

function refreshViewChoices(files) {
  const select = element('view-file');
  const options = files.filter((file) => isHelmetFile(storedBytes(file.name)))
                      .map((file) => ({ value: `stored:${file.name}`, label: file.name }));
  if (page.converted) {
    options.push({ value: 'converted', label: `${page.converted.name} (converted)` });
  }
  // The file being edited, until the user picks another.
  const chosen = page.viewChosen ? select.value : `stored:${currentFile()}`;
  select.replaceChildren(...options.map((option) => {
    const item = document.createElement('option');
    item.value = option.value;
    item.textContent = option.label;
    return item;
  }));
  if (options.some((option) => option.value === chosen)) select.value = chosen;
  element('view').disabled = options.length === 0;
  element('sheet').disabled = options.length === 0;
}

function viewChoice() {
  const value = element('view-file').value;
  if (value === 'converted') return page.converted;
  if (value.startsWith('stored:')) {
    const name = value.slice('stored:'.length);
    return { name, bytes: storedBytes(name) };
  }
  return null;
}

function closeViewer() {
  if (page.viewer) page.viewer.stop();
  page.viewer = null;
  element('viewer').hidden = true;
}

function viewSheets() {
  const file = viewChoice();
  if (!file || !file.bytes) return;
  closeViewer();
  const section = element('viewer');
  section.hidden = false;
  const canvas = freshCanvas('viewer-screen');
  const { instance, ended } = run('helmview', [file.name], {
    canvas,
    folder: WORK,
    onTitle: () => {},
    prepare: (fs) => {
      fs.mkdir(WORK);
      fs.writeFile(`${WORK}/${file.name}`, file.bytes);
      canvas.focus();
    },
  });
  page.viewer = instance;
  section.scrollIntoView({ block: 'nearest' });
  ended.then(() => {
    if (page.viewer !== instance) return;
    page.viewer = null;
    section.hidden = true;
  });
}

// All 40 helmets in one PNG picture, as helmtool export --sheet makes it.
async function downloadSheet() {
  const file = viewChoice();
  if (!file || !file.bytes) return;
  const sheet = `${file.name.replace(/\.[^.]*$/, '')}-sheet.png`;
  const { files } = await runInMemory('helmtool', ['export', file.name, 'pictures', '--sheet', sheet],
                                      [file], [sheet]);
  if (files.has(sheet)) download(sheet, files.get(sheet));
}

// --- wiring ------------------------------------------------------------------

function savedFiles() {
  return storedFiles().filter((file) => file.saved);
}

// The files the editor had open last time, when they are names the page
// can store; else the default ones.
function keptFiles() {
  try {
    const kept = JSON.parse(localStorage.getItem(FILES_KEY));
    if (Array.isArray(kept) && kept.length >= 1 && kept.length <= 2 &&
        kept.every((name) => fileNameProblem(name) === '') && new Set(kept).size === kept.length) {
      return kept;
    }
  } catch (error) {
    // the default files
  }
  return DEFAULT_FILES;
}

function startToolbar() {
  // A press on a button of the toolbar keeps the focus where it was, so
  // that the keys go on reaching the editor.
  element('toolbar').addEventListener('mousedown', (event) => event.preventDefault());
  const pick = element('pick');
  pick.addEventListener('click', () => {
    page.pickColour = !page.pickColour;
    pick.setAttribute('aria-pressed', String(page.pickColour));
  });
  followTouches(element('screen-box'), () => page.pickColour);
  page.toolbarFilled = loadCommands().then((loaded) => {
    if (!loaded) {
      element('key-list').textContent = 'The list of keys is missing from this build of the page.';
      return;
    }
    fillToolbar(element('toolbar'), loaded.commands, sendKey);
    fillKeyList(element('key-list'), loaded.commands, loaded.pointer);
    setEditorState(document.body.dataset.editor || 'loading', element('status').textContent);
    // The canvases fitted anew (fitCanvases), and a program that runs
    // already told of its canvas's new size: SDL reads it on a resize.
    window.dispatchEvent(new Event('resize'));
  });
}

function start() {
  const files = keptFiles();
  // The programs (index.html has their WebAssembly on its way already),
  // and beside them on a first visit the samples.
  if (window.location.protocol !== 'file:') {
    loadModule('toolset');
    if (files.join() === DEFAULT_FILES.join() && !anyPlaced()) earlySamples = sampleFiles(SAMPLES);
  }

  // Before any program's own listener: SDL reads the canvas's new size in
  // its handler.
  window.addEventListener('resize', fitCanvases);
  watchPixelRatio(() => {
    // SDL takes a new pixel ratio from a resize of the window.
    window.dispatchEvent(new Event('resize'));
  });
  startToolbar();
  const openInput = element('open-files');
  openInput.addEventListener('change', (event) => {
    openFiles([...event.target.files].map((file) => ({ name: file.name, file })));
    event.target.value = '';
  });
  if (diskFiles) {
    element('disk').hidden = false;
    element('open-disk').addEventListener('click', openFromDisk);
  }
  element('pcx-file').addEventListener('change', (event) => {
    if (event.target.files.length > 0) convertPcx(event.target.files[0]);
    event.target.value = '';
  });
  element('download-saved').addEventListener('click', () => {
    for (const file of savedFiles()) downloadStored(file.name);
  });
  element('view-file').addEventListener('change', () => {
    page.viewChosen = true;
  });
  element('view').addEventListener('click', viewSheets);
  element('sheet').addEventListener('click', downloadSheet);
  element('close-viewer').addEventListener('click', closeViewer);
  // The key the viewer waits for, for those without a keyboard.
  element('next-sheet').addEventListener('click', () => {
    if (page.viewer && page.viewer._page_key) page.viewer._page_key(32);
  });
  element('restart').addEventListener('click', () => startEditor(page.files));

  // Dropped files: a PCX picture is converted, anything else opened; where
  // the browser gives the files on disk, saves go back to them.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const dropped = [...event.dataTransfer.files];
    if (dropped.length === 1 && /\.pcx$/i.test(dropped[0].name)) {
      convertPcx(dropped[0]);
      return;
    }
    if (dropped.length === 0) return;
    const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
    const handles = items.length === dropped.length && diskFiles && items[0].getAsFileSystemHandle
      ? Promise.all(items.map((item) => item.getAsFileSystemHandle().catch(() => null)))
      : Promise.resolve(dropped.map(() => null));
    handles.then((found) => openFiles(dropped.map((file, index) => ({
      name: file.name,
      file,
      handle: found[index] && found[index].kind === 'file' ? found[index] : null,
    }))));
  });

  // The browser asks before the tab goes while the editor has unsaved
  // changes (its title begins with '*'), or the browser's storage refused
  // the last write of the stored files (a save's last step may be refused
  // after the editor was told that its file was written).
  window.addEventListener('beforeunload', (event) => {
    if (!modified() && !page.storageError) return;
    event.preventDefault();
    event.returnValue = '';
  });

  refreshViewChoices([]);
  if (window.location.protocol === 'file:') {
    setEditorState('ended', 'The page must come from a web server to run the programs: ' +
                   'make web-serve serves it, or put build-web/site on any web server.');
    return;
  }
  storageKept().then((kept) => {
    page.kept = kept;
    refreshStorageNote();
  });
  page.holding = holdStorage(() => {
    page.ownsStorage = true;
    page.holding = Promise.resolve(true);
    startEditor(files);
  }, () => {
    page.ownsStorage = false;
    showMessage('Another tab of this browser has taken the stored files: this one saves nothing more. ' +
                'Download what you want to keep, and edit in the other tab.');
  }).then((held) => {
    page.ownsStorage = held;
    return held;
  });
  startEditor(files);
  startOffline();
}

// The service worker keeps the page's files (sw.js), so that after one
// visit the page opens without a network; it is registered once the editor
// has its first screen, so as not to slow it down.
function startOffline() {
  if (!('serviceWorker' in navigator)) return;
  const register = () => {
    navigator.serviceWorker.register('sw.js').then((registration) => {
      // A worker beside the one that runs this tab (the first has none)
      // is a new version of the page.
      const newer = () => {
        if (navigator.serviceWorker.controller && (registration.installing || registration.waiting)) {
          element('update').hidden = false;
        }
      };
      registration.addEventListener('updatefound', newer);
      newer();
    }, (error) => console.log(`no offline copy: ${error.message || error}`));
  };
  if (document.readyState === 'complete') setTimeout(register, 1000);
  else window.addEventListener('load', () => setTimeout(register, 1000), { once: true });
}

start();

// The web page's own code. It runs the toolset's programs, built from the
// same C++ as on the desktop (site/NAME.js with NAME.wasm), in this tab:
// the editor in the page's canvas on files kept in the browser's IndexedDB,
// pcxhelm, helmview and helmtool on files in memory. Nothing leaves the
// machine: files come in through the file choosers or a drop and go out as
// downloads.
//
// Each run is a fresh instance of its program (web/page-pre.js sets it up):
// the editor mounts STORE, reads it back from IndexedDB, gets the files the
// page places there, and syncs every Save back itself (a Save ends with
// fsync). Only the editor mounts STORE, and only one editor runs at a
// time, so no two instances write the stored folder.

import { COMMANDS, POINTER_ACTIONS } from './commands.js';

const STORE = '/helmets';
const PLACED = `${STORE}/.placed`; // JSON: name -> time the page placed the file
const WORK = '/work';              // the folder of a run in memory
const SAMPLES = ['HELMETS.DAT', 'HELMET.PCX', 'RIDEZIR.DAT', 'DRIVERS.DAT'];
const CONVERTED_SAMPLE = 'FROMPCX.DAT';
const DEFAULT_FILES = ['HELMETS.DAT', CONVERTED_SAMPLE];
const FILES_KEY = 'helmet-editor-files'; // localStorage: the editor's files
const HELMET_MAGIC = 'kvpcanim';
const PREFERENCES = 'RIDEZIR.DAT';
const NAMES_PATH_OFFSET = 1034;
const NAMES_PATH_BYTES = 32;

const page = {
  editor: null,      // the running editor's instance
  editorFs: null,    // the file system of the editor that ran last
  title: '',         // the editor's window title
  files: [],         // the editor's command line
  viewer: null,      // the running viewer's instance
  converted: null,   // {name, bytes}: the last conversion's result
  memoryOnly: false, // the browser gave no IndexedDB
  ownsStorage: false, // this tab holds the stored folder (see start)
};

const element = (id) => document.getElementById(id);

// --- running programs ---------------------------------------------------

const factories = new Map();
function factory(name) {
  if (!factories.has(name)) {
    factories.set(name, import(`./${name}.js`).then((module) => module.default));
  }
  return factories.get(name);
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
  factory(name)
    .then((make) => make(instance))
    .catch((error) => {
      showMessage(`${name} could not be loaded: ${error}`);
      finish(null);
    });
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

// Sizes a canvas as the largest 4:3 box that fits beside the controls and
// the window's height, its width a multiple of 16 CSS pixels. SDL makes
// its drawing buffer the box's whole CSS pixels times the screen's pixel
// ratio; at 16 that is exactly 4:3 and whole at the usual ratios (1, 1.25,
// 1.5, 1.75, 2, 3), so that the window driver's picture fills the buffer
// and the browser shows its pixels one for one.
const STATUS_ROOM = 64; // CSS pixels below the editor's canvas for its status line
function fitCanvas(canvas) {
  const top = canvas.getBoundingClientRect().top + window.scrollY;
  const room = Math.min(canvas.parentElement.clientWidth,
                        (window.innerHeight - Math.min(top, window.innerHeight / 2) - STATUS_ROOM) * 4 / 3);
  const width = Math.max(320, 16 * Math.floor(room / 16));
  canvas.style.width = `${width}px`;
  canvas.style.height = `${(width * 3) / 4}px`;
}

function fitCanvases() {
  for (const id of ['screen', 'viewer-screen']) {
    const canvas = element(id);
    if (canvas.offsetParent !== null) fitCanvas(canvas);
  }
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

// --- the stored folder ----------------------------------------------------

function exists(fs, path) {
  try {
    fs.stat(path);
    return true;
  } catch (error) {
    return false;
  }
}

function readPlaced(fs) {
  try {
    return JSON.parse(fs.readFile(PLACED, { encoding: 'utf8' }));
  } catch (error) {
    return {};
  }
}

// Writes a file into the stored folder and notes when, so that a later
// Save shows as one.
function place(fs, placed, file) {
  const path = `${STORE}/${file.name}`;
  fs.writeFile(path, file.bytes);
  placed[file.name] = fs.stat(path).mtime.getTime();
}

// The files of the stored folder: [{name, saved}], saved when a program
// has written the file since the page placed it.
function storedFiles(fs) {
  if (!fs) return [];
  const placed = readPlaced(fs);
  const files = [];
  for (const name of fs.readdir(STORE).sort()) {
    if (name.startsWith('.')) continue;
    const stat = fs.stat(`${STORE}/${name}`);
    if (!fs.isFile(stat.mode)) continue;
    files.push({ name, saved: placed[name] !== stat.mtime.getTime() });
  }
  return files;
}

function storedBytes(name) {
  return page.editorFs ? page.editorFs.readFile(`${STORE}/${name}`) : null;
}

function isHelmetFile(bytes) {
  return !!bytes && bytes.length >= HELMET_MAGIC.length &&
      String.fromCharCode(...bytes.subarray(0, HELMET_MAGIC.length)) === HELMET_MAGIC;
}

// The samples that make run starts on, fetched from the site; the
// converted one made here by pcxhelm, as make run makes it.
async function sampleFiles(names) {
  const wanted = new Set(names);
  if (wanted.has(CONVERTED_SAMPLE)) wanted.add('HELMET.PCX');
  const files = [];
  for (const name of SAMPLES.filter((sample) => wanted.has(sample))) {
    const response = await fetch(`samples/${name}`);
    if (!response.ok) throw new Error(`samples/${name}: ${response.status}`);
    files.push({ name, bytes: new Uint8Array(await response.arrayBuffer()) });
  }
  if (wanted.has(CONVERTED_SAMPLE)) {
    const pcx = files.find((file) => file.name === 'HELMET.PCX');
    const { files: made } = await runInMemory('pcxhelm', ['HELMET.PCX', CONVERTED_SAMPLE],
                                              [pcx], [CONVERTED_SAMPLE]);
    if (made.has(CONVERTED_SAMPLE)) {
      files.push({ name: CONVERTED_SAMPLE, bytes: made.get(CONVERTED_SAMPLE) });
    }
  }
  return files.filter((file) => names.includes(file.name));
}

// --- the editor ------------------------------------------------------------

function setEditorState(state, text) {
  document.body.dataset.editor = state;
  element('status').textContent = text;
  element('restart').hidden = state !== 'ended';
}

function modified() {
  return page.editor !== null && page.title.startsWith('*');
}

function refreshFiles() {
  const list = element('files');
  const files = storedFiles(page.editorFs);
  list.replaceChildren(...files.map((file) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = file.name;
    button.title = `Download ${file.name}`;
    button.addEventListener('click', () => download(file.name, storedBytes(file.name)));
    item.append(button);
    if (file.saved) {
      item.className = 'saved';
      item.append(' saved');
    }
    return item;
  }));
  element('download-saved').disabled = !files.some((file) => file.saved);
  refreshViewChoices(files);
}

function onTitle(instance, title) {
  if (instance !== page.editor) return;
  page.title = title;
  document.title = title;
  refreshFiles();
}

// The editor on files (its command line) in the stored folder; placing
// [{name, bytes}] are written there first. Without them, the samples are
// placed where the editor's files are the default ones and missing.
function startEditor(files, placing = null) {
  if (!page.ownsStorage) {
    showMessage('The editor is open in another tab of this browser; close it there first.');
    return;
  }
  const canvas = freshCanvas('screen');
  page.files = files;
  page.title = '';
  try {
    localStorage.setItem(FILES_KEY, JSON.stringify(files));
  } catch (error) {
    // no local storage: the next visit starts on the default files
  }
  setEditorState('loading', 'Loading the editor\u2026');
  const { instance, ended } = run('helmed', files, {
    canvas,
    storage: STORE,
    folder: STORE,
    onTitle: (title) => onTitle(instance, title),
    onStorageError: () => {
      page.memoryOnly = true;
      showMessage('This browser gives the page no storage: what you save lasts until the tab ' +
                  'is closed. Download what you want to keep.');
    },
    prepare: async (fs) => {
      const placed = readPlaced(fs);
      let adding = placing || [];
      if (!placing && files.join() === DEFAULT_FILES.join()) {
        const missing = [...SAMPLES, CONVERTED_SAMPLE].filter((name) => !exists(fs, `${STORE}/${name}`));
        if (missing.length > 0) adding = await sampleFiles(missing);
      }
      for (const file of adding) place(fs, placed, file);
      fs.writeFile(PLACED, JSON.stringify(placed));
      page.editorFs = fs;
      const second = files.length > 1 ? ` with ${files[1]} as the other file` : '';
      setEditorState('running', `Editing ${files[0]}${second}. Click the picture to give it the keys.`);
      canvas.focus();
    },
  });
  page.editor = instance;
  ended.then((status) => {
    if (page.editor !== instance) return; // replaced by another run
    page.editor = null;
    page.title = '';
    document.title = 'helmed';
    setEditorState('ended', status === 0 ? 'The editor has ended.' : 'The editor has stopped.');
    refreshFiles();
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

async function readChosen(fileList) {
  return Promise.all([...fileList].map(async (file) => ({
    name: file.name,
    bytes: new Uint8Array(await file.arrayBuffer()),
  })));
}

// The names file's path that a RIDEZIR.DAT holds, or ''.
function namesPath(preferences) {
  if (!preferences || preferences.length < NAMES_PATH_OFFSET + NAMES_PATH_BYTES) return '';
  const field = preferences.subarray(NAMES_PATH_OFFSET, NAMES_PATH_OFFSET + NAMES_PATH_BYTES);
  const end = field.indexOf(0);
  return String.fromCharCode(...field.subarray(0, end < 0 ? field.length : end));
}

// Open: one or two helmet files, RIDEZIR.DAT and the names file it names,
// into the stored folder, and the editor on the helmet files.
async function openFiles(fileList) {
  const chosen = await readChosen(fileList);
  if (chosen.length === 0) return;
  const preferences = chosen.find((file) => file.name.toUpperCase() === PREFERENCES) || null;
  const helmets = chosen.filter((file) => file !== preferences && isHelmetFile(file.bytes))
                      .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const others = chosen.filter((file) => file !== preferences && !helmets.includes(file));
  const storedPreferences = exists(page.editorFs, `${STORE}/${PREFERENCES}`) ? storedBytes(PREFERENCES) : null;
  const names = namesPath(preferences ? preferences.bytes : storedPreferences);
  const problems = [];
  let namesFile = null;
  for (const file of others) {
    if (names !== '' && file.name.toUpperCase() === names.toUpperCase()) {
      namesFile = { name: names, bytes: file.bytes };
    } else {
      problems.push(`${file.name} is no helmet file (those begin with "${HELMET_MAGIC}"), ` +
                    `no ${PREFERENCES} and not the names file that ${PREFERENCES} names` +
                    (names !== '' ? ` (${names})` : ''));
    }
  }
  if (helmets.length > 2) problems.push('the editor takes one or two helmet files');
  if (names.includes('/')) problems.push(`${PREFERENCES} names ${names}, a file in another folder`);
  if (problems.length > 0) {
    for (const problem of problems) showMessage(`Open: ${problem}.`);
    return;
  }
  const placing = [...helmets, preferences, namesFile].filter((file) => file !== null);
  const stored = storedFiles(page.editorFs);
  for (const file of placing) {
    const there = stored.find((entry) => entry.name === file.name);
    if (there && there.saved &&
        !window.confirm(`${file.name} in this browser's storage has saved changes. Replace it ` +
                        'with the file you opened? (Download it first to keep both.)')) {
      return;
    }
  }
  if (!stopEditor('The editor has unsaved changes. Discard them and open the files?')) return;
  startEditor(helmets.length > 0 ? helmets.map((file) => file.name) : page.files, placing);
}

// Convert a PCX: pcxhelm in memory; the result offered for download and
// as the editor's second file.
async function convertPcx(file) {
  const [pcx] = await readChosen([file]);
  let output = `${pcx.name.replace(/\.[^.]*$/, '')}.DAT`;
  if (output === pcx.name) output = `${pcx.name}.DAT`;
  const converted = element('converted');
  converted.hidden = false;
  converted.textContent = `Converting ${pcx.name}\u2026`;
  const { status, files } = await runInMemory('pcxhelm', [pcx.name, output], [pcx], [output]);
  if (status !== 0 || !files.has(output)) {
    page.converted = null;
    converted.textContent = `${pcx.name} was not converted; pcxhelm says why under the editor.`;
    refreshViewChoices(storedFiles(page.editorFs));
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
    const first = page.files[0] || DEFAULT_FILES[0];
    if (first === output) {
      showMessage(`Open: ${output} is the file being edited.`);
      return;
    }
    if (!stopEditor('The editor has unsaved changes. Discard them and open the converted file?')) return;
    startEditor([first, output], [page.converted]);
  });
  converted.replaceChildren(`${pcx.name} became ${output}: `, save, ' ', open);
  refreshViewChoices(storedFiles(page.editorFs));
}

function refreshViewChoices(files) {
  const select = element('view-file');
  const chosen = select.value;
  const options = files.filter((file) => isHelmetFile(storedBytes(file.name)))
                      .map((file) => ({ value: `stored:${file.name}`, label: file.name }));
  if (page.converted) {
    options.push({ value: 'converted', label: `${page.converted.name} (converted)` });
  }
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

// The footer's list of keys and mouse actions, from the editor's command
// table (commands.js).
function showKeyList() {
  const list = element('key-list');
  list.textContent = 'Keys as on the desktop: ';
  COMMANDS.forEach((command, index) => {
    command.keys.forEach((key, k) => {
      if (k > 0) list.append(' or ');
      const kbd = document.createElement('kbd');
      kbd.textContent = key;
      list.append(kbd);
    });
    const name = command.name.charAt(0).toLowerCase() + command.name.slice(1);
    list.append(` ${name}${index + 1 < COMMANDS.length ? ', ' : '. '}`);
  });
  list.append(`Mouse: ${POINTER_ACTIONS.map((action) => action.help).join('; ')}.`);
}

function savedFiles() {
  return storedFiles(page.editorFs).filter((file) => file.saved);
}

function start() {
  showKeyList();
  // Before any program's own listener: SDL reads the canvas's new size in
  // its handler.
  window.addEventListener('resize', fitCanvases);
  element('open-files').addEventListener('change', (event) => {
    openFiles(event.target.files);
    event.target.value = '';
  });
  element('pcx-file').addEventListener('change', (event) => {
    if (event.target.files.length > 0) convertPcx(event.target.files[0]);
    event.target.value = '';
  });
  element('download-saved').addEventListener('click', () => {
    for (const file of savedFiles()) download(file.name, storedBytes(file.name));
  });
  element('view').addEventListener('click', viewSheets);
  element('sheet').addEventListener('click', downloadSheet);
  element('close-viewer').addEventListener('click', closeViewer);
  element('restart').addEventListener('click', () => startEditor(page.files));

  // Dropped files: a PCX picture is converted, anything else opened.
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
    } else if (dropped.length > 0) {
      openFiles(dropped);
    }
  });

  // The browser asks before the tab goes while the editor has unsaved
  // changes (its title begins with '*').
  window.addEventListener('beforeunload', (event) => {
    if (!modified()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  let files = DEFAULT_FILES;
  try {
    const kept = JSON.parse(localStorage.getItem(FILES_KEY));
    if (Array.isArray(kept) && kept.length >= 1 && kept.length <= 2) files = kept;
  } catch (error) {
    // the default files
  }
  refreshViewChoices([]);
  if (window.location.protocol === 'file:') {
    setEditorState('ended', 'The page must come from a web server to run the programs: ' +
                   'make web-serve serves it, or put build-web/site on any web server.');
    return;
  }
  // One tab at a time keeps the stored folder: a second editor would write
  // its own older copy of it over the first one's saves. The lock is held
  // for the tab's life.
  if (navigator.locks) {
    navigator.locks.request('helmet-editor-storage', { ifAvailable: true }, (lock) => {
      if (!lock) {
        setEditorState('other-tab', 'The editor is open in another tab of this browser, which ' +
                       'keeps the files. Close that tab, then reload this one.');
        return null;
      }
      page.ownsStorage = true;
      startEditor(files);
      return new Promise(() => {});
    });
  } else {
    page.ownsStorage = true;
    startEditor(files);
  }
}

start();

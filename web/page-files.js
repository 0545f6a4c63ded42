// What the web page keeps about its files besides the files themselves,
// and who may write them:
//   - the records of the stored files (when the page placed each one, when
//     it was last downloaded, when it last went back to the file on disk),
//     in localStorage, apart from the files, so that no file of the user's
//     can be taken for a record or a record for a file;
//   - the names the page accepts for a file;
//   - the one-tab rule: only one tab of the browser writes the stored
//     folder, or a tab that read it earlier would write its older copy over
//     the other's saves;
//   - the files on disk that saves go back to (the File System Access API,
//     where the browser has it), as handles kept in IndexedDB;
//   - whether the browser keeps the storage when space runs short.

const RECORDS_KEY = 'helmet-editor-records'; // localStorage: name -> record
const OWNER_KEY = 'helmet-editor-owner';     // localStorage: the tab that holds the files
const LOCK_NAME = 'helmet-editor-storage';   // Web Locks, and the channel without them
const HANDLES_DATABASE = 'helmet-editor-page';
const HANDLES_STORE = 'disk-files';
const ASK_MS = 200;                          // how long a tab waits for the holder's answer

// --- records ---------------------------------------------------------------

// name -> { placed, downloaded, onDisk }: the stored file's modification
// time when the page placed it (a later one is a save), the time it was
// last downloaded, and the modification time of the version last written
// to the file on disk; each a number of milliseconds or null.
let records = null;

function loadRecords() {
  records = {};
  try {
    const kept = JSON.parse(localStorage.getItem(RECORDS_KEY));
    if (kept && typeof kept === 'object' && !Array.isArray(kept)) {
      for (const [name, record] of Object.entries(kept)) {
        if (!fileNameProblem(name) && record && typeof record === 'object') {
          records[name] = {
            placed: Number.isFinite(record.placed) ? record.placed : null,
            downloaded: Number.isFinite(record.downloaded) ? record.downloaded : null,
            onDisk: Number.isFinite(record.onDisk) ? record.onDisk : null,
          };
        }
      }
    }
  } catch (error) {
    // none kept, or no local storage: the records last for the tab's life
  }
}

function saveRecords() {
  try {
    localStorage.setItem(RECORDS_KEY, JSON.stringify(records));
  } catch (error) {
    // no local storage: the records last for the tab's life
  }
}

export function recordOf(name) {
  if (records === null) loadRecords();
  return records[name] || { placed: null, downloaded: null, onDisk: null };
}

export function updateRecord(name, changes) {
  if (records === null) loadRecords();
  records[name] = Object.assign({}, recordOf(name), changes);
  saveRecords();
}

export function forgetRecord(name) {
  if (records === null) loadRecords();
  delete records[name];
  saveRecords();
}

// Whether the records know of any placed file: false on a first visit.
export function anyPlaced() {
  if (records === null) loadRecords();
  return Object.values(records).some((record) => record.placed !== null);
}

// The page's records of earlier versions lay in the stored folder itself,
// as the file .placed (name -> time placed): taken over once and removed.
export function takeOldRecords(fs, folder) {
  const path = `${folder}/.placed`;
  let old;
  try {
    old = JSON.parse(fs.readFile(path, { encoding: 'utf8' }));
    fs.unlink(path);
  } catch (error) {
    return;
  }
  if (!old || typeof old !== 'object') return;
  for (const [name, placed] of Object.entries(old)) {
    if (!fileNameProblem(name) && Number.isFinite(placed) && recordOf(name).placed === null) {
      updateRecord(name, { placed });
    }
  }
}

// --- names -------------------------------------------------------------------

const NAME_BYTES = 255; // the most a file name may take, as on the desktops

// Why name cannot be a stored file's name, or '' when it can.
export function fileNameProblem(name) {
  if (typeof name !== 'string' || name === '') return 'an empty name';
  if (name === '.' || name === '..') return `the name "${name}", which is a folder's`;
  if (name.includes('/') || name.includes('\0')) return 'a name with "/" or a zero byte in it';
  if (new TextEncoder().encode(name).length > NAME_BYTES) return `a name longer than ${NAME_BYTES} bytes`;
  return '';
}

// --- one tab at a time --------------------------------------------------------

const tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
let holding = false;
let ownerKept = false; // the holder's name is in localStorage (no Web Locks)

function ownerIs(who) {
  try {
    return localStorage.getItem(OWNER_KEY) === who;
  } catch (error) {
    return true; // no local storage: nothing to tell the tabs apart by
  }
}

// Whether this tab holds the stored folder now. A tab that held it and was
// frozen (a browser may freeze a tab in the background) can find that
// another took it in the meantime: it then writes nothing.
export function holdsStorage() {
  return holding && (!ownerKept || ownerIs(tab));
}

// Asks for the stored folder. Gives true when this tab holds it from now on,
// false when another tab does; then whenFree is called once the other tab
// has let it go. onLost is called if another tab takes it later.
//
// With Web Locks (secure contexts: https, and http from this machine) the
// browser keeps the rule. Over plain http the tabs ask each other through
// a BroadcastChannel: a tab that asks hears within ASK_MS from the one that
// holds the folder; two that ask at once both claim, and the claim of the
// lower name wins. The holder's name is then kept in localStorage, which
// settles claims that crossed too late to be heard, and lets a frozen
// holder find out that it lost the folder before it writes.
export function holdStorage(whenFree, onLost) {
  if (navigator.locks) {
    // index.html asks for the lock from the first moment (a browser takes
    // a while to answer, on a first visit most of all), as here.
    const asked = window.storageLock || window.askStorageLock();
    window.storageLock = null;
    return asked.then((held) => {
      if (held) {
        holding = true;
        return true;
      }
      navigator.locks.request(LOCK_NAME, () => {
        holding = true;
        whenFree();
        return new Promise(() => {});
      });
      return false;
    });
  }
  if (typeof BroadcastChannel === 'undefined') {
    holding = true; // nothing to ask the other tabs through
    return Promise.resolve(true);
  }
  const channel = new BroadcastChannel(LOCK_NAME);
  let heldElsewhere = false;
  let waiting = false; // for the holder to let go
  const claims = new Set();
  channel.onmessage = (event) => {
    const message = event.data || {};
    if (message.tab === tab) return;
    if (message.type === 'held') heldElsewhere = true;
    if (message.type === 'claim') claims.add(message.tab);
    if ((message.type === 'who' || message.type === 'claim') && holding) {
      channel.postMessage({ type: 'held', tab });
    }
    if (message.type === 'released' && !holding && waiting) {
      waiting = false;
      attempt().then((won) => {
        if (won) whenFree();
        else waiting = true;
      });
    }
  };
  const pause = () => new Promise((resolve) => setTimeout(resolve, ASK_MS));
  const attempt = async () => {
    heldElsewhere = false;
    claims.clear();
    channel.postMessage({ type: 'who', tab });
    await pause();
    if (heldElsewhere) return false;
    channel.postMessage({ type: 'claim', tab });
    await pause();
    if (heldElsewhere || [...claims].some((other) => other < tab)) return false;
    // A claim that came too late for the other to hear (a tab busy or
    // slowed down) is settled by the name kept last: the other tab, if it
    // claimed too, wrote its own, and only one finds its name there.
    try {
      localStorage.setItem(OWNER_KEY, tab);
      await pause();
      if (!ownerIs(tab)) return false;
      ownerKept = true;
    } catch (error) {
      // no local storage: the channel alone
    }
    if (heldElsewhere) return false;
    holding = true;
    return true;
  };
  window.addEventListener('storage', (event) => {
    if (event.key === OWNER_KEY && holding && event.newValue !== null && event.newValue !== tab) {
      holding = false;
      onLost();
    }
  });
  window.addEventListener('pagehide', () => {
    if (!holding) return;
    holding = false;
    try {
      if (ownerIs(tab)) localStorage.removeItem(OWNER_KEY);
    } catch (error) {
      // nothing kept
    }
    channel.postMessage({ type: 'released', tab });
  });
  return attempt().then((won) => {
    waiting = !won;
    return won;
  });
}

// --- files on disk --------------------------------------------------------------

// Where the browser lets the page write to a file the user opened.
export const diskFiles = typeof window.showOpenFilePicker === 'function';

function handleStore(mode) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(HANDLES_DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(HANDLES_STORE);
    request.onsuccess = () => {
      const transaction = request.result.transaction(HANDLES_STORE, mode);
      resolve({ store: transaction.objectStore(HANDLES_STORE), transaction, db: request.result });
    };
    request.onerror = () => reject(request.error);
  });
}

function finished({ transaction, db }) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => {
      db.close();
      resolve();
    };
    transaction.onabort = () => {
      db.close();
      reject(transaction.error);
    };
  });
}

// name -> FileSystemFileHandle of the stored files that go back to disk.
export async function diskHandles() {
  const handles = new Map();
  if (!diskFiles) return handles;
  try {
    const opened = await handleStore('readonly');
    const cursor = opened.store.openCursor();
    cursor.onsuccess = () => {
      if (!cursor.result) return;
      if (!fileNameProblem(cursor.result.key)) handles.set(cursor.result.key, cursor.result.value);
      cursor.result.continue();
    };
    await finished(opened);
  } catch (error) {
    // none kept
  }
  return handles;
}

// Keeps handle as the file on disk of the stored file name, or with null
// forgets it.
export async function keepDiskHandle(name, handle) {
  if (!diskFiles) return;
  try {
    const opened = await handleStore('readwrite');
    if (handle) opened.store.put(handle, name);
    else opened.store.delete(name);
    await finished(opened);
  } catch (error) {
    // not kept: saves of this file stay in the browser
  }
}

// Writes bytes to the file on disk; the browser asks the user once for
// the right to. Throws when it is refused or the write fails.
export async function writeToDisk(handle, bytes) {
  let permission = await handle.queryPermission({ mode: 'readwrite' });
  if (permission !== 'granted') permission = await handle.requestPermission({ mode: 'readwrite' });
  if (permission !== 'granted') throw new Error('the browser was not allowed to write it');
  const writable = await handle.createWritable();
  try {
    await writable.write(bytes);
    await writable.close();
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
}

// --- keeping the storage ------------------------------------------------------------

// What the browser's StorageManager answers to method ('persisted',
// 'persist'): true, false, or null where it does not say (plain http).
async function storageAnswer(method) {
  if (!navigator.storage || !navigator.storage[method]) return null;
  try {
    return await navigator.storage[method]();
  } catch (error) {
    return null;
  }
}

// Whether the browser keeps the storage when space runs short.
export const storageKept = () => storageAnswer('persisted');

// Asks the browser to keep the storage (some ask the user); gives what
// storageKept then gives.
export const askToKeepStorage = () => storageAnswer('persist');

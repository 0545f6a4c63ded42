// What the page's storage keeps, refuses and lets go, each in a fresh
// browser profile:
//   - the first save asks the browser to keep the storage, and the page
//     says whether it does;
//   - a save the storage refuses (every IndexedDB write aborted, as a full
//     disk aborts them) shows "Save failed" in the editor's box and its
//     message, keeps every edit and the editor working, and the next save,
//     once the storage takes it, is kept across a reload;
//   - a helmet file of 200 MB is refused at Open with a message, and so is
//     any other file too large to be one the editor reads; nothing is
//     stored, and the page still starts;
//   - a save leaves in the storage the files another tab stored since
//     this one read it;
//   - the page's own records lie apart from the files: a file named
//     .placed is a file like any other, and a remembered file name with a
//     "/" in it only starts the editor on the samples;
//   - "Open as the second file" asks before it replaces a stored file with
//     saved changes, as Open does;
//   - a RIDEZIR.DAT whose names file is missing is refused at Open with the
//     name it needs; stored files can be removed, so that one that keeps
//     the editor from starting can be taken away;
//   - over plain http (an address that is no secure context, so no Web
//     Locks) a second tab leaves the files to the first, of two started at
//     once only one runs, the second starts once the first is closed, and a
//     tab that lost the files to another saves nothing.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser } = require('./browser');
const {
  SAMPLES, cell, check, click, downloadedBytes, editorStarted, editorStarts, screenHeld, swatch, untilStill,
} = require('./support');

const sample = (name) => fs.readFileSync(path.join(SAMPLES, name));
const file = (name, buffer) => ({ name, mimeType: 'application/octet-stream', buffer });

async function freshPage(browser, init = null) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`# page error: ${error.message}`));
  return { context, page };
}

async function storedNames(page) {
  return page.locator('#files li > button:first-child').allTextContents();
}

async function colourAt(page, point) {
  const screen = await screenHeld(page);
  return screen.colours[point.y * 320 + point.x];
}

// Stands in for the browser's storage: persisted() and persist() as a
// browser that grants the first request, counted; and every IndexedDB
// write aborted with a QuotaExceededError while window.refuseStorage is
// set.
function storageStandIn() {
  window.keepAsked = 0;
  let kept = false;
  navigator.storage.persisted = async () => kept;
  navigator.storage.persist = async () => {
    window.keepAsked += 1;
    kept = true;
    return true;
  };
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function(...args) {
    const request = put.apply(this, args);
    if (window.refuseStorage) {
      const transaction = this.transaction;
      Object.defineProperty(transaction, 'error', {
        value: new DOMException('The quota has been exceeded.', 'QuotaExceededError'),
      });
      transaction.abort();
    }
    return request;
  };
}

async function keepingAndRefusing(browser, address, out) {
  const { context, page } = await freshPage(browser, storageStandIn);
  await page.goto(address);
  await editorStarted(page);
  check('before a save the page says the browser may clear the storage',
        (await page.textContent('#storage')).includes('may clear'));
  const first = cell(5, 5);
  const second = cell(6, 6);
  await click(page, swatch(2, 5));
  await click(page, first);
  await page.keyboard.press('s');
  await page.waitForFunction(() => !document.title.startsWith('*') && window.keepAsked > 0);
  await page.waitForFunction(() => document.getElementById('storage').textContent.includes('persistent'));
  check('the first save asks the browser to keep the storage, and the page says it does', true);
  await untilStill(page);

  await click(page, second);
  await page.waitForFunction(() => document.title.startsWith('*'));
  const painted = await colourAt(page, second);
  await page.evaluate(() => {
    window.refuseStorage = true;
  });
  await page.keyboard.press('s');
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('error writing'),
                             null, { timeout: 15000 });
  await page.waitForTimeout(300);
  const boxed = path.join(out, 'page-save-refused.png');
  await page.locator('#screen').screenshot({ path: boxed });
  console.log(`# screenshot: ${boxed}`);
  check('a save the storage refuses gives the editor\'s message', true);
  check('and keeps the edits unsaved', (await page.title()).startsWith('*'), await page.title());
  check('the page says the storage refused it', (await page.textContent('#storage')).includes('refused'));
  await page.keyboard.press('Escape'); // takes the box away
  await untilStill(page);
  await page.keyboard.press('+');
  await page.waitForFunction(() => document.title.includes('helmet 2'));
  await page.keyboard.press('-');
  await page.waitForFunction(() => document.title.includes('helmet 1'));
  await untilStill(page);
  check('the editor still works', (await colourAt(page, second)) === painted);

  await page.evaluate(() => {
    window.refuseStorage = false;
  });
  await page.keyboard.press('s');
  await page.waitForFunction(() => !document.title.startsWith('*'), null, { timeout: 15000 });
  check('the next save is tried anew and kept', !(await page.textContent('#storage')).includes('refused'));
  check('the browser was asked to keep the storage once', (await page.evaluate(() => window.keepAsked)) === 1);
  await page.reload();
  await editorStarted(page);
  await untilStill(page);
  check('after a reload both edits are there',
        (await colourAt(page, first)) === painted && (await colourAt(page, second)) === painted);

  // A helmet file of 200 MB (all but its first bytes a hole), and a
  // RIDEZIR.DAT of 2 MB.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'helmet-web-test-'));
  try {
    const huge = path.join(folder, 'HUGE.DAT');
    fs.writeFileSync(huge, sample('HELMETS.DAT').subarray(0, 570));
    fs.truncateSync(huge, 200 * 1024 * 1024);
    const title = await page.title();
    await page.locator('#open-files').setInputFiles(huge);
    await page.waitForFunction(() => document.getElementById('messages').textContent.includes('HUGE.DAT'));
    const messages = await page.textContent('#messages');
    check('a helmet file of 200 MB is refused at Open with a message',
          messages.includes('HUGE.DAT is 209,715,200 bytes, larger than a helmet file can be'), messages);
    await page.locator('#open-files').setInputFiles(file('RIDEZIR.DAT', Buffer.alloc(2 * 1024 * 1024, 1)));
    await page.waitForFunction(() => document.getElementById('messages').textContent.includes('RIDEZIR.DAT is'));
    check('and so is a RIDEZIR.DAT of 2 MB',
          (await page.textContent('#messages')).includes('larger than any file the editor reads'));
    check('the editor goes on as it was, and nothing was stored',
          (await page.title()) === title && !(await storedNames(page)).includes('HUGE.DAT'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  await page.reload();
  await editorStarted(page);
  check('the page starts again after them', true);
  await context.close();
}

async function recordsApart(browser, address) {
  const { context, page } = await freshPage(browser);
  await page.goto(address);
  await editorStarted(page);
  await click(page, swatch(2, 5));
  await click(page, cell(1, 1));
  await page.keyboard.press('s');
  await page.waitForFunction(() => !document.title.startsWith('*'));
  await untilStill(page);
  await page.locator('#open-files').setInputFiles(file('.placed', sample('HELMETS.DAT')));
  await page.waitForFunction(() => document.title.startsWith('.PLACED') || document.title.startsWith('.placed'));
  await editorStarted(page);
  const names = await storedNames(page);
  check('a file named .placed is stored, listed and edited like any other', names.includes('.placed'),
        names.join(', '));
  check('and the records of the others stay',
        (await page.locator('#files li.saved > button:first-child').allTextContents()).includes('HELMETS.DAT'));

  await page.evaluate(() => localStorage.setItem('helmet-editor-files', JSON.stringify(['sub/A.DAT'])));
  await page.reload();
  await editorStarted(page);
  check('a remembered name with "/" only starts the editor on the samples',
        (await page.title()).startsWith('HELMETS.DAT') && (await page.textContent('#messages')) === '',
        await page.textContent('#messages'));
  await context.close();
}

// A file that another tab stored after this one read the folder (put into
// IndexedDB behind the editor's back, as that tab's save would): this
// tab's save leaves it there.
async function othersFilesKept(browser, address) {
  const { context, page } = await freshPage(browser);
  await page.goto(address);
  await editorStarted(page);
  await page.evaluate((bytes) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/helmets');
    request.onsuccess = () => {
      const transaction = request.result.transaction('FILE_DATA', 'readwrite');
      transaction.objectStore('FILE_DATA').put({
        timestamp: new Date(),
        mode: 0o100644,
        contents: new Uint8Array(bytes),
      }, '/helmets/OTHER.DAT');
      transaction.oncomplete = () => {
        request.result.close();
        resolve();
      };
      transaction.onabort = () => reject(transaction.error);
    };
    request.onerror = () => reject(request.error);
  }), [...sample('HELMETS.DAT')]);
  await click(page, swatch(2, 5));
  await click(page, cell(7, 7));
  await page.keyboard.press('s');
  await page.waitForFunction(() => document.title.startsWith('HELMETS.DAT - saved'));
  await page.reload();
  await editorStarted(page);
  check('a save leaves the files another tab stored since', (await storedNames(page)).includes('OTHER.DAT'),
        (await storedNames(page)).join(', '));
  await context.close();
}

async function convertedAsks(browser, address, out) {
  const { context, page } = await freshPage(browser);
  await page.goto(address);
  await editorStarted(page);
  // A.DAT edited, HELMET.DAT the other file, saved with a change.
  await page.locator('#open-files').setInputFiles([file('A.DAT', sample('HELMETS.DAT')),
                                                   file('HELMET.DAT', sample('HELMETS.DAT'))]);
  await page.waitForFunction(() => document.title.startsWith('A.DAT'));
  await page.locator('#screen').focus();
  await page.keyboard.press('a');
  await page.waitForFunction(() => document.title.startsWith('HELMET.DAT'));
  await untilStill(page);
  await click(page, swatch(2, 5));
  await click(page, cell(2, 2));
  await page.keyboard.press('s');
  await page.waitForFunction(() => document.title.startsWith('HELMET.DAT - saved'));
  await untilStill(page);
  await page.keyboard.press('a');
  await page.waitForFunction(() => document.title.startsWith('A.DAT'));
  const download = async () => {
    const downloading = page.waitForEvent('download');
    await page.locator('#files li > button:first-child', { hasText: /^HELMET\.DAT$/ }).click();
    return downloadedBytes(await downloading, out);
  };
  const saved = await download();

  await page.locator('#pcx-file').setInputFiles(path.join(SAMPLES, 'HELMET.PCX'));
  await page.waitForSelector('#open-converted');
  let asked = null;
  page.once('dialog', (dialog) => {
    asked = dialog.message();
    dialog.dismiss();
  });
  await page.click('#open-converted');
  await page.waitForTimeout(300);
  check('"Open as the second file" asks before it replaces a stored file with saved changes',
        asked !== null && asked.includes('HELMET.DAT'), asked);
  check('and keeps it when the user says so', (await download()).equals(saved) &&
        (await page.title()).startsWith('A.DAT'));
  page.once('dialog', (dialog) => dialog.accept());
  const starts = await editorStarts(page);
  await page.click('#open-converted');
  await editorStarted(page, starts);
  check('and replaces it when the user agrees', !(await download()).equals(saved));
  await context.close();
}

async function namesFileAndRemoving(browser, address) {
  const { context, page } = await freshPage(browser);
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(address);
  await editorStarted(page);
  const preferences = Buffer.from(sample('RIDEZIR.DAT'));
  preferences.fill(0, 1034, 1066);
  preferences.write('NAMES.DAT', 1034, 'latin1');
  await page.locator('#open-files').setInputFiles(file('RIDEZIR.DAT', preferences));
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('NAMES.DAT'));
  check('a RIDEZIR.DAT whose names file is missing is refused at Open, naming the file it needs',
        (await page.textContent('#messages')).includes('names the names file NAMES.DAT, which the editor needs'));

  // The samples come back where they are missing while the editor has the
  // default files; another file is edited here.
  await page.locator('#open-files').setInputFiles(file('A.DAT', sample('HELMETS.DAT')));
  await page.waitForFunction(() => document.title.startsWith('A.DAT'));
  await page.getByRole('button', { name: 'Remove DRIVERS.DAT' }).click();
  await page.waitForFunction(() => ![...document.querySelectorAll('#files li > button:first-child')]
    .some((button) => button.textContent === 'DRIVERS.DAT'));
  check('a stored file can be removed', true);
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.editor === 'ended');
  const messages = await page.textContent('#messages');
  check('without the names file the stored RIDEZIR.DAT names, the editor stops and the page says why',
        messages.includes('cannot open DRIVERS.DAT') && messages.includes('remove RIDEZIR.DAT'), messages);
  await page.getByRole('button', { name: 'Remove RIDEZIR.DAT' }).click();
  await editorStarted(page);
  check('removing that RIDEZIR.DAT lets the editor start again', true);
  await page.reload();
  await editorStarted(page);
  check('and so it does after a reload', true);
  await context.close();
}

// Over plain http: the site's server reached by a name of its own, which
// the browser takes for another machine.
async function oneTabOverHttp(address) {
  const browser = await launchBrowser(['--host-resolver-rules=MAP helmets.test 127.0.0.1']);
  const plain = address.replace('127.0.0.1', 'helmets.test');
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const first = await context.newPage();
    await first.goto(plain);
    await editorStarted(first);
    check('over plain http the page is no secure context and has no Web Locks',
          await first.evaluate(() => !window.isSecureContext && !navigator.locks));
    const second = await context.newPage();
    await second.goto(plain);
    await second.waitForFunction(() => document.body.dataset.editor === 'other-tab');
    check('over plain http a second tab leaves the files to the first', true);
    await first.close();
    await editorStarted(second);
    check('and starts the editor once the first is closed', true);

    // The files taken from under the tab (as by a tab that found this one
    // frozen): its saves write nothing.
    await second.evaluate(() => localStorage.setItem('helmet-editor-owner', 'another tab'));
    await click(second, swatch(2, 5));
    await click(second, cell(3, 3));
    await second.waitForFunction(() => document.title.startsWith('*'));
    await second.keyboard.press('s');
    await second.waitForFunction(() => document.getElementById('messages').textContent.includes('error writing'));
    check('a tab that lost the files saves nothing, and keeps its edits', (await second.title()).startsWith('*'));
    await context.close();

    const together = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const pages = [await together.newPage(), await together.newPage()];
    await Promise.all(pages.map((page) => page.goto(plain)));
    await Promise.all(pages.map((page) => page.waitForFunction(() => ['running', 'other-tab']
      .includes(document.body.dataset.editor), null, { timeout: 60000 })));
    await pages[0].waitForTimeout(500);
    const states = await Promise.all(pages.map((page) => page.evaluate(() => document.body.dataset.editor)));
    check('of two tabs started at once only one runs the editor', states.sort().join() === 'other-tab,running',
          states.join());
    await together.close();
  } finally {
    await browser.close();
  }
}

// Side by side, each in its own profile: most of their time is waiting.
async function run({ browser, address, out }) {
  await Promise.all([
    keepingAndRefusing(browser, address, out),
    recordsApart(browser, address),
    othersFilesKept(browser, address),
    convertedAsks(browser, address, out),
    namesFileAndRemoving(browser, address),
    oneTabOverHttp(address),
  ]);
}

module.exports = { run };

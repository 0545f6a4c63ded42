// Saving in place: where the browser has the File System Access API, Open
// can take files from disk, and a save in the editor writes the file on
// disk as well as the browser's storage, after a reload too. The origin
// private file system hands out the same kind of file handle, so it stands
// in for the user's disk: the file chooser (showOpenFilePicker) gives a
// handle of a file there. Where the browser has no such API, the page
// offers Open and Download alone.
'use strict';

const fs = require('fs');
const path = require('path');
const {
  SAMPLES, cell, check, click, editorStarted, editorStarts, scriptedEditor, swatch, units, untilStill,
} = require('./support');

const EDITS = [swatch(3, 9), cell(4, 4), cell(4, 5)];
// After a reload the editor starts on its first colour again: the edits pick
// theirs anew.
const MORE = [swatch(3, 9), cell(9, 9)];

// The file on disk: HELMETS.DAT in the origin private file system.
async function onDisk(page) {
  return Buffer.from(await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const file = await (await root.getFileHandle('HELMETS.DAT')).getFile();
    return [...new Uint8Array(await file.arrayBuffer())];
  }));
}

async function run({ browser, address, programs }) {
  const expected = (points) => scriptedEditor(
    programs, [...points.map((point) => `click left ${units(point)}`), 'key s', 'key q'], ['HELMETS.DAT'],
  ).files.get('HELMETS.DAT');
  const once = expected(EDITS);
  const sampleBytes = fs.readFileSync(path.join(SAMPLES, 'HELMETS.DAT'));
  const twice = expected([...EDITS, ...MORE]);

  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(address);
  await editorStarted(page);
  check('Open offers files from disk that saves go back to', await page.isVisible('#open-disk'));
  await page.evaluate(async (bytes) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle('HELMETS.DAT', { create: true });
    const writable = await handle.createWritable();
    await writable.write(new Uint8Array(bytes));
    await writable.close();
    window.showOpenFilePicker = async () => [await root.getFileHandle('HELMETS.DAT')];
  }, [...sampleBytes]);
  const starts = await editorStarts(page);
  await page.click('#open-disk');
  await editorStarted(page, starts);
  const note = () => page.locator('#files li', { hasText: 'HELMETS.DAT' }).textContent();
  check('a file opened from disk is listed as on disk', (await note()).includes('on disk too'), await note());

  for (const point of EDITS) await click(page, point);
  await page.keyboard.press('s');
  await page.waitForFunction(() => document.title.startsWith('HELMETS.DAT - saved'));
  await page.waitForFunction(() => [...document.querySelectorAll('#files li')]
    .some((item) => item.textContent.includes('HELMETS.DAT saved') && item.textContent.includes('on disk too')));
  const written = await onDisk(page);
  check('a save writes the file on disk too, as the script driver saves it', written.equals(once),
        `${written.length} bytes against ${once.length}${written.equals(sampleBytes) ? ', the sample as it was' : ''}`);

  await page.reload();
  await editorStarted(page);
  await untilStill(page);
  for (const point of MORE) await click(page, point);
  await page.keyboard.press('s');
  await page.waitForFunction(() => document.title.startsWith('HELMETS.DAT - saved'));
  await page.waitForFunction(() => [...document.querySelectorAll('#files li')]
    .some((item) => item.textContent.includes('HELMETS.DAT saved') && item.textContent.includes('on disk too')));
  check('and after a reload as well', (await onDisk(page)).equals(twice));
  await context.close();

  const without = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await without.addInitScript(() => {
    delete Window.prototype.showOpenFilePicker;
    delete window.showOpenFilePicker;
  });
  const plain = await without.newPage();
  await plain.goto(address);
  await editorStarted(plain);
  check('without the API, Open and Download are as they were',
        !(await plain.isVisible('#open-disk')) && (await plain.isVisible('#open-files')));
  await without.close();
}

module.exports = { run };

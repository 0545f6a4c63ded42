// The web page in a real browser: headless Chromium, driven through the
// DevTools protocol by playwright-core, loads the page from a server on
// 127.0.0.1, as a user would. The first part (here):
//   - the samples are fetched while the editor's WebAssembly is still on
//     its way; the editor's first screen comes up on the
//     samples; the status line says where the keys go; the key list and
//     the toolbar are those of site/commands.js; a second tab leaves the
//     stored files to the first;
//   - cells are painted with real mouse events (a colour picked from the
//     palette grid, three clicks, a stroke of four cells), and the tab
//     then asks before it closes;
//   - s saves; after a reload the painted cells are still there;
//   - the saved file, downloaded through the page, is byte for byte what
//     the same edit gives through the script driver (build-web/bin/helmed.js
//     under node, whose files are those of the Linux build), and the page
//     says when it was downloaded;
//   - a screenshot of the page is saved (OUT/page.png);
//   - View and the PNG sheet offer the file being edited, after Altfile
//     the other one;
//   - a picture that is no PCX gives pcxhelm's message under the canvas;
//     the sample PCX converts to what pcxhelm under node writes, and the
//     PNG sheet of a file is what helmtool under node writes; helmtool's
//     module is fetched for the first sheet, not before;
//   - the viewer shows a file and ends after its two keys, or two presses
//     of its Next sheet button;
//   - the page asked for nothing but its own files: nothing was sent.
// Then the other parts, each in its own file: screens_test.js (every pixel
// ratio and zoom), phones_test.js (narrow and low screens, touch),
// storage_test.js (what the storage keeps and refuses, one tab at a time),
// disk_test.js (saves back to a file on disk), offline_test.js (the page
// without a network, installable).
//
//   node tests/web/page_test.js SITE PROGRAMS OUT [PART...]
//     SITE      the built site (build-web/site)
//     PROGRAMS  the programs built for node (build-web/bin)
//     OUT       where the screenshots and the downloaded files go
//     PART      only these parts: basics screens phones storage disk offline
//
// Chromium: see browser.js. It prints what it checks, and the time from the
// start of loading to the editor's first screen as it sees it (make
// web-bench measures that more closely).
'use strict';

const fs = require('fs');
const path = require('path');
const url = require('url');
const { launchBrowser } = require('./browser');
const { decodePng } = require('./png');
const { serve } = require('../../web/serve');
const {
  SAMPLES, SCREEN_HEIGHT, SCREEN_WIDTH, cell, check, click: clickOn, downloadedBytes, pointAt, scriptedEditor, swatch,
  underNode: underNodeIn, units,
} = require('./support');

const PARTS = ['basics', 'screens', 'phones', 'storage', 'disk', 'offline'];
const [site, programs, out] = process.argv.slice(2, 5).map((argument) => path.resolve(argument));
const parts = process.argv.length > 5 ? process.argv.slice(5) : PARTS;
if (!site || !programs || !out || parts.some((part) => !PARTS.includes(part))) {
  console.error(`usage: node tests/web/page_test.js SITE PROGRAMS OUT [${PARTS.join('|')}...]`);
  process.exit(2);
}

const PICKED = swatch(2, 5);
const CLICKED = [cell(0, 0), cell(0, 1), cell(1, 2)];
const STROKE = [cell(6, 4), cell(6, 5), cell(6, 6), cell(7, 6)];
// A quick drag across row 10, from column 2 to column 40 in one motion: every
// cell between is painted.
const DRAG = [cell(10, 2), cell(10, 40)];
const DRAGGED = Array.from({ length: 39 }, (_, k) => cell(10, 2 + k));

// The bytes of the file output that programs of the node build write.
const underNode = (commands, output, files = {}) => underNodeIn(programs, commands, (read) => read(output), files);

// The same edit through the script driver: the file it saves.
function expectedFile() {
  const script = [
    `click left ${units(PICKED)}`,
    ...CLICKED.map((point) => `click left ${units(point)}`),
    `move ${units(STROKE[0])}`,
    'press left',
    ...STROKE.slice(1).map((point) => `move ${units(point)}`),
    'release left',
    `move ${units(DRAG[0])}`,
    'press left',
    `move ${units(DRAG[1])}`,
    'release left',
    'key s',
    'key q',
  ];
  return scriptedEditor(programs, script, ['HELMETS.DAT']).files.get('HELMETS.DAT');
}

// A canvas as a picture of the 320 x 200 screen: colour(point) is the
// colour shown at the middle of that screen pixel; blank() is true while
// it shows one colour only.
async function pictureOf(canvas) {
  const picture = decodePng(await canvas.screenshot());
  return {
    colour(point) {
      const x = Math.floor((point.x + 0.5) * picture.width / SCREEN_WIDTH);
      const y = Math.floor((point.y + 0.5) * picture.height / SCREEN_HEIGHT);
      return picture.pixel(x, y).join(',');
    },
    blank() {
      const first = picture.pixel(0, 0).join(',');
      for (let y = 0; y < picture.height; y += 4) {
        for (let x = 0; x < picture.width; x += 4) {
          if (picture.pixel(x, y).join(',') !== first) return false;
        }
      }
      return true;
    },
  };
}

const screenOf = (page) => pictureOf(page.locator('#screen'));

// Waits until the canvas shows more than one colour: the first screen.
// Gives the milliseconds since started.
async function firstScreen(page, started) {
  for (;;) {
    if (!(await screenOf(page)).blank()) return Date.now() - started;
    if (Date.now() - started > 60000) throw new Error('no first screen within a minute');
    await page.waitForTimeout(10);
  }
}

async function click(page, point) {
  await clickOn(page, point);
  await page.waitForTimeout(100);
}

// The programs' WebAssembly is held back until the page has asked for the
// samples it starts on, or for at most WAIT_MS: a page that fetched them
// only after the editor had loaded would ask for them too late.
const WAIT_MS = 10000;
async function holdTheEditor(context) {
  const asked = new Set();
  let release;
  const bothAsked = new Promise((resolve) => {
    release = resolve;
  });
  context.on('request', (request) => {
    asked.add(new URL(request.url()).pathname);
    if (asked.has('/samples/HELMETS.DAT') && asked.has('/samples/FROMPCX.DAT')) release(true);
  });
  let held = null;
  await context.route('**/toolset.wasm', async (route) => {
    held = await Promise.race([bothAsked, new Promise((resolve) => setTimeout(() => resolve(false), WAIT_MS))]);
    await route.continue();
  });
  return () => held;
}

async function basics({ browser, address }) {
  const expected = expectedFile();
  const original = fs.readFileSync(path.join(SAMPLES, 'HELMETS.DAT'));
  check('the script driver\'s edit changes the sample file', !expected.equals(original));
  const { COMMANDS } = await import(url.pathToFileURL(path.join(site, 'commands.js')).href);

  {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 900 },
      deviceScaleFactor: 1,
      acceptDownloads: true,
    });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.log(`# page error: ${error.message}`));
    const requests = [];
    context.on('request', (request) => requests.push(request));
    const fetchedByPage = [];
    page.on('request', (request) => fetchedByPage.push(new URL(request.url()).pathname));
    const heldInTime = await holdTheEditor(context);

    let started = Date.now();
    await page.goto(address);
    const firstVisit = await firstScreen(page, started);
    console.log(`# first screen ${firstVisit} ms after the start of loading (first visit; the editor held back)`);
    check('the samples are fetched while the editor\'s WebAssembly is on its way', heldInTime());
    await context.unroute('**/toolset.wasm');
    await page.waitForFunction(() => document.title.endsWith(' - helmed'));
    check('the editor starts on the samples', (await page.title()).startsWith('HELMETS.DAT - helmet 1'),
          await page.title());
    const status = await page.textContent('#status');
    check('the status line says that the keys go to the editor, and asks for no click',
          status.includes('The keys go to the editor.') && !/click/i.test(status), status);
    const keyList = await page.locator('#key-list').textContent();
    check('the key list has every key of the editor\'s command table',
          COMMANDS.length > 0 && COMMANDS.every((command) => command.keys.every((key) => keyList.includes(key))),
          keyList);
    for (const command of COMMANDS.filter((entry) => entry.command !== 'quit')) {
      const buttons = page.locator('#toolbar').getByRole('button', { name: command.name, exact: true });
      check(`the toolbar has a button named ${command.name}`, (await buttons.count()) === 1);
    }
    check('the toolbar has no Quit', (await page.locator('#toolbar [data-command="quit"]').count()) === 0);
    check('View offers the file being edited', (await page.inputValue('#view-file')) === 'stored:HELMETS.DAT');

    const second = await context.newPage();
    await second.goto(address);
    await second.waitForFunction(() => document.body.dataset.editor === 'other-tab');
    check('a second tab does not start another editor on the same files', true);
    await second.close();

    const before = await screenOf(page);
    const colour = before.colour(PICKED);
    for (const point of [...CLICKED, ...STROKE]) {
      check(`cell at ${point.x},${point.y} starts in another colour`, before.colour(point) !== colour);
    }

    await click(page, PICKED);
    for (const point of CLICKED) await click(page, point);
    const stroke = await Promise.all(STROKE.map((point) => pointAt(page, point)));
    await page.mouse.move(stroke[0].x, stroke[0].y);
    await page.mouse.down();
    for (const at of stroke.slice(1)) {
      await page.waitForTimeout(100);
      await page.mouse.move(at.x, at.y);
    }
    await page.waitForTimeout(100);
    await page.mouse.up();
    await page.waitForTimeout(100);
    check('the cells of the quick drag are not all of the colour yet',
          DRAGGED.some((point) => before.colour(point) !== colour));
    const drag = await Promise.all(DRAG.map((point) => pointAt(page, point)));
    await page.mouse.move(drag[0].x, drag[0].y);
    await page.mouse.down();
    await page.waitForTimeout(100);
    await page.mouse.move(drag[1].x, drag[1].y);
    await page.waitForTimeout(100);
    await page.mouse.up();
    await page.waitForTimeout(100);
    const painted = await screenOf(page);
    for (const point of [...CLICKED, ...STROKE, ...DRAGGED]) {
      check(`cell at ${point.x},${point.y} painted`, painted.colour(point) === colour,
            `${painted.colour(point)} instead of ${colour}`);
    }
    check('the title says there are unsaved changes', (await page.title()).startsWith('*'),
          await page.title());

    const asked = page.waitForEvent('dialog');
    await page.close({ runBeforeUnload: true });
    const dialog = await asked;
    check('closing the tab asks first', dialog.type() === 'beforeunload', dialog.type());
    await dialog.dismiss();
    await page.waitForTimeout(200);
    check('the tab stays when the user says so', !page.isClosed());

    await page.keyboard.press('s');
    await page.waitForFunction(() => !document.title.startsWith('*'), null, { timeout: 10000 });
    check('s saves', true);

    started = Date.now();
    await page.reload();
    const reloaded = await firstScreen(page, started);
    console.log(`# first screen ${reloaded} ms after the start of reloading`);
    await page.waitForFunction(() => document.title.endsWith(' - helmed'));
    await page.waitForTimeout(300);
    const again = await screenOf(page);
    for (const point of [...CLICKED, ...STROKE]) {
      check(`cell at ${point.x},${point.y} still painted after the reload`,
            again.colour(point) === colour, `${again.colour(point)} instead of ${colour}`);
    }

    const saved = page.locator('#files li.saved button', { hasText: 'HELMETS.DAT' });
    check('the page lists HELMETS.DAT as saved', (await saved.count()) === 1);
    const downloading = page.waitForEvent('download');
    await saved.click();
    const download = await downloading;
    const downloaded = await downloadedBytes(download, out);
    check('the downloaded file is what the script driver saves', downloaded.equals(expected),
          `${downloaded.length} bytes against ${expected.length}`);

    check('the page says when the file was downloaded',
          (await page.locator('#files li', { hasText: 'HELMETS.DAT' }).textContent()).includes('downloaded'));

    await page.locator('#screen').focus();
    await page.screenshot({ path: path.join(out, 'page.png') });
    console.log(`# screenshot: ${path.join(out, 'page.png')}`);

    await page.keyboard.press('a');
    await page.waitForFunction(() => document.title.startsWith('FROMPCX.DAT'));
    check('after Altfile, View offers the other file', (await page.inputValue('#view-file')) === 'stored:FROMPCX.DAT');

    await page.locator('#pcx-file').setInputFiles({
      name: 'BAD.PCX',
      mimeType: 'application/octet-stream',
      buffer: Buffer.from('not a picture'),
    });
    await page.waitForFunction(() => document.getElementById('converted').textContent.includes('not converted'));
    const messages = await page.textContent('#messages');
    check('pcxhelm\'s message shows under the canvas', messages.includes('PCX read failed'), messages);

    await page.locator('#pcx-file').setInputFiles(path.join(SAMPLES, 'HELMET.PCX'));
    const convertedDownload = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Download HELMET.DAT' }).click();
    const converted = await downloadedBytes(await convertedDownload, out);
    check('a converted PCX is what pcxhelm under node writes',
          converted.equals(underNode([['pcxhelm', ['HELMET.PCX', 'HELMET.DAT']]], 'HELMET.DAT')));

    const helmtoolFetched = () => fetchedByPage.filter((name) => /\/helmtool\.(js|wasm)$/.test(name)).length;
    check('helmtool\'s module is not fetched before a sheet is asked for', helmtoolFetched() === 0,
          fetchedByPage.join(' '));
    await page.selectOption('#view-file', 'stored:HELMETS.DAT');
    const sheetDownload = page.waitForEvent('download');
    await page.click('#sheet');
    const sheet = await downloadedBytes(await sheetDownload, out);
    check('the first sheet fetches helmtool\'s script and WebAssembly', helmtoolFetched() === 2,
          fetchedByPage.join(' '));
    check('the PNG sheet of the saved file is what helmtool under node writes', sheet.equals(underNode(
        [['helmtool', ['export', 'HELMETS.DAT', 'pictures', '--sheet', 'sheet.png']]], 'sheet.png',
        { 'HELMETS.DAT': expected })));

    await page.click('#view');
    await page.waitForSelector('#viewer', { state: 'visible' });
    const viewer = page.locator('#viewer-screen');
    for (let waited = 0; (await pictureOf(viewer)).blank() && waited < 10000; waited += 50) {
      await page.waitForTimeout(50);
    }
    check('the viewer shows the sheets', !(await pictureOf(viewer)).blank());
    await viewer.press('Space');
    await page.waitForTimeout(300);
    await viewer.press('Space');
    await page.waitForSelector('#viewer', { state: 'hidden' });
    check('the viewer ends after its two keys', true);
    await page.click('#view');
    await page.waitForSelector('#viewer', { state: 'visible' });
    for (let waited = 0; (await pictureOf(viewer)).blank() && waited < 10000; waited += 50) {
      await page.waitForTimeout(50);
    }
    await page.click('#next-sheet');
    await page.waitForTimeout(300);
    await page.click('#next-sheet');
    await page.waitForSelector('#viewer', { state: 'hidden' });
    check('and after two presses of Next sheet, for those without a keyboard', true);

    const elsewhere = requests.filter((request) => request.method() !== 'GET' ||
        !(request.url().startsWith(address) || request.url().startsWith('blob:')));
    check('nothing was sent: every request was a GET of the page\'s own files', elsewhere.length === 0,
          elsewhere.map((request) => `${request.method()} ${request.url()}`).join(', '));
    await context.close();
  }
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const server = await serve(site, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchBrowser();
  const env = { browser, address, site, programs, out };
  try {
    for (const part of parts) {
      const started = Date.now();
      console.log(`# ${part}`);
      if (part === 'basics') await basics(env);
      else await require(`./${part}_test`).run(env);
      console.log(`# ${part}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => console.log('web page test: all passed'), (error) => {
  console.error(`not ok - ${error.message}`);
  process.exitCode = 1;
});

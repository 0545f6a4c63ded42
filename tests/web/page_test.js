// The web page in a real browser: headless Chromium, driven through the
// DevTools protocol by playwright-core, loads the page from a server on
// 127.0.0.1, as a user would:
//   - the editor's first screen comes up on the samples, the footer lists
//     the keys of site/commands.js; a second tab leaves the stored files
//     to the first;
//   - cells are painted with real mouse events (a colour picked from the
//     palette grid, three clicks, a stroke of four cells), and the tab
//     then asks before it closes;
//   - s saves; after a reload the painted cells are still there;
//   - the saved file, downloaded through the page, is byte for byte what
//     the same edit gives through the script driver (build-web/bin/helmed.js
//     under node, whose files are those of the Linux build);
//   - a screenshot of the page is saved (OUT/page.png);
//   - a picture that is no PCX gives pcxhelm's message under the canvas;
//     the sample PCX converts to what pcxhelm under node writes, and the
//     PNG sheet of a file is what helmtool under node writes;
//   - the viewer shows a file and ends after its two keys;
//   - the page asked for nothing but its own files: nothing was sent.
//
//   node tests/web/page_test.js SITE PROGRAMS OUT
//     SITE      the built site (build-web/site)
//     PROGRAMS  the programs built for node (build-web/bin)
//     OUT       where the screenshot and the downloaded file go
//
// Chromium: see browser.js. It prints what it checks, and the time from the
// start of loading to the editor's first screen as it sees it (make
// web-bench measures that more closely).
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const url = require('url');
const { launchBrowser } = require('./browser');
const { decodePng } = require('./png');
const { serve } = require('../../web/serve');

const [site, programs, out] = process.argv.slice(2).map((argument) => path.resolve(argument));
if (!site || !programs || !out) {
  console.error('usage: node tests/web/page_test.js SITE PROGRAMS OUT');
  process.exit(2);
}

const SCREEN_WIDTH = 320;
const SCREEN_HEIGHT = 200;
const SAMPLES = path.resolve(__dirname, '../../samples');

// Where things lie on the editor's screen (editor/screen_layout.h): palette
// swatch (row r, column c) at x 8c, y 8 + 8r, 7 x 7 pixels; helmet pixel
// (i, j) magnified to the 4 x 4 block at x 128 + 4j, y 8 + 4i.
const swatch = (row, column) => ({ x: 8 * column + 3, y: 8 + 8 * row + 3 });
const cell = (i, j) => ({ x: 128 + 4 * j + 2, y: 8 + 4 * i + 2 });

const PICKED = swatch(2, 5);
const CLICKED = [cell(0, 0), cell(0, 1), cell(1, 2)];
const STROKE = [cell(6, 4), cell(6, 5), cell(6, 6), cell(7, 6)];
// A quick drag across row 10, from column 2 to column 40 in one motion: every
// cell between is painted.
const DRAG = [cell(10, 2), cell(10, 40)];
const DRAGGED = Array.from({ length: 39 }, (_, k) => cell(10, 2 + k));

function check(what, condition, detail = '') {
  assert.ok(condition, `${what}${detail ? `: ${detail}` : ''}`);
  console.log(`ok - ${what}`);
}

// Runs programs of PROGRAMS under node, [program, args, environment] each,
// in a scratch folder holding copies of the samples and the files given
// ({name: bytes}); gives the bytes of the file named output.
function underNode(commands, output, files = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'helmet-web-test-'));
  try {
    for (const name of ['HELMETS.DAT', 'HELMET.PCX', 'RIDEZIR.DAT', 'DRIVERS.DAT']) {
      fs.copyFileSync(path.join(SAMPLES, name), path.join(folder, name));
    }
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
    for (const [program, args, env] of commands) {
      const result = childProcess.spawnSync(process.execPath, [path.join(programs, `${program}.js`), ...args],
                                            { cwd: folder, env: { ...process.env, ...env }, encoding: 'utf8' });
      assert.strictEqual(result.status, 0, `${program} under node: ${result.stderr}`);
    }
    return fs.readFileSync(path.join(folder, output));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The same edit through the script driver: the file it saves.
function expectedFile() {
  const units = (point) => `${2 * point.x} ${point.y}`;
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
  const scriptFile = path.join(os.tmpdir(), `helmet-web-test-${process.pid}.script`);
  fs.writeFileSync(scriptFile, `${script.join('\n')}\n`);
  try {
    return underNode([['pcxhelm', ['HELMET.PCX', 'FROMPCX.DAT']],
                      ['helmed', ['HELMETS.DAT', 'FROMPCX.DAT'], { HELMET_SCRIPT: scriptFile }]],
                     'HELMETS.DAT');
  } finally {
    fs.rmSync(scriptFile, { force: true });
  }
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

async function pointAt(page, point) {
  const box = await page.locator('#screen').boundingBox();
  return {
    x: box.x + (point.x + 0.5) * box.width / SCREEN_WIDTH,
    y: box.y + (point.y + 0.5) * box.height / SCREEN_HEIGHT,
  };
}

async function click(page, point) {
  const at = await pointAt(page, point);
  await page.mouse.click(at.x, at.y);
  await page.waitForTimeout(100);
}

async function downloadedBytes(download, folder) {
  const file = path.join(folder, download.suggestedFilename());
  await download.saveAs(file);
  return fs.readFileSync(file);
}

async function main() {
  const expected = expectedFile();
  const original = fs.readFileSync(path.join(SAMPLES, 'HELMETS.DAT'));
  check('the script driver\'s edit changes the sample file', !expected.equals(original));

  fs.mkdirSync(out, { recursive: true });
  const server = await serve(site, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 900 },
      deviceScaleFactor: 1,
      acceptDownloads: true,
    });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.log(`# page error: ${error.message}`));
    const requests = [];
    context.on('request', (request) => requests.push(request));

    let started = Date.now();
    await page.goto(address);
    const firstVisit = await firstScreen(page, started);
    console.log(`# first screen ${firstVisit} ms after the start of loading (first visit)`);
    await page.waitForFunction(() => document.title.endsWith(' - helmed'));
    check('the editor starts on the samples', (await page.title()).startsWith('HELMETS.DAT - helmet 1'),
          await page.title());
    const { COMMANDS } = await import(url.pathToFileURL(path.join(site, 'commands.js')).href);
    const keyList = await page.locator('#key-list').textContent();
    check('the footer lists every key of the editor\'s command table',
          COMMANDS.length > 0 && COMMANDS.every((command) => command.keys.every((key) => keyList.includes(key))),
          keyList);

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

    await page.screenshot({ path: path.join(out, 'page.png') });
    console.log(`# screenshot: ${path.join(out, 'page.png')}`);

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

    await page.selectOption('#view-file', 'stored:HELMETS.DAT');
    const sheetDownload = page.waitForEvent('download');
    await page.click('#sheet');
    const sheet = await downloadedBytes(await sheetDownload, out);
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

    const elsewhere = requests.filter((request) => request.method() !== 'GET' ||
        !(request.url().startsWith(address) || request.url().startsWith('blob:')));
    check('nothing was sent: every request was a GET of the page\'s own files', elsewhere.length === 0,
          elsewhere.map((request) => `${request.method()} ${request.url()}`).join(', '));
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => console.log('web page test: all passed'), (error) => {
  console.error(`not ok - ${error.message}`);
  process.exitCode = 1;
});

// What the parts of the page's test share: checks, the editor's screen
// layout, runs of the programs under node through the script driver, and
// the canvas read as the 320 x 200 screen it shows.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { decodePng } = require('./png');

const SCREEN_WIDTH = 320;
const SCREEN_HEIGHT = 200;
const SAMPLES = path.resolve(__dirname, '../../samples');
const SAMPLE_FILES = ['HELMETS.DAT', 'HELMET.PCX', 'RIDEZIR.DAT', 'DRIVERS.DAT'];

function check(what, condition, detail = '') {
  assert.ok(condition, `${what}${detail ? `: ${detail}` : ''}`);
  console.log(`ok - ${what}`);
}

// Where things lie on the editor's screen (editor/screen_layout.h), as
// the screen pixel at the middle of each: palette swatch (row r, column c)
// at x 8c, y 8 + 8r, 7 x 7 pixels; helmet pixel (i, j) magnified to the
// 4 x 4 block at x 128 + 4j, y 8 + 4i; button row b at y 138 + 10b, nine
// pixels high, x 60..115, the fifth row split into - (60..87) and +
// (89..115).
const swatch = (row, column) => ({ x: 8 * column + 3, y: 8 + 8 * row + 3 });
const cell = (i, j) => ({ x: 128 + 4 * j + 2, y: 8 + 4 * i + 2 });
const buttonRow = (row, x = 87) => ({ x, y: 138 + 10 * row + 4 });
const BUTTONS = {
  Copy: buttonRow(0),
  Paste: buttonRow(1),
  Save: buttonRow(2),
  Quit: buttonRow(3),
  '-': buttonRow(4, 73),
  '+': buttonRow(4, 102),
  Altfile: buttonRow(5),
};

// The driver's units of a screen pixel: horizontal 0..639, twice the
// column.
const units = (point) => `${2 * point.x} ${point.y}`;

// Runs programs of the node build in a scratch folder holding copies of
// the samples and the files given ({name: bytes}): [program, args,
// environment] each; every one must end with status 0. Gives read(name)
// for the files there, valid until the scratch folder goes at the end of
// use(read), whose result it gives.
function underNode(programs, commands, use, files = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'helmet-web-test-'));
  try {
    for (const name of SAMPLE_FILES) fs.copyFileSync(path.join(SAMPLES, name), path.join(folder, name));
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
    for (const [program, args, env] of commands) {
      const result = childProcess.spawnSync(process.execPath, [path.join(programs, `${program}.js`), ...args],
                                            { cwd: folder, env: { ...process.env, ...env }, encoding: 'utf8' });
      assert.strictEqual(result.status, 0, `${program} under node: ${result.stderr}`);
    }
    return use((name) => fs.readFileSync(path.join(folder, name)));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The editor as the page starts it (HELMETS.DAT with FROMPCX.DAT made by
// pcxhelm) through the script driver: lines run, each dump NAME among them
// read back. Gives {dumps: name -> {picture, title}, files: name -> bytes},
// the files those of names as the editor left them.
function scriptedEditor(programs, lines, names = []) {
  const script = path.join(os.tmpdir(), `helmet-web-test-${process.pid}-${Math.random().toString(36).slice(2)}.script`);
  fs.writeFileSync(script, `${lines.join('\n')}\n`);
  try {
    return underNode(programs, [['pcxhelm', ['HELMET.PCX', 'FROMPCX.DAT']],
                                ['helmed', ['HELMETS.DAT', 'FROMPCX.DAT'], { HELMET_SCRIPT: script }]],
    (read) => {
      const dumps = new Map();
      for (const line of lines) {
        for (const step of line.split(';')) {
          const dump = step.trim().match(/^dump (\S+)$/);
          if (dump) {
            dumps.set(dump[1], {
              picture: decodePng(read(`${dump[1]}.png`)),
              title: read(`${dump[1]}.title`).toString('utf8').trim(),
            });
          }
        }
      }
      const files = new Map(names.map((name) => [name, read(name)]));
      return { dumps, files };
    });
  } finally {
    fs.rmSync(script, { force: true });
  }
}

// The colours at the middle of each screen pixel of a picture of the
// screen at any size: 320 x 200 strings "r,g,b".
function screenOfPicture(picture) {
  const colours = [];
  for (let y = 0; y < SCREEN_HEIGHT; ++y) {
    const py = Math.floor(((y + 0.5) * picture.height) / SCREEN_HEIGHT);
    for (let x = 0; x < SCREEN_WIDTH; ++x) {
      const px = Math.floor(((x + 0.5) * picture.width) / SCREEN_WIDTH);
      colours.push(picture.pixel(px, py).join(','));
    }
  }
  return colours;
}

// The screen a canvas shows as the browser draws it on the screen: a
// screenshot at the screen's own pixels of the device pixels the canvas
// covers (its box, which the browser places on whole device pixels,
// rounded to them).
async function screenShown(page, selector = '#screen') {
  const clip = await page.evaluate((query) => {
    const box = document.querySelector(query).getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    const left = Math.round(box.left * ratio);
    const top = Math.round(box.top * ratio);
    return {
      x: left / ratio,
      y: top / ratio,
      width: (Math.round(box.right * ratio) - left) / ratio,
      height: (Math.round(box.bottom * ratio) - top) / ratio,
    };
  }, selector);
  const shot = decodePng(await page.screenshot({ clip }));
  return { width: shot.width, height: shot.height, colours: screenOfPicture(shot) };
}

// The screen a canvas holds in its drawing buffer, read in the page (fast
// enough to poll).
async function screenHeld(page, selector = '#screen') {
  const held = await page.evaluate(([query, width, height]) => {
    // The program's own 2D context, a row of pixels at a time.
    const canvas = document.querySelector(query);
    const context = canvas.getContext('2d');
    const colours = [];
    for (let y = 0; y < height; ++y) {
      const row = context.getImageData(0, Math.floor(((y + 0.5) * canvas.height) / height), canvas.width, 1).data;
      for (let x = 0; x < width; ++x) {
        const at = 4 * Math.floor(((x + 0.5) * canvas.width) / width);
        colours.push(`${row[at]},${row[at + 1]},${row[at + 2]}`);
      }
    }
    return { width: canvas.width, height: canvas.height, colours };
  }, [selector, SCREEN_WIDTH, SCREEN_HEIGHT]);
  return held;
}

// How many of the screen's pixels a screen read from the canvas shows as
// the dump has them, and the first that differs.
function likeDump(screen, dump) {
  const wanted = screenOfPicture(dump.picture);
  let same = 0;
  const differ = [];
  for (let i = 0; i < wanted.length; ++i) {
    if (screen.colours[i] === wanted[i]) ++same;
    else if (differ.length < 3) {
      differ.push(`(${i % SCREEN_WIDTH}, ${Math.floor(i / SCREEN_WIDTH)}) ${screen.colours[i]} instead of ${wanted[i]}`);
    }
  }
  return { same, all: wanted.length, first: differ.join(', ') };
}

// Waits until the canvas holds the dump's screen and the window title is
// the dump's, for at most timeout ms; gives what likeDump last gave, and
// the title. With settle, the two must stay so for that many ms: a button
// of the editor shows itself pressed for a moment after its command, and a
// click made in that moment does not reach it.
async function untilLikeDump(page, dump, { timeout = 10000, settle = 0, selector = '#screen' } = {}) {
  const started = Date.now();
  let since = null;
  for (;;) {
    const result = likeDump(await screenHeld(page, selector), dump);
    result.title = await page.title();
    const done = result.same === result.all && (selector !== '#screen' || result.title === dump.title);
    if (!done) since = null;
    else if (since === null) since = Date.now();
    if ((done && Date.now() - since >= settle) || Date.now() - started > timeout) return result;
    await page.waitForTimeout(40);
  }
}

// Waits until the canvas has held the same screen for still ms: a button
// of the editor shows itself pressed for a moment after its command (its
// key's too), and a click in that moment does not reach the editor.
async function untilStill(page, still = 300, timeout = 10000) {
  const started = Date.now();
  let last = (await screenHeld(page)).colours.join(' ');
  let since = Date.now();
  while (Date.now() - since < still && Date.now() - started < timeout) {
    await page.waitForTimeout(40);
    const now = (await screenHeld(page)).colours.join(' ');
    if (now !== last) {
      last = now;
      since = Date.now();
    }
  }
}

// The point of the page (CSS pixels) at the middle of a screen pixel.
async function pointAt(page, point, selector = '#screen') {
  const box = await page.locator(selector).boundingBox();
  return {
    x: box.x + ((point.x + 0.5) * box.width) / SCREEN_WIDTH,
    y: box.y + ((point.y + 0.5) * box.height) / SCREEN_HEIGHT,
  };
}

// A click held for a moment, as a hand's is: the window driver shows a
// release that comes before the program has seen the button down for a
// short while only, which a busy machine may let pass.
async function click(page, point) {
  const at = await pointAt(page, point);
  await page.mouse.click(at.x, at.y, { delay: 100 });
}

// Waits until the editor runs, started more than after times
// (document.body.dataset.starts) when given.
async function editorStarted(page, after = 0) {
  await page.waitForFunction((starts) => document.title.endsWith(' - helmed') &&
                                         document.body.dataset.editor === 'running' &&
                                         Number(document.body.dataset.starts) > starts,
                             after, { timeout: 60000 });
}

const editorStarts = (page) => page.evaluate(() => Number(document.body.dataset.starts || 0));

async function downloadedBytes(download, folder) {
  const file = path.join(folder, download.suggestedFilename());
  await download.saveAs(file);
  return fs.readFileSync(file);
}

module.exports = {
  BUTTONS, SAMPLES, SCREEN_HEIGHT, SCREEN_WIDTH, cell, check, click, downloadedBytes, editorStarted, editorStarts,
  likeDump, pointAt, screenHeld, screenShown, scriptedEditor, swatch, underNode, units, untilLikeDump, untilStill,
};

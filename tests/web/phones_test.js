// The page on a phone, with Chromium's touch emulation (a mobile viewport
// of 390 x 844 CSS pixels upright and 844 x 390 on its side, pixel ratio
// 3, touch):
//   - upright, the canvas takes the page's whole width, the toolbar lies
//     below it and the controls below that; on its side the canvas fits the
//     window's height with the toolbar beside it; either way the canvas
//     shows the whole first screen as the script driver dumps it, on its
//     side with the key list (and so the toolbar) arriving late;
//   - every command of commands.js but Quit has a toolbar button named as
//     the command, and a tap on each does what its key does through the
//     script driver (the screen and the window title after each);
//   - a tap on the palette grid picks a colour and a tap on a cell paints
//     it, as left clicks do; under the pick toggle a tap picks the cell's
//     colour, as the right button does; a finger moved over the view paints
//     a stroke, as a left drag does;
//   - two fingers spread over the canvas zoom the page and paint nothing.
// Screenshots of both in OUT/page-phone-WIDTHxHEIGHT.png.
'use strict';

const path = require('path');
const url = require('url');
const {
  cell, check, editorStarted, likeDump, pointAt, screenHeld, screenShown, scriptedEditor, swatch, units,
  untilLikeDump,
} = require('./support');

const PHONE = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The script driver's line for a key code of commands.js: a character
// code, or 256 + the scan code of a key that comes as 0 and its scan code.
const hex = (code) => `0x${code.toString(16).padStart(2, '0')}`;
const keyLine = (key) => (key >= 256 ? `key 0x00;key ${hex(key - 256)}` : `key ${hex(key)}`);

// What is done upright, in order: [what, the script driver's lines, how on
// the phone]. Commands in the order a user might give them, those that
// wait for a click in the view followed by one, help last (its box takes
// the next key); commands of commands.js not named here go before help.
function steps(commands) {
  const byId = new Map(commands.map((command) => [command.command, command]));
  const tapCommand = (id) => [`the ${byId.get(id).name} button`, [keyLine(byId.get(id).key)],
                              { button: byId.get(id).name }];
  const tap = (what, point) => [what, [`click left ${units(point)}`], { tap: point }];
  const order = ['next', 'next', 'rotate_up', 'rotate_down', 'copy', 'previous', 'paste', 'undo', 'redo',
                 'mirror', '+cell', 'mirror', 'fill', '+cell', 'replace', '+cell', 'recolour', '+cell'];
  const named = new Set(order.filter((id) => !id.startsWith('+')).concat(['quit', 'help', 'save', 'altfile']));
  const list = [tap('a tap on the palette grid', swatch(3, 9)), tap('a tap on a cell', cell(20, 20))];
  let cells = 0;
  for (const id of order) {
    if (id === '+cell') list.push(tap('a tap on a cell', cell(10 + 3 * ++cells, 30)));
    else list.push(tapCommand(id));
  }
  for (const command of commands) {
    if (!named.has(command.command)) list.push(tapCommand(command.command));
  }
  list.push(['the pick toggle and a tap on a cell', [`click right ${units(cell(0, 0))}`],
             { pick: cell(0, 0) }]);
  list.push(tap('a tap on a cell in the picked colour', cell(25, 5)));
  list.push(['a finger moved over the view', [`move ${units(cell(30, 10))}`, 'press left',
                                              ...[11, 12, 13, 14].map((j) => `move ${units(cell(30, j))}`),
                                              'release left'],
             { stroke: [10, 11, 12, 13, 14].map((j) => cell(30, j)) }]);
  list.push(tapCommand('save'));
  list.push(tapCommand('altfile'));
  list.push(tapCommand('help'));
  return list;
}

async function touch(devtools, type, points) {
  await devtools.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((point, index) => ({ x: point.x, y: point.y, id: index + 1 })),
  });
}

async function perform(page, devtools, how) {
  if (how.button) {
    await page.locator('#toolbar').getByRole('button', { name: how.button, exact: true }).tap();
  } else if (how.tap) {
    const at = await pointAt(page, how.tap);
    await page.touchscreen.tap(at.x, at.y);
  } else if (how.pick) {
    await page.locator('#pick').tap();
    const at = await pointAt(page, how.pick);
    await page.touchscreen.tap(at.x, at.y);
    await page.locator('#pick').tap();
  } else if (how.stroke) {
    const points = await Promise.all(how.stroke.map((point) => pointAt(page, point)));
    await touch(devtools, 'touchStart', [points[0]]);
    for (const point of points.slice(1)) {
      await page.waitForTimeout(60);
      await touch(devtools, 'touchMove', [point]);
    }
    await page.waitForTimeout(60);
    await touch(devtools, 'touchEnd', []);
  }
}

// Two fingers on the canvas, the second a moment after the first, spread
// apart: a pinch that zooms the page.
async function pinch(page, devtools) {
  const middle = await pointAt(page, { x: 200, y: 100 });
  const fingers = (apart) => [{ x: middle.x - apart, y: middle.y }, { x: middle.x + apart, y: middle.y }];
  await touch(devtools, 'touchStart', fingers(20).slice(0, 1));
  await page.waitForTimeout(20);
  await touch(devtools, 'touchStart', fingers(20));
  for (let apart = 25; apart <= 100; apart += 5) {
    await page.waitForTimeout(16);
    await touch(devtools, 'touchMove', fingers(apart));
  }
  await touch(devtools, 'touchEnd', []);
  await page.waitForTimeout(300);
}

async function layout(page) {
  return page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const canvas = box('screen');
    const toolbar = box('toolbar');
    const controls = box('controls');
    return {
      width: window.innerWidth,
      height: window.innerHeight,
      canvas: { left: canvas.left, right: canvas.right, top: canvas.top, bottom: canvas.bottom, width: canvas.width, height: canvas.height },
      toolbar: { left: toolbar.left, top: toolbar.top, bottom: toolbar.bottom },
      controls: { top: controls.top },
    };
  });
}

async function run({ browser, address, programs, out, site }) {
  const { COMMANDS } = await import(url.pathToFileURL(path.join(site, 'commands.js')).href);
  const list = steps(COMMANDS);
  const lines = ['dump start'];
  list.forEach(([, script], index) => lines.push(...script, `dump step-${index}`));
  lines.push('key 0x1b', 'key q', 'key y');
  const { dumps } = scriptedEditor(programs, lines);

  // Both phones side by side, each in its own profile.
  await Promise.all([{ width: 390, height: 844 }, { width: 844, height: 390 }].map(async (viewport) => {
    const what = `${viewport.width} x ${viewport.height}`;
    const context = await browser.newContext({ viewport, ...PHONE });
    if (viewport.width > viewport.height) {
      // The toolbar beside the canvas sets its size: the key list comes
      // late here, and the editor's picture must still fill the canvas.
      await context.route('**/commands.js', async (route) => {
        await new Promise((resolve) => setTimeout(resolve, 400));
        await route.continue();
      });
    }
    const page = await context.newPage();
    await page.goto(address);
    await editorStarted(page);
    const devtools = await context.newCDPSession(page);
    const placed = await layout(page);
    if (viewport.width < viewport.height) {
      check(`${what}: the canvas takes the page's whole width`,
            placed.canvas.left <= 1 && placed.canvas.right >= placed.width - 4, JSON.stringify(placed.canvas));
      check(`${what}: the toolbar is below the canvas, the controls below it`,
            placed.toolbar.top >= placed.canvas.bottom && placed.controls.top >= placed.toolbar.bottom,
            JSON.stringify(placed));
    } else {
      check(`${what}: the canvas fits the window's height, the toolbar beside it`,
            placed.canvas.height <= placed.height && placed.canvas.height >= placed.height - 60 &&
            placed.toolbar.left >= placed.canvas.right, JSON.stringify(placed));
    }
    const shown = likeDump(await screenShown(page), dumps.get('start'));
    console.log(`# ${what}: canvas ${placed.canvas.width} x ${placed.canvas.height} CSS pixels; ` +
                `${shown.same} of ${shown.all} screen pixels as the dump`);
    check(`${what}: the canvas shows the whole first screen`, shown.same === shown.all, shown.first);
    const file = path.join(out, `page-phone-${viewport.width}x${viewport.height}.png`);
    await page.screenshot({ path: file });
    console.log(`# screenshot: ${file}`);

    // On its side, the first steps only: the layout is the point there.
    const doing = viewport.width < viewport.height ? list : list.slice(0, 4);
    for (const [index, [name, , how]] of doing.entries()) {
      await perform(page, devtools, how);
      const dump = dumps.get(`step-${index}`);
      const result = await untilLikeDump(page, dump, { settle: how.button ? 300 : 0 });
      check(`${what}: ${name} does what it does through the script driver`,
            result.same === result.all && result.title === dump.title,
            `${result.same} of ${result.all} (${result.first}); title "${result.title}", "${dump.title}" in the dump`);
    }

    if (viewport.width < viewport.height) {
      const before = await screenHeld(page);
      const title = await page.title();
      await pinch(page, devtools);
      const zoomed = await page.evaluate(() => window.visualViewport.scale);
      const after = await screenHeld(page);
      check(`${what}: two fingers spread over the canvas zoom the page`, zoomed > 1.5, `scale ${zoomed}`);
      check(`${what}: and paint nothing`,
            (await page.title()) === title && after.colours.every((colour, i) => colour === before.colours[i]));
    }
    await context.close();
  }));
}

module.exports = { run };

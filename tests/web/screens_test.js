// The page at every pixel ratio and page zoom: the editor's canvas shows
// the whole screen, in the screen's own pixels, and clicks land where the
// browser shows what they click.
//
// At each ratio (1, 1.25, 1.5, 2, 3) a fresh profile loads the page; the
// canvas as the browser shows it (a screenshot at the screen's pixels) is
// compared with the script driver's dump of the same first screen, pixel
// by pixel at the middle of each of the 320 x 200; then real mouse clicks
// pick a colour, paint the cells at the four corners of the magnified
// view and press every button (Copy, +, Paste, -, Save, Altfile, Quit),
// and after each the canvas must hold what the script driver's dump after
// the same click holds. A page zoomed while the editor runs (the ratio
// and the window's CSS size change together, as a browser's zoom does)
// shows the whole screen again and takes clicks right.
'use strict';

const path = require('path');
const {
  BUTTONS, cell, check, click, editorStarted, likeDump, screenHeld, screenShown, scriptedEditor, swatch, units,
  untilLikeDump,
} = require('./support');

const RATIOS = [1, 1.25, 1.5, 2, 3];
const VIEWPORT = { width: 1280, height: 900 };

// What is clicked, in order, with its name.
const CLICKS = [
  ['a colour from the palette grid', swatch(2, 5)],
  ['the top-left cell', cell(0, 0)],
  ['the top-right cell', cell(0, 47)],
  ['the bottom-left cell', cell(47, 0)],
  ['the bottom-right cell', cell(47, 47)],
  ['Copy', BUTTONS.Copy],
  ['+', BUTTONS['+']],
  ['Paste', BUTTONS.Paste],
  ['-', BUTTONS['-']],
  ['Save', BUTTONS.Save],
  ['Altfile', BUTTONS.Altfile],
];

function expectedScreens(programs) {
  const lines = ['dump start'];
  CLICKS.forEach(([, point], index) => lines.push(`click left ${units(point)}`, `dump click-${index}`));
  lines.push(`click left ${units(BUTTONS.Quit)}`);
  return scriptedEditor(programs, lines).dumps;
}

// The canvas's sizes: CSS pixels, drawing buffer, and whether the buffer
// is the CSS size times the ratio, in whole device pixels.
async function canvasSizes(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    // Ratios come in single precision (0.9 as 0.89999998).
    const whole = (length) => Math.abs(length * ratio - Math.round(length * ratio)) < 1e-3;
    return {
      css: `${box.width} x ${box.height}`,
      buffer: `${canvas.width} x ${canvas.height}`,
      whole: whole(box.width) && whole(box.height) && canvas.width === Math.round(box.width * ratio) &&
          canvas.height === Math.round(box.height * ratio),
    };
  });
}

// Checks that the canvas shows the dump, as the browser shows it (or, for
// a ratio changed through DevTools, whose screenshots are not taken at the
// screen's pixels then, as its drawing buffer holds it); prints how much of
// the screen does.
async function showsWholeScreen(page, dump, what, asShown = true) {
  const sizes = await canvasSizes(page);
  const shown = asShown ? await screenShown(page) : await screenHeld(page);
  const result = likeDump(shown, dump);
  console.log(`# ${what}: canvas ${sizes.css} CSS pixels, drawing buffer ${sizes.buffer}, ` +
              `${asShown ? 'shown' : 'held'} ${shown.width} x ${shown.height}; ${result.same} of ${result.all} ` +
              'screen pixels as the dump');
  check(`${what}: the drawing buffer is the canvas's size in whole device pixels`, sizes.whole,
        `${sizes.css} CSS, ${sizes.buffer}`);
  check(`${what}: the canvas shows the whole screen, as the script driver dumps it`,
        result.same === result.all, result.first);
}

async function clicksLand(page, dumps, what) {
  for (const [index, [name, point]] of CLICKS.entries()) {
    await click(page, point);
    const dump = dumps.get(`click-${index}`);
    const result = await untilLikeDump(page, dump, { settle: Object.values(BUTTONS).includes(point) ? 300 : 0 });
    check(`${what}: a click on ${name} does what it does through the script driver`,
          result.same === result.all && result.title === dump.title,
          `${result.same} of ${result.all} screen pixels as the dump (${result.first}); title ` +
          `"${result.title}", "${dump.title}" in the dump`);
  }
  await click(page, BUTTONS.Quit);
  await page.waitForFunction(() => document.body.dataset.editor === 'ended');
  check(`${what}: a click on Quit ends the editor`, true);
}

async function atRatio(browser, address, dumps, out, ratio) {
  const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: ratio });
  const page = await context.newPage();
  await page.goto(address);
  await editorStarted(page);
  await page.waitForTimeout(100);
  await showsWholeScreen(page, dumps.get('start'), `ratio ${ratio}`);
  if (ratio === 1 || ratio === 2) {
    const file = path.join(out, `page-ratio-${ratio}.png`);
    await page.screenshot({ path: file });
    console.log(`# screenshot: ${file}`);
  }
  await clicksLand(page, dumps, `ratio ${ratio}`);
  await context.close();
}

async function run({ browser, address, programs, out }) {
  const dumps = expectedScreens(programs);
  // The ratios side by side, each in its own profile: most of their time
  // is the editor's pauses between clicks.
  await Promise.all(RATIOS.map((ratio) => atRatio(browser, address, dumps, out, ratio)));

  // Page zoom: the ratio and the window's CSS size change together while
  // the editor runs, to 150 % and on to 90 %.
  const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(address);
  await editorStarted(page);
  const devtools = await context.newCDPSession(page);
  for (const zoom of [1.5, 0.9]) {
    await devtools.send('Emulation.setDeviceMetricsOverride', {
      width: Math.round(VIEWPORT.width / zoom),
      height: Math.round(VIEWPORT.height / zoom),
      deviceScaleFactor: zoom,
      mobile: false,
    });
    await page.waitForFunction((ratio) => {
      const canvas = document.getElementById('screen');
      return Math.abs(window.devicePixelRatio - ratio) < 1e-6 &&
          canvas.width === Math.round(canvas.getBoundingClientRect().width * window.devicePixelRatio);
    }, zoom);
    await untilLikeDump(page, dumps.get('start'));
    await showsWholeScreen(page, dumps.get('start'), `zoomed to ${zoom * 100} %`, false);
  }
  await clicksLand(page, dumps, 'zoomed to 90 %');
  await context.close();
}

module.exports = { run };

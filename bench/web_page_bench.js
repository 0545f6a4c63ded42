// The web page's cost to a visitor (make web-bench): what a first visit
// transfers, and the time from the start of loading to the editor's first
// screen, in headless Chromium from a server on 127.0.0.1, against the
// floor measured in the same run: the first screen of a minimal SDL2 page
// built with the same emscripten (bench/minimal_page.cpp, one canvas that
// shows one picture), as a ratio.
//
//   node bench/web_page_bench.js [SITE [RUNS [FLOOR]]]
//       SITE   the site (default build-web/site)
//       RUNS   runs of each (default 15)
//       FLOOR  the minimal page's folder (default bench-site beside SITE)
//
// Each run is a first visit (a fresh browser profile: no cache, nothing
// stored, so the page fetches the samples and converts HELMET.PCX first),
// then a reload in the same profile (the editor's files come from
// IndexedDB; the scripts and WebAssembly are revalidated). The minimal
// page is visited and reloaded the same way, its runs between the page's,
// so that both see the same machine. The first screen is the first
// animation frame in which the canvas holds more than black: the canvas is
// sampled in every frame (a WebGL context is made to keep its drawing
// buffer for that), so the figure is good to about one frame (17 ms).
// Medians of RUNS runs.
//
// Transfer: the bytes of every response of one first visit, of the page
// and of the minimal page, as the server sends them (it does not
// compress), and what they come to compressed with gzip -9, as most static
// hosts send them; each beside the minimal page's, as a ratio.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { launchBrowser } = require('../tests/web/browser');
const { serve } = require('../web/serve');

const site = path.resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 15);
const floorSite = path.resolve(process.argv[4] || path.join(site, '..', 'bench-site'));

// Put into the page before its own scripts: keeps WebGL drawing buffers
// readable and looks at the editor's canvas in every frame.
function watchFirstScreen() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function(kind, attributes) {
    if (kind === 'webgl' || kind === 'webgl2' || kind === 'experimental-webgl') {
      attributes = Object.assign({}, attributes, { preserveDrawingBuffer: true });
    }
    return getContext.call(this, kind, attributes);
  };
  const probe = document.createElement('canvas');
  probe.width = 64;
  probe.height = 48;
  const look = () => {
    const canvas = document.getElementById('screen') || document.getElementById('canvas');
    if (canvas && canvas.width > 1) {
      const context = probe.getContext('2d', { willReadFrequently: true });
      context.drawImage(canvas, 0, 0, probe.width, probe.height);
      const pixels = context.getImageData(0, 0, probe.width, probe.height).data;
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 0) {
          window.firstScreenMs = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function firstScreen(page) {
  await page.waitForFunction(() => window.firstScreenMs !== undefined, null, { timeout: 60000 });
  return page.evaluate(() => window.firstScreenMs);
}

// One first visit and one reload of the page at address in a fresh
// profile: their first screens, and the responses of the visit.
async function visit(browser, address, editor) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(watchFirstScreen);
  const page = await context.newPage();
  const responses = [];
  page.on('response', (response) => responses.push(response));
  await page.goto(address);
  const first = await firstScreen(page);
  if (editor) await page.waitForFunction(() => document.title.endsWith(' - helmed'));
  const fetched = [];
  for (const response of responses) fetched.push({ url: response.url(), body: await response.body() });
  await page.reload();
  const again = await firstScreen(page);
  await context.close();
  return { first, again, fetched };
}

async function main() {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`${site}/index.html is missing; run make web`);
  if (!fs.existsSync(path.join(floorSite, 'index.html'))) {
    throw new Error(`${floorSite}/index.html is missing; run make web`);
  }
  const server = await serve(site, 0);
  const floorServer = await serve(floorSite, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const floorAddress = `http://127.0.0.1:${floorServer.address().port}/`;
  const browser = await launchBrowser();
  const visits = [];
  const reloads = [];
  const floorVisits = [];
  const floorReloads = [];
  let fetched = null;
  let floorFetched = null;
  try {
    for (let run = 0; run < runs; ++run) {
      const floor = await visit(browser, floorAddress, false);
      floorVisits.push(floor.first);
      floorReloads.push(floor.again);
      if (floorFetched === null) floorFetched = floor.fetched;
      const editor = await visit(browser, address, true);
      visits.push(editor.first);
      reloads.push(editor.again);
      if (fetched === null) fetched = editor.fetched;
    }
  } finally {
    await browser.close();
    server.close();
    floorServer.close();
  }

  // The responses of one first visit, listed: {raw, gzip} in all.
  const transfers = (what, files, from) => {
    let raw = 0;
    let gzip = 0;
    console.log(`first visit transfers, ${what}:`);
    for (const file of files) {
      const packed = zlib.gzipSync(file.body, { level: 9 }).length;
      raw += file.body.length;
      gzip += packed;
      console.log(`  ${file.url.slice(from.length) || '/'}: ${file.body.length} bytes, gzip ${packed}`);
    }
    console.log(`  in all: ${raw} bytes, gzip -9 ${gzip} bytes, ${files.length} requests`);
    return { raw, gzip };
  };
  const page = transfers('the page', fetched, address);
  const least = transfers('the minimal SDL2 page', floorFetched, floorAddress);
  const ratio = (a, b) => `${(a / b).toFixed(2)} x`;
  console.log(`bytes of a first visit: the page ${page.raw}, the minimal SDL2 page ${least.raw}: ` +
              `${ratio(page.raw, least.raw)}; gzipped ${page.gzip} against ${least.gzip}: ` +
              `${ratio(page.gzip, least.gzip)}`);
  const list = (values) => values.map((v) => v.toFixed(0)).join(' ');
  console.log(`first screen, medians of ${runs} (ms after the start of loading):`);
  const line = (what, page, floor) => {
    console.log(`  ${what}: the page ${median(page).toFixed(0)} ms (${list(page)}), the minimal SDL2 page ` +
                `${median(floor).toFixed(0)} ms (${list(floor)}): ${(median(page) / median(floor)).toFixed(2)} x`);
  };
  line('first visit', visits, floorVisits);
  line('reload', reloads, floorReloads);
}

main().catch((error) => {
  console.error(`web_page_bench: ${error.message}`);
  process.exitCode = 1;
});

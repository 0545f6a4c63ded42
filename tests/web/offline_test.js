// The page offline and as an app: after one visit its service worker holds
// every file of the site, so that with no network at all (the browser
// offline and the server gone) the page loads again, the editor paints and
// saves, and a download works. Its manifest names the page, its icons
// (drawn from the editor's icon) and colours, and Chromium finds nothing
// that keeps it from being installed.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchProfile } = require('./browser');
const { serve } = require('../../web/serve');
const { cell, check, click, downloadedBytes, editorStarted, swatch, untilStill } = require('./support');

async function run({ site, out }) {
  // A server of its own, to be shut down.
  const server = await serve(site, 0);
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  const address = `http://127.0.0.1:${server.address().port}/`;
  // A profile of its own: the page is to be installable, which a private
  // window never is.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'helmet-web-profile-'));
  const context = await launchProfile(profile, { viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(address);
    await editorStarted(page);
    const kept = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      const worker = registration.active;
      if (worker.state !== 'activated') {
        await new Promise((resolve) => worker.addEventListener('statechange', () => {
          if (worker.state === 'activated') resolve();
        }));
      }
      const names = await caches.keys();
      const cache = await caches.open(names.find((name) => name.startsWith('helmet-editor-')));
      return (await cache.keys()).map((request) => new URL(request.url).pathname);
    });
    const files = fs.readdirSync(site, { recursive: true })
      .filter((name) => fs.statSync(path.join(site, name)).isFile() && name !== 'sw.js')
      .map((name) => `/${name.split(path.sep).join('/')}`);
    check('after one visit the service worker keeps every file of the site',
          files.every((name) => kept.includes(name)) && kept.includes('/'),
          files.filter((name) => !kept.includes(name)).join(', '));

    const devtools = await context.newCDPSession(page);
    const { errors } = await devtools.send('Page.getAppManifest');
    const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
    check('the manifest names the page, its icons and colours, and reads without errors',
          errors.length === 0 && manifest.name && manifest.icons.length >= 2 && manifest.theme_color &&
          manifest.background_color, JSON.stringify(errors));
    const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
    check('the page can be installed as an app', installabilityErrors.length === 0,
          JSON.stringify(installabilityErrors));

    await context.setOffline(true);
    server.close();
    for (const socket of sockets) socket.destroy();
    await page.reload();
    await editorStarted(page);
    check('offline, the page loads again and the editor starts', true);
    await untilStill(page);
    await click(page, swatch(4, 4));
    await click(page, cell(12, 12));
    await page.waitForFunction(() => document.title.startsWith('*'));
    await page.keyboard.press('s');
    await page.waitForFunction(() => document.title.startsWith('HELMETS.DAT - saved'));
    check('offline, the editor paints and saves', true);
    const downloading = page.waitForEvent('download');
    await page.locator('#files li.saved > button:first-child', { hasText: 'HELMETS.DAT' }).click();
    const saved = await downloadedBytes(await downloading, out);
    check('and the saved file downloads', saved.length > 0 && saved.subarray(0, 8).toString() === 'kvpcanim');
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

module.exports = { run };

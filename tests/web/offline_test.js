// The page offline and as an app: after one visit its service worker holds
// every file of the site, so that with no network at all (the browser
// offline and the server gone) the page loads again, the editor paints and
// saves, and a download works. Its manifest names the page, its icons
// (drawn from the editor's icon) and colours, and Chromium finds nothing
// that keeps it from being installed. Once the site changes (a new build),
// the page says that a new version is waiting for its tabs to close.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchProfile } = require('./browser');
const { serve } = require('../../web/serve');
const { cell, check, click, downloadedBytes, editorStarted, swatch, untilStill } = require('./support');

// Serves folder on port (0: a free one); gives the server, which close()
// ends at once, its connections too.
async function serveToClose(folder, port) {
  const server = await serve(folder, port);
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  const close = server.close.bind(server);
  server.close = () => {
    close();
    for (const socket of sockets) socket.destroy();
  };
  return server;
}

async function run({ site, out }) {
  // A copy of the site on a server of its own, to be shut down and changed.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'helmet-web-site-'));
  fs.cpSync(site, copy, { recursive: true });
  let server = await serveToClose(copy, 0);
  const port = server.address().port;
  const address = `http://127.0.0.1:${port}/`;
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
    check('no new version is waiting', await page.isHidden('#update'));

    // A new build of the site, back on the network.
    fs.appendFileSync(path.join(copy, 'sw.js'), '// another build\n');
    server = await serveToClose(copy, port);
    await context.setOffline(false);
    await page.reload();
    await editorStarted(page);
    await page.waitForSelector('#update', { state: 'visible' });
    check('after the site changed, the page says a new version waits for its tabs to close', true);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(copy, { recursive: true, force: true });
  }
}

module.exports = { run };

// Starting headless Chromium for the page's test and benchmark.
//
// Chromium is HELMET_CHROMIUM when set, else the first of chromium,
// chromium-browser, google-chrome on PATH (Debian's chromium package
// installs /usr/bin/chromium). No background services: the machine may
// have no network beyond 127.0.0.1.
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

function findChromium() {
  if (process.env.HELMET_CHROMIUM) return process.env.HELMET_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (error) {
        // not here
      }
    }
  }
  throw new Error('no Chromium on PATH; install Debian\'s chromium or set HELMET_CHROMIUM');
}

const ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];

// extraArgs: more of Chromium's switches.
function launchBrowser(extraArgs = []) {
  return chromium.launch({ executablePath: findChromium(), args: [...ARGS, ...extraArgs] });
}

// A browser with a profile in folder, as a user's is: its contexts are no
// private windows, which some of Chromium's features (installing a page as
// an app) refuse. Gives the one context of that profile.
function launchProfile(folder, options = {}) {
  return chromium.launchPersistentContext(folder, { executablePath: findChromium(), args: ARGS, ...options });
}

module.exports = { launchBrowser, launchProfile };

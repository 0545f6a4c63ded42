// The page's service worker, site/sw.js, made at build time from
// web/service-worker.js (web/service-worker.cmake fills in the version and
// the files). It keeps every file of the site in a cache of this build's
// own, so that after one visit the page opens and works without a network
// and can be installed as an app.
//
// The cache is named by the release and a digest of the site's files: a
// site that changed in any file makes a new sw.js, which the browser
// installs beside the old one, fetching the whole site into a new cache.
// It takes over once no tab of the page runs the old one any more (a tab
// keeps the files it started with), and removes the old cache then.
'use strict';

const VERSION = '@HELMET_CACHE_VERSION@';
const FILES = [@HELMET_SITE_FILES@];
const PREFIX = 'helmet-editor-';
const CACHE = `${PREFIX}${VERSION}`;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache: the files of this build, not of an
  // earlier one the cache still holds.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE).map((key) => caches.delete(key)))));
});

// The site's files from the cache; anything else the page asks of its own
// server from the network, as without a worker.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});

// Keeps the whole site for use offline: every file is cached at install, and answered from the
// cache first. The build writes the version and the file list below.
'use strict';
const version = '@VERSION@';
const files = [@FILES@];
const cacheName = 'tesselimbra-' + version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
      caches.keys()
          .then((names) => Promise.all(names.filter((n) => n.startsWith('tesselimbra-') && n !== cacheName)
                                           .map((n) => caches.delete(n))))
          .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page answers with or without its query (?aspect=, ?replay=); a replay file is not kept.
  event.respondWith(caches.open(cacheName).then((cache) =>
      cache.match(request, {ignoreSearch: request.mode === 'navigate'}).then((kept) => kept || fetch(request))));
});

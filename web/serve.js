// Serves the web page's folder on 127.0.0.1, as any static web server
// would (make web-serve, and the browser test):
//
//   node web/serve.js [FOLDER [PORT]]     (default build-web/site, port 8000;
//                                          port 0 takes a free one)
//
// It prints the address once it listens. Files only: no listing of
// folders, nothing outside FOLDER, GET and HEAD only.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

function serve(folder, port) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const fail = (status, text) => {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(`${text}\n`);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      fail(405, 'GET or HEAD only');
      return;
    }
    let wanted;
    try {
      wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (error) {
      fail(400, 'bad address');
      return;
    }
    if (wanted.endsWith('/')) wanted += 'index.html';
    const file = path.resolve(root, `.${wanted}`);
    if (file !== root && !file.startsWith(root + path.sep)) {
      fail(404, 'not found');
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        fail(404, 'not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': stat.size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const folder = process.argv[2] || 'build-web/site';
  const port = Number(process.argv[3] || 8000);
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve: ${folder}/index.html is missing; build the site first with: make web`);
    process.exit(1);
  }
  serve(folder, port).then((server) => {
    console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
  }, (error) => {
    console.error(`serve: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}

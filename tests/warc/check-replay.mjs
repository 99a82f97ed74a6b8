// SPDX-License-Identifier: GPL-3.0-or-later
// Replays a web archive offline the way an archivist would: ReplayWeb.page's ui.js and sw.js, the
// archive and a page embedding the player are served from 127.0.0.1 (ranges answered), and
// Chromium, driven through chromedriver over plain W3C WebDriver, shows ADDRESS from it. Passes
// when the replayed page's title starts with TITLE. ARCHIVE is a .warc.gz or a .wacz package,
// which the player tells apart by the name it is served under.
//   node check-replay.mjs REPLAY_DIR ARCHIVE ADDRESS TITLE
// Each step waits for the event it needs (the driver's port, the service worker's activation, the
// replayed title), not for a time: on a loaded machine each may take long. The one limit,
// hangSeconds, only ends a run that would otherwise hang, below ctest's time-out so that the
// browser is still shut down.
import { spawn } from 'node:child_process';
import { createReadStream, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';

const [replayDir, archivePath, address, title] = process.argv.slice(2);
const [source, sourceType] = archivePath.endsWith('.wacz')
  ? ['/archive.wacz', 'application/zip']
  : ['/archive.warc.gz', 'application/warc'];
const hangSeconds = 240;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const listen = (server) =>
  new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

// The page, the player's two files and the archive; the archive by ranges, as the player reads it.
// The player registers its service worker as this; registering the same first (see below)
// leaves the player's own registration nothing to do.
const workerScript = '/replay/sw.js?serveIndex=1';
const workerScope = '/replay/';
const escape = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
const blank = '<!doctype html><html><head><meta charset="utf-8"><title>start</title></head></html>';
const page = `<!doctype html><html><head><meta charset="utf-8"><title>replay</title>
<script src="/replay/ui.js"></script></head><body>
<replay-web-page source="${source}" url="${escape(address)}" replayBase="/replay/"
 embed="replayonly" style="display:block;width:1000px;height:700px"></replay-web-page>
</body></html>`;
const files = {
  '/replay/ui.js': [path.join(replayDir, 'ui.js'), 'application/javascript'],
  '/replay/sw.js': [path.join(replayDir, 'sw.js'), 'application/javascript'],
  [source]: [archivePath, sourceType],
};
const server = createServer((req, res) => {
  const route = new URL(req.url, 'http://127.0.0.1').pathname;
  if (route === '/' || route === '/index.html' || route === '/start') {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    return res.end(route === '/start' ? blank : page);
  }
  const file = files[route];
  if (!file) {
    res.writeHead(404);
    return res.end();
  }
  const [name, type] = file;
  const size = statSync(name).size;
  const headers = { 'Content-Type': type, 'Accept-Ranges': 'bytes', 'Cache-Control': 'no-store' };
  const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? '');
  let start = 0, end = size - 1, status = 200;
  if (range) {
    if (range[1] === '') start = Math.max(0, size - Number(range[2]));
    else {
      start = Number(range[1]);
      if (range[2] !== '') end = Math.min(end, Number(range[2]));
    }
    if (start > end || start >= size) {
      res.writeHead(416, { 'Content-Range': `bytes */${size}` });
      return res.end();
    }
    status = 206;
    headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
  }
  headers['Content-Length'] = end - start + 1;
  res.writeHead(status, headers);
  if (req.method === 'HEAD') return res.end();
  createReadStream(name, { start, end }).pipe(res);
});

// chromedriver on a port of its own choosing (no port picked here that another process can take
// first), once it says it listens; its output when it exits before that.
function startDriver() {
  return new Promise((resolve, reject) => {
    const child = spawn('chromedriver', ['--port=0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const hear = (chunk) => {
      said += chunk;
      const port = /started successfully on port (\d+)/.exec(said);
      if (port) resolve({ child, port: Number(port[1]) });
    };
    child.stdout.setEncoding('utf8').on('data', hear);
    child.stderr.setEncoding('utf8').on('data', hear);
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`chromedriver exited (${code}): ${said.trim()}`)));
  });
}

// Registers the player's service worker from a page outside its scope and answers once the
// worker is active: the player's frame, loaded after this, is then served by it on first load.
// Without it the frame may load before the worker controls it, and the player's few quick
// reloads are not always enough on a loaded machine.
const activateWorker = `
  const done = arguments[arguments.length - 1];
  const active = (worker) => new Promise((resolve) => {
    if (worker.state === 'activated') return resolve();
    worker.addEventListener('statechange', () => worker.state === 'activated' && resolve());
  });
  navigator.serviceWorker.register(${JSON.stringify(workerScript)}, { scope: ${JSON.stringify(workerScope)} })
    .then((registration) => active(registration.installing || registration.waiting || registration.active))
    .then(() => done({ ok: true }), (error) => done({ ok: false, error: String(error) }));`;

let driver, driverUrl, session, profile;
async function webdriver(method, route, body, signal) {
  const res = await fetch(driverUrl + route, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal,
  });
  const data = await res.json();
  if (!res.ok) throw new Error(`${method} ${route}: ${JSON.stringify(data.value)}`);
  return data.value;
}

// The replayed page is the document of the player's replay frame ("…/mp_/ADDRESS"), which sits
// in an iframe in the player's shadow root and, within it, in the shadow roots of the app's parts.
const probe = `
  const find = (root) => {
    for (const element of root.querySelectorAll('*')) {
      if (element.tagName === 'IFRAME' && element.src.includes('/mp_/')) return element;
      const inside = element.shadowRoot && find(element.shadowRoot);
      if (inside) return inside;
    }
    return null;
  };
  const player = document.querySelector('replay-web-page');
  const frame = player && player.shadowRoot && player.shadowRoot.querySelector('iframe');
  const app = frame && frame.contentDocument;
  if (!app) return null;
  const replayed = find(app);
  const doc = replayed && replayed.contentDocument;
  return { player: app.title, page: doc ? doc.title : null, at: doc ? doc.location.href : null,
           charset: doc ? doc.characterSet : null };`;

let status = 1;
let seen = null;
const guard = setTimeout(() => {
  console.error(`replay: still waiting after ${hangSeconds} s; last seen: ${JSON.stringify(seen)}`);
  finish(1);
}, hangSeconds * 1000);
try {
  const port = await listen(server);
  const started = await startDriver();
  driver = started.child;
  driverUrl = `http://127.0.0.1:${started.port}`;
  profile = mkdtempSync(path.join(tmpdir(), 'korvelin-replay-'));
  const args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  const created = await webdriver('POST', '/session', {
    capabilities: { alwaysMatch: { 'goog:chromeOptions': { binary: process.env.CHROMIUM ?? '/usr/bin/chromium', args } } },
  });
  session = created.sessionId;
  // The driver's limits on scripts and page loads give way to the guard above.
  const forever = hangSeconds * 1000;
  await webdriver('POST', `/session/${session}/timeouts`, { script: forever, pageLoad: forever });
  await webdriver('POST', `/session/${session}/url`, { url: `http://127.0.0.1:${port}/start` });
  const worker = await webdriver('POST', `/session/${session}/execute/async`, { script: activateWorker, args: [] });
  if (!worker?.ok) throw new Error(`the player's service worker did not start: ${worker?.error}`);
  await webdriver('POST', `/session/${session}/url`, { url: `http://127.0.0.1:${port}/` });
  // The title comes once the worker has read the archive's index and the frame has loaded.
  for (;;) {
    seen = await webdriver('POST', `/session/${session}/execute/sync`, { script: probe, args: [] });
    if (seen?.page?.startsWith(title)) break;
    await sleep(200);
  }
  // From a package the player goes to the capture's time: "…/{14 digits}mp_/ADDRESS".
  const at = seen.at.slice(0, -address.length);
  if (seen.at.endsWith(address) && /\/(\d{14})?mp_\/$/.test(at)) {
    console.log(`replayed ${address} from ${path.basename(archivePath)}: "${seen.page}" ` +
      `(${seen.charset}; player: "${seen.player}")`);
    status = 0;
  } else {
    console.error(`replaying ${address} showed "${seen.page}" from ${seen.at}`);
  }
} catch (error) {
  console.error(`replay: ${error.message}`);
}
await finish(status);

async function finish(code) {
  clearTimeout(guard);
  // Closing the browser is bounded too: a driver that hangs is killed all the same.
  if (session)
    await webdriver('DELETE', `/session/${session}`, undefined, AbortSignal.timeout(30000)).catch(() => {});
  driver?.kill();
  server.close();
  server.closeAllConnections();
  if (profile) rmSync(profile, { recursive: true, force: true });
  process.exit(code);
}

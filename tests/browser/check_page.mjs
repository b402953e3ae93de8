// check_page.mjs: loads a page in headless Chromium and reports what a test needs.
//   node check_page.mjs JOB.json
// JOB = { "url": "...", "check": "JS expression (may be a promise), run in the page",
//         "timeout": 60, "width": 1400, "height": 1000,
//         "screenshot": { "selector": "#tracks", "out": "shot.png" },   (optional)
//         "compare": { "a": "x.png", "b": "y.png" } }                   (optional)
// Prints one JSON line: { "result": <check's value>, "errors": [console errors and uncaught
// exceptions], "diff": mean absolute difference of a and b per channel (0..255) }.
// Talks to Chromium over its DevTools pipe (fds 3 and 4): no network port, no extra packages.
// $CHROMIUM names the browser (default chromium). Exit status 0 when the page was checked.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';

const job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const timeoutMs = (job.timeout ?? 60) * 1000;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'check-page-'));
const browser = spawn(process.env.CHROMIUM || 'chromium', [
   '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
   '--disable-extensions', '--disable-background-networking', '--disable-sync', '--mute-audio',
   '--disable-breakpad', '--disable-crash-reporter',
   '--allow-file-access-from-files', '--hide-scrollbars', '--force-device-scale-factor=1',
   `--window-size=${job.width ?? 1400},${job.height ?? 1000}`, `--user-data-dir=${profile}`,
   '--remote-debugging-pipe', 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });

let stderrText = '';
browser.stderr.on('data', d => { stderrText += d; });
const finish = (code, out) => {
   if (out) process.stdout.write(JSON.stringify(out) + '\n');
   try { browser.kill('SIGKILL'); } catch { /* gone already */ }
   try { fs.rmSync(profile, { recursive: true, force: true }); } catch { /* best effort */ }
   process.exit(code);
};
const timer = setTimeout(() => {
   process.stderr.write(`check_page: timed out after ${timeoutMs / 1000} s\n${stderrText.slice(-2000)}\n`);
   finish(1);
}, timeoutMs);
browser.on('exit', code => {
   process.stderr.write(`check_page: chromium exited (${code})\n${stderrText.slice(-2000)}\n`);
   finish(1);
});
browser.on('error', e => {
   process.stderr.write(`check_page: cannot start chromium: ${e.message}\n`);
   finish(1);
});

// DevTools protocol over the pipe: NUL-terminated JSON messages
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
let nextId = 1, buffered = '';
const pending = new Map(), listeners = [];
fromBrowser.on('data', chunk => {
   buffered += chunk.toString('utf8');
   let end;
   while ((end = buffered.indexOf('\0')) >= 0) {
      const msg = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (msg.id && pending.has(msg.id)) {
         const { resolve, reject } = pending.get(msg.id);
         pending.delete(msg.id);
         if (msg.error) reject(new Error(`${msg.error.message} ${msg.error.data ?? ''}`));
         else resolve(msg.result);
      } else {
         for (const l of listeners) l(msg);
      }
   }
});
function send(method, params = {}, sessionId = undefined) {
   const id = nextId++;
   toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
   return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

const errors = [];
listeners.push(msg => {
   if (msg.method === 'Runtime.exceptionThrown') {
      const d = msg.params.exceptionDetails;
      errors.push(`exception: ${d.exception?.description ?? d.text}`);
   } else if (msg.method === 'Runtime.consoleAPICalled' && (msg.params.type === 'error' || msg.params.type === 'assert')) {
      errors.push(`console.${msg.params.type}: ${msg.params.args.map(a => a.value ?? a.description).join(' ')}`);
   } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error') {
      errors.push(`log: ${msg.params.entry.text} ${msg.params.entry.url ?? ''}`);
   }
});

async function evaluate(expression, session) {
   const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, session);
   if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description ?? r.exceptionDetails.text);
   return r.result.value;
}

try {
   const { targetInfos } = await send('Target.getTargets');
   const page = targetInfos.find(t => t.type === 'page');
   const { sessionId } = await send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
   await Promise.all(['Runtime.enable', 'Log.enable', 'Page.enable'].map(m => send(m, {}, sessionId)));
   const loaded = new Promise(resolve => listeners.push(msg => {
      if (msg.method === 'Page.loadEventFired' && msg.sessionId === sessionId) resolve();
   }));
   const nav = await send('Page.navigate', { url: job.url }, sessionId);
   if (nav.errorText) throw new Error(`cannot load ${job.url}: ${nav.errorText}`);
   await loaded;
   const out = { errors };
   out.result = await evaluate(job.check ?? 'true', sessionId);
   if (job.screenshot) {
      const rect = await evaluate(`(() => { const r = document.querySelector(${JSON.stringify(job.screenshot.selector)})
         .getBoundingClientRect(); return { x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height }; })()`,
      sessionId);
      const shot = await send('Page.captureScreenshot',
         { format: 'png', clip: { ...rect, scale: 1 }, captureBeyondViewport: true }, sessionId);
      fs.writeFileSync(job.screenshot.out, Buffer.from(shot.data, 'base64'));
   }
   if (job.compare) {
      const url = f => `data:image/png;base64,${fs.readFileSync(f).toString('base64')}`;
      out.diff = await evaluate(`(async () => {
         const load = src => new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = src; });
         const [a, b] = await Promise.all([load(${JSON.stringify(url(job.compare.a))}), load(${JSON.stringify(url(job.compare.b))})]);
         const w = Math.max(a.width, b.width), h = Math.max(a.height, b.height);
         const pixels = img => { const c = document.createElement('canvas'); c.width = w; c.height = h;
            const g = c.getContext('2d'); g.fillStyle = '#fff'; g.fillRect(0, 0, w, h); g.drawImage(img, 0, 0);
            return g.getImageData(0, 0, w, h).data; };
         const pa = pixels(a), pb = pixels(b);
         let sum = 0;
         for (let i = 0; i < pa.length; i += 4)
            sum += Math.abs(pa[i] - pb[i]) + Math.abs(pa[i + 1] - pb[i + 1]) + Math.abs(pa[i + 2] - pb[i + 2]);
         return sum / (w * h * 3);
      })()`, sessionId);
   }
   clearTimeout(timer);
   browser.removeAllListeners('exit');
   finish(0, out);
} catch (e) {
   process.stderr.write(`check_page: ${e.message}\n`);
   clearTimeout(timer);
   browser.removeAllListeners('exit');
   finish(1, { errors, failure: e.message });
}

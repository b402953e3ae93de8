// render.mjs JOB.json: draws canvases with JSROOT (batch mode) into SVG, PNG or PDF files.
// render.mjs --serve: the same for a stream of jobs, one JSON job per line on standard
// input, each answered on standard output by one line, "ok" or "failed N" (N canvases
// failed, each reported on stderr); JSROOT is loaded once for all of them. It ends at
// the end of its input.
//
// The job names one ROOT file holding the objects and lists the canvases:
//   { "file": "objects.root",
//     "canvases": [ { "out": "c1.svg", "width": 700, "height": 500, "pad": PAD }, ... ] }
// with "style": { "fOptStat": 1111, "fOptFit": 0, ..., "palette": 57 } (gStyle's fields) optional,
// and "specials": [ "colors", "palette" ], keys of objects every canvas gets first among its
// primitives (the TObjArray "ListOfColors" of user colours, "CurrentColorPalette"), as ROOT
// writes them into a canvas.
// PAD = { "primitives": [ { "key": "o0", "option": "hist" },
//                         { "x1": 0, "y1": 0.5, "x2": 0.5, "y2": 1, "pad": PAD }, ... ],
//         "logx": 1, "logy": 1, "logz": 1, "gridx": 1, "gridy": 1, "leftMargin": 0.1, ... }
// Objects (keys of the file) and subpads are drawn in the order listed, as ROOT keeps
// them in one list of primitives.
// PNG and PDF are converted from the SVG with rsvg-convert ($ROOTLITE_RSVG_CONVERT or PATH).
// Exit status: 0 every canvas written; 1 something failed (one line per failure on stderr); 2 usage.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import readline from 'node:readline';
import { makeCanvas, makeStyler, objectReader } from './pad.mjs';

function fail(code, msg) {
   process.stderr.write(`render: ${msg}\n`);
   process.exit(code);
}

if (process.argv.length !== 3) fail(2, 'usage: node render.mjs JOB.json | --serve');
const serve = process.argv[2] === '--serve';

// Replies go to the real standard output; JSROOT's progress notes ("drawing took ...")
// are not ours to print.
const reply = process.stdout.write.bind(process.stdout);
console.log = () => {};
const jsroot = await import('jsroot').catch(e => fail(1, `cannot load jsroot: ${e.message}`));
const { openFile, makeSVG } = jsroot;
const applyStyle = makeStyler(jsroot);

// Draws the canvases of one job; the number that failed (each reported on stderr).
async function render(job) {
   applyStyle(job.style);
   const file = await openFile(job.file).catch(e => { throw new Error(`cannot open ${job.file}: ${e.message}`); });
   if (!file) throw new Error(`cannot open ${job.file}`);
   const readObject = objectReader(file);
   let failed = 0;
   for (const c of job.canvases ?? []) {
      try {
         const width = c.width ?? 700, height = c.height ?? 500;
         const canvas = await makeCanvas(jsroot, c, readObject, job.file, job.specials);
         const svg = await makeSVG({ object: canvas, option: '', width, height });
         const ext = path.extname(c.out).toLowerCase();
         if (ext === '.svg') {
            fs.writeFileSync(c.out, svg);
         } else if (ext === '.png' || ext === '.pdf') {
            const rsvg = process.env.ROOTLITE_RSVG_CONVERT || 'rsvg-convert';
            execFileSync(rsvg, ['-f', ext.slice(1), '-b', 'white', '-o', c.out], { input: svg });
         } else {
            throw new Error(`unknown file type ${ext || '(none)'}`);
         }
      } catch (e) {
         ++failed;
         process.stderr.write(`render: ${c.out}: ${e.message}\n`);
      }
   }
   return failed;
}

async function renderText(text, what) {
   let job;
   try {
      job = JSON.parse(text);
   } catch (e) {
      process.stderr.write(`render: cannot read the job ${what}: ${e.message}\n`);
      return 1;
   }
   try {
      return await render(job);
   } catch (e) {
      process.stderr.write(`render: ${e.message}\n`);
      return Math.max(1, (job.canvases ?? []).length);
   }
}

if (serve) {
   const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
   for await (const line of lines) {
      if (!line.trim()) continue;
      const failed = await renderText(line, '(standard input)');
      reply(failed ? `failed ${failed}\n` : 'ok\n');
   }
   process.exit(0);
} else {
   let text;
   try {
      text = fs.readFileSync(process.argv[2], 'utf8');
   } catch (e) {
      fail(1, `cannot read the job ${process.argv[2]}: ${e.message}`);
   }
   process.exit((await renderText(text, process.argv[2])) ? 1 : 0);
}

// render.mjs JOB.json: draws canvases with JSROOT (batch mode) into SVG, PNG or PDF files.
//
// The job names one ROOT file holding the objects and lists the canvases:
//   { "file": "objects.root",
//     "canvases": [ { "out": "c1.svg", "width": 700, "height": 500, "pad": PAD }, ... ] }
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

function fail(code, msg) {
   process.stderr.write(`render: ${msg}\n`);
   process.exit(code);
}

if (process.argv.length !== 3) fail(2, 'usage: node render.mjs JOB.json');

let job;
try {
   job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
} catch (e) {
   fail(1, `cannot read the job ${process.argv[2]}: ${e.message}`);
}

console.log = () => {}; // JSROOT's progress notes ("drawing took ...") are not ours to print
const jsroot = await import('jsroot').catch(e => fail(1, `cannot load jsroot: ${e.message}`));
const { openFile, create, makeSVG, settings } = jsroot;
settings.Palette = 57; // kBird, ROOT 6's default

const file = await openFile(job.file).catch(e => fail(1, `cannot open ${job.file}: ${e.message}`));
if (!file) fail(1, `cannot open ${job.file}`);

const cache = new Map();
async function readObject(key) {
   if (!cache.has(key)) cache.set(key, await file.readObject(key));
   return cache.get(key);
}

// Fills a TPad (or the TCanvas) from its description.
async function fillPad(pad, desc, name) {
   pad.fName = name;
   pad.fLogx = desc.logx ? 1 : 0;
   pad.fLogy = desc.logy ? 1 : 0;
   pad.fLogz = desc.logz ? 1 : 0;
   pad.fGridx = desc.gridx ? 1 : 0;
   pad.fGridy = desc.gridy ? 1 : 0;
   if (desc.rightMargin !== undefined) pad.fRightMargin = desc.rightMargin;
   if (desc.leftMargin !== undefined) pad.fLeftMargin = desc.leftMargin;
   if (desc.topMargin !== undefined) pad.fTopMargin = desc.topMargin;
   if (desc.bottomMargin !== undefined) pad.fBottomMargin = desc.bottomMargin;
   let n = 0;
   for (const item of desc.primitives ?? []) {
      if (item.pad) {
         const p = create('TPad');
         p.fXlowNDC = p.fAbsXlowNDC = item.x1;
         p.fYlowNDC = p.fAbsYlowNDC = item.y1;
         p.fWNDC = p.fAbsWNDC = item.x2 - item.x1;
         p.fHNDC = p.fAbsHNDC = item.y2 - item.y1;
         p.fFillColor = 0;
         await fillPad(p, item.pad, `${name}_${++n}`);
         pad.fPrimitives.Add(p, '');
      } else {
         const obj = await readObject(item.key);
         if (!obj) throw new Error(`object ${item.key} not found in ${job.file}`);
         pad.fPrimitives.Add(obj, item.option ?? '');
      }
   }
}

let failed = 0;
for (const c of job.canvases ?? []) {
   try {
      const canvas = create('TCanvas');
      const width = c.width ?? 700, height = c.height ?? 500;
      canvas.fCw = width;
      canvas.fCh = height;
      canvas.fFillColor = 0;
      await fillPad(canvas, c.pad ?? {}, c.name ?? 'c1');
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
process.exit(failed ? 1 : 0);

// pad.mjs: JSROOT's TCanvas from rootlite's description of a pad, for render.mjs (Node)
// and for the notebook's pages (a browser, where the same text runs with `export` taken
// away and JSROOT's bundle as `jsroot`). The description is the one render.mjs documents:
// PAD = { "primitives": [ { "key": "o0", "option": "hist" },
//                         { "x1": 0, "y1": 0.5, "x2": 0.5, "y2": 1, "pad": PAD }, ... ],
//         "logx": 1, ..., "leftMargin": 0.1, ... }

// A function that sets the job's style (gStyle's fields, "palette") over JSROOT's defaults.
export function makeStyler(jsroot) {
   jsroot.settings.Palette = 57; // kBird, ROOT 6's default
   const defaults = { ...jsroot.gStyle };
   return style => {
      Object.assign(jsroot.gStyle, defaults);
      jsroot.settings.Palette = 57;
      if (!style) return;
      const { palette, ...fields } = style;
      Object.assign(jsroot.gStyle, fields);
      jsroot.settings.Palette = palette ?? 57;
   };
}

// Fills a TPad (or the TCanvas) from its description; readObject(key) gives the object drawn.
export async function fillPad(jsroot, pad, desc, name, readObject, fileName) {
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
         const p = jsroot.create('TPad');
         p.fXlowNDC = p.fAbsXlowNDC = item.x1;
         p.fYlowNDC = p.fAbsYlowNDC = item.y1;
         p.fWNDC = p.fAbsWNDC = item.x2 - item.x1;
         p.fHNDC = p.fAbsHNDC = item.y2 - item.y1;
         p.fFillColor = 0;
         await fillPad(jsroot, p, item.pad, `${name}_${++n}`, readObject, fileName);
         pad.fPrimitives.Add(p, '');
      } else {
         const obj = await readObject(item.key);
         if (!obj) throw new Error(`object ${item.key} not found in ${fileName}`);
         pad.fPrimitives.Add(obj, item.option ?? '');
      }
   }
}

// A function that reads an object of `file` (a JSROOT TFile) by key, each once.
export function objectReader(file) {
   const cache = new Map();
   return async key => {
      if (!cache.has(key)) cache.set(key, await file.readObject(key));
      return cache.get(key);
   };
}

// The TCanvas of a description {"name", "width", "height", "pad"}; `specials` are keys of
// objects it gets first among its primitives (the user's colours, the palette).
export async function makeCanvas(jsroot, desc, readObject, fileName, specials) {
   const canvas = jsroot.create('TCanvas');
   canvas.fCw = desc.width ?? 700;
   canvas.fCh = desc.height ?? 500;
   canvas.fFillColor = 0;
   for (const key of specials ?? []) {
      const obj = await readObject(key);
      if (!obj) throw new Error(`object ${key} not found in ${fileName}`);
      canvas.fPrimitives.Add(obj, '');
   }
   await fillPad(jsroot, canvas, desc.pad ?? {}, desc.name ?? 'c1', readObject, fileName);
   return canvas;
}

// node jsroot_rntuple.mjs JSROOT_DIR FILE NAME
// Prints {"entries": N, "data": {field: [value per entry]}} for the top-level fields of RNTuple
// NAME of FILE, as JSROOT reads them (64-bit integers as decimal strings).
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [dir, file, name] = process.argv.slice(2);
const load = m => import(pathToFileURL(path.join(dir, 'modules', `${m}.mjs`)).href);
const { openFile } = await load('io');
const { TSelector } = await load('tree');
const { readHeaderFooter, rntupleProcess } = await load('rntuple');

const nt = await (await openFile(file)).readObject(name);
await readHeaderFooter(nt);
const fields = nt.builder.fieldDescriptors.filter((fd, i) => fd.parentFieldId === i).map(fd => fd.fieldName);
const data = Object.fromEntries(fields.map(n => [n, []]));
const selector = new TSelector();
for (const n of fields) selector.addBranch(n);
selector.Process = function () {
   for (const n of fields) {
      const v = this.tgtobj[n];
      data[n].push(typeof v === 'bigint' ? v.toString() : v);
   }
};
selector.Terminate = function () {};
await rntupleProcess(nt, selector, {});
console.log(JSON.stringify({ entries: data[fields[0]]?.length ?? 0, data }));

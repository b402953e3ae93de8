// RJsroot: the JSROOT renderer behind TCanvas::SaveAs, beamjoin-summary --report and
// rootlite-browse. JSROOT (the npm package, pinned by rootlite/js/package-lock.json)
// and render.mjs live in one folder, found in this order:
//   $ROOTLITE_JS_DIR; <folder of librootlite-gpad>/../share/rootlite/js (the build
//   tree and an installed tree); the install prefix given at build time.
// Node.js is $ROOTLITE_NODE, else "node" or "nodejs" on PATH.
#ifndef ROOTLITE_RJSROOT_H
#define ROOTLITE_RJSROOT_H

#include <string>
#include <utility>
#include <vector>

class TPad;

namespace rootlite {

class RJsroot {
 public:
  // The folder with render.mjs and node_modules/jsroot; empty when none is found.
  static std::string Dir();
  // The jsroot package folder (Dir()/node_modules/jsroot); empty when none is found.
  static std::string JsrootDir();
  // The Node.js executable; empty when none is found.
  static std::string Node();
  // Draws each pad into its file (.svg, .png, .pdf) in one renderer run. Returns true
  // when every file was written; otherwise reports (one diagnostic per failure,
  // located at `where`) and returns false.
  // `announce`: one Info line per file written, as ROOT's SaveAs prints.
  static bool Save(const std::vector<std::pair<const TPad*, std::string>>& pads, const char* where = "RJsroot::Save",
                   bool announce = true);
  // What the renderer draws for `pad`, for a JSROOT elsewhere (a notebook's page): `canvas`,
  // JSON {"style": gStyle's fields, "specials": [...], "canvas": {"name", "width", "height",
  // "pad"}} as in render.mjs's jobs, and `objectsFile`, the bytes of a ROOT file whose keys o0, o1, ...
  // are the objects drawn. False after one diagnostic, located at `where`.
  static bool Describe(const TPad* pad, std::string& canvas, std::string& objectsFile,
                       const char* where = "RJsroot::Describe");
  // Joins PDF files into one, their pages in order (pdfunite, of poppler-utils). Returns
  // false after one diagnostic when it cannot.
  static bool JoinPdf(const std::vector<std::string>& pdfs, const std::string& out, const char* where);
  // `s` as a quoted JSON (and JavaScript) string literal; with `inHtml`, also safe inside an
  // HTML <script> element (<, > and & escaped).
  static std::string Quote(const std::string& s, bool inHtml = false);
};

}  // namespace rootlite

#endif

// Saving pads into files (TPad::Print, TPad::SaveAs, TCanvas::SaveAs): the type by
// the extension (or the option naming one), and ROOT's multi-page PDF: "a.pdf[" opens
// a.pdf, "a.pdf" then adds the pad as a page, "a.pdf]" closes it; "a.pdf(" opens it
// with the pad as its first page, "a.pdf)" adds the last one and closes it.
#ifndef ROOTLITE_GPAD_PADPRINTER_H
#define ROOTLITE_GPAD_PADPRINTER_H

#include <string>

class TPad;

namespace rootlite {

class PadPrinter {
 public:
  // Returns false after one diagnostic (located at `where`) when nothing could be written.
  static bool Print(const TPad* pad, const std::string& filename, const char* option, const char* where);
};

}  // namespace rootlite

#endif

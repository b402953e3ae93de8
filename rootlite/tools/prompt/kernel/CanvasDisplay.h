// rootlite::CanvasDisplay: a canvas as a notebook shows it, one display message with
//   image/svg+xml  the picture JSROOT draws (what TCanvas::SaveAs writes), and
//   text/html      that picture in a <div> which JSROOT, once loaded by the page, replaces
//                  with the live drawing (zoom, tooltips, stat box), from the canvas's
//                  objects embedded as a ROOT file.
// The page loads JSROOT's bundle from the notebook server (the kernelspec's folder, where
// it is installed beside kernel.json) or, for a page saved as HTML and opened from disk,
// from the installed file; where neither loads, the picture stays.
#ifndef ROOTLITE_KERNEL_CANVASDISPLAY_H
#define ROOTLITE_KERNEL_CANVASDISPLAY_H

#include <nlohmann/json.hpp>

#include <string>

class TCanvas;

namespace rootlite {

class CanvasDisplay {
 public:
  // The display data of `canvas`, live (text/html) or only the picture; null after a
  // diagnostic on stderr when it cannot be drawn.
  static nlohmann::json Make(const TCanvas& canvas, bool live);
};

}  // namespace rootlite

#endif

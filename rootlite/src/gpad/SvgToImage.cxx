/*
 * Loads an SVG with librsvg, draws it over white on a cairo surface and writes the result to
 * outFile. The two formats share the drawing code and differ in the surface, the scale and the
 * last step, where a PNG is written out from memory and a PDF is finished. A failing step returns
 * its reason at once, and the smart pointers release what exists by then.
 */
#include "gpad/SvgToImage.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

namespace rootlite {

std::string SvgToImage(const std::string& svgFile, const std::string& outFile, const std::string& format) {
  GError* err = nullptr;
  std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(rsvg_handle_new_from_file(svgFile.c_str(), &err),
                                                                  g_object_unref);
  if (!handle) {
    std::string why = err ? err->message : "cannot read the SVG";
    if (err) g_error_free(err);
    return why;
  }
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w <= 0 || h <= 0)
    return "the SVG has no size in pixels";
  // Rounded up so that a fraction of a pixel still has room: a width of 100.2 gives 101 pixels.
  const int iw = static_cast<int>(std::ceil(w)), ih = static_cast<int>(std::ceil(h));
  cairo_surface_t* surface = nullptr;
  if (format == "png") {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
  } else if (format == "pdf") {
    surface = cairo_pdf_surface_create(outFile.c_str(), w * 0.75, h * 0.75);  // 96 px per inch, 72 pt
  } else {
    return "unknown image format " + format;
  }
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return cairo_status_to_string(cairo_surface_status(surface));
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface), cairo_destroy);
  // With this scale the user units stay SVG pixels, so the same viewport serves both formats.
  if (format == "pdf") cairo_scale(cr.get(), 0.75, 0.75);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);  // white background, as rsvg-convert -b white
  cairo_paint(cr.get());
  RsvgRectangle viewport{0, 0, w, h};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &err)) {
    std::string why = err ? err->message : "cannot draw the SVG";
    if (err) g_error_free(err);
    return why;
  }
  // The drawing context goes before the surface is written or finished.
  cr.reset();
  if (format == "png") {
    cairo_status_t st = cairo_surface_write_to_png(surface, outFile.c_str());
    if (st != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(st);
  } else {
    // Finishing writes out what cairo still holds, so a write error may show only in the status
    // read after it.
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
      return cairo_status_to_string(cairo_surface_status(surface));
  }
  return "";
}

}  // namespace rootlite

// Converts an SVG file into PNG or PDF in this process (librsvg and cairo), as
// rsvg-convert -b white would, without starting a program per picture.
#ifndef ROOTLITE_GPAD_SVGTOIMAGE_H
#define ROOTLITE_GPAD_SVGTOIMAGE_H

#include <string>

namespace rootlite {

// format "png" or "pdf". Returns an empty string on success, else the reason.
std::string SvgToImage(const std::string& svgFile, const std::string& outFile, const std::string& format);

}  // namespace rootlite

#endif

// TAttText: the text attributes mixin (angle, size, alignment, colour, font), as ROOT's.
// Alignment is 10*horizontal + vertical (1 left/bottom, 2 centre, 3 right/top); a size
// below 1 is a fraction of the pad's height, the font is ROOT's number (42 Helvetica).
#ifndef ROOTLITE_TATTTEXT_H
#define ROOTLITE_TATTTEXT_H

#include "Rtypes.h"

namespace rootlite {
class RBuffer;
class WBuffer;
}

class TAttText {
 public:
  TAttText() = default;
  TAttText(Int_t align, Float_t angle, Color_t color, Style_t font, Float_t tsize)
      : fTextAngle(angle), fTextSize(tsize), fTextAlign(static_cast<Short_t>(align)), fTextColor(color),
        fTextFont(font) {}
  virtual ~TAttText() = default;
  Short_t GetTextAlign() const { return fTextAlign; }
  Float_t GetTextAngle() const { return fTextAngle; }
  Color_t GetTextColor() const { return fTextColor; }
  Font_t GetTextFont() const { return fTextFont; }
  Float_t GetTextSize() const { return fTextSize; }
  void SetTextAlign(Short_t align = 11) { fTextAlign = align; }
  void SetTextAngle(Float_t angle = 0) { fTextAngle = angle; }
  void SetTextColor(Color_t color = 1) { fTextColor = color; }
  void SetTextFont(Font_t font = 62) { fTextFont = font; }
  void SetTextSize(Float_t size = 1) { fTextSize = size; }
  void ReadAttText(rootlite::RBuffer& b);
  void WriteAttText(rootlite::WBuffer& b) const;

 protected:
  Float_t fTextAngle = 0;
  Float_t fTextSize = 0.05f;
  Short_t fTextAlign = 11;
  Color_t fTextColor = 1;
  Font_t fTextFont = 42;
};

#endif

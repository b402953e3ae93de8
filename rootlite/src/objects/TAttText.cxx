#include "TAttText.h"

#include "bytes/Buffer.h"

// Its own version and byte count, as in every object that mixes it in.
void TAttText::ReadAttText(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TAttText");
  fTextAngle = b.ReadF32();
  fTextSize = b.ReadF32();
  fTextAlign = b.ReadI16();
  fTextColor = b.ReadI16();
  fTextFont = b.ReadI16();
  b.CheckByteCount(h, "TAttText");
}
void TAttText::WriteAttText(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  b.WriteF32(fTextAngle);
  b.WriteF32(fTextSize);
  b.WriteI16(fTextAlign);
  b.WriteI16(fTextColor);
  b.WriteI16(fTextFont);
  b.SetByteCount(c);
}

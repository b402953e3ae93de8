#include "TAttLine.h"

#include "bytes/Buffer.h"

// Its own version and byte count, as in every object that mixes it in.
void TAttLine::ReadAttLine(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TAttLine");
  fLineColor = b.ReadI16();
  fLineStyle = b.ReadI16();
  fLineWidth = b.ReadI16();
  b.CheckByteCount(h, "TAttLine");
}
void TAttLine::WriteAttLine(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  b.WriteI16(fLineColor);
  b.WriteI16(fLineStyle);
  b.WriteI16(fLineWidth);
  b.SetByteCount(c);
}

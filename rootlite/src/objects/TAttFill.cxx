#include "TAttFill.h"

#include "bytes/Buffer.h"

// Its own version and byte count, as in every object that mixes it in.
void TAttFill::ReadAttFill(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TAttFill");
  fFillColor = b.ReadI16();
  fFillStyle = b.ReadI16();
  b.CheckByteCount(h, "TAttFill");
}
void TAttFill::WriteAttFill(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  b.WriteI16(fFillColor);
  b.WriteI16(fFillStyle);
  b.SetByteCount(c);
}

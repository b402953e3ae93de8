#include "TAttMarker.h"

#include "bytes/Buffer.h"

// Its own version and byte count, as in every object that mixes it in.
void TAttMarker::ReadAttMarker(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TAttMarker");
  fMarkerColor = b.ReadI16();
  fMarkerStyle = b.ReadI16();
  fMarkerSize = b.ReadF32();
  b.CheckByteCount(h, "TAttMarker");
}
void TAttMarker::WriteAttMarker(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  b.WriteI16(fMarkerColor);
  b.WriteI16(fMarkerStyle);
  b.WriteF32(fMarkerSize);
  b.SetByteCount(c);
}

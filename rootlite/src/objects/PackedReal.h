// How a Double32_t or Float16_t value is stored.
//
// The member's comment may carry a range spec "[xmin,xmax]" or "[xmin,xmax,nbits]"
// (xmin and xmax may be written with pi: "-pi", "2*pi", "pi/2" ...):
// - xmin < xmax: the value is an unsigned 32-bit integer, scaled by
//   factor = 2^nbits / (xmax - xmin) (0xffffffff for 32 bits) from xmin;
// - xmin >= xmax and nbits < 15: a float with its mantissa cut to nbits
//   (one exponent byte, then a 16-bit word with the mantissa and the sign);
// - otherwise a Double32_t is a plain float, and a Float16_t has a 12-bit mantissa.
// A class description applies the spec only when the element says it has a range
// (bit 6 of its TObject bits; version 3 elements store xmin, xmax, factor).
#ifndef ROOTLITE_OBJECTS_PACKEDREAL_H
#define ROOTLITE_OBJECTS_PACKEDREAL_H

#include <string>

#include "bytes/Buffer.h"

namespace rootlite {

struct StreamerElement;

class PackedReal {
 public:
  // A Double32_t without a spec (a float), or a Float16_t without one (12 bits).
  explicit PackedReal(bool float16 = false) : fFloat16(float16) {}
  // From a range spec in `text` (a member comment or a TLeafD32/TLeafF16 title).
  // Without a spec the default packing of the type.
  static PackedReal FromSpec(const std::string& text, bool float16);
  // The packing a class description gives a Double32_t or Float16_t member
  // (also arrays and pointers to arrays of them).
  static PackedReal OfElement(const StreamerElement& e);
  // From the three numbers ROOT keeps (version 3 elements store them).
  static PackedReal FromFactor(double xmin, double xmax, double factor, bool float16);

  bool IsFloat16() const { return fFloat16; }
  double Xmin() const { return fXmin; }
  double Xmax() const { return fXmax; }
  double Factor() const { return fFactor; }
  // Bits of a truncated mantissa (0: a plain float).
  int MantissaBits() const;
  // Bytes one value takes on disk.
  size_t Size() const { return fFactor != 0 || MantissaBits() == 0 ? 4 : 3; }

  // One value; a Float16_t is rounded to float, then widened.
  double Read(RBuffer& b) const;
  // Decodes from raw big-endian bytes, which must hold Size() bytes.
  double Decode(const uint8_t* p) const;
  // Packs one value as ROOT does (clamped into a range, mantissa rounded).
  void Write(WBuffer& b, double v) const;

 private:
  bool fFloat16 = false;
  double fXmin = 0;    // with fFactor == 0: the mantissa bits (as ROOT keeps them)
  double fXmax = 0;
  double fFactor = 0;
};

}  // namespace rootlite

#endif

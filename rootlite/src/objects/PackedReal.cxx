#include "objects/PackedReal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "objects/StreamerInfo.h"

namespace rootlite {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Lower(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

double Bound(const std::string& raw) {
  std::string s = Lower(raw);
  if (s.find("pi") == std::string::npos) return std::strtod(s.c_str(), nullptr);
  double v = kPi;
  if (s.find("2pi") != std::string::npos || s.find("2*pi") != std::string::npos || s.find("twopi") != std::string::npos)
    v = 2 * kPi;
  else if (s.find("pi/2") != std::string::npos)
    v = kPi / 2;
  else if (s.find("pi/4") != std::string::npos)
    v = kPi / 4;
  return s.find('-') != std::string::npos ? -v : v;
}

}  // namespace

PackedReal PackedReal::FromSpec(const std::string& text, bool float16) {
  PackedReal p(float16);
  // the first bracket may be an array dimension ("[n]"): the spec has a comma
  size_t left = text.find('[');
  if (left == std::string::npos) return p;
  size_t right = text.find(']', left);
  if (right == std::string::npos) return p;
  size_t comma = text.find(',', left);
  if (comma == std::string::npos || comma > right) {
    left = text.find('[', right);
    if (left == std::string::npos) return p;
    right = text.find(']', left);
    if (right == std::string::npos) return p;
    comma = text.find(',', left);
    if (comma == std::string::npos || comma > right) return p;
  }
  int nbits = 32;
  size_t comma2 = text.find(',', comma + 1);
  if (comma2 != std::string::npos && comma2 < right) {
    nbits = std::atoi(text.substr(comma2 + 1, right - comma2 - 1).c_str());
    if (nbits < 2 || nbits > 32) nbits = 32;
    right = comma2;
  }
  double xmin = Bound(text.substr(left + 1, comma - left - 1));
  double xmax = Bound(text.substr(comma + 1, right - comma - 1));
  double bigint = nbits < 32 ? static_cast<double>(1u << nbits) : static_cast<double>(0xffffffffu);
  if (xmin < xmax) {
    p.fXmin = xmin;
    p.fXmax = xmax;
    p.fFactor = bigint / (xmax - xmin);
  } else if (nbits < 15) {
    p.fXmin = nbits + 0.1;
  }
  return p;
}

PackedReal PackedReal::FromFactor(double xmin, double xmax, double factor, bool float16) {
  PackedReal p(float16);
  p.fXmin = xmin;
  p.fXmax = xmax;
  p.fFactor = factor;
  return p;
}

PackedReal PackedReal::OfElement(const StreamerElement& e) {
  int base = e.type % kOffsetL;
  bool float16 = base == kFloat16;
  if (e.elementVersion == 3) return FromFactor(e.xmin, e.xmax, e.factor, float16);
  if (!(e.bits & kHasRange)) return PackedReal(float16);
  return FromSpec(e.title, float16);
}

int PackedReal::MantissaBits() const {
  if (fFactor != 0) return 0;
  int n = static_cast<int>(fXmin);
  if (n <= 0 || n > 23) return fFloat16 ? 12 : 0;
  return n;
}

double PackedReal::Decode(const uint8_t* p) const {
  if (fFactor != 0) {
    uint32_t aint = LoadBE<uint32_t>(p);
    double v = aint * (1 / fFactor) + fXmin;  // scaled back with the inverse factor, as JSROOT does
    return fFloat16 ? static_cast<double>(static_cast<float>(v)) : v;
  }
  int nbits = MantissaBits();
  if (nbits == 0) return static_cast<double>(LoadBE<float>(p));
  uint32_t exp = p[0];
  uint32_t man = LoadBE<uint16_t>(p + 1);
  uint32_t bits = exp << 23;
  bits |= (man & ((1u << (nbits + 1)) - 1)) << (23 - nbits);
  float f;
  std::memcpy(&f, &bits, 4);
  if ((1u << (nbits + 1)) & man) f = -f;
  return static_cast<double>(f);
}

double PackedReal::Read(RBuffer& b) const {
  size_t n = Size();
  b.Need(n, fFloat16 ? "a Float16_t" : "a Double32_t");
  double v = Decode(b.Here());
  b.Skip(n);
  return v;
}

void PackedReal::Write(WBuffer& b, double v) const {
  if (fFactor != 0) {
    double x = std::clamp(v, fXmin, fXmax);
    b.WriteU32(static_cast<uint32_t>(0.5 + fFactor * (x - fXmin)));
    return;
  }
  int nbits = MantissaBits();
  float f = static_cast<float>(v);
  if (nbits == 0) return b.WriteF32(f);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  uint8_t exp = static_cast<uint8_t>(0xff & ((bits << 1) >> 24));
  uint32_t man = ((1u << (nbits + 1)) - 1) & (bits >> (23 - nbits - 1));
  ++man;
  man >>= 1;
  if (man & (1u << nbits)) man = (1u << nbits) - 1;
  if (f < 0) man |= 1u << (nbits + 1);
  b.WriteU8(exp);
  b.WriteU16(static_cast<uint16_t>(man));
}

}  // namespace rootlite

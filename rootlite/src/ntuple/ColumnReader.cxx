/*
 * Reads single elements of one RNTuple column, decoding pages on demand and keeping the latest
 * one. Get serves an element from the cached range and calls Load outside it; Load finds the page,
 * checks and unpacks it, and Decode fills values_. Each value takes 64 bits: reals as the bits of
 * a double, signed integers with their sign widened, others padded with zeros. Ranges without
 * stored pages are answered as zeros through zero_. Reading changes this cache, so threads must
 * not share a reader without a lock.
 */
#include "ntuple/ColumnReader.h"

#include <xxhash.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "bytes/Buffer.h"
#include "compression/Compression.h"
#include "io/FileImpl.h"

namespace rootlite {

namespace {

using L = RNTupleLayout;

// The largest page decoded: far beyond what writers make (about 1 MB), small enough to allocate.
constexpr uint64_t kMaxPageBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxPageElements = uint64_t(1) << 27;

// Bytes per element on storage (0: bit-packed, `bits` per element).
unsigned ElementBytes(uint16_t type) {
  switch (type) {
    case L::kBit: case L::kReal32Trunc: case L::kReal32Quant: return 0;
    case L::kByte: case L::kChar: case L::kInt8: case L::kUInt8: return 1;
    case L::kInt16: case L::kUInt16: case L::kReal16: case L::kSplitInt16: case L::kSplitUInt16: case L::kSplitReal16:
      return 2;
    case L::kInt32: case L::kUInt32: case L::kReal32: case L::kIndex32: case L::kSplitInt32: case L::kSplitUInt32:
    case L::kSplitReal32: case L::kSplitIndex32:
      return 4;
    case L::kSwitch: return 12;
    default: return 8;
  }
}

// Relies on the split types being numbered without a gap from kSplitInt16 to kSplitIndex64.
bool IsSplit(uint16_t t) { return t >= L::kSplitInt16 && t <= L::kSplitIndex64; }
bool IsZigzag(uint16_t t) { return t == L::kSplitInt16 || t == L::kSplitInt32 || t == L::kSplitInt64; }
bool IsDelta(uint16_t t) { return t == L::kSplitIndex32 || t == L::kSplitIndex64; }

// Widens a 16-bit float without loss, since each half-precision value has an exact float.
float HalfToFloat(uint16_t h) {
  uint32_t sign = uint32_t(h & 0x8000) << 16, exp = (h >> 10) & 0x1f, man = h & 0x3ff;
  uint32_t bits;
  if (exp == 0x1f) {
    bits = sign | 0x7f800000u | (man << 13);
  } else if (exp != 0) {
    // The exponent bias changes from 15 to 127, hence 112, and the fraction grows from 10 to 23
    // bits, hence the shift by 13. 0x3c00 has exponent 15, which becomes 127, and so gives 1.0.
    bits = sign | ((exp + 112) << 23) | (man << 13);
  } else if (man == 0) {
    bits = sign;
  } else {  // subnormal: normalise
    // Shifts the fraction until its leading one reaches bit 10 and lowers the exponent to match.
    // 0x0001 takes ten shifts, so e ends at 9 and the exponent field is 103, which is 2^-24.
    int e = -1;
    do {
      ++e;
      man <<= 1;
    } while (!(man & 0x400));
    bits = sign | (uint32_t(112 - e) << 23) | ((man & 0x3ff) << 13);
  }
  return std::bit_cast<float>(bits);
}

uint64_t DoubleBits(double d) { return std::bit_cast<uint64_t>(d); }

}  // namespace

const char* ColumnReader::TypeName(uint16_t type) {
  // Indexed by the type number, so the order has to follow the numbering in RNTupleLayout.
  static const char* const names[] = {
      "Bit", "Byte", "Char", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64",
      "Real16", "Real32", "Real64", "Index32", "Index64", "Switch", "SplitInt16", "SplitUInt16", "SplitInt32",
      "SplitUInt32", "SplitInt64", "SplitUInt64", "SplitReal16", "SplitReal32", "SplitReal64", "SplitIndex32",
      "SplitIndex64", "Real32Trunc", "Real32Quant"};
  return type <= L::kMaxColumnType ? names[type] : "unknown";
}

const char* ColumnReader::TypeName() const { return TypeName(type_); }

// The size of a value in memory, which can differ from storage: a Real16 takes 2 bytes in a page
// but 4 here, and a Switch 12 against 16.
uint32_t ColumnReader::MemorySize(uint16_t type) {
  switch (type) {
    case L::kBit: case L::kByte: case L::kChar: case L::kInt8: case L::kUInt8: return 1;
    case L::kInt16: case L::kUInt16: case L::kSplitInt16: case L::kSplitUInt16: return 2;
    case L::kInt32: case L::kUInt32: case L::kSplitInt32: case L::kSplitUInt32: return 4;
    case L::kReal16: case L::kSplitReal16: case L::kReal32: case L::kSplitReal32: return 4;
    case L::kReal32Trunc: case L::kReal32Quant: return 4;
    case L::kSwitch: return 16;
    default: return 8;  // 64-bit integers and reals, index columns
  }
}

// Checks type, width and range once, so that Decode can rely on them for every page. Violations
// throw before any page is read.
ColumnReader::ColumnReader(FileImpl& file, const RNTupleLayout& layout, uint32_t column)
    : file_(file), layout_(layout), id_(column) {
  const L::Column& c = layout.Columns().at(column);
  type_ = c.type;
  bits_ = c.bits;
  int64_t first = c.firstElement;
  // Takes the magnitude in unsigned arithmetic, because negating the smallest int64_t would
  // overflow.
  first_ = first < 0 ? 0 - static_cast<uint64_t>(first) : static_cast<uint64_t>(first);
  min_ = c.min;
  max_ = c.max;
  if (type_ > L::kMaxColumnType) ThrowFormat("column %u is of type %u, which this library does not know", column, type_);
  // Types of fixed width must declare exactly that width, for example 16 bits for Int16.
  // Real32Trunc may use 10 to 31 bits and Real32Quant 1 to 32.
  unsigned want = ElementBytes(type_) * 8;
  if (type_ == L::kBit) want = 1;
  if (type_ == L::kReal32Trunc ? (bits_ < 10 || bits_ > 31) : type_ == L::kReal32Quant ? (bits_ < 1 || bits_ > 32)
                                                                                        : bits_ != want)
    ThrowFormat("column %u (%s) declares %u bits per element", column, TypeName(), bits_);
  // Written as !(min < max) so that a NaN bound fails too. The width of the range must be finite
  // because Decode derives its step from it.
  if (type_ == L::kReal32Quant && (!(c.flags & L::kHasRange) || !(c.min < c.max) || !std::isfinite(c.max - c.min)))
    ThrowFormat("column %u (Real32Quant) has no valid range", column);
  // kind_ tells GetReal how to read the 64 bits that Get returns.
  switch (type_) {
    case L::kInt8: case L::kInt16: case L::kInt32: case L::kInt64: case L::kSplitInt16: case L::kSplitInt32:
    case L::kSplitInt64:
      kind_ = Value::kSigned;
      break;
    case L::kReal16: case L::kReal32: case L::kReal64: case L::kSplitReal16: case L::kSplitReal32:
    case L::kSplitReal64: case L::kReal32Trunc: case L::kReal32Quant:
      kind_ = Value::kReal;
      break;
    case L::kSwitch: kind_ = Value::kSwitch; break;
    default: kind_ = Value::kUnsigned;
  }
}

// True when the cluster holds this column's own data, neither missing nor suppressed. The cluster
// number must be valid, as it is used directly as an index.
bool ColumnReader::Primary(uint64_t cluster) const {
  const auto& cc = layout_.Clusters()[cluster].columns[id_];
  return cc.present && !cc.suppressed;
}

// Converts each kind to a double. Integers beyond 2^53 may be rounded; Get returns them exactly.
double ColumnReader::GetReal(uint64_t cluster, uint64_t index) {
  uint64_t v = Get(cluster, index);
  switch (kind_) {
    case Value::kReal: return std::bit_cast<double>(v);
    case Value::kSigned: return static_cast<double>(static_cast<int64_t>(v));
    default: return static_cast<double>(v);
  }
}

// Pass tag only for Switch columns: Decode fills tags_ for them alone.
uint64_t ColumnReader::Get(uint64_t cluster, uint64_t index, uint32_t* tag) {
  // Once index < pageFirst_ is ruled out, the subtraction cannot wrap. Adding pageFirst_ and
  // pageElements_ instead could overflow, as the latter may be UINT64_MAX.
  if (cluster != cluster_ || index < pageFirst_ || index - pageFirst_ >= pageElements_) Load(cluster, index);
  if (zero_) {
    if (tag) *tag = 0;
    return 0;
  }
  size_t i = static_cast<size_t>(index - pageFirst_);
  if (tag) *tag = tags_[i];
  return values_[i];
}

// Appends n elements, one byte each, to what out already holds, crossing page borders as needed.
void ColumnReader::GetBytes(uint64_t cluster, uint64_t index, uint64_t n, std::string& out) {
  while (n > 0) {
    Get(cluster, index);
    // Get has just made the page of index current, so the rest of that page can be copied at once.
    // With a page of 100 elements from 200 on, index 250 and n = 80 take 50 now and 30 from the
    // next page.
    uint64_t take = std::min<uint64_t>(n, pageElements_ - (index - pageFirst_));
    if (zero_) {
      out.append(static_cast<size_t>(take), '\0');
    } else {
      size_t i = static_cast<size_t>(index - pageFirst_);
      for (uint64_t k = 0; k < take; ++k) out.push_back(static_cast<char>(values_[i + k]));
    }
    index += take;
    n -= take;
  }
}

void ColumnReader::Load(uint64_t cluster, uint64_t index) {
  const auto& clusters = layout_.Clusters();
  if (cluster >= clusters.size()) ThrowFormat("column %u: no cluster %llu", id_, static_cast<unsigned long long>(cluster));
  const L::ClusterColumn& cc = clusters[cluster].columns[id_];
  cluster_ = cluster;
  zero_ = false;
  if (!cc.present) {  // a column added after this cluster was written
    zero_ = true;
    // The range covers every index, so further reads in this cluster do not come back to Load.
    pageFirst_ = 0;
    pageElements_ = UINT64_MAX;
    return;
  }
  if (cc.suppressed)
    ThrowFormat("column %u is suppressed in cluster %llu", id_, static_cast<unsigned long long>(cluster));
  // a deferred column's elements before its first one have no pages
  uint64_t zeros = first_ > cc.elementOffset ? first_ - cc.elementOffset : 0;
  // With first_ = 1000 and a cluster offset of 900, elements 0 to 99 are zeros and the first page
  // starts at element 100.
  if (index < zeros) {
    zero_ = true;
    pageFirst_ = 0;
    pageElements_ = zeros;
    return;
  }
  uint64_t start = zeros;
  size_t p = 0;
  for (; p < cc.pages.size(); ++p) {
    // start never exceeds index here, so the difference cannot wrap. Pages without elements are
    // stepped over.
    if (index - start < cc.pages[p].elements) break;
    start += cc.pages[p].elements;
  }
  if (p == cc.pages.size())
    ThrowFormat("column %u (%s): element %llu lies beyond the %llu elements of cluster %llu", id_, TypeName(),
                static_cast<unsigned long long>(index), static_cast<unsigned long long>(start),
                static_cast<unsigned long long>(cluster));
  const L::Page& page = cc.pages[p];
  // pageElements_ stays 0 until the page is decoded, so that a failure is met again, not skipped
  pageFirst_ = start;
  pageElements_ = 0;
  page_ = p;
  uint64_t stored = static_cast<uint64_t>(page.at.end - page.at.first);
  unsigned eb = ElementBytes(type_);
  // The size after unpacking. Packed bits are rounded up to whole bytes: 10 elements of 13 bits
  // are 130 bits and need 17 bytes.
  uint64_t size = eb ? uint64_t(page.elements) * eb : (uint64_t(page.elements) * (type_ == L::kBit ? 1 : bits_) + 7) / 8;
  // Tested before the buffers are sized, so a damaged header cannot ask for huge allocations. An
  // end that lies before the start has become a huge unsigned number and is refused here as well.
  if (page.elements > kMaxPageElements || size > kMaxPageBytes || stored > kMaxPageBytes)
    ThrowFormat("column %u: a page of %u elements (%llu bytes) is beyond what is read", id_, page.elements,
                static_cast<unsigned long long>(size));
  // The 8 checksum bytes follow the page's own bytes and are read together with them.
  stored_.resize(static_cast<size_t>(stored) + (page.checksum ? 8 : 0));
  file_.ReadAt(page.at.first, stored_.data(), stored_.size());
  if (page.checksum) {
    uint64_t want = 0;
    for (int i = 0; i < 8; ++i) want |= uint64_t(stored_[stored + i]) << (8 * i);
    // The checksum covers the bytes as stored, before unpacking, and leaves out its own 8 bytes.
    uint64_t got = XXH3_64bits(stored_.data(), static_cast<size_t>(stored));
    if (want != got)
      ThrowFormat("page at offset %lld of column %u is damaged: its checksum is 0x%016llx, its bytes give 0x%016llx",
                  static_cast<long long>(page.at.first), id_, static_cast<unsigned long long>(want),
                  static_cast<unsigned long long>(got));
  }
  const uint8_t* bytes = stored_.data();
  // Equal sizes mean that the page was stored uncompressed, and it is then decoded straight from
  // stored_ without a copy.
  if (stored != size) {
    try {
      if (stored > size) ThrowFormat("%llu bytes stored for %llu", static_cast<unsigned long long>(stored),
                                     static_cast<unsigned long long>(size));
      zip::CheckFrames(stored_.data(), static_cast<size_t>(stored), static_cast<size_t>(size));
      raw_.resize(static_cast<size_t>(size));
      zip::Unzip(stored_.data(), static_cast<size_t>(stored), raw_.data(), raw_.size());
    } catch (const FormatError& e) {
      // Adds the page's position and element count, which the unpacking calls are not given.
      ThrowFormat("page at offset %lld of column %u (%u elements): %s", static_cast<long long>(page.at.first), id_,
                  page.elements, e.what());
    }
    bytes = raw_.data();
  }
  Decode(bytes, static_cast<size_t>(size), page.elements);
  pageElements_ = page.elements;
}

// Turns n stored elements into 64-bit values. The order of steps matters: bytes are assembled
// first, then zigzag or delta coding is undone, and only then is the result widened or converted
// to the type's final form.
void ColumnReader::Decode(const uint8_t* p, size_t size, uint32_t n) {
  values_.resize(n);
  uint64_t* v = values_.data();
  const unsigned eb = ElementBytes(type_);
  if (type_ == L::kSwitch) {
    tags_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t idx = 0;
      uint32_t tag = 0;
      // An element is 12 bytes, little-endian: an 8-byte index followed by a 4-byte tag.
      for (int b = 0; b < 8; ++b) idx |= uint64_t(p[12 * i + b]) << (8 * b);
      for (int b = 0; b < 4; ++b) tag |= uint32_t(p[12 * i + 8 + b]) << (8 * b);
      v[i] = idx;
      tags_[i] = tag;
    }
    return;
  }
  if (eb == 0) {  // bit-packed: an LSB-first bit stream of `bits` per element
    unsigned bits = type_ == L::kBit ? 1 : bits_;
    uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    const double quantMax = static_cast<double>((uint64_t(1) << bits) - 1);
    // Used for Real32Quant alone: q = 0 maps to min_ and the largest q to max_. With 8 bits from
    // -1 to 1 the step is 2/255.
    const double scale = (max_ - min_) / quantMax;
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t pos = uint64_t(i) * bits;
      size_t at = static_cast<size_t>(pos >> 3);
      uint64_t w = 0;
      // Gathers up to 8 bytes but stops at the end of the page. At most 7 bits of offset and 32
      // bits of value are needed, so one 64-bit word is enough. Element 3 at 12 bits starts at bit
      // 36, which is byte 4, shifted by 4.
      for (size_t b = 0; b < 8 && at + b < size; ++b) w |= uint64_t(p[at + b]) << (8 * b);
      uint64_t q = (w >> (pos & 7)) & mask;
      // A truncated real keeps the upper bits of a float, so it is shifted back to the top with
      // zeros below: 16 bits of 0x3f80 become 0x3f800000, which is 1.0.
      if (type_ == L::kBit) v[i] = q;
      else if (type_ == L::kReal32Trunc) v[i] = DoubleBits(std::bit_cast<float>(static_cast<uint32_t>(q << (32 - bits))));
      else v[i] = DoubleBits(static_cast<double>(q) * scale + min_);
    }
    return;
  }
  // bytes of element i: little-endian, or split (byte b of element i at b * n + i)
  const bool split = IsSplit(type_);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t u = 0;
    // For 3 split elements of 2 bytes, element 1 has its low byte at position 1 and its high byte
    // at position 4.
    for (unsigned b = 0; b < eb; ++b) u |= uint64_t(split ? p[size_t(b) * n + i] : p[size_t(i) * eb + b]) << (8 * b);
    v[i] = u;
  }
  // Zigzag stores the sign in the lowest bit, so 0, 1, 2, 3 stand for 0, -1, 1, -2.
  if (IsZigzag(type_))
    for (uint32_t i = 0; i < n; ++i) v[i] = (v[i] >> 1) ^ (0 - (v[i] & 1));
  // Each element holds the difference to the one before. The sum starts anew in each page, whose
  // first element is stored in full, so a page can be decoded without its predecessors.
  if (IsDelta(type_))
    for (uint32_t i = 1; i < n; ++i) v[i] += v[i - 1];
  switch (type_) {
    // The narrowing cast recovers the sign and int64_t extends it: 0xff becomes -1 in all 64 bits.
    case L::kInt8: for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint64_t>(int64_t(int8_t(v[i]))); break;
    case L::kInt16: for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint64_t>(int64_t(int16_t(v[i]))); break;
    case L::kInt32: for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint64_t>(int64_t(int32_t(v[i]))); break;
    case L::kSplitInt16: case L::kSplitInt32:
      // zigzag gave the value in the element's width; widen its sign
      for (uint32_t i = 0; i < n; ++i) {
        unsigned w = eb * 8;
        uint64_t x = v[i] & ((uint64_t(1) << w) - 1);
        // Flipping the sign bit and subtracting it again extends the sign: for 16 bits, 0xfffe
        // becomes 0x7ffe, and less 0x8000 that is -2.
        v[i] = (x ^ (uint64_t(1) << (w - 1))) - (uint64_t(1) << (w - 1));
      }
      break;
    case L::kReal16: case L::kSplitReal16:
      for (uint32_t i = 0; i < n; ++i) v[i] = DoubleBits(HalfToFloat(static_cast<uint16_t>(v[i])));
      break;
    case L::kReal32: case L::kSplitReal32:
      for (uint32_t i = 0; i < n; ++i) v[i] = DoubleBits(std::bit_cast<float>(static_cast<uint32_t>(v[i])));
      break;
    case L::kIndex32: case L::kSplitIndex32:
      // The running sum was made in 64 bits; the mask brings it back to 32-bit arithmetic.
      for (uint32_t i = 0; i < n; ++i) v[i] &= 0xffffffffu;
      break;
    // The remaining types already hold their final 64-bit value; a Real64 is the bits of a double
    // as stored.
    default: break;
  }
}

}  // namespace rootlite

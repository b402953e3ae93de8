// The elements of one RNTuple column, page by page: a page is read, its checksum verified,
// decompressed and decoded (split, zigzag, delta, bit-packed and quantized encodings) once
// into 64-bit slots, and kept while the elements asked for lie in it.
#ifndef ROOTLITE_NTUPLE_COLUMNREADER_H
#define ROOTLITE_NTUPLE_COLUMNREADER_H

#include <cstdint>
#include <string>
#include <vector>

#include "io/RNTupleLayout.h"

namespace rootlite {

class FileImpl;

class ColumnReader {
 public:
  ColumnReader(FileImpl& file, const RNTupleLayout& layout, uint32_t column);

  // What an element of the column holds, once decoded.
  enum class Value { kSigned, kUnsigned, kReal, kSwitch };
  Value Kind() const { return kind_; }
  uint16_t Type() const { return type_; }
  const char* TypeName() const;
  static const char* TypeName(uint16_t type);
  // The size of an element in ROOT's default in-memory type for the column type (bool, float for
  // Real16 and the truncated/quantized reals, a 64-bit index for index columns, 16 for Switch).
  static uint32_t MemorySize(uint16_t type);
  uint32_t Id() const { return id_; }

  // Element `index` (counted in cluster `cluster`) as 64 bits: an int64_t for kSigned, a
  // uint64_t for kUnsigned (indices, bits, bytes), the bits of a double for kReal; for kSwitch
  // the index, with the tag in *tag. Elements before a deferred column's first one are zero.
  uint64_t Get(uint64_t cluster, uint64_t index, uint32_t* tag = nullptr);
  int64_t GetSigned(uint64_t cluster, uint64_t index) { return static_cast<int64_t>(Get(cluster, index)); }
  double GetReal(uint64_t cluster, uint64_t index);
  // Appends `n` elements from `index` on as bytes (a Char or Byte column).
  void GetBytes(uint64_t cluster, uint64_t index, uint64_t n, std::string& out);

  // Whether the column holds elements in `cluster` as its field's primary representation.
  bool Primary(uint64_t cluster) const;

 private:
  void Load(uint64_t cluster, uint64_t index);
  void Decode(const uint8_t* p, size_t n, uint32_t elements);

  FileImpl& file_;
  const RNTupleLayout& layout_;
  uint32_t id_;
  uint16_t type_, bits_;
  Value kind_;
  uint64_t first_;  // a deferred column's first element
  double min_, max_;
  // the page in use: cluster, page number, its first element (cluster-relative) and elements
  uint64_t cluster_ = UINT64_MAX, pageFirst_ = 0, pageElements_ = 0;
  size_t page_ = 0;
  bool zero_ = false;  // a run of elements before a deferred column starts
  std::vector<uint64_t> values_;
  std::vector<uint32_t> tags_;
  std::vector<uint8_t> stored_, raw_;
};

}  // namespace rootlite

#endif

// One RNTuple of an open file: its layout (anchor, schema, clusters, pages), its columns and
// the readers of its top-level fields.
#ifndef ROOTLITE_NTUPLE_NTUPLESOURCE_H
#define ROOTLITE_NTUPLE_NTUPLESOURCE_H

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "io/RNTupleLayout.h"
#include "ntuple/ColumnReader.h"
#include "ntuple/FieldReader.h"

class TKey;

namespace rootlite {

class FileImpl;

class NTupleSource {
 public:
  // Reads the anchor in `key` and everything it leads to, verifying every checksum. Throws
  // FormatError saying what is wrong (damage, or a format this library does not read).
  NTupleSource(FileImpl& file, const TKey& key);
  NTupleSource(const NTupleSource&) = delete;
  NTupleSource& operator=(const NTupleSource&) = delete;

  const RNTupleLayout& Layout() const { return layout_; }
  uint64_t Entries() const { return layout_.Entries(); }
  const std::vector<std::unique_ptr<FieldReader>>& Fields() const { return fields_; }
  // A field by its dotted path ("rec.inner.x"), or null.
  FieldReader* Find(std::string_view path) const;
  // The cluster holding `entry` and its index there; false if there is no such entry.
  bool Locate(uint64_t entry, uint64_t& cluster, uint64_t& index) const;

 private:
  RNTupleLayout layout_;
  std::vector<std::unique_ptr<ColumnReader>> columns_;  // by physical column id
  std::vector<std::unique_ptr<FieldReader>> fields_;
};

}  // namespace rootlite

#endif

/*
 * Opens an RNTuple from its anchor's key and finds fields and entries in it. The layout is read
 * first, as it gives the number of column slots; the field readers then fill those slots while
 * their tree is built.
 */
#include "ntuple/NTupleSource.h"

#include <algorithm>

#include "TKey.h"
#include "bytes/Buffer.h"

namespace rootlite {

namespace {

RNTupleLayout ReadLayout(FileImpl& file, const TKey& key) {
  std::vector<uint8_t> rec;
  if (!key.ReadRecord(rec)) ThrowFormat("cannot read the record of the RNTuple anchor %s", key.GetName());
  size_t keyLen = static_cast<size_t>(key.GetKeylen());
  // The record begins with the key itself, and the anchor follows it. Without this test the
  // unsigned length passed below would wrap.
  if (keyLen > rec.size()) ThrowFormat("the RNTuple anchor's record is shorter than its key");
  RNTupleLayout layout = RNTupleLayout::Read(file, rec.data() + keyLen, rec.size() - keyLen, true);
  if (!layout.Followed())
    ThrowFormat("RNTuple of pre-release format %u.%u.%u.%u: only format 1 (ROOT 6.34 and later) is read",
                layout.GetAnchor().epoch, layout.GetAnchor().major, layout.GetAnchor().minor, layout.GetAnchor().patch);
  return layout;
}

}  // namespace

NTupleSource::NTupleSource(FileImpl& file, const TKey& key) : layout_(ReadLayout(file, key)) {
  columns_.resize(layout_.Columns().size());
  for (uint32_t id : layout_.TopFields()) fields_.push_back(std::make_unique<FieldReader>(file, layout_, id, columns_));
}

FieldReader* NTupleSource::Find(std::string_view path) const {
  const std::vector<std::unique_ptr<FieldReader>>* level = &fields_;
  FieldReader* found = nullptr;
  while (!path.empty()) {
    size_t dot = path.find('.');
    std::string_view name = path.substr(0, dot);
    found = nullptr;
    for (const auto& f : *level)
      if (f->Name() == name) found = f.get();
    if (!found) return nullptr;
    level = &found->Children();
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return found;
}

bool NTupleSource::Locate(uint64_t entry, uint64_t& cluster, uint64_t& index) const {
  const auto& cl = layout_.Clusters();
  if (entry >= layout_.Entries()) return false;
  auto it = std::upper_bound(cl.begin(), cl.end(), entry,
                             [](uint64_t e, const RNTupleLayout::Cluster& c) { return e < c.firstEntry; });
  // upper_bound finds the first cluster that starts after the entry, so the one before holds it:
  // with clusters starting at 0, 100 and 250, entry 120 gives cluster 1, index 20.
  cluster = static_cast<uint64_t>(it - cl.begin()) - 1;
  index = entry - cl[cluster].firstEntry;
  return true;
}

}  // namespace rootlite

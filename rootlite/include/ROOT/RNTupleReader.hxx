// ROOT::RNTupleReader: reads an RNTuple of a ROOT file, as ROOT's does.
//
//   auto reader = ROOT::RNTupleReader::Open("ntpl", "file.root");
//   auto pt = reader->GetView<float>("pt");
//   for (auto i : reader->GetEntryRange()) sum += pt(i);
//   auto jetPt = reader->GetView<float>("jets._0.pt");   // inside a collection: by global index
//   for (auto j : jetPt.GetFieldRange()) sum += jetPt(j);
//   auto vec = reader->GetModel().GetDefaultEntry().GetPtr<std::vector<float>>("vec");
//   reader->LoadEntry(0);   // *vec holds entry 0's value
//   reader->PrintInfo();    // the schema; Show(0) prints entry 0
//
// Errors (no such file or RNTuple, damage, a type the field does not hold) throw RException.
#ifndef ROOT_RNTupleReader
#define ROOT_RNTupleReader

#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "ROOT/REntry.hxx"
#include "ROOT/RNTupleCollectionView.hxx"
#include "ROOT/RError.hxx"
#include "ROOT/RFieldHandle.hxx"
#include "ROOT/RNTupleDescriptor.hxx"
#include "ROOT/RNTupleIndexSpace.hxx"
#include "ROOT/RNTupleModel.hxx"
#include "ROOT/RNTupleUtil.hxx"
#include "ROOT/RNTupleView.hxx"
#include "ROOT/RValueReader.hxx"

class TDirectory;

namespace ROOT {

class RNTupleReader {
 public:
  // The RNTuple `ntupleName` ("dir/name" in a subdirectory) of the file `storage`.
  static std::unique_ptr<RNTupleReader> Open(std::string_view ntupleName, std::string_view storage);
  // The RNTuple `ntupleName` of an open file or directory (which must outlive the reader).
  static std::unique_ptr<RNTupleReader> Open(std::string_view ntupleName, TDirectory* directory);
  RNTupleReader(const RNTupleReader&) = delete;
  RNTupleReader& operator=(const RNTupleReader&) = delete;
  ~RNTupleReader();

  NTupleSize_t GetNEntries() const;
  RNTupleGlobalRange GetEntryRange() const { return RNTupleGlobalRange(0, GetNEntries()); }
  const RNTupleModel& GetModel() const;
  const RNTupleDescriptor& GetDescriptor() const;

  // A view of field `fieldName` as T: a top-level field, a member of a record ("rec.x"), or a field
  // inside a collection ("vec._0", "jets._0.pt"), whose values are numbered by global index.
  template <typename T>
  RNTupleView<T> GetView(std::string_view fieldName) {
    Internal::RFieldHandle h = GetField(fieldName, true);
    if (!Internal::RValueReader<T>::Accepts(h))
      throw RException("type mismatch for field " + std::string(fieldName) + " of type " + h.GetTypeName());
    return RNTupleView<T>(h, GetIndexSpace(fieldName));
  }
  // The collection field `fieldName`, read item by item.
  RNTupleCollectionView GetCollectionView(std::string_view fieldName);

  // Fills the default entry (or `entry`) with entry `index`'s values.
  void LoadEntry(NTupleSize_t index) { LoadEntry(index, GetModel().GetDefaultEntry()); }
  void LoadEntry(NTupleSize_t index, REntry& entry);

  void PrintInfo(ENTupleInfo what = ENTupleInfo::kSummary, std::ostream& output = std::cout) const;
  // Entry `index` of every field, as JSON-like text.
  void Show(NTupleSize_t index, std::ostream& output = std::cout);

 private:
  friend class REntry;
  struct RImpl;
  explicit RNTupleReader(std::unique_ptr<RImpl> impl);
  friend class RNTupleCollectionView;
  // The field `fieldName`; `nested`: also inside collections (else only through records).
  Internal::RFieldHandle GetField(std::string_view fieldName, bool nested = false) const;
  // How the values of `fieldName` are numbered, cluster by cluster.
  Internal::RNTupleIndexSpace GetIndexSpace(std::string_view fieldName) const;
  std::unique_ptr<RImpl> fImpl;
};

template <typename T>
RNTupleView<T> RNTupleCollectionView::GetView(std::string_view fieldName) const {
  return fReader->GetView<T>(fPath + "." + std::string(fieldName));
}

inline RNTupleCollectionView RNTupleCollectionView::GetCollectionView(std::string_view fieldName) const {
  return fReader->GetCollectionView(fPath + "." + std::string(fieldName));
}

}  // namespace ROOT

#endif

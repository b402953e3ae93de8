// ROOT::RNTupleReader: reads an RNTuple of a ROOT file, as ROOT's does.
//
//   auto reader = ROOT::RNTupleReader::Open("ntpl", "file.root");
//   auto pt = reader->GetView<float>("pt");
//   for (auto i : reader->GetEntryRange()) sum += pt(i);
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
#include "ROOT/RError.hxx"
#include "ROOT/RFieldHandle.hxx"
#include "ROOT/RNTupleDescriptor.hxx"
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

  // A view of field `fieldName` (top-level, or a member of a record field: "rec.x") as T.
  template <typename T>
  RNTupleView<T> GetView(std::string_view fieldName) {
    Internal::RFieldHandle h = GetField(fieldName);
    if (!Internal::RValueReader<T>::Accepts(h))
      throw RException("type mismatch for field " + std::string(fieldName) + " of type " + h.GetTypeName());
    return RNTupleView<T>(this, h, &LocateEntry, GetNEntries());
  }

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
  Internal::RFieldHandle GetField(std::string_view fieldName) const;
  static RNTupleLocalIndex LocateEntry(const RNTupleReader* reader, NTupleSize_t index);
  std::unique_ptr<RImpl> fImpl;
};

}  // namespace ROOT

#endif

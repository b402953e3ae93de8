// ROOT::RNTupleModel: the fields of an RNTuple being read, and its default entry.
#ifndef ROOT_RNTupleModel
#define ROOT_RNTupleModel

#include <memory>
#include <string>
#include <vector>

#include "ROOT/REntry.hxx"

namespace ROOT {

class RNTupleReader;

class RNTupleModel {
 public:
  RNTupleModel(const RNTupleModel&) = delete;
  RNTupleModel& operator=(const RNTupleModel&) = delete;
  // The entry RNTupleReader::LoadEntry(index) fills.
  REntry& GetDefaultEntry() const { return *fDefaultEntry; }
  std::unique_ptr<REntry> CreateEntry() const { return std::unique_ptr<REntry>(new REntry(this)); }
  // The top-level fields, in schema order.
  const std::vector<std::string>& GetFieldNames() const { return fFieldNames; }

 private:
  friend class RNTupleReader;
  friend class REntry;
  explicit RNTupleModel(const RNTupleReader* reader);
  const RNTupleReader* fReader;
  std::vector<std::string> fFieldNames;
  std::unique_ptr<REntry> fDefaultEntry;
};

}  // namespace ROOT

#endif

// ROOT::Internal::RNTupleIndexSpace: the global indices of a field's values, cluster by cluster.
// A top-level field has one value per entry; a field inside a collection one per element of the
// collection, numbered over all entries (ROOT's global index), as RNTupleView counts them.
#ifndef ROOT_RNTupleIndexSpace
#define ROOT_RNTupleIndexSpace

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ROOT/RError.hxx"
#include "ROOT/RNTupleUtil.hxx"

namespace ROOT {
namespace Internal {

class RNTupleIndexSpace {
 public:
  RNTupleIndexSpace() = default;
  // `starts`: the global index of each cluster's first value, then the number of values.
  // `entries`: the values are the entries (a bad index then names the RNTuple `name`).
  RNTupleIndexSpace(std::string name, std::vector<NTupleSize_t> starts, bool entries = false)
      : fData(std::make_shared<const Data>(Data{std::move(name), std::move(starts), entries})) {}

  NTupleSize_t GetNElements() const { return fData && !fData->fStarts.empty() ? fData->fStarts.back() : 0; }
  bool IsEntries() const { return fData && fData->fEntries; }

  RNTupleLocalIndex Locate(NTupleSize_t globalIndex) const {
    if (globalIndex >= GetNElements())
      throw RException((IsEntries() ? "entry " : "index ") + std::to_string(globalIndex) + " is beyond the " +
                       std::to_string(GetNElements()) + (IsEntries() ? " entries of RNTuple " : " values of field ") +
                       fData->fName);
    const auto& s = fData->fStarts;
    auto it = std::upper_bound(s.begin(), s.end(), globalIndex);
    auto cluster = static_cast<DescriptorId_t>(it - s.begin()) - 1;
    return RNTupleLocalIndex(cluster, globalIndex - s[cluster]);
  }

 private:
  struct Data {
    std::string fName;
    std::vector<NTupleSize_t> fStarts;
    bool fEntries;
  };
  std::shared_ptr<const Data> fData;
};

}  // namespace Internal
}  // namespace ROOT

#endif

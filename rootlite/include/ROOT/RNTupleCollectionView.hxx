// ROOT::RNTupleCollectionView: a collection field (std::vector, RVec, sets, maps, untyped
// collections, std::optional) read element by element:
//
//   auto jets = reader->GetCollectionView("jets");
//   auto pt = jets.GetView<float>("_0.pt");        // a field of the items, by its path below "jets"
//   for (auto entry : reader->GetEntryRange())
//     for (auto j : jets.GetCollectionRange(entry)) sum += pt(j);
//
// view(i) is the size of collection i. A collection inside another is indexed like any field
// inside a collection: by the global index of the outer items.
#ifndef ROOT_RNTupleCollectionView
#define ROOT_RNTupleCollectionView

#include <string>
#include <string_view>

#include "ROOT/RError.hxx"
#include "ROOT/RFieldHandle.hxx"
#include "ROOT/RNTupleIndexSpace.hxx"
#include "ROOT/RNTupleUtil.hxx"
#include "ROOT/RNTupleView.hxx"
#include "ROOT/RValueReader.hxx"

namespace ROOT {

class RNTupleReader;

class RNTupleCollectionView {
 public:
  // The items of collection `globalIndex` (an entry, for a top-level collection).
  RNTupleLocalRange GetCollectionRange(NTupleSize_t globalIndex) const {
    return GetCollectionRange(fSpace.Locate(globalIndex));
  }
  RNTupleLocalRange GetCollectionRange(RNTupleLocalIndex localIndex) const {
    RNTupleLocalIndex first;
    std::uint64_t size = 0;
    fField.ReadRange(localIndex, first, size);
    return RNTupleLocalRange(first.GetClusterId(), first.GetIndexInCluster(), first.GetIndexInCluster() + size);
  }
  // The number of items.
  NTupleSize_t operator()(NTupleSize_t globalIndex) const { return GetCollectionRange(globalIndex).size(); }
  NTupleSize_t operator()(RNTupleLocalIndex localIndex) const { return GetCollectionRange(localIndex).size(); }
  RNTupleGlobalRange GetFieldRange() const { return RNTupleGlobalRange(0, fSpace.GetNElements()); }
  const std::string& GetFieldName() const { return fField.GetFieldName(); }

  // A view of the field `fieldName` below this collection ("_0", "_0.pt", ...).
  template <typename T>
  RNTupleView<T> GetView(std::string_view fieldName) const;
  RNTupleCollectionView GetCollectionView(std::string_view fieldName) const;

 private:
  friend class RNTupleReader;
  RNTupleCollectionView(RNTupleReader* reader, std::string path, Internal::RFieldHandle field,
                        Internal::RNTupleIndexSpace space)
      : fReader(reader), fPath(std::move(path)), fField(field), fSpace(std::move(space)) {}
  RNTupleReader* fReader;
  std::string fPath;
  Internal::RFieldHandle fField;
  Internal::RNTupleIndexSpace fSpace;
};

}  // namespace ROOT

#endif

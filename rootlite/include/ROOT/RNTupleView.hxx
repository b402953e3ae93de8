// ROOT::RNTupleView<T>: the values of one field: view(i) reads value i. For a top-level field (or a
// member of one) i is the entry; for a field inside a collection it is the element's global index,
// counted over all entries, as ROOT counts it; view(localIndex) reads an element of a cluster (as
// RNTupleCollectionView::GetCollectionRange gives them).
#ifndef ROOT_RNTupleView
#define ROOT_RNTupleView

#include <memory>
#include <string>

#include "ROOT/RError.hxx"
#include "ROOT/RFieldHandle.hxx"
#include "ROOT/RNTupleIndexSpace.hxx"
#include "ROOT/RNTupleUtil.hxx"
#include "ROOT/RValueReader.hxx"

namespace ROOT {

class RNTupleReader;
class RNTupleCollectionView;

template <typename T>
class RNTupleView {
 public:
  // The value of `globalIndex` (kept in the view's object until the next call).
  const T& operator()(NTupleSize_t globalIndex) { return (*this)(fSpace.Locate(globalIndex)); }
  const T& operator()(RNTupleLocalIndex localIndex) {
    Internal::RValueReader<T>::Read(fField, localIndex, *fValue);
    return *fValue;
  }
  const std::shared_ptr<T>& GetValue() const { return fValue; }
  // The global indices of the field's values (the entries for a top-level field).
  RNTupleGlobalRange GetFieldRange() const { return RNTupleGlobalRange(0, fSpace.GetNElements()); }
  const std::string& GetFieldName() const { return fField.GetFieldName(); }
  const std::string& GetTypeName() const { return fField.GetTypeName(); }

 private:
  friend class RNTupleReader;
  friend class RNTupleCollectionView;
  RNTupleView(Internal::RFieldHandle field, Internal::RNTupleIndexSpace space)
      : fField(field), fSpace(std::move(space)), fValue(std::make_shared<T>()) {}
  Internal::RFieldHandle fField;
  Internal::RNTupleIndexSpace fSpace;
  std::shared_ptr<T> fValue;
};

}  // namespace ROOT

#endif

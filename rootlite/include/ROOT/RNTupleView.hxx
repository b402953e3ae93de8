// ROOT::RNTupleView<T>: the values of one field, entry by entry: view(i) reads entry i.
#ifndef ROOT_RNTupleView
#define ROOT_RNTupleView

#include <memory>
#include <string>

#include "ROOT/RError.hxx"
#include "ROOT/RFieldHandle.hxx"
#include "ROOT/RNTupleUtil.hxx"
#include "ROOT/RValueReader.hxx"

namespace ROOT {

class RNTupleReader;

template <typename T>
class RNTupleView {
 public:
  // The value of entry `globalIndex` (kept in the view's object until the next call).
  const T& operator()(NTupleSize_t globalIndex) {
    Internal::RValueReader<T>::Read(fField, fLocate(fReader, globalIndex), *fValue);
    return *fValue;
  }
  const std::shared_ptr<T>& GetValue() const { return fValue; }
  RNTupleGlobalRange GetFieldRange() const { return fRange; }
  const std::string& GetFieldName() const { return fField.GetFieldName(); }
  const std::string& GetTypeName() const { return fField.GetTypeName(); }

 private:
  friend class RNTupleReader;
  using Locator = RNTupleLocalIndex (*)(const RNTupleReader*, NTupleSize_t);
  RNTupleView(const RNTupleReader* reader, Internal::RFieldHandle field, Locator locate, NTupleSize_t entries)
      : fReader(reader), fField(field), fLocate(locate), fRange(0, entries), fValue(std::make_shared<T>()) {}
  const RNTupleReader* fReader;
  Internal::RFieldHandle fField;
  Locator fLocate;
  RNTupleGlobalRange fRange;
  std::shared_ptr<T> fValue;
};

}  // namespace ROOT

#endif

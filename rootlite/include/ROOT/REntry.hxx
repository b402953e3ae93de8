// ROOT::REntry: the values of one entry, for the fields asked for with GetPtr<T>(name).
// RNTupleReader::LoadEntry fills them.
#ifndef ROOT_REntry
#define ROOT_REntry

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "ROOT/RError.hxx"
#include "ROOT/RFieldHandle.hxx"
#include "ROOT/RNTupleUtil.hxx"
#include "ROOT/RValueReader.hxx"

namespace ROOT {

class RNTupleModel;
class RNTupleReader;

class REntry {
 public:
  // The value of field `fieldName` in this entry, as a T (which must be what the field holds:
  // RException otherwise). The same pointer on every call; LoadEntry overwrites its object.
  template <typename T>
  std::shared_ptr<T> GetPtr(std::string_view fieldName) const {
    for (const auto& b : fBindings)
      if (b.fName == fieldName) {
        if (*b.fType != typeid(T))
          throw RException("type mismatch for field " + std::string(fieldName) + ": it is bound as another type");
        return std::static_pointer_cast<T>(b.fValue);
      }
    Internal::RFieldHandle h = FindField(fieldName);
    if (!Internal::RValueReader<T>::Accepts(h))
      throw RException("type mismatch for field " + std::string(fieldName) + " of type " + h.GetTypeName());
    auto value = std::make_shared<T>();
    fBindings.push_back({std::string(fieldName), h, value, &typeid(T),
                         [](const Internal::RFieldHandle& f, RNTupleLocalIndex at, void* p) {
                           Internal::RValueReader<T>::Read(f, at, *static_cast<T*>(p));
                         }});
    return value;
  }
  // The names of the model's top-level fields.
  const std::vector<std::string>& GetFieldNames() const;

 private:
  friend class RNTupleModel;
  friend class RNTupleReader;
  explicit REntry(const RNTupleModel* model) : fModel(model) {}
  // A top-level field, or a member of a record one ("rec.x"); RException if there is none.
  Internal::RFieldHandle FindField(std::string_view name) const;
  struct RBinding {
    std::string fName;
    Internal::RFieldHandle fField;
    std::shared_ptr<void> fValue;
    const std::type_info* fType;
    void (*fRead)(const Internal::RFieldHandle&, RNTupleLocalIndex, void*);
  };
  const RNTupleModel* fModel;
  mutable std::vector<RBinding> fBindings;
};

}  // namespace ROOT

#endif

// TTreeReaderValue<T>: the value of one branch for the entry the TTreeReader loaded.
// T is the branch's type exactly: a basic type (float for a Float_t leaf) or a
// std::vector of one for a vector branch.
#ifndef ROOTLITE_TTREEREADERVALUE_H
#define ROOTLITE_TTREEREADERVALUE_H

#include <type_traits>

#include "TError.h"
#include "TTree.h"
#include "TTreeReader.h"

namespace rootlite {
// The C++ name of T, for the reader's messages ("float", "vector<double>").
template <class T>
const char* ReaderTypeName() {
  using U = std::remove_cv_t<T>;
  if constexpr (IsVector<U>::value) return VectorClassName<U>();
  else if constexpr (std::is_same_v<U, double>) return "double";
  else if constexpr (std::is_same_v<U, float>) return "float";
  else if constexpr (std::is_same_v<U, int>) return "int";
  else if constexpr (std::is_same_v<U, unsigned int>) return "unsigned int";
  else if constexpr (std::is_same_v<U, short>) return "short";
  else if constexpr (std::is_same_v<U, unsigned short>) return "unsigned short";
  else if constexpr (std::is_same_v<U, char>) return "char";
  else if constexpr (std::is_same_v<U, signed char>) return "signed char";
  else if constexpr (std::is_same_v<U, unsigned char>) return "unsigned char";
  else if constexpr (std::is_same_v<U, long>) return "long";
  else if constexpr (std::is_same_v<U, unsigned long>) return "unsigned long";
  else if constexpr (std::is_same_v<U, long long>) return "Long64_t";
  else if constexpr (std::is_same_v<U, unsigned long long>) return "ULong64_t";
  else if constexpr (std::is_same_v<U, bool>) return "bool";
  else return "an unsupported type";
}
template <class T>
ROOT::Internal::TTreeReaderValueBase::Want ReaderWant(bool array) {
  ROOT::Internal::TTreeReaderValueBase::Want w;
  if constexpr (IsVector<T>::value) w.className = VectorClassName<T>();
  else w.dataType = DataTypeOf<T>();
  w.typeName = ReaderTypeName<T>();
  w.array = array;
  return w;
}
}  // namespace rootlite

template <class T>
class TTreeReaderValue : public ROOT::Internal::TTreeReaderValueBase {
 public:
  TTreeReaderValue(TTreeReader& reader, const char* branchname)
      : TTreeReaderValueBase(&reader, branchname, rootlite::ReaderWant<T>(false)) {}

  T* Get() {
    void* p = Data();
    if (!p) {
      ::Error("TTreeReaderValue::Get()", "Value reader for branch %s not properly initialized, returning a default value",
              GetBranchName());
      static T fallback{};
      return &fallback;
    }
    return static_cast<T*>(p);
  }
  T& operator*() { return *Get(); }
  T* operator->() { return Get(); }
};

#endif

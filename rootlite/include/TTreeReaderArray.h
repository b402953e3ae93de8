// TTreeReaderArray<T>: the elements of one branch for the entry the TTreeReader
// loaded: a fixed or variable leaf array, a std::vector<T> branch, or a member of
// a split collection ("tracks.fPx"). T is the elements' type exactly.
#ifndef ROOTLITE_TTREEREADERARRAY_H
#define ROOTLITE_TTREEREADERARRAY_H

#include <cstddef>

#include "TTreeReaderValue.h"

template <class T>
class TTreeReaderArray : public ROOT::Internal::TTreeReaderValueBase {
 public:
  TTreeReaderArray(TTreeReader& reader, const char* branchname)
      : TTreeReaderValueBase(&reader, branchname, rootlite::ReaderWant<T>(true)) {}

  std::size_t GetSize() const { return Data() ? Size() : 0; }
  std::size_t size() const { return GetSize(); }
  bool IsEmpty() const { return GetSize() == 0; }
  bool empty() const { return IsEmpty(); }
  // Element i; an index out of range is reported and gives a default value.
  T& At(std::size_t i) {
    if (i >= GetSize()) {
      ::Error("TTreeReaderArray::At()", "index %zu out of range for branch %s (%zu elements)", i, GetBranchName(),
              GetSize());
      static T fallback{};
      return fallback;
    }
    return static_cast<T*>(Data())[i];
  }
  T& operator[](std::size_t i) { return static_cast<T*>(Data())[i]; }
  const T& operator[](std::size_t i) const { return static_cast<const T*>(Data())[i]; }
  T* begin() { return Data() ? static_cast<T*>(Data()) : nullptr; }
  T* end() { return Data() ? static_cast<T*>(Data()) + Size() : nullptr; }
};

#endif

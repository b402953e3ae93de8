// The records a generated dictionary hands to the class table.
//
// rootlite-dictgen writes, for each class of a header, one ClassRecord with
// its creation and deletion functions, its member functions (names, types,
// parameters and defaults, for TClass::GetListOfMethods and .class) and its
// data members (with their offsets), and a static DictionaryInit object that
// registers the records when the library is loaded and withdraws them when it
// is unloaded or the process ends. Everything here is plain data with static
// storage duration in the generated source.
#ifndef ROOTLITE_RDICTIONARY_H
#define ROOTLITE_RDICTIONARY_H

#include <bit>
#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "RtypesCore.h"

namespace rootlite {

// The C++ type of a parameter, result or data member, as a kind.
enum class ValueType : unsigned char {
  kOther,  // a class or anything not listed (by value)
  kVoid,
  kBool,
  kChar,
  kUChar,
  kShort,
  kUShort,
  kInt,
  kUInt,
  kLong,
  kULong,
  kLong64,
  kULong64,
  kFloat,
  kDouble,
  kLongDouble,
  kEnum,
  kCharPtr,  // char* / const char*
  kPointer,  // any other pointer
  kReference
};

struct ArgRecord {
  const char* name;         // "entry"; "" when unnamed
  const char* typeName;     // without pointer, reference and const: "TTree"
  const char* fullTypeName; // as declared, normalized: "TTree*", "const CMS&"
  const char* trueTypeName; // typedefs resolved: "long long"
  const char* defaultValue; // as written ("-1"), or null
  ValueType type;           // of the parameter (kReference for references)
  ValueType referee;        // for references: the referred type
  Long_t property;          // TDictionary::EProperty bits
};

enum class MethodKind : unsigned char {
  kMethod,
  kConstructor,
  kCopyConstructor,
  kDestructor,
  kCopyAssignment,
  kOperator,
  kConversion
};

struct MethodRecord {
  const char* name;            // "Show", "CMS", "~CMS", "operator="
  const char* returnTypeName;  // normalized: "Int_t", "CMS&"; the class for constructors
  const char* trueReturnTypeName;
  ValueType returnType;
  MethodKind kind;
  Long_t property;             // TDictionary::EProperty bits
  int nargs;
  const ArgRecord* args;
  const char* comment;         // trailing comment on the declaration
  int line;                    // declaration line; 0 for implicit members
  bool available;              // false when an implicit member is not defined
};

struct MemberRecord {
  const char* name;
  const char* typeName;      // element type without pointer and const: "Double_t", "TTree"
  const char* fullTypeName;  // "TTree*", "Double_t"
  const char* trueTypeName;  // "TTree*", "double"
  int arrayDim;
  const int* maxIndex;       // arrayDim sizes
  const char* comment;       // "!pointer to ..." ; "" when none
  Long_t offset;             // from the object's start; -1 when not addressable (static, bit-field)
  void* address;             // static members: their address
  ValueType type;            // of one element
  Long_t property;
  int line;
};

struct ClassRecord {
  const char* name;
  const char* declFileName;
  int declFileLine;
  const char* comment;
  size_t size;
  const std::type_info* typeInfo;
  Long_t property;
  // Creation and destruction; null where the class does not allow them.
  void* (*newObject)(void* arena);           // arena null: on the heap
  void* (*newArray)(Long_t n, void* arena);  // arena: n objects placed one after another
  void (*deleteObject)(void* p);
  void (*deleteArray)(void* p);
  void (*destruct)(void* p);
  const MethodRecord* methods;
  int nmethods;
  const MemberRecord* members;
  int nmembers;
};

// Adds classes to the class table; a class name already present is replaced
// (with a warning). Returns false when a record is unusable.
bool RegisterDictionary(const ClassRecord* const* records, int n);
// Removes the classes registered from these records.
void UnregisterDictionary(const ClassRecord* const* records, int n);

// Static registration object of a generated dictionary.
class DictionaryInit {
 public:
  DictionaryInit(const ClassRecord* const* records, int n) : fRecords(records), fN(n) {
    RegisterDictionary(records, n);
  }
  DictionaryInit(const DictionaryInit&) = delete;
  DictionaryInit& operator=(const DictionaryInit&) = delete;
  ~DictionaryInit() { UnregisterDictionary(fRecords, fN); }

 private:
  const ClassRecord* const* fRecords;
  int fN;
};

// Generic operations a generated dictionary points to. Each one is defined
// for classes that allow it; the dictionary records null otherwise.
namespace dict {
template <class T>
void* New(void* arena) {
  if constexpr (std::is_default_constructible_v<T>) {
    return arena ? ::new (arena) T() : new T();
  } else {
    return nullptr;
  }
}
template <class T>
void* NewArray(Long_t n, void* arena) {
  if constexpr (std::is_default_constructible_v<T>) {
    if (!arena) return new T[n];
    T* a = static_cast<T*>(arena);
    for (Long_t i = 0; i < n; ++i) ::new (static_cast<void*>(a + i)) T();
    return a;
  } else {
    return nullptr;
  }
}
template <class T>
void Delete(void* p) {
  if constexpr (std::is_destructible_v<T>) delete static_cast<T*>(p);
}
template <class T>
void DeleteArray(void* p) {
  if constexpr (std::is_destructible_v<T>) delete[] static_cast<T*>(p);
}
template <class T>
void Destruct(void* p) {
  if constexpr (std::is_destructible_v<T>) static_cast<T*>(p)->~T();
}
// The offset a pointer to a data member holds: the Itanium C++ ABI represents
// it by the member's offset from the start of the object.
template <class C, class M>
Long_t OffsetOf(M C::*member) {
  static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "a data member pointer is an offset");
  return static_cast<Long_t>(std::bit_cast<std::ptrdiff_t>(member));
}
}  // namespace dict

}  // namespace rootlite

#endif

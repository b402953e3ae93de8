// ROOT::Internal::RFieldHandle: a field of an RNTuple being read, and the parts of its values.
// Typed access (RNTupleView, REntry) is built on it by RValueReader<T>.
#ifndef ROOT_RFieldHandle
#define ROOT_RFieldHandle

#include <cstddef>
#include <cstdint>
#include <string>

#include "ROOT/RNTupleUtil.hxx"

namespace ROOT {

class RNTupleReader;

namespace Internal {

class RFieldHandle {
 public:
  // What a field holds, as the reader decodes it.
  enum class EKind {
    kBool, kChar, kByte, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kFloat, kDouble,
    kString, kCollection, kOptional, kArray, kBitset, kRecord, kVariant, kWrapper, kCardinality, kUnsupported
  };

  RFieldHandle() = default;
  explicit operator bool() const { return fField != nullptr; }

  EKind GetKind() const;
  const std::string& GetFieldName() const;
  const std::string& GetTypeName() const;
  std::size_t GetNSubfields() const;
  RFieldHandle GetSubfield(std::size_t i) const;
  std::uint64_t GetRepetition() const;  // N of std::array<T,N> and std::bitset<N>
  // Why the field cannot be read (empty if it can).
  const std::string& GetError() const;

  // The parts of a value at `at`; each throws RException if the data cannot be read.
  std::int64_t ReadSigned(RNTupleLocalIndex at) const;
  std::uint64_t ReadUnsigned(RNTupleLocalIndex at) const;
  double ReadReal(RNTupleLocalIndex at) const;
  void ReadString(RNTupleLocalIndex at, std::string& out) const;
  // A collection's or optional's items: the first one's index and their number.
  void ReadRange(RNTupleLocalIndex at, RNTupleLocalIndex& first, std::uint64_t& size) const;
  // A variant's tag (0: none, k: alternative k-1, i.e. subfield k-1) and its value's index there.
  std::uint32_t ReadVariant(RNTupleLocalIndex at, RNTupleLocalIndex& item) const;
  bool ReadBit(RNTupleLocalIndex at) const;

 private:
  friend class ROOT::RNTupleReader;
  explicit RFieldHandle(void* field) : fField(field) {}
  void* fField = nullptr;
};

}  // namespace Internal
}  // namespace ROOT

#endif

// The fields of an RNTuple, as a tree of readers over its columns. A value is addressed by a
// cluster and an index counted in that cluster (collection offsets and variant indices count from
// zero in each cluster, and every sub-field of a value lies in the cluster of its entry).
// A field whose type or columns cannot be decoded keeps the reason in Error(); reading it throws.
#ifndef ROOTLITE_NTUPLE_FIELDREADER_H
#define ROOTLITE_NTUPLE_FIELDREADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/RNTupleLayout.h"
#include "ntuple/ColumnReader.h"

namespace rootlite {

class FileImpl;

// Receives a value, part by part (see FieldReader::Visit).
class ValueVisitor {
 public:
  virtual ~ValueVisitor() = default;
  virtual void Null() = 0;
  virtual void Bool(bool v) = 0;
  // `wide`: a 64-bit type (printed as a string in JSON).
  virtual void Signed(int64_t v, bool wide) = 0;
  virtual void Unsigned(uint64_t v, bool wide) = 0;
  // `single`: a float (the value is the double it widens to).
  virtual void Real(double v, bool single) = 0;
  virtual void String(std::string_view v) = 0;
  virtual void BeginList() = 0;
  virtual void EndList() = 0;
  virtual void BeginRecord() = 0;
  virtual void Key(const std::string& name) = 0;
  virtual void EndRecord() = 0;
};

class FieldReader {
 public:
  enum class Kind {
    kScalar, kString, kCollection, kOptional, kArray, kBitset, kRecord, kVariant, kWrapper, kCardinality, kUnsupported
  };
  enum class Scalar { kBool, kChar, kByte, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kFloat, kDouble };

  FieldReader(FileImpl& file, const RNTupleLayout& layout, uint32_t id,
              std::vector<std::unique_ptr<ColumnReader>>& columns, int depth = 0);

  uint32_t Id() const { return id_; }
  const RNTupleLayout::Field& Descriptor() const { return *desc_; }
  const std::string& Name() const { return desc_->name; }
  const std::string& Type() const { return desc_->type; }
  Kind GetKind() const { return kind_; }
  Scalar GetScalar() const { return scalar_; }
  uint64_t Repetition() const { return desc_->repetition; }
  const std::vector<std::unique_ptr<FieldReader>>& Children() const { return children_; }
  // Why the field (or a field below it) cannot be read, naming that field; empty if it can.
  const std::string& Error() const { return error_; }

  // The parts of a value.
  int64_t ReadSigned(uint64_t cluster, uint64_t index);
  uint64_t ReadUnsigned(uint64_t cluster, uint64_t index);
  double ReadReal(uint64_t cluster, uint64_t index);  // float fields: the float, widened
  void ReadString(uint64_t cluster, uint64_t index, std::string& out);
  // A collection's (or optional's, or string's) items: the first's index and their number.
  void ReadRange(uint64_t cluster, uint64_t index, uint64_t& first, uint64_t& size);
  // A variant's tag (0: no alternative, k: child k-1) and the index of its value in that child.
  uint32_t ReadVariant(uint64_t cluster, uint64_t index, uint64_t& item);
  bool ReadBit(uint64_t cluster, uint64_t index);

  // The whole value, depth first.
  void Visit(uint64_t cluster, uint64_t index, ValueVisitor& v);

 private:
  void Classify(const RNTupleLayout& layout);
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = "field " + desc_->name + " (" + (desc_->type.empty() ? "untyped" : desc_->type) + "): " + why;
  }
  // The column `k` of the field's primary representation in `cluster`.
  ColumnReader& Col(uint64_t cluster, size_t k);
  void Check() const;

  uint32_t id_;
  const RNTupleLayout::Field* desc_;
  Kind kind_ = Kind::kUnsupported;
  Scalar scalar_ = Scalar::kInt32;
  bool wide_ = false;
  std::vector<std::unique_ptr<FieldReader>> children_;
  // the columns of each representation, in order
  std::vector<std::vector<ColumnReader*>> reps_;
  std::string error_;
};

}  // namespace rootlite

#endif

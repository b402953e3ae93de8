/*
 * Turns the schema of an RNTuple into a tree of readers and reads values through it. Construction
 * gathers a field's columns by representation, builds its children, then derives one kind from the
 * role, flags, type name and column types; a failure is stored as text, and the reading methods
 * throw it later. A value is found by cluster and index: Visit walks down the tree and changes the
 * index on the way, by stored offsets for collections, by multiplication for arrays and by the
 * stored item index for variants. Column readers are shared by the whole tree through the caller's
 * vector.
 */
#include "ntuple/FieldReader.h"

#include <map>

#include "bytes/Buffer.h"

namespace rootlite {

namespace {

using L = RNTupleLayout;

// Fields nested deeper than this are refused (a damaged parent chain must not exhaust the stack).
constexpr int kMaxDepth = 64;
// The most items one collection entry or string is read with.
constexpr uint64_t kMaxItems = uint64_t(1) << 28;

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool IsIndex(uint16_t t) { return t == L::kIndex32 || t == L::kIndex64 || t == L::kSplitIndex32 || t == L::kSplitIndex64; }

// Matches the whole spelling, with or without std::. A name not in the table returns false and
// leaves `s` alone, so Classify can go on to its wrapper case.
bool ParseScalar(const std::string& type, FieldReader::Scalar& s) {
  using S = FieldReader::Scalar;
  static const std::map<std::string, S> names = {
      {"bool", S::kBool}, {"char", S::kChar}, {"std::byte", S::kByte},
      {"std::int8_t", S::kInt8}, {"int8_t", S::kInt8}, {"signed char", S::kInt8},
      {"std::uint8_t", S::kUInt8}, {"uint8_t", S::kUInt8}, {"unsigned char", S::kUInt8},
      {"std::int16_t", S::kInt16}, {"int16_t", S::kInt16}, {"short", S::kInt16},
      {"std::uint16_t", S::kUInt16}, {"uint16_t", S::kUInt16}, {"unsigned short", S::kUInt16},
      {"std::int32_t", S::kInt32}, {"int32_t", S::kInt32}, {"int", S::kInt32},
      {"std::uint32_t", S::kUInt32}, {"uint32_t", S::kUInt32}, {"unsigned int", S::kUInt32},
      {"std::int64_t", S::kInt64}, {"int64_t", S::kInt64}, {"long long", S::kInt64},
      {"std::uint64_t", S::kUInt64}, {"uint64_t", S::kUInt64}, {"unsigned long long", S::kUInt64},
      {"float", S::kFloat}, {"double", S::kDouble}};
  auto it = names.find(type);
  if (it == names.end()) return false;
  s = it->second;
  return true;
}

}  // namespace

// `columns` needs a slot for each column of the layout and must outlive the tree, since reps_
// keeps plain pointers into it. The layout must outlive it too, for desc_.
FieldReader::FieldReader(FileImpl& file, const RNTupleLayout& layout, uint32_t id,
                         std::vector<std::unique_ptr<ColumnReader>>& columns, int depth)
    : id_(id), desc_(&layout.Fields()[id]) {
  // Tested before columns or children are touched, so a parent chain that loops ends here. The top
  // field has depth 0: depth 64 is still built, 65 is refused.
  if (depth > kMaxDepth) {
    Fail("nested more than " + std::to_string(kMaxDepth) + " levels deep");
    return;
  }
  for (uint32_t c : desc_->columns) {
    try {
      // The first field to name a column creates its reader; a later one, such as a projected
      // field, uses the same reader and its loaded page.
      if (!columns[c]) columns[c] = std::make_unique<ColumnReader>(file, layout, c);
    } catch (const FormatError& e) {
      Fail(e.what());
      continue;
    }
    uint16_t rep = layout.Columns()[c].representation;
    // an alias column serves the projected field in the order listed, as one representation
    if (desc_->flags & L::kProjected) rep = 0;
    // Representations must appear in order, without gaps: 0, 0, 1, 1 gives two lists of two
    // columns, while 0, 2 fails with "2 follows 1".
    if (rep >= reps_.size()) {
      if (rep > reps_.size()) {
        Fail("column representation " + std::to_string(rep) + " follows " + std::to_string(reps_.size()));
        continue;
      }
      reps_.emplace_back();
    }
    reps_[rep].push_back(columns[c].get());
  }
  // Col picks a list by cluster and then indexes it with the same `k`, so a shorter list would be
  // read past its end.
  for (size_t r = 1; r < reps_.size(); ++r)
    if (reps_[r].size() != reps_[0].size()) Fail("its column representations differ in their number of columns");
  for (uint32_t c : desc_->children) {
    children_.push_back(std::make_unique<FieldReader>(file, layout, c, columns, depth + 1));
    // One unreadable child makes the parent unreadable as a whole. The child's text is taken over
    // as it is, so the message names the field where the trouble lies.
    if (error_.empty() && !children_.back()->Error().empty()) error_ = children_.back()->Error();
  }
  if (error_.empty()) Classify(layout);
}

// Decides from the structural role first; only a leaf gets as far as the flags and the type name.
// Each way out either sets kind_ or calls Fail, so a field without an error has a usable kind.
void FieldReader::Classify(const RNTupleLayout&) {
  const auto& f = *desc_;
  size_t ncol = reps_.empty() ? 0 : reps_[0].size();
  auto colType = [&](size_t k) { return reps_[0][k]->Type(); };
  auto needIndex = [&](size_t n) {
    // The count is compared first: as callers pass at least 1, a match means column 0 exists
    // before its type is asked for.
    if (ncol != n || !IsIndex(colType(0))) {
      Fail("expected " + std::to_string(n) + " column(s), the first an index column; found " + std::to_string(ncol) +
           (ncol ? std::string(", the first ") + reps_[0][0]->TypeName() : std::string()));
      return false;
    }
    return true;
  };
  switch (f.role) {
    case L::kStreamer:
      Fail("stored by ROOT's streamer, which this reader does not decode");
      return;
    case L::kVariant:
      if (ncol != 1 || colType(0) != L::kSwitch) return Fail("a variant needs one Switch column");
      if (children_.empty() || children_.size() > 125) return Fail("a variant needs 1 to 125 alternatives");
      kind_ = Kind::kVariant;
      return;
    case L::kRecord:
      if (ncol) return Fail("a record has no columns of its own");
      kind_ = Kind::kRecord;
      return;
    case L::kCollection: {
      if (!needIndex(1)) return;
      // An optional is stored like a collection, so just the type name tells them apart. It must
      // have exactly one child because Visit hands its value to children_[0].
      bool optional = StartsWith(f.type, "std::optional<") || StartsWith(f.type, "std::unique_ptr<");
      if (children_.empty() || (optional && children_.size() != 1)) return Fail("a collection needs its item field");
      kind_ = optional ? Kind::kOptional : Kind::kCollection;
      return;
    }
    case L::kLeaf:
      break;
    default:
      return Fail("structural role " + std::to_string(f.role) + " is not known");
  }
  if (f.flags & L::kRepetitive) {
    // Zero is refused here because Visit divides by the repetition in its overflow test.
    if (f.repetition == 0 || f.repetition > kMaxItems) return Fail("repetition " + std::to_string(f.repetition));
    if (children_.size() == 1 && ncol == 0) {
      kind_ = Kind::kArray;
    } else if (children_.empty() && ncol == 1 && colType(0) == L::kBit) {
      kind_ = Kind::kBitset;
    } else {
      Fail("a fixed-size array needs one item field and no columns, a bitset one Bit column");
    }
    return;
  }
  if (f.type == "std::string") {
    if (!needIndex(2)) return;
    if (colType(1) != L::kChar && colType(1) != L::kByte) return Fail("a string's characters need a Char column");
    kind_ = Kind::kString;
    return;
  }
  if (StartsWith(f.type, "ROOT::RNTupleCardinality<")) {
    if (!needIndex(1)) return;
    kind_ = Kind::kCardinality;
    // A cardinality over std::uint64_t contains "64" and is passed to the visitor as wide; one
    // over std::uint32_t is not.
    wide_ = f.type.find("64") != std::string::npos || f.type.find("long") != std::string::npos;
    return;
  }
  if (ParseScalar(f.type, scalar_)) {
    if (ncol != 1) return Fail("a " + f.type + " needs one column, not " + std::to_string(ncol));
    bool real = scalar_ == Scalar::kFloat || scalar_ == Scalar::kDouble;
    // Each representation is tested, since Col may choose a different one per cluster. Reals and
    // integers do not mix, and an index column is refused although it decodes to unsigned
    // integers.
    for (const auto& rep : reps_) {
      ColumnReader::Value k = rep[0]->Kind();
      if (k == ColumnReader::Value::kSwitch || (k == ColumnReader::Value::kReal) != real || IsIndex(rep[0]->Type()))
        return Fail(std::string("a ") + f.type + " cannot be read from a " + rep[0]->TypeName() + " column");
    }
    kind_ = Kind::kScalar;
    wide_ = scalar_ == Scalar::kInt64 || scalar_ == Scalar::kUInt64;
    return;
  }
  if (children_.size() == 1 && ncol == 0) {  // enums, std::atomic<T>: the value of their item
    kind_ = Kind::kWrapper;
    return;
  }
  Fail("this type is not one the reader knows");
}

void FieldReader::Check() const {
  if (!error_.empty()) throw FormatError(error_);
}

// Falls back to the first representation if none is primary in the cluster. The field must own
// columns: reps_ is empty for records, arrays and wrappers, so those kinds must not come here.
ColumnReader& FieldReader::Col(uint64_t cluster, size_t k) {
  if (reps_.size() > 1)
    for (auto& rep : reps_)
      if (rep[0]->Primary(cluster)) return *rep[k];
  return *reps_[0][k];
}

int64_t FieldReader::ReadSigned(uint64_t cluster, uint64_t index) {
  Check();
  return static_cast<int64_t>(Col(cluster, 0).Get(cluster, index));
}

uint64_t FieldReader::ReadUnsigned(uint64_t cluster, uint64_t index) {
  Check();
  return Col(cluster, 0).Get(cluster, index);
}

double FieldReader::ReadReal(uint64_t cluster, uint64_t index) {
  Check();
  double d = Col(cluster, 0).GetReal(cluster, index);
  // A float field may lie in a column with more precision. Rounding to float and back gives the
  // value a float would hold: 0.1 stored as a double comes out as about 0.100000001.
  return scalar_ == Scalar::kFloat ? static_cast<double>(static_cast<float>(d)) : d;
}

bool FieldReader::ReadBit(uint64_t cluster, uint64_t index) {
  Check();
  return Col(cluster, 0).Get(cluster, index) != 0;
}

// Each stored offset is the end of its collection, and the previous one is its start. With offsets
// 3, 3, 7, index 0 gives first 0 and size 3, index 1 is empty at 3, and index 2 gives first 3 and
// size 4. The outputs are set only once both checks have passed.
void FieldReader::ReadRange(uint64_t cluster, uint64_t index, uint64_t& first, uint64_t& size) {
  Check();
  ColumnReader& c = Col(cluster, 0);
  uint64_t end = c.Get(cluster, index);
  uint64_t start = index ? c.Get(cluster, index - 1) : 0;
  if (end < start)
    ThrowFormat("field %s: the offsets of cluster %llu decrease at index %llu (%llu after %llu)", Name().c_str(),
                static_cast<unsigned long long>(cluster), static_cast<unsigned long long>(index),
                static_cast<unsigned long long>(end), static_cast<unsigned long long>(start));
  // Bounds what callers loop over or append; it relies on the order check above, without which the
  // unsigned difference could wrap.
  if (end - start > kMaxItems)
    ThrowFormat("field %s: %llu items in one entry are beyond what is read", Name().c_str(),
                static_cast<unsigned long long>(end - start));
  first = start;
  size = end - start;
}

void FieldReader::ReadString(uint64_t cluster, uint64_t index, std::string& out) {
  uint64_t first, size;
  ReadRange(cluster, index, first, size);
  out.clear();
  // Column 0 holds the offsets and column 1 the characters, both taken from the representation
  // that is primary in this cluster.
  Col(cluster, 1).GetBytes(cluster, first, size, out);
}

uint32_t FieldReader::ReadVariant(uint64_t cluster, uint64_t index, uint64_t& item) {
  Check();
  uint32_t tag = 0;
  item = Col(cluster, 0).Get(cluster, index, &tag);
  // Tag 0 means no value and tag k means child k-1, so a tag equal to the number of children is
  // still valid: with two alternatives, 2 passes and 3 throws.
  if (tag > children_.size())
    ThrowFormat("field %s: variant tag %u of %zu alternatives", Name().c_str(), tag, children_.size());
  return tag;
}

// Parts reach the visitor as they are read, so an exception deep in the tree can leave it with
// lists or records begun but not ended.
void FieldReader::Visit(uint64_t cluster, uint64_t index, ValueVisitor& v) {
  Check();
  switch (kind_) {
    case Kind::kScalar: {
      if (scalar_ == Scalar::kFloat || scalar_ == Scalar::kDouble) {
        v.Real(ReadReal(cluster, index), scalar_ == Scalar::kFloat);
        return;
      }
      // The casts below keep the low bits that the field's type has room for: a slot of -1 gives
      // -1 for std::int8_t but 255 for std::uint8_t. A char is passed on as a number, 'A' as 65.
      uint64_t raw = Col(cluster, 0).Get(cluster, index);
      switch (scalar_) {
        case Scalar::kBool: v.Bool(raw != 0); break;
        case Scalar::kChar: case Scalar::kInt8: v.Signed(static_cast<int8_t>(raw), false); break;
        case Scalar::kByte: case Scalar::kUInt8: v.Unsigned(static_cast<uint8_t>(raw), false); break;
        case Scalar::kInt16: v.Signed(static_cast<int16_t>(raw), false); break;
        case Scalar::kUInt16: v.Unsigned(static_cast<uint16_t>(raw), false); break;
        case Scalar::kInt32: v.Signed(static_cast<int32_t>(raw), false); break;
        case Scalar::kUInt32: v.Unsigned(static_cast<uint32_t>(raw), false); break;
        case Scalar::kInt64: v.Signed(static_cast<int64_t>(raw), true); break;
        default: v.Unsigned(raw, true); break;
      }
      return;
    }
    case Kind::kString: {
      std::string s;
      ReadString(cluster, index, s);
      v.String(s);
      return;
    }
    case Kind::kCollection: {
      uint64_t first, size;
      ReadRange(cluster, index, first, size);
      v.BeginList();
      for (uint64_t k = 0; k < size; ++k) {
        if (children_.size() == 1) {
          children_[0]->Visit(cluster, first + k, v);
          continue;
        }
        v.BeginRecord();  // an untyped collection of several fields: each item a record of them
        for (auto& c : children_) {
          v.Key(c->Name());
          c->Visit(cluster, first + k, v);
        }
        v.EndRecord();
      }
      v.EndList();
      return;
    }
    case Kind::kOptional: {
      uint64_t first, size;
      ReadRange(cluster, index, first, size);
      if (size == 0) v.Null();
      else children_[0]->Visit(cluster, first, v);
      return;
    }
    case Kind::kArray: case Kind::kBitset: {
      uint64_t n = Repetition();
      // Makes sure that index * n + n fits in 64 bits, so no item index below can wrap. For an
      // array of 3, value 2 covers items 6, 7 and 8.
      if (index > (UINT64_MAX - n) / n) ThrowFormat("field %s: index %llu overflows", Name().c_str(), static_cast<unsigned long long>(index));
      v.BeginList();
      for (uint64_t k = 0; k < n; ++k) {
        if (kind_ == Kind::kArray) children_[0]->Visit(cluster, index * n + k, v);
        else v.Unsigned(ReadBit(cluster, index * n + k) ? 1 : 0, false);
      }
      v.EndList();
      return;
    }
    case Kind::kRecord:
      v.BeginRecord();
      for (auto& c : children_) {
        v.Key(c->Name());
        // Members of a record are numbered like the record itself, so the index goes down
        // unchanged.
        c->Visit(cluster, index, v);
      }
      v.EndRecord();
      return;
    case Kind::kVariant: {
      uint64_t item;
      uint32_t tag = ReadVariant(cluster, index, item);
      if (tag == 0) v.Null();
      else children_[tag - 1]->Visit(cluster, item, v);
      return;
    }
    case Kind::kWrapper:
      children_[0]->Visit(cluster, index, v);
      return;
    case Kind::kCardinality: {
      uint64_t first, size;
      ReadRange(cluster, index, first, size);
      v.Unsigned(size, wide_);
      return;
    }
    case Kind::kUnsupported:
      break;
  }
  ThrowFormat("field %s cannot be read", Name().c_str());
}

}  // namespace rootlite

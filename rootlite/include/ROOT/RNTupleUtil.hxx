// Basic types of the RNTuple API, with ROOT's names.
#ifndef ROOT_RNTupleUtil
#define ROOT_RNTupleUtil

#include <cstdint>
#include <limits>

namespace ROOT {

using NTupleSize_t = std::uint64_t;
using DescriptorId_t = std::uint64_t;
// The largest 64-bit value marks "no index", so it can't also serve as a real one. Both constants
// hold the same number because both aliases are std::uint64_t.
constexpr NTupleSize_t kInvalidNTupleIndex = std::numeric_limits<NTupleSize_t>::max();
constexpr DescriptorId_t kInvalidDescriptorId = std::numeric_limits<DescriptorId_t>::max();

// The structural role of a field.
enum class ENTupleStructure { kLeaf, kCollection, kRecord, kVariant, kStreamer, kUnknown };

// What RNTupleReader::PrintInfo prints.
enum class ENTupleInfo { kSummary, kStorageDetails, kMetrics };

// An element addressed by its cluster and its index in that cluster.
class RNTupleLocalIndex {
 public:
  // A default-constructed index has both halves invalid. Callers such as the value readers declare
  // one like this and let ReadRange or ReadVariant fill it in.
  RNTupleLocalIndex() = default;
  RNTupleLocalIndex(DescriptorId_t clusterId, NTupleSize_t indexInCluster)
      : fClusterId(clusterId), fIndexInCluster(indexInCluster) {}
  DescriptorId_t GetClusterId() const { return fClusterId; }
  NTupleSize_t GetIndexInCluster() const { return fIndexInCluster; }
  // The offset moves only within the cluster and isn't checked against the cluster's size: {2, 40}
  // + 3 is {2, 43}.
  RNTupleLocalIndex operator+(NTupleSize_t off) const { return {fClusterId, fIndexInCluster + off}; }

 private:
  DescriptorId_t fClusterId = kInvalidDescriptorId;
  NTupleSize_t fIndexInCluster = kInvalidNTupleIndex;
};

// The entries [start, end), iterable.
class RNTupleGlobalRange {
 public:
  // Dereferencing gives the index itself, not a field's value; the loop body passes it on to a
  // view.
  class RIterator {
   public:
    explicit RIterator(NTupleSize_t i) : fIndex(i) {}
    NTupleSize_t operator*() const { return fIndex; }
    RIterator& operator++() {
      ++fIndex;
      return *this;
    }
    bool operator!=(const RIterator& o) const { return fIndex != o.fIndex; }
    bool operator==(const RIterator& o) const { return fIndex == o.fIndex; }

   private:
    NTupleSize_t fIndex;
  };
  // Needs start <= end: iteration stops only when the index equals end, and size() is an unsigned
  // difference. With start == end the range is empty and a loop body never runs.
  RNTupleGlobalRange(NTupleSize_t start, NTupleSize_t end) : fStart(start), fEnd(end) {}
  RIterator begin() const { return RIterator(fStart); }
  RIterator end() const { return RIterator(fEnd); }
  NTupleSize_t size() const { return fEnd - fStart; }

 private:
  NTupleSize_t fStart, fEnd;
};

// The elements [first, end) of one cluster, iterable as RNTupleLocalIndex (a collection's items,
// RNTupleCollectionView::GetCollectionRange).
class RNTupleLocalRange {
 public:
  class RIterator {
   public:
    explicit RIterator(RNTupleLocalIndex i) : fIndex(i) {}
    RNTupleLocalIndex operator*() const { return fIndex; }
    RIterator& operator++() {
      // RNTupleLocalIndex has no increment, so the step goes through operator+, which keeps the
      // cluster.
      fIndex = fIndex + 1;
      return *this;
    }
    // The cluster is left out of the comparison because begin() and end() of one range share it.
    // Iterators of different ranges must therefore not be compared.
    bool operator!=(const RIterator& o) const { return fIndex.GetIndexInCluster() != o.fIndex.GetIndexInCluster(); }
    bool operator==(const RIterator& o) const { return !(*this != o); }

   private:
    RNTupleLocalIndex fIndex;
  };
  RNTupleLocalRange(DescriptorId_t clusterId, NTupleSize_t first, NTupleSize_t end)
      : fClusterId(clusterId), fFirst(first), fEnd(end) {}
  RIterator begin() const { return RIterator(RNTupleLocalIndex(fClusterId, fFirst)); }
  RIterator end() const { return RIterator(RNTupleLocalIndex(fClusterId, fEnd)); }
  NTupleSize_t size() const { return fEnd - fFirst; }
  DescriptorId_t GetClusterId() const { return fClusterId; }
  NTupleSize_t GetFirst() const { return fFirst; }
  // The last item itself, unlike end(): for items [3, 7) this is 6. It has a meaning only when
  // size() is not 0.
  NTupleSize_t GetLast() const { return fEnd - 1; }

 private:
  DescriptorId_t fClusterId;
  NTupleSize_t fFirst, fEnd;
};

}  // namespace ROOT

#endif

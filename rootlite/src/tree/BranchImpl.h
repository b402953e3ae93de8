// The state of a TBranch that its public header keeps opaque (the baskets held
// for reading, the open basket for writing, how the leaves are laid out), and
// the inline per-entry fast paths that TBranch and TTree call.
#ifndef ROOTLITE_TREE_BRANCHIMPL_H
#define ROOTLITE_TREE_BRANCHIMPL_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "TBranch.h"
#include "bytes/Buffer.h"
#include "tree/BasketReadAhead.h"
#include "tree/Baskets.h"

namespace rootlite {

// How one leaf is laid out in an entry, worked out once.
struct LeafPlan {
  TLeaf* leaf;
  TLeaf* count;
  int32_t len;   // fixed elements (per count unit for variable arrays)
  uint8_t elem;  // bytes per element in memory
  uint8_t packed;  // bytes per stored element of Double32_t/Float16_t leaves (0 for others)
  bool isString;
};

// A branch's baskets queued for writing (implicit MT) and not yet written. Their
// slots (fBasketSeek, fBasketBytes) and byte counts are filled in when they are, so
// the branch writes them out before it reads its baskets back, ends a flush, or
// goes away (their callbacks refer to it).
class QueuedBaskets {
 public:
  void Queued(FileImpl& file) {
    ++count_;
    file_ = &file;
  }
  // One of them was written, failed or dropped with its file.
  void Settled() {
    if (--count_ == 0) file_ = nullptr;
  }
  void WriteOut() {
    if (count_ > 0 && file_) file_->WritePending();
  }

 private:
  int count_ = 0;
  FileImpl* file_ = nullptr;
};

struct BranchImpl {
  WBuffer writeBuf;                   // the open basket: room for the key header, then the entries
  std::vector<int32_t> writeOffsets;  // entry starts in the open basket (variable-size entries)
  BasketCache cache;
  BasketCache prevCache;              // the basket before, kept for searches that step back
  std::vector<BasketCache> embedded;  // baskets kept in the branch record (index: basket number)
  // The embedded basket holding `entry`, or null (they are in entry order).
  const BasketCache* EmbeddedFor(int64_t entry) const {
    auto it = std::upper_bound(embedded.begin(), embedded.end(), entry,
                               [](int64_t v, const BasketCache& e) { return v < e.first; });
    if (it == embedded.begin()) return nullptr;
    --it;
    return entry < it->end ? &*it : nullptr;
  }
  std::vector<int> badBaskets;        // baskets that failed to load: later reads fail at once, reported once
  std::vector<LeafPlan> plan;
  std::unique_ptr<BasketReadAhead> readAhead;  // implicit MT: the next baskets, decompressed on the pool
  QueuedBaskets queued;
  bool writeFailed = false;   // a queued basket failed: the next Fill or flush returns -1
  Long64_t flushedBytes = 0;  // bytes of the baskets QueueBaskets queued, once written
  bool flushFailed = false;
};

}  // namespace rootlite

inline Int_t TBranch::TryFastEntry(Long64_t entry) {
  if (!(entry >= fFastFirst && entry < fFastEnd) || TestBit(kDoNotProcess)) return kTakeSlowPath;
  const uint8_t* p = fFastData + static_cast<size_t>(entry - fFastFirst) * fFastSize;
  rootlite::CopyFromBE(fFastDst, p, fFastCount, fFastElem);
  fReadEntry = entry;
  return static_cast<Int_t>(fFastSize);
}

inline Int_t TBranch::TryFastFill() {
  if (!fFastFill || TestBit(kDoNotProcess)) return kTakeSlowPath;
  rootlite::WBuffer& buf = fImpl->writeBuf;
  if (buf.pos() == 0) return kTakeSlowPath;
  uint8_t* p = buf.Extend(fFastSize);
  rootlite::CopyToBE(p, fFastSrc, fFastCount, fFastElem);
  ++fWriteNev;
  ++fEntries;
  ++fEntryNumber;
  if (buf.pos() + fFastSize >= static_cast<size_t>(fBasketSize) && WriteBasket() < 0) return kFastFillFailed;
  return static_cast<Int_t>(fFastSize);
}

#endif

// TBasket records: reading them into a BasketCache, writing them from a branch.
//
// A basket record is a key (always with 64-bit seeks) whose header ends with
// 19 bytes of TBasket fields:
//   int16 version, int32 fBufferSize, int32 fNevBufSize, int32 fNevBuf,
//   int32 fLast, uint8 flag
// followed by the entries back to back in [fKeyLen, fLast) and, for
// variable-size entries, the offset table: int32 n, n int32 entry starts
// (the last slot 0).
#ifndef ROOTLITE_TREE_BASKETS_H
#define ROOTLITE_TREE_BASKETS_H

#include <cstdint>
#include <optional>
#include <vector>

#include "TBranch.h"
#include "io/FileImpl.h"

namespace rootlite {

// BasketCache::index of an empty cache.
constexpr int kNoBasket = -1;

// A basket held in memory for reading.
struct BasketCache {
  int index = kNoBasket;    // basket number
  int64_t first = 0;        // first entry
  int64_t end = 0;          // one past the last entry
  int32_t keylen = 0;
  int32_t last = 0;         // end of the entry data (fLast)
  int32_t nevbufsize = 0;   // fixed entry size when there are no offsets
  bool hasOffsets = false;
  // no offsets, and the entries are not nevbufsize bytes each: the branch works their sizes out
  // from its count leaves (TBranch::OffsetsFromCounts), or refuses the basket
  bool unsized = false;
  std::vector<uint8_t> bytes;   // key header area + payload
  std::vector<int32_t> offsets; // entry starts, and `last` appended
  void Reset() { index = kNoBasket; }
};

// Bytes of TBasket fields at the end of a basket's key header.
constexpr size_t kBasketFieldsSize = 19;

// The key header of a basket record of branch `branchName` of tree `treeName`
// (always 64-bit seeks), with room for the TBasket fields.
KeyHeader BasketKeyHeader(const char* branchName, const char* treeName, int64_t seekPdir, int16_t cycle);

// Reads the basket record at `seek` (expected fNbytes `nbytes`) holding entries
// [first, end) into `cache`. Throws FormatError on any inconsistency.
void LoadBasketRecord(FileImpl& file, int64_t seek, int32_t nbytes, int64_t first, int64_t end,
                      const char* branchName, BasketCache& cache);

// LoadBasketRecord in two steps, the second safe on any thread: the checks and
// reads of the record (on the file's thread), then its decompression and parsing.
struct StoredBasket {
  KeyHeader header;
  bool compressed = false;
  std::vector<uint8_t> stored;  // the whole record as stored (key, then the payload)
};
void ReadStoredBasket(FileImpl& file, int64_t seek, int32_t nbytes, const char* branchName, StoredBasket& s,
                      BasketCache& cache);
void DecodeStoredBasket(const StoredBasket& s, int64_t first, int64_t end, const char* branchName,
                        BasketCache& cache);

// The bytes of `entry` in a loaded basket.
void EntryInBasket(const BasketCache& cache, int64_t entry, EntryBytes& out, const char* branchName);

// Parses a basket embedded in a TBranch record (positioned after its class
// tag). Fills the cache except `index` and `first`, with `end` the number of its
// entries. False if the basket holds no data.
bool ReadEmbeddedBasketBody(RBuffer& b, size_t end, BasketCache& cache);

// Where a basket record was written and how long it is.
struct WrittenBasket {
  int32_t nbytes = 0;  // record length in the file
  int32_t objlen = 0;  // payload length before compression
  int32_t keylen = 0;
  int64_t seek = 0;
};

// Completes the open basket of `branch` in buf (its offset table) and the key
// header of its record; false if buf cannot hold the key header.
bool PrepareBasketRecord(const TTree& tree, const TBranch& branch, WBuffer& buf, const std::vector<int32_t>& offsets,
                         int32_t nev, int32_t cycle, KeyHeader& h);

// Writes the open basket of `branch`: buf holds room for the key header and the
// entries; offsets are the entry starts (empty for fixed-size entries).
// Returns nullopt when the record cannot be written.
std::optional<WrittenBasket> WriteBasketRecord(FileImpl& file, const TTree& tree, const TBranch& branch, WBuffer& buf,
                                               const std::vector<int32_t>& offsets, int32_t nev, int32_t cycle);

}  // namespace rootlite

#endif

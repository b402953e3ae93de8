// TFile::CopyRNTupleDataFrom: copies the envelopes and pages of a file's RNTuples to the same
// offsets of this file, so that the anchors copied as stored still point at them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "io/FileImpl.h"
#include "io/RNTupleLayout.h"
#include "io/RecordScan.h"
#include "io/Records.h"

using rootlite::FileImpl;

namespace {

bool IsRNTupleClass(const char* cls) {
  return std::strcmp(cls, "ROOT::RNTuple") == 0 || std::strcmp(cls, "ROOT::Experimental::RNTuple") == 0;
}

// The RNTuple anchors of `dir` and its subdirectories, with their paths.
void FindRNTuples(TDirectoryFile* dir, const std::string& path, std::vector<std::pair<TKey*, std::string>>& out) {
  for (TObject* o : *dir->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    std::string where = path + k->GetName();
    if (IsRNTupleClass(k->GetClassName())) {
      out.emplace_back(k, where);
    } else if (k->IsFolder()) {
      std::string nameCycle = std::string(k->GetName()) + ";" + std::to_string(k->GetCycle());
      if (auto* sub = dynamic_cast<TDirectoryFile*>(dir->Get(nameCycle.c_str()))) FindRNTuples(sub, where + "/", out);
    }
  }
}

// Walks the records of `src` from the first (free gaps are marked by a negative length), calling
// visit(start, end, free) for each until it returns true. Throws FormatError where no record is.
template <typename Visit>
void WalkRecords(FileImpl& src, Visit visit) {
  int64_t at = src.Header().fBEGIN, end = std::min<int64_t>(src.Header().fEND, src.FileSize());
  while (at < end) {
    uint8_t m[4];
    src.ReadAt(at, m, 4);
    int32_t nbytes = rootlite::LoadBE<int32_t>(m);
    if (nbytes == 0 || nbytes == INT32_MIN)
      rootlite::ThrowFormat("no record at offset %lld, where one should begin", static_cast<long long>(at));
    int64_t next = at + (nbytes < 0 ? -static_cast<int64_t>(nbytes) : nbytes);
    if (visit(at, next, nbytes < 0)) return;
    at = next;
  }
}

// From the start of the record of `src` that holds byte `first` to the end of the one that
// holds byte `last`.
std::pair<int64_t, int64_t> RecordsHolding(FileImpl& src, int64_t first, int64_t last) {
  std::pair<int64_t, int64_t> found{-1, -1};
  WalkRecords(src, [&](int64_t at, int64_t next, bool free) {
    int64_t pos = found.first < 0 ? first : last;
    if (pos >= next) return false;
    if (free) rootlite::ThrowFormat("RNTuple data at offset %lld lies in free space", static_cast<long long>(pos));
    if (found.first < 0) found.first = at;
    if (last >= next) return false;
    found.second = next;
    return true;
  });
  if (found.second < 0)
    rootlite::ThrowFormat("RNTuple data at offset %lld lies beyond the file's last record",
                          static_cast<long long>(found.first < 0 ? first : last));
  return found;
}

// The extent of the RBlob records of `src`, from the first to the last (0, 0 if none): where
// an RNTuple embedded in the file keeps its envelopes and pages, whatever its format.
std::pair<int64_t, int64_t> RBlobExtent(FileImpl& src) {
  std::pair<int64_t, int64_t> extent{0, 0};
  WalkRecords(src, [&](int64_t at, int64_t next, bool free) {
    if (!free && src.ReadKeyHeaderAt(at).fClassName == "RBlob") {
      if (extent.second == 0) extent.first = at;
      extent.second = next;
    }
    return false;
  });
  return extent;
}

}  // namespace

Int_t TFile::CopyRNTupleDataFrom(TFile* source) {
  auto& impl = *fImpl;
  if (!source || !source->IsOpen() || !IsWritable() || impl.HasWriteError()) {
    Error("CopyRNTupleDataFrom", "needs an open source and a writable file");
    return -1;
  }
  std::vector<std::pair<TKey*, std::string>> anchors;
  FindRNTuples(source, "", anchors);
  if (anchors.empty()) return 0;
  auto& src = source->Impl();
  int64_t first = 0, end = 0;
  std::string where;
  std::pair<int64_t, int64_t> blobs{-1, -1};  // the RBlob records, found once if needed
  try {
    for (auto& [key, path] : anchors) {
      where = path;
      rootlite::KeyHeader kh;
      std::vector<uint8_t> rec;
      src.ReadRecordAt(key->GetSeekKey(), key->GetNbytes(), kh, rec);
      auto layout = rootlite::RNTupleLayout::Read(src, rec.data() + kh.fKeyLen, rec.size() - kh.fKeyLen);
      std::vector<rootlite::RNTupleLayout::Range> ranges = layout.Ranges();
      if (!layout.Followed()) {
        // A pre-release format, not followed: its data lies in the file's RBlob records, all of
        // which are then copied.
        if (blobs.first < 0) blobs = RBlobExtent(src);
        if (blobs.second == 0) rootlite::ThrowFormat("a pre-release RNTuple, and the file holds no RBlob records");
        ranges.push_back({blobs.first, blobs.second});
      }
      for (const auto& r : ranges) {
        if (r.end == r.first) continue;
        first = first == 0 ? r.first : std::min(first, r.first);
        end = std::max(end, r.end);
      }
    }
    where.clear();
    if (end == 0) return static_cast<Int_t>(anchors.size());
  } catch (const rootlite::FormatError& e) {
    Error("CopyRNTupleDataFrom", "%s: cannot copy RNTuple%s%s: %s", source->GetName(), where.empty() ? "s" : " ",
          where.c_str(), e.what());
    return -1;
  }
  // Whole records, from the one holding the first byte to the one holding the last, so that the
  // copy's records still follow one another. Where the source's records cannot be walked (a gap
  // that is not marked free), the bytes referred to alone, which is all that readers follow.
  try {
    std::tie(first, end) = RecordsHolding(src, first, end - 1);
  } catch (const rootlite::FormatError&) {
  }
  auto& h = impl.Header();
  // The data goes at its offsets, after what this file holds; a free gap before it needs room for
  // its marker (4 bytes).
  auto fits = [&] { return h.fEND == first || h.fEND + 4 <= first; };
  if (!fits()) {
    // Only the top directory record in the way: the source's name and title take the same room
    // as in the source.
    rootlite::KeyHeader top;
    try {
      top = src.ReadKeyHeaderAt(src.Header().fBEGIN);
    } catch (const rootlite::FormatError&) {
    }
    if (!NothingWrittenYet() || top.fName.empty() || !RecordAs(top.fName, top.fTitle) || !fits()) {
      if (!impl.HasWriteError())
        Error("CopyRNTupleDataFrom", "%s: no room for the RNTuple data of %s at offset %lld, after the %lld bytes this file holds",
              GetName(), source->GetName(), static_cast<long long>(first), static_cast<long long>(h.fEND));
      return -1;
    }
  }
  int64_t gap = h.fEND, gapBytes = first - h.fEND;
  impl.Allocate(gapBytes);
  impl.Allocate(end - first);
  impl.Free(gap, gapBytes);
  std::vector<uint8_t> chunk(std::min<int64_t>(end - first, 1 << 22));
  for (int64_t at = first; at < end;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(end - at, static_cast<int64_t>(chunk.size())));
    try {
      src.ReadAt(at, chunk.data(), n);
    } catch (const rootlite::FormatError& e) {
      Error("CopyRNTupleDataFrom", "%s: %s", source->GetName(), e.what());
      return -1;
    }
    if (!impl.WriteAt(at, chunk.data(), n, "RNTuple data")) return -1;  // reported
    at += static_cast<int64_t>(n);
  }
  return static_cast<Int_t>(anchors.size());
}

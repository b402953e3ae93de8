#include "io/RecordScan.h"

#include <cinttypes>
#include <climits>
#include <cstdio>

#include "io/FileImpl.h"

namespace rootlite {

size_t RecordScan::Count() const {
  size_t n = 0;
  for (const auto& [dir, list] : keys) n += list.size();
  return n;
}

namespace {

// A subdirectory's record holds its directory record, whose fSeekDir is the record's own offset;
// a keys list (also of a directory class, and naming its directory as fSeekPdir) holds keys.
bool IsDirectoryRecord(FileImpl& f, const KeyHeader& h) {
  if (h.IsCompressed() || h.fObjLen < 30) return false;
  uint8_t b[30];
  f.ReadAt(h.fSeekKey + h.fKeyLen, b, sizeof b);
  int16_t version = LoadBE<int16_t>(b);
  int64_t seekDir = version > 1000 ? LoadBE<int64_t>(b + 18) : LoadBE<int32_t>(b + 18);
  return seekDir == h.fSeekKey;
}

}  // namespace

RecordScan ScanRecords(FileImpl& f) {
  RecordScan scan;
  const int64_t size = f.FileSize();
  const int64_t top = f.Header().fBEGIN;
  int64_t at = top;
  char why[160];
  auto stopAt = [&](const std::string& reason) {
    scan.end = at;
    scan.stop = reason;
    return scan;
  };
  while (at < size) {
    if (size - at < 4) return stopAt("");  // a record cut short
    uint8_t m[4];
    f.ReadAt(at, m, 4);
    int32_t nbytes = LoadBE<int32_t>(m);
    if (nbytes == 0 || nbytes == INT32_MIN) {
      std::snprintf(why, sizeof why, "no record at offset %" PRId64 " (length %d)", at, nbytes);
      return stopAt(why);
    }
    int64_t length = nbytes < 0 ? -static_cast<int64_t>(nbytes) : nbytes;
    if (length > size - at) return stopAt("");  // the last record, cut short
    if (nbytes < 0) {  // a free gap
      at += length;
      continue;
    }
    KeyHeader h;
    try {
      h = f.ReadKeyHeaderAt(at);
    } catch (const FormatError& e) {
      return stopAt(e.what());
    }
    const std::string& cls = h.fClassName;
    if (cls.empty() || cls.size() > 100) {
      std::snprintf(why, sizeof why, "the record at offset %" PRId64 " names no class", at);
      return stopAt(why);
    }
    bool skip = at == top || cls == "TBasket" || cls == "TFile" || cls == "RBlob";
    if (!skip && h.fName == "StreamerInfo" && cls == "TList" && h.fSeekPdir == top) {
      scan.seekInfo = at;
      scan.nbytesInfo = h.fNbytes;
      skip = true;
    }
    if (!skip && IsDirectoryClass(cls) && !IsDirectoryRecord(f, h)) skip = true;  // a keys list
    if (!skip && h.fSeekPdir >= top && h.fSeekPdir < size) scan.keys[h.fSeekPdir].push_back(std::move(h));
    at += length;
  }
  scan.end = at;
  return scan;
}

}  // namespace rootlite

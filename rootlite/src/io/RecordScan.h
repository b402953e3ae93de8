// The recovery scan: the keys a file's records hold, found by walking the records from the
// first one, for a file whose keys lists cannot be trusted (not closed, truncated, damaged).
#ifndef ROOTLITE_IO_RECORDSCAN_H
#define ROOTLITE_IO_RECORDSCAN_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "io/Records.h"

namespace rootlite {

class FileImpl;

struct RecordScan {
  // The key headers of the objects and subdirectories found, by the directory record they
  // name (fSeekPdir), in file order. Not listed: the top directory record, baskets, RNTuple
  // blobs, keys lists, free-segments and StreamerInfo records.
  std::map<int64_t, std::vector<KeyHeader>> keys;
  // The last StreamerInfo record found (0 if none).
  int64_t seekInfo = 0;
  int32_t nbytesInfo = 0;
  // Where the walk stopped: the file's end, or the start of the first record it could not
  // follow (cut short, or damaged: then `stop` says why).
  int64_t end = 0;
  std::string stop;
  size_t Count() const;
};

// Walks the records of `f` from the first (free gaps, marked by a negative length, skipped) to
// the end of the file or the first record that is cut short or cannot be read. Every length and
// offset is checked against the file before use; throws only IoError (a failed read).
RecordScan ScanRecords(FileImpl& f);

}  // namespace rootlite

#endif

// Where an RNTuple's bytes lie in a ROOT file. Its anchor (a key) points to the header and
// footer envelopes; the footer points to page-list envelopes, which point to the pages. None of
// these are keys of a directory: they sit in RBlob records that only the offsets lead to.
// Nothing here decodes the data itself; the envelopes are walked only for their locators.
#ifndef ROOTLITE_IO_RNTUPLELAYOUT_H
#define ROOTLITE_IO_RNTUPLELAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

namespace rootlite {

class FileImpl;

class RNTupleLayout {
 public:
  // A byte range [first, end) of the file.
  struct Range {
    int64_t first;
    int64_t end;
  };

  // Reads the anchor held in an RNTuple key's payload (after the key header) and the envelopes
  // it leads to. Throws FormatError naming what is wrong or not supported (feature flags,
  // locators other than file offsets, linked attribute sets, an epoch after 1).
  static RNTupleLayout Read(FileImpl& file, const uint8_t* anchor, size_t anchorLen);

  int VersionEpoch() const { return epoch_; }
  // False for a pre-release format (epoch 0), whose envelopes changed from one release
  // candidate to the next: nothing beyond the anchor's version is read, and Ranges() is empty.
  bool Followed() const { return followed_; }
  // Every byte range the RNTuple refers to: header, footer, page lists, pages (with their
  // checksums), in file order.
  const std::vector<Range>& Ranges() const { return ranges_; }

 private:
  int epoch_ = 0;
  bool followed_ = false;
  std::vector<Range> ranges_;
};

}  // namespace rootlite

#endif

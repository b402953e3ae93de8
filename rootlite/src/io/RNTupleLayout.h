// An RNTuple as its envelopes describe it. Its anchor (a key) points to the header and footer
// envelopes; the footer points to page-list envelopes, which point to the pages. None of these
// are keys of a directory: they sit in RBlob records that only the offsets lead to.
// Read() decodes the anchor, the schema (header and footer's schema extension), the cluster
// groups, clusters and page locations, checking every length, offset and count against the
// envelope or file that holds it. The pages themselves are decoded by the ntuple module.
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

  struct Anchor {
    uint16_t epoch = 0, major = 0, minor = 0, patch = 0;
    uint64_t seekHeader = 0, nbytesHeader = 0, lenHeader = 0;
    uint64_t seekFooter = 0, nbytesFooter = 0, lenFooter = 0;
    uint64_t maxKeySize = 0;
  };

  // Structural roles and flags of a field record.
  enum Role : uint16_t { kLeaf = 0, kCollection = 1, kRecord = 2, kVariant = 3, kStreamer = 4 };
  static constexpr uint16_t kRepetitive = 0x01, kProjected = 0x02, kTypeChecksum = 0x04;

  struct Field {
    uint32_t fieldVersion = 0, typeVersion = 0;
    uint32_t parent = 0;  // its own id for a top-level field
    uint16_t role = 0, flags = 0;
    std::string name, type, alias, description;
    uint64_t repetition = 0;           // with kRepetitive
    uint32_t source = UINT32_MAX;      // with kProjected
    std::vector<uint32_t> children;    // field ids, in schema order
    std::vector<uint32_t> columns;     // physical column ids (aliased ones for a projected field), in order
  };

  // Column types of format 1.
  enum ColumnType : uint16_t {
    kBit = 0x00, kByte, kChar, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64,
    kReal16, kReal32, kReal64, kIndex32, kIndex64, kSwitch,
    kSplitInt16, kSplitUInt16, kSplitInt32, kSplitUInt32, kSplitInt64, kSplitUInt64,
    kSplitReal16, kSplitReal32, kSplitReal64, kSplitIndex32, kSplitIndex64,
    kReal32Trunc, kReal32Quant, kMaxColumnType = kReal32Quant
  };
  static constexpr uint16_t kDeferred = 0x01, kHasRange = 0x02;

  struct Column {
    uint16_t type = 0, bits = 0;
    uint32_t field = 0;
    uint16_t flags = 0, representation = 0;
    int64_t firstElement = 0;  // with kDeferred (negative: deferred and suppressed)
    double min = 0, max = 0;   // with kHasRange
  };

  struct Page {
    uint32_t elements = 0;
    bool checksum = false;  // an XXH3 of the stored bytes follows them
    Range at{0, 0};         // the stored bytes, without the checksum
  };
  // A column in one cluster: absent when the cluster's page list does not list it (a column
  // added later); suppressed when another representation of its field is the primary one.
  struct ClusterColumn {
    bool present = false, suppressed = false;
    uint64_t elementOffset = 0;  // of the first element of the cluster in the column
    uint64_t elements = 0;       // sum over the pages
    uint32_t compression = 0;
    std::vector<Page> pages;
  };
  struct Cluster {
    uint64_t firstEntry = 0, entries = 0;
    std::vector<ClusterColumn> columns;  // by physical column id
  };

  // Reads the anchor held in an RNTuple key's payload (after the key header) and the envelopes
  // it leads to. Throws FormatError naming what is wrong or not supported (feature flags,
  // locators other than file offsets, linked attribute sets, an epoch after 1). With
  // `verify`, the checksums of the anchor and of every envelope are verified as well (a copy
  // carries them over as they are).
  static RNTupleLayout Read(FileImpl& file, const uint8_t* anchor, size_t anchorLen, bool verify = false);

  const Anchor& GetAnchor() const { return anchor_; }
  // False for a pre-release format (epoch 0) read without `verify`: its envelopes changed from one
  // release candidate to the next, so nothing beyond the anchor is read, and Ranges() is empty.
  // With `verify`, a pre-release is read where its anchor and envelopes are format 1's (as uproot
  // reads it), and refused otherwise.
  bool Followed() const { return followed_; }
  bool PreRelease() const { return prerelease_; }
  // Every byte range the RNTuple refers to: header, footer, page lists, pages (with their
  // checksums), in file order.
  const std::vector<Range>& Ranges() const { return ranges_; }

  const std::string& Name() const { return name_; }
  const std::string& Description() const { return description_; }
  const std::string& Writer() const { return writer_; }
  const std::vector<Field>& Fields() const { return fields_; }
  const std::vector<Column>& Columns() const { return columns_; }
  // Top-level fields in schema order.
  const std::vector<uint32_t>& TopFields() const { return top_; }
  const std::vector<Cluster>& Clusters() const { return clusters_; }
  uint64_t Entries() const { return entries_; }
  // The page-list envelopes, one per cluster group.
  const std::vector<Range>& PageLists() const { return pageLists_; }
  size_t ClusterGroups() const { return pageLists_.size(); }

 private:
  Anchor anchor_;
  bool followed_ = false, prerelease_ = false;
  std::vector<Range> ranges_;
  std::string name_, description_, writer_;
  std::vector<Field> fields_;
  std::vector<Column> columns_;
  std::vector<uint32_t> top_;
  std::vector<Cluster> clusters_;
  uint64_t entries_ = 0;
  std::vector<Range> pageLists_;
  friend class RNTupleParser;
};

}  // namespace rootlite

#endif

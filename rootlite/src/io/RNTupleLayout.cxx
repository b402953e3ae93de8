#include "io/RNTupleLayout.h"

#include <algorithm>

#include "bytes/Buffer.h"
#include "compression/Compression.h"
#include "io/FileImpl.h"

namespace rootlite {

namespace {

// Envelope type ids.
constexpr uint16_t kHeaderEnvelope = 1, kFooterEnvelope = 2, kPageListEnvelope = 3;
// An envelope is at least its preamble (type and length) and its checksum.
constexpr uint64_t kEnvelopeOverhead = 16;
// The largest envelope read: far beyond any real one, small enough to allocate.
constexpr uint64_t kMaxEnvelope = uint64_t(1) << 31;

// Little-endian fields of an envelope, each checked to lie inside it.
class LeReader {
 public:
  LeReader(const uint8_t* p, size_t n, const char* what) : p_(p), n_(n), what_(what) {}
  size_t Pos() const { return pos_; }
  size_t Size() const { return n_; }
  template <typename T>
  T Get() {
    Need(sizeof(T));
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | static_cast<T>(T(p_[pos_ + i]) << (8 * i)));
    pos_ += sizeof(T);
    return v;
  }
  uint64_t U64() { return Get<uint64_t>(); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  uint32_t U32() { return Get<uint32_t>(); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  void SeekTo(size_t pos) {
    if (pos < pos_ || pos > n_) ThrowFormat("RNTuple %s: a frame ends at byte %zu, outside %zu..%zu", what_, pos, pos_, n_);
    pos_ = pos;
  }

  // A frame: its end (as an offset in the envelope) and, for a list frame, its number of items.
  struct Frame {
    size_t end;
    uint32_t items;
    bool list;
  };
  Frame ReadFrame(bool wantList) {
    size_t start = pos_;
    int64_t size = I64();
    bool list = size < 0;
    uint64_t abs = list ? 0 - static_cast<uint64_t>(size) : static_cast<uint64_t>(size);
    if (list != wantList)
      ThrowFormat("RNTuple %s: a %s frame at byte %zu where a %s frame belongs", what_, list ? "list" : "record",
                  start, wantList ? "list" : "record");
    uint32_t items = list ? U32() : 0;
    if (abs < pos_ - start || abs > n_ - start)
      ThrowFormat("RNTuple %s: the frame at byte %zu declares %llu bytes, but %zu remain", what_, start,
                  static_cast<unsigned long long>(abs), n_ - start);
    return {start + static_cast<size_t>(abs), items, list};
  }

 private:
  void Need(size_t k) {
    if (k > n_ - pos_) ThrowFormat("RNTuple %s too short: %zu bytes at byte %zu, but %zu remain", what_, k, pos_, n_ - pos_);
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  const char* what_;
};

// A byte range the RNTuple refers to, checked to lie inside the file.
RNTupleLayout::Range CheckedRange(FileImpl& file, uint64_t offset, uint64_t size, const char* what) {
  uint64_t fileSize = static_cast<uint64_t>(file.FileSize());
  if (offset < kBEGIN || offset > fileSize || size > fileSize - offset)
    ThrowFormat("RNTuple %s at offset %llu, %llu bytes, lies outside the file's data (bytes %d..%llu)", what,
                static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size), kBEGIN,
                static_cast<unsigned long long>(fileSize));
  return {static_cast<int64_t>(offset), static_cast<int64_t>(offset + size)};
}

// A locator: a file offset and size (standard, or "large" with a 64-bit size).
RNTupleLayout::Range ReadLocator(LeReader& r, FileImpl& file, const char* what) {
  size_t start = r.Pos();
  int32_t head = r.I32();
  if (head >= 0) {
    uint64_t offset = r.U64();
    return CheckedRange(file, offset, static_cast<uint64_t>(head), what);
  }
  // negated: its own size (bits 0-15, with these 4 bytes), reserved bits, the type (bits 24-30)
  uint32_t word = static_cast<uint32_t>(-static_cast<int64_t>(head));
  int type = static_cast<int>(word >> 24);
  size_t ownSize = word & 0xffff;
  if (type != 1)
    ThrowFormat("RNTuple %s: a locator of type %d (not a file offset) is not supported", what, type);
  uint64_t size = r.U64();
  uint64_t offset = r.U64();
  if (ownSize < r.Pos() - start)
    ThrowFormat("RNTuple %s: a large locator declares %zu bytes, but holds %zu", what, ownSize, r.Pos() - start);
  r.SeekTo(start + ownSize);
  return CheckedRange(file, offset, size, what);
}

// The uncompressed bytes of the envelope at `at` (nbytes on disk, len uncompressed), checked to
// be of `type` and `len` bytes.
std::vector<uint8_t> ReadEnvelope(FileImpl& file, RNTupleLayout::Range at, uint64_t len, uint16_t type,
                                  const char* what) {
  uint64_t nbytes = static_cast<uint64_t>(at.end - at.first);
  if (len < kEnvelopeOverhead || len > kMaxEnvelope || nbytes == 0 || nbytes > len)
    ThrowFormat("RNTuple %s: %llu bytes on disk for %llu bytes is not an envelope", what,
                static_cast<unsigned long long>(nbytes), static_cast<unsigned long long>(len));
  std::vector<uint8_t> stored(nbytes), out;
  file.ReadAt(at.first, stored.data(), stored.size());
  if (nbytes == len) {
    out = std::move(stored);
  } else {
    try {
      zip::CheckFrames(stored.data(), stored.size(), len);
      out.resize(len);
      zip::Unzip(stored.data(), stored.size(), out.data(), out.size());
    } catch (const FormatError& e) {
      ThrowFormat("RNTuple %s at offset %lld: %s", what, static_cast<long long>(at.first), e.what());
    }
  }
  LeReader r(out.data(), out.size(), what);
  uint64_t preamble = r.U64();
  if ((preamble & 0xffff) != type || (preamble >> 16) != len)
    ThrowFormat("RNTuple %s: envelope of type %u and %llu bytes where type %u and %llu bytes belong", what,
                static_cast<unsigned>(preamble & 0xffff), static_cast<unsigned long long>(preamble >> 16), type,
                static_cast<unsigned long long>(len));
  return out;
}

void CheckFeatureFlags(LeReader& r, const char* what) {
  for (;;) {
    uint64_t flags = r.U64();
    if (flags & ~(uint64_t(1) << 63))
      ThrowFormat("RNTuple %s uses format features this library does not know (flags 0x%llx)", what,
                  static_cast<unsigned long long>(flags));
    if (!(flags >> 63)) return;
  }
}

// The pages a page-list envelope points to.
void ReadPageList(FileImpl& file, const std::vector<uint8_t>& env, std::vector<RNTupleLayout::Range>& ranges) {
  const char* what = "page list";
  LeReader r(env.data(), env.size() - 8, what);  // without the checksum
  r.SeekTo(8);
  r.U64();                                     // header checksum
  r.SeekTo(r.ReadFrame(true).end);             // cluster summaries
  LeReader::Frame clusters = r.ReadFrame(true);
  for (uint32_t c = 0; c < clusters.items; ++c) {
    LeReader::Frame columns = r.ReadFrame(true);
    for (uint32_t k = 0; k < columns.items; ++k) {
      LeReader::Frame pages = r.ReadFrame(true);
      for (uint32_t p = 0; p < pages.items; ++p) {
        int32_t nElements = r.I32();
        RNTupleLayout::Range page = ReadLocator(r, file, "page");
        // a page with a checksum (negative count) is followed by it, outside the locator's size
        if (nElements < 0) page = CheckedRange(file, static_cast<uint64_t>(page.first), page.end - page.first + 8, "page");
        ranges.push_back(page);
      }
      r.SeekTo(pages.end);  // element offset and compression settings
    }
    r.SeekTo(columns.end);
  }
  r.SeekTo(clusters.end);
}

}  // namespace

RNTupleLayout RNTupleLayout::Read(FileImpl& file, const uint8_t* anchor, size_t anchorLen) {
  RNTupleLayout out;
  // the anchor is streamed as ROOT streams objects: big-endian, after a byte count and version
  RBuffer b(anchor, anchorLen);
  b.ReadU32();  // byte count
  b.ReadI16();  // class version
  out.epoch_ = b.ReadU16();
  b.ReadU16();  // major
  b.ReadU16();  // minor
  b.ReadU16();  // patch
  if (out.epoch_ == 0) return out;  // a pre-release: not followed
  if (out.epoch_ != 1) ThrowFormat("RNTuple format %d is not supported: only format 1 is", out.epoch_);
  out.followed_ = true;
  uint64_t seekHeader = b.ReadU64(), nbytesHeader = b.ReadU64(), lenHeader = b.ReadU64();
  uint64_t seekFooter = b.ReadU64(), nbytesFooter = b.ReadU64(), lenFooter = b.ReadU64();
  uint64_t maxKeySize = b.ReadU64();
  // A payload above the largest record is split into several records, the later ones listed at
  // the end of the first: not followed here, so such RNTuples are refused.
  auto checkKeySize = [&](const Range& r, const char* what) {
    if (maxKeySize > 0 && static_cast<uint64_t>(r.end - r.first) > maxKeySize)
      ThrowFormat("RNTuple %s of %lld bytes is split over several records, which is not supported", what,
                  static_cast<long long>(r.end - r.first));
  };

  Range header = CheckedRange(file, seekHeader, nbytesHeader, "header");
  checkKeySize(header, "header");
  ReadEnvelope(file, header, lenHeader, kHeaderEnvelope, "header");
  out.ranges_.push_back(header);

  Range footerAt = CheckedRange(file, seekFooter, nbytesFooter, "footer");
  checkKeySize(footerAt, "footer");
  std::vector<uint8_t> footer = ReadEnvelope(file, footerAt, lenFooter, kFooterEnvelope, "footer");
  out.ranges_.push_back(footerAt);
  LeReader r(footer.data(), footer.size() - 8, "footer");  // without the checksum
  r.SeekTo(8);
  CheckFeatureFlags(r, "footer");
  r.U64();                               // header checksum
  r.SeekTo(r.ReadFrame(false).end);      // schema extension
  LeReader::Frame groups = r.ReadFrame(true);
  for (uint32_t g = 0; g < groups.items; ++g) {
    LeReader::Frame group = r.ReadFrame(false);
    r.U64();  // first entry
    r.U64();  // entry span
    r.U32();  // number of clusters
    uint64_t len = r.U64();
    Range pageList = ReadLocator(r, file, "page list");
    checkKeySize(pageList, "page list");
    out.ranges_.push_back(pageList);
    ReadPageList(file, ReadEnvelope(file, pageList, len, kPageListEnvelope, "page list"), out.ranges_);
    r.SeekTo(group.end);
  }
  r.SeekTo(groups.end);
  // later formats: linked attribute sets (further RNTuples this one points to)
  if (r.Pos() < r.Size() && r.ReadFrame(true).items > 0)
    ThrowFormat("RNTuple links attribute sets, which is not supported");
  for (const Range& p : out.ranges_) checkKeySize(p, "page");

  std::sort(out.ranges_.begin(), out.ranges_.end(),
            [](const Range& a, const Range& b) { return a.first < b.first || (a.first == b.first && a.end < b.end); });
  return out;
}

}  // namespace rootlite

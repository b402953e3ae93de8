/*
 * Turns the payload of an RNTuple anchor into a checked RNTupleLayout. RNTupleParser::Run decodes
 * the anchor, then Follow reads the header and the footer, and the footer leads to the page lists
 * while it is being parsed. Envelopes come in through ReadEnvelope, which bounds, decompresses and
 * identifies them, and are then decoded field by field by an LeReader that throws FormatError
 * instead of reading past its end. The order matters: the header's checksum must be known before
 * the footer and page lists are compared with it, and Attach can link fields, columns and clusters
 * only once all of them have been collected.
 */
#include "io/RNTupleLayout.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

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
  // Keeps pointers to the bytes and to the name used in messages, and copies neither, so both must
  // outlive the reader.
  LeReader(const uint8_t* p, size_t n, const char* what) : p_(p), n_(n), what_(what) {}
  size_t Pos() const { return pos_; }
  size_t Size() const { return n_; }
  size_t Remaining() const { return n_ - pos_; }
  template <typename T>
  T Get() {
    // Checked before the loop, so a field that does not fit throws with the position still at its
    // start.
    Need(sizeof(T));
    T v = 0;
    // Assembled byte by byte, so the result does not depend on the host's byte order: the bytes 34
    // 12 (hex) read as a 16-bit value give 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | static_cast<T>(T(p_[pos_ + i]) << (8 * i)));
    pos_ += sizeof(T);
    return v;
  }
  uint64_t U64() { return Get<uint64_t>(); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  uint32_t U32() { return Get<uint32_t>(); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint16_t U16() { return Get<uint16_t>(); }
  double F64() {
    uint64_t u = U64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  std::string String() {
    uint32_t n = U32();
    // The length comes from the file, so it is checked against the remaining bytes before a string
    // of that size is built.
    Need(n);
    std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return s;
  }
  void SeekTo(size_t pos) {
    // Moves only forward. Bytes left unread in a frame are skipped, which lets a frame carry more
    // than this parser knows; a target behind the position means that the fields read ran past the
    // frame's declared end.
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
    // The sign of the size tells the kinds of frame apart: -48 opens a list frame of 48 bytes, 48
    // a record frame of the same length.
    bool list = size < 0;
    // Negated as unsigned, because the most negative 64-bit value has no positive counterpart in
    // int64_t.
    uint64_t abs = list ? 0 - static_cast<uint64_t>(size) : static_cast<uint64_t>(size);
    if (list != wantList)
      ThrowFormat("RNTuple %s: a %s frame at byte %zu where a %s frame belongs", what_, list ? "list" : "record",
                  start, wantList ? "list" : "record");
    uint32_t items = list ? U32() : 0;
    // The declared size counts from the frame's first byte, so it must cover at least what was
    // just read: 8 bytes for a record frame, 12 for a list frame with its item count.
    if (abs < pos_ - start || abs > n_ - start)
      ThrowFormat("RNTuple %s: the frame at byte %zu declares %llu bytes, but %zu remain", what_, start,
                  static_cast<unsigned long long>(abs), n_ - start);
    // every item takes 8 bytes at least (a frame, or a page's count and locator)
    if (list && items > (start + abs - pos_) / 8)
      ThrowFormat("RNTuple %s: the list frame at byte %zu declares %u items in %llu bytes", what_, start, items,
                  static_cast<unsigned long long>(abs));
    return {start + static_cast<size_t>(abs), items, list};
  }

 private:
  void Need(size_t k) {
    // pos_ never exceeds n_, so the subtraction cannot wrap; comparing pos_ + k with n_ instead
    // could overflow for a large k.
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
  // The size is compared with what is left after the offset, since offset + size could wrap
  // around. In a file of 1000 bytes, offset 900 with 100 bytes passes and gives the range 900 to
  // 1000, while 101 bytes are refused.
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
  // In the standard form these 4 bytes are the size on disk itself, and only the offset follows.
  if (head >= 0) {
    uint64_t offset = r.U64();
    return CheckedRange(file, offset, static_cast<uint64_t>(head), what);
  }
  // negated: its own size (bits 0-15, with these 4 bytes), reserved bits, the type (bits 24-30)
  uint32_t word = static_cast<uint32_t>(-static_cast<int64_t>(head));
  // For example, the word 0x01000014 is type 1 with an own size of 20: the 4 bytes of the word,
  // then 8 for the size and 8 for the offset.
  int type = static_cast<int>(word >> 24);
  size_t ownSize = word & 0xffff;
  if (type != 1)
    ThrowFormat("RNTuple %s: a locator of type %d (not a file offset) is not supported", what, type);
  uint64_t size = r.U64();
  uint64_t offset = r.U64();
  // A locator may declare more bytes than are read here, and the surplus is skipped; declaring
  // fewer than 20 is an error.
  if (ownSize < r.Pos() - start)
    ThrowFormat("RNTuple %s: a large locator declares %zu bytes, but holds %zu", what, ownSize, r.Pos() - start);
  r.SeekTo(start + ownSize);
  return CheckedRange(file, offset, size, what);
}

uint64_t LoadLE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// The uncompressed bytes of the envelope at `at` (nbytes on disk, len uncompressed), checked to
// be of `type` and `len` bytes and, with `verify`, to match its checksum.
std::vector<uint8_t> ReadEnvelope(FileImpl& file, RNTupleLayout::Range at, uint64_t len, uint16_t type,
                                  const char* what, bool verify) {
  uint64_t nbytes = static_cast<uint64_t>(at.end - at.first);
  // Bounds both allocations below: len is capped, and nbytes may not exceed it. The lower limit
  // also guarantees that the preamble and the checksum exist, which the size() - 8 arithmetic here
  // and in the callers relies on.
  if (len < kEnvelopeOverhead || len > kMaxEnvelope || nbytes == 0 || nbytes > len)
    ThrowFormat("RNTuple %s: %llu bytes on disk for %llu bytes is not an envelope", what,
                static_cast<unsigned long long>(nbytes), static_cast<unsigned long long>(len));
  std::vector<uint8_t> stored(nbytes), out;
  file.ReadAt(at.first, stored.data(), stored.size());
  // Equal sizes mean that the envelope was stored without compression.
  if (nbytes == len) {
    out = std::move(stored);
  } else {
    try {
      // Runs before out is sized, so frames refused here cost no allocation of len bytes.
      zip::CheckFrames(stored.data(), stored.size(), len);
      out.resize(len);
      zip::Unzip(stored.data(), stored.size(), out.data(), out.size());
    } catch (const FormatError& e) {
      // Thrown again with the envelope's name and offset, which the decompression code is not
      // given.
      ThrowFormat("RNTuple %s at offset %lld: %s", what, static_cast<long long>(at.first), e.what());
    }
  }
  if (verify) {
    // The last 8 bytes hold the XXH3 of all the bytes before them, taken over the uncompressed
    // envelope, so this can only be checked after unzipping.
    uint64_t want = LoadLE64(out.data() + out.size() - 8), got = XXH3_64bits(out.data(), out.size() - 8);
    if (want != got)
      ThrowFormat("RNTuple %s at offset %lld is damaged: its checksum is 0x%016llx, its bytes give 0x%016llx", what,
                  static_cast<long long>(at.first), static_cast<unsigned long long>(want),
                  static_cast<unsigned long long>(got));
  }
  LeReader r(out.data(), out.size(), what);
  // The low 16 bits are the type and the upper 48 the length: a page list of 256 bytes starts with
  // 0x01000003. This is compared even without verify, so an offset that leads to another kind of
  // envelope is still noticed.
  uint64_t preamble = r.U64();
  if ((preamble & 0xffff) != type || (preamble >> 16) != len)
    ThrowFormat("RNTuple %s: envelope of type %u and %llu bytes where type %u and %llu bytes belong", what,
                static_cast<unsigned>(preamble & 0xffff), static_cast<unsigned long long>(preamble >> 16), type,
                static_cast<unsigned long long>(len));
  // The preamble and checksum are still included; callers start at byte 8 and stop 8 bytes before
  // the end.
  return out;
}

void CheckFeatureFlags(LeReader& r, const char* what) {
  for (;;) {
    // The top bit of a word says that another word follows, and any other set bit is a feature
    // that is refused. A chain that never ends runs into the reader's limit and throws.
    uint64_t flags = r.U64();
    if (flags & ~(uint64_t(1) << 63))
      ThrowFormat("RNTuple %s uses format features this library does not know (flags 0x%llx)", what,
                  static_cast<unsigned long long>(flags));
    if (!(flags >> 63)) return;
  }
}

}  // namespace

// The steps of RNTupleLayout::Read, with the envelopes' shared state.
class RNTupleParser {
 public:
  RNTupleParser(FileImpl& file, RNTupleLayout& out, bool verify) : file_(file), out_(out), verify_(verify) {}

  void Run(const uint8_t* anchor, size_t anchorLen) {
    ReadAnchor(anchor, anchorLen);
    // Not followed means a pre-release read without verify: only the version numbers are filled
    // in, and Ranges() stays empty.
    if (!out_.followed_) return;
    if (!out_.prerelease_) return Follow();
    try {
      // A parse error here may only mean that the pre-release laid things out differently, so the
      // message is extended with its version.
      Follow();
    } catch (const FormatError& e) {
      const auto& a = out_.anchor_;
      ThrowFormat("RNTuple of pre-release format %u.%u.%u.%u, read in format 1's layout: %s", a.epoch, a.major,
                  a.minor, a.patch, e.what());
    }
  }

 private:
  void Follow() {
    const auto& a = out_.anchor_;
    // A payload above the largest record is split into several records, the later ones listed
    // at the end of the first: not followed here, so such RNTuples are refused.
    RNTupleLayout::Range header = CheckedRange(file_, a.seekHeader, a.nbytesHeader, "header");
    CheckKeySize(header, "header");
    std::vector<uint8_t> h = ReadEnvelope(file_, header, a.lenHeader, kHeaderEnvelope, "header", verify_);
    // The stored checksum serves as the header's identity. It has to be set before ReadFooter,
    // which compares the footer's and the page lists' copies with it.
    headerChecksum_ = LoadLE64(h.data() + h.size() - 8);
    out_.ranges_.push_back(header);
    ReadHeader(h);

    RNTupleLayout::Range footerAt = CheckedRange(file_, a.seekFooter, a.nbytesFooter, "footer");
    CheckKeySize(footerAt, "footer");
    std::vector<uint8_t> footer = ReadEnvelope(file_, footerAt, a.lenFooter, kFooterEnvelope, "footer", verify_);
    out_.ranges_.push_back(footerAt);
    ReadFooter(footer);
    // By now ranges_ also holds the page lists and pages that ReadFooter collected. The header,
    // footer and page lists have passed this check already, so only a page, counted with its
    // checksum, can fail here.
    for (const RNTupleLayout::Range& p : out_.ranges_) CheckKeySize(p, "page");
    // Has to wait for the footer, whose schema extension can add fields, columns and aliases.
    Attach();
    // The ranges were collected in the order of parsing, and Ranges() promises file order. Equal
    // ranges are kept, not merged; the end breaks ties between ranges with the same start.
    std::sort(out_.ranges_.begin(), out_.ranges_.end(), [](const RNTupleLayout::Range& x, const RNTupleLayout::Range& y) {
      return x.first < y.first || (x.first == y.first && x.end < y.end);
    });
  }

  void ReadAnchor(const uint8_t* anchor, size_t anchorLen) {
    // the anchor is streamed as ROOT streams objects: big-endian, after a byte count and version
    RBuffer b(anchor, anchorLen);
    uint32_t count = b.ReadU32();
    b.ReadI16();  // class version
    auto& a = out_.anchor_;
    // The members start after the 4-byte count and the 2-byte version, and the checksum covers
    // them from here on.
    size_t fieldsAt = b.pos();
    a.epoch = b.ReadU16();
    a.major = b.ReadU16();
    a.minor = b.ReadU16();
    a.patch = b.ReadU16();
    if (a.epoch > 1) ThrowFormat("RNTuple format %d is not supported: only format 1 is", a.epoch);
    if (a.epoch == 0) {
      // A pre-release: its release candidates changed the anchor and envelopes from one to the
      // next. It is read (as uproot reads it) only where its anchor is format 1's (fMaxKeySize,
      // then the checksum of the members after the object) and its envelopes parse as format 1's;
      // a copy (no verify) keeps its RBlob records as they are instead.
      if (!verify_) return;
      // the members' XXH3, big-endian, after `n` bytes of members
      auto sealed = [&](size_t n) {
        // An anchor too short to hold n bytes of members and a checksum counts as not sealed, so
        // nothing is read beyond it.
        if (fieldsAt + n + 8 > anchorLen) return false;
        uint64_t stored = 0;
        for (size_t i = 0; i < 8; ++i) stored = stored << 8 | anchor[fieldsAt + n + i];
        return stored == XXH3_64bits(anchor + fieldsAt, n);
      };
      // Format 1 has 64 bytes of members: four 16-bit version numbers and seven 64-bit values. The
      // second try, with 56 bytes, only adds a hint to the message; such an anchor is refused all
      // the same.
      if (!sealed(8 + 7 * 8))
        ThrowFormat("RNTuple of pre-release format %u.%u.%u.%u%s: only format 1, and pre-releases in its layout, are read",
                    a.epoch, a.major, a.minor, a.patch,
                    sealed(8 + 6 * 8) ? " (the anchor of ROOT 6.32, without fMaxKeySize)" : "");
      out_.prerelease_ = true;
    }
    // Reached for format 1, and for a pre-release whose anchor checksum matched.
    out_.followed_ = true;
    a.seekHeader = b.ReadU64();
    a.nbytesHeader = b.ReadU64();
    a.lenHeader = b.ReadU64();
    a.seekFooter = b.ReadU64();
    a.nbytesFooter = b.ReadU64();
    a.lenFooter = b.ReadU64();
    a.maxKeySize = b.ReadU64();
    // the XXH3 of the members follows the object (outside its byte count)
    (void)count;
    if (verify_ && b.remaining() >= 8) {
      // Taken before the checksum is read, because that read moves the position past the members.
      size_t n = b.pos() - fieldsAt;
      uint64_t want = b.ReadU64(), got = XXH3_64bits(anchor + fieldsAt, n);
      if (want != got)
        ThrowFormat("RNTuple anchor is damaged: its checksum is 0x%016llx, its members give 0x%016llx",
                    static_cast<unsigned long long>(want), static_cast<unsigned long long>(got));
    }
  }

  void CheckKeySize(const RNTupleLayout::Range& r, const char* what) {
    // A maximum of 0 sets no limit. A range of exactly the maximum still fits in one record.
    uint64_t max = out_.anchor_.maxKeySize;
    if (max > 0 && static_cast<uint64_t>(r.end - r.first) > max)
      ThrowFormat("RNTuple %s of %lld bytes is split over several records, which is not supported", what,
                  static_cast<long long>(r.end - r.first));
  }

  // The four list frames of a schema description (header, or the footer's schema extension).
  void ReadSchema(LeReader& r, const char* what) {
    // Field and column ids are positions in out_.fields_ and out_.columns_. The footer's extension
    // is appended to the same vectors, so its numbering continues the header's: after 5 header
    // fields, the first added field has id 5.
    LeReader::Frame fields = r.ReadFrame(true);
    for (uint32_t i = 0; i < fields.items; ++i) {
      LeReader::Frame f = r.ReadFrame(false);
      RNTupleLayout::Field fd;
      fd.fieldVersion = r.U32();
      fd.typeVersion = r.U32();
      fd.parent = r.U32();
      fd.role = r.U16();
      fd.flags = r.U16();
      fd.name = r.String();
      fd.type = r.String();
      fd.alias = r.String();
      fd.description = r.String();
      // These members are present only when their flag is set, and they follow one another in this
      // order. The type checksum is read just to step over it.
      if (fd.flags & RNTupleLayout::kRepetitive) fd.repetition = r.U64();
      if (fd.flags & RNTupleLayout::kProjected) fd.source = r.U32();
      if (fd.flags & RNTupleLayout::kTypeChecksum) r.U32();
      // Skips whatever the record holds beyond the members read, so longer records still parse.
      r.SeekTo(f.end);
      out_.fields_.push_back(std::move(fd));
    }
    r.SeekTo(fields.end);
    LeReader::Frame columns = r.ReadFrame(true);
    for (uint32_t i = 0; i < columns.items; ++i) {
      LeReader::Frame f = r.ReadFrame(false);
      RNTupleLayout::Column c;
      c.type = r.U16();
      c.bits = r.U16();
      c.field = r.U32();
      c.flags = r.U16();
      c.representation = r.U16();
      if (c.flags & RNTupleLayout::kDeferred) c.firstElement = r.I64();
      if (c.flags & RNTupleLayout::kHasRange) {
        c.min = r.F64();
        c.max = r.F64();
      }
      r.SeekTo(f.end);
      out_.columns_.push_back(c);
    }
    r.SeekTo(columns.end);
    LeReader::Frame aliases = r.ReadFrame(true);
    for (uint32_t i = 0; i < aliases.items; ++i) {
      LeReader::Frame f = r.ReadFrame(false);
      uint32_t physical = r.U32(), field = r.U32();
      r.SeekTo(f.end);
      // Only collected here. The field and column named are checked in Attach, when the whole
      // schema is known.
      aliases_.push_back({physical, field});
    }
    r.SeekTo(aliases.end);
    r.SeekTo(r.ReadFrame(true).end);  // extra type information
    (void)what;
  }

  void ReadHeader(const std::vector<uint8_t>& env) {
    // The reader ends before the checksum, so no field can be decoded from it; the seek then steps
    // over the preamble, which ReadEnvelope has already checked.
    LeReader r(env.data(), env.size() - 8, "header");
    r.SeekTo(8);
    CheckFeatureFlags(r, "header");
    out_.name_ = r.String();
    out_.description_ = r.String();
    out_.writer_ = r.String();
    ReadSchema(r, "header");
  }

  void ReadFooter(const std::vector<uint8_t>& env) {
    LeReader r(env.data(), env.size() - 8, "footer");  // without the checksum
    r.SeekTo(8);
    CheckFeatureFlags(r, "footer");
    CheckHeaderChecksum(r.U64(), "footer");
    LeReader::Frame ext = r.ReadFrame(false);  // schema extension
    // An extension frame with nothing in it means that no fields or columns were added after the
    // header.
    if (r.Pos() < ext.end) {
      // A reader of its own that ends with the extension frame, so the schema lists cannot run
      // into the cluster groups. It still starts at the envelope's first byte, which keeps the
      // positions in messages relative to the envelope.
      LeReader sub(env.data(), ext.end, "footer");
      sub.SeekTo(r.Pos());
      ReadSchema(sub, "schema extension");
    }
    r.SeekTo(ext.end);
    LeReader::Frame groups = r.ReadFrame(true);
    for (uint32_t g = 0; g < groups.items; ++g) {
      LeReader::Frame group = r.ReadFrame(false);
      // The group's entry range is not used; Attach derives the entries from the clusters
      // themselves.
      r.U64();  // first entry
      r.U64();  // entry span
      uint32_t nClusters = r.U32();
      // The uncompressed length stands before the locator, which gives the size on disk.
      // ReadEnvelope needs both to tell whether the envelope is compressed.
      uint64_t len = r.U64();
      RNTupleLayout::Range pageList = ReadLocator(r, file_, "page list");
      CheckKeySize(pageList, "page list");
      out_.ranges_.push_back(pageList);
      out_.pageLists_.push_back(pageList);
      // Parsed at once, so the clusters are appended group by group in the footer's order, which
      // the check for consecutive entries in Attach depends on.
      ReadPageList(ReadEnvelope(file_, pageList, len, kPageListEnvelope, "page list", verify_), nClusters);
      r.SeekTo(group.end);
    }
    r.SeekTo(groups.end);
    // later formats: linked attribute sets (further RNTuples this one points to)
    if (r.Pos() < r.Size() && r.ReadFrame(true).items > 0)
      ThrowFormat("RNTuple links attribute sets, which is not supported");
  }

  void CheckHeaderChecksum(uint64_t stored, const char* what) {
    // The footer and each page list repeat the header's checksum, which ties them to this header.
    // Without verify a mismatch is let through.
    if (verify_ && stored != headerChecksum_)
      ThrowFormat("RNTuple %s is damaged or belongs to another header (header checksum 0x%016llx, the header's is 0x%016llx)", what,
                  static_cast<unsigned long long>(stored), static_cast<unsigned long long>(headerChecksum_));
  }

  // The clusters of one cluster group and the pages of their columns.
  void ReadPageList(const std::vector<uint8_t>& env, uint32_t nClusters) {
    const char* what = "page list";
    LeReader r(env.data(), env.size() - 8, what);  // without the checksum
    r.SeekTo(8);
    CheckHeaderChecksum(r.U64(), what);
    LeReader::Frame sums = r.ReadFrame(true);
    // Clusters of earlier groups are already in the vector. After a group of 3, a second group
    // starts with first = 3, and its cluster c = 1 is clusters_[4].
    size_t first = out_.clusters_.size();
    for (uint32_t c = 0; c < sums.items; ++c) {
      LeReader::Frame s = r.ReadFrame(false);
      RNTupleLayout::Cluster cl;
      cl.firstEntry = r.U64();
      uint64_t word = r.U64();
      // The low 56 bits count the entries and the top 8 are flags, of which the lowest marks a
      // sharded cluster.
      cl.entries = word & ((uint64_t(1) << 56) - 1);
      if ((word >> 56) & 0x01) ThrowFormat("RNTuple page list: sharded clusters are not supported");
      r.SeekTo(s.end);
      out_.clusters_.push_back(std::move(cl));
    }
    r.SeekTo(sums.end);
    LeReader::Frame clusters = r.ReadFrame(true);
    // Summaries and page locations are separate lists matched by position, so equal counts are
    // what keeps first + c inside clusters_. The footer's count is compared only with verify.
    if (clusters.items != sums.items || (verify_ && clusters.items != nClusters))
      ThrowFormat("RNTuple page list: %u cluster summaries, %u clusters of pages, %u clusters in the footer",
                  sums.items, clusters.items, nClusters);
    for (uint32_t c = 0; c < clusters.items; ++c) {
      LeReader::Frame columns = r.ReadFrame(true);
      // The reference stays valid because clusters_ does not grow in this loop.
      auto& cl = out_.clusters_[first + c];
      cl.columns.resize(columns.items);
      for (uint32_t k = 0; k < columns.items; ++k) {
        RNTupleLayout::ClusterColumn& col = cl.columns[k];
        col.present = true;
        LeReader::Frame pages = r.ReadFrame(true);
        // The count has been held against the frame's size by ReadFrame, at 8 bytes or more per
        // page, so a false count cannot ask for an unbounded reservation.
        col.pages.reserve(pages.items);
        for (uint32_t p = 0; p < pages.items; ++p) {
          int32_t n = r.I32();
          RNTupleLayout::Page page;
          page.checksum = n < 0;
          // The sign only says whether a checksum follows the page: -500 means 500 elements and a
          // checksum. Widening to 64 bits first lets the most negative count be negated.
          page.elements = n < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(n)) : static_cast<uint32_t>(n);
          page.at = ReadLocator(r, file_, "page");
          // a page with a checksum is followed by it, outside the locator's size
          RNTupleLayout::Range held = page.at;
          // A page stored at 1000 to 1400 with a checksum occupies 1000 to 1408. The longer range
          // is checked against the file again and is the one put in ranges_, so a copy takes the
          // checksum along; page.at keeps the stored bytes alone.
          if (page.checksum) held = CheckedRange(file_, static_cast<uint64_t>(page.at.first), page.at.end - page.at.first + 8, "page");
          out_.ranges_.push_back(held);
          col.elements += page.elements;
          col.pages.push_back(page);
        }
        if (r.Pos() < pages.end) {
          int64_t offset = r.I64();
          // A negative offset marks a suppressed column, and its magnitude is the offset: -300
          // gives suppressed with offset 300. A suppressed column has no compression setting after
          // it and may have no pages.
          col.suppressed = offset < 0;
          col.elementOffset = offset < 0 ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
          if (!col.suppressed && r.Pos() < pages.end) col.compression = r.U32();
          if (col.suppressed && !col.pages.empty())
            ThrowFormat("RNTuple page list: a suppressed column with %zu pages", col.pages.size());
        }
        r.SeekTo(pages.end);
      }
      r.SeekTo(columns.end);
    }
    r.SeekTo(clusters.end);
  }

  // Links fields to their parents, children and columns, and checks the references between
  // fields, columns and clusters.
  void Attach() {
    auto& fields = out_.fields_;
    auto& columns = out_.columns_;
    uint32_t nf = static_cast<uint32_t>(fields.size());
    for (uint32_t i = 0; i < nf; ++i) {
      auto& f = fields[i];
      // Checked first, since the parent is used as an index below. A parent must come before its
      // child, so the links cannot form a cycle, and going in id order leaves children in schema
      // order.
      if (f.parent >= nf) ThrowFormat("RNTuple field %u (%s) names parent %u of %u fields", i, f.name.c_str(), f.parent, nf);
      if (f.parent == i) out_.top_.push_back(i);
      else if (f.parent > i) ThrowFormat("RNTuple field %u (%s) has parent %u, which comes after it", i, f.name.c_str(), f.parent);
      else fields[f.parent].children.push_back(i);
      if ((f.flags & RNTupleLayout::kProjected) && (f.source >= nf || f.source == i))
        ThrowFormat("RNTuple field %u (%s) is projected from field %u of %u", i, f.name.c_str(), f.source, nf);
    }
    for (uint32_t c = 0; c < columns.size(); ++c) {
      const auto& col = columns[c];
      if (col.field >= nf) ThrowFormat("RNTuple column %u belongs to field %u of %u", c, col.field, nf);
      // A projected field has no columns of its own; it gets those of other fields through the
      // aliases below.
      if (fields[col.field].flags & RNTupleLayout::kProjected)
        ThrowFormat("RNTuple column %u belongs to the projected field %s", c, fields[col.field].name.c_str());
      fields[col.field].columns.push_back(c);
    }
    for (const auto& [physical, field] : aliases_) {
      if (physical >= columns.size() || field >= nf || !(fields[field].flags & RNTupleLayout::kProjected))
        ThrowFormat("RNTuple alias column of column %u for field %u: no such column or projected field", physical, field);
      // Records the physical column's id, so a projected field leads straight to the column that
      // holds its data.
      fields[field].columns.push_back(physical);
    }
    uint64_t next = 0;
    for (auto& cl : out_.clusters_) {
      // Clusters must cover the entries from 0 without gaps or overlaps: after one with entries 0
      // to 99, the next has to start at 100.
      if (cl.firstEntry != next)
        ThrowFormat("RNTuple cluster of entries %llu.. follows one that ends at entry %llu",
                    static_cast<unsigned long long>(cl.firstEntry), static_cast<unsigned long long>(next));
      if (cl.columns.size() > columns.size())
        ThrowFormat("RNTuple page list lists %zu columns, the schema has %zu", cl.columns.size(), columns.size());
      // A cluster may list fewer columns than the schema has. The missing ones are filled in with
      // present = false, so every cluster can be indexed by any physical column id.
      cl.columns.resize(columns.size());
      next = cl.firstEntry + cl.entries;
      // The sum is unsigned and wraps on overflow, which shows as an end before the start.
      if (next < cl.firstEntry) ThrowFormat("RNTuple cluster entries overflow");
    }
    // The end of the last cluster is the number of entries, or 0 when there are no clusters.
    out_.entries_ = next;
  }

  FileImpl& file_;
  RNTupleLayout& out_;
  bool verify_;
  uint64_t headerChecksum_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> aliases_;
};

RNTupleLayout RNTupleLayout::Read(FileImpl& file, const uint8_t* anchor, size_t anchorLen, bool verify) {
  RNTupleLayout out;
  // The parser lives only for this statement and fills out in place. If it throws, the caller gets
  // no half-read layout. The result keeps no pointer into the anchor's bytes.
  RNTupleParser(file, out, verify).Run(anchor, anchorLen);
  return out;
}

}  // namespace rootlite

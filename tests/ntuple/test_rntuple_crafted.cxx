// An RNTuple written here, byte by byte after ROOT's RNTuple binary format document, with what the
// fixtures do not hold: a bitset, an enum, std::atomic, Real16 (normal, subnormal, largest),
// SplitInt16/SplitUInt32/SplitInt64, Index32 and Char columns, a std::map, an untyped collection of records
// with a projected RVec and a projected RNTupleCardinality over it, a field whose column
// representation changes from one cluster to the next (the other suppressed), a column added in
// the footer's schema extension (deferred: zero before it starts), and checksummed pages. Each
// value is compared with the value written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <ROOT/RNTupleReader.hxx>

#include <bitset>
#include <map>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Rootls.h"
#include "TFile.h"
#include "TKey.h"
#include "Testing.h"
#include "bytes/Buffer.h"
#include "io/Records.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Builds a ROOT file image in memory and checks that two readers give back its values. Small
// functions of the entry number define the values; ClusterColumns encodes them into column bytes,
// and the test calls the same functions for its expectations. Crafted appends header, pages, page
// lists and footer in that order, because each later part stores offsets or checksums of earlier
// ones, and patches the anchor last. The test then reads the file through the rootls JSON dump and
// through RNTupleReader views.
constexpr int kEntries = 5;
constexpr int kCluster0 = 3;  // entries 0..2; cluster 1 holds 3..4

// The values written, by entry.
bool Bit(int e, int k) { return (e + k) % 3 == 0; }
int16_t Color(int e) { return static_cast<int16_t>(e * 100 - 150); }
// The half-precision bit patterns, matching kHalfValue index by index. For example 0xBE00 has the
// sign set, exponent 15 (a factor of 1) and half of the mantissa range, giving -1.5; 0x0001 is the
// smallest subnormal, 2 to the power -24.
const uint16_t kHalf[kEntries] = {0xBE00, 0x3400, 0x0001, 0x7BFF, 0x8000};
const double kHalfValue[kEntries] = {-1.5, 0.25, 5.9604644775390625e-08, 65504, -0.0};
// Gives 0, 1, 2, 0, 1, so cluster 0 holds three jets and cluster 1 holds one, with an empty
// collection in each.
int Jets(int e) { return e % 3; }
float JetPt(int e, int j) { return static_cast<float>(e * 10 + j) + 0.5f; }
// Entries 3 and 4 give 3000000021 and 4000000028, beyond the signed 32-bit range, so reading the
// column as signed would be noticed.
uint32_t U(int e) { return static_cast<uint32_t>(e * 1000000007u); }
char C(int e) { return e == 4 ? static_cast<char>(-5) : static_cast<char>('a' + e); }
// From entry 1 on the values need more than 32 bits, and all are negative: entry 0 gives -3, entry
// 1 gives -1099511627772.
int64_t At(int e) { return -(int64_t(e) << 40) + 7 * e - 3; }
int32_t Late(int e) { return e < kCluster0 ? 0 : e * 11; }  // the deferred column starts at entry 3
// Gives 1, 2, 0, 1, 2, so entry 2 has an empty map and each cluster holds three pairs.
int MapItems(int e) { return (e + 1) % 3; }
int32_t MapKey(int e, int k) { return e * 10 + k; }
std::string MapValue(int e, int k) { return "s" + std::to_string(e) + std::to_string(k); }

// Collects bytes in little-endian order, whatever the host. Frames are written by calling Begin,
// then the content, then End with the position Begin returned; nested frames must be ended from
// the inside out.
struct Le {
  std::string s;
  void u(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  }
  void u64(uint64_t v) { u(v, 8); }
  void u32(uint32_t v) { u(v, 4); }
  void u16(uint16_t v) { u(v, 2); }
  void str(const std::string& t) {
    u32(static_cast<uint32_t>(t.size()));
    s += t;
  }
  // Reserves eight bytes for the size, which is unknown until End fills it in. A list frame also
  // carries its item count, which the caller must match with what it writes.
  size_t Begin(bool list, uint32_t items = 0) {
    size_t at = s.size();
    u64(0);
    if (list) u32(items);
    return at;
  }
  // The size counts from the size field itself, and a negative sign marks a list. An empty list
  // takes 8 + 4 bytes and is stored as -12.
  void End(size_t at, bool list) {
    int64_t size = static_cast<int64_t>(s.size() - at);
    uint64_t v = static_cast<uint64_t>(list ? -size : size);
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  }
};

// Wraps a payload with a leading word and a trailing checksum. The word holds the type in its low
// 16 bits and the total length above them; the 16 extra bytes are the word and the checksum, so a
// payload of 100 bytes gives length 116. The checksum covers everything before it, including the
// word.
std::string Envelope(uint16_t type, const std::string& payload) {
  Le e;
  e.u64(type | (uint64_t(payload.size() + 16) << 16));
  e.s += payload;
  e.u64(XXH3_64bits(e.s.data(), e.s.size()));
  return e.s;
}

// A top-level field names its own id as parent. The repetition and source members reach the file
// only when flags has bit 1 or bit 2 set, so setting one without its flag has no effect.
struct Field {
  uint32_t parent;
  uint16_t role, flags;
  std::string name, type;
  uint64_t repetition = 0;
  uint32_t source = 0;
};
// Two columns with the same field and different representation numbers are alternative encodings
// of that field. The first member is the element index where a deferred column starts, written
// only when flags has bit 1.
struct Column {
  uint16_t type, bits;
  uint32_t field;
  uint16_t flags = 0, representation = 0;
  int64_t first = 0;
};

// Writes the four lists of a schema description in fixed order, for the header and again for the
// footer's extension. The id in each pair is not written: ids follow from list position, with the
// extension continuing the header's numbering, so the order of the vectors must match the ids.
void Schema(Le& l, const std::vector<std::pair<uint32_t, Field>>& fields, const std::vector<Column>& columns,
            const std::vector<std::pair<uint32_t, uint32_t>>& aliases) {
  size_t fl = l.Begin(true, static_cast<uint32_t>(fields.size()));
  for (const auto& [id, f] : fields) {
    size_t r = l.Begin(false);
    l.u32(0);
    l.u32(0);
    l.u32(f.parent);
    l.u16(f.role);
    l.u16(f.flags);
    l.str(f.name);
    l.str(f.type);
    l.str("");
    l.str("");
    if (f.flags & 1) l.u64(f.repetition);
    if (f.flags & 2) l.u32(f.source);
    l.End(r, false);
  }
  l.End(fl, true);
  size_t cl = l.Begin(true, static_cast<uint32_t>(columns.size()));
  for (const auto& c : columns) {
    size_t r = l.Begin(false);
    l.u16(c.type);
    l.u16(c.bits);
    l.u32(c.field);
    l.u16(c.flags);
    l.u16(c.representation);
    if (c.flags & 1) l.u64(static_cast<uint64_t>(c.first));
    l.End(r, false);
  }
  l.End(cl, true);
  size_t al = l.Begin(true, static_cast<uint32_t>(aliases.size()));
  for (const auto& [physical, field] : aliases) {
    size_t r = l.Begin(false);
    l.u32(physical);
    l.u32(field);
    l.End(r, false);
  }
  l.End(al, true);
  l.End(l.Begin(true, 0), true);  // extra type information
}

// Column types of the format.
enum : uint16_t { kBit = 0x00, kChar = 0x02, kInt32 = 0x07, kUInt32 = 0x08, kReal16 = 0x0B, kReal32 = 0x0C,
                  kIndex32 = 0x0E, kSplitInt16 = 0x11, kSplitUInt32 = 0x14, kSplitInt64 = 0x15 };

// The pages of one column in one cluster: its element bytes (as stored) and number of elements.
struct ColumnPages {
  // A suppressed column is still listed for its cluster, with no pages and a marker; an absent one
  // is left out because its column is not declared for that cluster.
  bool suppressed = false, absent = false;
  // Index of the cluster's first element within the whole column, that is, the number of elements
  // in earlier clusters.
  uint64_t offset = 0;
  uint32_t elements = 0;
  std::string bytes;
  // When set, Crafted stores a hash behind the page and negates the element count in the page
  // list.
  bool checksum = false;
};

// Stores the lowest bytes of all values first, then the next bytes, and so on. The values 0x0102
// and 0x0304 at width 2 become 02 04 01 03, where Plain gives 02 01 04 03.
std::string Split(const std::vector<uint64_t>& v, int width) {
  std::string s(v.size() * width, '\0');
  for (size_t i = 0; i < v.size(); ++i)
    for (int b = 0; b < width; ++b) s[b * v.size() + i] = static_cast<char>(v[i] >> (8 * b));
  return s;
}
std::string Plain(const std::vector<uint64_t>& v, int width) {
  std::string s;
  for (uint64_t x : v)
    for (int b = 0; b < width; ++b) s.push_back(static_cast<char>(x >> (8 * b)));
  return s;
}
// Maps signed values to unsigned ones so that small magnitudes stay small: 50 becomes 100 and -150
// becomes 299. The right shift yields all ones for a negative value, which flips the doubled bits.
uint64_t Zigzag(int64_t x) { return (static_cast<uint64_t>(x) << 1) ^ static_cast<uint64_t>(x >> 63); }

std::vector<ColumnPages> ClusterColumns(int cluster);

// The pages of every column (14 of them; the last one, from the schema extension, only in
// cluster 1) in `cluster`.
std::vector<ColumnPages> ClusterColumns(int cluster) {
  int first = cluster == 0 ? 0 : kCluster0, end = cluster == 0 ? kCluster0 : kEntries;
  std::vector<uint64_t> c1, c3, c4, c5, c7, c8, c9, mapEnds, mapKeys, strEnds;
  std::string chars;
  // Bits are packed across entries without padding: 30 bits take 4 bytes in cluster 0 and 20 bits
  // take 3 in cluster 1. The zero fill matters, since only set bits are written below.
  std::string bits(((end - first) * 10 + 7) / 8, '\0');
  std::string half;
  uint64_t jets = 0;
  for (int e = first; e < end; ++e) {
    // Within a byte the lowest bit comes first. Bit 0 of entry 1 is bit 10 of the page, so it
    // lands in byte 1 at position 2.
    for (int k = 0; k < 10; ++k)
      if (Bit(e, k)) bits[((e - first) * 10 + k) / 8] |= static_cast<char>(1 << (((e - first) * 10 + k) % 8));
    c1.push_back(Zigzag(Color(e)) & 0xffff);
    half += Plain({kHalf[e]}, 2);
    // Collection offsets are running totals that restart in each cluster: cluster 0 stores 0, 1, 3
    // and cluster 1 stores 0, 1.
    jets += Jets(e);
    c3.push_back(jets);
    for (int j = 0; j < Jets(e); ++j) {
      float pt = JetPt(e, j);
      uint32_t u;
      std::memcpy(&u, &pt, 4);
      c4.push_back(u);
    }
    c5.push_back(U(e));
    c7.push_back(static_cast<uint8_t>(C(e)));
    c8.push_back(Zigzag(At(e)));
    c9.push_back(static_cast<uint32_t>(Late(e)));
    // Keys, characters and string ends grow together. In cluster 0 the keys are 0, 10, 11 and,
    // with three characters per value, the string ends are 3, 6, 9.
    for (int k = 0; k < MapItems(e); ++k) {
      mapKeys.push_back(static_cast<uint32_t>(MapKey(e, k)));
      chars += MapValue(e, k);
      strEnds.push_back(chars.size());
    }
    // Pushed once per entry, even when the map is empty, so entry 2 repeats the previous end: 1,
    // 3, 3.
    mapEnds.push_back(mapKeys.size());
  }
  uint64_t n = static_cast<uint64_t>(end - first);
  // element offsets of cluster 1: the elements of cluster 0
  auto off = [&](uint64_t perCluster0) { return cluster == 0 ? 0 : perCluster0; };
  std::vector<ColumnPages> cols(14);
  // the map: offsets, keys, the values' offsets and characters (element offsets in cluster 1: what
  // cluster 0 holds)
  std::vector<ColumnPages> before = cluster == 0 ? std::vector<ColumnPages>() : ClusterColumns(0);
  auto mapOff = [&](size_t c) { return cluster == 0 ? 0 : before[c].elements; };
  cols[9] = {false, false, mapOff(9), static_cast<uint32_t>(n), Plain(mapEnds, 4), false};
  cols[10] = {false, false, mapOff(10), static_cast<uint32_t>(mapKeys.size()), Plain(mapKeys, 4), true};
  cols[11] = {false, false, mapOff(11), static_cast<uint32_t>(strEnds.size()), Plain(strEnds, 4), false};
  cols[12] = {false, false, mapOff(12), static_cast<uint32_t>(chars.size()), chars, false};
  // The elements of this column are single bits, so cluster 1 starts at 3 entries times 10 bits.
  cols[0] = {false, false, off(30), static_cast<uint32_t>(n * 10), bits, true};
  cols[1] = {false, false, off(3), static_cast<uint32_t>(n), Split(c1, 2), false};
  cols[2] = {false, false, off(3), static_cast<uint32_t>(n), half, true};
  cols[3] = {false, false, off(3), static_cast<uint32_t>(n), Plain(c3, 4), false};
  // The 3 here is the number of jets in cluster 0 (0 + 1 + 2), which only happens to equal its
  // number of entries. A change to Jets must change it too.
  cols[4] = {false, false, off(3), static_cast<uint32_t>(c4.size()), Plain(c4, 4), true};
  // u: SplitUInt32 in cluster 0, UInt32 in cluster 1
  if (cluster == 0) {
    cols[5] = {false, false, 0, static_cast<uint32_t>(n), Split(c5, 4), false};
    cols[6] = {true, false, 0, 0, "", false};
  } else {
    cols[5] = {true, false, 0, 0, "", false};
    // Starts at element 3 although this column has no pages in cluster 0: both representations
    // share the element numbering of their field.
    cols[6] = {false, false, 3, static_cast<uint32_t>(n), Plain(c5, 4), false};
  }
  cols[7] = {false, false, off(3), static_cast<uint32_t>(n), Plain(c7, 1), false};
  cols[8] = {false, false, off(3), static_cast<uint32_t>(n), Split(c8, 8), true};
  // The start at 3 must agree with the first element index that the footer's extension declares
  // for this column.
  if (cluster == 0) cols[13].absent = true;
  else cols[13] = {false, false, 3, static_cast<uint32_t>(n), Plain({c9.begin(), c9.end()}, 4), false};
  return cols;
}

// Appends an RBlob record holding `payload` to the file image `f`; returns the payload's offset.
uint64_t Append(std::string& f, const std::string& payload) {
  rootlite::KeyHeader h;
  h.fClassName = "RBlob";
  // The key length depends on the class name, so the name has to be set before this.
  h.fKeyLen = static_cast<int16_t>(h.ComputeKeyLen());
  h.fNbytes = h.fKeyLen + static_cast<int32_t>(payload.size());
  h.fObjLen = static_cast<int32_t>(payload.size());
  // The record goes at the current end of the image, so nothing may be appended between here and
  // the write below.
  h.fSeekKey = static_cast<int64_t>(f.size());
  h.fSeekPdir = 100;
  rootlite::WBuffer wb;
  h.Write(wb);
  f.append(reinterpret_cast<const char*>(wb.data()), wb.pos());
  // Taken after the key header is in place, since the format's locators point at the payload and
  // not at its key.
  uint64_t at = f.size();
  f += payload;
  return at;
}

// The fixture rntuple-uproot-uncompressed.root with its RNTuple "second" replaced by the one
// described above.
std::string Crafted(const std::string& fixture) {
  std::string f = testing_rl::ReadFile(fixture);
  int64_t anchor = 0;
  {
    TFile tf(fixture.c_str());
    TKey* k = tf.GetKey("second");
    if (!k) return "";
    // Position of the anchor's own bytes, behind its key. The patches at the end write straight
    // into them, which works only for an anchor stored uncompressed.
    anchor = k->GetSeekKey() + k->GetKeylen();
  }
  // Each row is id, then parent, role, flags, name, type, repetition and source. Nesting follows
  // the parents: field 6 sits in 5, which sits in 4, giving jets._0.pt. Fields 7, 8 and 9 have
  // flag 2 and are projections of the fields named last in their rows.
  std::vector<std::pair<uint32_t, Field>> fields = {
      {0, {0, 0, 1, "bits", "std::bitset<10>", 10}},
      {1, {1, 0, 0, "color", "Color"}},
      {2, {1, 0, 0, "_0", "std::int16_t"}},
      {3, {3, 0, 0, "h", "float"}},
      {4, {4, 1, 0, "jets", ""}},
      {5, {4, 2, 0, "_0", ""}},
      {6, {5, 0, 0, "pt", "float"}},
      {7, {7, 1, 2, "jets_pt", "ROOT::VecOps::RVec<float>", 0, 4}},
      {8, {7, 0, 2, "_0", "float", 0, 6}},
      {9, {9, 0, 2, "njets", "ROOT::RNTupleCardinality<std::uint32_t>", 0, 4}},
      {10, {10, 0, 0, "u", "std::uint32_t"}},
      {11, {11, 0, 0, "c", "char"}},
      {12, {12, 0, 0, "at", "std::atomic<std::int64_t>"}},
      {13, {12, 0, 0, "_0", "std::int64_t"}},
      {14, {14, 1, 0, "m", "std::map<std::int32_t,std::string>"}},
      {15, {14, 2, 0, "_0", "std::pair<std::int32_t,std::string>"}},
      {16, {15, 0, 0, "_0", "std::int32_t"}},
      {17, {15, 0, 0, "_1", "std::string"}},
  };
  // A column's position here is its physical id and must match the index ClusterColumns uses in
  // cols. Field 10 owns columns 5 and 6 as two representations, while the string field 17 owns
  // columns 11 and 12, offsets and characters.
  std::vector<Column> columns = {
      {kBit, 1, 0}, {kSplitInt16, 16, 2}, {kReal16, 16, 3}, {kIndex32, 32, 4}, {kReal32, 32, 6},
      {kSplitUInt32, 32, 10, 0, 0}, {kUInt32, 32, 10, 0, 1}, {kChar, 8, 11}, {kSplitInt64, 64, 13},
      {kIndex32, 32, 14}, {kInt32, 32, 16}, {kIndex32, 32, 17}, {kChar, 8, 17},
  };
  // Pairs of physical column and projected field. The jets offsets in column 3 serve both the RVec
  // and the cardinality; no data is written twice.
  std::vector<std::pair<uint32_t, uint32_t>> aliases = {{3, 7}, {4, 8}, {3, 9}};
  Le h;
  h.u64(0);  // feature flags
  h.str("second");
  h.str("crafted");
  h.str("a test");
  Schema(h, fields, columns, aliases);
  std::string header = Envelope(1, h.s);
  // The same value the envelope ends with, hence the last 8 bytes are left out. Page lists and
  // footer repeat it to tie themselves to this header.
  uint64_t headerSum = XXH3_64bits(header.data(), header.size() - 8);
  uint64_t headerAt = Append(f, header);

  // pages, then one page list per cluster (a cluster group each)
  std::vector<std::pair<uint64_t, std::string>> pageLists;
  for (int cluster = 0; cluster < 2; ++cluster) {
    std::vector<ColumnPages> cols = ClusterColumns(cluster);
    std::vector<uint64_t> at(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
      if (cols[c].suppressed || cols[c].absent) continue;
      std::string bytes = cols[c].bytes;
      if (cols[c].checksum) {
        Le sum;
        sum.u64(XXH3_64bits(bytes.data(), bytes.size()));
        bytes += sum.s;
      }
      // The offset is known only once the page is in the image, so all pages of a cluster are
      // appended before its page list is built.
      at[c] = Append(f, bytes);
    }
    Le pl;
    pl.u64(headerSum);
    size_t sums = pl.Begin(true, 1), sum = pl.Begin(false);
    pl.u64(cluster == 0 ? 0 : kCluster0);
    pl.u64(cluster == 0 ? kCluster0 : kEntries - kCluster0);
    pl.End(sum, false);
    pl.End(sums, true);
    // The deferred column 13 is unknown to cluster 0, so that list stops at 13 columns.
    size_t listed = cluster == 0 ? 13 : 14;
    // Three levels of list frames follow: clusters, columns in a cluster, pages in a column. Each
    // column gets a frame even without pages, because columns are identified by position.
    size_t clusters = pl.Begin(true, 1), cl = pl.Begin(true, static_cast<uint32_t>(listed));
    for (size_t c = 0; c < listed; ++c) {
      const ColumnPages& p = cols[c];
      size_t pages = pl.Begin(true, p.suppressed ? 0 : 1);
      if (!p.suppressed) {
        // A negative element count says that a checksum follows the page: the 30 bits of column 0
        // are stored as -30.
        pl.u32(static_cast<uint32_t>(p.checksum ? -static_cast<int32_t>(p.elements) : static_cast<int32_t>(p.elements)));
        // The size leaves out the 8 checksum bytes, which were added to a copy and not to p.bytes.
        pl.u32(static_cast<uint32_t>(p.bytes.size()));
        pl.u64(at[c]);
        pl.u64(p.offset);
        pl.u32(0);  // compression settings
      } else {
        // Stands where the element offset would be and marks the column as suppressed in this
        // cluster; no compression settings follow it.
        pl.u64(static_cast<uint64_t>(INT64_MIN));
      }
      pl.End(pages, true);
    }
    pl.End(cl, true);
    pl.End(clusters, true);
    std::string env = Envelope(3, pl.s);
    // Position and bytes are kept because the footer needs both the offset and the length of each
    // page list.
    pageLists.push_back({Append(f, env), env});
  }

  Le ft;
  ft.u64(0);
  ft.u64(headerSum);
  size_t ext = ft.Begin(false);
  // Field 18 and column 13 continue the header's numbering. Column flag 1 makes it deferred,
  // starting at element 3, so the earlier entries read as zero.
  Schema(ft, {{18, {18, 0, 0, "late", "std::int32_t"}}}, {{kInt32, 32, 18, 1, 0, kCluster0}}, {});
  ft.End(ext, false);
  size_t groups = ft.Begin(true, 2);
  for (int g = 0; g < 2; ++g) {
    size_t r = ft.Begin(false);
    ft.u64(g == 0 ? 0 : kCluster0);
    ft.u64(g == 0 ? kCluster0 : kEntries - kCluster0);
    ft.u32(1);
    // The uncompressed length comes first, then the locator with stored size and offset. Nothing
    // is compressed, so both sizes are equal.
    ft.u64(pageLists[g].second.size());
    ft.u32(static_cast<uint32_t>(pageLists[g].second.size()));
    ft.u64(pageLists[g].first);
    ft.End(r, false);
  }
  ft.End(groups, true);
  ft.End(ft.Begin(true, 0), true);  // no linked attribute sets
  std::string footer = Envelope(2, ft.s);
  uint64_t footerAt = Append(f, footer);

  // The anchor is an ordinary ROOT object and therefore big-endian, unlike the little-endian
  // envelopes.
  auto put64 = [&](int64_t at, uint64_t v) { rootlite::StoreBE<uint64_t>(reinterpret_cast<uint8_t*>(&f[at]), v); };
  // Six values in steps of 8 bytes: offset, stored size and full size of the header, then the same
  // for the footer. The two sizes agree because neither is compressed.
  put64(anchor + 14, headerAt);
  put64(anchor + 22, header.size());
  put64(anchor + 30, header.size());
  put64(anchor + 38, footerAt);
  put64(anchor + 46, footer.size());
  put64(anchor + 54, footer.size());
  // Covers the 64 bytes from 6 up to this checksum at 70, so it must come after the six patches
  // above.
  put64(anchor + 70, XXH3_64bits(f.data() + anchor + 6, 64));
  // The file header's end position still describes the fixture. It is moved behind the appended
  // records, so this must follow the last Append.
  rootlite::StoreBE<int32_t>(reinterpret_cast<uint8_t*>(&f[12]), static_cast<int32_t>(f.size()));
  return f;
}

}  // namespace

TEST(RNTupleCrafted, EveryEncodingAndFieldKindReadsAsWritten) {
  const std::string fixture = (fs::path(testing_rl::FixturesDir()) / "rntuple" / "rntuple-uproot-uncompressed.root").string();
  if (!fs::exists(fixture)) GTEST_SKIP() << fixture << " not found (set ROOTLITE_FIXTURES)";
  testing_rl::ScratchDir dir("rntuple-crafted");
  std::string file = dir / "crafted.root";
  std::string bytes = Crafted(fixture);
  ASSERT_FALSE(bytes.empty());
  testing_rl::WriteFile(file, bytes);

  // the JSON dump
  std::vector<const char*> argv = {"rootls", "--json", "--path", "second", file.c_str()};
  std::ostringstream out, err;
  ASSERT_EQ(rootlite::RunRootls(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
  json o = json::parse(out.str())["objects"][0];
  ASSERT_EQ(o["entries"], kEntries);
  const json& d = o["data"];
  for (int e = 0; e < kEntries; ++e) {
    SCOPED_TRACE(e);
    json bits = json::array(), pts = json::array(), jets = json::array();
    for (int k = 0; k < 10; ++k) bits.push_back(Bit(e, k) ? 1 : 0);
    for (int j = 0; j < Jets(e); ++j) {
      pts.push_back(static_cast<double>(JetPt(e, j)));
      jets.push_back({{"pt", static_cast<double>(JetPt(e, j))}});
    }
    EXPECT_EQ(d["bits"][e], bits);
    EXPECT_EQ(d["color"][e], Color(e));
    // Negative zero compares equal to zero, so the comparison below would miss a lost sign. Entry
    // 4 is the case that gets here.
    if (kHalfValue[e] == 0) {
      EXPECT_TRUE(std::signbit(d["h"][e].get<double>()));
    }
    EXPECT_EQ(d["h"][e].get<double>(), kHalfValue[e]);
    EXPECT_EQ(d["jets"][e], jets);
    EXPECT_EQ(d["jets_pt"][e], pts);
    EXPECT_EQ(d["njets"][e], Jets(e));
    EXPECT_EQ(d["u"][e], U(e));
    // Going through signed char makes the expected number -5 for entry 4 even where plain char is
    // unsigned.
    EXPECT_EQ(d["c"][e], static_cast<int>(static_cast<signed char>(C(e))));
    // The dump gives 64-bit integers as decimal strings, which keeps digits that a double would
    // lose.
    EXPECT_EQ(d["at"][e], std::to_string(At(e)));
    EXPECT_EQ(d["late"][e], Late(e));
    json m = json::array();
    for (int k = 0; k < MapItems(e); ++k) m.push_back({{"_0", MapKey(e, k)}, {"_1", MapValue(e, k)}});
    EXPECT_EQ(d["m"][e], m);
  }
  // Index 4 is the position among the top-level fields: bits, color, h, jets, jets_pt.
  EXPECT_EQ(o["fields"][4]["projected"], "jets");
  EXPECT_EQ(o["fields"][4]["fields"][0]["projected"], "jets._0.pt");
  EXPECT_EQ(o["fields"][0]["repetition"], 10);

  // the typed API over the same fields
  auto reader = ROOT::RNTupleReader::Open("second", file);
  ASSERT_EQ(reader->GetNEntries(), static_cast<ROOT::NTupleSize_t>(kEntries));
  auto bits = reader->GetView<std::bitset<10>>("bits");
  auto color = reader->GetView<std::int16_t>("color");
  auto h = reader->GetView<float>("h");
  auto jetsPt = reader->GetView<std::vector<float>>("jets_pt");
  auto njets = reader->GetView<std::uint32_t>("njets");
  auto u = reader->GetView<std::uint32_t>("u");
  auto c = reader->GetView<char>("c");
  auto at = reader->GetView<std::int64_t>("at");
  auto late = reader->GetView<std::int32_t>("late");
  auto m = reader->GetView<std::map<std::int32_t, std::string>>("m");
  for (int e = kEntries - 1; e >= 0; --e) {  // backwards: every page is found again
    SCOPED_TRACE(e);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(bits(e)[k], Bit(e, k));
    EXPECT_EQ(color(e), Color(e));
    // The narrowing is exact, since each half-precision value is also a float.
    EXPECT_EQ(h(e), static_cast<float>(kHalfValue[e]));
    ASSERT_EQ(jetsPt(e).size(), static_cast<size_t>(Jets(e)));
    for (int j = 0; j < Jets(e); ++j) EXPECT_EQ(jetsPt(e)[j], JetPt(e, j));
    EXPECT_EQ(njets(e), static_cast<uint32_t>(Jets(e)));
    EXPECT_EQ(u(e), U(e));
    EXPECT_EQ(c(e), C(e));
    EXPECT_EQ(at(e), At(e));
    EXPECT_EQ(late(e), Late(e));
    std::map<std::int32_t, std::string> want;
    for (int k = 0; k < MapItems(e); ++k) want[MapKey(e, k)] = MapValue(e, k);
    EXPECT_EQ(m(e), want);
  }
  // A wrong bitset size or element type must be refused when the view is made, before any entry is
  // read.
  EXPECT_THROW(reader->GetView<std::bitset<9>>("bits"), ROOT::RException);
  EXPECT_THROW(reader->GetView<std::vector<double>>("jets_pt"), ROOT::RException);
}

// rootcp and RNTuples: the data an anchor points to (header, footer, page lists, pages) lies in
// records no directory lists. The copy keeps those bytes at the same offsets, so the anchor,
// copied as stored, reads the same; a source whose RNTuple cannot be followed is refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <sstream>

#include "TFile.h"
#include "TKey.h"
#include "bytes/Buffer.h"
#include "io/FileImpl.h"
#include "io/RNTupleLayout.h"
#include "Rootcp.h"
#include "Rootls.h"
#include "Testing.h"

namespace fs = std::filesystem;
using rootlite::RNTupleLayout;

namespace {

std::string Source() {
  return (fs::path(testing_rl::FixturesDir()) / "wide" / "rootfiles" / "ntpl001_staff_rntuple_v1-0-0-0.root").string();
}

#define REQUIRE_SOURCE()                                                                          \
  if (!fs::exists(Source())) GTEST_SKIP() << Source() << " not found (set ROOTLITE_FIXTURES)"

int RunTool(int (*run)(int, const char* const*, std::ostream&, std::ostream&), std::vector<std::string> args,
        std::string* out, std::string* err) {
  std::vector<const char*> argv = {"tool"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = run(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  *err = e.str();
  return rc;
}

// The anchor of the RNTuple "Staff": where its payload starts in the file, and the layout it leads to.
struct Anchor {
  int64_t payload = 0;              // offset in the file, if stored uncompressed (else 0)
  std::vector<uint8_t> bytes;       // the payload
  std::vector<RNTupleLayout::Range> ranges;
};

Anchor ReadAnchor(const std::string& path) {
  Anchor a;
  TFile f(path.c_str());
  EXPECT_TRUE(f.IsOpen());
  TKey* k = f.GetKey("Staff");
  EXPECT_NE(k, nullptr);
  if (!k) return a;
  if (k->GetNbytes() - k->GetKeylen() == k->GetObjlen()) a.payload = k->GetSeekKey() + k->GetKeylen();
  rootlite::KeyHeader h;
  std::vector<uint8_t> rec;
  f.Impl().ReadRecordAt(k->GetSeekKey(), k->GetNbytes(), h, rec);
  a.bytes.assign(rec.begin() + h.fKeyLen, rec.end());
  a.ranges = RNTupleLayout::Read(f.Impl(), a.bytes.data(), a.bytes.size()).Ranges();
  return a;
}

}  // namespace

// The walk of the envelopes finds every page: the pages of the fixture fill the payload of the
// one record ROOT wrote them in, exactly; header, footer and page list are where the anchor and
// footer say.
TEST(RNTupleLayout, FindsHeaderFooterPageListAndEveryPage) {
  REQUIRE_SOURCE();
  Anchor a = ReadAnchor(Source());
  ASSERT_GE(a.ranges.size(), 4u);
  // records of the fixture (offset, bytes, key length 34): header 232, pages 585, page list 24242, footer 24470
  const int64_t pagesFirst = 585 + 34, pagesEnd = 585 + 23657;
  int64_t pageBytes = 0;
  size_t pages = 0;
  bool header = false, pageList = false, footer = false;
  for (const auto& r : a.ranges) {
    if (r.first == 266 && r.end == 266 + 319) header = true;
    else if (r.first == 24276 && r.end == 24276 + 194) pageList = true;
    else if (r.first == 24504 && r.end == 24504 + 84) footer = true;
    else {
      EXPECT_GE(r.first, pagesFirst);
      EXPECT_LE(r.end, pagesEnd);
      pageBytes += r.end - r.first;
      ++pages;
    }
  }
  EXPECT_TRUE(header && pageList && footer);
  EXPECT_GT(pages, 1u);
  EXPECT_EQ(pageBytes, pagesEnd - pagesFirst) << "pages (with their checksums) should tile their record";
}

// The copy holds every byte the RNTuple refers to at the same offset, and its anchor as the source's.
// The top directory record (which holds the file's name) comes before that data: a destination
// whose name leaves no room, or a gap too short to mark free, records the source's name instead.
TEST(RNTupleCopy, KeepsTheDataAtItsOffsets) {
  REQUIRE_SOURCE();
  testing_rl::ScratchDir dir("rntuple-copy");
  const std::string src = testing_rl::ReadFile(Source());
  const Anchor a = ReadAnchor(Source());
  // the source's record, for "ntpl001_staff.root", ends at 232, where the data starts; names are
  // relative so that their length is what the test says
  struct InDir {
    fs::path was = fs::current_path();
    explicit InDir(const fs::path& d) { fs::current_path(d); }
    ~InDir() { fs::current_path(was); }
  } in(dir.path());
  struct Case {
    const char* name;
    const char* recorded;
  } cases[] = {
      {"c.root", "c.root"},                                                   // fits, a gap of 24 bytes
      {"abcdefghijkl.root", "ntpl001_staff.root"},                            // would leave 2 bytes
      {"a-name-longer-than-the-source-recorded.root", "ntpl001_staff.root"},  // would overlap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string copy = c.name, out, err;
    ASSERT_EQ(RunTool(rootlite::RunRootcp, {Source(), copy}, &out, &err), 0) << err;
    const std::string got = testing_rl::ReadFile(copy);
    for (const auto& r : a.ranges) {
      ASSERT_LE(r.end, static_cast<int64_t>(got.size()));
      EXPECT_EQ(got.compare(r.first, r.end - r.first, src, r.first, r.end - r.first), 0)
          << "bytes " << r.first << ".." << r.end << " differ";
    }
    EXPECT_EQ(ReadAnchor(copy).bytes, a.bytes);
    TFile f(copy.c_str());
    EXPECT_EQ(f.Impl().ReadKeyHeaderAt(100).fName, c.recorded);
    // the copy reads as the source does, and lists what it lists
    std::string ls1, ls2;
    ASSERT_EQ(RunTool(rootlite::RunRootls, {"--json", Source()}, &ls1, &err), 0) << err;
    ASSERT_EQ(RunTool(rootlite::RunRootls, {"--json", copy}, &ls2, &err), 0) << err;
    EXPECT_EQ(ls1, ls2);
  }
}

// An RNTuple the copy cannot follow is refused: status 1, a message saying why, no output.
TEST(RNTupleCopy, RefusesWhatItCannotFollow) {
  REQUIRE_SOURCE();
  const std::string src = testing_rl::ReadFile(Source());
  const Anchor a = ReadAnchor(Source());
  ASSERT_GT(a.payload, 0) << "the fixture's anchor is stored uncompressed";
  // anchor fields (big-endian) after its byte count and version
  const int64_t seekFooter = a.payload + 38, lenFooter = a.payload + 54;
  auto put64 = [](std::string& s, int64_t at, uint64_t v) { rootlite::StoreBE<uint64_t>(reinterpret_cast<uint8_t*>(&s[at]), v); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* message;
  } cases[] = {
      {"a footer beyond the end", [&](std::string& s) { put64(s, seekFooter, 1u << 30); }, "outside the file's data"},
      {"a footer length its blocks do not give", [&](std::string& s) { put64(s, lenFooter, 149); }, "RNTuple footer at offset 24504"},
      {"damaged footer blocks", [&](std::string& s) { s[24504 + 12] ^= 0x5a; }, "RNTuple footer at offset 24504"},
      {"a footer in the file header", [&](std::string& s) { put64(s, seekFooter, 0); }, "outside the file's data"},
  };
  testing_rl::ScratchDir dir("rntuple-refuse");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = src;
    c.damage(bad);
    std::string in = dir / "in.root", copy = dir / "copy.root", out, err;
    testing_rl::WriteFile(in, bad);
    EXPECT_EQ(RunTool(rootlite::RunRootcp, {in, copy}, &out, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("Staff"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(copy));
    fs::remove(in);
  }
}

namespace {

// Little-endian RNTuple serialization, for envelopes crafted here (stored uncompressed).
struct Le {
  std::string s;
  void u(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  }
  void u64(uint64_t v) { u(v, 8); }
  void u32(uint32_t v) { u(v, 4); }
  // A frame: its size (negative for a list, then the item count), patched by End.
  size_t Begin(bool list, uint32_t items = 0) {
    size_t at = s.size();
    u64(0);
    if (list) u32(items);
    return at;
  }
  void End(size_t at, bool list) {
    int64_t size = static_cast<int64_t>(s.size() - at);
    uint64_t v = static_cast<uint64_t>(list ? -size : size);
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  }
  // An envelope of `type` around `payload`, with a checksum that nothing here verifies.
  static std::string Envelope(uint16_t type, const std::string& payload) {
    Le e;
    e.u64(type | (uint64_t(payload.size() + 16) << 16));
    e.s += payload;
    e.u64(0);
    return e.s;
  }
};

std::string StandardLocator(uint32_t size, uint64_t offset) {
  Le l;
  l.u32(size);
  l.u64(offset);
  return l.s;
}

std::string LocatorOfType(int type, uint64_t size, uint64_t offset) {
  Le l;
  l.u32(static_cast<uint32_t>(-static_cast<int32_t>(20 | (type << 24))));
  l.u64(size);
  l.u64(offset);
  return l.s;
}

struct CraftedPage {
  int32_t nElements;  // negative: followed by a checksum
  std::string locator;
};

// The fixture with its footer replaced: one cluster group whose page list (one column) holds
// `pages`, both appended as uncompressed records at the end of the file, the anchor pointing there.
std::string Crafted(const std::vector<CraftedPage>& pages, uint64_t footerFlags = 0) {
  std::string f = testing_rl::ReadFile(Source());
  auto append = [&](const std::string& payload) {
    rootlite::KeyHeader h;
    h.fClassName = "RBlob";
    h.fKeyLen = static_cast<int16_t>(h.ComputeKeyLen());
    h.fNbytes = h.fKeyLen + static_cast<int32_t>(payload.size());
    h.fObjLen = static_cast<int32_t>(payload.size());
    h.fSeekKey = static_cast<int64_t>(f.size());
    h.fSeekPdir = 100;
    rootlite::WBuffer wb;
    h.Write(wb);
    f.append(reinterpret_cast<const char*>(wb.data()), wb.pos());
    uint64_t at = f.size();
    f += payload;
    return at;
  };
  Le pl;
  pl.u64(0);  // header checksum
  size_t sums = pl.Begin(true, 1), sum = pl.Begin(false);
  pl.u64(0);
  pl.u64(10);
  pl.End(sum, false);
  pl.End(sums, true);
  size_t clusters = pl.Begin(true, 1), columns = pl.Begin(true, 1), list = pl.Begin(true, static_cast<uint32_t>(pages.size()));
  for (const auto& p : pages) {
    pl.u32(static_cast<uint32_t>(p.nElements));
    pl.s += p.locator;
  }
  pl.u64(0);    // element offset
  pl.u32(505);  // compression settings
  pl.End(list, true);
  pl.End(columns, true);
  pl.End(clusters, true);
  std::string pageList = Le::Envelope(3, pl.s);
  uint64_t pageListAt = append(pageList);

  Le ft;
  ft.u64(footerFlags);
  ft.u64(0);  // header checksum
  ft.End(ft.Begin(false), false);  // no schema extension
  size_t groups = ft.Begin(true, 1), group = ft.Begin(false);
  ft.u64(0);
  ft.u64(10);
  ft.u32(1);
  ft.u64(pageList.size());
  ft.s += StandardLocator(static_cast<uint32_t>(pageList.size()), pageListAt);
  ft.End(group, false);
  ft.End(groups, true);
  std::string footer = Le::Envelope(2, ft.s);
  uint64_t footerAt = append(footer);

  // the anchor (uncompressed in the fixture): seek, nbytes and length of the footer; the file's end
  const size_t anchor = 24588 + 47;
  auto put64 = [&](size_t at, uint64_t v) { rootlite::StoreBE<uint64_t>(reinterpret_cast<uint8_t*>(&f[at]), v); };
  put64(anchor + 38, footerAt);
  put64(anchor + 46, footer.size());
  put64(anchor + 54, footer.size());
  rootlite::StoreBE<int32_t>(reinterpret_cast<uint8_t*>(&f[12]), static_cast<int32_t>(f.size()));
  return f;
}

}  // namespace

// Page lists crafted here: locators of every kind the format has, and what is refused.
TEST(RNTupleLayout, FollowsEveryLocatorKindAndRefusesTheRest) {
  REQUIRE_SOURCE();
  // the size of a crafted file with one page (the same whatever the page's offset)
  const uint64_t size = Crafted({{-5, StandardLocator(4, 0)}}).size();
  struct Case {
    const char* what;
    std::vector<CraftedPage> pages;
    uint64_t flags;
    const char* refusal;  // null: copied
  } cases[] = {
      {"standard, large and checksummed pages",
       {{5, StandardLocator(100, 619)}, {7, LocatorOfType(1, 200, 1000)}, {-3, StandardLocator(50, 2000)}}, 0, nullptr},
      {"no pages", {}, 0, nullptr},
      {"a locator of an object store", {{5, LocatorOfType(2, 100, 619)}}, 0, "type 2"},
      {"a page past the end", {{5, StandardLocator(100, uint64_t(1) << 40)}}, 0, "outside the file's data"},
      {"a checksum past the end", {{-5, StandardLocator(4, size - 4)}}, 0, "outside the file's data"},
      {"a page in the file header", {{5, StandardLocator(10, 20)}}, 0, "outside the file's data"},
      {"an unknown feature", {}, 1u << 3, "features"},
  };
  testing_rl::ScratchDir dir("rntuple-crafted");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = dir / "in.root", copy = dir / "copy.root", out, err;
    fs::remove(copy);
    testing_rl::WriteFile(in, Crafted(c.pages, c.flags));
    int rc = RunTool(rootlite::RunRootcp, {in, copy}, &out, &err);
    if (c.refusal) {
      EXPECT_EQ(rc, 1);
      EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(copy));
      continue;
    }
    ASSERT_EQ(rc, 0) << err;
    Anchor a = ReadAnchor(in);
    // header, footer, page list and the pages (the checksummed one 8 bytes longer)
    ASSERT_EQ(a.ranges.size(), 3 + c.pages.size());
    if (!c.pages.empty()) {  // in file order: header, the three pages, page list, footer
      EXPECT_EQ(a.ranges[2].first, 1000);
      EXPECT_EQ(a.ranges[2].end, 1200);
      EXPECT_EQ(a.ranges[3].end, 2058);
    }
    const std::string src = testing_rl::ReadFile(in), got = testing_rl::ReadFile(copy);
    for (const auto& r : a.ranges)
      EXPECT_EQ(got.compare(r.first, r.end - r.first, src, r.first, r.end - r.first), 0) << r.first;
  }
}

// Records that cannot be walked one after the other (here the pages' record has lost its
// length): the bytes the RNTuple refers to are copied alone, to the same offsets.
TEST(RNTupleCopy, CopiesTheBytesAloneWhereRecordsCannotBeWalked) {
  REQUIRE_SOURCE();
  testing_rl::ScratchDir dir("rntuple-unwalkable");
  std::string bytes = testing_rl::ReadFile(Source());
  std::memset(&bytes[585], 0, 4);  // fNbytes of the record holding the pages
  std::string in = dir / "in.root", copy = dir / "copy.root", out, err;
  testing_rl::WriteFile(in, bytes);
  ASSERT_EQ(RunTool(rootlite::RunRootcp, {in, copy}, &out, &err), 0) << err;
  const Anchor a = ReadAnchor(in);
  const std::string got = testing_rl::ReadFile(copy);
  for (const auto& r : a.ranges)
    EXPECT_EQ(got.compare(r.first, r.end - r.first, bytes, r.first, r.end - r.first), 0) << r.first;
  EXPECT_EQ(ReadAnchor(copy).bytes, a.bytes);
}

// A pre-release format (epoch 0, here the fixture's anchor relabelled) is not followed: every
// RBlob record of the file, where the embedding keeps envelopes and pages, goes to its offsets.
TEST(RNTupleCopy, PreReleaseFormatsKeepEveryRBlobRecord) {
  REQUIRE_SOURCE();
  testing_rl::ScratchDir dir("rntuple-prerelease");
  std::string bytes = testing_rl::ReadFile(Source());
  const Anchor a = ReadAnchor(Source());
  ASSERT_GT(a.payload, 0) << "the fixture's anchor is stored uncompressed";
  bytes[a.payload + 7] = 0;  // the epoch (big-endian, after the byte count and version)
  std::string in = dir / "in.root", copy = dir / "copy.root", out, err;
  testing_rl::WriteFile(in, bytes);
  ASSERT_EQ(RunTool(rootlite::RunRootcp, {in, copy}, &out, &err), 0) << err;
  // the fixture's RBlob records: 232 (header) to 24588 (the footer's end)
  const std::string got = testing_rl::ReadFile(copy);
  ASSERT_GE(got.size(), 24588u);
  EXPECT_EQ(got.compare(232, 24588 - 232, bytes, 232, 24588 - 232), 0);
  // neither is read (its data would be missing): both are refused alike, naming the format
  std::string ls1, ls2, err2;
  EXPECT_EQ(RunTool(rootlite::RunRootls, {"--json", in}, &ls1, &err), 1);
  EXPECT_NE(err.find("pre-release format 0."), std::string::npos) << err;
  EXPECT_EQ(RunTool(rootlite::RunRootls, {"--json", copy}, &ls2, &err2), 1);
  EXPECT_EQ(ls1, ls2);
}

// RNTuples read value by value as uproot reads them (the dumps beside the fixtures), and
// damaged anchors, envelopes and pages refused with a message naming what is damaged.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "Rootls.h"
#include "TFile.h"
#include "TKey.h"
#include "Testing.h"
#include "io/FileImpl.h"
#include "io/RNTupleLayout.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using rootlite::RNTupleLayout;

namespace {

fs::path RNTupleDir() { return fs::path(testing_rl::FixturesDir()) / "rntuple"; }

#define REQUIRE_RNTUPLE_FIXTURES()                                                                      \
  if (!fs::is_directory(RNTupleDir())) GTEST_SKIP() << RNTupleDir() << " not found (set ROOTLITE_FIXTURES)"

int Rootls(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::vector<const char*> argv = {"rootls"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = rootlite::RunRootls(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  *err = e.str();
  return rc;
}

// The first difference between two values, or "".
std::string FirstDiff(const json& want, const json& got, const std::string& where) {
  if (want.type() != got.type() && !(want.is_number() && got.is_number()))
    return where + ": " + want.dump() + " expected, got " + got.dump().substr(0, 200);
  if (want.is_object()) {
    if (want.size() != got.size()) return where + ": " + std::to_string(got.size()) + " members, expected " + std::to_string(want.size());
    auto a = want.begin();
    auto b = got.begin();
    for (; a != want.end(); ++a, ++b) {
      if (a.key() != b.key()) return where + ": member " + b.key() + " where " + a.key() + " belongs";
      std::string d = FirstDiff(*a, *b, where + "." + a.key());
      if (!d.empty()) return d;
    }
    return "";
  }
  if (want.is_array()) {
    if (want.size() != got.size())
      return where + ": " + std::to_string(got.size()) + " items, expected " + std::to_string(want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      std::string d = FirstDiff(want[i], got[i], where + "[" + std::to_string(i) + "]");
      if (!d.empty()) return d;
    }
    return "";
  }
  // numbers compared exactly, whatever JSON kind (integer or float) holds them
  if (want.is_number() && (want.is_number_float() || got.is_number_float())
          ? want.get<double>() != got.get<double>()
          : want != got)
    return where + ": " + want.dump() + " expected, got " + got.dump();
  return "";
}

}  // namespace

// Every RNTuple of every fixture: its entries, schema and every value of every entry as uproot
// reads them; status 0.
TEST(RNTupleDump, EveryFixtureReadsAsUprootReadsIt) {
  REQUIRE_RNTUPLE_FIXTURES();
  size_t files = 0, ntuples = 0;
  for (const auto& entry : fs::directory_iterator(RNTupleDir())) {
    if (entry.path().extension() != ".root") continue;
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++files;
    json want = json::parse(testing_rl::ReadFile((RNTupleDir() / "expected" / (name + ".uproot.json")).string()));
    std::string out, err;
    ASSERT_EQ(Rootls({"--json", entry.path().string()}, &out, &err), 0) << err;
    json got = json::parse(out);
    for (const auto& w : want["objects"]) {
      if (w["class"] != "ROOT::RNTuple") continue;
      ++ntuples;
      const json* g = nullptr;
      for (const auto& o : got["objects"])
        if (o["path"] == w["path"]) g = &o;
      ASSERT_NE(g, nullptr) << "no object " << w["path"];
      EXPECT_EQ((*g)["entries"], w["entries"]) << w["path"];
      EXPECT_EQ(FirstDiff(w["fields"], (*g)["fields"], w["path"].get<std::string>() + ".fields"), "");
      EXPECT_EQ(FirstDiff(w["data"], (*g)["data"], w["path"].get<std::string>() + ".data"), "");
      EXPECT_FALSE(g->contains("data_errors"));
    }
  }
  EXPECT_EQ(files, 12u);
  EXPECT_EQ(ntuples, 15u);  // one in each, four in rntuple-uproot-uncompressed
}

// --entries limits the data, not the number of entries.
TEST(RNTupleDump, EntriesLimitsTheData) {
  REQUIRE_RNTUPLE_FIXTURES();
  std::string out, err;
  ASSERT_EQ(Rootls({"--json", "--entries", "3", (RNTupleDir() / "rntuple-uproot-clusters-zstd.root").string()}, &out, &err), 0)
      << err;
  json o = json::parse(out)["objects"][0];
  EXPECT_EQ(o["entries"], 610);
  EXPECT_EQ(o["data"]["s"], json::parse(R"(["c000", "c001", "c002"])"));
  EXPECT_EQ(o["data"]["big"], json::parse(R"(["9007199254740993", "9007199254740994", "9007199254740995"])"));
}

namespace {

// Where the parts of an RNTuple lie in a fixture.
struct Parts {
  int64_t anchor = 0;  // the anchor's payload (stored uncompressed)
  RNTupleLayout layout;
};

Parts Locate(const std::string& path, const char* name) {
  Parts p;
  TFile f(path.c_str());
  TKey* k = f.GetKey(name);
  if (!k) return p;
  std::vector<uint8_t> rec;
  EXPECT_TRUE(k->ReadRecord(rec));
  EXPECT_EQ(k->GetNbytes() - k->GetKeylen(), k->GetObjlen()) << "the anchor is stored uncompressed";
  p.anchor = k->GetSeekKey() + k->GetKeylen();
  p.layout = RNTupleLayout::Read(f.Impl(), rec.data() + k->GetKeylen(), rec.size() - k->GetKeylen(), true);
  return p;
}

// The top-level field that column `c` belongs to.
std::string TopFieldOf(const RNTupleLayout& l, uint32_t c) {
  uint32_t f = l.Columns()[c].field;
  while (l.Fields()[f].parent != f) f = l.Fields()[f].parent;
  return l.Fields()[f].name;
}

// The top-level fields whose columns hold the page at `offset` (writers store a page once for
// all columns whose pages have the same bytes).
std::set<std::string> FieldsWithPageAt(const RNTupleLayout& l, int64_t offset) {
  std::set<std::string> out;
  for (const auto& cl : l.Clusters())
    for (uint32_t c = 0; c < cl.columns.size(); ++c)
      for (const auto& p : cl.columns[c].pages)
        if (p.at.first == offset) out.insert(TopFieldOf(l, c));
  return out;
}

// The first page (its column) with or without a checksum, in any cluster; `compressed`: one
// whose bytes in `file` begin with a compression block header.
bool FindPage(const RNTupleLayout& l, bool checksum, RNTupleLayout::Page& page, uint32_t& column,
              const std::string& file = "", const std::function<bool(uint32_t)>& columnOk = nullptr) {
  for (const auto& cl : l.Clusters())
    for (uint32_t c = 0; c < cl.columns.size(); ++c)
      for (const auto& p : cl.columns[c].pages)
        if (p.checksum == checksum && p.at.end - p.at.first > 12 && (file.empty() || file.compare(p.at.first, 2, "ZL") == 0) &&
            (!columnOk || columnOk(c))) {
          page = p;
          column = c;
          return true;
        }
  return false;
}

}  // namespace

// Damage anywhere in what an RNTuple is made of: status 1, a message naming the part; a damaged
// page costs only the field whose column it holds, under "data_errors", the other fields read.
TEST(RNTupleDump, DamageIsReportedWhereItIs) {
  REQUIRE_RNTUPLE_FIXTURES();
  const std::string raw = (RNTupleDir() / "rntuple-uproot-uncompressed.root").string();  // envelopes stored as is
  const std::string zstd = (RNTupleDir() / "test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0.root").string();
  const std::string zlib = (RNTupleDir() / "rntuple-uproot-scalars-zlib.root").string();
  Parts first = Locate(raw, "first"), ntuple = Locate(zstd, "ntuple"), scalars = Locate(zlib, "scalars");
  ASSERT_GT(first.anchor, 0);
  ASSERT_GT(ntuple.anchor, 0);
  ASSERT_GT(scalars.anchor, 0);
  RNTupleLayout::Page summed, plain;
  uint32_t summedColumn = 0, plainColumn = 0;
  ASSERT_TRUE(FindPage(ntuple.layout, true, summed, summedColumn)) << "ROOT writes page checksums";
  // a page of a field three levels down (a string in a vector of vectors), read half-way
  // through a value: the fields after it are read all the same
  const std::string stl = (RNTupleDir() / "test_stl_containers_rntuple_v1-0-0-0.root").string();
  Parts containers = Locate(stl, "ntuple");
  RNTupleLayout::Page deep;
  uint32_t deepColumn = 0;
  ASSERT_TRUE(FindPage(containers.layout, true, deep, deepColumn, "", [&](uint32_t c) {
    return TopFieldOf(containers.layout, c) == "vector_vector_string" &&
           containers.layout.Fields()[containers.layout.Columns()[c].field].type == "std::string";
  }));
  bool havePlain = FindPage(scalars.layout, false, plain, plainColumn, testing_rl::ReadFile(zlib));
  EXPECT_TRUE(havePlain) << "uproot writes pages without checksums";
  const auto& fa = first.layout.GetAnchor();

  struct Case {
    const char* what;
    std::string file;
    std::function<void(std::string&)> damage;
    std::string message;     // in the diagnostic
    std::set<std::string> lost;  // a page case: the fields that are not read
  };
  std::vector<Case> cases = {
      {"a byte of the anchor", zstd, [&](std::string& s) { s[ntuple.anchor + 6 + 8 + 7] ^= 1; }, "anchor is damaged", {}},
      {"a byte of the header", raw, [&](std::string& s) { s[fa.seekHeader + 30] ^= 0x20; },
       "header at offset " + std::to_string(fa.seekHeader) + " is damaged", {}},
      {"a byte of the footer", raw, [&](std::string& s) { s[fa.seekFooter + 20] ^= 0x01; },
       "footer at offset " + std::to_string(fa.seekFooter) + " is damaged", {}},
      {"a byte of a page list", raw,
       [&](std::string& s) { s[first.layout.PageLists()[1].first + 40] ^= 0x04; },
       "page list at offset " + std::to_string(first.layout.PageLists()[1].first) + " is damaged", {}},
      {"compressed header bytes", zstd,
       [&](std::string& s) { s[ntuple.layout.GetAnchor().seekHeader + 20] ^= 0x55; }, "RNTuple header", {}},
      {"a byte of a checksummed page", zstd, [&](std::string& s) { s[summed.at.first + 3] ^= 0x10; },
       "page at offset " + std::to_string(summed.at.first) + " of column " + std::to_string(summedColumn) + " is damaged",
       FieldsWithPageAt(ntuple.layout, summed.at.first)},
  };
  cases.push_back({"a byte of a page of a nested field", stl, [&](std::string& s) { s[deep.at.first + 2] ^= 0x08; },
                   "page at offset " + std::to_string(deep.at.first), FieldsWithPageAt(containers.layout, deep.at.first)});
  if (havePlain)
    cases.push_back({"compressed bytes of a page without checksum", zlib,
                     [&](std::string& s) {
                       for (int64_t i = plain.at.first + 9; i < plain.at.end; ++i) s[i] = static_cast<char>(~s[i]);
                     },
                     "page at offset " + std::to_string(plain.at.first), FieldsWithPageAt(scalars.layout, plain.at.first)});
  testing_rl::ScratchDir dir("rntuple-damage");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = testing_rl::ReadFile(c.file), in = dir / "in.root", out, err;
    c.damage(bytes);
    testing_rl::WriteFile(in, bytes);
    EXPECT_EQ(Rootls({"--json", in}, &out, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    json got = json::parse(out, nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << out.substr(0, 300);
    for (const auto& o : got["objects"]) {
      if (o["class"] != "ROOT::RNTuple" || (o["name"] != "first" && o["name"] != "ntuple" && o["name"] != "scalars"))
        continue;
      if (c.lost.empty()) {  // nothing is read: no data, not an empty one
        EXPECT_FALSE(o.contains("data")) << o.dump().substr(0, 300);
        EXPECT_TRUE(o.contains("error"));
        continue;
      }
      ASSERT_TRUE(o.contains("data_errors")) << o.dump().substr(0, 300);
      std::set<std::string> failed;
      for (const auto& [k, v] : o["data_errors"].items()) failed.insert(k);
      EXPECT_EQ(failed, c.lost) << o["data_errors"].dump();
      for (const auto& f : c.lost) {
        EXPECT_FALSE(o["data"].contains(f));
        EXPECT_NE(err.find("field " + f + ":"), std::string::npos) << err;
      }
      EXPECT_EQ(o["data"].size() + c.lost.size(), o["fields"].size());
    }
  }
}

namespace {

void StoreLE64(std::string& s, int64_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Recomputes the checksum (XXH3, its last 8 bytes) of the envelope stored as is at `r`.
uint64_t Reseal(std::string& s, const RNTupleLayout::Range& r) {
  uint64_t h = XXH3_64bits(s.data() + r.first, static_cast<size_t>(r.end - r.first - 8));
  StoreLE64(s, r.end - 8, h);
  return h;
}

// The fixture's RNTuple "first" (envelopes stored as is) with its header changed by `edit`
// (given the header's bytes' range in the file), every checksum made to match again.
std::string EditedHeader(const std::function<void(std::string&, const RNTupleLayout::Range&)>& edit) {
  const std::string path = (RNTupleDir() / "rntuple-uproot-uncompressed.root").string();
  Parts p = Locate(path, "first");
  std::string s = testing_rl::ReadFile(path);
  const auto& a = p.layout.GetAnchor();
  RNTupleLayout::Range header{static_cast<int64_t>(a.seekHeader), static_cast<int64_t>(a.seekHeader + a.nbytesHeader)};
  edit(s, header);
  uint64_t h = Reseal(s, header);
  // the footer and page lists name the header by its checksum (after the footer's feature flags)
  RNTupleLayout::Range footer{static_cast<int64_t>(a.seekFooter), static_cast<int64_t>(a.seekFooter + a.nbytesFooter)};
  StoreLE64(s, footer.first + 16, h);
  Reseal(s, footer);
  for (const auto& pl : p.layout.PageLists()) {
    StoreLE64(s, pl.first + 8, h);
    Reseal(s, pl);
  }
  return s;
}

// Where the record of field `name` of type `type` lies in the header: the offset of its name.
int64_t FieldName(const std::string& s, const RNTupleLayout::Range& header, const std::string& name, const std::string& type) {
  std::string pattern;
  for (const std::string& str : {name, type}) {
    for (int i = 0; i < 4; ++i) pattern.push_back(static_cast<char>(str.size() >> (8 * i)));
    pattern += str;
  }
  size_t at = s.find(pattern, static_cast<size_t>(header.first));
  EXPECT_TRUE(at != std::string::npos && static_cast<int64_t>(at) < header.end) << name;
  return static_cast<int64_t>(at);
}

}  // namespace

// A field the reader cannot decode (a type it does not know, an object stored by ROOT's
// streamer) is an error naming it, with status 1: its data is absent, the other fields read.
TEST(RNTupleDump, AFieldThatCannotBeReadIsAnErrorNamingIt) {
  REQUIRE_RNTUPLE_FIXTURES();
  struct Case {
    const char* what;
    std::function<void(std::string&, const RNTupleLayout::Range&)> edit;
    const char* message;
  } cases[] = {
      {"a type the reader does not know",
       [](std::string& s, const RNTupleLayout::Range& h) { s[FieldName(s, h, "i", "std::int32_t") + 5 + 4 + 11] = 'X'; },
       "field i (std::int32_X): this type is not one the reader knows"},
      {"an object stored by ROOT's streamer",
       [](std::string& s, const RNTupleLayout::Range& h) { s[FieldName(s, h, "i", "std::int32_t") - 4] = 4; },
       "field i (std::int32_t): stored by ROOT's streamer"},
  };
  testing_rl::ScratchDir dir("rntuple-unreadable");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = dir / "in.root", out, err;
    testing_rl::WriteFile(in, EditedHeader(c.edit));
    EXPECT_EQ(Rootls({"--json", in}, &out, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    json got = json::parse(out);
    const json& o = got["objects"][0];
    ASSERT_EQ(o["name"], "first");
    EXPECT_EQ(o["data_errors"].size(), 1u);
    EXPECT_NE(o["data_errors"].value("i", "").find(c.message), std::string::npos) << o["data_errors"].dump();
    EXPECT_FALSE(o["data"].contains("i"));
    EXPECT_EQ(o["data"]["s"][119], "u119");
    // the listing shows it, marked, and fails too
    EXPECT_EQ(Rootls({"-t", in}, &out, &err), 1);
    EXPECT_NE(out.find("  i ("), std::string::npos) << out;
    EXPECT_NE(out.find("[cannot be read]"), std::string::npos) << out;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// rootls -t lists every RNTuple (in subdirectories with -r) with its entries and its fields'
// names and types, sub-fields indented; one it cannot read is an error.
TEST(RNTupleDump, ListingShowsFieldsAndEntries) {
  REQUIRE_RNTUPLE_FIXTURES();
  std::string out, err;
  ASSERT_EQ(Rootls({"-t", "-r", (RNTupleDir() / "rntuple-uproot-uncompressed.root").string()}, &out, &err), 0) << err;
  // rootls's long listing (class, date, name;cycle, title; sorted by name), each RNTuple's
  // listing indented below its key
  EXPECT_EQ(out,
            "ROOT::RNTuple  Jan 01 23:53 2027 empty;1  \"empty\"\n"
            "  RNTuple empty \"\": 0 entries, 0 clusters\n    i (std::int32_t)\n    v (std::vector<double>)\n"
            "      _0 (double)\n"
            "ROOT::RNTuple  Jan 01 23:53 2027 first;1  \"first\"\n"
            "  RNTuple first \"\": 120 entries, 2 clusters\n"
            "    i (std::int32_t)\n    d (double)\n    s (std::string)\n    rec (untyped)\n      a (std::int64_t)\n"
            "      b (std::vector<std::int64_t>)\n        _0 (std::int64_t)\n"
            "TDirectory     Jan 01 23:53 2027 folder;1 \"folder\"\n"
            "  ROOT::RNTuple  Jan 01 23:53 2027 inner;1 \"inner\"\n"
            "    RNTuple inner \"\": 25 entries, 2 clusters\n      id (std::int16_t)\n"
            "      w (std::vector<std::int32_t>)\n        _0 (std::int32_t)\n"
            "ROOT::RNTuple  Jan 01 23:53 2027 second;1 \"second\"\n"
            "  RNTuple second \"\": 120 entries, 2 clusters\n    flag (bool)\n    u64 (std::uint64_t)\n");
  std::string bytes = testing_rl::ReadFile((RNTupleDir() / "test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0.root").string());
  Parts p = Locate((RNTupleDir() / "test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0.root").string(), "ntuple");
  bytes[p.anchor + 6 + 8 + 7] ^= 1;
  testing_rl::ScratchDir dir("rntuple-list");
  std::string in = dir / "in.root";
  testing_rl::WriteFile(in, bytes);
  EXPECT_EQ(Rootls({"-t", in}, &out, &err), 1);
  EXPECT_NE(err.find("cannot read RNTuple ntuple: RNTuple anchor is damaged"), std::string::npos) << err;
}

// The RNTuple of the wide fixtures (its dumps predate RNTuple reading and hold only the anchor):
// every value of every entry as JSROOT reads it.
TEST(RNTupleDump, WideRNTupleReadsAsJsrootReadsIt) {
  const std::string file =
      (fs::path(testing_rl::FixturesDir()) / "wide" / "rootfiles" / "ntpl001_staff_rntuple_v1-0-0-0.root").string();
  if (!fs::exists(file)) GTEST_SKIP() << file << " not found (set ROOTLITE_FIXTURES)";
  if (!fs::is_directory(RNTUPLE_JSROOT_DIR) || testing_rl::RunCommand("node --version", nullptr, nullptr) != 0)
    GTEST_SKIP() << "JSROOT (" << RNTUPLE_JSROOT_DIR << ") or node not found";
  std::string text, err;
  ASSERT_EQ(testing_rl::RunCommand(std::string("node '") + RNTUPLE_JSROOT_SCRIPT + "' '" + RNTUPLE_JSROOT_DIR + "' '" +
                                       file + "' Staff",
                                   &text, &err),
            0)
      << err;
  json want = json::parse(text);
  std::string out;
  ASSERT_EQ(Rootls({"--json", file}, &out, &err), 0) << err;
  json got = json::parse(out)["objects"][0];
  EXPECT_EQ(got["entries"], 3354);
  EXPECT_EQ(got["entries"], want["entries"]);
  EXPECT_EQ(want["data"].size(), 11u);
  EXPECT_EQ(FirstDiff(want["data"], got["data"], "Staff.data"), "");
}

namespace {

// The fixture with its anchor relabelled as pre-release `major` (epoch 0). `seal`: the members'
// checksum as format 1 places it (after fMaxKeySize), as ROOT 6.32 placed it (in fMaxKeySize's
// place), or left as it was.
enum class Seal { kFormat1, kRoot632, kNone };
std::string PreRelease(const std::string& path, const char* name, uint16_t major, Seal seal,
                       std::string s = std::string()) {
  Parts p = Locate(path, name);
  if (s.empty()) s = testing_rl::ReadFile(path);
  const int64_t members = p.anchor + 6;  // after the byte count and the class version
  for (int i = 0; i < 8; ++i) s[members + i] = 0;  // 0.major.0.0
  s[members + 2] = static_cast<char>(major >> 8);
  s[members + 3] = static_cast<char>(major);
  auto store = [&](size_t n) {
    uint64_t h = XXH3_64bits(s.data() + members, n);
    for (int i = 0; i < 8; ++i) s[members + n + i] = static_cast<char>(h >> (56 - 8 * i));
  };
  if (seal == Seal::kFormat1) store(8 + 7 * 8);
  if (seal == Seal::kRoot632) store(8 + 6 * 8);
  return s;
}

}  // namespace

// A pre-release RNTuple (epoch 0) reads where its anchor and envelopes are format 1's, as uproot
// 5.7 reads it (it parses every anchor and envelope as format 1's, whatever the epoch): here the
// fixtures relabelled as release candidate 3 give the values of the uproot dumps. Other
// pre-release layouts (ROOT 6.32's anchor, envelopes that do not parse) are refused, naming the
// format, with status 1.
TEST(RNTupleDump, PreReleaseInFormatOnesLayoutReadsAsUprootReadsIt) {
  REQUIRE_RNTUPLE_FIXTURES();
  testing_rl::ScratchDir dir("rntuple-prerelease");
  for (const std::string name : {"test_multiple_cluster_groups_rntuple_v1-0-0-0", "rntuple-uproot-records-lz4"}) {
    SCOPED_TRACE(name);
    const std::string path = (RNTupleDir() / (name + ".root")).string();
    json want = json::parse(testing_rl::ReadFile((RNTupleDir() / "expected" / (name + ".uproot.json")).string()));
    const json& w = want["objects"][0];
    const std::string ntuple = w["path"];
    std::string in = dir / (name + ".root"), out, err;
    testing_rl::WriteFile(in, PreRelease(path, ntuple.c_str(), 3, Seal::kFormat1));
    ASSERT_EQ(Rootls({"--json", in}, &out, &err), 0) << err;
    json got = json::parse(out)["objects"][0];
    EXPECT_EQ(got["anchor"]["fVersionEpoch"], 0);
    EXPECT_EQ(got["anchor"]["fVersionMajor"], 3);
    EXPECT_EQ(got["entries"], w["entries"]);
    EXPECT_EQ(FirstDiff(w["data"], got["data"], ntuple + ".data"), "");
    ASSERT_EQ(Rootls({"-t", in}, &out, &err), 0) << err;
  }
  const std::string path = (RNTupleDir() / "rntuple-uproot-uncompressed.root").string();
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::vector<Case> cases = {
      {"ROOT 6.32's anchor", PreRelease(path, "first", 2, Seal::kRoot632),
       "RNTuple of pre-release format 0.2.0.0 (the anchor of ROOT 6.32, without fMaxKeySize): only format 1"},
      {"an anchor in no known layout", PreRelease(path, "first", 2, Seal::kNone),
       "RNTuple of pre-release format 0.2.0.0: only format 1, and pre-releases in its layout, are read"},
  };
  // format 1's anchor, but a header that is not format 1's (here its envelope type, every
  // checksum matching)
  std::string header = EditedHeader([](std::string& s, const RNTupleLayout::Range& h) { s[h.first] = 0x05; });
  cases.push_back({"envelopes not in format 1's layout", PreRelease(path, "first", 3, Seal::kFormat1, header),
                   "RNTuple of pre-release format 0.3.0.0, read in format 1's layout: "});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = dir / "refused.root", out, err;
    testing_rl::WriteFile(in, c.bytes);
    EXPECT_EQ(Rootls({"--json", in}, &out, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(Rootls({"-t", in}, &out, &err), 1);
  }
}

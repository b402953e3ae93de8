// ROOT::RNTupleReader: views, entries, the descriptor, PrintInfo and Show, against the values
// uproot reads (the dumps beside the fixtures), and the errors ROOT's API throws.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ROOT/RNTupleReader.hxx>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "TFile.h"
#include "TKey.h"
#include "Testing.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fs::path RNTupleDir() { return fs::path(testing_rl::FixturesDir()) / "rntuple"; }

// GTEST_SKIP returns from the enclosing function, so this macro must stand in a test body itself;
// in a helper it would end only the helper and the test would run on without fixtures.
#define REQUIRE_RNTUPLE_FIXTURES()                                                                      \
  if (!fs::is_directory(RNTupleDir())) GTEST_SKIP() << RNTupleDir() << " not found (set ROOTLITE_FIXTURES)"

std::string Fixture(const std::string& name) { return (RNTupleDir() / (name + ".root")).string(); }

// The uproot dump's values of field `field` of the RNTuple at `path` in fixture `name`.
json Expected(const std::string& name, const std::string& path, const std::string& field) {
  // The dump is parsed anew on each call, so the tests fetch a field's values once, before looping
  // over entries. The result is a copy, since the parsed document dies with this function.
  json d = json::parse(testing_rl::ReadFile((RNTupleDir() / "expected" / (name + ".uproot.json")).string()));
  // The lookup in the matched object is a const one, which has no fallback for a missing key: the
  // field must exist in the dump.
  for (const auto& o : d["objects"])
    if (o["path"] == path) return o["data"][field];
  // A path the dump doesn't hold gives a JSON null, whose size is 0, so a caller that compares
  // sizes first fails there rather than in its loop.
  return json();
}

// A number of the dump (64-bit integers are strings, special floats too).
double Num(const json& v) {
  // JSON booleans are not numbers here and would throw at the string conversion below, so a bool
  // field compared through Num has to be dumped as 0 or 1.
  if (v.is_number()) return v.get<double>();
  std::string s = v.get<std::string>();
  // The NaN returned here compares unequal to itself, so a caller whose field may hold one has to
  // test with isnan instead of EXPECT_EQ.
  if (s == "nan") return NAN;
  if (s == "inf") return INFINITY;
  if (s == "-inf") return -INFINITY;
  // A double cannot hold every 64-bit integer: "9007199254740993" comes back as 9007199254740992.
  // Tests of 64-bit fields therefore compare decimal text and do not go through Num.
  return std::stod(s);
}

}  // namespace

// Views of every kind of field, each value as uproot reads it.
TEST(RNTupleReader, ViewsReadEveryKindOfField) {
  REQUIRE_RNTUPLE_FIXTURES();
  const std::string name = "test_stl_containers_rntuple_v1-0-0-0";
  auto reader = ROOT::RNTupleReader::Open("ntuple", Fixture(name));
  // This has to be an ASSERT: the entry range below indexes the dump's arrays, which are only
  // meaningful if the counts agree.
  ASSERT_EQ(reader->GetNEntries(), 5u);
  auto str = reader->GetView<std::string>("string");
  auto vi = reader->GetView<std::vector<std::int32_t>>("vector_int32");
  auto arr = reader->GetView<std::array<float, 3>>("array_float");
  auto vvs = reader->GetView<std::vector<std::vector<std::string>>>("vector_vector_string");
  auto var = reader->GetView<std::variant<std::int32_t, std::string>>("variant_int32_string");
  auto tup = reader->GetView<std::tuple<std::int32_t, std::string>>("tuple_int32_string");
  auto pair = reader->GetView<std::pair<std::int32_t, std::string>>("pair_int32_string");
  // The dotted name reaches a member of a record. A record outside collections has one value per
  // entry, so this view takes entry numbers like the others.
  auto pt = reader->GetView<float>("lorentz_vector.pt");
  json wStr = Expected(name, "ntuple", "string"), wVi = Expected(name, "ntuple", "vector_int32"),
       wArr = Expected(name, "ntuple", "array_float"), wVvs = Expected(name, "ntuple", "vector_vector_string"),
       wVar = Expected(name, "ntuple", "variant_int32_string"), wTup = Expected(name, "ntuple", "tuple_int32_string"),
       wPair = Expected(name, "ntuple", "pair_int32_string"), wLv = Expected(name, "ntuple", "lorentz_vector");
  for (auto i : reader->GetEntryRange()) {
    SCOPED_TRACE(i);
    EXPECT_EQ(str(i), wStr[i].get<std::string>());
    EXPECT_EQ(vi(i), wVi[i].get<std::vector<std::int32_t>>());
    // The float widens to double without loss, so the comparison is exact and needs no tolerance.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(arr(i)[k], Num(wArr[i][k]));
    EXPECT_EQ(vvs(i), wVvs[i].get<std::vector<std::vector<std::string>>>());
    const auto& v = var(i);
    // The dump writes a variant as the bare value of its active alternative, so the JSON kind
    // tells which one to expect: a string means index 1, anything else index 0. If the reader
    // picked the other alternative, std::get throws and the test fails.
    if (wVar[i].is_string()) EXPECT_EQ(std::get<1>(v), wVar[i].get<std::string>());
    else EXPECT_EQ(std::get<0>(v), wVar[i].get<int>());
    // The dump names the members of tuples and pairs _0 and _1, in order.
    EXPECT_EQ(std::get<0>(tup(i)), wTup[i]["_0"].get<int>());
    EXPECT_EQ(std::get<1>(tup(i)), wTup[i]["_1"].get<std::string>());
    EXPECT_EQ(pair(i).first, wPair[i]["_0"].get<int>());
    EXPECT_EQ(pair(i).second, wPair[i]["_1"].get<std::string>());
    EXPECT_EQ(pt(i), Num(wLv[i]["pt"]));
  }
}

// Optionals, 64-bit integers beyond 2^53, bools and extreme floats over several clusters.
TEST(RNTupleReader, OptionalsIntegersAndFloatsOverClusters) {
  REQUIRE_RNTUPLE_FIXTURES();
  {
    const std::string name = "rntuple-uproot-records-lz4";
    auto reader = ROOT::RNTupleReader::Open("records", Fixture(name));
    auto oi = reader->GetView<std::optional<std::int32_t>>("optional_int32");
    // A nullable field can also be read as a unique_ptr: an absent value, null in the dump,
    // becomes a null pointer instead of an empty optional.
    auto os = reader->GetView<std::unique_ptr<std::string>>("optional_string");
    auto vo = reader->GetView<std::vector<std::optional<std::int32_t>>>("vector_optional_int32");
    json wOi = Expected(name, "records", "optional_int32"), wOs = Expected(name, "records", "optional_string"),
         wVo = Expected(name, "records", "vector_optional_int32");
    // The loop indexes the dump by entry, so the sizes must agree first; this also catches a null
    // from Expected.
    ASSERT_EQ(wOi.size(), reader->GetNEntries());
    for (auto i : reader->GetEntryRange()) {
      SCOPED_TRACE(i);
      // Presence is compared on its own, so a missing value and a wrong value show up as different
      // failures.
      EXPECT_EQ(oi(i).has_value(), !wOi[i].is_null());
      if (!wOi[i].is_null()) EXPECT_EQ(*oi(i), wOi[i].get<int>());
      EXPECT_EQ(os(i) != nullptr, !wOs[i].is_null());
      if (os(i)) EXPECT_EQ(*os(i), wOs[i].get<std::string>());
      ASSERT_EQ(vo(i).size(), wVo[i].size());
      // Only presence is compared here. The values of these items are compared in
      // ViewsInsideCollectionsUseGlobalIndices, through the view of vector_optional_int32._0.
      for (size_t k = 0; k < vo(i).size(); ++k) EXPECT_EQ(vo(i)[k].has_value(), !wVo[i][k].is_null());
    }
  }
  {
    const std::string name = "rntuple-uproot-scalars-zlib";
    auto reader = ROOT::RNTupleReader::Open("scalars", Fixture(name));
    auto u64 = reader->GetView<std::uint64_t>("uint64");
    auto i64 = reader->GetView<std::int64_t>("int64");
    auto f = reader->GetView<float>("float32");
    auto b = reader->GetView<bool>("bool");
    json wU = Expected(name, "scalars", "uint64"), wI = Expected(name, "scalars", "int64"),
         wF = Expected(name, "scalars", "float32"), wB = Expected(name, "scalars", "bool");
    for (auto i : reader->GetEntryRange()) {
      SCOPED_TRACE(i);
      // Compared as decimal text, the form the dump uses for 64-bit integers; going through a
      // double would hide errors in the low digits beyond 2^53.
      EXPECT_EQ(std::to_string(u64(i)), wU[i].get<std::string>());
      EXPECT_EQ(std::to_string(i64(i)), wI[i].get<std::string>());
      double want = Num(wF[i]);
      // NaN is not equal to NaN, so it needs a branch of its own; infinities compare equal and
      // take the ordinary one.
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(f(i)));
      else EXPECT_EQ(static_cast<double>(f(i)), want);
      EXPECT_EQ(b(i), wB[i].get<int>() != 0);
    }
  }
}

// LoadEntry fills the values an entry was asked for; the model lists the fields.
TEST(RNTupleReader, LoadEntryFillsTheBoundValues) {
  REQUIRE_RNTUPLE_FIXTURES();
  const std::string name = "test_multiple_cluster_groups_rntuple_v1-0-0-0";
  auto reader = ROOT::RNTupleReader::Open("ntuple", Fixture(name));
  const auto& model = reader->GetModel();
  ASSERT_EQ(model.GetFieldNames().size(), 2u);
  auto& entry = model.GetDefaultEntry();
  // The pointers are taken before any entry is loaded and stay bound: the LoadEntry calls below
  // change the values they point to, not the pointers.
  auto id = entry.GetPtr<std::int32_t>(model.GetFieldNames()[0]);
  auto vec = entry.GetPtr<std::vector<std::int16_t>>(model.GetFieldNames()[1]);
  // Asking again for the same field with the same type gives the same object, so two users of one
  // entry see the same loaded value.
  EXPECT_EQ(entry.GetPtr<std::int32_t>(model.GetFieldNames()[0]), id);
  // A field already bound as int32_t is not handed out as another type; asking for double throws
  // instead of converting or reinterpreting the storage.
  EXPECT_THROW(entry.GetPtr<double>(model.GetFieldNames()[0]), ROOT::RException);
  json w0 = Expected(name, "ntuple", model.GetFieldNames()[0]), w1 = Expected(name, "ntuple", model.GetFieldNames()[1]);
  ASSERT_EQ(reader->GetNEntries(), 1000u);
  // The last index goes backwards, from 999 to 3, so a reader that could only advance through the
  // clusters would fail.
  for (ROOT::NTupleSize_t i : {0u, 449u, 450u, 451u, 999u, 3u}) {  // across the three cluster groups, and back
    reader->LoadEntry(i);
    EXPECT_EQ(*id, w0[i].get<int>()) << i;
    // The whole vector is compared, so loading must replace the previous entry's items; appending
    // to them would fail from the second load on.
    EXPECT_EQ(*vec, w1[i].get<std::vector<std::int16_t>>()) << i;
  }
  // An entry made by CreateEntry has values of its own, filled only when it is passed to
  // LoadEntry; the one-argument LoadEntry above fills the default entry.
  auto other = model.CreateEntry();
  auto id2 = other->GetPtr<std::int32_t>(model.GetFieldNames()[0]);
  reader->LoadEntry(7, *other);
  EXPECT_EQ(*id2, w0[7].get<int>());
}

// The descriptor lists fields and types as stored; PrintInfo and Show print them.
TEST(RNTupleReader, DescriptorPrintInfoAndShow) {
  REQUIRE_RNTUPLE_FIXTURES();
  auto reader = ROOT::RNTupleReader::Open("ntuple", Fixture("test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0"));
  const auto& d = reader->GetDescriptor();
  EXPECT_EQ(d.GetName(), "ntuple");
  EXPECT_EQ(d.GetNEntries(), 5u);
  std::vector<std::string> names, types;
  for (const auto* f : d.GetTopLevelFields()) {
    names.push_back(f->GetFieldName());
    types.push_back(f->GetTypeName());
  }
  json fields = json::parse(testing_rl::ReadFile(
      (RNTupleDir() / "expected" / "test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0.uproot.json").string()))["objects"][0]["fields"];
  // Besides guarding the loop, this relies on the dump for the count; names[1] and names[2] are
  // used further down. Fields are compared position by position, so their stored order matters
  // too.
  ASSERT_EQ(names.size(), fields.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], fields[i]["name"]);
    EXPECT_EQ(types[i], fields[i]["type"]);
  }
  // The third top-level field is the record; its id serves as the parent for the member lookup
  // below.
  auto lv = d.FindFieldId(names[2]);
  ASSERT_NE(lv, ROOT::kInvalidDescriptorId);
  EXPECT_EQ(d.GetFieldDescriptor(lv).GetStructure(), ROOT::ENTupleStructure::kRecord);
  // The second argument limits the search to the children of that field. The qualified name
  // checked next joins the names of both levels with a dot.
  auto pt = d.FindFieldId("pt", lv);
  ASSERT_NE(pt, ROOT::kInvalidDescriptorId);
  EXPECT_EQ(d.GetQualifiedFieldName(pt), names[2] + ".pt");

  std::ostringstream info;
  reader->PrintInfo(ROOT::ENTupleInfo::kSummary, info);
  EXPECT_NE(info.str().find("* N-Tuple : ntuple"), std::string::npos) << info.str();
  // The space after the 5 is part of the check: without it, a count such as 50 would match as
  // well.
  EXPECT_NE(info.str().find("* Entries : 5 "), std::string::npos) << info.str();
  EXPECT_NE(info.str().find(": " + names[1] + " (" + types[1] + ")"), std::string::npos) << info.str();
  std::ostringstream details;
  reader->PrintInfo(ROOT::ENTupleInfo::kStorageDetails, details);
  EXPECT_NE(details.str().find("# Entries:        5"), std::string::npos) << details.str();

  std::ostringstream show;
  reader->Show(1, show);
  // The dump stores data by field and then by entry, so entry 1 of field n is w[n][1], while Show
  // prints one entry keyed by field.
  json w = json::parse(testing_rl::ReadFile(
      (RNTupleDir() / "expected" / "test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0.uproot.json").string()))["objects"][0]["data"];
  // Show prints JSON-like text whose values, parsed back, are those of the entry
  json shown = json::parse(show.str());
  // JSON numbers compare by value whether held as integer or float, and the order of object
  // members doesn't matter here, so only the values printed by Show count and not their layout.
  for (const auto& n : names) EXPECT_EQ(shown[n], w[n][1]) << n << "\n" << show.str();
}

// Errors are thrown as ROOT's RException, naming what is wrong.
TEST(RNTupleReader, ErrorsThrowRException) {
  REQUIRE_RNTUPLE_FIXTURES();
  // Runs f and returns the text of the RException it throws. Without an exception the result is
  // "no exception", which contains none of the phrases searched for, so the check fails. An
  // exception of another type is not caught here and fails the whole test.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const ROOT::RException& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  const std::string file = Fixture("rntuple-uproot-and-ttree");
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("nope", file); }).find("no RNTuple named 'nope'"), std::string::npos);
  // An object of that name exists but has another class; the message must say so rather than claim
  // that nothing was found.
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("tree", file); }).find("is a TTree"), std::string::npos);
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("ntuple", "/nonexistent.root"); }).find("cannot open"), std::string::npos);
  auto reader = ROOT::RNTupleReader::Open("ntuple", file);
  // The requested type has to match the stored one: a double field is not narrowed to float for
  // the caller.
  EXPECT_NE(message([&] { reader->GetView<float>("x"); }).find("type mismatch for field x of type double"), std::string::npos);
  EXPECT_NE(message([&] { reader->GetView<double>("nope"); }).find("no field named 'nope'"), std::string::npos);
  // The name v._0 means the items of v, and it is their type that is checked and reported, not
  // that of the collection.
  EXPECT_NE(message([&] { reader->GetView<double>("v._0"); }).find("type mismatch for field v._0 of type float"),
            std::string::npos);
  EXPECT_NE(message([&] { reader->GetCollectionView("x"); }).find("x of type double is not a collection"), std::string::npos);
  auto items = reader->GetView<float>("v._0");
  // Valid indices run from 0 to n - 1, so n itself is the first one that must be refused.
  const auto n = items.GetFieldRange().size();
  EXPECT_NE(message([&] { items(n); }).find("index " + std::to_string(n) + " is beyond the " + std::to_string(n) +
                                              " values of field v._0"),
            std::string::npos);
  // an entry binds top-level fields (and members of records) only
  EXPECT_NE(message([&] { reader->GetModel().GetDefaultEntry().GetPtr<float>("v._0"); }).find("not a record"),
            std::string::npos);
  auto x = reader->GetView<double>("x");
  EXPECT_NE(message([&] { x(200); }).find("entry 200 is beyond the 200 entries"), std::string::npos);
  // an RNTuple in a subdirectory, from an open file
  TFile f(Fixture("rntuple-uproot-uncompressed").c_str());
  // The slash leads through a subdirectory of the open file. The TFile is declared before the
  // reader and so is destroyed after it.
  auto inner = ROOT::RNTupleReader::Open("folder/inner", &f);
  EXPECT_EQ(inner->GetNEntries(), 25u);
  // 24 is the last of the 25 entries, so this read also reaches the end of the final cluster.
  EXPECT_EQ(inner->GetView<std::int16_t>("id")(24), 24);
  // a damaged anchor: Open throws, saying so
  const std::string src = Fixture("test_index_multicluster_rntuple_v1-0-0-0");
  int64_t anchor = 0;
  {
    TFile g(src.c_str());
    TKey* k = g.GetKey("ntuple");
    ASSERT_NE(k, nullptr);
    // The key's record starts with the key header, so the anchor's bytes begin GetKeylen() after
    // GetSeekKey(). The block closes the file before its bytes are read again as a whole.
    anchor = k->GetSeekKey() + k->GetKeylen();
  }
  std::string bytes = testing_rl::ReadFile(src);
  // The position is 6 + 8 + 7 = 21 bytes into the anchor. An XOR changes the byte whatever it
  // holds, so the damage is certain; it is done on a copy in memory, and the fixture stays as it
  // is.
  bytes[anchor + 6 + 8 + 7] ^= 1;  // fSeekHeader's last byte, after the byte count, version and format
  testing_rl::ScratchDir dir("rntuple-reader");
  std::string damaged = dir / "damaged.root";
  testing_rl::WriteFile(damaged, bytes);
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("ntuple", damaged); }).find("anchor is damaged"), std::string::npos);
}

namespace {

// The dump's values of a field inside collections, flattened in entry order: the field's values
// by global index. `path` lists the levels below the top-level field (an index of std::array or
// a collection's items: -1; a record member: its name).
void Flatten(const json& v, const std::vector<std::string>& path, size_t depth, std::vector<json>& out) {
  // The value is taken as it stands when the path ends, scalar or not. A shorter path therefore
  // yields whole inner collections: entries [[1,2],[3]] and [[4]] give 1, 2, 3, 4 with two "[]"
  // levels, but [1,2], [3], [4] with one.
  if (depth == path.size()) {
    out.push_back(v);
    return;
  }
  // A "[]" level visits the items in order, and an empty collection adds nothing, just as it takes
  // up no global index.
  if (path[depth] == "[]") {
    for (const auto& item : v) Flatten(item, path, depth + 1, out);
  } else {
    // Any other level is the name of a record member, which must exist in the dump, and adds one
    // step without multiplying values.
    Flatten(v[path[depth]], path, depth + 1, out);
  }
}

// The loop over entries is itself the first level, so a path starts below the entry: the items of
// a plain vector field need just one "[]".
std::vector<json> Flat(const json& entries, const std::vector<std::string>& path) {
  std::vector<json> out;
  for (const auto& e : entries) Flatten(e, path, 0, out);
  return out;
}

}  // namespace

// Views of fields inside collections number the values by global index over all entries, as
// ROOT does, across clusters (whose offsets restart at zero) and through arrays and optionals.
TEST(RNTupleReader, ViewsInsideCollectionsUseGlobalIndices) {
  REQUIRE_RNTUPLE_FIXTURES();
  {
    const std::string name = "rntuple-uproot-collections-lzma";  // clusters of 30, 70, 600 entries
    auto reader = ROOT::RNTupleReader::Open("collections", Fixture(name));
    // The lambda returns void, as the ASSERT macros need. A failed ASSERT leaves only the lambda,
    // so the checks of the other fields still run.
    auto check = [&](auto view, const std::string& field, const std::vector<std::string>& path) {
      std::vector<json> want = Flat(Expected(name, "collections", field), path);
      ASSERT_EQ(view.GetFieldRange().size(), want.size()) << field;
      // Guards against a pass on empty or tiny data, where the view and the dump would agree
      // without proving anything about indices.
      ASSERT_GT(want.size(), 300u) << field;
      // Converting to double lets one lambda serve integers of up to 32 bits, floats and bools;
      // all of these convert exactly.
      for (auto i : view.GetFieldRange()) ASSERT_EQ(Num(want[i]), static_cast<double>(view(i))) << field << " " << i;
    };
    // Every _0 in the view's name goes down one level of items and is matched by one "[]" in the
    // path. The level of a std::array counts like that of a vector.
    check(reader->GetView<std::int16_t>("vector_vector_int16._0._0"), "vector_vector_int16", {"[]", "[]"});
    check(reader->GetView<std::uint8_t>("vector3_uint8._0._0._0"), "vector3_uint8", {"[]", "[]", "[]"});
    check(reader->GetView<std::int32_t>("array_vector_int32_2._0._0"), "array_vector_int32_2", {"[]", "[]"});
    check(reader->GetView<float>("vector_array_float_2._0._0"), "vector_array_float_2", {"[]", "[]"});
    check(reader->GetView<bool>("vector_bool._0"), "vector_bool", {"[]"});
    // a whole inner collection per global index of the outer items
    auto inner = reader->GetView<std::vector<std::int16_t>>("vector_vector_int16._0");
    // One "[]" fewer than in the check of the same field above, so each expected value is a whole
    // inner vector.
    std::vector<json> want = Flat(Expected(name, "collections", "vector_vector_int16"), {"[]"});
    ASSERT_EQ(inner.GetFieldRange().size(), want.size());
    for (auto i : inner.GetFieldRange()) {
      const auto& got = inner(i);
      ASSERT_EQ(got.size(), want[i].size()) << i;
      for (size_t j = 0; j < got.size(); ++j) ASSERT_EQ(got[j], want[i][j].get<int>()) << i;
    }
    // collection views: the items of each entry, and of each item of a collection of collections
    auto outer = reader->GetCollectionView("vector_vector_int16");
    // Collection views chain by global index. For entries [[1,2],[3]] and [[4]], outer(1) is 1 and
    // its range holds item 2; nested(2) is 1 and its range holds value 3; values(3) is 4. Passing
    // an entry number to nested would read the wrong items from the second entry on.
    auto nested = outer.GetCollectionView("_0");
    auto values = nested.GetView<std::int16_t>("_0");
    json entries = Expected(name, "collections", "vector_vector_int16");
    for (auto e : reader->GetEntryRange()) {
      ASSERT_EQ(outer(e), entries[e].size()) << e;
      // The ranges give global indices while the dump is nested by entry, so j and k count the
      // positions within the entry and within the item.
      size_t j = 0;
      for (auto item : outer.GetCollectionRange(e)) {
        ASSERT_EQ(nested(item), entries[e][j].size()) << e;
        size_t k = 0;
        for (auto v : nested.GetCollectionRange(item)) ASSERT_EQ(values(v), entries[e][j][k++].get<int>()) << e;
        ++j;
      }
    }
  }
  {
    const std::string name = "rntuple-uproot-records-lz4";  // clusters of 50, 50, 200 entries
    auto reader = ROOT::RNTupleReader::Open("records", Fixture(name));
    // Members of one record share the index of the item they belong to, so px(i) and q(i) describe
    // the same item and one range serves both views.
    auto px = reader->GetView<float>("vector_record._0.px");
    auto q = reader->GetView<std::int8_t>("vector_record._0.q");
    std::vector<json> want = Flat(Expected(name, "records", "vector_record"), {"[]"});
    ASSERT_EQ(px.GetFieldRange().size(), want.size());
    for (auto i : px.GetFieldRange()) {
      ASSERT_EQ(px(i), Num(want[i]["px"])) << i;
      ASSERT_EQ(q(i), want[i]["q"].get<int>()) << i;
    }
    auto opt = reader->GetView<std::optional<std::int32_t>>("vector_optional_int32._0");
    std::vector<json> wantOpt = Flat(Expected(name, "records", "vector_optional_int32"), {"[]"});
    // A null item still takes up an index of the outer collection, so the sizes match with the
    // nulls included.
    ASSERT_EQ(opt.GetFieldRange().size(), wantOpt.size());
    size_t nulls = 0;
    for (auto i : opt.GetFieldRange()) {
      if (wantOpt[i].is_null()) {
        ++nulls;
        ASSERT_FALSE(opt(i).has_value()) << i;
      } else {
        ASSERT_EQ(opt(i).value(), wantOpt[i].get<int>()) << i;
      }
    }
    // Makes sure the fixture really holds nulls, so that the branch for empty optionals has been
    // exercised.
    EXPECT_GT(nulls, 0u);
    // the value inside an optional, by the optional's item index
    auto inner = reader->GetView<double>("optional_double._0");
    // One level further in, only values that are present are numbered: for entries null, 2.5,
    // null, 4.0 the view holds 2.5 at index 0 and 4.0 at index 1. The expected list drops the
    // nulls to get the same numbering.
    std::vector<json> present;
    for (const auto& v : Expected(name, "records", "optional_double"))
      if (!v.is_null()) present.push_back(v);
    ASSERT_EQ(inner.GetFieldRange().size(), present.size());
    for (auto i : inner.GetFieldRange()) ASSERT_EQ(inner(i), Num(present[i])) << i;
    // the alternatives of a variant are numbered by no index of the RNTuple's
    try {
      reader->GetView<std::string>("variant_int64_string._0");
      ADD_FAILURE() << "no exception";
    } catch (const ROOT::RException& e) {
      EXPECT_NE(std::string(e.what()).find("which is a variant"), std::string::npos) << e.what();
    }
  }
}

// PrintInfo(kStorageDetails) prints what ROOT 6.36's RNTupleDescriptor::PrintInfo prints; the
// figures checked here are the writer's documented layout (the fixtures' README) and the anchor
// as uproot reads it.
TEST(RNTupleReader, PrintInfoStorageDetailsAsROOT) {
  REQUIRE_RNTUPLE_FIXTURES();
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    // getline yields no extra empty line after a final newline, so the back() of the result is the
    // last line that was printed.
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  auto has = [](const std::vector<std::string>& ls, const std::string& l) {
    return std::find(ls.begin(), ls.end(), l) != ls.end();
  };
  struct Case {
    std::string file, ntuple, compression;
    std::vector<std::pair<uint64_t, uint64_t>> clusters;  // first entry, entries
  };
  const std::vector<Case> cases = {
      {"rntuple-uproot-scalars-zlib", "scalars", "104", {{0, 40}, {40, 1}, {41, 59}, {100, 1000}, {1100, 400}}},
      {"rntuple-uproot-uncompressed", "first", "100", {{0, 60}, {60, 60}}},
      {"rntuple-uproot-records-lz4", "records", "404", {{0, 50}, {50, 50}, {100, 200}}},
  };
  for (const auto& c : cases) {
    json dump = json::parse(testing_rl::ReadFile((RNTupleDir() / "expected" / (c.file + ".uproot.json")).string()));
    json obj;
    for (const auto& o : dump["objects"])
      if (o["path"] == c.ntuple) obj = o;
    ASSERT_FALSE(obj.is_null()) << c.file;
    // A std::function, since the lambda calls itself. It counts a field and everything below it:
    // "first" has i, d, s, rec, rec.a, rec.b and rec.b._0, which makes 7, so 8 is printed once
    // field zero is added.
    std::function<size_t(const json&)> count = [&](const json& fields) {
      size_t n = 0;
      for (const auto& f : fields) n += 1 + count(f["fields"]);
      return n;
    };
    auto reader = ROOT::RNTupleReader::Open(c.ntuple, Fixture(c.file));
    std::ostringstream out;
    out << 3.14159;  // the stream's own format is left as it was
    reader->PrintInfo(ROOT::ENTupleInfo::kStorageDetails, out);
    // Had PrintInfo left two fixed decimals set on the stream, this would print 2.50 and the check
    // of the ending would fail.
    out << " " << 2.5;
    std::string text = out.str();
    EXPECT_EQ(text.substr(0, 7), "3.14159") << text;
    EXPECT_EQ(text.substr(text.size() - 4), " 2.5") << text;
    auto ls = lines(text.substr(7, text.size() - 7 - 4));
    const auto& a = obj["anchor"];
    EXPECT_EQ(ls.at(0), std::string(60, '='));
    EXPECT_EQ(ls.at(1), "NTUPLE:      " + c.ntuple);
    EXPECT_EQ(ls.at(2), "Compression: " + c.compression);
    EXPECT_EQ(ls.at(4), "  # Entries:        " + std::to_string(obj["entries"].get<int>()));
    EXPECT_EQ(ls.at(5), "  # Fields:         " + std::to_string(count(obj["fields"]) + 1)) << c.file;  // and field zero
    EXPECT_EQ(ls.at(9), "  # Clusters:       " + std::to_string(c.clusters.size()));
    EXPECT_EQ(ls.at(12), "  Header size:      " + std::to_string(a["fNBytesHeader"].get<int>()) + " B");
    EXPECT_EQ(ls.at(13), "  Footer size:      " + std::to_string(a["fNBytesFooter"].get<int>()) + " B");
    EXPECT_EQ(ls.at(15), std::string(60, '-'));
    EXPECT_EQ(ls.at(16), "CLUSTER DETAILS");
    for (size_t k = 0; k < c.clusters.size(); ++k) {
      // Clusters are given as first entry and count but printed with an inclusive end: {60, 60}
      // must read [60..119]  --  60.
      auto [first, n] = c.clusters[k];
      char want[128];
      std::snprintf(want, sizeof want, "  # %5zu   Entry range:     [%llu..%llu]  --  %llu", k,
                    static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + n - 1),
                    static_cast<unsigned long long>(n));
      // Each cluster takes four lines, starting at index 18: the entry range first, the pages next
      // and the compression last. Cluster 1 therefore begins at 22, and its compression is at 25.
      EXPECT_EQ(ls.at(18 + 4 * k), want) << c.file;
      // Only the label is compared, as the number of pages is not among the expected figures.
      EXPECT_EQ(ls.at(19 + 4 * k).substr(0, 29), "            # Pages:         ");
    }
    EXPECT_TRUE(has(ls, "COLUMN DETAILS"));
    EXPECT_EQ(ls.back(), std::string(60, '.')) << c.file;
    if (c.compression == "100") {
      // every page stored as is: all ratios are 1
      EXPECT_EQ(ls.at(11), "  Compression rate: 1.00");
      for (size_t k = 0; k < c.clusters.size(); ++k) EXPECT_EQ(ls.at(21 + 4 * k), "            Compression:     1.00");
    }
  }
  // the columns of "first" (int i; double d; string s; record rec {a, b: vector}), sorted by
  // field name, each one page per cluster as uproot writes them: 120 ints as Int32, 8 bytes...
  auto reader = ROOT::RNTupleReader::Open("first", Fixture("rntuple-uproot-uncompressed"));
  std::ostringstream out;
  reader->PrintInfo(ROOT::ENTupleInfo::kStorageDetails, out);
  auto ls = lines(out.str());
  auto at = std::find_if(ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("  i [#0]  --  Int32", 0) == 0; });
  // The lines after this one are read through the iterator, so the test has to stop if the column
  // isn't found.
  ASSERT_NE(at, ls.end()) << out.str();
  EXPECT_EQ(at->size(), 60u) << *at;  // the id right-aligned to column 60
  EXPECT_EQ(*(at + 1), "    # Elements:          120");
  EXPECT_EQ(*(at + 2), "    # Pages:             2");
  EXPECT_EQ(*(at + 3), "    Avg elements / page: 60");
  // 120 elements in 2 pages make 60 a page; at 4 bytes each that is 240 B a page and 480 B for
  // both.
  EXPECT_EQ(*(at + 4), "    Avg page size:       240 B");
  EXPECT_EQ(*(at + 5), "    Size on storage:     480 B");
  EXPECT_EQ(*(at + 6), "    Compression:         1.00");
  std::vector<std::string> names;
  for (const auto& l : ls)
    if (l.rfind("  ", 0) == 0 && l.find(" [#") != std::string::npos) names.push_back(l.substr(2, l.find(" [#") - 2));
  // Only fields with columns of their own appear, so rec is missing. The collection rec.b has a
  // column for its offsets and rec.b._0 one for the items; s is listed twice because a string is
  // stored as offsets and characters.
  EXPECT_EQ(names, (std::vector<std::string>{"d", "i", "rec.a", "rec.b", "rec.b._0", "s", "s"}));
}

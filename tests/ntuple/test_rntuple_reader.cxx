// ROOT::RNTupleReader: views, entries, the descriptor, PrintInfo and Show, against the values
// uproot reads (the dumps beside the fixtures), and the errors ROOT's API throws.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ROOT/RNTupleReader.hxx>

#include <bitset>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "TFile.h"
#include "TKey.h"
#include "Testing.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fs::path RNTupleDir() { return fs::path(testing_rl::FixturesDir()) / "rntuple"; }

#define REQUIRE_RNTUPLE_FIXTURES()                                                                      \
  if (!fs::is_directory(RNTupleDir())) GTEST_SKIP() << RNTupleDir() << " not found (set ROOTLITE_FIXTURES)"

std::string Fixture(const std::string& name) { return (RNTupleDir() / (name + ".root")).string(); }

// The uproot dump's values of field `field` of the RNTuple at `path` in fixture `name`.
json Expected(const std::string& name, const std::string& path, const std::string& field) {
  json d = json::parse(testing_rl::ReadFile((RNTupleDir() / "expected" / (name + ".uproot.json")).string()));
  for (const auto& o : d["objects"])
    if (o["path"] == path) return o["data"][field];
  return json();
}

// A number of the dump (64-bit integers are strings, special floats too).
double Num(const json& v) {
  if (v.is_number()) return v.get<double>();
  std::string s = v.get<std::string>();
  if (s == "nan") return NAN;
  if (s == "inf") return INFINITY;
  if (s == "-inf") return -INFINITY;
  return std::stod(s);
}

}  // namespace

// Views of every kind of field, each value as uproot reads it.
TEST(RNTupleReader, ViewsReadEveryKindOfField) {
  REQUIRE_RNTUPLE_FIXTURES();
  const std::string name = "test_stl_containers_rntuple_v1-0-0-0";
  auto reader = ROOT::RNTupleReader::Open("ntuple", Fixture(name));
  ASSERT_EQ(reader->GetNEntries(), 5u);
  auto str = reader->GetView<std::string>("string");
  auto vi = reader->GetView<std::vector<std::int32_t>>("vector_int32");
  auto arr = reader->GetView<std::array<float, 3>>("array_float");
  auto vvs = reader->GetView<std::vector<std::vector<std::string>>>("vector_vector_string");
  auto var = reader->GetView<std::variant<std::int32_t, std::string>>("variant_int32_string");
  auto tup = reader->GetView<std::tuple<std::int32_t, std::string>>("tuple_int32_string");
  auto pair = reader->GetView<std::pair<std::int32_t, std::string>>("pair_int32_string");
  auto pt = reader->GetView<float>("lorentz_vector.pt");
  json wStr = Expected(name, "ntuple", "string"), wVi = Expected(name, "ntuple", "vector_int32"),
       wArr = Expected(name, "ntuple", "array_float"), wVvs = Expected(name, "ntuple", "vector_vector_string"),
       wVar = Expected(name, "ntuple", "variant_int32_string"), wTup = Expected(name, "ntuple", "tuple_int32_string"),
       wPair = Expected(name, "ntuple", "pair_int32_string"), wLv = Expected(name, "ntuple", "lorentz_vector");
  for (auto i : reader->GetEntryRange()) {
    SCOPED_TRACE(i);
    EXPECT_EQ(str(i), wStr[i].get<std::string>());
    EXPECT_EQ(vi(i), wVi[i].get<std::vector<std::int32_t>>());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(arr(i)[k], Num(wArr[i][k]));
    EXPECT_EQ(vvs(i), wVvs[i].get<std::vector<std::vector<std::string>>>());
    const auto& v = var(i);
    if (wVar[i].is_string()) EXPECT_EQ(std::get<1>(v), wVar[i].get<std::string>());
    else EXPECT_EQ(std::get<0>(v), wVar[i].get<int>());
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
    auto os = reader->GetView<std::unique_ptr<std::string>>("optional_string");
    auto vo = reader->GetView<std::vector<std::optional<std::int32_t>>>("vector_optional_int32");
    json wOi = Expected(name, "records", "optional_int32"), wOs = Expected(name, "records", "optional_string"),
         wVo = Expected(name, "records", "vector_optional_int32");
    ASSERT_EQ(wOi.size(), reader->GetNEntries());
    for (auto i : reader->GetEntryRange()) {
      SCOPED_TRACE(i);
      EXPECT_EQ(oi(i).has_value(), !wOi[i].is_null());
      if (!wOi[i].is_null()) EXPECT_EQ(*oi(i), wOi[i].get<int>());
      EXPECT_EQ(os(i) != nullptr, !wOs[i].is_null());
      if (os(i)) EXPECT_EQ(*os(i), wOs[i].get<std::string>());
      ASSERT_EQ(vo(i).size(), wVo[i].size());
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
      EXPECT_EQ(std::to_string(u64(i)), wU[i].get<std::string>());
      EXPECT_EQ(std::to_string(i64(i)), wI[i].get<std::string>());
      double want = Num(wF[i]);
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
  auto id = entry.GetPtr<std::int32_t>(model.GetFieldNames()[0]);
  auto vec = entry.GetPtr<std::vector<std::int16_t>>(model.GetFieldNames()[1]);
  EXPECT_EQ(entry.GetPtr<std::int32_t>(model.GetFieldNames()[0]), id);
  EXPECT_THROW(entry.GetPtr<double>(model.GetFieldNames()[0]), ROOT::RException);
  json w0 = Expected(name, "ntuple", model.GetFieldNames()[0]), w1 = Expected(name, "ntuple", model.GetFieldNames()[1]);
  ASSERT_EQ(reader->GetNEntries(), 1000u);
  for (ROOT::NTupleSize_t i : {0u, 449u, 450u, 451u, 999u, 3u}) {  // across the three cluster groups, and back
    reader->LoadEntry(i);
    EXPECT_EQ(*id, w0[i].get<int>()) << i;
    EXPECT_EQ(*vec, w1[i].get<std::vector<std::int16_t>>()) << i;
  }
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
  ASSERT_EQ(names.size(), fields.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], fields[i]["name"]);
    EXPECT_EQ(types[i], fields[i]["type"]);
  }
  auto lv = d.FindFieldId(names[2]);
  ASSERT_NE(lv, ROOT::kInvalidDescriptorId);
  EXPECT_EQ(d.GetFieldDescriptor(lv).GetStructure(), ROOT::ENTupleStructure::kRecord);
  auto pt = d.FindFieldId("pt", lv);
  ASSERT_NE(pt, ROOT::kInvalidDescriptorId);
  EXPECT_EQ(d.GetQualifiedFieldName(pt), names[2] + ".pt");

  std::ostringstream info;
  reader->PrintInfo(ROOT::ENTupleInfo::kSummary, info);
  EXPECT_NE(info.str().find("* N-Tuple : ntuple"), std::string::npos) << info.str();
  EXPECT_NE(info.str().find("* Entries : 5 "), std::string::npos) << info.str();
  EXPECT_NE(info.str().find(": " + names[1] + " (" + types[1] + ")"), std::string::npos) << info.str();
  std::ostringstream details;
  reader->PrintInfo(ROOT::ENTupleInfo::kStorageDetails, details);
  EXPECT_NE(details.str().find("# Entries:        5"), std::string::npos) << details.str();

  std::ostringstream show;
  reader->Show(1, show);
  json w = json::parse(testing_rl::ReadFile(
      (RNTupleDir() / "expected" / "test_int_vfloat_tlv_vtlv_rntuple_v1-0-0-0.uproot.json").string()))["objects"][0]["data"];
  // Show prints JSON-like text whose values, parsed back, are those of the entry
  json shown = json::parse(show.str());
  for (const auto& n : names) EXPECT_EQ(shown[n], w[n][1]) << n << "\n" << show.str();
}

// Errors are thrown as ROOT's RException, naming what is wrong.
TEST(RNTupleReader, ErrorsThrowRException) {
  REQUIRE_RNTUPLE_FIXTURES();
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
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("tree", file); }).find("is a TTree"), std::string::npos);
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("ntuple", "/nonexistent.root"); }).find("cannot open"), std::string::npos);
  auto reader = ROOT::RNTupleReader::Open("ntuple", file);
  EXPECT_NE(message([&] { reader->GetView<float>("x"); }).find("type mismatch for field x of type double"), std::string::npos);
  EXPECT_NE(message([&] { reader->GetView<double>("nope"); }).find("no field named 'nope'"), std::string::npos);
  EXPECT_NE(message([&] { reader->GetView<float>("v._0"); }).find("not a record"), std::string::npos);
  auto x = reader->GetView<double>("x");
  EXPECT_NE(message([&] { x(200); }).find("entry 200 is beyond the 200 entries"), std::string::npos);
  // an RNTuple in a subdirectory, from an open file
  TFile f(Fixture("rntuple-uproot-uncompressed").c_str());
  auto inner = ROOT::RNTupleReader::Open("folder/inner", &f);
  EXPECT_EQ(inner->GetNEntries(), 25u);
  EXPECT_EQ(inner->GetView<std::int16_t>("id")(24), 24);
  // a damaged anchor: Open throws, saying so
  const std::string src = Fixture("test_index_multicluster_rntuple_v1-0-0-0");
  int64_t anchor = 0;
  {
    TFile g(src.c_str());
    TKey* k = g.GetKey("ntuple");
    ASSERT_NE(k, nullptr);
    anchor = k->GetSeekKey() + k->GetKeylen();
  }
  std::string bytes = testing_rl::ReadFile(src);
  bytes[anchor + 6 + 8 + 7] ^= 1;  // fSeekHeader's last byte, after the byte count, version and format
  testing_rl::ScratchDir dir("rntuple-reader");
  std::string damaged = dir / "damaged.root";
  testing_rl::WriteFile(damaged, bytes);
  EXPECT_NE(message([&] { ROOT::RNTupleReader::Open("ntuple", damaged); }).find("anchor is damaged"), std::string::npos);
}

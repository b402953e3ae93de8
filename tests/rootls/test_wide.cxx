// The wide fixtures: real files with the features that are hardest to read and copy. Each row
// names the readers whose dumps are right for the file and whether rootls and rootcp get it
// right yet. Rows not expected to pass still run (so the sanitizer build covers every file, refused
// ones included), but only report what differs; when one of them passes, flip its flag.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "JsonSubset.h"
#include "Rootcp.h"
#include "Rootls.h"
#include "TFile.h"
#include "io/FileImpl.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TTree.h"
#include "Testing.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

using testing_rl::kSanitized;

// The dumps hold the first 100 entries of every tree.
constexpr const char* kEntries = "100";

// kPartly: no reader reads the whole file. rootls may refuse what every trusted reader fails on
// (status 1, the refusals listed in its dump), and must agree with them on everything else.
enum Trust { kJsroot = 1, kUproot = 2, kBoth = kJsroot | kUproot, kPartly = 4 | kBoth };

struct WideFile {
  const char* name;
  int trust;     // whose dumps the rootls output is compared with (values where a reader failed are skipped)
  bool ls;       // rootls --json equals the trusted dumps yet
  bool cp;       // the rootcp copy, read by JSROOT, equals JSROOT's view of the original yet
  // Values packed in a range (Double32_t/Float16_t with [xmin,xmax,nbits]) need only agree with
  // the trusted dump to within the rounding of its arithmetic (see PackedSteps).
  bool packed = false;
};

// One row per file of wide/ (see its README for what each exercises and whom to trust).
const WideFile kWide[] = {
    // split collections
    {"uproot-issue327", kJsroot, true, true},
    {"uproot-issue243-new", kBoth, true, true},
    {"uproot-issue-1221", kBoth, true, true},
    {"uproot-issue367", kBoth, true, true},
    {"uproot-issue-76", kPartly, true, true},
    // values of classes
    {"uproot-HZZ-objects", kUproot, true, true},
    {"uproot-issue-569", kBoth, true, true},
    {"uproot-issue-275-split1", kJsroot, true, true},
    {"uproot-issue-1229", kBoth, true, true},
    {"uproot-issue-40", kBoth, true, true},
    {"uproot-demo-double32", kBoth, true, true},
    // Its only dump (uproot's) unpacks 32-bit ranges in steps of (xmax-xmin)/2^32 where ROOT packs
    // and unpacks with 2^32-1 steps, and computes Float16_t ranges in float rather than double:
    // read as ROOT reads them, values of those branches differ from that dump by less than a step.
    {"uproot-double32-float16", kUproot, true, true, true},
    // format corners
    {"uproot-issue187", kBoth, true, true},
    {"uproot-issue126a", kBoth, true, true},
    {"uproot-from-geant4", kBoth, true, true},
    {"uproot-issue64", kBoth, true, true},
    {"uproot-small-dy-nooffsets", kUproot, true, true},
    {"uproot-issue-227a", kBoth, true, true},
    {"ntpl001_staff_rntuple_v1-0-0-0", kBoth, true, true},
};

fs::path WideDir() { return fs::path(testing_rl::FixturesDir()) / "wide"; }

// A reader's dump with what that reader could not read taken out: its error lists, and the data
// of every branch it names in them.
using Unread = std::vector<std::pair<std::string, std::string>>;  // (object path, branch)

// Dumps made before RNTuples were read (and JSROOT's) give an RNTuple's anchor under "fields",
// where rootls now gives the schema; the anchor is under "anchor".
void AnchorAsAnchor(json& o) {
  if (o.value("class", "") == "ROOT::RNTuple" && o.contains("fields") && o["fields"].is_object()) {
    o["anchor"] = o["fields"];
    o.erase("fields");
  }
}

json Trusted(const std::string& name, const char* reader, Unread* unreadOut = nullptr) {
  fs::path p = WideDir() / "expected" / (name + "." + reader + ".json");
  if (!fs::exists(p)) return json();
  json d = json::parse(testing_rl::ReadFile(p.string()));
  Unread unread;
  if (d.contains("errors")) {
    for (const auto& e : d["errors"]) {
      // "PATH: branch NAME: what went wrong"
      std::string s = e.get<std::string>();
      size_t b = s.find(": branch ");
      if (b == std::string::npos) continue;
      size_t n = b + 9, end = s.find(": ", n);
      unread.emplace_back(s.substr(0, b), s.substr(n, end == std::string::npos ? std::string::npos : end - n));
    }
    d.erase("errors");
  }
  // and what it says about branches it stumbled on
  std::function<void(json&)> clean = [&](json& branches) {
    for (auto& b : branches) {
      b.erase("error");
      b.erase("warnings");
      if (b.contains("branches")) clean(b["branches"]);
    }
  };
  for (auto& o : d["objects"]) {
    if (o.contains("branches")) clean(o["branches"]);
    o.erase("error");
    AnchorAsAnchor(o);
    if (o.contains("data_errors")) {
      for (auto& [branch, why] : o["data_errors"].items()) unread.emplace_back(o["path"], branch);
      o.erase("data_errors");
    }
  }
  for (auto& o : d["objects"])
    for (const auto& [path, branch] : unread)
      if (o["path"] == path && o.contains("data")) o["data"].erase(branch);
  if (unreadOut) *unreadOut = unread;
  return d;
}

// What a rootls dump refuses: the branches whose data is an error, taken out of the dump.
Unread TakeRefused(json& dump) {
  Unread refused;
  for (auto& o : dump["objects"]) {
    if (!o.contains("data")) continue;
    for (auto& [branch, v] : o["data"].items())
      if (v.is_object() && v.contains("error")) refused.emplace_back(o["path"], branch);
    for (const auto& r : refused)
      if (r.first == o["path"]) o["data"].erase(r.second);
  }
  dump.erase("errors");
  return refused;
}

// The branches of the trees of `file` whose leaves pack values in a range, by tree, with how far
// two readers may differ on them: a step of the packing, (xmax-xmin)/2^nbits, where that is below
// float rounding of the range (the 32-bit step, 2^32 against ROOT's 2^32-1), else that rounding.
std::map<std::string, std::map<std::string, double>> PackedSteps(const std::string& file) {
  std::map<std::string, std::map<std::string, double>> steps;
  TFile f(file.c_str());
  if (!f.IsOpen()) return steps;
  for (TObject* o : *f.GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    auto* t = dynamic_cast<TTree*>(f.Get(k->GetName()));
    if (!t) continue;
    for (TObject* l : *t->GetListOfLeaves()) {
      std::string title = l->GetTitle();
      size_t b = title.rfind('[');
      double lo = 0, hi = 0;
      int nbits = 0;
      if (b != std::string::npos && std::sscanf(title.c_str() + b, "[%lf,%lf,%d]", &lo, &hi, &nbits) == 3 && hi > lo)
        steps[k->GetName()][static_cast<TLeaf*>(l)->GetBranch()->GetName()] =
            std::min((hi - lo) / std::ldexp(1.0, nbits), 1e-6 * (hi - lo));
    }
  }
  return steps;
}

// Where `got` is within the step of `want`, takes want's number, so that the exact comparison
// that follows sees only differences beyond the packing's precision.
void SnapWithin(const json& want, json& got, double step) {
  if (want.is_array() && got.is_array() && want.size() == got.size()) {
    for (size_t i = 0; i < want.size(); ++i) SnapWithin(want[i], got[i], step);
  } else if (want.is_number() && got.is_number() && std::fabs(want.get<double>() - got.get<double>()) <= step) {
    got = want;
  }
}

int RunTool(int (*run)(int, const char* const*, std::ostream&, std::ostream&), const char* prog,
        const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::vector<const char*> argv = {prog};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = run(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  *err = e.str();
  return rc;
}

// Compares `got` with two trusted dumps that may show the same thing differently (JSROOT gives a
// split collection's own column as its element counts, uproot as an object of its members; their
// names of TObject's members differ): where the two differ, matching either is enough. Where they
// agree, or only one of them shows a place, that one must match.
void EitherDiffs(const json& a, const json& b, const json& got, const std::string& where,
                 std::vector<std::string>& diffs) {
  std::vector<std::string> da, db;
  testing_rl::JsonSubsetDiffs(a, got, where, da);
  if (da.empty()) return;
  testing_rl::JsonSubsetDiffs(b, got, where, db);
  if (db.empty()) return;
  if (a.is_object() && b.is_object() && got.is_object()) {
    for (auto& [k, v] : a.items()) {
      if (!got.contains(k) && !b.contains(k)) {
        diffs.push_back(where + ": missing field " + k);
      } else if (!got.contains(k)) {
        continue;  // one reader's own field, the other shows the place its own way
      } else if (b.contains(k)) {
        EitherDiffs(v, b[k], got[k], where + "." + k, diffs);
      } else {
        testing_rl::JsonSubsetDiffs(v, got[k], where + "." + k, diffs);
      }
    }
    for (auto& [k, v] : b.items())
      if (!a.contains(k) && got.contains(k)) testing_rl::JsonSubsetDiffs(v, got[k], where + "." + k, diffs);
    return;
  }
  if (a.is_array() && b.is_array() && got.is_array() && a.size() == b.size() && a.size() == got.size()) {
    for (size_t i = 0; i < a.size(); ++i) EitherDiffs(a[i], b[i], got[i], where + "[" + std::to_string(i) + "]", diffs);
    return;
  }
  diffs.insert(diffs.end(), da.begin(), da.end());
}

// Reports the differences as failures when the row is expected to pass, else as a note.
void Report(const std::string& what, bool expected, const std::vector<std::string>& diffs) {
  if (expected) {
    for (const auto& d : diffs) ADD_FAILURE() << d;
  } else if (diffs.empty()) {
    std::cout << "[ NOTE     ] " << what << " passes now: set its flag in the table of test_wide.cxx\n";
  } else {
    std::cout << "[ NOTE     ] " << what << " not expected to pass yet: " << diffs.front().substr(0, 400) << "\n";
  }
}

// The classes and versions that `original` describes in its StreamerInfo record and `copy` does not.
std::vector<std::string> MissingDescriptions(const std::string& original, const std::string& copy) {
  auto described = [](const std::string& path) {
    std::set<std::pair<std::string, int>> out;
    TFile f(path.c_str());
    if (const auto* infos = f.IsOpen() ? f.Impl().StreamerInfos() : nullptr)
      for (const auto& i : *infos) out.insert({i.name, i.classVersion});
    return out;
  };
  auto want = described(original), got = described(copy);
  std::vector<std::string> missing;
  for (const auto& [name, version] : want)
    if (!got.count({name, version})) missing.push_back(name + " version " + std::to_string(version));
  return missing;
}

// Objects and branches copied as stored are read with the source's descriptions of their
// classes, in the versions they were written with: the copy must carry every one.
void CheckDescriptions(const std::string& original, const std::string& copy, const char* name) {
  for (const auto& m : MissingDescriptions(original, copy))
    ADD_FAILURE() << name << ": the copy lacks the description of " << m;
}

class Wide : public ::testing::TestWithParam<WideFile> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(WideDir() / "rootfiles"))
      GTEST_SKIP() << "wide fixtures not found at " << WideDir() << " (set ROOTLITE_FIXTURES)";
    file_ = (WideDir() / "rootfiles" / (std::string(GetParam().name) + ".root")).string();
    ASSERT_TRUE(fs::exists(file_)) << file_;
  }
  std::string file_;
};

}  // namespace

// rootls --json shows the file as the trusted readers do; what it cannot show it refuses with a
// message and status 1.
TEST_P(Wide, RootlsMatchesTrustedReaders) {
  const WideFile& w = GetParam();
  std::string out, err;
  int rc = RunTool(rootlite::RunRootls, "rootls", {"--json", "--entries", kEntries, file_}, &out, &err);
  std::vector<std::string> diffs;
  if (rc != 0 && (rc != 1 || w.trust != kPartly)) {
    EXPECT_EQ(rc, 1) << err;
    EXPECT_FALSE(err.empty()) << "status " << rc << " without a message";
    diffs.push_back("rootls status " + std::to_string(rc) + ": " + err);
  } else {
    json got = json::parse(out, nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << "rootls printed no valid JSON: " << out.substr(0, 300);
    if (w.trust == kPartly) {
      Unread ja, ub;
      json a = Trusted(w.name, "jsroot", &ja), b = Trusted(w.name, "uproot", &ub);
      ASSERT_FALSE(a.is_null() || b.is_null()) << "no dumps of both readers for " << w.name;
      Unread refused = TakeRefused(got);
      EXPECT_EQ(rc != 0, !refused.empty()) << "status " << rc << " with " << refused.size() << " branches refused";
      for (const auto& r : refused)
        if (std::find(ja.begin(), ja.end(), r) == ja.end() || std::find(ub.begin(), ub.end(), r) == ub.end())
          diffs.push_back(r.first + ": branch " + r.second + " refused, but a trusted reader reads it");
      EitherDiffs(a, b, got, w.name, diffs);
    } else if (w.trust == kBoth) {
      json a = Trusted(w.name, "jsroot"), b = Trusted(w.name, "uproot");
      ASSERT_FALSE(a.is_null() || b.is_null()) << "no dumps of both readers for " << w.name;
      EitherDiffs(a, b, got, w.name, diffs);
    } else {
      const char* reader = w.trust == kJsroot ? "jsroot" : "uproot";
      json want = Trusted(w.name, reader);
      ASSERT_FALSE(want.is_null()) << "no " << reader << " dump for " << w.name;
      if (w.packed) {
        auto steps = PackedSteps(file_);
        ASSERT_FALSE(steps.empty()) << "no packed leaves found in " << w.name;
        for (const auto& wo : want["objects"])
          for (auto& go : got["objects"])
            if (go["path"] == wo["path"] && wo.contains("data") && go.contains("data") && steps.count(wo["path"]))
              for (const auto& [branch, step] : steps[wo["path"]])
                if (wo["data"].contains(branch) && go["data"].contains(branch))
                  SnapWithin(wo["data"][branch], go["data"][branch], step);
      }
      testing_rl::JsonSubsetDiffs(want, got, std::string(w.name) + "(" + reader + ")", diffs);
    }
  }
  Report(std::string("rootls of ") + w.name, w.ls, diffs);
}

// The rootcp copy reads back in JSROOT as the original does. A copy that fails is reported with
// status 1 and a message.
TEST_P(Wide, RootcpCopyReadsTheSame) {
  const WideFile& w = GetParam();
  testing_rl::ScratchDir dir("wide");
  std::string copy = dir / "copy.root";
  std::string out, err;
  int rc = RunTool(rootlite::RunRootcp, "rootcp", {file_, copy}, &out, &err);
  std::vector<std::string> diffs;
  if (rc != 0) {
    EXPECT_EQ(rc, 1) << err;
    EXPECT_FALSE(err.empty()) << "status " << rc << " without a message";
    // a refused copy leaves nothing behind
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a refused copy left files in " << dir.path();
    diffs.push_back("rootcp status " + std::to_string(rc) + ": " + err);
  } else if (CheckDescriptions(file_, copy, w.name), kSanitized) {
    // The sanitizer build checks the copy is made cleanly; its contents are compared in the plain build.
    return;
  } else if (testing_rl::RootdumpPath().empty()) {
    GTEST_SKIP() << "rootdump (../shared/tools/rootdump) not found";
  } else {
    std::string text, derr;
    int drc = testing_rl::RunCommand(
        "'" + testing_rl::RootdumpPath() + "' '" + copy + "' --entries " + kEntries, &text, &derr);
    json got = json::parse(text, nullptr, false);
    if (got.is_discarded() || !got.contains("objects")) {
      diffs.push_back("rootdump of the copy failed (status " + std::to_string(drc) + "): " + derr.substr(0, 400));
    } else {
      // JSROOT may stumble on the copy only where it stumbles on the original.
      json before = json::parse(testing_rl::ReadFile((WideDir() / "expected" / (std::string(w.name) + ".jsroot.json")).string()));
      json known = before.value("errors", json::array());
      for (auto& o : got["objects"]) AnchorAsAnchor(o);
      for (const auto& e : got.value("errors", json::array()))
        if (std::find(known.begin(), known.end(), e) == known.end())
          diffs.push_back("JSROOT reports on the copy only: " + e.dump());
      testing_rl::JsonSubsetDiffs(Trusted(w.name, "jsroot"), got, std::string(w.name) + " copy", diffs);
    }
  }
  Report(std::string("rootcp of ") + w.name, w.cp, diffs);
}

INSTANTIATE_TEST_SUITE_P(Files, Wide, ::testing::ValuesIn(kWide), [](const ::testing::TestParamInfo<WideFile>& i) {
  std::string n = i.param.name;
  for (auto& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// rootcp -f over an existing file that it then cannot copy (an RNTuple whose footer lies beyond
// the end of the file) keeps the file as it was.
TEST(WideRootcp, RefusedCopyKeepsTheFormerDestination) {
  std::string fixture = (WideDir() / "rootfiles" / "ntpl001_staff_rntuple_v1-0-0-0.root").string();
  if (!fs::exists(fixture)) GTEST_SKIP() << "wide fixtures not found at " << WideDir() << " (set ROOTLITE_FIXTURES)";
  testing_rl::ScratchDir dir("wide-keep");
  // the anchor's fSeekFooter (big-endian, after its byte count, version and four version numbers
  // and the header's three fields) moved to 1 GiB
  std::string bytes = testing_rl::ReadFile(fixture);
  const size_t seekFooter = 24588 + 47 + 38;
  ASSERT_EQ(bytes.substr(seekFooter, 8), std::string("\0\0\0\0\0\0\x5f\xb8", 8));
  bytes[seekFooter + 4] = 0x40;
  std::string src = dir / "src.root", dst = dir / "dst.root";
  testing_rl::WriteFile(src, bytes);
  testing_rl::WriteFile(dst, "keep me");
  std::string out, err;
  EXPECT_EQ(RunTool(rootlite::RunRootcp, "rootcp", {"-f", src, dst}, &out, &err), 1);
  EXPECT_NE(err.find("outside the file's data"), std::string::npos) << err;
  EXPECT_EQ(testing_rl::ReadFile(dst), "keep me");
  size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u);
}

// A copy whose writing fails half-way (the device fails under the temporary name it is written to)
// leaves an existing destination as it was, and nothing else behind.
TEST(WideRootcp, FailedWriteKeepsTheFormerDestination) {
#ifndef ROOTLITE_FAULT_INJECTION
  GTEST_SKIP() << "built without the I/O fault hook (configure with -DROOTLITE_FAULT_INJECTION=ON)";
#else
  std::string src = (WideDir() / "rootfiles" / "uproot-issue327.root").string();
  if (!fs::exists(src)) GTEST_SKIP() << "wide fixtures not found at " << WideDir() << " (set ROOTLITE_FIXTURES)";
  testing_rl::ScratchDir dir("wide-fail");
  std::string dst = dir / "dst.root";
  testing_rl::WriteFile(dst, "keep me");
  std::string rule = "write:20000:dst.root.rootcp-partial-" + std::to_string(::getpid());
  ::setenv("ROOTLITE_IO_FAULT", rule.c_str(), 1);
  std::string out, err;
  int rc = RunTool(rootlite::RunRootcp, "rootcp", {"-f", src, dst}, &out, &err);
  ::unsetenv("ROOTLITE_IO_FAULT");
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("rootcp: output " + dst + ": Input/output error"), std::string::npos) << err;
  EXPECT_EQ(testing_rl::ReadFile(dst), "keep me");
  size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
#endif
}

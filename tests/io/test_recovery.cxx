// Recovery of files that were not closed, are cut short or have a damaged trailer: the keys of
// every object whose record is whole are found by scanning the records (as ROOT's
// TFile::Recover), and those objects read as written. The files come from a small writer (a
// tree autosaved every 500 entries, a histogram after each save), complete and then cut at every
// record boundary and inside every record, damaged in its trailer, or killed (SIGKILL) mid-run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Rootcp.h"
#include "Rootls.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TTree.h"
#include "Testing.h"

using json = nlohmann::json;

namespace {

constexpr int kSaveEvery = 500;  // as the writer

uint32_t Be32(const std::string& f, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(f[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(f[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(f[at + 2])) << 8) | static_cast<uint8_t>(f[at + 3]);
}
void PutBe32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

struct KeyInfo {
  std::string path, cls;
  int cycle;
  long long seek, nbytes;
  bool operator<(const KeyInfo& o) const { return std::tie(path, cycle) < std::tie(o.path, o.cycle); }
  bool operator==(const KeyInfo& o) const {
    return path == o.path && cls == o.cls && cycle == o.cycle && seek == o.seek && nbytes == o.nbytes;
  }
};
std::ostream& operator<<(std::ostream& os, const KeyInfo& k) {
  return os << k.path << ";" << k.cycle << " (" << k.cls << " at " << k.seek << ")";
}

// Every key of the file, subdirectories' included ("sub/h1").
std::vector<KeyInfo> Keys(TDirectoryFile* d, const std::string& prefix = "") {
  std::vector<KeyInfo> v;
  for (TObject* o : *d->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    v.push_back({prefix + k->GetName(), k->GetClassName(), k->GetCycle(), k->GetSeekKey(), k->GetNbytes()});
    if (v.back().cls == "TDirectory" || v.back().cls == "TDirectoryFile") {
      std::string nc = std::string(k->GetName()) + ";" + std::to_string(k->GetCycle());
      auto* sub = dynamic_cast<TDirectoryFile*>(d->Get(nc.c_str()));
      EXPECT_TRUE(sub) << nc;
      if (sub) {
        auto more = Keys(sub, prefix + k->GetName() + "/");
        v.insert(v.end(), more.begin(), more.end());
      }
    }
  }
  std::sort(v.begin(), v.end());
  return v;
}

// Reads the object of key k and checks it holds what the writer wrote; the tree's entries.
Long64_t CheckObject(TFile* f, const KeyInfo& k) {
  std::string nc = k.path + ";" + std::to_string(k.cycle);
  TObject* o = f->Get(nc.c_str());
  EXPECT_TRUE(o) << k;
  if (!o) return -1;
  if (k.cls == "TTree") {
    auto* t = dynamic_cast<TTree*>(o);
    EXPECT_TRUE(t) << k;
    if (!t) return -1;
    Long64_t n = t->GetEntries();
    EXPECT_EQ(n % kSaveEvery, 0) << k;
    Int_t i = -1;
    Double_t x = -1;
    t->SetBranchAddress("i", &i);
    t->SetBranchAddress("x", &x);
    for (Long64_t e = 0; e < n; ++e) {
      EXPECT_GT(t->GetEntry(e), 0) << k << " entry " << e;
      if (i != e || x != 0.5 * static_cast<double>(e)) {
        ADD_FAILURE() << k << " entry " << e << ": i = " << i << ", x = " << x;
        break;
      }
    }
    t->ResetBranchAddresses();
    return n;
  }
  if (k.cls == "TH1F") {
    auto* h = dynamic_cast<TH1*>(o);
    EXPECT_TRUE(h) << k;
    int s = std::stoi(k.path.substr(k.path.rfind('h') + 1));
    for (int b = 1; h && b <= 20; ++b) EXPECT_EQ(h->GetBinContent(b), 100 * s + b) << k << " bin " << b;
    delete h;
  }
  return 0;
}

std::string WriterCommand(const std::string& path, int steps) {
  return std::string("'") + RECOVERY_WRITER_BIN + "' '" + path + "' " + std::to_string(steps);
}

// The records of a file, [start, end), from the first: a walk independent of the library's.
std::vector<std::pair<size_t, size_t>> Records(const std::string& f) {
  std::vector<std::pair<size_t, size_t>> v;
  for (size_t at = 100; at + 4 <= f.size();) {
    int32_t n = static_cast<int32_t>(Be32(f, at));
    size_t len = static_cast<size_t>(n < 0 ? -static_cast<int64_t>(n) : n);
    if (len == 0 || at + len > f.size()) break;
    v.emplace_back(at, at + len);
    at += len;
  }
  return v;
}

int Rootls(const std::string& path, std::string* out, std::string* err) {
  std::vector<const char*> argv = {"rootls", "-r", path.c_str()};
  std::ostringstream o, e;
  int rc = rootlite::RunRootls(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  *err = e.str();
  return rc;
}

int Rootcp(const std::string& src, const std::string& dst, std::string* err) {
  std::vector<const char*> argv = {"rootcp", "-f", src.c_str(), dst.c_str()};
  std::ostringstream o, e;
  int rc = rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), o, e);
  *err = e.str();
  return rc;
}

// A clean copy (rootcp) of a recovered file, read by JSROOT: the tree's values and the
// histograms' contents as written.
void ExpectCleanCopyReadsByJsroot(const std::string& copy, Long64_t treeEntries) {
  if (testing_rl::RootdumpPath().empty()) return;
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + copy + "'", &out, &err);
  ASSERT_EQ(rc, 0) << err << (out.empty() ? json() : json::parse(out).value("errors", json())).dump();
  json d = json::parse(out);
  long long most = 0;
  for (const json& o : d["objects"]) {
    std::string path = o["path"];
    if (o["class"] == "TTree" && path == "t") {
      long long n = o["entries"];
      most = std::max(most, n);
      const json& i = o["data"]["i"];
      ASSERT_EQ(i.size(), static_cast<size_t>(n));
      for (size_t e = 0; e < i.size(); ++e) ASSERT_EQ(i[e], e);
    } else if (o["class"] == "TH1F") {
      int s = std::stoi(path.substr(path.rfind('h') + 1));
      const json& c = o["contents"];
      ASSERT_EQ(c.size(), 22u) << path;  // with under- and overflow
      for (int b = 1; b <= 20; ++b) EXPECT_EQ(c[b], 100 * s + b) << path << " bin " << b;
    }
  }
  EXPECT_EQ(most, treeEntries);
}

}  // namespace

// A complete file cut at every record boundary, one byte into every record, in its middle and one
// byte before its end: the objects recovered are exactly those whose records are whole.
TEST(Recovery, CutsAtEveryRecordBoundaryAndInside) {
  testing_rl::ScratchDir dir("recovery");
  const std::string whole = dir / "whole.root";
  ASSERT_EQ(testing_rl::RunCommand(WriterCommand(whole, 4)), 0);
  const std::string f = testing_rl::ReadFile(whole);
  std::vector<KeyInfo> all;
  {
    testing_rl::CaptureDiagnostics diag;
    std::unique_ptr<TFile> in(TFile::Open(whole.c_str()));
    ASSERT_TRUE(in) << diag.joined();
    EXPECT_FALSE(in->TestBit(TFile::kRecovered));
    all = Keys(in.get());
    EXPECT_TRUE(diag.messages().empty()) << diag.joined();
  }
  ASSERT_EQ(all.size(), 7u);  // sub, sub/h1, sub/h3, h0, h2, t (its last autosave and its Write)
  auto records = Records(f);
  ASSERT_GT(records.size(), 20u);
  ASSERT_EQ(records.back().second, f.size());
  std::set<size_t> cuts;
  for (auto [a, b] : records)
    for (size_t c : {a, a + 1, a + (b - a) / 2, b - 1}) cuts.insert(c);
  cuts.insert(f.size() - 100);
  const std::string cut = dir / "cut.root";
  int recovered = 0;
  for (size_t c : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(c) + " of " + std::to_string(f.size()));
    testing_rl::WriteFile(cut, f.substr(0, c));
    std::vector<KeyInfo> expected;
    for (const auto& k : all)
      if (k.seek + k.nbytes <= static_cast<long long>(c)) expected.push_back(k);
    testing_rl::CaptureDiagnostics diag;
    std::unique_ptr<TFile> in(TFile::Open(cut.c_str()));
    if (expected.empty()) {
      EXPECT_FALSE(in) << diag.joined();
      continue;
    }
    ASSERT_TRUE(in) << diag.joined();
    ++recovered;
    EXPECT_TRUE(in->TestBit(TFile::kRecovered));
    EXPECT_NE(diag.joined().find("is truncated at " + std::to_string(c) + " bytes"), std::string::npos) << diag.joined();
    EXPECT_NE(diag.joined().find("successfully recovered " + std::to_string(expected.size()) + " keys"), std::string::npos)
        << diag.joined();
    std::vector<KeyInfo> got = Keys(in.get());
    EXPECT_EQ(got, expected);
    for (const auto& k : got) CheckObject(in.get(), k);
  }
  EXPECT_GT(recovered, 20);
}

// rootls lists a recovered file; rootcp copies it into a clean file that JSROOT reads. The file
// was truncated (its last 100 bytes cut off): an error, so both end with status 1.
TEST(Recovery, RootlsAndRootcpOfATruncatedFile) {
  testing_rl::ScratchDir dir("recovery");
  const std::string whole = dir / "whole.root";
  ASSERT_EQ(testing_rl::RunCommand(WriterCommand(whole, 4)), 0);
  std::string f = testing_rl::ReadFile(whole);
  const std::string cut = dir / "cut.root";
  testing_rl::WriteFile(cut, f.substr(0, f.size() - 100));
  std::string out, err;
  EXPECT_EQ(Rootls(cut, &out, &err), 1);
  EXPECT_NE(err.find("is truncated at"), std::string::npos) << err;
  EXPECT_NE(err.find("successfully recovered 7 keys"), std::string::npos) << err;
  // rootls -r: every key recovered, the directory's own below it
  EXPECT_EQ(out, "h0  h2\nsub\n  h1  h3\nt\n");
  const std::string copy = dir / "copy.root";
  EXPECT_EQ(Rootcp(cut, copy, &err), 1);
  EXPECT_NE(err.find("holds what was recovered"), std::string::npos) << err;
  testing_rl::CaptureDiagnostics diag;
  std::unique_ptr<TFile> in(TFile::Open(copy.c_str()));
  ASSERT_TRUE(in) << diag.joined();
  EXPECT_FALSE(in->TestBit(TFile::kRecovered));
  EXPECT_TRUE(diag.messages().empty()) << diag.joined();
  std::vector<KeyInfo> keys = Keys(in.get());
  // the tree's last autosave shares its baskets with its Write: rootcp copies the newer only
  EXPECT_EQ(keys.size(), 6u);
  for (const auto& k : keys) CheckObject(in.get(), k);
  in.reset();
  ExpectCleanCopyReadsByJsroot(copy, 4 * kSaveEvery);
}

// A damaged trailer: the keys list or the free-segments record cannot be read. An error, and
// every key recovered.
TEST(Recovery, DamagedKeysListOrFreeSegments) {
  testing_rl::ScratchDir dir("recovery");
  const std::string whole = dir / "whole.root";
  ASSERT_EQ(testing_rl::RunCommand(WriterCommand(whole, 4)), 0);
  const std::string f = testing_rl::ReadFile(whole);
  std::vector<KeyInfo> all;
  {
    std::unique_ptr<TFile> in(TFile::Open(whole.c_str()));
    ASSERT_TRUE(in);
    all = Keys(in.get());
  }
  // header (small file): fSeekFree at 16; the top directory record at 100 (its key header's
  // length at 114), name and title, then the directory record, whose fSeekKeys is at 26 of it
  const size_t nbytesName = Be32(f, 28);
  const size_t seekKeys = Be32(f, 100 + nbytesName + 26);
  const size_t keysKeylen = (static_cast<uint8_t>(f[seekKeys + 14]) << 8) | static_cast<uint8_t>(f[seekKeys + 15]);
  const size_t firstKey = seekKeys + keysKeylen + 4;  // after the count
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    const char* message;
  } cases[] = {
      {"one key in the keys list points outside the file", firstKey + 18, 0x7ffffff0u, "its keys list is damaged"},
      {"one key in the keys list has a negative length", firstKey, 0xfffffff0u, "its keys list is damaged"},
      {"the keys list's length", seekKeys, 7u, "its keys list is damaged"},
      {"the free segments record's length", Be32(f, 16), 0u, "its free segments record is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string g = f;
    PutBe32(g, c.at, c.value);
    const std::string path = dir / "damaged.root";
    testing_rl::WriteFile(path, g);
    {
      testing_rl::CaptureDiagnostics diag;
      std::unique_ptr<TFile> in(TFile::Open(path.c_str()));
      ASSERT_TRUE(in) << diag.joined();
      EXPECT_TRUE(in->TestBit(TFile::kRecovered));
      EXPECT_NE(diag.joined().find(c.message), std::string::npos) << diag.joined();
      EXPECT_NE(diag.joined().find("successfully recovered 7 keys"), std::string::npos) << diag.joined();
      std::vector<KeyInfo> got = Keys(in.get());
      EXPECT_EQ(got, all);
      for (const auto& k : got) CheckObject(in.get(), k);
    }
    std::string out, err;
    EXPECT_EQ(Rootls(path, &out, &err), 1) << err;
    EXPECT_NE(out.find("  h1  h3\n"), std::string::npos) << out;  // sub/h3 among the recovered keys
  }
}

// The writer killed (SIGKILL) at random moments: every object it had announced as written is
// recovered, with at most the one it was writing besides; the tree as of its last save (or the
// one after); a recovery of a file only not closed is a warning, and rootcp then writes a clean
// file.
TEST(Recovery, KilledWriters) {
  testing_rl::ScratchDir dir("recovery");
  std::mt19937 rng(22);
  int jsrootChecks = 0;
  for (int linesBeforeKill : {1, 1, 2, 3, 4, 6, 9, 14, 20, 31}) {
    SCOPED_TRACE("killed after line " + std::to_string(linesBeforeKill));
    const std::string path = dir / "killed.root";
    std::filesystem::remove(path);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(RECOVERY_WRITER_BIN, "recovery_writer", path.c_str(), "400", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    std::vector<std::string> lines;
    char line[256];
    while (static_cast<int>(lines.size()) < linesBeforeKill && std::fgets(line, sizeof line, in)) lines.push_back(line);
    usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    while (std::fgets(line, sizeof line, in)) lines.push_back(line);  // what it printed before it died
    fclose(in);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the writer ended before it was killed; lines: " << lines.size();
    ASSERT_FALSE(lines.empty());
    long long saved = 0;
    std::set<std::string> hists;
    for (const std::string& l : lines) {
      if (l.rfind("save ", 0) == 0) saved = std::stoll(l.substr(5));
      if (l.rfind("hist ", 0) == 0) hists.insert(l.substr(5, l.size() - 6));
    }
    const std::string next = "h" + std::to_string(hists.size());
    {
      testing_rl::CaptureDiagnostics diag;
      std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
      ASSERT_TRUE(f) << diag.joined();
      for (const std::string& m : diag.messages()) EXPECT_EQ(m.rfind("Error", 0), std::string::npos) << m;
      // killed right after a save, with nothing written since, the file is complete as saved
      if (f->TestBit(TFile::kRecovered))
        EXPECT_NE(diag.joined().find("probably not closed, trying to recover"), std::string::npos) << diag.joined();
      std::set<std::string> gotHists;
      Long64_t entries = 0;
      for (const auto& k : Keys(f.get())) {
        std::string base = k.path.substr(k.path.rfind('/') + 1);
        if (k.cls == "TH1F") {
          gotHists.insert(base);
          EXPECT_EQ(k.path, (std::stoi(base.substr(1)) % 2 ? "sub/" : "") + base);
        }
        Long64_t n = CheckObject(f.get(), k);
        if (k.cls == "TTree") entries = std::max(entries, n);
      }
      for (const auto& h : hists) EXPECT_TRUE(gotHists.count(h)) << h << " was written but is not recovered";
      for (const auto& h : gotHists) EXPECT_TRUE(hists.count(h) || h == next) << h << " recovered but not written";
      EXPECT_TRUE(entries == saved || entries == saved + kSaveEvery) << entries << " entries, " << saved << " saved";
    }
    // rootcp: a clean file of what was recovered
    const std::string copy = dir / "copy.root";
    std::string err;
    ASSERT_EQ(Rootcp(path, copy, &err), 0) << err;
    testing_rl::CaptureDiagnostics diag;
    std::unique_ptr<TFile> c(TFile::Open(copy.c_str()));
    ASSERT_TRUE(c) << diag.joined();
    EXPECT_FALSE(c->TestBit(TFile::kRecovered));
    EXPECT_TRUE(diag.messages().empty()) << diag.joined();
    Long64_t entries = 0;
    for (const auto& k : Keys(c.get())) entries = std::max(entries, CheckObject(c.get(), k));
    c.reset();
    if (jsrootChecks < 3 && entries > 0) {
      ++jsrootChecks;
      ExpectCleanCopyReadsByJsroot(copy, entries);
    }
  }
}

// A writer killed before anything but baskets reached the file: nothing to recover, the file a
// zombie, with ROOT's warnings.
TEST(Recovery, NothingToRecover) {
  testing_rl::ScratchDir dir("recovery");
  const std::string path = dir / "baskets.root";
  {
    TFile f(path.c_str(), "RECREATE");
    auto* t = new TTree("t", "");
    Int_t i = 0;
    t->Branch("i", &i, "i/I");
    t->SetAutoFlush(100);
    t->SetAutoSave(0);
    for (i = 0; i < 1000; ++i) t->Fill();
    // the process dies here: nothing more is written
    std::string bytes = testing_rl::ReadFile(path);
    testing_rl::WriteFile(dir / "copy.root", bytes);
    t->SetDirectory(nullptr);
    delete t;
  }
  testing_rl::CaptureDiagnostics diag;
  std::unique_ptr<TFile> f(TFile::Open((dir / "copy.root").c_str()));
  EXPECT_FALSE(f);
  EXPECT_NE(diag.joined().find("probably not closed, trying to recover"), std::string::npos) << diag.joined();
  EXPECT_NE(diag.joined().find("no keys recovered, file has been made a Zombie"), std::string::npos) << diag.joined();
}

// ROOT's files with their last 100 bytes (the free-segments record and part of the keys list)
// cut off: every key is recovered, subdirectories' too, and rootcp's clean copy reads in JSROOT
// as the whole file does (its dump beside the fixtures).
TEST(Recovery, RootFilesWithTheirLast100BytesCutOff) {
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("recovery");
  for (const char* name : {"uproot-HZZ.root", "uproot-nesteddirs.root", "uproot-histograms.root",
                           "uproot-sample-5.23.02-zlib.root", "uproot-sample-6.20.04-lz4.root",
                           "uproot-stl_containers.root"}) {
    SCOPED_TRACE(name);
    const std::string src = testing_rl::FixtureFile(name);
    std::vector<KeyInfo> all;
    {
      std::unique_ptr<TFile> in(TFile::Open(src.c_str()));
      ASSERT_TRUE(in);
      all = Keys(in.get());
    }
    const std::string f = testing_rl::ReadFile(src);
    const std::string cut = dir / "cut.root";
    testing_rl::WriteFile(cut, f.substr(0, f.size() - 100));
    {
      testing_rl::CaptureDiagnostics diag;
      std::unique_ptr<TFile> in(TFile::Open(cut.c_str()));
      ASSERT_TRUE(in) << diag.joined();
      EXPECT_TRUE(in->TestBit(TFile::kRecovered));
      EXPECT_EQ(Keys(in.get()), all);
    }
    const std::string copy = dir / "copy.root";
    std::string err;
    EXPECT_EQ(Rootcp(cut, copy, &err), 1) << err;
    ASSERT_TRUE(std::filesystem::exists(copy)) << err;
    if (testing_rl::RootdumpPath().empty()) continue;
    std::string stem = std::filesystem::path(name).stem().string();
    json a = json::parse(testing_rl::ReadFile(testing_rl::FixturesDir() + "/expected/" + stem + ".json"));
    std::string out;
    ASSERT_EQ(testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + copy + "'", &out, &err), 0) << err;
    json b = json::parse(out);
    ASSERT_EQ(a["objects"].size(), b["objects"].size());
    for (size_t i = 0; i < a["objects"].size(); ++i) {
      const json &x = a["objects"][i], &y = b["objects"][i];
      for (const char* k : {"path", "class", "entries", "branches", "data", "contents", "sumw2", "stats", "xaxis", "yaxis"})
        EXPECT_EQ(x.value(k, json()), y.value(k, json())) << x["path"] << " field " << k;
    }
  }
}

// A recovered file opened for update: what was recovered and what is added make a closed file
// again, keys lists of its subdirectories included.
TEST(Recovery, UpdateOfARecoveredFileClosesIt) {
  testing_rl::ScratchDir dir("recovery");
  const std::string whole = dir / "whole.root";
  ASSERT_EQ(testing_rl::RunCommand(WriterCommand(whole, 3)), 0);
  const std::string f = testing_rl::ReadFile(whole);
  std::vector<KeyInfo> before;
  for (const char* what : {"truncated", "cut inside a record"}) {
    SCOPED_TRACE(what);
    const std::string path = dir / "update.root";
    auto records = Records(f);
    // the last 100 bytes, or half-way through the record of the last histogram (sub/h1... h2)
    size_t cut = f.size() - 100;
    if (std::string(what) != "truncated") {
      for (auto [a, b] : records)
        if (f.compare(a + 26, 5, "\x04TH1F") == 0) cut = a + (b - a) / 2;
      ASSERT_LT(cut, f.size() - 100);
    }
    testing_rl::WriteFile(path, f.substr(0, cut));
    {
      testing_rl::CaptureDiagnostics diag;
      TFile u(path.c_str(), "UPDATE");
      ASSERT_TRUE(u.IsOpen()) << diag.joined();
      ASSERT_TRUE(u.TestBit(TFile::kRecovered));
      before = Keys(&u);
      TH1F h("added", "after recovery", 20, 0, 20);
      h.SetDirectory(nullptr);
      for (int b = 1; b <= 20; ++b) h.SetBinContent(b, 9900 + b);
      ASSERT_GT(u.GetDirectory("sub")->WriteTObject(&h, "h99"), 0);
    }
    testing_rl::CaptureDiagnostics diag;
    std::unique_ptr<TFile> in(TFile::Open(path.c_str()));
    ASSERT_TRUE(in) << diag.joined();
    EXPECT_FALSE(in->TestBit(TFile::kRecovered));
    EXPECT_TRUE(diag.messages().empty()) << diag.joined();
    std::vector<KeyInfo> after = Keys(in.get());
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const auto& k : after) {
      if (k.path == "sub/h99") continue;
      EXPECT_TRUE(std::find(before.begin(), before.end(), k) != before.end()) << k;
      CheckObject(in.get(), k);
    }
  }
}

// A subdirectory whose keys list is damaged: the file opens as it is, and the directory's keys
// come from the scan of the records (an error, then ROOT's count).
TEST(Recovery, DamagedKeysListOfASubdirectory) {
  testing_rl::ScratchDir dir("recovery");
  const std::string whole = dir / "whole.root";
  ASSERT_EQ(testing_rl::RunCommand(WriterCommand(whole, 4)), 0);
  std::string f = testing_rl::ReadFile(whole);
  std::vector<KeyInfo> all;
  long long subKeys = 0;
  {
    std::unique_ptr<TFile> in(TFile::Open(whole.c_str()));
    ASSERT_TRUE(in);
    all = Keys(in.get());
    auto* sub = dynamic_cast<TDirectoryFile*>(in->Get("sub"));
    ASSERT_TRUE(sub);
    subKeys = sub->GetSeekKeys();
  }
  ASSERT_GT(subKeys, 100);
  PutBe32(f, static_cast<size_t>(subKeys), 0u);  // its length: no record there any more
  const std::string path = dir / "subdamaged.root";
  testing_rl::WriteFile(path, f);
  testing_rl::CaptureDiagnostics diag;
  std::unique_ptr<TFile> in(TFile::Open(path.c_str()));
  ASSERT_TRUE(in) << diag.joined();
  EXPECT_TRUE(diag.messages().empty()) << diag.joined();
  std::vector<KeyInfo> got = Keys(in.get());
  EXPECT_EQ(got, all);
  for (const auto& k : got) CheckObject(in.get(), k);
  EXPECT_TRUE(in->TestBit(TFile::kRecovered));
  EXPECT_NE(diag.joined().find("the keys list of directory sub is damaged"), std::string::npos) << diag.joined();
  EXPECT_NE(diag.joined().find("successfully recovered 2 keys"), std::string::npos) << diag.joined();
}

// Write and read errors of the device, made to happen for real: a file-size limit
// (EFBIG) in a child process, a full tmpfs (ENOSPC), and EIO from the test build's
// I/O fault hook (ROOTLITE_IO_FAULT).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "TFile.h"
#include "TH1F.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"

namespace {

constexpr int kEntries = 20000;
constexpr int kAutoSaveEvery = 2000;

// What a writer saw; also the layout of a run that did not fail.
struct Outcome {
  int errors = 0;            // diagnostics of level Error or above
  std::string firstError;
  bool writeError = false;   // TFile::kWriteError after Close
  int err = 0;               // GetWriteErrno()
  bool opened = false;
  int failedFills = 0;
  Long64_t saved = 0;        // entries of the last save that completed
  Long64_t histWrite = -1, treeWrite = -1, fileWrite = -1;
  Long64_t endAfterCreate = 0, endBeforeHist = 0, endBeforeClose = 0;

  std::string Encode() const {
    std::ostringstream o;
    o << errors << ' ' << writeError << ' ' << err << ' ' << opened << ' ' << failedFills << ' ' << saved << ' '
      << histWrite << ' ' << treeWrite << ' ' << fileWrite << ' ' << endAfterCreate << ' ' << endBeforeHist << ' ' << endBeforeClose << '\n'
      << firstError;
    return o.str();
  }
  static Outcome Decode(const std::string& s) {
    Outcome r;
    std::istringstream in(s);
    in >> r.errors >> r.writeError >> r.err >> r.opened >> r.failedFills >> r.saved >> r.histWrite >> r.treeWrite >>
        r.fileWrite >> r.endAfterCreate >> r.endBeforeHist >> r.endBeforeClose;
    in.get();
    std::getline(in, r.firstError);
    return r;
  }
};

// Writes a tree of kEntries entries (autosaved every kAutoSaveEvery) and a histogram,
// uncompressed so that sizes are predictable, then closes the file.
Outcome WriteSample(const std::string& path) {
  Outcome r;
  testing_rl::CaptureDiagnostics diag;
  {
    TFile f(path.c_str(), "RECREATE", "", 0);
    r.opened = f.IsOpen();
    r.endAfterCreate = f.GetEND();
    if (r.opened) {
      auto* t = new TTree("t", "sample");
      t->SetAutoSave(kAutoSaveEvery);
      Double_t x = 0;
      std::vector<double>* v = nullptr;
      t->Branch("x", &x, "x/D");
      t->Branch("v", &v);
      for (int i = 0; i < kEntries; ++i) {
        x = i;
        v->assign(i % 5, 0.5 * i);
        if (t->Fill() < 0) ++r.failedFills;
        if ((i + 1) % kAutoSaveEvery == 0 && !f.TestBit(TFile::kWriteError)) r.saved = i + 1;
      }
      r.endBeforeHist = f.GetEND();
      auto* h = new TH1F("h", "h", 100, 0, kEntries);
      for (int i = 0; i < kEntries; i += 7) h->Fill(i);
      r.histWrite = h->Write();
      r.treeWrite = t->Write();
      r.fileWrite = f.Write();
      r.endBeforeClose = f.GetEND();
    }
    f.Close();
    r.writeError = f.TestBit(TFile::kWriteError);
    r.err = f.GetWriteErrno();
  }
  for (const auto& m : diag.messages())
    if (m.rfind("Error", 0) == 0) {
      if (r.errors++ == 0) r.firstError = m;
    }
  return r;
}

// Runs body in a child process (so that limits stay there) and returns what it returned.
std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string s = body();
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = write(fds[1], s.data() + off, s.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the child ended with status " << st;
  return out;
}

// WriteSample under a file-size limit of `limit` bytes, SIGXFSZ ignored: writes beyond it get EFBIG.
Outcome WriteSampleWithSizeLimit(const std::string& path, Long64_t limit) {
  return Outcome::Decode(InChild([&]() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return std::string("setrlimit failed");
    return WriteSample(path).Encode();
  }));
}

// The file a failed writer left: it holds the tree of its last completed save, or
// (no save completed) it does not open.
void ExpectLeftAsLastSave(const std::string& path, Long64_t saved) {
  testing_rl::CaptureDiagnostics diag;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (saved == 0) {
    EXPECT_FALSE(f) << "no save completed, but the file opens";
    EXPECT_NE(diag.joined().find("not closed"), std::string::npos) << diag.joined();
    return;
  }
  ASSERT_TRUE(f) << diag.joined();
  auto* t = dynamic_cast<TTree*>(f->Get("t"));
  ASSERT_TRUE(t) << diag.joined();
  ASSERT_EQ(t->GetEntries(), saved);
  Double_t x = -1;
  std::vector<double>* v = nullptr;
  ASSERT_EQ(t->SetBranchAddress("x", &x), 0);
  ASSERT_EQ(t->SetBranchAddress("v", &v), 0);
  for (Long64_t i = 0; i < saved; i += saved / 7 + 1) {
    ASSERT_GT(t->GetEntry(i), 0) << "entry " << i << ": " << diag.joined();
    EXPECT_EQ(x, i);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), static_cast<size_t>(i % 5));
  }
  ASSERT_GT(t->GetEntry(saved - 1), 0) << diag.joined();
  EXPECT_EQ(x, saved - 1);
  // Records written after the last save (a failed Close) make the file one that was not closed:
  // it is recovered, with ROOT's warnings and no error.
  if (f->TestBit(TFile::kRecovered)) {
    EXPECT_NE(diag.joined().find("probably not closed, trying to recover"), std::string::npos) << diag.joined();
    for (const std::string& m : diag.messages()) EXPECT_EQ(m.rfind("Error", 0), std::string::npos) << m;
  } else {
    EXPECT_TRUE(diag.messages().empty()) << diag.joined();
  }
}

// One diagnostic naming the file and the system's reason; the file marked; every
// later result a failure.
void ExpectOneWriteError(const Outcome& r, const std::string& path, int err) {
  EXPECT_EQ(r.errors, 1) << "first: " << r.firstError;
  EXPECT_NE(r.firstError.find(path), std::string::npos) << r.firstError;
  EXPECT_NE(r.firstError.find(std::strerror(err)), std::string::npos) << r.firstError;
  EXPECT_TRUE(r.writeError);
  EXPECT_EQ(r.err, err);
}

// What a case expects of the entries left on disk.
constexpr Long64_t kNotCreated = -1;  // the file could not even be created
constexpr Long64_t kSomeSaved = -2;   // some autosaves completed, not all

void ExpectSaved(const Outcome& r, Long64_t expected, const std::string& path) {
  if (expected == kNotCreated) {
    EXPECT_FALSE(r.opened);
    return;
  }
  EXPECT_TRUE(r.opened);
  if (expected == kSomeSaved) {
    EXPECT_GT(r.saved, 0);
    EXPECT_LT(r.saved, kEntries);
  } else {
    EXPECT_EQ(r.saved, expected);
  }
  ExpectLeftAsLastSave(path, r.saved);
}

TEST(WriteErrors, FileSizeLimit) {
  // the layout of a run that does not fail; the file's name, written in some records,
  // has the same length in every run
  testing_rl::ScratchDir dir("wlimit");
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  const Outcome whole = WriteSample(dir / "a/sample.root");
  ASSERT_TRUE(whole.opened);
  ASSERT_EQ(whole.errors, 0) << whole.firstError;
  ASSERT_FALSE(whole.writeError);
  ASSERT_EQ(whole.saved, kEntries);
  ASSERT_GT(whole.treeWrite, 0);
  ASSERT_GT(whole.histWrite, 0);

  struct Case {
    const char* what;
    Long64_t limit;
    bool fillsFail;  // a Fill reports the failure
    Long64_t saved;
  } cases[] = {
      {"at the file header", 50, false, kNotCreated},
      {"at the first basket", whole.endAfterCreate + 64, true, 0},
      {"in the middle of the tree", whole.endBeforeClose / 2, true, kSomeSaved},
      {"while writing the histogram", whole.endBeforeHist + 10, false, kEntries},
      {"at Close", whole.endBeforeClose + 20, false, kEntries},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "b/sample.root";
    Outcome r = WriteSampleWithSizeLimit(path, c.limit);
    ExpectOneWriteError(r, path, EFBIG);
    if (r.opened) {
      EXPECT_EQ(r.failedFills > 0, c.fillsFail) << r.failedFills << " failed fills";
      if (c.limit < whole.endBeforeClose) {
        EXPECT_EQ(r.treeWrite, 0);
        EXPECT_EQ(r.fileWrite, 0);
      }
      if (c.limit < whole.endBeforeHist) {
        EXPECT_EQ(r.histWrite, 0);
      }
    }
    ExpectSaved(r, c.saved, path);
  }
}

TEST(WriteErrors, FullDisk) {
  testing_rl::ScratchDir dir("wfull");
  testing_rl::SmallTmpfs fs(dir.path(), 256 * 1024);
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << fs.why() << "); needs root";
  std::string path = dir / "full.root";
  Outcome r = WriteSample(path);
  ExpectOneWriteError(r, path, ENOSPC);
  EXPECT_GT(r.failedFills, 0);
  EXPECT_GT(r.saved, 0);
  EXPECT_EQ(r.treeWrite, 0);
  EXPECT_EQ(r.fileWrite, 0);
  ExpectLeftAsLastSave(path, r.saved);
}

#ifdef ROOTLITE_FAULT_INJECTION
// Sets ROOTLITE_IO_FAULT while alive.
class IoFault {
 public:
  explicit IoFault(const std::string& rules) { setenv("ROOTLITE_IO_FAULT", rules.c_str(), 1); }
  ~IoFault() { unsetenv("ROOTLITE_IO_FAULT"); }
};
#define SKIP_WITHOUT_FAULT_HOOK()
#else
#define SKIP_WITHOUT_FAULT_HOOK() \
  GTEST_SKIP() << "built without the I/O fault hook (configure with -DROOTLITE_FAULT_INJECTION=ON)"
class IoFault {
 public:
  explicit IoFault(const std::string&) {}
};
#endif

TEST(WriteErrors, DeviceErrors) {
  SKIP_WITHOUT_FAULT_HOOK();
  testing_rl::ScratchDir dir("weio");
  const Outcome whole = WriteSample(dir / "whole.root");
  ASSERT_EQ(whole.errors, 0) << whole.firstError;
  struct Case {
    const char* rule;  // before ":NAME"
    Long64_t saved;
  } cases[] = {
      {"write:0", kNotCreated},
      {"write:100000", kSomeSaved},
      {"sync:0", kEntries},   // every byte reached the file; the device failed afterwards
      {"close:0", kEntries},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    std::string path = dir / "eio.root";
    Outcome r;
    {
      IoFault fault(std::string(c.rule) + ":eio.root");
      r = WriteSample(path);
    }
    ExpectOneWriteError(r, path, EIO);
    if (c.saved == kEntries) {
      // the failure came after the last write: everything is there
      EXPECT_TRUE(r.opened);
      EXPECT_GT(r.fileWrite, 0);
      ExpectLeftAsLastSave(path, kEntries);
    } else {
      if (r.opened) {
        EXPECT_EQ(r.fileWrite, 0);
      }
      ExpectSaved(r, c.saved, path);
    }
  }
}

TEST(WriteErrors, ShortAndInterruptedWritesAreResumed) {
  SKIP_WITHOUT_FAULT_HOOK();
  testing_rl::ScratchDir dir("wshort");
  std::string path = dir / "short.root";
  Outcome r;
  {
    IoFault fault("short:7:short.root");
    r = WriteSample(path);
  }
  EXPECT_EQ(r.errors, 0) << r.firstError;
  EXPECT_FALSE(r.writeError);
  ExpectLeftAsLastSave(path, kEntries);
}

// A read error of the device is told apart from a damaged file.
TEST(ReadErrors, DeviceErrorIsNotDamage) {
  SKIP_WITHOUT_FAULT_HOOK();
  testing_rl::ScratchDir dir("reio");
  std::string path = dir / "r.root";
  ASSERT_EQ(WriteSample(path).errors, 0);
  {
    IoFault fault("read:0:r.root");
    testing_rl::CaptureDiagnostics diag;
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    EXPECT_FALSE(f);
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.joined().find("cannot read " + path + " at byte 0: Input/output error"), std::string::npos)
        << diag.joined();
    EXPECT_EQ(diag.joined().find("damaged"), std::string::npos) << diag.joined();
  }
  {
    // a byte of the first baskets, which lie just after the top directory
    IoFault fault("read:2000:r.root");
    testing_rl::CaptureDiagnostics diag;
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    ASSERT_TRUE(f) << diag.joined();
    auto* t = dynamic_cast<TTree*>(f->Get("t"));
    ASSERT_TRUE(t) << diag.joined();
    EXPECT_EQ(t->GetEntry(0), -1);
    EXPECT_NE(diag.joined().find("Input/output error"), std::string::npos) << diag.joined();
    EXPECT_EQ(diag.joined().find("damaged"), std::string::npos) << diag.joined();
  }
}

}  // namespace

// With implicit MT the baskets are written by a queue, later than serial writing
// writes them, but in the same order: a write error is reported as serially (one
// diagnostic, the same words, the same status), and the file left on disk is the
// serial one.
TEST(WriteErrors, ImplicitMTReportsAsSerial) {
  testing_rl::ScratchDir dir("wmt");
  std::filesystem::create_directory(dir / "a");
  const Outcome whole = WriteSample(dir / "a/sample.root");
  ASSERT_EQ(whole.errors, 0) << whole.firstError;
  std::string path = dir / "sample.root";
  auto run = [&](Long64_t limit, unsigned threads, std::string* bytes) {
    Outcome r = Outcome::Decode(InChild([&]() {
      setenv("SOURCE_DATE_EPOCH", "1766275200", 1);
      if (threads) ROOT::EnableImplicitMT(threads);
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return std::string("setrlimit failed");
      return WriteSample(path).Encode();
    }));
    *bytes = testing_rl::ReadFile(path);
    return r;
  };
  for (Long64_t limit : {whole.endAfterCreate + 64, whole.endBeforeClose / 3, whole.endBeforeClose / 2 + 999,
                         whole.endBeforeHist + 10}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    std::string serialBytes, mtBytes;
    Outcome serial = run(limit, 0, &serialBytes);
    ExpectOneWriteError(serial, path, EFBIG);
    for (unsigned threads : {2u, 8u}) {
      Outcome mt = run(limit, threads, &mtBytes);
      SCOPED_TRACE(std::to_string(threads) + " threads");
      EXPECT_EQ(mt.errors, serial.errors);
      EXPECT_EQ(mt.firstError, serial.firstError);
      EXPECT_EQ(mt.writeError, serial.writeError);
      EXPECT_EQ(mt.err, serial.err);
      EXPECT_EQ(mt.failedFills > 0, serial.failedFills > 0);
      EXPECT_EQ(mt.saved, serial.saved);
      EXPECT_EQ(mt.treeWrite, serial.treeWrite);
      EXPECT_EQ(mt.histWrite, serial.histWrite);
      EXPECT_EQ(mt.fileWrite, serial.fileWrite);
      EXPECT_TRUE(mtBytes == serialBytes) << "the file left on disk differs";
    }
  }
}

#include "BeamjoinTesting.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "TFile.h"
#include "TH2F.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"

namespace bjt {

// BEAMJOIN_UNDER_TEST runs the suite against another build of the program.
std::string BeamjoinPath() {
  const char* env = std::getenv("BEAMJOIN_UNDER_TEST");
  return env && *env ? env : BEAMJOIN_BIN;
}
std::string MkrunPath() { return BEAMJOIN_MKRUN_BIN; }

// A run that never ends or writes without end fails instead of stalling the suite:
// at most 120 s (status 124) and 100 MB per written file (status 153, SIGXFSZ).
Run RunBeamjoin(const std::string& dir, const std::string& args) {
  Run r;
  r.status = testing_rl::RunCommand(
      "cd '" + dir + "' && ulimit -f 204800 && exec timeout 120 '" + BeamjoinPath() + "' " + args, &r.out, &r.err);
  return r;
}

Run RunLimited(const std::string& dir, const std::string& command, long long fileSizeLimit, const std::string& env) {
  // stdout and stderr go through pipes: the limit applies to every file the program writes
  int out[2], err[2];
  Run r;
  if (pipe(out) != 0) return r;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return r;
  }
  std::string line = "cd '" + dir + "' && exec env " + env + " timeout 120 " + command;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    std::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit > 0) {
      struct rlimit rl = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        texts[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) < 0) return r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

Run RunBeamjoinLimited(const std::string& dir, const std::string& args, long long fileSizeLimit,
                       const std::string& env) {
  return RunLimited(dir, "'" + BeamjoinPath() + "' " + args, fileSizeLimit, env);
}

void MakeRun(const std::string& dir, const std::string& args) {
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + MkrunPath() + "' --dir '" + dir + "' " + args, &out, &err);
  ASSERT_EQ(rc, 0) << "beamjoin-mkrun " << args << ":\n" << out << err;
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = testing_rl::ReadFile(e.path().string());
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) v.push_back(cur);
  return v;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> v;
  for (auto& l : Lines(text))
    if (l.rfind(prefix, 0) == 0) v.push_back(l);
  return v;
}

::testing::AssertionResult SameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  if (i == actual.size() && i == expected.size()) return ::testing::AssertionSuccess();
  std::ostringstream os;
  os << "line " << i + 1 << " differs (" << actual.size() << " lines, expected " << expected.size() << ")\n";
  const size_t from = i >= 3 ? i - 3 : 0;
  for (size_t j = from; j < i + 4; ++j) {
    os << "  " << j + 1 << "  actual:   " << (j < actual.size() ? "[" + actual[j] + "]" : "(none)") << "\n";
    os << "  " << j + 1 << "  expected: " << (j < expected.size() ? "[" + expected[j] + "]" : "(none)") << "\n";
  }
  return ::testing::AssertionFailure() << os.str();
}

std::vector<std::string> StartupLines(const std::vector<std::string>& optionLines, int triggers) {
  std::vector<std::string> v = {""};
  v.insert(v.end(), optionLines.begin(), optionLines.end());
  const std::string banner = " " + std::string(54, '-');
  v.insert(v.end(), {"", "Made it this far!", "Made it a little further! ", banner,
                     " | Number of triggers found = " + std::to_string(triggers), banner});
  return v;
}

Track TrackAt(ULong64_t coarse, int index) {
  Track t;
  t.tkTime = (coarse << 12) | static_cast<ULong64_t>((index * 2654435761u + 17) & 0xfff);
  t.hTime = 0.5 * index;
  t.x = TrackX(index);
  t.y = -1.5 * index - 0.125;
  t.tx = 1e-3 * index + 1e-5;
  t.ty = -2e-3 * index - 3e-5;
  t.chi2 = 1.0 + 0.01 * index;
  return t;
}

double TrackX(int index) { return 0.25 + index; }

void WriteDut(const std::string& path, const std::vector<ULong64_t>& timestamps) {
  TFile f(path.c_str(), "recreate");
  ASSERT_TRUE(f.IsOpen()) << path;
  f.mkdir("Sarn");
  f.cd("Sarn");
  auto* t = new TTree("Clusters", "crafted triggers");
  ULong64_t ts = 0;
  Int_t trigger = 0;
  t->Branch("timestamps", &ts, "timestamps/l");
  t->Branch("trigger", &trigger, "trigger/I");
  for (size_t k = 0; k < timestamps.size(); ++k) {
    ts = timestamps[k];
    trigger = static_cast<Int_t>(k);
    t->Fill();
  }
  t->Write();
}

void WriteTracks(const std::string& path, const std::vector<Track>& tracks) {
  TFile f(path.c_str(), "recreate");
  ASSERT_TRUE(f.IsOpen()) << path;
  f.mkdir("Vellum");
  f.cd("Vellum");
  auto* t = new TTree("Tracks", "crafted tracks");
  Track r;
  Int_t nhits = 0;
  t->Branch("TkTime", &r.tkTime, "TkTime/l");
  t->Branch("TkHTime", &r.hTime, "TkHTime/D");
  t->Branch("TkX", &r.x, "TkX/D");
  t->Branch("TkY", &r.y, "TkY/D");
  t->Branch("TkTx", &r.tx, "TkTx/D");
  t->Branch("TkTy", &r.ty, "TkTy/D");
  t->Branch("TkChi2PerNdof", &r.chi2, "TkChi2PerNdof/D");
  t->Branch("TkNHits", &nhits, "TkNHits/I");
  for (size_t i = 0; i < tracks.size(); ++i) {
    r = tracks[i];
    nhits = static_cast<Int_t>(i % 7);
    t->Fill();
  }
  t->Write();
}

void WriteEmptyNoise(const std::string& path) {
  TFile f(path.c_str(), "recreate");
  ASSERT_TRUE(f.IsOpen()) << path;
  f.mkdir("Sarn");
  f.cd("Sarn");
  auto* h = new TH2F("CMSData_vs_channel", "empty", 512, 0, 512, 4, -200, 200);
  h->Write();
}

void WriteInputs(const std::string& dir, const std::vector<ULong64_t>& timestamps, const std::vector<Track>& tracks) {
  WriteDut(dir + "/dut.root", timestamps);
  WriteTracks(dir + "/tp3.root", tracks);
  WriteEmptyNoise(dir + "/noise.root");
}

std::vector<JoinEntry> ReadJoin(const std::string& path, std::string* error) {
  std::vector<JoinEntry> v;
  testing_rl::CaptureDiagnostics quiet;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f || !f->IsOpen()) {
    *error = "cannot open " + path + ": " + quiet.joined();
    return v;
  }
  TTree* t = nullptr;
  f->GetObject("Clusters", t);
  if (!t) {
    *error = path + " has no tree Clusters";
    return v;
  }
  JoinEntry e;
  std::vector<double>*x = nullptr, *y = nullptr, *tx = nullptr, *ty = nullptr, *chi2 = nullptr;
  int bound = 0;
  bound += t->SetBranchAddress("timestamps", &e.timestamps) >= 0;
  bound += t->SetBranchAddress("n_tp3_tracks", &e.n) >= 0;
  bound += t->SetBranchAddress("vec_trk_x", &x) >= 0;
  bound += t->SetBranchAddress("vec_trk_y", &y) >= 0;
  bound += t->SetBranchAddress("vec_trk_tx", &tx) >= 0;
  bound += t->SetBranchAddress("vec_trk_ty", &ty) >= 0;
  bound += t->SetBranchAddress("vec_trk_chi2ndf", &chi2) >= 0;
  bound += t->SetBranchAddress("dtime", &e.dtime) >= 0;
  if (t->GetBranch("trigger")) bound += t->SetBranchAddress("trigger", &e.trigger) >= 0 ? 0 : -100;
  if (bound != 8) {
    *error = "output branches missing or of another type: " + quiet.joined();
    return v;
  }
  for (Long64_t k = 0; k < t->GetEntries(); ++k) {
    if (t->GetEntry(k) <= 0) {
      *error = "read of output entry " + std::to_string(k) + " failed: " + quiet.joined();
      return {};
    }
    e.x = *x;
    e.y = *y;
    e.tx = *tx;
    e.ty = *ty;
    e.chi2 = *chi2;
    v.push_back(e);
  }
  return v;
}

std::vector<std::string> KeyNames(const std::string& path) {
  std::vector<std::string> names;
  testing_rl::CaptureDiagnostics quiet;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f || !f->IsOpen() || !f->GetListOfKeys()) return names;
  for (TObject* o : *f->GetListOfKeys()) names.push_back(o->GetName());
  return names;
}

}  // namespace bjt

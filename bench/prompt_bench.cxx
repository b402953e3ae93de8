// rootlite-prompt-bench: the C++ prompt's start-up, the speed of a loop typed
// at it, and its idle memory.
//
//   rootlite-prompt-bench --data DIR --bin BINDIR [--entries N] [--check]
//
//   start-up  `.L stripview.so` piped into `rootlite -l`, start to exit (best of 5)
//   loop      a loop typed at the prompt reading every entry of an N-entry
//             tree and summing a branch, timed inside the session, against the
//             same loop compiled into this program (-O2); best of 3 each;
//             also the same input timed with its compilation
//   idle RSS  resident memory of a prompt with stripview loaded, waiting for input
// --check: 10^4 entries, the two sums must agree.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TFile.h"
#include "TTree.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The loop, as typed at the prompt and as compiled here: the same text.
#define SUM_LOOP                                                    \
  TFile f(path, "READ");                                            \
  TTree* t = nullptr;                                               \
  f.GetObject("T", t);                                              \
  Double_t x = 0;                                                   \
  t->SetBranchAddress("x", &x);                                     \
  Double_t sum = 0;                                                 \
  Long64_t n = t->GetEntries();                                     \
  for (Long64_t i = 0; i < n; ++i) {                                \
    t->GetEntry(i);                                                 \
    sum += x;                                                       \
  }
#define STRINGIFY2(...) #__VA_ARGS__
#define STRINGIFY(...) STRINGIFY2(__VA_ARGS__)

double CompiledSum(const char* path) {
  SUM_LOOP
  return sum;
}

void MakeTree(const std::string& path, long long entries) {
  TFile f(path.c_str(), "RECREATE");
  auto* t = new TTree("T", "bench");
  Double_t x = 0;
  Int_t k = 0;
  t->Branch("x", &x, "x/D");
  t->Branch("k", &k, "k/I");
  for (long long i = 0; i < entries; ++i) {
    x = 0.5 * static_cast<double>(i % 1000);
    k = static_cast<Int_t>(i);
    t->Fill();
  }
  t->Write();
}

// Runs a shell command, returning its standard output.
std::string Run(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Resident memory (kB) of a prompt that has loaded stripview and waits.
long IdleRssKb(const std::string& prompt) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(prompt.c_str(), prompt.c_str(), "-l", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const char* script = ".L stripview.so\nprintf(\"ready\\n\");\n";
  if (write(in[1], script, std::strlen(script)) < 0) return -1;
  std::string seen;
  char buf[256];
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (seen.find("ready") == std::string::npos && Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, n);
  }
  usleep(200 * 1000);
  long rss = -1;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
  close(in[1]);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return rss;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "scratch/bench", bin = "build/bin";
  long long entries = 1000000;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--bin" && i + 1 < argc) bin = argv[++i];
    else if (a == "--entries" && i + 1 < argc) entries = std::atoll(argv[++i]);
    else if (a == "--check") check = true;
    else {
      std::fprintf(stderr, "usage: rootlite-prompt-bench [--data DIR] [--bin BINDIR] [--entries N] [--check]\n");
      return 2;
    }
  }
  if (check) entries = 10000;
  fs::create_directories(data);
  std::string tree = fs::absolute(data + "/prompt-" + std::to_string(entries) + ".root").string();
  if (!fs::exists(tree)) MakeTree(tree, entries);
  std::string prompt = fs::absolute(bin + "/rootlite").string();
  int failures = 0;

  // the loop, compiled
  double best = 1e30, compiledSum = 0;
  for (int r = 0; r < (check ? 1 : 3); ++r) {
    auto t0 = Clock::now();
    compiledSum = CompiledSum(tree.c_str());
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  double compiled = best;

  // the loop, typed at the prompt and timed there
  // one input, so that the time is the loop's, not the compiler's; the
  // compilation of that input is timed apart
  std::string script = "const char* path = \"" + tree + "\";\n"
                       "auto c0 = std::chrono::steady_clock::now();\n"
                       "auto t0 = std::chrono::steady_clock::now(); " STRINGIFY(SUM_LOOP)
                       " double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();\n"
                       "printf(\"sum %.17g\\nseconds %.6f\\nwith compilation %.6f\\n\", sum, seconds, "
                       "std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count());\n";
  std::string scriptFile = fs::absolute(data + "/prompt-loop.C").string();
  {
    std::ofstream(scriptFile) << "#include <chrono>\n" << script;
  }
  best = 1e30;
  double promptSum = 0, withCompilation = 1e30;
  for (int r = 0; r < (check ? 1 : 3); ++r) {
    int st = 0;
    std::string out = Run("'" + prompt + "' -l -b < '" + scriptFile + "'", &st);
    double s = -1;
    const char* p = std::strstr(out.c_str(), "seconds ");
    const char* q = std::strstr(out.c_str(), "sum ");
    if (st != 0 || !p || !q) {
      std::fprintf(stderr, "prompt loop failed (status %d):\n%s\n", st, out.c_str());
      ++failures;
      break;
    }
    s = std::atof(p + 8);
    promptSum = std::atof(q + 4);
    if (const char* w = std::strstr(out.c_str(), "with compilation "))
      withCompilation = std::min(withCompilation, std::atof(w + 17));
    best = std::min(best, s);
  }
  double typed = best;
  if (promptSum != compiledSum) {
    std::fprintf(stderr, "sums differ: prompt %.17g, compiled %.17g\n", promptSum, compiledSum);
    ++failures;
  }

  // start-up with stripview loaded, to exit
  best = 1e30;
  for (int r = 0; r < (check ? 1 : 5); ++r) {
    auto t0 = Clock::now();
    int st = 0;
    Run("printf '.L stripview.so\\n' | '" + prompt + "' -l -b", &st);
    if (st != 0) {
      std::fprintf(stderr, "prompt start-up failed (status %d)\n", st);
      ++failures;
      break;
    }
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  double startup = best;
  long rss = IdleRssKb(prompt);

  std::printf("| what | measured | against | ratio | goal |\n|---|---:|---:|---:|---:|\n");
  std::printf("| start-up with stripview loaded (s) | %.3f | | | 1.5 s |\n", startup);
  std::printf("| loop summing a branch over %lld entries (s) | %.3f | %.3f compiled -O2 | %.2f | 1.3 |\n", entries,
              typed, compiled, typed / compiled);
  std::printf("| the loop input including its compilation (s) | %.3f | %.3f compiled -O2 | %.2f | |\n",
              withCompilation, compiled, withCompilation / compiled);
  std::printf("| idle resident memory, stripview loaded (MB) | %.1f | | | |\n", rss / 1024.0);
  return failures ? 1 : 0;
}

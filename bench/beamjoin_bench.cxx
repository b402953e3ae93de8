// beamjoin-bench: how close reading, writing and beamjoin come to the bare codecs.
//
//   beamjoin-bench --data DIR --bin BINDIR [--sizes small,medium,large] [--check]
//
// Datasets DIR/<size>/ are made with beamjoin-mkrun once and reused. Every
// figure is a ratio to a limit measured in the same run on the same bytes, so
// that machine noise cancels:
//   read   GetEntry over the track tree       vs  reading + decompressing its baskets with the bare codec
//   write  a track tree at setting 1           vs  bare libdeflate level 1 on the same basket bytes
//   join   beamjoin end to end                 vs  the decompression limits of its inputs + compression of its output
// with beamjoin's passes timed from its console lines, time per trigger at
// each size, and beamjoin's peak resident memory.
// Implicit MT: the zlib read, the zlib-1 write and beamjoin again at each of
// --threads (default 2,4,8) against the same one-core limits, with the speed-up
// over one thread (the rows above: implicit MT off, beamjoin at ROOT_MAX_THREADS=1).
// --check: the smallest dataset only, checking entry counts and the offset found.

#include <libdeflate.h>
#include <lz4.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunTruth.h"
#include "TBranch.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "TTree.h"
#include "bytes/Buffer.h"
#include "compression/Compression.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU time of the calling thread: with implicit MT, the part of the work the pool cannot take.
double ThreadCPU() {
  struct rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

struct Size {
  std::string name;
  long long triggers;
};

// Tracks per trigger: 1.2 from the trigger, 0.3 unrelated.
const std::vector<Size> kSizes = {{"small", 66700}, {"medium", 667000}, {"large", 6670000}};

std::map<std::string, std::string> ReadTruth(const std::string& path) {
  beamjoin::RunTruth truth;
  std::string error;
  if (!beamjoin::ReadRunTruth(path, truth, error)) std::fprintf(stderr, "beamjoin_bench: truth file %s\n", error.c_str());
  return truth.values;
}

int Run(const std::string& cmd) {
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

bool MakeDataset(const std::string& bin, const std::string& dir, long long triggers, int compression) {
  if (fs::exists(dir + "/truth.txt")) return true;
  fs::create_directories(dir);
  std::string cmd = bin + "/beamjoin-mkrun --dir " + dir + " --seed 11 --triggers " + std::to_string(triggers) +
                    " --track-rate 1.2 --noise-tracks 0.3 --offset 301 --jitter 1 --compression " +
                    std::to_string(compression) + " > /dev/null";
  std::fprintf(stderr, "making %s (%lld triggers)\n", dir.c_str(), triggers);
  return Run(cmd) == 0;
}

// Every basket of every branch of a tree: where it is and how long.
struct BasketRef {
  int64_t seek;
  int32_t nbytes;
};
std::vector<BasketRef> Baskets(TTree* t) {
  std::vector<BasketRef> v;
  std::function<void(TObjArray*)> walk = [&](TObjArray* bs) {
    for (TObject* o : *bs) {
      auto* b = static_cast<TBranch*>(o);
      for (int i = 0; i < b->GetWriteBasket(); ++i) v.push_back({b->GetBasketSeek()[i], b->GetBasketBytes()[i]});
      walk(b->GetListOfBranches());
    }
  };
  walk(t->GetListOfBranches());
  return v;
}

// Reads a record (key header and payload) from f; false when it is not all there.
bool ReadRecord(FILE* f, const BasketRef& b, std::vector<uint8_t>& rec) {
  rec.resize(b.nbytes);
  return fseeko(f, b.seek, SEEK_SET) == 0 && std::fread(rec.data(), 1, rec.size(), f) == rec.size();
}

// The payload of a record, sized as its key declares: copied when stored raw,
// otherwise each compressed block decompressed with the bare codec.
struct BareCodecs {
  libdeflate_decompressor* zd = libdeflate_alloc_decompressor();
  ZSTD_DCtx* zs = ZSTD_createDCtx();
  ~BareCodecs() {
    libdeflate_free_decompressor(zd);
    ZSTD_freeDCtx(zs);
  }
  void Payload(const std::vector<uint8_t>& rec, std::vector<uint8_t>& out) {
    int32_t objlen = rootlite::LoadBE<int32_t>(rec.data() + 6);
    int16_t keylen = rootlite::LoadBE<int16_t>(rec.data() + 14);
    out.resize(static_cast<size_t>(objlen));
    if (objlen == static_cast<int32_t>(rec.size()) - keylen) {
      std::memcpy(out.data(), rec.data() + keylen, out.size());
      return;
    }
    using rootlite::zip::Algorithm;
    size_t pos = keylen, o = 0;
    while (pos + rootlite::zip::kBlockHeaderSize <= rec.size() && o < out.size()) {
      rootlite::zip::BlockHeader bh = rootlite::zip::ReadBlockHeader(rec.data() + pos, rec.size() - pos, pos);
      const uint8_t* data = rec.data() + pos + rootlite::zip::kBlockHeaderSize;
      size_t c = bh.compressedSize, u = bh.uncompressedSize;
      size_t got = 0;
      if (bh.algorithm == Algorithm::kZLIB)
        libdeflate_zlib_decompress(zd, data, c, out.data() + o, u, &got);
      else if (bh.algorithm == Algorithm::kLZ4)
        LZ4_decompress_safe(reinterpret_cast<const char*>(data + rootlite::zip::kLZ4ChecksumSize),
                            reinterpret_cast<char*>(out.data() + o),
                            static_cast<int>(c - rootlite::zip::kLZ4ChecksumSize), static_cast<int>(u));
      else if (bh.algorithm == Algorithm::kZSTD)
        ZSTD_decompressDCtx(zs, out.data() + o, u, data, c);
      pos += bh.totalSize();
      o += u;
    }
  }
};

// The limit for reading: read every record and decompress its blocks with the
// bare codec. Returns seconds; `raw` gets the uncompressed bytes.
double BareDecompress(const std::string& file, const std::vector<BasketRef>& baskets, double& raw) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return 0;
  BareCodecs codecs;
  std::vector<uint8_t> rec, out;
  raw = 0;
  auto t0 = Clock::now();
  for (const auto& b : baskets) {
    if (!ReadRecord(f, b, rec)) break;
    codecs.Payload(rec, out);
    raw += static_cast<double>(out.size());
  }
  double s = Seconds(t0, Clock::now());
  std::fclose(f);
  return s;
}

// Every key of a directory that holds no tree (trees are counted by their baskets).
std::vector<BasketRef> Keys(TDirectory* d) {
  std::vector<BasketRef> v;
  for (TObject* o : *d->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    if (std::strcmp(k->GetClassName(), "TTree") != 0) v.push_back({k->GetSeekKey(), k->GetNbytes()});
  }
  return v;
}

// The limit for writing records: libdeflate level 1 on their uncompressed payloads
// (recovered first, untimed). Returns seconds.
double BareCompress(const std::string& file, const std::vector<BasketRef>& records) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return 0;
  BareCodecs codecs;
  std::vector<uint8_t> rec;
  std::vector<std::vector<uint8_t>> payloads;
  for (const auto& b : records) {
    if (!ReadRecord(f, b, rec)) break;
    payloads.emplace_back();
    codecs.Payload(rec, payloads.back());
  }
  std::fclose(f);
  libdeflate_compressor* zc = libdeflate_alloc_compressor(1);
  std::vector<uint8_t> z;
  auto c0 = Clock::now();
  for (auto& p : payloads) {
    if (z.size() < p.size() + 1024) z.resize(p.size() + 1024);
    libdeflate_zlib_compress(zc, p.data(), p.size(), z.data(), z.size());
  }
  double s = Seconds(c0, Clock::now());
  libdeflate_free_compressor(zc);
  return s;
}

struct ReadResult {
  double seconds = 0, limit = 0, entries = 0, mbytes = 0, mainCPU = 0;
};

ReadResult BenchRead(const std::string& file) {
  ReadResult r;
  TFile f(file.c_str());
  TTree* t = nullptr;
  f.GetObject("Vellum/Tracks", t);
  if (!t) return r;
  ULong64_t tt;
  Double_t a, x, y, tx, ty, c;
  Int_t nh;
  t->SetBranchAddress("TkTime", &tt);
  t->SetBranchAddress("TkHTime", &a);
  t->SetBranchAddress("TkX", &x);
  t->SetBranchAddress("TkY", &y);
  t->SetBranchAddress("TkTx", &tx);
  t->SetBranchAddress("TkTy", &ty);
  t->SetBranchAddress("TkChi2PerNdof", &c);
  t->SetBranchAddress("TkNHits", &nh);
  Long64_t n = t->GetEntries();
  // the limit first, so that both runs find the file in the page cache
  double raw = 0;
  auto baskets = Baskets(t);
  BareDecompress(file, baskets, raw);
  r.limit = BareDecompress(file, baskets, raw);
  auto t0 = Clock::now();
  double c0 = ThreadCPU();
  double sum = 0;
  for (Long64_t i = 0; i < n; ++i) {
    t->GetEntry(i, 0);
    sum += x;
  }
  r.seconds = Seconds(t0, Clock::now());
  r.mainCPU = ThreadCPU() - c0;
  if (sum == 1e300) std::printf("!");
  r.entries = static_cast<double>(n);
  r.mbytes = raw / 1e6;
  return r;
}

struct WriteResult {
  double seconds = 0, limit = 0, mbytes = 0, mainCPU = 0;
};

// A track tree of n entries at setting 1, against libdeflate level 1 on the
// same branch bytes cut into basket-sized pieces.
WriteResult BenchWrite(const std::string& file, long long n) {
  WriteResult r;
  std::vector<std::vector<uint8_t>> columns(8);
  auto gen = [](long long i, ULong64_t& tt, Double_t* d, Int_t& nh) {
    tt = (1000000ULL + static_cast<ULong64_t>(i) * 7) << 12 | ((static_cast<ULong64_t>(i) * 2654435761u) & 4095);
    d[0] = static_cast<double>(tt) * 1.5e-3;
    d[1] = static_cast<double>(i % 1400) * 0.01 - 7;
    d[2] = static_cast<double>(i % 1300) * 0.01 - 7;
    d[3] = static_cast<double>(i) * 1e-9;
    d[4] = static_cast<double>(i) * 2e-9;
    d[5] = static_cast<double>(i % 300) * 0.01;
    nh = 6 + static_cast<Int_t>(i % 3);
  };
  {
    auto t0 = Clock::now();
    double c0 = ThreadCPU();
    TFile f(file.c_str(), "recreate", "", 1);
    auto* t = new TTree("Tracks", "");
    ULong64_t tt;
    Double_t d[6];
    Int_t nh;
    t->Branch("TkTime", &tt, "TkTime/l");
    const char* names[6] = {"TkHTime", "TkX", "TkY", "TkTx", "TkTy", "TkChi2PerNdof"};
    for (int k = 0; k < 6; ++k) t->Branch(names[k], &d[k], (std::string(names[k]) + "/D").c_str());
    t->Branch("TkNHits", &nh, "TkNHits/I");
    for (long long i = 0; i < n; ++i) {
      gen(i, tt, d, nh);
      t->Fill();
    }
    t->Write();
    f.Close();
    r.seconds = Seconds(t0, Clock::now());
    r.mainCPU = ThreadCPU() - c0;
  }
  // the same bytes, big-endian per branch, compressed in 32000-byte pieces
  for (long long i = 0; i < n; ++i) {
    ULong64_t tt;
    Double_t d[6];
    Int_t nh;
    gen(i, tt, d, nh);
    uint8_t b[8];
    rootlite::StoreBE<uint64_t>(b, tt);
    columns[0].insert(columns[0].end(), b, b + 8);
    for (int k = 0; k < 6; ++k) {
      rootlite::StoreBE<double>(b, d[k]);
      columns[k + 1].insert(columns[k + 1].end(), b, b + 8);
    }
    rootlite::StoreBE<int32_t>(b, nh);
    columns[7].insert(columns[7].end(), b, b + 4);
  }
  libdeflate_compressor* zc = libdeflate_alloc_compressor(1);
  std::vector<uint8_t> out(64000);
  double raw = 0;
  auto t0 = Clock::now();
  for (auto& col : columns) {
    for (size_t p = 0; p < col.size(); p += 31900) {
      size_t len = std::min<size_t>(31900, col.size() - p);
      libdeflate_zlib_compress(zc, col.data() + p, len, out.data(), out.size());
      raw += len;
    }
  }
  r.limit = Seconds(t0, Clock::now());
  libdeflate_free_compressor(zc);
  r.mbytes = raw / 1e6;
  return r;
}

struct JoinResult {
  double total = 0, setup = 0, calib = 0, match = 0, tail = 0, limit = 0;
  long peakKB = 0;
  std::string offset;
  long long triggers = 0;
  int status = -1;
};

// Runs beamjoin, timing its passes from the moments its console lines arrive.
JoinResult BenchJoin(const std::string& bin, const std::string& dir, int threads) {
  JoinResult r;
  std::string maxThreads = std::to_string(threads);
  std::string out = dir + "/joined.root";
  int pipefd[2];
  if (pipe(pipefd) != 0) return r;
  // The child's peak resident memory (ru_maxrss) includes what it had between fork and
  // exec: hand the memory this process freed back first, so that only beamjoin's counts.
  malloc_trim(0);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    setenv("ROOT_MAX_THREADS", maxThreads.c_str(), 1);
    std::string b = bin + "/beamjoin";
    execl(b.c_str(), b.c_str(), "-i", (dir + "/dut.root").c_str(), "-t", (dir + "/tp3.root").c_str(), "-n",
          (dir + "/noise.root").c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipefd[1]);
  FILE* in = fdopen(pipefd[0], "r");
  char line[512];
  int processing = 0;
  double tCalib = 0, tOffset = 0, tMatch = 0, tLast = 0;
  int dashes = 0;
  while (std::fgets(line, sizeof line, in)) {
    double now = Seconds(t0, Clock::now());
    std::string s(line);
    if (s.rfind("processing 0 ", 0) == 0) {
      if (++processing == 1) tCalib = now;
      else tMatch = now;
    }
    if (s.rfind("-----------------------------------------------", 0) == 0 && ++dashes == 1) tOffset = now;
    if (s.rfind("Resetting time offset to ", 0) == 0) {
      r.offset = s.substr(25);
      while (!r.offset.empty() && (r.offset.back() == '\n' || r.offset.back() == ' ')) r.offset.pop_back();
    }
    tLast = now;
  }
  std::fclose(in);
  int st = 0;
  struct rusage ru;
  wait4(pid, &st, 0, &ru);
  r.total = Seconds(t0, Clock::now());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.peakKB = ru.ru_maxrss;
  r.setup = tCalib;
  r.calib = tOffset - tCalib;
  r.match = tLast - tMatch;
  r.tail = r.total - tLast;
  // limits: decompress the inputs' baskets and the noise histogram, compress the
  // output's baskets and histograms
  double limit = 0, raw = 0;
  for (const char* name : {"dut.root", "tp3.root"}) {
    TFile f((dir + "/" + name).c_str());
    TTree* t = nullptr;
    f.GetObject(std::string(name) == "dut.root" ? "Sarn/Clusters" : "Vellum/Tracks", t);
    if (t) {
      r.triggers = std::string(name) == "dut.root" ? t->GetEntries() : r.triggers;
      limit += BareDecompress(dir + "/" + name, Baskets(t), raw);
    }
  }
  {
    TFile f((dir + "/noise.root").c_str());
    if (auto* d = f.GetDirectory("Sarn")) limit += BareDecompress(dir + "/noise.root", Keys(d), raw);
  }
  {
    TFile f(out.c_str());
    TTree* t = nullptr;
    f.GetObject("Clusters", t);
    if (t) limit += BareCompress(out, Baskets(t));
    limit += BareCompress(out, Keys(&f));
  }
  r.limit = limit;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "scratch/bench", bin = "build/bin";
  std::vector<std::string> sizes = {"small", "medium", "large"};
  bool check = false;
  std::vector<int> threads = {2, 4, 8};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) {
      threads.clear();
      std::stringstream ss(argv[++i]);
      std::string s;
      while (std::getline(ss, s, ',')) threads.push_back(std::atoi(s.c_str()));
      continue;
    }
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--bin" && i + 1 < argc) bin = argv[++i];
    else if (a == "--check") check = true;
    else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::stringstream ss(argv[++i]);
      std::string s;
      while (std::getline(ss, s, ',')) sizes.push_back(s);
    } else {
      std::fprintf(stderr, "usage: beamjoin-bench [--data DIR] [--bin BINDIR] [--sizes small,medium,large] [--threads 2,4,8] [--check]\n");
      return 2;
    }
  }
  if (check) {
    sizes = {"check"};
    threads = {2};
  }
  ROOT::DisableImplicitMT();
  std::vector<Size> todo;
  for (auto& s : sizes) {
    if (s == "check") todo.push_back({"check", 7000});
    for (auto& k : kSizes)
      if (k.name == s) todo.push_back(k);
  }
  int failures = 0;
  std::printf("%-8s %-6s %10s %10s %10s %8s\n", "size", "what", "seconds", "limit s", "ratio", "MB/s");
  std::map<std::string, JoinResult> joins;
  for (auto& s : todo) {
    std::string dir = data + "/" + s.name;
    if (!MakeDataset(bin, dir, s.triggers, 1)) {
      std::fprintf(stderr, "cannot make %s\n", dir.c_str());
      return 1;
    }
    auto truth = ReadTruth(dir + "/truth.txt");
    if (check) {
      // the datasets are what they claim to be, and beamjoin finds the offset
      TFile d((dir + "/dut.root").c_str()), t((dir + "/tp3.root").c_str());
      TTree *c = nullptr, *tr = nullptr;
      d.GetObject("Sarn/Clusters", c);
      t.GetObject("Vellum/Tracks", tr);
      bool ok = c && tr && std::to_string(c->GetEntries()) == truth["triggers"] &&
                std::to_string(tr->GetEntries()) == truth["tracks"];
      std::printf("check    entries %s\n", ok ? "ok" : "WRONG");
      failures += !ok;
    }
    ReadResult rd = BenchRead(dir + "/tp3.root");
    std::printf("%-8s %-6s %10.3f %10.3f %10.2f %8.0f   (%.3g entries/s)\n", s.name.c_str(), "read", rd.seconds, rd.limit,
                rd.seconds / rd.limit, rd.mbytes / rd.seconds, rd.entries / rd.seconds);
    if (s.name != "check") {
      for (int comp : {404, 505}) {
        std::string cdir = dir + "-" + std::to_string(comp);
        if (!MakeDataset(bin, cdir, std::min<long long>(s.triggers, 667000), comp)) continue;
        ReadResult rc = BenchRead(cdir + "/tp3.root");
        std::printf("%-8s %-6s %10.3f %10.3f %10.2f %8.0f   (setting %d)\n", s.name.c_str(), "read", rc.seconds, rc.limit,
                    rc.seconds / rc.limit, rc.mbytes / rc.seconds, comp);
      }
    }
    WriteResult wr = BenchWrite(dir + "/write.root", static_cast<long long>(rd.entries));
    std::printf("%-8s %-6s %10.3f %10.3f %10.2f %8.0f\n", s.name.c_str(), "write", wr.seconds, wr.limit,
                wr.seconds / wr.limit, wr.mbytes / wr.seconds);
    fs::remove(dir + "/write.root");
    JoinResult j = BenchJoin(bin, dir, 1);
    joins[s.name] = j;
    std::printf("%-8s %-6s %10.3f %10.3f %10.2f   status %d, offset %s (true %s), peak %ld MB\n", s.name.c_str(), "join",
                j.total, j.limit, j.total / j.limit, j.status, j.offset.c_str(), truth["offset"].c_str(),
                j.peakKB / 1024);
    std::printf("%-8s %-6s set-up %.3f s, calibration %.3f s, matching %.3f s, noise fit + save %.3f s; %.3g us per trigger\n",
                s.name.c_str(), "passes", j.setup, j.calib, j.match, j.tail, 1e6 * j.total / std::max<long long>(j.triggers, 1));
    if (check) {
      // the generator's offset is odd, so the calibration finds it exactly
      bool ok = j.status == 0 && j.offset == truth["offset"];
      std::printf("check    offset %s\n", ok ? "ok" : "WRONG");
      failures += !ok;
    }
    for (int n : threads) {
      ROOT::EnableImplicitMT(static_cast<UInt_t>(n));
      int pool = static_cast<int>(ROOT::GetThreadPoolSize());
      ReadResult rm = BenchRead(dir + "/tp3.root");
      WriteResult wm = BenchWrite(dir + "/write.root", static_cast<long long>(rd.entries));
      fs::remove(dir + "/write.root");
      ROOT::DisableImplicitMT();
      JoinResult jm = BenchJoin(bin, dir, n);
      std::printf("%-8s mt %d: read %.3f s (%.2f x limit, %.2f x faster; own thread %.3f s CPU, serial %.3f s), "
                  "write %.3f s (%.2f x limit, %.2f x faster; own thread %.3f s CPU, serial %.3f s), "
                  "join %.3f s (%.2f x limit, %.2f x faster, status %d, peak %ld MB)\n",
                  s.name.c_str(), pool, rm.seconds, rm.seconds / rd.limit, rd.seconds / rm.seconds, rm.mainCPU,
                  rd.mainCPU, wm.seconds, wm.seconds / wr.limit, wr.seconds / wm.seconds, wm.mainCPU, wr.mainCPU,
                  jm.total, jm.total / j.limit, j.total / jm.total, jm.status, jm.peakKB / 1024);
      if (check) {
        bool ok = jm.status == 0 && jm.offset == j.offset;
        std::printf("check    offset with %d threads %s\n", pool, ok ? "ok" : "WRONG");
        failures += !ok;
      }
    }
  }
  if (joins.size() > 1) {
    std::printf("\ntime per trigger:");
    for (auto& [n, j] : joins) std::printf("  %s %.3g us", n.c_str(), 1e6 * j.match / std::max<long long>(j.triggers, 1));
    std::printf("  (matching pass)\n");
  }
  return failures ? 1 : 0;
}

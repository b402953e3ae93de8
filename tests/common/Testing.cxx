#include "Testing.h"

#include "TError.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_rl {

std::string FixturesDir() {
  const char* env = std::getenv("ROOTLITE_FIXTURES");
  return env && *env ? env : ROOTLITE_FIXTURES_DEFAULT;
}

std::string FixtureFile(const std::string& name) {
  fs::path p = fs::path(FixturesDir()) / "rootfiles" / name;
  return fs::exists(p) ? p.string() : std::string();
}

std::vector<std::string> FixtureRootFiles() {
  std::vector<std::string> out;
  fs::path dir = fs::path(FixturesDir()) / "rootfiles";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".root") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string RootdumpPath() {
  const char* env = std::getenv("ROOTDUMP");
  std::string p = env && *env ? env : ROOTDUMP_DEFAULT;
  return fs::exists(p) ? p : std::string();
}

std::string SourceDir() { return ROOTLITE_SOURCE_DIR; }
std::string BinaryDir() { return ROOTLITE_BINARY_DIR; }

ScratchDir::ScratchDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  fs::path base = fs::current_path() / "scratch";
  fs::create_directories(base);
  path_ = (base / (tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++))).string();
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!std::getenv("ROOTLITE_KEEP_SCRATCH")) fs::remove_all(path_, ec);
}

const std::vector<std::string>& CaptureDiagnostics::messages() const {
  const auto& all = capture_.Diagnostics();
  for (size_t i = formatted_.size(); i < all.size(); ++i) {
    const auto& d = all[i];
    std::string kind = d.level >= kError ? "Error" : d.level >= kWarning ? "Warning" : "Info";
    formatted_.push_back(kind + " in <" + d.location + ">: " + d.message);
  }
  return formatted_;
}
std::string CaptureDiagnostics::joined() const {
  std::string s;
  for (auto& m : messages()) s += m + "\n";
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunCommand(const std::string& cmd, std::string* out, std::string* err) {
  char outName[] = "/tmp/rl-out-XXXXXX";
  char errName[] = "/tmp/rl-err-XXXXXX";
  int fo = mkstemp(outName), fe = mkstemp(errName);
  close(fo);
  close(fe);
  std::string full = "(" + cmd + ") >" + outName + " 2>" + errName;
  int st = std::system(full.c_str());
  if (out) *out = ReadFile(outName);
  if (err) *err = ReadFile(errName);
  unlink(outName);
  unlink(errName);
  if (st == -1) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

SmallTmpfs::SmallTmpfs(const std::string& dir, long long bytes) : dir_(dir) {
  fs::create_directories(dir);
  std::string opts = "size=" + std::to_string(bytes);
  mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) == 0;
  if (!mounted_) why_ = std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

}  // namespace testing_rl

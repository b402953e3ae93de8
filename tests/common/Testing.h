// Helpers shared by the tests: fixture paths, scratch folders, captured diagnostics.
#ifndef ROOTLITE_TESTS_TESTING_H
#define ROOTLITE_TESTS_TESTING_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TError.h"

namespace testing_rl {

// Whether this build runs under AddressSanitizer (slow: tests that only compare contents skip there).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Folder of the real ROOT files ($ROOTLITE_FIXTURES, default ../shared/fixtures).
std::string FixturesDir();
// Path of fixtures/rootfiles/NAME; empty when the fixtures are absent.
std::string FixtureFile(const std::string& name);
// All *.root files in fixtures/rootfiles, sorted; empty when absent.
std::vector<std::string> FixtureRootFiles();
// The independent reader (shared/tools/rootdump/rootdump); empty when absent.
std::string RootdumpPath();
std::string SourceDir();
std::string BinaryDir();

// A fresh folder under the test's working directory, removed at destruction.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Collects ROOT-style diagnostics while alive instead of printing them.
class CaptureDiagnostics {
 public:
  // "<Kind> in <location>: message", in order
  const std::vector<std::string>& messages() const;
  std::string joined() const;

 private:
  rootlite::ScopedDiagnostics capture_;
  mutable std::vector<std::string> formatted_;
};

// A tmpfs of `bytes` mounted at `dir` (created if missing) while alive, for a real
// full disk; mounting needs root, so tests skip with why() when mounted() is false.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& dir, long long bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string dir_, why_;
  bool mounted_ = false;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Runs a shell command; returns its exit status and fills out/err when given.
int RunCommand(const std::string& cmd, std::string* out = nullptr, std::string* err = nullptr);

}  // namespace testing_rl

#define SKIP_WITHOUT_FIXTURES()                                                        \
  do {                                                                                  \
    if (testing_rl::FixtureRootFiles().empty())                                         \
      GTEST_SKIP() << "ROOT fixtures not found at " << testing_rl::FixturesDir()        \
                   << " (set ROOTLITE_FIXTURES)";                                       \
  } while (0)

#endif

// ROutputFile: the checks before writing, and a file written under a partial name that
// replaces its destination only once complete, with the lock that keeps a second writer out.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ROutputFile.h"
#include "TFile.h"
#include "TH1F.h"
#include "Testing.h"

namespace fs = std::filesystem;
using rootlite::ROutputFile;

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// A process id that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// A small file with one histogram, written through `f` (which it closes and deletes).
void FillAndClose(TFile* f) {
  auto* h = new TH1F("h", "a histogram", 10, 0, 10);
  for (int i = 0; i < 100; ++i) h->Fill(i % 10);
  h->Write();
  f->Close();
  delete f;
}

TEST(OutputFile, InputsAndOutputsThatAreRefused) {
  testing_rl::ScratchDir dir("outputfile");
  const std::string file = dir / "a.root", other = dir / "b.root", fifo = dir / "fifo";
  testing_rl::WriteFile(file, "a");
  testing_rl::WriteFile(other, "b");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  fs::create_symlink("a.root", dir / "link.root");
  fs::create_symlink("fifo", dir / "fifolink");
  fs::create_symlink("absent.root", dir / "dangling.root");
  fs::create_hard_link(file, dir / "hard.root");
  fs::create_directory(dir / "sub");
  fs::create_directory_symlink(".", dir / "same");

  struct Case {
    std::string path, input, output;  // the problems expected (empty: none)
  } cases[] = {
      {file, "", ""},
      {dir / "absent.root", "", ""},
      {dir / "dangling.root", "", ""},
      {fifo, "is a FIFO, not a regular file", "exists and is a FIFO, not a regular file"},
      {dir / "fifolink", "is a FIFO, not a regular file", "exists and is a FIFO, not a regular file"},
      {dir / "sub", "is a directory, not a regular file", "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ROutputFile::InputProblem(c.path), c.input);
    EXPECT_EQ(ROutputFile::OutputProblem(c.path, {other}), c.output);
  }
  // the same file by another name: a symlink, a hard link, a path through a linked folder
  for (const std::string& same : {file, dir / "link.root", dir / "hard.root", dir / "same/same/a.root"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(ROutputFile::OutputProblem(same, {other, file}), "is also one of the input files");
  }
  EXPECT_EQ(ROutputFile::OutputProblem(file, {other, dir / "absent.root"}), "");

  // a device node (root only): refused both ways, and TFile neither opens nor replaces it
  const std::string node = dir / "full";
  if (::mknod(node.c_str(), S_IFCHR | 0644, makedev(1, 7)) != 0) {
    std::printf("device nodes not tested: mknod: %s (needs root)\n", std::strerror(errno));
    return;
  }
  EXPECT_EQ(ROutputFile::InputProblem(node), "is a character device, not a regular file");
  EXPECT_EQ(ROutputFile::OutputProblem(node, {}), "exists and is a character device, not a regular file");
  testing_rl::CaptureDiagnostics diag;
  std::unique_ptr<TFile> f(new TFile(node.c_str(), "recreate"));
  EXPECT_FALSE(f->IsOpen());
  std::unique_ptr<TFile> g(new TFile(node.c_str()));
  EXPECT_FALSE(g->IsOpen());
  struct stat st;
  ASSERT_EQ(::stat(node.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
  EXPECT_NE(diag.joined().find("character device"), std::string::npos) << diag.joined();
}

// TFile itself never waits on a FIFO: it is refused by name, and one swapped in after the
// check fails at the opening (which does not block).
TEST(OutputFile, TFileDoesNotBlockOnAFifo) {
  testing_rl::ScratchDir dir("outputfile");
  const std::string fifo = dir / "fifo.root";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  testing_rl::CaptureDiagnostics diag;
  for (const char* option : {"READ", "UPDATE", "RECREATE"}) {
    SCOPED_TRACE(option);
    std::unique_ptr<TFile> f(new TFile(fifo.c_str(), option));
    EXPECT_FALSE(f->IsOpen());
  }
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(OutputFile, CommittedFileIsTheFileWrittenInPlace) {
  testing_rl::ScratchDir dir("outputfile");
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  // the same name both times (a file records the name it was written under)
  const std::string viaPartial = dir / "out.root", direct = dir / "direct.root";
  FillAndClose(new TFile(viaPartial.c_str(), "recreate", "title", 101));
  fs::rename(viaPartial, direct);
  testing_rl::WriteFile(viaPartial, "an older output");
  {
    ROutputFile out(viaPartial, "test-tool");
    std::string error;
    TFile* f = out.Create("title", 101, error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(out.PartialPath(), viaPartial + ".test-tool-partial-" + std::to_string(::getpid()));
    EXPECT_EQ(testing_rl::ReadFile(viaPartial), "an older output") << "replaced before it was complete";
    FillAndClose(f);
    ASSERT_TRUE(out.Commit(error)) << error;
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"direct.root", "out.root"}));
  EXPECT_TRUE(testing_rl::ReadFile(viaPartial) == testing_rl::ReadFile(direct)) << "the bytes differ";
}

TEST(OutputFile, UncommittedFileIsRemovedAndTheOldOneStays) {
  testing_rl::ScratchDir dir("outputfile");
  const std::string dst = dir / "out.root";
  testing_rl::WriteFile(dst, "an older output");
  {
    ROutputFile out(dst, "test-tool");
    std::string error;
    TFile* f = out.Create("", 1, error);
    ASSERT_TRUE(f && f->IsOpen()) << error;
    FillAndClose(f);
    EXPECT_EQ(Names(dir.path()).size(), 2u);
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.root"});
  EXPECT_EQ(testing_rl::ReadFile(dst), "an older output");
}

// A destination being written is refused to a second writer (another process, or here a
// second open description of the same process, which flock treats alike); a partial file
// whose writer is gone is removed; files that merely look similar are left alone.
TEST(OutputFile, SecondWriterRefusedStalePartialRemoved) {
  testing_rl::ScratchDir dir("outputfile");
  const std::string dst = dir / "out.root";
  const std::string stale = dst + ".beamjoin-partial-" + std::to_string(DeadPid());
  const std::vector<std::string> unrelated = {"out.root.beamjoin-partial-", "out.root.partial-12",
                                              "out.root.beamjoin-partial-12x", "other.root.rootcp-partial-1",
                                              "out.rootcp-partial-1"};
  testing_rl::WriteFile(stale, "left by a killed run");
  for (const auto& n : unrelated) testing_rl::WriteFile(dir / n, "not ours");
  ROutputFile first(dst, "beamjoin");
  std::string error;
  TFile* f = first.Create("", 1, error);
  ASSERT_TRUE(f && f->IsOpen()) << error;
  EXPECT_FALSE(fs::exists(stale));
  for (const auto& n : unrelated) EXPECT_TRUE(fs::exists(dir / n)) << n;
  {
    ROutputFile second(dst, "rootcp");
    EXPECT_EQ(second.Create("", 1, error), nullptr);
    EXPECT_EQ(error, "is being written by process " + std::to_string(::getpid()) + " (into out.root.beamjoin-partial-" +
                         std::to_string(::getpid()) + "); try again when it ended");
  }
  EXPECT_TRUE(fs::exists(first.PartialPath())) << "the refused writer removed the partial file of the first";
  FillAndClose(f);
  ASSERT_TRUE(first.Commit(error)) << error;
  ROutputFile third(dst, "rootcp");
  TFile* g = third.Create("", 1, error);
  ASSERT_TRUE(g && g->IsOpen()) << error;
  delete g;
}

}  // namespace

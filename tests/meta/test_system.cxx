// gSystem's path, environment and shell basics, and gROOT's version and batch calls.
#include <gtest/gtest.h>

#include <fstream>

#include "TROOT.h"
#include "TSystem.h"
#include "Testing.h"

TEST(TSystem, PathsEnvironmentAndShell) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
  };
  // BaseName as ROOT: the text after the last slash (empty after a trailing one).
  const Case cases[] = {{"/a/b/c.root", "c.root", "/a/b"}, {"c.root", "c.root", "."}, {"/c.root", "c.root", "/"},
                        {"a/b/", "", "a"}, {"rel/dir/x", "x", "rel/dir"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(gSystem->BaseName(c.path), c.base) << c.path;
    EXPECT_STREQ(gSystem->DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(gSystem->GetDirName(c.path), c.dir) << c.path;
  }
  gSystem->Setenv("ROOTLITE_TEST_VAR", "xyz");
  EXPECT_STREQ(gSystem->Getenv("ROOTLITE_TEST_VAR"), "xyz");
  TString p("$ROOTLITE_TEST_VAR/${ROOTLITE_TEST_VAR}.root");
  EXPECT_FALSE(gSystem->ExpandPathName(p));
  EXPECT_EQ(p, "xyz/xyz.root");
  TString bad("$ROOTLITE_NO_SUCH_VARIABLE/x");
  EXPECT_TRUE(gSystem->ExpandPathName(bad));
  gSystem->Unsetenv("ROOTLITE_TEST_VAR");
  EXPECT_EQ(gSystem->Getenv("ROOTLITE_TEST_VAR"), nullptr);

  testing_rl::ScratchDir dir("system");
  std::string f = dir / "file.txt";
  // AccessPathName is kTRUE when the path can NOT be reached, as in ROOT.
  EXPECT_TRUE(gSystem->AccessPathName(f.c_str()));
  std::ofstream(f) << "hello\n";
  EXPECT_FALSE(gSystem->AccessPathName(f.c_str()));
  EXPECT_FALSE(gSystem->AccessPathName(f.c_str(), kReadPermission));
  EXPECT_EQ(gSystem->mkdir((dir / "x/y/z").c_str(), kTRUE), 0);
  EXPECT_FALSE(gSystem->AccessPathName((dir / "x/y/z").c_str()));
  EXPECT_EQ(gSystem->Exec(("test -d " + dir / "x/y").c_str()), 0);
  EXPECT_NE(gSystem->Exec("exit 3"), 0);
  EXPECT_EQ(gSystem->GetFromPipe(("cat " + f).c_str()), "hello");
  char* joined = gSystem->ConcatFileName("/data", "run.root");
  EXPECT_STREQ(joined, "/data/run.root");
  delete[] joined;
  EXPECT_EQ(gSystem->Unlink(f.c_str()), 0);
  EXPECT_TRUE(gSystem->AccessPathName(f.c_str()));
  EXPECT_GT(gSystem->GetPid(), 0);
}

TEST(TROOT, VersionAndBatch) {
  EXPECT_STREQ(gROOT->GetVersion(), "5.34/36");
  EXPECT_EQ(gROOT->GetVersionInt(), 53436);
  gROOT->SetBatch();
  gROOT->SetBatch(kFALSE);
  EXPECT_TRUE(gROOT->IsBatch());  // no windows here: always batch
}

// The ownership patterns compiled: under ASan a directory that frees what `new` did
// not make, an object that touches its closed file, or a heap object nobody deletes
// (the leak check at exit) fails the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "TKey.h"
#include "Testing.h"

#define CHECK(c) EXPECT_TRUE(c) << #c
#include "OwnershipPatterns.h"

namespace {

// "name;cycle" of every key, subdirectories as "dir/name;cycle".
void ListKeys(TDirectory* d, const std::string& prefix, std::set<std::string>& out) {
  for (TObject* o : *d->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    out.insert(prefix + k->GetName() + ";" + std::to_string(k->GetCycle()));
    if (std::string(k->GetClassName()) == "TDirectory" || std::string(k->GetClassName()) == "TDirectoryFile")
      if (auto* sub = d->GetDirectory(k->GetName())) ListKeys(sub, prefix + k->GetName() + "/", out);
  }
}

}  // namespace

namespace ownership {

// What the files of a pattern hold, read back.
void ExpectKeys(const testing_rl::ScratchDir& dir, const Pattern& p) {
  for (const auto& [file, keys] : p.files) {
    TFile f((dir / file).c_str());
    ASSERT_TRUE(f.IsOpen()) << file;
    std::set<std::string> got;
    ListKeys(&f, "", got);
    EXPECT_EQ(got, std::set<std::string>(keys.begin(), keys.end())) << file;
  }
}

}  // namespace ownership

TEST(Ownership, EachPatternCompiled) {
  gROOT->GetListOfCleanups()->Add(&ownership::watch);
  for (const auto& p : ownership::Patterns()) {
    SCOPED_TRACE(p.name);
    testing_rl::ScratchDir dir("ownership");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ownership::watch.gone.clear();
    p.run();
    EXPECT_EQ(gROOT->GetListOfFiles()->GetSize(), 0);
    EXPECT_EQ(gDirectory, gROOT);
    ASSERT_EQ(chdir(here), 0);
    ownership::ExpectKeys(dir, p);
  }
  gROOT->GetListOfCleanups()->Remove(&ownership::watch);
}

// exit() with objects alive on the stack: the files still open are closed at exit
// (heap ones deleted, the others only closed), and what they hold is released or
// deleted by the rules above. Run in a child, whose status tells.
TEST(Ownership, ExitWithFilesOpen) {
  testing_rl::ScratchDir dir("ownership-exit");
  std::string heapFile = dir / "heap.root", stackFile = dir / "stack.root";
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* f = new TFile(heapFile.c_str(), "RECREATE");
    TH1F h("h", "h", 10, 0, 1);
    h.Fill(0.5);
    h.Write();
    auto* g = new TH1F("g", "g", 10, 0, 1);
    g->Write();
    TFile s(stackFile.c_str(), "RECREATE");
    TTree t("t", "t");
    Int_t x = 0;
    t.Branch("x", &x);
    for (x = 0; x < 100; ++x) t.Fill();
    t.Write();
    (void)f;
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  TFile heap(heapFile.c_str()), stack(stackFile.c_str());
  std::set<std::string> keys;
  ListKeys(&heap, "", keys);
  EXPECT_EQ(keys, (std::set<std::string>{"h;1", "g;1"}));
  keys.clear();
  ListKeys(&stack, "", keys);
  EXPECT_EQ(keys, (std::set<std::string>{"t;1"}));
  auto* t = static_cast<TTree*>(stack.Get("t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), 100);
}

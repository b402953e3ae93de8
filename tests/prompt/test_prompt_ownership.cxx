// The ownership patterns typed at the prompt, one session each, ending with .q: the
// session's objects are globals of the interpreter, alive when .q closes the files.
// Every session must end with status 0 and leave the files the compiled patterns leave.
#include <gtest/gtest.h>

#include <set>

#include "CMSFiles.h"
#include "TH1F.h"
#include "TKey.h"

#define CHECK(c) (void)(c)
#include "OwnershipPatterns.h"

namespace {

struct PromptRun {
  int status = -1;
  std::string out, err;
};

PromptRun Prompt(const testing_rl::ScratchDir& dir, const std::string& script) {
  testing_rl::WriteFile(dir / "script.txt", script);
  PromptRun r;
  // bounded: a session that hangs fails (status 124) instead of holding the run
  r.status = testing_rl::RunCommand("cd '" + dir.path() + "' && HOME='" + dir.path() + "' timeout 120 '" ROOTLITE_PROMPT
                                    "' -l < script.txt",
                                    &r.out, &r.err);
  return r;
}

// The checks print what failed; the watch tells what was deleted.
const std::string kPreamble = std::string("#define CHECK(c) do { if (!(c)) printf(\"CHECK FAILED: %s\\n\", #c); } while (0)\n") +
                              OWNERSHIP_STR(OWNERSHIP_WATCH) + ";\nOwnershipWatch watch;\n" +
                              "gROOT->GetListOfCleanups()->Add(&watch);\n";

void ListKeys(TDirectory* d, const std::string& prefix, std::set<std::string>& out) {
  for (TObject* o : *d->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    out.insert(prefix + k->GetName() + ";" + std::to_string(k->GetCycle()));
    if (std::string(k->GetClassName()) == "TDirectory" || std::string(k->GetClassName()) == "TDirectoryFile")
      if (auto* sub = d->GetDirectory(k->GetName())) ListKeys(sub, prefix + k->GetName() + "/", out);
  }
}

void ExpectKeys(const testing_rl::ScratchDir& dir, const std::string& file, const std::set<std::string>& keys) {
  TFile f((dir / file).c_str());
  ASSERT_TRUE(f.IsOpen()) << file;
  std::set<std::string> got;
  ListKeys(&f, "", got);
  EXPECT_EQ(got, keys) << file;
}

void ExpectClean(const PromptRun& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("CHECK FAILED"), std::string::npos) << r.out;
}

}  // namespace

TEST(PromptOwnership, EachPatternEndsWithQuit) {
  for (const auto& p : ownership::Patterns()) {
    SCOPED_TRACE(p.name);
    testing_rl::ScratchDir dir("prompt-ownership");
    PromptRun r = Prompt(dir, kPreamble + p.code + "\n.q\n");
    ExpectClean(r);
    for (const auto& [file, keys] : p.files) ExpectKeys(dir, file, std::set<std::string>(keys.begin(), keys.end()));
  }
}

// .q closes the files still open: objects of the session in them (on the interpreter's
// globals or on the heap) are released or deleted, never freed as if made by new.
TEST(PromptOwnership, QuitWithFilesOpen) {
  testing_rl::ScratchDir dir("prompt-ownership");
  PromptRun r = Prompt(dir, kPreamble +
                                "TFile f(\"o.root\", \"RECREATE\");\n"
                                "TH1F h(\"h\", \"h\", 10, 0, 1); h.Fill(0.5); h.Write();\n"
                                "TTree t(\"t\", \"t\"); Int_t x = 0; t.Branch(\"x\", &x); for (x = 0; x < 100; ++x) t.Fill();\n"
                                "t.Write();\n"
                                "TH1F* g = new TH1F(\"g\", \"g\", 10, 0, 1); g->Write();\n"
                                "f.mkdir(\"sub\")->cd(); TH1F s(\"s\", \"s\", 10, 0, 1); s.Write();\n"
                                "TFile* p = new TFile(\"p.root\", \"RECREATE\"); TH1F q(\"q\", \"q\", 10, 0, 1); q.Write();\n"
                                ".q\n");
  ExpectClean(r);
  ExpectKeys(dir, "o.root", {"h;1", "t;1", "g;1", "sub;1", "sub/s;1"});
  ExpectKeys(dir, "p.root", {"q;1"});
}

// The session of stripview's users: a reader on the default file and a histogram on
// the interpreter's globals (it aborted at .q with "free(): invalid pointer").
TEST(PromptOwnership, ReaderAndHistogramThenQuit) {
  testing_rl::ScratchDir dir("prompt-ownership");
  cmstest::WriteCMSFile(dir / cmstest::kDefaultFile, 4);
  PromptRun r = Prompt(dir,
                       ".L stripview.so\n"
                       "CMS r;\n"
                       "TH1F h(\"h\", \"\", 100, 0, 60000);\n"
                       "for (Long64_t i = 0; i < r.fChain->GetEntries(); ++i) { r.GetEntry(i); h.Fill(r.cmsData[7]); }\n"
                       "h.GetEntries()\n"
                       ".q\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("(Double_t) 4.0000000"), std::string::npos) << r.out;
}

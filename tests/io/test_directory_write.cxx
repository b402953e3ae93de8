// TFile::Write and TDirectory::Write: each directory's objects go into that
// directory whatever is current, the current directory is left as it was, and
// objects written before get a new cycle (or replace it with kOverwrite), as ROOT
// does. The layouts are read back by JSROOT (rootdump).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "TFile.h"
#include "TH1F.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"

using json = nlohmann::json;

namespace {

// "path;cycle" of every key, as JSROOT reads the file.
std::multiset<std::string> Layout(const std::string& file) {
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "'", &out, &err);
  EXPECT_EQ(rc, 0) << err << out.substr(0, 2000);
  std::multiset<std::string> keys;
  if (rc != 0) return keys;
  json j = json::parse(out);
  for (const auto& o : j["objects"])
    keys.insert(o["path"].get<std::string>() + ";" + std::to_string(o["cycle"].get<int>()));
  return keys;
}

struct WriteCase {
  const char* name;
  // where the program stands when it writes: "top", "sub", "gROOT" or "other" (another file)
  const char* current;
  // what it calls: "file" (f->Write()), "sub" (sub->Write()), "file overwrite"
  const char* call;
  bool treeSavedBefore;  // t->Write() once before
  std::multiset<std::string> layout;
};

}  // namespace

TEST(DirectoryWrite, EachDirectoryIntoItselfWhateverIsCurrent) {
  if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump (../shared/tools) not found";
  const std::multiset<std::string> all = {"h1;1", "t;1", "sub;1", "sub/h4;1", "sub/deeper;1", "sub/deeper/h5;1"};
  const std::vector<WriteCase> cases = {
      {"from the top", "top", "file", false, all},
      {"from the subdirectory", "sub", "file", false, all},
      {"from gROOT", "gROOT", "file", false, all},
      {"from another file", "other", "file", false, all},
      {"a tree saved before gets a new cycle", "sub", "file", true,
       {"h1;1", "t;2", "t;1", "sub;1", "sub/h4;1", "sub/deeper;1", "sub/deeper/h5;1"}},
      {"kOverwrite replaces the cycle saved before", "sub", "file overwrite", true, all},
      {"kOverwrite replaces the newest of two cycles", "top", "file overwrite twice", true,
       {"h1;1", "t;2", "t;1", "sub;1", "sub/h4;1", "sub/deeper;1", "sub/deeper/h5;1"}},
      {"a subdirectory alone", "top", "sub", false, {"sub;1", "sub/h4;1", "sub/deeper;1", "sub/deeper/h5;1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_rl::ScratchDir dir("dirwrite");
    std::string path = dir / "w.root";
    {
      TFile f(path.c_str(), "RECREATE");
      TH1F h1("h1", "top", 10, 0, 1);
      h1.Fill(0.25);
      TTree t("t", "top tree");
      Int_t x = 0;
      t.Branch("x", &x);
      for (x = 0; x < 10; ++x) t.Fill();
      if (c.treeSavedBefore) t.Write();
      TDirectory* sub = f.mkdir("sub");
      sub->cd();
      TH1F h4("h4", "in sub", 10, 0, 1);
      TDirectory* deeper = sub->mkdir("deeper");
      deeper->cd();
      TH1F h5("h5", "deeper", 10, 0, 1);
      EXPECT_EQ(h1.GetDirectory(), &f);
      EXPECT_EQ(h4.GetDirectory(), sub);
      TFile other((dir / "other.root").c_str(), "RECREATE");
      std::string cur = c.current;
      TDirectory* current = cur == "top" ? static_cast<TDirectory*>(&f)
                            : cur == "sub" ? sub
                            : cur == "gROOT" ? static_cast<TDirectory*>(gROOT)
                                             : static_cast<TDirectory*>(&other);
      current->cd();
      std::string call = c.call;
      if (call == "file overwrite twice") f.Write();
      Int_t n = call == "sub" ? sub->Write() : f.Write(nullptr, call.rfind("file overwrite", 0) == 0 ? TObject::kOverwrite : 0);
      EXPECT_GT(n, 0);
      EXPECT_EQ(gDirectory, current) << "the current directory moved to " << gDirectory->GetPath();
      EXPECT_EQ(other.GetListOfKeys()->GetSize(), 0) << "something was written into the other file";
      other.Close();
      f.Close();
    }
    EXPECT_EQ(Layout(path), c.layout);
  }
}

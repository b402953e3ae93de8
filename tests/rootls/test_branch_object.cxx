// Old-style object branches (TBranchObject with a TLeafObject): written with
// TTree::BranchOld, read back through the tree, by rootls --json and by the
// independent reader, copied by rootcp; damaged entries are reported.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "Rootcp.h"
#include "Rootls.h"
#include "TBranchObject.h"
#include "TFile.h"
#include "TH1F.h"
#include "TNamed.h"
#include "TTree.h"
#include "Testing.h"

using json = nlohmann::json;

namespace {

using testing_rl::kSanitized;

constexpr int kEntries = 6;

// A tree "t" with a TNamed branch (entry 3 holds a null pointer), a TH1F branch
// and an Int_t branch; uncompressed, so that tests can damage entries in place.
void WriteObjects(const std::string& path) {
  TFile f(path.c_str(), "recreate", "", 0);
  auto* t = new TTree("t", "object branches");
  TNamed named("n", "t");
  TNamed* pn = &named;
  TH1F* h = new TH1F("h", "a histogram", 4, 0, 4);
  h->SetDirectory(nullptr);
  // two objects of one class in its list: the second one's class tag refers back to the
  // first's, by its position in the basket
  h->GetListOfFunctions()->Add(new TNamed("first", "in the list"));
  h->GetListOfFunctions()->Add(new TNamed("second", "in the list"));
  Int_t x = 0;
  {
    testing_rl::CaptureDiagnostics diag;  // the split level given is warned about
    ASSERT_NE(t->BranchOld("named", "TNamed", &pn), nullptr);
    EXPECT_NE(diag.joined().find("unsplit"), std::string::npos) << diag.joined();
  }
  ASSERT_NE(t->BranchOld("hist", "TH1F", &h, 32000, 0), nullptr);
  t->Branch("x", &x, "x/I");
  for (int i = 0; i < kEntries; ++i) {
    named.SetName(Form("name%d", i));
    named.SetTitle(Form("title of entry %d", i));
    pn = i == 3 ? nullptr : &named;
    h->Fill(i % 4, i + 0.5);
    x = 10 * i;
    ASSERT_GT(t->Fill(), 0);
  }
  t->Write();
  f.Close();
  delete h;
}

int Rootls(const std::string& file, json* doc, std::string* err = nullptr) {
  std::vector<const char*> argv = {"rootls", "--json", file.c_str()};
  std::ostringstream out, e;
  int rc = rootlite::RunRootls(3, argv.data(), out, e);
  if (err) *err = e.str();
  if (doc) *doc = json::parse(out.str());
  return rc;
}

json Rootdump(const std::string& file) {
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "'", &out, &err);
  EXPECT_EQ(rc, 0) << file << "\n" << err;
  return out.empty() ? json() : json::parse(out);
}

const json& TreeOf(const json& doc) {
  for (const json& o : doc["objects"])
    if (o["name"] == "t") return o;
  static const json none;
  return none;
}

}  // namespace

TEST(BranchObject, WrittenObjectsReadBackThroughTheTree) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root";
  WriteObjects(path);
  TFile f(path.c_str());
  auto* t = dynamic_cast<TTree*>(f.Get("t"));
  ASSERT_NE(t, nullptr);
  auto* b = dynamic_cast<TBranchObject*>(t->GetBranch("named"));
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->GetClassName(), "TNamed");
  TNamed* named = nullptr;  // the branch makes the object
  TH1F* h = nullptr;
  EXPECT_GE(t->SetBranchAddress("named", &named), 0);
  EXPECT_GE(t->SetBranchAddress("hist", &h), 0);
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_GT(t->GetEntry(i), 0) << i;
    if (i == 3) {
      EXPECT_EQ(named, nullptr) << "a null object reads back as null";
    } else {
      ASSERT_NE(named, nullptr) << i;
      EXPECT_STREQ(named->GetName(), Form("name%d", i));
      EXPECT_STREQ(named->GetTitle(), Form("title of entry %d", i));
    }
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->GetEntries(), i + 1);
    EXPECT_DOUBLE_EQ(h->GetBinContent(1 + i % 4), i < 4 ? i + 0.5 : (i % 4 + 0.5) + i + 0.5);
  }
  testing::internal::CaptureStdout();
  t->Show(2);
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_NE(shown.find("named"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(TNamed)"), std::string::npos) << shown;

  // an object of another class bound to the branch is refused, not filled wrong
  TH1F* wrong = new TH1F("w", "", 2, 0, 1);
  wrong->SetDirectory(nullptr);
  TObject* asObject = wrong;
  t->SetBranchAddress("named", &asObject);
  {
    testing_rl::CaptureDiagnostics diag;
    EXPECT_EQ(t->GetEntry(0), -1);
    EXPECT_NE(diag.joined().find("bound to the branch is a TH1F"), std::string::npos) << diag.joined();
  }
  t->ResetBranchAddresses();
  delete wrong;
}

// A clone writes each entry where it lay in the source's basket (references inside
// an object count from the basket's start); an entry that would move is refused.
TEST(BranchObject, CloneRefusesEntriesThatWouldMove) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root";
  WriteObjects(path);
  TFile in(path.c_str());
  auto* t = dynamic_cast<TTree*>(in.Get("t"));
  ASSERT_NE(t, nullptr);
  TFile out((dir / "moved.root").c_str(), "recreate");
  TTree* c = t->CloneTree(0);
  ASSERT_NE(c, nullptr);
  c->SetName("a_longer_tree_name");  // its baskets' key headers grow: entries would start later
  ASSERT_GT(t->GetEntry(0), 0);
  testing_rl::CaptureDiagnostics diag;
  EXPECT_EQ(c->Fill(), -1);
  EXPECT_NE(diag.joined().find("references stay valid"), std::string::npos) << diag.joined();
  delete c;
}

// A clone whose source tree is gone writes nothing rather than default objects.
TEST(BranchObject, CloneOfATreeThatIsGoneRefusesToFill) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root";
  WriteObjects(path);
  auto* in = new TFile(path.c_str());
  auto* t = dynamic_cast<TTree*>(in->Get("t"));
  ASSERT_NE(t, nullptr);
  TFile out((dir / "gone.root").c_str(), "recreate");
  TTree* c = t->CloneTree(0);
  ASSERT_GT(t->GetEntry(0), 0);
  ASSERT_GT(c->Fill(), 0);
  delete in;  // deletes the source tree
  testing_rl::CaptureDiagnostics diag;
  EXPECT_EQ(c->GetBranch("named")->Fill(), -1);
  EXPECT_NE(diag.joined().find("the tree it copies is gone"), std::string::npos) << diag.joined();
  delete c;
}

// A tree that declares more entries than its branches hold is copied as far as they go,
// with an error, rather than filled on for the entries it lacks.
TEST(BranchObject, CloneStopsWhereTheBranchesEnd) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root", damaged = dir / "more.root";
  WriteObjects(path);
  std::string bytes = testing_rl::ReadFile(path);
  // the tree's fEntries follows its title and attributes; kEntries as a big-endian 64-bit number
  size_t title = bytes.find("object branches");
  ASSERT_NE(title, std::string::npos);
  const std::string six = std::string(7, '\0') + std::string(1, static_cast<char>(kEntries));
  size_t at = bytes.find(six, title);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, std::string("\0\0\0\x01\0\0\0\0", 8));  // 2^32 entries
  testing_rl::WriteFile(damaged, bytes);
  TFile in(damaged.c_str());
  auto* t = dynamic_cast<TTree*>(in.Get("t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), 1LL << 32);
  TFile out((dir / "copy.root").c_str(), "recreate");
  testing_rl::CaptureDiagnostics diag;
  TTree* c = t->CloneTree(-1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetEntries(), kEntries);
  EXPECT_NE(diag.joined().find("branches hold only 6"), std::string::npos) << diag.joined();
  delete c;
}

// A tree that flushes its baskets inside one of the source's starts the next basket
// with the entry at its place, the bytes before it left zero.
TEST(BranchObject, CloneFlushedMidBasketReadsTheSame) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root", copy = dir / "flushed.root";
  WriteObjects(path);
  {
    TFile in(path.c_str());
    auto* t = dynamic_cast<TTree*>(in.Get("t"));
    ASSERT_NE(t, nullptr);
    TFile out(copy.c_str(), "recreate");
    TTree* c = t->CloneTree(0);
    ASSERT_NE(c, nullptr);
    c->SetAutoFlush(2);
    testing_rl::CaptureDiagnostics diag;
    for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      ASSERT_GT(t->GetEntry(i), 0);
      ASSERT_GT(c->Fill(), 0) << i << diag.joined();
    }
    c->Write();
    EXPECT_EQ(c->GetBranch("named")->GetWriteBasket(), 3) << "a basket per two entries";
    EXPECT_TRUE(diag.messages().empty()) << diag.joined();
  }
  json a, b;
  std::string err;
  ASSERT_EQ(Rootls(path, &a, &err), 0) << err;
  ASSERT_EQ(Rootls(copy, &b, &err), 0) << err;
  EXPECT_EQ(TreeOf(b)["data"], TreeOf(a)["data"]);
  if (kSanitized || testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "independent reader not run";
  json theirs = Rootdump(copy);
  EXPECT_EQ(TreeOf(theirs)["data"], TreeOf(a)["data"]);
}

// Branch style 0 makes Branch(name, classname, ...) an old-style object branch.
TEST(BranchObject, BranchStyleZeroMakesObjectBranches) {
  testing_rl::ScratchDir dir("branchobject");
  TFile f((dir / "style.root").c_str(), "recreate");
  auto* t = new TTree("t", "");
  TNamed* p = nullptr;  // the branch makes the object
  ASSERT_EQ(TTree::GetBranchStyle(), 1);
  TTree::SetBranchStyle(0);
  TBranch* b = t->Branch("n", "TNamed", &p, 32000, 0);
  TTree::SetBranchStyle(1);
  ASSERT_NE(dynamic_cast<TBranchObject*>(b), nullptr);
  ASSERT_NE(p, nullptr);
  p->SetName("made by the branch");
  ASSERT_GT(t->Fill(), 0);
  std::vector<double>* v = nullptr;
  EXPECT_NE(dynamic_cast<TBranchElement*>(t->Branch("v", &v)), nullptr) << "style 1 again";
}

TEST(BranchObject, BranchOldRefusesClassesItCannotStream) {
  testing_rl::ScratchDir dir("branchobject");
  TFile f((dir / "refused.root").c_str(), "recreate");
  auto* t = new TTree("t", "");
  TObject* p = nullptr;
  testing_rl::CaptureDiagnostics diag;
  EXPECT_EQ(t->BranchOld("u", "MyEvent", &p, 32000, 0), nullptr);
  EXPECT_NE(diag.joined().find("MyEvent"), std::string::npos) << diag.joined();
  EXPECT_EQ(t->GetListOfBranches()->GetEntriesFast(), 0);
}

// rootls --json shows the objects as JSROOT does, and a rootcp copy keeps them.
TEST(BranchObject, DumpAndCopyMatchTheIndependentReader) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root", copy = dir / "copy.root";
  WriteObjects(path);
  json mine;
  std::string err;
  ASSERT_EQ(Rootls(path, &mine, &err), 0) << err;
  const json& tree = TreeOf(mine);
  ASSERT_EQ(tree["data"]["named"].size(), static_cast<size_t>(kEntries));
  EXPECT_EQ(tree["data"]["named"][1]["fName"], "name1");
  EXPECT_EQ(tree["data"]["named"][3]["fUniqueID"], 123456789) << "a null object is stored as a marked default one";
  EXPECT_EQ(tree["data"]["hist"][5]["fEntries"], 6);
  EXPECT_EQ(tree["data"]["hist"][5]["fFunctions"]["arr"].size(), 2u);
  EXPECT_EQ(tree["branches"][0]["class"], "TBranchObject");
  EXPECT_EQ(tree["branches"][0]["leaves"][0]["type"], "TNamed");

  std::vector<const char*> argv = {"rootcp", path.c_str(), copy.c_str()};
  std::ostringstream out, cerr;
  ASSERT_EQ(rootlite::RunRootcp(3, argv.data(), out, cerr), 0) << cerr.str();
  json copied;
  ASSERT_EQ(Rootls(copy, &copied, &err), 0) << err;
  EXPECT_EQ(TreeOf(copied)["data"], tree["data"]);
  EXPECT_EQ(TreeOf(copied)["branches"], tree["branches"]);

  if (kSanitized || testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "independent reader not run";
  for (const std::string& file : {path, copy}) {
    json theirs = Rootdump(file);
    const json& jt = TreeOf(theirs);
    ASSERT_TRUE(jt.contains("data")) << file;
    EXPECT_EQ(jt["data"], tree["data"]) << file;
    EXPECT_FALSE(jt.contains("data_errors")) << file << jt.dump().substr(0, 500);
  }
}

// Damaged entries or class tags are reported (status 1), never shown wrong.
TEST(BranchObject, DamagedEntriesAreReported) {
  testing_rl::ScratchDir dir("branchobject");
  std::string path = dir / "objects.root";
  WriteObjects(path);
  const std::string good = testing_rl::ReadFile(path);
  // the class tag of the first TNamed entry: its length, the name and its terminating zero
  const std::string tag = std::string("\x06TNamed", 7) + std::string(1, '\0');
  size_t at = good.find(tag);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char* what;
    size_t offset;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"length beyond the entry", 0, "\xff"},
      {"name not terminated", 7, "X"},
      {"name shorter than its length", 0, "\x04"},
      {"class the file does not describe", 1, "Q"},
      {"object's byte count too large", 8, std::string("\x40\x00\x0f\xff", 4)},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    bad.replace(at + c.offset, c.bytes.size(), c.bytes);
    std::string file = dir / "damaged.root";
    testing_rl::WriteFile(file, bad);
    json doc;
    std::string err;
    EXPECT_EQ(Rootls(file, &doc, &err), 1) << c.what;
    const json& col = TreeOf(doc)["data"]["named"];
    EXPECT_TRUE(col.is_object() && col.contains("error")) << c.what << ": " << col.dump().substr(0, 300);
    EXPECT_FALSE(err.empty()) << c.what;

    TFile f(file.c_str());
    auto* t = dynamic_cast<TTree*>(f.Get("t"));
    ASSERT_NE(t, nullptr) << c.what;
    TNamed* named = nullptr;
    t->SetBranchAddress("named", &named);
    testing_rl::CaptureDiagnostics diag;
    EXPECT_EQ(t->GetEntry(0), -1) << c.what;
    EXPECT_FALSE(diag.joined().empty()) << c.what;
  }
}

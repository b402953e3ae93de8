// gROOT lives as long as the process: deleting it, directly or as the current directory,
// is refused with one error, and it keeps its files, its objects and its role.
#include <gtest/gtest.h>

#include <memory>

#include "TFile.h"
#include "TNamed.h"
#include "TROOT.h"
#include "Testing.h"

namespace {

TEST(GRoot, DeletingItIsRefusedAndItKeepsWhatItHeld) {
  testing_rl::ScratchDir dir("groot");
  TROOT* root = gROOT;
  auto* kept = new TNamed("kept", "an object of gROOT");
  gROOT->Append(kept);
  std::unique_ptr<TFile> f(new TFile((dir / "open.root").c_str(), "recreate"));
  ASSERT_TRUE(f->IsOpen());
  const int files = gROOT->GetListOfFiles()->GetSize();
  struct Way {
    const char* name;
    void (*remove)();
  } ways[] = {
      {"delete gROOT", [] { delete gROOT; }},
      {"delete gDirectory while gROOT is current", [] { delete gDirectory; }},
      {"delete through TObject*", [] { delete static_cast<TObject*>(gROOT); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    gROOT->cd();
    testing_rl::CaptureDiagnostics diag;
    w.remove();
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.messages()[0].find("gROOT cannot be deleted"), std::string::npos) << diag.joined();
    EXPECT_EQ(gROOT, root);
    EXPECT_EQ(gDirectory, static_cast<TDirectory*>(root));
    EXPECT_STREQ(gROOT->GetName(), "Rint");
    EXPECT_EQ(gROOT->FindObject("kept"), kept);
    EXPECT_EQ(gROOT->GetListOfFiles()->GetSize(), files);
    EXPECT_TRUE(gROOT->GetListOfFiles()->FindObject(f.get()));
  }
  // another TROOT is an ordinary object
  delete new TROOT("other", "not gROOT");
  f->cd();
  delete gDirectory;  // a file: closed and deleted, as in ROOT
  f.release();
  EXPECT_EQ(gROOT->GetListOfFiles()->GetSize(), files - 1);
  EXPECT_EQ(gDirectory, static_cast<TDirectory*>(root));
  gROOT->Remove(kept);
  delete kept;
}

}  // namespace

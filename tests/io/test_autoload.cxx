// A program linked with the I/O library alone reads trees and histograms: the
// module that models a class is loaded the first time a file holds one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "TFile.h"
#include "TROOT.h"
#include "Testing.h"
#include "objects/ObjectIO.h"

namespace {
bool Loaded(const char* module) {
  std::string so = std::string("librootlite-") + module + ".so.1";
  void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}
}  // namespace

TEST(Autoload, ClassesOfModulesNotLinked) {
  SKIP_WITHOUT_FIXTURES();
  ASSERT_FALSE(Loaded("tree")) << "this test must not link the tree library";
  ASSERT_FALSE(Loaded("hist")) << "this test must not link the hist library";
  EXPECT_STREQ(rootlite::ClassModule("TTree"), "tree");
  EXPECT_STREQ(rootlite::ClassModule("TProfile"), "hist");
  EXPECT_EQ(rootlite::ClassModule("TNoSuchClass"), nullptr);
  EXPECT_FALSE(rootlite::IsRegisteredClass("TNoSuchClass"));

  TFile f(testing_rl::FixtureFile("uproot-simple.root").c_str());
  ASSERT_TRUE(f.IsOpen());
  TObject* t = f.Get("tree");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->ClassName(), "TTree");
  EXPECT_TRUE(Loaded("tree"));
  EXPECT_FALSE(Loaded("hist"));

  TFile h(testing_rl::FixtureFile("uproot-histograms.root").c_str());
  ASSERT_TRUE(h.IsOpen());
  TObject* one = h.Get("one");
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->ClassName(), "TH1F");
  EXPECT_TRUE(one->InheritsFrom("TH1"));
  EXPECT_TRUE(Loaded("hist"));
}

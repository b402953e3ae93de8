// stripview.so loaded into a host process that does not link it, as ROOT
// loads it: the class table entry of CMS, creation by name (the object's
// members read through the dictionary), and the withdrawal of the registration
// on unload. CMS's member functions are tested by test_cms, which links it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "CMS.h"  // sizes and offsets only: the host uses no symbol of the library
#include "CMSFiles.h"
#include "TClass.h"
#include "TClassTable.h"
#include "TDataMember.h"
#include "TMethod.h"
#include "TMethodArg.h"
#include "TSystem.h"

using namespace cmstest;

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

class StripviewDict : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(TClass::GetClass("CMS"), nullptr) << "CMS known before stripview.so was loaded";
    ASSERT_EQ(gSystem->Load(STRIPVIEW_SO), 0);
  }
  static void TearDownTestSuite() { gSystem->Unload(STRIPVIEW_SO); }
  TClass* cl() {
    TClass* c = TClass::GetClass("CMS");
    EXPECT_NE(c, nullptr);
    return c;
  }
  testing_rl::ScratchDir dir_{"dict"};
};

// A data member of obj, reached through the dictionary.
template <class T>
T* Field(TClass* cl, void* obj, const char* name) {
  TDataMember* d = cl->GetDataMember(name);
  EXPECT_NE(d, nullptr) << name;
  return d ? static_cast<T*>(d->GetAddress(obj)) : nullptr;
}
TTree* Chain(TClass* cl, void* obj) { return *Field<TTree*>(cl, obj, "fChain"); }

}  // namespace

TEST_F(StripviewDict, ClassTableEntry) {
  TClass* c = cl();
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->GetName(), "CMS");
  EXPECT_STREQ(c->GetDeclFileName(), "scripts/CMS.h");
  EXPECT_EQ(c->GetDeclFileLine(), 19);
  EXPECT_EQ(c->Size(), static_cast<Int_t>(sizeof(CMS)));
  EXPECT_TRUE(c->HasDefaultConstructor());
  EXPECT_TRUE(TClassTable::IsRegistered("CMS"));
  EXPECT_EQ(gROOT->GetClass("CMS"), c);
  EXPECT_EQ(TClass::GetClass("CMS*"), c);
  ASSERT_NE(c->GetTypeInfo(), nullptr);
  EXPECT_EQ(TClass::GetClass(*c->GetTypeInfo()), c);
  EXPECT_STREQ(c->GetTypeInfo()->name(), "3CMS");
}

TEST_F(StripviewDict, MemberFunctionsInDictionaryOrder) {
  struct Expected {
    const char* name;
    const char* prototype;
    bool isVirtual;
  };
  const Expected expected[] = {
      {"CMS", "CMS CMS::CMS(TTree* tree = 0)", false},
      {"Cut", "Int_t CMS::Cut(Long64_t entry)", true},
      {"GetEntry", "Int_t CMS::GetEntry(Long64_t entry)", true},
      {"LoadTree", "Long64_t CMS::LoadTree(Long64_t entry)", true},
      {"Init", "void CMS::Init(TTree* tree)", true},
      {"Loop", "void CMS::Loop()", true},
      {"Notify", "Bool_t CMS::Notify()", true},
      {"Show", "void CMS::Show(Long64_t entry = -1)", true},
      {"CMS", "CMS CMS::CMS(const CMS& other)", false},
      {"~CMS", "void CMS::~CMS()", true},
      {"operator=", "CMS& CMS::operator=(const CMS& other)", false},
  };
  TList* methods = cl()->GetListOfMethods();
  ASSERT_EQ(methods->GetSize(), static_cast<Int_t>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    auto* m = static_cast<TMethod*>(methods->At(static_cast<Int_t>(i)));
    SCOPED_TRACE(expected[i].prototype);
    EXPECT_STREQ(m->GetName(), expected[i].name);
    EXPECT_STREQ(m->GetPrototype(), expected[i].prototype);
    EXPECT_EQ(m->IsVirtual(), expected[i].isVirtual);
    EXPECT_TRUE(m->Property() & TDictionary::kIsPublic);
    EXPECT_EQ(m->GetClass(), cl());
  }
  TMethod* show = cl()->GetMethodAny("Show");
  auto* entry = static_cast<TMethodArg*>(show->GetListOfMethodArgs()->At(0));
  EXPECT_STREQ(entry->GetName(), "entry");
  EXPECT_STREQ(entry->GetTypeName(), "Long64_t");
  EXPECT_STREQ(entry->GetDefault(), "-1");
  EXPECT_EQ(show->GetNargsOpt(), 1);
  auto* tree = static_cast<TMethodArg*>(cl()->GetMethodAny("CMS")->GetListOfMethodArgs()->At(0));
  EXPECT_STREQ(tree->GetName(), "tree");
  EXPECT_STREQ(tree->GetTypeName(), "TTree");
  EXPECT_STREQ(tree->GetFullTypeName(), "TTree*");
  EXPECT_STREQ(tree->GetDefault(), "0");
  EXPECT_STREQ(cl()->GetMethodAny("Cut")->GetReturnTypeName(), "Int_t");
  EXPECT_STREQ(cl()->GetMethodAny("LoadTree")->GetReturnTypeName(), "Long64_t");
  EXPECT_EQ(cl()->GetMethodWithPrototype("CMS", "const CMS&"), methods->At(8));
  EXPECT_EQ(cl()->GetMethod("Show", ""), show);
}

TEST_F(StripviewDict, DataMembersWithTypesAndComments) {
  struct Expected {
    const char* name;
    const char* type;
    const char* fullType;
    int dim;
    const char* comment;
    bool persistent;
    size_t offset;
  };
  const Expected expected[] = {
      {"fChain", "TTree", "TTree*", 0, "!pointer to the analyzed TTree or TChain", false, offsetof(CMS, fChain)},
      {"fCurrent", "Int_t", "Int_t", 0, "!current Tree number in a TChain", false, offsetof(CMS, fCurrent)},
      {"cmsData", "Double_t", "Double_t", 1, "", true, offsetof(CMS, cmsData)},
      {"b_cmsData", "TBranch", "TBranch*", 0, "!", false, offsetof(CMS, b_cmsData)},
  };
  TList* members = cl()->GetListOfDataMembers();
  ASSERT_EQ(members->GetSize(), 4);
  for (size_t i = 0; i < std::size(expected); ++i) {
    auto* d = static_cast<TDataMember*>(members->At(static_cast<Int_t>(i)));
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(d->GetName(), expected[i].name);
    EXPECT_STREQ(d->GetTypeName(), expected[i].type);
    EXPECT_STREQ(d->GetFullTypeName(), expected[i].fullType);
    EXPECT_EQ(d->GetArrayDim(), expected[i].dim);
    EXPECT_STREQ(d->GetTitle(), expected[i].comment);
    EXPECT_EQ(d->IsPersistent(), expected[i].persistent);
    EXPECT_EQ(d->GetOffset(), static_cast<Long_t>(expected[i].offset));
  }
  EXPECT_EQ(cl()->GetDataMember("cmsData")->GetMaxIndex(0), 512);
  EXPECT_TRUE(cl()->GetDataMember("cmsData")->IsBasic());
  EXPECT_TRUE(cl()->GetDataMember("fChain")->IsaPointer());
}

TEST_F(StripviewDict, CreationByNameRunsTheDefaultConstruction) {
  WriteCMSFile(dir_ / kDefaultFile, 4);
  WorkIn cwd(dir_.path());
  TClass* c = cl();
  void* obj = c->New();
  TTree* chain = Chain(c, obj);
  ASSERT_NE(chain, nullptr);
  TFile* f = chain->GetCurrentFile();
  EXPECT_STREQ(f->GetName(), kDefaultFile);

  // the construction bound cmsData to the chain's branch
  EXPECT_EQ(chain->GetEntry(2), 4096);
  double* data = Field<double>(c, obj, "cmsData");
  EXPECT_EQ(data[7], Value(2, 7));
  EXPECT_EQ(*Field<Int_t>(c, obj, "fCurrent"), -1);  // as Init leaves it
  EXPECT_EQ(chain->GetEntry(3), 4096);
  EXPECT_EQ(data[0], Value(3, 0));

  // at an address, and arrays
  alignas(CMS) unsigned char arena[sizeof(CMS)];
  void* placed = c->New(arena);
  EXPECT_EQ(placed, arena);
  EXPECT_EQ(Chain(c, placed), chain);  // the same default file, reused
  void* many = c->NewArray(3);
  EXPECT_EQ(Chain(c, static_cast<char*>(many) + 2 * sizeof(CMS)), chain);
  alignas(CMS) unsigned char arena2[2 * sizeof(CMS)];
  void* placedMany = c->NewArray(2, arena2);
  EXPECT_EQ(OpenFiles(), 1);

  DeletionWatcher w;
  c->Destructor(obj);  // deletes the shared default file, once
  EXPECT_EQ(w.Count(f), 1);
  EXPECT_EQ(Chain(c, placed), nullptr);
  c->Destructor(placed, kTRUE);
  c->DeleteArray(many);
  c->DeleteArray(placedMany, kTRUE);
  EXPECT_EQ(w.Count(f), 1);
  EXPECT_EQ(OpenFiles(), 0);
}

TEST_F(StripviewDict, CreationByNameWithoutTheDefaultFile) {
  WorkIn cwd(dir_.path());
  testing_rl::CaptureDiagnostics diag;
  TClass* c = cl();
  void* obj = c->New();
  EXPECT_EQ(Chain(c, obj), nullptr);
  c->Destructor(obj);
  EXPECT_EQ(OpenFiles(), 0);
}

TEST_F(StripviewDict, UnloadWithdrawsTheRegistration) {
  int cleanups = gROOT->GetListOfCleanups()->GetSize();
  gSystem->Unload(STRIPVIEW_SO);
  EXPECT_EQ(TClass::GetClass("CMS"), nullptr);
  EXPECT_FALSE(TClassTable::IsRegistered("CMS"));
  EXPECT_EQ(gROOT->GetListOfCleanups()->GetSize(), cleanups - 1);
  ASSERT_EQ(gSystem->Load(STRIPVIEW_SO), 0);
  EXPECT_NE(TClass::GetClass("CMS"), nullptr);
  EXPECT_EQ(gROOT->GetListOfCleanups()->GetSize(), cleanups);
  EXPECT_EQ(gSystem->Load("stripview.so"), 1) << "found by name in the dynamic path, and loaded already";
}

#include "TNtuple.h"

#include <cstring>
#include <string>

#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TNtuple, TTree, 2)
RL_CLASS_IMPL(TNtupleD, TTree, 1)
static rootlite::ClassRegistrar<TNtuple> gRegNtuple("TNtuple");
static rootlite::ClassRegistrar<TNtupleD> gRegNtupleD("TNtupleD");

namespace {

// The names of "a:b:c", as ROOT splits them (at every colon, nothing trimmed).
std::vector<std::string> Variables(const char* varlist) {
  std::vector<std::string> names;
  std::string list = varlist ? varlist : "";
  if (list.empty()) return names;
  size_t start = 0;
  for (size_t i = 1; i <= list.size(); ++i)
    if (i == list.size() || list[i] == ':') {
      names.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  return names;
}

// One branch per variable on args (sized here); the number of variables made.
template <typename T>
Int_t MakeColumns(TTree& tree, const char* varlist, const char* type, Int_t bufsize, std::vector<T>& args) {
  const std::vector<std::string> names = Variables(varlist);
  args.assign(names.size(), T(0));
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string leaflist = names[i] + type;
    tree.Branch(names[i].c_str(), &args[i], leaflist.c_str(), bufsize);
  }
  return static_cast<Int_t>(names.size());
}

// Binds the first nvar branches to args (sized here), as ROOT's streamer does after reading;
// a branch that is not one scalar of the column type (a foreign file) is left alone.
template <typename T>
void BindColumns(TTree& tree, Int_t nvar, std::vector<T>& args, const char* typeName) {
  TObjArray* branches = tree.GetListOfBranches();
  if (nvar < 0 || nvar > branches->GetEntriesFast()) nvar = branches->GetEntriesFast();
  args.assign(static_cast<size_t>(nvar), T(0));
  for (Int_t i = 0; i < nvar; ++i) {
    auto* b = dynamic_cast<TBranch*>(branches->At(i));
    if (!b || std::strcmp(b->ClassName(), "TBranch") != 0 || b->GetListOfLeaves()->GetEntriesFast() != 1) continue;
    auto* leaf = dynamic_cast<TLeaf*>(b->GetListOfLeaves()->At(0));
    if (!leaf || leaf->GetLeafCount() || leaf->GetLenStatic() != 1 || std::strcmp(leaf->GetTypeName(), typeName) != 0)
      continue;
    b->SetAddress(&args[static_cast<size_t>(i)]);
  }
}

template <typename T>
void SetArgs(std::vector<T>& args, const Double_t (&x)[15]) {
  for (size_t i = 0; i < args.size() && i < 15; ++i) args[i] = static_cast<T>(x[i]);
}

}  // namespace

// TNtuple

TNtuple::TNtuple(const char* name, const char* title, const char* varlist, Int_t bufsize) : TTree(name, title) {
  fNvar = MakeColumns(*this, varlist, "", bufsize, fArgs);
}

Int_t TNtuple::Fill() { return TTree::Fill(); }

Int_t TNtuple::Fill(const Float_t* x) {
  if (x)
    for (size_t i = 0; i < fArgs.size(); ++i) fArgs[i] = x[i];
  return TTree::Fill();
}

Int_t TNtuple::Fill(Double_t x0, Double_t x1, Double_t x2, Double_t x3, Double_t x4, Double_t x5, Double_t x6,
                    Double_t x7, Double_t x8, Double_t x9, Double_t x10, Double_t x11, Double_t x12, Double_t x13,
                    Double_t x14) {
  SetArgs(fArgs, {x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14});
  return TTree::Fill();
}

void TNtuple::ResetBranchAddresses() {
  TTree::ResetBranchAddresses();
  BindColumns(*this, fNvar, fArgs, "Float_t");
}

// TNtuple: the TTree, then the number of columns.
void TNtuple::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion(ClassName());
  TTree::ReadStreamer(b);
  fNvar = b.ReadI32();
  b.CheckByteCount(h, ClassName());
  BindColumns(*this, fNvar, fArgs, "Float_t");
}

void TNtuple::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TTree::WriteStreamer(b);
  b.WriteI32(fNvar);
  b.SetByteCount(c);
}

// TNtupleD

TNtupleD::TNtupleD(const char* name, const char* title, const char* varlist, Int_t bufsize) : TTree(name, title) {
  fNvar = MakeColumns(*this, varlist, "/D", bufsize, fArgs);
}

Int_t TNtupleD::Fill() { return TTree::Fill(); }

Int_t TNtupleD::Fill(const Double_t* x) {
  if (x)
    for (size_t i = 0; i < fArgs.size(); ++i) fArgs[i] = x[i];
  return TTree::Fill();
}

Int_t TNtupleD::Fill(Double_t x0, Double_t x1, Double_t x2, Double_t x3, Double_t x4, Double_t x5, Double_t x6,
                     Double_t x7, Double_t x8, Double_t x9, Double_t x10, Double_t x11, Double_t x12, Double_t x13,
                     Double_t x14) {
  SetArgs(fArgs, {x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14});
  return TTree::Fill();
}

void TNtupleD::ResetBranchAddresses() {
  TTree::ResetBranchAddresses();
  BindColumns(*this, fNvar, fArgs, "Double_t");
}

void TNtupleD::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion(ClassName());
  TTree::ReadStreamer(b);
  fNvar = b.ReadI32();
  b.CheckByteCount(h, ClassName());
  BindColumns(*this, fNvar, fArgs, "Double_t");
}

void TNtupleD::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  TTree::WriteStreamer(b);
  b.WriteI32(fNvar);
  b.SetByteCount(c);
}

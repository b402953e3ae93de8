// TNtuple, TNtupleD: trees of float (double) columns, one branch per variable of
// "a:b:c" (ROOT's classes; TNtupleD derives from TTree, as ROOT's).
// - Fill(x0, x1, ...) sets the first GetNvar() columns (up to 15) and fills an entry;
//   Fill(const Float_t*) takes all of them from an array; Fill() fills what GetArgs() holds.
// - Read from a file, the branches are bound to GetArgs(): GetEntry(i) puts entry i there.
#ifndef ROOTLITE_TNTUPLE_H
#define ROOTLITE_TNTUPLE_H

#include <vector>

#include "TTree.h"

class TNtuple : public TTree {
  RL_CLASS_DECL(TNtuple)
 public:
  TNtuple() = default;
  TNtuple(const char* name, const char* title, const char* varlist, Int_t bufsize = 32000);
  Int_t GetNvar() const { return fNvar; }
  Float_t* GetArgs() const { return const_cast<Float_t*>(fArgs.data()); }
  Int_t Fill() override;
  virtual Int_t Fill(const Float_t* x);
  virtual Int_t Fill(Double_t x0, Double_t x1 = 0, Double_t x2 = 0, Double_t x3 = 0, Double_t x4 = 0,
                     Double_t x5 = 0, Double_t x6 = 0, Double_t x7 = 0, Double_t x8 = 0, Double_t x9 = 0,
                     Double_t x10 = 0, Double_t x11 = 0, Double_t x12 = 0, Double_t x13 = 0, Double_t x14 = 0);
  // Binds the branches to GetArgs() again (after SetBranchAddress elsewhere).
  void ResetBranchAddresses() override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Int_t fNvar = 0;

 private:
  std::vector<Float_t> fArgs;
};

class TNtupleD : public TTree {
  RL_CLASS_DECL(TNtupleD)
 public:
  TNtupleD() = default;
  TNtupleD(const char* name, const char* title, const char* varlist, Int_t bufsize = 32000);
  Int_t GetNvar() const { return fNvar; }
  Double_t* GetArgs() const { return const_cast<Double_t*>(fArgs.data()); }
  Int_t Fill() override;
  virtual Int_t Fill(const Double_t* x);
  virtual Int_t Fill(Double_t x0, Double_t x1, Double_t x2 = 0, Double_t x3 = 0, Double_t x4 = 0,
                     Double_t x5 = 0, Double_t x6 = 0, Double_t x7 = 0, Double_t x8 = 0, Double_t x9 = 0,
                     Double_t x10 = 0, Double_t x11 = 0, Double_t x12 = 0, Double_t x13 = 0, Double_t x14 = 0);
  void ResetBranchAddresses() override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Int_t fNvar = 0;

 private:
  std::vector<Double_t> fArgs;
};

#endif

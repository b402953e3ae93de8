// TVirtualTreePlayer: the interface of what TTree::Draw, Scan, Project,
// GetEntries(selection) and CopyTree(selection) run, as in ROOT. The player
// library (librootlite-treeplayer: TTreePlayer with the expression engine)
// installs its maker when it is loaded; TreePlayer() loads it on first use, so
// that a program linked only to the tree library can draw.
#ifndef ROOTLITE_TVIRTUALTREEPLAYER_H
#define ROOTLITE_TVIRTUALTREEPLAYER_H

#include "RtypesCore.h"

class TTree;
class TH1;

class TVirtualTreePlayer {
 public:
  virtual ~TVirtualTreePlayer() = default;

  // The player of `tree`; null, with one diagnostic, when the library cannot be loaded.
  static TVirtualTreePlayer* TreePlayer(TTree* tree);
  using Maker = TVirtualTreePlayer* (*)(TTree*);
  static void SetMaker(Maker maker);

  virtual Long64_t DrawSelect(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                              Long64_t firstentry) = 0;
  virtual Long64_t Scan(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                        Long64_t firstentry) = 0;
  virtual Long64_t GetEntries(const char* selection) = 0;
  virtual TTree* CopyTree(const char* selection, Option_t* option, Long64_t nentries, Long64_t firstentry) = 0;
  // The smallest (largest) value of `expression` over all entries.
  virtual Double_t GetExtremum(const char* expression, Bool_t maximum) = 0;

  // After DrawSelect: the rows selected, and the values of the first min(rows, estimate).
  virtual Long64_t GetSelectedRows() const = 0;
  virtual Int_t GetDimension() const = 0;
  virtual Double_t* GetVal(Int_t i) const = 0;
  virtual Double_t* GetW() const = 0;
  virtual TH1* GetHistogram() const = 0;
};

#endif

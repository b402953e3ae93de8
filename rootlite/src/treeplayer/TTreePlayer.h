// TTreePlayer: TTree::Draw, Scan, GetEntries(selection), CopyTree(selection) and
// GetMinimum/GetMaximum over the expression engine (expr/) and the bindings of a
// tree's leaves (TreeBindings).
#ifndef ROOTLITE_TREEPLAYER_TTREEPLAYER_H
#define ROOTLITE_TREEPLAYER_TTREEPLAYER_H

#include <memory>
#include <string>
#include <vector>

#include "TVirtualTreePlayer.h"

class TTree;
class TH1;
class TObject;

namespace rootlite {
class TreeBindings;
}

class TTreePlayer : public TVirtualTreePlayer {
 public:
  explicit TTreePlayer(TTree* tree);
  ~TTreePlayer() override;

  Long64_t DrawSelect(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                      Long64_t firstentry) override;
  Long64_t Scan(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                Long64_t firstentry) override;
  Long64_t GetEntries(const char* selection) override;
  TTree* CopyTree(const char* selection, Option_t* option, Long64_t nentries, Long64_t firstentry) override;
  Double_t GetExtremum(const char* expression, Bool_t maximum) override;

  Long64_t GetSelectedRows() const override { return fSelectedRows; }
  Int_t GetDimension() const override { return fDimension; }
  Double_t* GetVal(Int_t i) const override;
  Double_t* GetW() const override;
  TH1* GetHistogram() const override;

  // Splits "y:x" at the colons that separate columns (not "::", not a ?: inside a column).
  static std::vector<std::string> SplitColumns(const std::string& varexp);

 private:
  // Entries [first, last) of the tree for (nentries, firstentry).
  void Range(Long64_t nentries, Long64_t firstentry, Long64_t& first, Long64_t& last) const;

  TTree* fTree;
  Long64_t fSelectedRows = 0;
  Int_t fDimension = 0;
  mutable std::vector<std::vector<Double_t>> fVal;
  mutable std::vector<Double_t> fW;
  TH1* fHistogram = nullptr;
  TObject* fWatch = nullptr;  // forgets fHistogram when it is deleted
};

#endif

// TChainElement: one file of a TChain (TChain::GetListOfFiles): its name is the
// tree's path in the file, its title the file name, GetEntries its entries
// (TChain::kBigNumber until the file has been opened).
#ifndef ROOTLITE_TCHAINELEMENT_H
#define ROOTLITE_TCHAINELEMENT_H

#include "TNamed.h"

class TChainElement : public TNamed {
  RL_CLASS_DECL(TChainElement)
 public:
  TChainElement() = default;
  TChainElement(const char* treename, const char* filename) : TNamed(treename, filename) {}
  Long64_t GetEntries() const { return fEntries; }
  void SetNumberEntries(Long64_t n) { fEntries = n; }

 private:
  Long64_t fEntries = 0;
};

#endif

// Definitions of rootlite::THistStorage, shared by TH1.cxx and TH2.cxx (which
// instantiate it for their storage classes).
#ifndef ROOTLITE_HIST_HISTSTORAGE_H
#define ROOTLITE_HIST_HISTSTORAGE_H

#include <type_traits>

#include "TH1.h"
#include "bytes/Buffer.h"

class TH2;

namespace rootlite {

// Variable bin edges, or [0, 1) when none are given (as ROOT's constructors do).
template <typename E>
void SetAxisBins(TAxis& axis, Int_t nbins, const E* edges) {
  if (edges)
    axis.Set(nbins, edges);
  else
    axis.Set(nbins, 0, 1);
}

template <typename T, typename H>
void THistStorage<T, H>::SetBinsLength(Int_t n) {
  if (n < 0) {
    n = this->fXaxis.GetNbins() + 2;
    if (this->fDimension > 1) n *= this->fYaxis.GetNbins() + 2;
    if (this->fDimension > 2) n *= this->fZaxis.GetNbins() + 2;
  }
  this->fNcells = n;
  TArrayT<T>::Set(n);
}

template <typename T, typename H>
void THistStorage<T, H>::ReadStreamer(RBuffer& b) {
  // TH1x: versions 1 (ROOT 5) to 3 (ROOT 6.20+); TH2x and TH3x: 3 (ROOT 5) and 4 (ROOT 6).
  if constexpr (std::is_same_v<H, TH1>)
    this->ReadHistogram(b, 1, 3);
  else
    this->ReadHistogram(b, 3, 4);
}

template <typename T, typename H>
void THistStorage<T, H>::WriteStreamer(WBuffer& b) const {
  this->WriteHistogram(b, this->WrittenVersion());
}

}  // namespace rootlite

#endif

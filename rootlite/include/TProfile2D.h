// TProfile2D: read from files (the mean of Z per (X, Y) bin is kept as ROOT stores it:
// sums of w*z in the bins, with the sums of weights per bin beside them).
#ifndef ROOTLITE_TPROFILE2D_H
#define ROOTLITE_TPROFILE2D_H

#include "TH2.h"

class TProfile2D : public TH2D {
  RL_CLASS_DECL(TProfile2D)
 public:
  TProfile2D();
  ~TProfile2D() override;
  const TArrayD& GetBinEntriesArray() const { return fBinEntries; }
  const TArrayD& GetBinSumw2Array() const { return fBinSumw2; }
  Int_t GetErrorMode() const { return fErrorMode; }
  Double_t GetZmin() const { return fZmin; }
  Double_t GetZmax() const { return fZmax; }
  Double_t GetTsumwz() const { return fTsumwz; }
  Double_t GetTsumwz2() const { return fTsumwz2; }
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Bool_t CanWrite() const override { return kFALSE; }

 private:
  TArrayD fBinEntries;
  Int_t fErrorMode = 0;
  Double_t fZmin = 0;
  Double_t fZmax = 0;
  Double_t fTsumwz = 0;
  Double_t fTsumwz2 = 0;
  TArrayD fBinSumw2;
};

#endif

// TProfile2D: the mean of Z in bins of (X, Y) (ROOT 5.34 semantics, as TProfile's: see
// TProfile.h; the histogram's contents are the sums of w*z).
#ifndef ROOTLITE_TPROFILE2D_H
#define ROOTLITE_TPROFILE2D_H

#include "TH2.h"
#include "TProfile.h"

class TProfile2D : public TH2D {
  RL_CLASS_DECL(TProfile2D)
 public:
  TProfile2D();
  TProfile2D(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
             Double_t ylow, Double_t yup, Option_t* option = "");
  TProfile2D(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
             Double_t ylow, Double_t yup, Double_t zlow, Double_t zup, Option_t* option = "");
  TProfile2D(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
             Double_t ylow, Double_t yup, Option_t* option = "");
  TProfile2D(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
             const Double_t* ybins, Option_t* option = "");
  TProfile2D(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
             const Double_t* ybins, Option_t* option = "");
  ~TProfile2D() override;

  using TH2::Fill;
  Int_t Fill(Double_t x, Double_t y) override;
  Int_t Fill(Double_t x, Double_t y, Double_t z) override;
  virtual Int_t Fill(Double_t x, Double_t y, Double_t z, Double_t w);

  using TH1::GetBinError;
  Double_t GetBinError(Int_t bin) const override;
  Double_t GetBinEntries(Int_t bin) const;
  Double_t GetBinEffectiveEntries(Int_t bin) const;
  void SetBinEntries(Int_t bin, Double_t w);
  void SetErrorOption(Option_t* option = "") { fBins.SetErrorOption(option); }
  Option_t* GetErrorOption() const { return fBins.GetErrorOption(); }
  void Sumw2() override;

  // stats[0..8] = sumw, sumw2, sumwx, sumwx2, sumwy, sumwy2, sumwxy, sumwz, sumwz2.
  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;

  Bool_t Add(const TH1* h1, Double_t c1 = 1) override;
  Bool_t Add(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1) override;
  void Scale(Double_t c1 = 1, Option_t* option = "") override;
  Bool_t Multiply(const TH1* h1) override;
  Bool_t Multiply(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1, Option_t* option = "") override;
  Bool_t Divide(const TH1* h1) override;
  Bool_t Divide(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1, Option_t* option = "") override;

  // A TH2D of the bins (named name, "_pxy" giving "<name>_pxy"); options as
  // TProfile::ProjectionX.
  TH2D* ProjectionXY(const char* name = "_pxy", Option_t* option = "e") const;

  const TArrayD& GetBinEntriesArray() const { return fBins.entries; }
  const TArrayD& GetBinSumw2Array() const { return fBins.sumw2; }
  // fBinSumw2 (empty until weights other than 1 are filled or Sumw2 is called).
  TArrayD* GetBinSumw2() { return &fBins.sumw2; }
  Int_t GetErrorMode() const { return fBins.errorMode; }
  Double_t GetZmin() const { return fBins.vmin; }
  Double_t GetZmax() const { return fBins.vmax; }
  Double_t GetTsumwz() const { return fBins.tsumwv; }
  Double_t GetTsumwz2() const { return fBins.tsumwv2; }
  // ROOT 5.34's TProfile2D v7 is written; versions 3 to 8 are read.
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Double_t RetrieveBinContent(Int_t bin) const override;
  // A fill buffer read from a file waits until the profile's own members are read.
  void FillEntry(const Double_t* e) override;
  Int_t BufferEntrySize() const override { return 4; }

 private:
  void BuildProfile(Double_t zlow, Double_t zup, Option_t* option);
  rootlite::ProfileBins fBins;
  std::vector<Double_t> fPending;  // buffered entries met while reading
};

#endif

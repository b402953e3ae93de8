// TH2: two-dimensional histograms TH2C, TH2S, TH2I, TH2F, TH2D (ROOT 5.34 semantics;
// see TH1.h). Global bin = binx + (nx+2)*biny.
#ifndef ROOTLITE_TH2_H
#define ROOTLITE_TH2_H

#include "TH1.h"

class TProfile;

class TH2 : public TH1 {
  RL_CLASS_DECL(TH2)
 public:
  ~TH2() override;

  using TH1::Fill;
  Int_t Fill(Double_t x) override;
  Int_t Fill(Double_t x, Double_t y) override;
  virtual Int_t Fill(Double_t x, Double_t y, Double_t w);

  using TH1::SetBinContent;
  // Bins outside [0, fNcells) are ignored; increments fEntries, zeroes fTsumw.
  void SetBinContent(Int_t bin, Double_t content) override;

  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;
  Double_t GetScalefactor() const { return fScalefactor; }
  // fTsumwy, fTsumwy2, fTsumwxy as stored.
  void GetStoredStatsY(Double_t* s) const {
    s[0] = fTsumwy;
    s[1] = fTsumwy2;
    s[2] = fTsumwxy;
  }

  // Covariance of the axis pair (1 x, 2 y) from the statistics: sum w x y / sum w - <x><y>
  // (the variance for equal axes); the correlation factor divides it by both RMS.
  Double_t GetCovariance(Int_t axis1 = 1, Int_t axis2 = 2) const;
  Double_t GetCorrelationFactor(Int_t axis1 = 1, Int_t axis2 = 2) const;

  // Projection onto X (Y) of the Y (X) bins firstbin..lastbin, underflow (0) and
  // overflow (N+1) allowed; lastbin < firstbin means all bins (or the axis range).
  // Always a TH1D named name ("_px"/"_py" give "<this name>_px"/"_py"), titled as this
  // histogram, attached to the current directory. A TH1D of that name that already
  // exists is reset and refilled if its axis is compatible, otherwise null is
  // returned. Option "e" computes errors (also done when this histogram has Sumw2),
  // "o" keeps the whole original axis when a range is set on it. Entries: those of
  // this histogram when every bin including under- and overflow is projected,
  // otherwise the effective entries with errors, else the rounded total content.
  TH1D* ProjectionX(const char* name = "_px", Int_t firstybin = 0, Int_t lastybin = -1,
                    Option_t* option = "") const;
  TH1D* ProjectionY(const char* name = "_py", Int_t firstxbin = 0, Int_t lastxbin = -1,
                    Option_t* option = "") const;

  // Profile of Y against X (ProfileX) or X against Y (ProfileY) from the bins
  // firstbin..lastbin of the other axis (by default 1..N, or its range when one is set;
  // 0 and N+1 are the under- and overflow): a TProfile named name ("_pfx"/"_pfy" give
  // "<this name>_pfx"/"_pfy"), attached to the current directory (replacing a histogram
  // of that name), filled at the bin centres with the contents as weights. The option
  // carries the profile's error option ("s", "i", "g"); "o" keeps the whole original axis
  // when a range is set on it. Entries: the effective entries.
  TProfile* ProfileX(const char* name = "_pfx", Int_t firstybin = 1, Int_t lastybin = -1,
                     Option_t* option = "") const;
  TProfile* ProfileY(const char* name = "_pfy", Int_t firstxbin = 1, Int_t lastxbin = -1,
                     Option_t* option = "") const;

  // The TH2 part (versions 4 and 5 read, 4 written).
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TH2();
  TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy, Double_t ylow,
      Double_t yup);
  TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, Double_t ylow,
      Double_t yup);
  TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
      const Double_t* ybins);
  TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, const Double_t* ybins);

  void FillEntry(const Double_t* e) override;
  TH1D* DoProjection(bool onX, const char* name, Int_t firstbin, Int_t lastbin, Option_t* option) const;
  TProfile* DoProfile(bool onX, const char* name, Int_t firstbin, Int_t lastbin, Option_t* option) const;
  void ReadBase(rootlite::RBuffer& b) override { TH2::ReadStreamer(b); }
  void WriteBase(rootlite::WBuffer& b) const override { TH2::WriteStreamer(b); }

  Double_t fScalefactor = 1;
  Double_t fTsumwy = 0;
  Double_t fTsumwy2 = 0;
  Double_t fTsumwxy = 0;
};

#define RL_DECLARE_TH2(Name, Type)                                                                          \
  class Name : public rootlite::THistStorage<Type, TH2> {                                                   \
    RL_HIST_CLASS_DECL(Name)                                                                                \
    Name();                                                                                                 \
    Name(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,      \
         Double_t ylow, Double_t yup);                                                                      \
    Name(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,            \
         Double_t ylow, Double_t yup);                                                                      \
    Name(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,      \
         const Double_t* ybins);                                                                            \
    Name(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,            \
         const Double_t* ybins);                                                                            \
  };

RL_DECLARE_TH2(TH2C, Char_t)
RL_DECLARE_TH2(TH2S, Short_t)
RL_DECLARE_TH2(TH2I, Int_t)
RL_DECLARE_TH2(TH2F, Float_t)
RL_DECLARE_TH2(TH2D, Double_t)

#endif

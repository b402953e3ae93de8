// TEfficiency: an efficiency per bin from two histograms, passed and total, with
// confidence intervals (ROOT's class, version 2, written and read).
//
//   TEfficiency eff("eff", "efficiency;x;#epsilon", 20, 0, 10);
//   eff.Fill(passed, x);  eff.GetEfficiency(bin);  eff.GetEfficiencyErrorLow(bin);
//
// As ROOT's:
// - Intervals are Clopper-Pearson at 0.682689 (one sigma) by default;
//   SetStatisticOption chooses kFCP, kFNormal, kFWilson, kFAC (Agresti-Coull),
//   kBJeffrey (Beta(0.5, 0.5) prior), kBUniform (Beta(1, 1)) or kBBayesian (the prior
//   of SetBetaAlpha/SetBetaBeta); the Bayesian ones give the posterior mean as the
//   efficiency (the mode with kPosteriorMode) and the central interval.
// - The booking constructors attach the efficiency to the current directory (as a
//   histogram is); the one from two histograms copies them and belongs to no directory.
//   The histograms themselves are the efficiency's and belong to no directory.
// - Events with weights (FillWeighted, kUseWeights) and Feldman-Cousins, mid-p and
//   shortest intervals are not supported (an Error says so).
#ifndef ROOTLITE_TEFFICIENCY_H
#define ROOTLITE_TEFFICIENCY_H

#include <utility>
#include <vector>

#include "TAttLine.h"
#include "TCollection.h"
#include "TNamed.h"

class TDirectory;
class TGraphAsymmErrors;
class TH1;

class TEfficiency : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  RL_CLASS_DECL(TEfficiency)
 public:
  enum EStatOption { kFCP = 0, kFNormal, kFWilson, kFAC, kFFC, kBJeffrey, kBUniform, kBBayesian, kMidP };
  enum EStatusBits : UInt_t {
    kIsBayesian = BIT(14),
    kPosteriorMode = BIT(15),
    kShortestInterval = BIT(16),
    kUseBinPrior = BIT(17),
    kUseWeights = BIT(18)
  };

  TEfficiency();
  // Copies of passed and total, which must have the same bins and passed <= total in
  // each; named after total ("<total>_clone").
  TEfficiency(const TH1& passed, const TH1& total);
  TEfficiency(const char* name, const char* title, Int_t nbins, Double_t xlow, Double_t xup);
  TEfficiency(const char* name, const char* title, Int_t nbins, const Double_t* xbins);
  TEfficiency(const TEfficiency& other);
  TEfficiency& operator=(const TEfficiency&) = delete;
  ~TEfficiency() override;

  // Whether passed and total can make an efficiency (same bins, passed <= total, integers).
  static Bool_t CheckConsistency(const TH1& passed, const TH1& total, Option_t* option = "");

  // One event at x: counted in total, and in passed when bPassed.
  void Fill(Bool_t bPassed, Double_t x, Double_t y = 0, Double_t z = 0);
  void FillWeighted(Bool_t bPassed, Double_t weight, Double_t x, Double_t y = 0, Double_t z = 0);
  Int_t FindFixBin(Double_t x, Double_t y = 0, Double_t z = 0) const;
  Int_t GetGlobalBin(Int_t binx, Int_t biny = 0, Int_t binz = 0) const;

  Double_t GetEfficiency(Int_t bin) const;
  Double_t GetEfficiencyErrorLow(Int_t bin) const;
  Double_t GetEfficiencyErrorUp(Int_t bin) const;

  void SetStatisticOption(EStatOption option);
  EStatOption GetStatisticOption() const { return fStatisticOption; }
  void SetConfidenceLevel(Double_t level);
  Double_t GetConfidenceLevel() const { return fConfLevel; }
  void SetBetaAlpha(Double_t alpha);
  void SetBetaBeta(Double_t beta);
  Double_t GetBetaAlpha(Int_t bin = -1) const;
  Double_t GetBetaBeta(Int_t bin = -1) const;
  void SetPosteriorMode(Bool_t on = true) { SetBit(kPosteriorMode, on); }
  void SetPosteriorAverage(Bool_t on = true) { SetBit(kPosteriorMode, !on); }
  Bool_t UsesBayesianStat() const { return TestBit(kIsBayesian); }

  const TH1* GetPassedHistogram() const { return fPassedHistogram; }
  const TH1* GetTotalHistogram() const { return fTotalHistogram; }
  // Copies in no directory, the caller's.
  TH1* GetCopyPassedHisto() const;
  TH1* GetCopyTotalHisto() const;
  // Replace the histograms by copies of h (same bins as the other, consistent counts).
  Bool_t SetPassedHistogram(const TH1& passed, Option_t* opt = "");
  Bool_t SetTotalHistogram(const TH1& total, Option_t* opt = "");
  Bool_t SetPassedEvents(Int_t bin, Int_t events);
  Bool_t SetTotalEvents(Int_t bin, Int_t events);
  Int_t GetDimension() const;
  TList* GetListOfFunctions();

  // A TGraphAsymmErrors of the bins with total > 0 ("e0": every bin) at the bin centres,
  // x errors half the bin widths, y errors the interval; the caller's.
  TGraphAsymmErrors* CreateGraph(Option_t* opt = "") const;
  // Appends the efficiency to the current pad (JSROOT draws it; default "AP").
  void Draw(Option_t* option = "");

  TDirectory* GetDirectory() const { return fDirectory; }
  void SetDirectory(TDirectory* dir);
  void SetName(const char* name) override;
  void SetTitle(const char* title = "") override;
  TObject* Clone(const char* newname = "") const override;
  void Print(Option_t* option = "") const override;
  void RecursiveRemove(TObject* obj) override;

  // The interval bounds (ROOT's static functions): total and passed events, the level.
  static Double_t ClopperPearson(Double_t total, Double_t passed, Double_t level, Bool_t bUpper);
  static Double_t Normal(Double_t total, Double_t passed, Double_t level, Bool_t bUpper);
  static Double_t Wilson(Double_t total, Double_t passed, Double_t level, Bool_t bUpper);
  static Double_t AgrestiCoull(Double_t total, Double_t passed, Double_t level, Bool_t bUpper);
  // The Beta(passed + alpha, total - passed + beta) posterior's central interval.
  static Double_t Bayesian(Double_t total, Double_t passed, Double_t level, Double_t alpha, Double_t beta,
                           Bool_t bUpper, Bool_t bShortest = false);
  static Double_t BetaCentralInterval(Double_t level, Double_t alpha, Double_t beta, Bool_t bUpper);
  static Double_t BetaMean(Double_t alpha, Double_t beta);
  static Double_t BetaMode(Double_t alpha, Double_t beta);

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  using Boundary = Double_t (*)(Double_t, Double_t, Double_t, Bool_t);
  void Book(const char* name, const char* title, TH1* total, TH1* passed);

  Double_t fBeta_alpha = 1;
  Double_t fBeta_beta = 1;
  std::vector<std::pair<Double_t, Double_t>> fBeta_bin_params;
  Double_t fConfLevel = 0.682689492137;
  TList* fFunctions = nullptr;
  TH1* fPassedHistogram = nullptr;
  EStatOption fStatisticOption = kFCP;
  TH1* fTotalHistogram = nullptr;
  Double_t fWeight = 1;
  Boundary fBoundary = &TEfficiency::ClopperPearson;  // not streamed: follows fStatisticOption
  TDirectory* fDirectory = nullptr;                    // not streamed
};

#endif

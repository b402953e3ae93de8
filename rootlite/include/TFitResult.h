// TFitResult: the outcome of TH1::Fit (status, parameters, errors, covariance,
// chi-square, degrees of freedom).
#ifndef ROOTLITE_TFITRESULT_H
#define ROOTLITE_TFITRESULT_H

#include <string>
#include <vector>

#include "Rtypes.h"

class TFitResult {
 public:
  TFitResult() = default;

  // 0 when the fit converged (Minuit2's codes; see rootlite/src/fit/Fit.h).
  Int_t Status() const { return fStatus; }
  // Converged with a usable covariance (Minuit's IsValid).
  Bool_t IsValid() const { return fValid; }
  Bool_t IsEmpty() const { return fParams.empty(); }
  Double_t Chi2() const { return fChi2; }
  // The objective's minimum: the chi-square, or for a likelihood fit the negative
  // log-likelihood ratio (half of Chi2(), which is Baker and Cousins' 2 NLL).
  Double_t MinFcnValue() const { return fMinFcn; }
  Int_t Ndf() const { return fNdf; }
  // The chi-square probability of the fit (TMath::Prob(Chi2(), Ndf())).
  Double_t Prob() const;
  Int_t NPar() const { return static_cast<Int_t>(fParams.size()); }
  Int_t NFreeParameters() const { return fNfree >= 0 ? fNfree : NPar(); }
  Int_t NPoints() const { return fNpoints; }
  Double_t Edm() const { return fEdm; }
  Double_t Parameter(Int_t i) const { return At(fParams, i); }
  Double_t ParError(Int_t i) const { return At(fErrors, i); }
  Double_t Error(Int_t i) const { return At(fErrors, i); }
  const char* ParName(Int_t i) const { return i >= 0 && i < NPar() ? fNames[i].c_str() : ""; }
  const std::vector<Double_t>& Parameters() const { return fParams; }
  const std::vector<Double_t>& Errors() const { return fErrors; }
  Double_t CovMatrix(Int_t i, Int_t j) const {
    Int_t n = NPar();
    return (i >= 0 && j >= 0 && i < n && j < n) ? fCovariance[i * n + j] : 0;
  }
  // MINOS errors (option "E"): the lower (negative) and upper distances to where the
  // objective minimised over the other parameters rises by one standard deviation; the
  // parabolic error where MINOS did not run for the parameter.
  Bool_t HasMinosError(Int_t i) const { return i >= 0 && i < static_cast<Int_t>(fMinosValid.size()) && fMinosValid[i]; }
  Double_t LowerError(Int_t i) const { return i >= 0 && i < static_cast<Int_t>(fLower.size()) ? fLower[i] : -ParError(i); }
  Double_t UpperError(Int_t i) const { return i >= 0 && i < static_cast<Int_t>(fUpper.size()) ? fUpper[i] : ParError(i); }
  // One block of text like ROOT's FitResult::Print.
  void Print(Option_t* option = "") const;

  // Filled by TH1::Fit.
  Int_t fStatus = -1;
  Bool_t fValid = false;
  Double_t fChi2 = 0;
  Int_t fNdf = 0;
  Int_t fNpoints = 0;
  Double_t fEdm = 0;
  std::vector<Double_t> fParams;
  std::vector<Double_t> fErrors;
  std::vector<Double_t> fCovariance;
  std::vector<std::string> fNames;
  Int_t fNfree = -1;  // parameters not fixed (-1: all)
  Double_t fMinFcn = 0;
  std::vector<Double_t> fLower, fUpper;  // MINOS, empty without option E
  std::vector<bool> fMinosValid;

 private:
  static Double_t At(const std::vector<Double_t>& v, Int_t i) {
    return i >= 0 && i < static_cast<Int_t>(v.size()) ? v[i] : 0;
  }
};

#endif

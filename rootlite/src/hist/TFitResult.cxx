#include "TFitResult.h"

#include <cstdio>
#include <cstring>

#include "TError.h"
#include "TFitResultPtr.h"
#include "TMath.h"

Double_t TFitResult::Prob() const { return TMath::Prob(fChi2, fNdf); }

void TFitResult::Print(Option_t* option) const {
  std::printf("\n****************************************\n");
  if (IsEmpty()) {
    std::printf("            Empty FitResult\n****************************************\n");
    return;
  }
  std::printf("Minimizer is GSL nonlinear least squares / HESSE\n");
  std::printf("Chi2                      = %16g\n", fChi2);
  std::printf("NDf                       = %16d\n", fNdf);
  std::printf("Edm                       = %16g\n", fEdm);
  std::printf("Status                    = %16d%s\n", fStatus, fValid ? "" : "  (not valid)");
  for (Int_t i = 0; i < NPar(); ++i) {
    std::printf("%-25s = %16g   +/-   %12g", ParName(i), fParams[i], i < (Int_t)fErrors.size() ? fErrors[i] : 0.);
    if (HasMinosError(i)) std::printf("   %12g   +%g  (Minos)", LowerError(i), UpperError(i));
    std::printf("\n");
  }
  if (option && std::strchr(option, 'V')) {
    std::printf("\nCovariance Matrix:\n");
    for (Int_t i = 0; i < NPar(); ++i) {
      for (Int_t j = 0; j < NPar(); ++j) std::printf(" %14g", CovMatrix(i, j));
      std::printf("\n");
    }
  }
}

TFitResult* TFitResultPtr::operator->() const {
  static TFitResult empty;
  if (!fResult) {
    ::Error("TFitResultPtr", "TFitResult is empty - no fit was done (status %d)", fStatus);
    return &empty;
  }
  return fResult.get();
}

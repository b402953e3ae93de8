// The models of RDataFrame's histograms: name, title and binning, from which each
// processing slot makes its own histogram (not attached to any directory).
#ifndef ROOT_RDF_HISTOMODELS
#define ROOT_RDF_HISTOMODELS

#include <memory>
#include <vector>

#include "RtypesCore.h"
#include "TString.h"

// Value types that carry a histogram's binning until an action is booked: RInterface's Histo1D and
// Histo2D call GetHistogram() once for the result object and hand the same model to the action.
// The histogram classes appear only by reference or inside a shared_ptr, so forward declarations
// are enough.
class TH1D;
class TH2D;
class TProfile;
class TAxis;

namespace ROOT {
namespace RDF {

class TH1DModel {
 public:
  TString fName;
  TString fTitle;
  // The defaults give bins 0.5 wide: (64 - 0) / 128.
  int fNbinsX = 128;
  double fXLow = 0.;
  double fXUp = 64.;
  std::vector<double> fBinXEdges;

  TH1DModel() = default;
  TH1DModel(const TH1DModel&) = default;
  TH1DModel& operator=(const TH1DModel&) = default;
  ~TH1DModel();
  // Not explicit, so a TH1D can be passed directly where Histo1D takes a model.
  TH1DModel(const ::TH1D& h);
  TH1DModel(const char* name, const char* title, int nbinsx, double xlow, double xup);
  // As for TH1D, xbins points to nbinsx + 1 ascending edges: 3 bins need 4 values, such as 0, 1,
  // 5, 10.
  TH1DModel(const char* name, const char* title, int nbinsx, const float* xbins);
  TH1DModel(const char* name, const char* title, int nbinsx, const double* xbins);
  // A new histogram of this model, in no directory.
  std::shared_ptr<::TH1D> GetHistogram() const;
};

class TH2DModel {
 public:
  TString fName;
  TString fTitle;
  int fNbinsX = 128;
  double fXLow = 0.;
  double fXUp = 64.;
  int fNbinsY = 128;
  double fYLow = 0.;
  double fYUp = 64.;
  std::vector<double> fBinXEdges;
  std::vector<double> fBinYEdges;

  TH2DModel() = default;
  TH2DModel(const TH2DModel&) = default;
  TH2DModel& operator=(const TH2DModel&) = default;
  ~TH2DModel();
  TH2DModel(const ::TH2D& h);
  TH2DModel(const char* name, const char* title, int nbinsx, double xlow, double xup, int nbinsy, double ylow,
            double yup);
  // The axes are independent: here x has edges while y keeps equal bins between two limits.
  TH2DModel(const char* name, const char* title, int nbinsx, const double* xbins, int nbinsy, double ylow,
            double yup);
  TH2DModel(const char* name, const char* title, int nbinsx, double xlow, double xup, int nbinsy,
            const double* ybins);
  TH2DModel(const char* name, const char* title, int nbinsx, const double* xbins, int nbinsy, const double* ybins);
  std::shared_ptr<::TH2D> GetHistogram() const;
};

}  // namespace RDF
}  // namespace ROOT

#endif

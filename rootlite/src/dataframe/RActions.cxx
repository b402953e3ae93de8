// The untyped actions of RDataFrame: Count, Mean, StdDev, Histo1D, Histo2D, Report,
// and the histogram models. Partial results are kept per task and merged in task
// order, so that they do not depend on the number of threads.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ROOT/RDF/HistoModels.hxx"
#include "ROOT/RDF/RInterface.hxx"
#include "TH1.h"
#include "TH1D.h"
#include "TH2.h"
#include "TH2D.h"
#include "treeplayer/AxisLimits.h"

namespace ROOT {
namespace RDF {

TH1DModel::~TH1DModel() = default;
// Copies the binning of a histogram, not its contents. fBinXEdges stays empty for bins of equal
// width, and GetHistogram uses that to choose between limits and edges.
TH1DModel::TH1DModel(const ::TH1D& h)
    : fName(h.GetName()), fTitle(h.GetTitle()), fNbinsX(h.GetNbinsX()), fXLow(h.GetXaxis()->GetXmin()),
      fXUp(h.GetXaxis()->GetXmax()) {
  // There is one edge more than there are bins, hence the run to fNbinsX + 1: with 3 bins, the low
  // edges of bins 1 to 4 are stored, the last being the upper end of bin 3.
  if (h.GetXaxis()->IsVariableBinSize())
    for (int i = 1; i <= fNbinsX + 1; ++i) fBinXEdges.push_back(h.GetXaxis()->GetBinLowEdge(i));
}
TH1DModel::TH1DModel(const char* name, const char* title, int nbinsx, double xlow, double xup)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fXLow(xlow), fXUp(xup) {}
// xbins must hold nbinsx + 1 values. They are copied and widened to double, so the caller's array
// is not needed afterwards. The limits are not taken from the edges, and GetHistogram does not
// read them when edges exist.
TH1DModel::TH1DModel(const char* name, const char* title, int nbinsx, const float* xbins)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fBinXEdges(xbins, xbins + nbinsx + 1) {}
TH1DModel::TH1DModel(const char* name, const char* title, int nbinsx, const double* xbins)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fBinXEdges(xbins, xbins + nbinsx + 1) {}

// Each call builds a new, empty histogram, which is how the histogram actions get a separate one
// for each slot.
std::shared_ptr<::TH1D> TH1DModel::GetHistogram() const {
  std::shared_ptr<::TH1D> h;
  if (fBinXEdges.empty())
    h = std::make_shared<::TH1D>(fName.Data(), fTitle.Data(), fNbinsX, fXLow, fXUp);
  else
    h = std::make_shared<::TH1D>(fName.Data(), fTitle.Data(), fNbinsX, fBinXEdges.data());
  // In ROOT a directory deletes the histograms attached to it, which would conflict with the
  // shared_ptr's ownership.
  h->SetDirectory(nullptr);
  return h;
}

TH2DModel::~TH2DModel() = default;
// The axes are examined separately, so one may end up with edges and the other with limits alone.
TH2DModel::TH2DModel(const ::TH2D& h)
    : fName(h.GetName()), fTitle(h.GetTitle()), fNbinsX(h.GetNbinsX()), fXLow(h.GetXaxis()->GetXmin()),
      fXUp(h.GetXaxis()->GetXmax()), fNbinsY(h.GetNbinsY()), fYLow(h.GetYaxis()->GetXmin()),
      fYUp(h.GetYaxis()->GetXmax()) {
  if (h.GetXaxis()->IsVariableBinSize())
    for (int i = 1; i <= fNbinsX + 1; ++i) fBinXEdges.push_back(h.GetXaxis()->GetBinLowEdge(i));
  if (h.GetYaxis()->IsVariableBinSize())
    for (int i = 1; i <= fNbinsY + 1; ++i) fBinYEdges.push_back(h.GetYaxis()->GetBinLowEdge(i));
}
TH2DModel::TH2DModel(const char* name, const char* title, int nbinsx, double xlow, double xup, int nbinsy,
                     double ylow, double yup)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fXLow(xlow), fXUp(xup), fNbinsY(nbinsy), fYLow(ylow),
      fYUp(yup) {}
TH2DModel::TH2DModel(const char* name, const char* title, int nbinsx, const double* xbins, int nbinsy, double ylow,
                     double yup)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fNbinsY(nbinsy), fYLow(ylow), fYUp(yup),
      fBinXEdges(xbins, xbins + nbinsx + 1) {}
TH2DModel::TH2DModel(const char* name, const char* title, int nbinsx, double xlow, double xup, int nbinsy,
                     const double* ybins)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fXLow(xlow), fXUp(xup), fNbinsY(nbinsy),
      fBinYEdges(ybins, ybins + nbinsy + 1) {}
TH2DModel::TH2DModel(const char* name, const char* title, int nbinsx, const double* xbins, int nbinsy,
                     const double* ybins)
    : fName(name), fTitle(title), fNbinsX(nbinsx), fNbinsY(nbinsy), fBinXEdges(xbins, xbins + nbinsx + 1),
      fBinYEdges(ybins, ybins + nbinsy + 1) {}

// The histogram is built either from limits on both axes or from edges on both. When only one axis
// has edges, the other one's limits are expanded into edges first.
std::shared_ptr<::TH2D> TH2DModel::GetHistogram() const {
  std::shared_ptr<::TH2D> h;
  std::vector<double> xe = fBinXEdges, ye = fBinYEdges;
  // The product is taken in double before the division, so i / fNbinsX is never an integer
  // division. 4 bins from 0 to 2 give 0, 0.5, 1, 1.5 and 2.
  if (xe.empty())
    for (int i = 0; i <= fNbinsX; ++i) xe.push_back(fXLow + (fXUp - fXLow) * i / fNbinsX);
  if (ye.empty())
    for (int i = 0; i <= fNbinsY; ++i) ye.push_back(fYLow + (fYUp - fYLow) * i / fNbinsY);
  // With limits on both axes the expanded edges are not used, and the axes are given as plain
  // limits.
  if (fBinXEdges.empty() && fBinYEdges.empty())
    h = std::make_shared<::TH2D>(fName.Data(), fTitle.Data(), fNbinsX, fXLow, fXUp, fNbinsY, fYLow, fYUp);
  else
    h = std::make_shared<::TH2D>(fName.Data(), fTitle.Data(), fNbinsX, xe.data(), fNbinsY, ye.data());
  h->SetDirectory(nullptr);
  return h;
}

}  // namespace RDF

namespace Internal {
namespace RDF {

namespace {

class RCount final : public RPerTaskAction<ULong64_t> {
 public:
  RCount(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, RColumnRegister reg, std::shared_ptr<ULong64_t> r,
         std::shared_ptr<bool> ready)
      : RPerTaskAction(lm, std::move(prev), {}, std::move(reg)), fResult(std::move(r)), fReady(std::move(ready)) {}
  // The result is written before the flag is raised, an order that the other Finalize methods here
  // keep too, so a raised flag stands for a filled result.
  void Finalize() override {
    ULong64_t n = 0;
    for (auto p : fPartials) n += p;
    *fResult = n;
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t) override { ++Current(slot); }

 private:
  std::shared_ptr<ULong64_t> fResult;
  std::shared_ptr<bool> fReady;
};

// Count, mean and sum of squared deviations (Welford), merged as Chan et al. do.
struct Moments {
  // m2 is the plain sum of squared deviations; the division that makes it a variance is left to
  // RMoments::Finalize.
  double n = 0, mean = 0, m2 = 0;
  // Adding 2, 4 and 6 in turn gives the means 2, 3 and 4, and m2 goes 0, 0 + 2 * 1 = 2, 2 + 3 * 2
  // = 8.
  void Add(double x) {
    n += 1;
    const double d = x - mean;
    mean += d / n;
    // One factor is the distance to the old mean and the other to the new one, so d must be taken
    // before the mean moves and not be refreshed.
    m2 += d * (x - mean);
  }
  // Merging {6} (n 1, mean 6, m2 0) into {2, 4} (n 2, mean 3, m2 2) has d = 3 and total = 3, which
  // gives mean 3 + 3 * 1 / 3 = 4 and m2 = 2 + 0 + 9 * 2 * 1 / 3 = 8, the same as adding the values
  // one by one.
  void Merge(const Moments& o) {
    // A task may have seen no values at all. Past this test total is above zero, so the divisions
    // below are defined.
    if (o.n == 0) return;
    if (n == 0) {
      *this = o;
      return;
    }
    const double total = n + o.n, d = o.mean - mean;
    mean += d * o.n / total;
    // The formula needs the count from before the merge, so n is replaced last.
    m2 += o.m2 + d * d * n * o.n / total;
    n = total;
  }
};

// Mean as ROOT's: the sum over the count (the sum kept per task); StdDev from the moments.
struct MeanPartial {
  // Kept beside m.mean because a running mean rounds differently from a sum divided once.
  double sum = 0;
  Moments m;
};

// Serves both Mean and StdDev. Exec gathers the sum and the moments in either case, and fStdDev
// matters only in Finalize.
class RMoments final : public RPerTaskAction<MeanPartial> {
 public:
  // The base gets a copy of reg, since the initialiser of fRead still looks up the column type in
  // it.
  RMoments(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, const std::string& column, RColumnRegister reg,
           bool stddev, std::shared_ptr<double> r, std::shared_ptr<bool> ready)
      : RPerTaskAction(lm, std::move(prev), {column}, reg), fStdDev(stddev),
        fRead(ElementReaderOf(lm->GetColumnType(column, reg).element)), fResult(std::move(r)),
        fReady(std::move(ready)) {}
  void Finalize() override {
    double sum = 0;
    Moments m;
    for (auto& p : fPartials) {
      sum += p.sum;
      m.Merge(p.m);
    }
    // Dividing by n - 1 gives the sample deviation: 2, 4 and 6 give sqrt(8 / 2) = 2. Fewer than
    // two values give 0 instead of a division by zero, and the mean of no values is 0 as well.
    if (fStdDev) *fResult = m.n > 1 ? std::sqrt(m.m2 / (m.n - 1)) : 0.;
    else *fResult = m.n > 0 ? sum / m.n : 0.;
    *fReady = true;
  }

 protected:
  // The elements of an array count one by one, so the mean is over elements, not entries, and an
  // empty array adds nothing.
  void Exec(unsigned slot, Long64_t entry) override {
    const RColumnView v = Inputs(slot)[0]->View(entry);
    MeanPartial& p = Current(slot);
    for (Long64_t i = 0; i < v.size; ++i) {
      const double x = fRead(v.data, i);
      p.sum += x;
      p.m.Add(x);
    }
  }

 private:
  bool fStdDev;
  RElementReader fRead;
  std::shared_ptr<double> fResult;
  std::shared_ptr<bool> fReady;
};

// The values and weights of an entry, element by element: an array column against a
// scalar one repeats the scalar; two arrays must have the same length.
struct Pairs {
  RColumnView a, b;
  Long64_t n = 0;
  // aVec and bVec come from the column types, not the sizes: an array that happens to hold one
  // element is not repeated like a scalar, and against an array of 3 it throws.
  static Pairs Of(const RColumnView& a, const RColumnView& b, bool aVec, bool bVec, const char* what) {
    Pairs p{a, b, 0};
    if (aVec && bVec && a.size != b.size)
      throw std::runtime_error(std::string("RDataFrame: ") + what + ": the columns have " + std::to_string(a.size) +
                               " and " + std::to_string(b.size) + " elements in the same entry");
    // An array of 3 with a scalar weight gives 3 fills, two scalars give 1, and an empty array
    // gives none.
    p.n = aVec ? a.size : (bVec ? b.size : 1);
    return p;
  }
};

// Running sums kept per task. The 2D set is the 4 from GetStoredStats followed by 3 more that
// GetStoredStatsY puts from index 4 on.
constexpr int kStats1 = 4, kStats2 = 7;

// Bin contents and statistics are collected differently. A slot's histogram gathers bins over all
// the tasks the slot runs, while the statistics are taken out after each task. Their sums can then
// be added in task order, whichever slot ran which task.
template <typename H, int NStats>
class RHistoBase : public RActionBase {
 public:
  using RActionBase::RActionBase;
  // Clears the sums but not the bins, so that TaskEnd reads the sums of this task alone.
  void TaskBegin(unsigned slot, unsigned) override {
    double zero[TH1::kNstat] = {0};
    fHistos[slot]->PutStats(zero);
  }
  // Each task writes its own element of fStats, which Initialize must have sized.
  void TaskEnd(unsigned slot, unsigned task) override {
    auto& s = fStats[task];
    fHistos[slot]->GetStoredStats(s.data());
    if constexpr (NStats == kStats2) fHistos[slot]->GetStoredStatsY(s.data() + 4);
  }

 protected:
  // Called once the tasks are over; it empties the per-slot and per-task storage, so Initialize
  // has to run again before another loop.
  void MergeInto(H& result) {
    double stats[TH1::kNstat] = {0};
    for (auto& s : fStats)
      for (int k = 0; k < NStats; ++k) stats[k] += s[k];
    double entries = 0;
    for (auto& h : fHistos) {
      if (!h) continue;
      entries += h->GetEntries();
      result.Add(h.get(), 1.);
    }
    // This has to follow the Add calls, because a slot's histogram holds only the sums of its last
    // task. The totals over all tasks replace whatever Add left in the result.
    result.PutStats(stats);
    result.SetEntries(entries);
    fHistos.clear();
    fStats.clear();
  }
  std::vector<std::shared_ptr<H>> fHistos;
  std::vector<std::array<double, NStats>> fStats;
};

// Works in two modes. With a given axis, each slot fills its own histogram and the base merges
// them; with an automatic axis, the values are buffered and nothing is filled until Finalize knows
// their range.
class RHisto1D final : public RHistoBase<::TH1D, kStats1> {
 public:
  RHisto1D(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, const ROOT::RDF::TH1DModel& model, bool autoAxis,
           const std::string& x, const std::string& w, RColumnRegister reg, std::shared_ptr<::TH1D> r,
           std::shared_ptr<bool> ready)
      : RHistoBase(lm, std::move(prev), w.empty() ? ColumnNames_t{x} : ColumnNames_t{x, w}, reg), fModel(model),
        fAuto(autoAxis), fResult(std::move(r)), fReady(std::move(ready)) {
    auto tx = lm->GetColumnType(x, reg);
    fReadX = ElementReaderOf(tx.element);
    fVecX = tx.vec;
    // Every type but double and float counts as integer here, bool included. Only the automatic
    // axis uses this.
    fInteger = tx.element != ENumeric::kF64 && tx.element != ENumeric::kF32;
    if (!w.empty()) {
      auto tw = lm->GetColumnType(w, reg);
      fReadW = ElementReaderOf(tw.element);
      fVecW = tw.vec;
    }
  }
  // The automatic mode creates no slot histograms, so fHistos stays empty and the base's task
  // hooks must not be called.
  void Initialize(unsigned nslots, unsigned ntasks) override {
    RActionBase::Initialize(nslots, ntasks);
    if (fAuto) {
      fValues.assign(nslots, {});
      fPartials.assign(ntasks, {});
      return;
    }
    fHistos.clear();
    for (unsigned s = 0; s < nslots; ++s) fHistos.push_back(fModel.GetHistogram());
    fStats.assign(ntasks, {});
  }
  void TaskBegin(unsigned slot, unsigned task) override {
    // The buffer was moved away at the end of the slot's previous task; clear() brings it back to
    // a known empty state.
    if (fAuto) fValues[slot].value.clear();
    else RHistoBase::TaskBegin(slot, task);
  }
  void TaskEnd(unsigned slot, unsigned task) override {
    // Filing the buffer under its task, not its slot, restores the task order for FinalizeAuto.
    if (fAuto) fPartials[task] = std::move(fValues[slot].value);
    else RHistoBase::TaskEnd(slot, task);
  }
  void Finalize() override {
    if (fAuto) FinalizeAuto();
    else MergeInto(*fResult);
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    RColumnReaderBase* const* in = Inputs(slot);
    const RColumnView x = in[0]->View(entry);
    // Without a weight column only x was registered, so in[1] must not be touched.
    if (!fReadW) {
      if (fAuto) {
        // The 1. merely completes the pair; FinalizeAuto does not read it when there is no weight.
        for (Long64_t i = 0; i < x.size; ++i) fValues[slot].value.push_back({fReadX(x.data, i), 1.});
      } else {
        ::TH1D& h = *fHistos[slot];
        for (Long64_t i = 0; i < x.size; ++i) h.Fill(fReadX(x.data, i));
      }
      return;
    }
    const RColumnView w = in[1]->View(entry);
    const Pairs p = Pairs::Of(x, w, fVecX, fVecW, "Histo1D");
    for (Long64_t i = 0; i < p.n; ++i) {
      const double xv = fReadX(x.data, fVecX ? i : 0), wv = fReadW(w.data, fVecW ? i : 0);
      if (fAuto) fValues[slot].value.push_back({xv, wv});
      else fHistos[slot]->Fill(xv, wv);
    }
  }

 private:
  // The axis from all values (as TTree::Draw chooses it), then the fills in entry order.
  void FinalizeAuto() {
    // The range starts out empty, so the first value sets both ends. A NaN fails both comparisons
    // and leaves the limits alone, but it is still passed to Fill below.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (auto& p : fPartials)
      for (auto& v : p) {
        lo = std::min(lo, v.first);
        hi = std::max(hi, v.first);
      }
    ::TH1D& h = *fResult;
    // With no values lo stays above hi, and the result keeps the axis it was created with.
    if (lo <= hi) {
      int nb = fModel.fNbinsX;
      double a = lo, b = hi;
      rootlite::NiceAxisLimits(fModel.fNbinsX, lo, hi, fInteger, nb, a, b);
      h.SetBins(nb, a, b);
    }
    // A second pass is needed because SetBins must come before the first Fill.
    for (auto& p : fPartials)
      for (auto& v : p) {
        if (fReadW) h.Fill(v.first, v.second);
        else h.Fill(v.first);
      }
    fPartials.clear();
    fValues.clear();
  }

  ROOT::RDF::TH1DModel fModel;
  bool fAuto;
  RElementReader fReadX = nullptr, fReadW = nullptr;
  bool fVecX = false, fVecW = false, fInteger = false;
  std::shared_ptr<::TH1D> fResult;
  std::shared_ptr<bool> fReady;
  // Two doubles are held for each fill until Finalize, so the memory of the automatic mode grows
  // with the data: fValues has the tasks in progress, fPartials the finished ones.
  std::vector<RPerSlot<std::vector<std::pair<double, double>>>> fValues;
  std::vector<std::vector<std::pair<double, double>>> fPartials;
};

class RHisto2D final : public RHistoBase<::TH2D, kStats2> {
 public:
  RHisto2D(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, const ROOT::RDF::TH2DModel& model,
           const std::string& x, const std::string& y, const std::string& w, RColumnRegister reg,
           std::shared_ptr<::TH2D> r, std::shared_ptr<bool> ready)
      : RHistoBase(lm, std::move(prev), w.empty() ? ColumnNames_t{x, y} : ColumnNames_t{x, y, w}, reg),
        fModel(model), fResult(std::move(r)), fReady(std::move(ready)) {
    // fRead and fVec follow the order in which the columns are given to the base, so index k means
    // the same column in both and in Inputs. A third reader exists only with a weight.
    for (const std::string* c : {&x, &y, &w}) {
      if (c->empty()) continue;
      auto t = lm->GetColumnType(*c, reg);
      fRead.push_back(ElementReaderOf(t.element));
      fVec.push_back(t.vec);
    }
  }
  void Initialize(unsigned nslots, unsigned ntasks) override {
    RActionBase::Initialize(nslots, ntasks);
    fHistos.clear();
    for (unsigned s = 0; s < nslots; ++s) fHistos.push_back(fModel.GetHistogram());
    fStats.assign(ntasks, {});
  }
  void Finalize() override {
    MergeInto(*fResult);
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    RColumnReaderBase* const* in = Inputs(slot);
    RColumnView v[3];
    // -1 means that no array column has been seen yet, which keeps that case apart from an empty
    // array with n = 0.
    Long64_t n = -1;
    for (size_t k = 0; k < fRead.size(); ++k) {
      v[k] = in[k]->View(entry);
      if (!fVec[k]) continue;
      // The check runs over all the columns before any fill, so an entry that throws has added
      // nothing to the histogram.
      if (n >= 0 && v[k].size != n)
        throw std::runtime_error("RDataFrame: Histo2D: the columns have " + std::to_string(n) + " and " +
                                 std::to_string(v[k].size) + " elements in the same entry");
      n = v[k].size;
    }
    // Scalars alone make one fill. A scalar x with a y of 3 elements makes 3 fills, all with the
    // same x.
    if (n < 0) n = 1;
    ::TH2D& h = *fHistos[slot];
    for (Long64_t i = 0; i < n; ++i) {
      const double xv = fRead[0](v[0].data, fVec[0] ? i : 0), yv = fRead[1](v[1].data, fVec[1] ? i : 0);
      if (fRead.size() == 3) h.Fill(xv, yv, fRead[2](v[2].data, fVec[2] ? i : 0));
      else h.Fill(xv, yv);
    }
  }

 private:
  ROOT::RDF::TH2DModel fModel;
  std::vector<RElementReader> fRead;
  std::vector<bool> fVec;
  std::shared_ptr<::TH2D> fResult;
  std::shared_ptr<bool> fReady;
};

// Being booked as an action makes the loop run through the filters before it; the numbers are
// collected from them afterwards.
class RReport final : public RActionBase {
 public:
  RReport(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, std::shared_ptr<ROOT::RDF::RCutFlowReport> r,
          std::shared_ptr<bool> ready)
      : RActionBase(lm, std::move(prev), {}, {}), fResult(std::move(r)), fReady(std::move(ready)) {}
  // Starts from a fresh report, so cuts left from an earlier fill are not listed twice.
  void Finalize() override {
    *fResult = ROOT::RDF::RCutFlowReport();
    // Without a previous node the action hangs directly on the loop manager, which is asked
    // instead.
    if (fPrev) fPrev->AddFilterReport(*fResult);
    else fLoopManager->AddFilterReport(*fResult);
    *fReady = true;
  }

 protected:
  // the filters count the entries that reach them; Report only has to make them run
  void Exec(unsigned, Long64_t) override {}

 private:
  std::shared_ptr<ROOT::RDF::RCutFlowReport> fResult;
  std::shared_ptr<bool> fReady;
};

}  // namespace

// The action classes are local to this file, so these factories hand them out as RActionBase.
std::shared_ptr<RActionBase> MakeCount(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, RColumnRegister reg,
                                       std::shared_ptr<ULong64_t> result, std::shared_ptr<bool> ready) {
  return std::make_shared<RCount>(lm, std::move(prev), std::move(reg), std::move(result), std::move(ready));
}

std::shared_ptr<RActionBase> MakeMoments(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, const std::string& column,
                                         RColumnRegister reg, bool stddev, std::shared_ptr<double> result,
                                         std::shared_ptr<bool> ready) {
  return std::make_shared<RMoments>(lm, std::move(prev), column, std::move(reg), stddev, std::move(result),
                                    std::move(ready));
}

// With autoAxis the model's bin count is only a request to NiceAxisLimits, which may choose
// another. An empty weight means unweighted fills.
std::shared_ptr<RActionBase> MakeHisto1D(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                         const ROOT::RDF::TH1DModel& model, bool autoAxis, const std::string& column,
                                         const std::string& weight, RColumnRegister reg,
                                         std::shared_ptr<::TH1D> result, std::shared_ptr<bool> ready) {
  return std::make_shared<RHisto1D>(lm, std::move(prev), model, autoAxis, column, weight, std::move(reg),
                                    std::move(result), std::move(ready));
}

std::shared_ptr<RActionBase> MakeHisto2D(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                         const ROOT::RDF::TH2DModel& model, const std::string& x,
                                         const std::string& y, const std::string& weight, RColumnRegister reg,
                                         std::shared_ptr<::TH2D> result, std::shared_ptr<bool> ready) {
  return std::make_shared<RHisto2D>(lm, std::move(prev), model, x, y, weight, std::move(reg), std::move(result),
                                    std::move(ready));
}

std::shared_ptr<RActionBase> MakeReport(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                        std::shared_ptr<ROOT::RDF::RCutFlowReport> result,
                                        std::shared_ptr<bool> ready) {
  return std::make_shared<RReport>(lm, std::move(prev), std::move(result), std::move(ready));
}

}  // namespace RDF
}  // namespace Internal
}  // namespace ROOT

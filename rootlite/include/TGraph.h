// TGraph: n points (x[i], y[i]), ROOT's class (version 4 written and read).
//
//   TGraph g(n, x, y);  g.SetPoint(n, 5, 7);  g.Eval(2.5);  g.Fit("pol1");  g.Draw("AP");
//
// Semantics are ROOT's:
// - A graph belongs to no directory: one read with TFile::Get is the caller's, and
//   Write() writes it into the current directory (WriteObject, WriteTObject alike).
// - SetPoint beyond the last point extends the graph (points in between are zero).
// - Eval interpolates linearly between the neighbouring points in x (sorted or not)
//   and extrapolates from the two nearest ones; option "S" evaluates a cubic spline
//   through the points (not-a-knot ends, as ROOT's TSpline3).
// - GetMean/GetRMS are the unweighted mean and standard deviation of x (axis 1) or y (2).
// - Fit is TH1::Fit's least-squares fit over the points (see Fit below).
// - Draw options as ROOT's ("A" axes, "P" markers, "L" line, "C" curve, "*" stars,
//   "E" errors, ...): drawn by JSROOT; "A" clears the pad first.
// - GetHistogram() makes the histogram that carries the axes (titles, limits), in no
//   directory; it is written with the graph as ROOT writes it.
#ifndef ROOTLITE_TGRAPH_H
#define ROOTLITE_TGRAPH_H

#include <vector>

#include "TAttLine.h"
#include "TCollection.h"
#include "TFitResultPtr.h"
#include "TNamed.h"

class TAxis;
class TF1;
class TH1;
class TH1F;
class TSpline;

class TGraph : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  RL_CLASS_DECL(TGraph)
 public:
  enum EStatusBits : UInt_t {
    kNoStats = BIT(9),
    kClipFrame = BIT(10),
    kResetHisto = BIT(17),
    kNotEditable = BIT(18),
    kIsSortedX = BIT(19),
    kIsHighlight = BIT(20)
  };

  TGraph();
  // n points at (0, 0).
  explicit TGraph(Int_t n);
  TGraph(Int_t n, const Int_t* x, const Int_t* y);
  TGraph(Int_t n, const Float_t* x, const Float_t* y);
  TGraph(Int_t n, const Double_t* x, const Double_t* y);
  // The bin centres and contents of a one-dimensional histogram ("Graph_from_<name>").
  explicit TGraph(const TH1* h);
  // f at the centres of its fNpx steps; option "d" its derivative there, "i" its
  // integral from xmin at fNpx + 1 edges ("I": normalised to 1).
  explicit TGraph(const TF1* f, Option_t* option = "");
  // A copy: points, attributes, functions and histogram.
  TGraph(const TGraph& other);
  TGraph& operator=(const TGraph& other);
  ~TGraph() override;

  // Points
  Int_t GetN() const { return fNpoints; }
  Double_t* GetX() const { return fNpoints ? const_cast<Double_t*>(fX.data()) : nullptr; }
  Double_t* GetY() const { return fNpoints ? const_cast<Double_t*>(fY.data()) : nullptr; }
  // Error arrays: null for a graph without errors (and for the kind it has not).
  virtual Double_t* GetEX() const { return nullptr; }
  virtual Double_t* GetEY() const { return nullptr; }
  virtual Double_t* GetEXlow() const { return nullptr; }
  virtual Double_t* GetEXhigh() const { return nullptr; }
  virtual Double_t* GetEYlow() const { return nullptr; }
  virtual Double_t* GetEYhigh() const { return nullptr; }
  // Errors of point i: -1 for a graph without errors, as ROOT.
  virtual Double_t GetErrorX(Int_t i) const;
  virtual Double_t GetErrorY(Int_t i) const;
  virtual Double_t GetErrorXlow(Int_t i) const;
  virtual Double_t GetErrorXhigh(Int_t i) const;
  virtual Double_t GetErrorYlow(Int_t i) const;
  virtual Double_t GetErrorYhigh(Int_t i) const;
  // Point i into x, y; returns i, or -1 (x, y untouched) when there is no such point.
  virtual Int_t GetPoint(Int_t i, Double_t& x, Double_t& y) const;
  Double_t GetPointX(Int_t i) const;
  Double_t GetPointY(Int_t i) const;
  // Sets point i (i >= 0), extending the graph when i >= GetN().
  virtual void SetPoint(Int_t i, Double_t x, Double_t y);
  void SetPointX(Int_t i, Double_t x);
  void SetPointY(Int_t i, Double_t y);
  // Appends a point.
  void AddPoint(Double_t x, Double_t y) { SetPoint(fNpoints, x, y); }
  // Resizes to n points (new ones at zero, errors too).
  virtual void Set(Int_t n);
  // Removes point i; returns i, or -1 when there is no such point.
  virtual Int_t RemovePoint(Int_t ipoint);

  // Interpolation (see above); spline must be null (there is no TSpline class).
  virtual Double_t Eval(Double_t x, TSpline* spline = nullptr, Option_t* option = "") const;
  // Statistics of the points: axis 1 = x, 2 = y.
  Double_t GetMean(Int_t axis = 1) const;
  Double_t GetRMS(Int_t axis = 1) const;
  Double_t GetCovariance() const;
  Double_t GetCorrelationFactor() const;
  // Extremes of the points (or the values of SetMinimum/SetMaximum for the plot).
  virtual void ComputeRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const;
  Double_t GetMaximum() const { return fMaximum; }
  Double_t GetMinimum() const { return fMinimum; }
  virtual void SetMaximum(Double_t maximum = -1111);
  virtual void SetMinimum(Double_t minimum = -1111);

  // Sorts the points (and their errors) between low and high (-1111: the last) by
  // greaterfunc, ascending or not. Sorting the whole graph by CompareX ascending
  // marks it kIsSortedX (Eval then searches by bisection).
  static Bool_t CompareX(const TGraph* gr, Int_t left, Int_t right);
  static Bool_t CompareY(const TGraph* gr, Int_t left, Int_t right);
  static Bool_t CompareRadius(const TGraph* gr, Int_t left, Int_t right);
  static Bool_t CompareArg(const TGraph* gr, Int_t left, Int_t right);
  virtual void Sort(Bool_t (*greaterfunc)(const TGraph*, Int_t, Int_t) = &TGraph::CompareX,
                    Bool_t ascending = kTRUE, Int_t low = 0, Int_t high = -1111);

  // Least-squares fit of f1 to the points (TH1::Fit's options: "Q", "V", "S", "R", "N",
  // "0", "+", "B", "W", "EX0"; "L", "I", "U" are refused). The chi-square uses the
  // y errors of the points; where x errors are given too (TGraphErrors,
  // TGraphAsymmErrors) it is the effective variance ey^2 + (f'(x) ex)^2 unless "EX0",
  // and a TGraphAsymmErrors uses ey low or high by the sign of the residual, as ROOT.
  // A graph without errors (or "W") is fitted with errors of 1 and the parameter
  // errors scaled by sqrt(chi2/ndf), as ROOT. Points with zero error are left out.
  // xmin < xmax restricts the points. Returns the fit status (-1: no fit).
  virtual TFitResultPtr Fit(const char* formula, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  virtual TFitResultPtr Fit(TF1* f1, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  TF1* GetFunction(const char* name) const;
  TList* GetListOfFunctions() const { return fFunctions; }
  void RecursiveRemove(TObject* obj) override;

  // The histogram of the axes, made on first use over the points' range plus 10%
  // (as ROOT); owned by the graph.
  TH1F* GetHistogram() const;
  void SetHistogram(TH1F* h);
  TAxis* GetXaxis() const;
  TAxis* GetYaxis() const;
  // Title "t;x;y" also titles the axes.
  void SetTitle(const char* title = "") override;

  // Appends the graph to the current pad (made when there is none); an option with
  // "A" clears the pad first. No option: "ALP" (ROOT's default on an empty pad).
  virtual void Draw(Option_t* option = "");
  void Print(Option_t* option = "") const override;
  TObject* Clone(const char* newname = "") const override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  // Resizes the arrays of derived classes with the points (new entries zero).
  virtual void ResizeErrors(Int_t n) {}
  virtual void RemoveErrors(Int_t i) {}
  virtual void SwapPoints(Int_t i, Int_t j);
  virtual void PrintPoint(Int_t i) const;
  // Streams the TGraph part (the derived classes stream their errors around it).
  void ReadGraph(rootlite::RBuffer& b);
  void WriteGraph(rootlite::WBuffer& b) const;
  // Reads the array of a [fNpoints] member: the byte that says it is there, then the values.
  void ReadPointArray(rootlite::RBuffer& b, std::vector<Double_t>& v, const char* what);
  void WritePointArray(rootlite::WBuffer& b, const std::vector<Double_t>& v) const;
  void CopyFrom(const TGraph& other);
  void DeleteContents();
  void Modified();

  Int_t fNpoints = 0;
  std::vector<Double_t> fX;
  std::vector<Double_t> fY;
  TList* fFunctions = nullptr;
  mutable TH1F* fHistogram = nullptr;
  Double_t fMinimum = -1111;
  Double_t fMaximum = -1111;
};

#endif

// TMultiGraph: a collection of graphs drawn in one frame (ROOT's class, version 2).
// The multigraph owns the graphs added to it (they are deleted with it, as in ROOT);
// each keeps the draw option it was added with.
#ifndef ROOTLITE_TMULTIGRAPH_H
#define ROOTLITE_TMULTIGRAPH_H

#include "TCollection.h"
#include "TFitResultPtr.h"
#include "TNamed.h"

class TAxis;
class TF1;
class TGraph;
class TH1F;

class TMultiGraph : public TNamed {
  RL_CLASS_DECL(TMultiGraph)
 public:
  TMultiGraph();
  TMultiGraph(const char* name, const char* title);
  TMultiGraph(const TMultiGraph&) = delete;
  TMultiGraph& operator=(const TMultiGraph&) = delete;
  ~TMultiGraph() override;

  // Adds graph (owned from then on) with its draw option ("" takes the multigraph's).
  virtual void Add(TGraph* graph, Option_t* chopt = "");
  // Moves the graphs of another multigraph here.
  virtual void Add(TMultiGraph* multigraph, Option_t* chopt = "");
  TList* GetListOfGraphs() const { return fGraphs; }
  TList* GetListOfFunctions();
  TF1* GetFunction(const char* name) const;
  // Draws the graphs into the current pad: "A" draws the axes (and clears the pad),
  // the other letters apply to every graph without its own option (as ROOT).
  virtual void Draw(Option_t* chopt = "");
  // The histogram of the axes over every graph's range plus 10% (as ROOT); owned here.
  TH1F* GetHistogram();
  TAxis* GetXaxis();
  TAxis* GetYaxis();
  virtual void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }
  virtual void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }
  // Fits the points of every graph together (as TGraph::Fit, errors of each graph).
  virtual TFitResultPtr Fit(const char* formula, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  virtual TFitResultPtr Fit(TF1* f1, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  void Print(Option_t* option = "") const override;
  void RecursiveRemove(TObject* obj) override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TList* fGraphs = nullptr;
  TList* fFunctions = nullptr;
  TH1F* fHistogram = nullptr;
  Double_t fMaximum = -1111;
  Double_t fMinimum = -1111;
};

#endif

/*
 * Keeps a set of graphs, with optional fitted functions, that share one drawing frame. Graphs
 * enter through Add, which takes them over and throws away the cached frame. GetHistogram rebuilds
 * that frame on demand from the graphs' ranges, and the axis getters and Draw go through it. The
 * streamer pair saves and restores graphs, functions, frame and limits in a fixed order, and the
 * destructor deletes all that is held.
 */
#include "TMultiGraph.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "TAxis.h"
#include "TError.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TVirtualPad.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TMultiGraph, TNamed, 2)

static rootlite::ClassRegistrar<TMultiGraph> gRegTMultiGraph("TMultiGraph");

TMultiGraph::TMultiGraph() { fGraphs = new TList; }

TMultiGraph::TMultiGraph(const char* name, const char* title) : TNamed(name, title) { fGraphs = new TList; }

TMultiGraph::~TMultiGraph() {
  // Delete() destroys the graphs themselves; the delete below frees just the list.
  if (fGraphs) fGraphs->Delete();
  delete fGraphs;
  fGraphs = nullptr;
  if (fFunctions) {
    // Functions lose their parent link before they are deleted, so that none can call back into
    // this half-destroyed object.
    for (TObject* o : *fFunctions)
      if (auto* f = dynamic_cast<TF1*>(o)) f->SetParent(nullptr);
    fFunctions->Delete();
  }
  delete fFunctions;
  fFunctions = nullptr;
  delete fHistogram;
  fHistogram = nullptr;
}

// Takes ownership of the graph, and a null graph is ignored. The cached frame is dropped because
// its range and bin count may no longer fit; the next GetHistogram computes a new one.
void TMultiGraph::Add(TGraph* graph, Option_t* chopt) {
  if (!graph) return;
  if (!fGraphs) fGraphs = new TList;
  graph->SetBit(kMustCleanup);
  fGraphs->Add(graph, chopt ? chopt : "");
  if (fHistogram) {
    delete fHistogram;
    fHistogram = nullptr;
  }
}

// Moves the graphs over instead of copying them, so the source ends up empty and the destructor of
// this object deletes them. Adding an object to itself must be refused: each graph removed would
// be appended again and the loop would never end.
void TMultiGraph::Add(TMultiGraph* multigraph, Option_t* chopt) {
  if (!multigraph || multigraph == this || !multigraph->fGraphs) return;
  TList* from = multigraph->fGraphs;
  while (from->GetSize() > 0) {
    TObject* o = from->First();
    // Copied before Remove, because the option belongs to the list entry about to go. A graph's
    // own option wins over chopt.
    std::string opt = from->GetOption(0) ? from->GetOption(0) : "";
    from->Remove(o);
    if (auto* g = dynamic_cast<TGraph*>(o)) Add(g, opt.empty() ? chopt : opt.c_str());
  }
}

TList* TMultiGraph::GetListOfFunctions() {
  if (!fFunctions) fFunctions = new TList;
  return fFunctions;
}

TF1* TMultiGraph::GetFunction(const char* name) const {
  return fFunctions ? dynamic_cast<TF1*>(fFunctions->FindObject(name)) : nullptr;
}

// Forgets obj without deleting it, since its deletion is already under way elsewhere. The loops
// repeat because one object may be listed several times.
void TMultiGraph::RecursiveRemove(TObject* obj) {
  if (obj == this) return;
  if (fGraphs && obj != fGraphs)
    while (fGraphs->Remove(obj)) {
    }
  if (fFunctions && obj != fFunctions)
    while (fFunctions->Remove(obj)) {
    }
  if (obj == fHistogram) fHistogram = nullptr;
}

// TMultiGraph::GetHistogram: the union of the graphs' ranges plus 10%.
TH1F* TMultiGraph::GetHistogram() {
  if (fHistogram) return fHistogram;
  bool any = false;
  Double_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  Int_t npt = 100;
  for (TObject* o : *fGraphs) {
    auto* g = dynamic_cast<TGraph*>(o);
    // Empty graphs have no range and would otherwise pull the union towards meaningless values.
    if (!g || g->GetN() == 0) continue;
    Double_t x0, y0, x1, y1;
    g->ComputeRange(x0, y0, x1, y1);
    if (!any) {
      xmin = x0, xmax = x1, ymin = y0, ymax = y1;
    } else {
      xmin = std::min(xmin, x0), xmax = std::max(xmax, x1), ymin = std::min(ymin, y0), ymax = std::max(ymax, y1);
    }
    // The frame has at least 100 bins, or as many as the largest graph has points: 250 points give
    // 250 bins.
    npt = std::max(npt, g->GetN());
    any = true;
  }
  if (!any) return nullptr;
  // A flat range is widened to avoid a zero-width axis. A single point at x = 5 gives 5 to 6, and
  // with the margins 4.95 to 6.05.
  if (xmin == xmax) xmax += 1;
  if (ymin == ymax) ymax += 1;
  const Double_t dx = 0.05 * (xmax - xmin), dy = 0.05 * (ymax - ymin);
  Double_t uxmin = xmin - dx, uxmax = xmax + dx, minimum = ymin - dy, maximum = ymax + dy;
  // The margin may not push an axis across zero when the data do not cross it. Data from 0 to 10
  // have a margin of 0.5, giving -0.5 to 10.5, which is cut to 0 to 10.5.
  if (uxmin < 0 && xmin >= 0) uxmin = 0;
  if (uxmax > 0 && xmax <= 0) uxmax = 0;
  if (minimum < 0 && ymin >= 0) minimum = 0;
  // The value -1111 means that no limit was set; other values replace the computed one.
  if (fMinimum != -1111) minimum = fMinimum;
  if (fMaximum != -1111) maximum = fMaximum;
  // Registration in the current directory is switched off while the frame is built, then put back
  // as it was, because this object owns the frame and a directory must not delete it too.
  const Bool_t add = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  fHistogram = new TH1F(fName.empty() ? "MultiGraph" : fName.c_str(), fTitle.c_str(), npt, uxmin, uxmax);
  TH1::AddDirectory(add);
  fHistogram->SetDirectory(nullptr);
  fHistogram->SetBit(TH1::kNoStats);
  fHistogram->SetMinimum(minimum);
  fHistogram->SetMaximum(maximum);
  fHistogram->GetYaxis()->SetLimits(minimum, maximum);
  return fHistogram;
}

// Null when no graph has points. Changes made through the returned axis live in the cached frame
// and are lost at the next Add.
TAxis* TMultiGraph::GetXaxis() {
  TH1F* h = GetHistogram();
  return h ? h->GetXaxis() : nullptr;
}

TAxis* TMultiGraph::GetYaxis() {
  TH1F* h = GetHistogram();
  return h ? h->GetYaxis() : nullptr;
}

void TMultiGraph::Draw(Option_t* chopt) {
  std::string opt = chopt ? chopt : "";
  for (char& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (gPad && !gPad->IsEditable()) TVirtualPad::MakeDefCanvas();
  if (!gPad && !TVirtualPad::MakeDefCanvas()) return;
  if (!gPad) return;
  // With an "a" in the option, in either case, the pad is cleared and the frame made; otherwise
  // the graphs join what the pad already shows.
  if (opt.find('a') != std::string::npos) {
    gPad->Clear();
    GetHistogram();
  }
  SetBit(kMustCleanup);
  gPad->GetListOfPrimitives()->Add(this, opt.c_str());
  gPad->Modified(kTRUE);
}

void TMultiGraph::Print(Option_t* option) const {
  for (TObject* o : *fGraphs) o->Print(option);
}

// Replaces the present contents. The old graphs are freed and the pointer nulled first, so an
// exception during reading leaves no dangling list.
void TMultiGraph::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TMultiGraph");
  if (h.version < 1 || h.version > 2)
    rootlite::ThrowFormat("TMultiGraph version %d is not supported (versions 1 and 2 are)", h.version);
  if (fGraphs) fGraphs->Delete();
  delete fGraphs;
  fGraphs = nullptr;
  TNamed::ReadStreamer(b);
  auto readList = [&](const char* what) -> TList* {
    auto r = rootlite::ReadObjectAny(b);
    if (!r.object) return nullptr;
    auto* list = dynamic_cast<TList*>(r.object);
    if (!list) {
      // An object that was already known to the buffer has another holder, so just a newly created
      // one is deleted here.
      if (r.isNew) delete r.object;
      rootlite::ThrowFormat("multigraph %s: its %s are a %s, not a TList", GetName(), what, r.className.c_str());
    }
    return list;
  };
  fGraphs = readList("graphs");
  if (!fGraphs) fGraphs = new TList;
  for (TObject* o : *fGraphs) o->SetBit(kMustCleanup);
  // Version 1 has no function list, and its frame follows the graphs directly.
  if (h.version >= 2) {
    delete fFunctions;
    fFunctions = readList("functions");
    if (fFunctions)
      for (TObject* o : *fFunctions)
        if (auto* f = dynamic_cast<TF1*>(o)) f->SetParent(this);
  }
  auto hist = rootlite::ReadObjectAny(b);
  delete fHistogram;
  fHistogram = dynamic_cast<TH1F*>(hist.object);
  if (!fHistogram && hist.object && hist.isNew) delete hist.object;
  if (fHistogram) fHistogram->SetDirectory(nullptr);
  fMaximum = b.ReadF64();
  fMinimum = b.ReadF64();
  b.CheckByteCount(h, "TMultiGraph");
  // Draw sets this bit again once the object joins a pad.
  ResetBit(kMustCleanup);
}

// The order must match ReadStreamer, including the maximum before the minimum.
void TMultiGraph::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TNamed::WriteStreamer(b);
  rootlite::WriteObjectAny(b, fGraphs);
  rootlite::WriteObjectAny(b, fFunctions);
  rootlite::WriteObjectAny(b, fHistogram);
  b.WriteF64(fMaximum);
  b.WriteF64(fMinimum);
  b.SetByteCount(c);
}

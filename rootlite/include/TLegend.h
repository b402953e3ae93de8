// TLegend: a pave listing objects of the pad with their line, marker or fill and a label.
//   TLegend leg(0.6, 0.7, 0.88, 0.88); leg.SetHeader("Run 42");
//   leg.AddEntry(h, "data", "lep"); leg.AddEntry("fit", "gaus + pol1", "l"); leg.Draw();
// Coordinates are NDC of the pad (the option "brNDC"). TPad::BuildLegend makes one
// from the pad's primitives.
#ifndef ROOTLITE_TLEGEND_H
#define ROOTLITE_TLEGEND_H

#include "TAttText.h"
#include "TPave.h"

class TList;
class TLegendEntry;

class TLegend : public TPave, public TAttText {
  RL_CLASS_DECL(TLegend)
 public:
  TLegend();
  TLegend(Double_t x1, Double_t y1, Double_t x2, Double_t y2, const char* header = "", Option_t* option = "brNDC");
  // Made without a place: as ROOT, it is put at the top right when drawn.
  TLegend(Double_t w, Double_t h, const char* header = "", Option_t* option = "brNDC");
  TLegend(const TLegend&) = delete;
  TLegend& operator=(const TLegend&) = delete;
  ~TLegend() override;

  // An entry for obj (not owned; it may be null for a line of text); the label defaults
  // to its title.
  TLegendEntry* AddEntry(const TObject* obj, const char* label = "", Option_t* option = "lpf");
  // An entry for the object of that name in the current pad (or its subpads); without
  // one, an entry of the label alone, with an error.
  TLegendEntry* AddEntry(const char* name, const char* label = "", Option_t* option = "lpf");
  virtual void Clear(Option_t* option = "");
  void Draw(Option_t* option = "") override;
  Float_t GetColumnSeparation() const { return fColumnSeparation; }
  Float_t GetEntrySeparation() const { return fEntrySeparation; }
  virtual const char* GetHeader() const;
  TList* GetListOfPrimitives() const { return fPrimitives; }
  Float_t GetMargin() const { return fMargin; }
  Int_t GetNColumns() const { return fNColumns; }
  Int_t GetNRows() const;
  void SetColumnSeparation(Float_t columnSeparation) { fColumnSeparation = columnSeparation; }
  void SetEntrySeparation(Float_t entryseparation) { fEntrySeparation = entryseparation; }
  // The first line, across every column; "C" centres it.
  virtual void SetHeader(const char* header = "", Option_t* option = "");
  void SetMargin(Float_t margin) { fMargin = margin; }
  void SetNColumns(Int_t nColumns);
  void Print(Option_t* option = "") const override;
  void RecursiveRemove(TObject* obj) override;
  void SavePrimitive(std::ostream& out, Option_t* option = "") override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TList* fPrimitives = nullptr;  // the entries, owned
  Float_t fEntrySeparation = 0.1f;
  Float_t fMargin = 0.25f;
  Int_t fNColumns = 1;
  Float_t fColumnSeparation = 0;
};

#endif

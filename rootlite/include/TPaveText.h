// TPaveText: a pave holding lines of text (AddText, TLatex syntax), and lines and boxes
// (AddLine, AddBox), drawn from the top down.
//   TPaveText pt(0.6, 0.7, 0.88, 0.88, "NDC"); pt.AddText("Run 42"); pt.Draw();
#ifndef ROOTLITE_TPAVETEXT_H
#define ROOTLITE_TPAVETEXT_H

#include <string>

#include "TAttText.h"
#include "TPave.h"

class TList;
class TText;
class TLine;

class TPaveText : public TPave, public TAttText {
  RL_CLASS_DECL(TPaveText)
 public:
  TPaveText();
  TPaveText(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Option_t* option = "br");
  TPaveText(const TPaveText& other);
  TPaveText& operator=(const TPaveText& other);
  ~TPaveText() override;

  // A line of text (a TLatex the pave owns) taking the pave's text attributes.
  virtual TText* AddText(const char* label);
  // A text at (x1, y1), fractions of the pave's width and height.
  virtual TText* AddText(Double_t x1, Double_t y1, const char* label);
  // A line across the pave at its place among the lines (0, 0, 0, 0) or from (x1, y1)
  // to (x2, y2), fractions of the pave.
  virtual TLine* AddLine(Double_t x1 = 0, Double_t y1 = 0, Double_t x2 = 0, Double_t y2 = 0);
  virtual TBox* AddBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
  virtual void Clear(Option_t* option = "");
  void Draw(Option_t* option = "") override;
  const char* GetLabel() const { return fLabel.c_str(); }
  virtual void SetLabel(const char* label) { fLabel = label ? label : ""; }
  // The line of text numbered `number` (from 0), or null.
  virtual TText* GetLine(Int_t number) const;
  virtual TText* GetLineWith(const char* text) const;
  virtual TList* GetListOfLines() const { return fLines; }
  Float_t GetMargin() const { return fMargin; }
  virtual void SetMargin(Float_t margin = 0.05) { fMargin = margin; }
  virtual Int_t GetSize() const;
  void Print(Option_t* option = "") const override;
  void SavePrimitive(std::ostream& out, Option_t* option = "") override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  std::string fLabel;
  Int_t fLongest = 0;
  Float_t fMargin = 0.05f;
  TList* fLines = nullptr;  // owned, with the objects in it
};

#endif

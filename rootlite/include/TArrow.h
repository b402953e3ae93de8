// TArrow: a line with arrow heads. The option names their shape and place as ROOT's:
// ">" at the end, "<" at the start, "<>" or "<|>" both, "|>" a filled head, "-|>-"
// a head in the middle.
#ifndef ROOTLITE_TARROW_H
#define ROOTLITE_TARROW_H

#include <string>

#include "TAttFill.h"
#include "TLine.h"

class TArrow : public TLine, public TAttFill {
  RL_CLASS_DECL(TArrow)
 public:
  TArrow() = default;
  // arrowsize: the head's length as a fraction of the pad's height (ROOT's default 0.05).
  TArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize = 0.05, Option_t* option = ">");
  TArrow(const TArrow& other) = default;
  TArrow& operator=(const TArrow& other) = default;
  ~TArrow() override;

  void Draw(Option_t* option = "") override;
  // A copy with this one's attributes, drawn into the current pad, which owns it.
  virtual TArrow* DrawArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize = 0,
                            Option_t* option = "");
  Float_t GetAngle() const { return fAngle; }
  Float_t GetArrowSize() const { return fArrowSize; }
  Option_t* GetOption() const { return fOption.c_str(); }
  virtual void SetAngle(Float_t angle = 60) { fAngle = angle; }
  virtual void SetArrowSize(Float_t arrowsize = 0.05) { fArrowSize = arrowsize; }
  virtual void SetOption(Option_t* option = ">") { fOption = option ? option : ""; }
  void SavePrimitive(std::ostream& out, Option_t* option = "") override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Float_t fAngle = 60;
  Float_t fArrowSize = 0.05f;
  std::string fOption = ">";
};

#endif

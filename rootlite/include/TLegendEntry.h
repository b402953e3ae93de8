// TLegendEntry: one line of a TLegend: the object it stands for (not owned, unless read
// from a file), its label and what to show of it ("l" line, "p" marker, "f" fill, "e"
// error bars, "h" a header line).
#ifndef ROOTLITE_TLEGENDENTRY_H
#define ROOTLITE_TLEGENDENTRY_H

#include <string>

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TAttText.h"
#include "TObject.h"

class TLegendEntry : public TObject, public TAttText, public TAttLine, public TAttFill, public TAttMarker {
  RL_CLASS_DECL(TLegendEntry)
 public:
  TLegendEntry();
  // The label defaults to the object's title; the attributes are copied from the object.
  TLegendEntry(const TObject* obj, const char* label = nullptr, Option_t* option = "lpf");
  TLegendEntry(const TLegendEntry&) = delete;
  TLegendEntry& operator=(const TLegendEntry&) = delete;
  ~TLegendEntry() override;

  virtual const char* GetLabel() const { return fLabel.c_str(); }
  virtual TObject* GetObject() const { return fObject; }
  virtual Option_t* GetOption() const { return fOption.c_str(); }
  virtual void SetLabel(const char* label = "") { fLabel = label ? label : ""; }
  virtual void SetObject(TObject* obj);
  virtual void SetOption(Option_t* option = "lpf") { fOption = option ? option : ""; }
  void Print(Option_t* option = "") const override;
  void RecursiveRemove(TObject* obj) override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TObject* fObject = nullptr;
  bool fOwnsObject = false;  // read from a file
  std::string fLabel;
  std::string fOption;
};

#endif

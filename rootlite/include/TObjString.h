// TObjString: a string as a TObject.
#ifndef ROOTLITE_TOBJSTRING_H
#define ROOTLITE_TOBJSTRING_H

#include <string>

#include "TObject.h"
#include "TString.h"

class TObjString : public TObject {
  RL_CLASS_DECL(TObjString)
 public:
  TObjString() = default;
  explicit TObjString(const char* s) : fString(s ? s : "") {}
  explicit TObjString(const TString& s) : fString(s) {}
  ~TObjString() override;
  const char* GetName() const override { return fString.Data(); }
  const TString& GetString() const { return fString; }
  TString& String() { return fString; }
  void SetString(const char* s) { fString = s ? s : ""; }
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  TString fString;
};

#endif

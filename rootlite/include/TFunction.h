// TFunction: a function known to the class table, with its parameters. The
// C++ prompt compiles calls from the class's header; nothing calls by name.
#ifndef ROOTLITE_TFUNCTION_H
#define ROOTLITE_TFUNCTION_H

#include <string>

#include "RDictionary.h"
#include "TCollection.h"
#include "TDictionary.h"

class TMethodArg;

class TFunction : public TDictionary {
  RL_CLASS_DECL(TFunction)
 public:
  explicit TFunction(const rootlite::MethodRecord& rec);
  TFunction(const TFunction&) = delete;
  TFunction& operator=(const TFunction&) = delete;
  ~TFunction() override;

  // "Int_t", "CMS&"; for constructors the class, for destructors "void".
  const char* GetReturnTypeName() const { return fRecord.returnTypeName; }
  const char* GetReturnTypeNormalizedName() const { return fRecord.trueReturnTypeName; }
  // "(Long64_t entry = -1)", with " const" for const member functions.
  const char* GetSignature() const;
  // "void CMS::Show(Long64_t entry = -1)"
  virtual const char* GetPrototype() const;
  Int_t GetNargs() const { return fRecord.nargs; }
  // Parameters that have a default value.
  Int_t GetNargsOpt() const;
  TList* GetListOfMethodArgs() const { return fArgs; }
  Long_t Property() const override { return fRecord.property; }
  // kIsConstructor, kIsDestructor, kIsOperator, kIsConversion.
  Long_t ExtraProperty() const;
  Int_t GetDeclLine() const { return fRecord.line; }
  const rootlite::MethodRecord& Record() const { return fRecord; }

 protected:
  virtual std::string Qualifier() const { return ""; }

  const rootlite::MethodRecord& fRecord;
  TList* fArgs;
  mutable std::string fSignature;
  mutable std::string fPrototype;
};

#endif

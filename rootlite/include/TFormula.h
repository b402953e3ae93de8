// TFormula: a formula with parameters, in ROOT 5's compiled form (the layout of
// TFormula version 8, which TF1 version 7 derives from).
//
// Expressions of ROOT 6's syntax: x, y, z, t; parameters [0] and [name] (numbered
// ones first, then named ones in alphabetical order, as ROOT 6 orders them); the
// built-ins gaus, gausn, expo, polN (pol0..pol9) with or without a parameter offset
// ("gaus(0)+pol1(3)"; without one a built-in takes the next free parameters);
// TMath:: and <cmath> functions, pi, e, ^ and **. They are compiled once into the
// expression engine's register code; evaluation allocates nothing. An invalid
// expression gives one Error() and a formula that reports itself invalid
// (IsValid() false, IsZombie() true) and evaluates to NaN.
//
// "gaus" and "gaus(0)" keep ROOT 5's compiled form (and the fit's fast path): the
// compiled form is ROOT 5's TFormula::Analyze/Compile result: one operator
// (fNoper 1) whose code is kgaus (110) << 23 | parameter offset, fExpr the expression
// itself, fNpar 3, fNdim 1; fNumber 100 for "gaus" (parameter names Constant, Mean,
// Sigma), 0 for "gaus(0)" (names left empty, shown as p0, p1, p2).
#ifndef ROOTLITE_TFORMULA_H
#define ROOTLITE_TFORMULA_H

#include <memory>
#include <string>
#include <vector>

#include "TNamed.h"

namespace rootlite::hist {
struct FormulaCode;
}

class TFormula : public TNamed {
  RL_CLASS_DECL(TFormula)
 public:
  enum : UInt_t { kNotGlobal = BIT(10), kNormalized = BIT(14), kLinear = BIT(16) };
  // ROOT 5 operator codes (action << kTFOperShift | parameter).
  enum { kTFOperShift = 23, kgaus = 110 };

  TFormula();
  TFormula(const char* name, const char* expression);
  TFormula(const TFormula& other);
  TFormula& operator=(const TFormula& other);
  ~TFormula() override;

  // Compiles expression (or the title when empty); 0 on success, 1 (and an Error) otherwise.
  virtual Int_t Compile(const char* expression = "") { return DoCompile(expression, kTRUE); }
  Bool_t IsValid() const { return fValid; }
  // True when this is ROOT's Gaussian (fast path of evaluation and fitting).
  Bool_t IsGaus() const { return fValid && fGausOffset >= 0; }
  // True when compiled from a general expression (not ROOT 5's stored Gaussian form).
  Bool_t IsGeneral() const { return fValid && fCode != nullptr; }

  Int_t GetNpar() const { return fNpar; }
  Int_t GetNdim() const { return fNdim; }
  Int_t GetNumber() const { return fNumber; }
  void SetNumber(Int_t number) { fNumber = number; }
  const char* GetExpFormula() const { return GetTitle(); }
  Double_t GetParameter(Int_t ipar) const;
  Double_t GetParameter(const char* name) const;
  const Double_t* GetParameters() const { return fParams.data(); }
  Double_t* GetParameters() { return fParams.data(); }
  void GetParameters(Double_t* params) const;
  Int_t GetParNumber(const char* name) const;
  // The stored name, or "p<i>" when it is empty.
  const char* GetParName(Int_t ipar) const;
  virtual void SetParameter(Int_t ipar, Double_t value);
  virtual void SetParameters(const Double_t* params);
  virtual void SetParameters(Double_t p0, Double_t p1, Double_t p2 = 0, Double_t p3 = 0, Double_t p4 = 0,
                             Double_t p5 = 0, Double_t p6 = 0, Double_t p7 = 0, Double_t p8 = 0, Double_t p9 = 0,
                             Double_t p10 = 0);
  void SetParName(Int_t ipar, const char* name);
  void SetParNames(const char* n0 = "p0", const char* n1 = "p1", const char* n2 = "p2", const char* n3 = "p3",
                   const char* n4 = "p4", const char* n5 = "p5", const char* n6 = "p6", const char* n7 = "p7",
                   const char* n8 = "p8", const char* n9 = "p9", const char* n10 = "p10");
  void SetParameter(const char* name, Double_t value);

  // Value at x (a point of fNdim coordinates) with params, or the stored parameters.
  virtual Double_t EvalPar(const Double_t* x, const Double_t* params = nullptr) const;
  Double_t Eval(Double_t x, Double_t y = 0, Double_t z = 0, Double_t t = 0) const;

  const std::vector<std::string>& GetExpressions() const { return fExpr; }
  const std::vector<Int_t>& GetOperators() const { return fOper; }

  TObject* Clone(const char* newname = "") const override;
  void Print(Option_t* option = "") const override;
  // Version 8 read and written; later (ROOT 6) versions are read for name and title only.
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Int_t DoCompile(const char* expression, Bool_t report);
  Int_t CompileGeneral(const std::string& expression, Bool_t report);
  void ReadFormulaV8(rootlite::RBuffer& b, Short_t version);
  void WriteFormulaV8(rootlite::WBuffer& b) const;
  // Recognises the stored form of a read formula (for evaluation).
  void Recognise();

  Int_t fNdim = 0;
  Int_t fNpar = 0;
  Int_t fNoper = 0;
  Int_t fNconst = 0;
  Int_t fNumber = 0;
  Int_t fNval = 0;
  Int_t fNstring = 0;
  std::vector<std::string> fExpr;
  std::vector<Int_t> fOper;
  std::vector<Double_t> fConst;
  std::vector<Double_t> fParams;
  std::vector<std::string> fNames;
  Bool_t fValid = false;
  Int_t fGausOffset = -1;  // first parameter of the Gaussian, -1 when not one
  mutable std::string fParNameBuffer;
  std::unique_ptr<rootlite::hist::FormulaCode> fCode;  // general expressions: the compiled program
};

#endif

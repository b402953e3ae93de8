#include "TFormula.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "TCollection.h"
#include "bytes/Buffer.h"
#include "expr/Expression.h"
#include "hist/Gaus.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TFormula, TNamed, 8)

namespace rootlite::hist {
// A general expression compiled: slot 0 holds the point (x, y, z, t), slot 1 the parameters.
struct FormulaCode {
  expr::Program program;
};
}  // namespace rootlite::hist

namespace {
rootlite::ClassRegistrar<TFormula> gRegTFormula("TFormula");

std::string StripBlanks(const char* s) {
  std::string r;
  for (const char* p = s ? s : ""; *p; ++p)
    if (*p != ' ') r += *p;
  return r;
}

// "gaus", "xgaus", "gaus(N)", "xgaus(N)" with N a non-negative number: sets *offset
// and *braced. Other expressions give false.
bool ParseGaus(const std::string& e, int* offset, bool* braced) {
  size_t p = 0;
  if (e.compare(0, 5, "xgaus") == 0)
    p = 5;
  else if (e.compare(0, 4, "gaus") == 0)
    p = 4;
  else
    return false;
  *offset = 0;
  *braced = false;
  if (p == e.size()) return true;
  if (e[p] != '(' || e.back() != ')' || e.size() < p + 3) return false;
  std::string num = e.substr(p + 1, e.size() - p - 2);
  size_t i = num[0] == '+' ? 1 : 0;
  if (i >= num.size()) return false;
  for (size_t k = i; k < num.size(); ++k)
    if (num[k] < '0' || num[k] > '9') return false;
  if (num.size() - i > 6) return false;
  *offset = std::stoi(num.substr(i));
  *braced = true;
  return true;
}
}  // namespace

namespace {
namespace ex = rootlite::expr;

// The built-ins by name: "gaus", "gausn", "expo", "pol0".."pol9", "landau", "landaun",
// "cheb0".."cheb10" (also spelt "chebyshev0".."chebyshev10"), "xygaus", "bigaus", "xylandau".
struct Builtin {
  enum Kind { kNone, kGaus, kGausN, kExpo, kPol, kLandau, kLandauN, kCheb, kXYGaus, kBiGaus, kXYLandau } kind = kNone;
  int degree = 0;
  int Npar() const {
    switch (kind) {
      case kExpo: return 2;
      case kPol:
      case kCheb: return degree + 1;
      case kXYGaus:
      case kXYLandau: return 5;
      case kBiGaus: return 6;
      default: return 3;
    }
  }
};

// The degree N of "<prefix>N" with N in [0, maxDegree], or -1.
int DegreeAfter(const std::string& name, const char* prefix, int maxDegree) {
  const size_t n = std::strlen(prefix);
  if (name.size() <= n || name.size() > n + 2 || name.compare(0, n, prefix) != 0) return -1;
  int d = 0;
  for (size_t i = n; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    d = d * 10 + (name[i] - '0');
  }
  if (name.size() == n + 2 && name[n] == '0') return -1;
  return d <= maxDegree ? d : -1;
}

Builtin FindBuiltin(const std::string& name) {
  Builtin b;
  if (name == "gaus") b.kind = Builtin::kGaus;
  else if (name == "gausn") b.kind = Builtin::kGausN;
  else if (name == "expo") b.kind = Builtin::kExpo;
  else if (name == "landau") b.kind = Builtin::kLandau;
  else if (name == "landaun") b.kind = Builtin::kLandauN;
  else if (name == "xygaus") b.kind = Builtin::kXYGaus;
  else if (name == "bigaus") b.kind = Builtin::kBiGaus;
  else if (name == "xylandau") b.kind = Builtin::kXYLandau;
  else if (int d = DegreeAfter(name, "pol", 9); d >= 0) {
    b.kind = Builtin::kPol;
    b.degree = d;
  } else if (int c = std::max(DegreeAfter(name, "cheb", 10), DegreeAfter(name, "chebyshev", 10)); c >= 0) {
    b.kind = Builtin::kCheb;
    b.degree = c;
  }
  return b;
}

// ROOT's definition of a built-in with its first parameter k.
std::string BuiltinText(const Builtin& b, int k) {
  auto p = [k](int i) { return "[" + std::to_string(k + i) + "]"; };
  switch (b.kind) {
    case Builtin::kGaus: return p(0) + "*exp(-0.5*((x-" + p(1) + ")/" + p(2) + ")^2)";
    case Builtin::kGausN:
      return p(0) + "*exp(-0.5*((x-" + p(1) + ")/" + p(2) + ")^2)/(2.5066282746310002*" + p(2) + ")";
    case Builtin::kExpo: return "exp(" + p(0) + "+" + p(1) + "*x)";
    case Builtin::kPol: {
      // Horner's form: p0+x*(p1+x*(p2+...))
      std::string s = p(b.degree);
      for (int i = b.degree - 1; i >= 0; --i) s = p(i) + "+x*(" + s + ")";
      return "(" + s + ")";
    }
    case Builtin::kLandau: return p(0) + "*TMath::Landau(x," + p(1) + "," + p(2) + ",0)";
    case Builtin::kLandauN: return p(0) + "*TMath::Landau(x," + p(1) + "," + p(2) + ",1)";
    case Builtin::kCheb: {
      std::string s = "ROOT::Math::Chebyshev" + std::to_string(b.degree) + "(x";
      for (int i = 0; i <= b.degree; ++i) s += "," + p(i);
      return s + ")";
    }
    case Builtin::kXYGaus:
      return p(0) + "*exp(-0.5*((x-" + p(1) + ")/" + p(2) + ")^2-0.5*((y-" + p(3) + ")/" + p(4) + ")^2)";
    case Builtin::kBiGaus:
      return p(0) + "*ROOT::Math::bigaussian_pdf(x,y," + p(2) + "," + p(4) + "," + p(5) + "," + p(1) + "," + p(3) + ")";
    case Builtin::kXYLandau:
      return p(0) + "*TMath::Landau(x," + p(1) + "," + p(2) + ",0)*TMath::Landau(y," + p(3) + "," + p(4) + ",0)";
    case Builtin::kNone: break;
  }
  return "";
}

// Binds x, y, z, t and the parameters; expands the built-ins. The first pass
// (order empty) collects the parameters; the second binds them in ROOT 6's order.
class FormulaBinder : public ex::Binder {
 public:
  int ndim = 0;
  int nextFree = 0;                     // first parameter after those used so far
  int maxNumbered = -1;
  std::vector<std::string> named;       // in order of appearance
  std::map<std::string, int> order;     // second pass: named parameter -> index

  bool BindName(const std::string& name, ex::Symbol& out) override {
    static const char* const vars[] = {"x", "y", "z", "t"};
    for (int i = 0; i < 4; ++i)
      if (name == vars[i]) {
        out.slot = 0;
        out.element = i;
        ndim = std::max(ndim, i + 1);
        return true;
      }
    return false;
  }

  bool BindParameter(const std::string& text, ex::Symbol& out) override {
    out.slot = 1;
    bool digits = !text.empty() && text.size() < 7 &&
                  std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      int i = std::stoi(text);
      maxNumbered = std::max(maxNumbered, i);
      nextFree = std::max(nextFree, i + 1);
      out.element = i;
      return true;
    }
    if (text.empty()) return false;
    if (std::find(named.begin(), named.end(), text) == named.end()) named.push_back(text);
    auto it = order.find(text);
    out.element = it == order.end() ? 0 : it->second;
    return true;
  }

  std::unique_ptr<ex::Node> Expand(const ex::Node& n) override {
    if (n.kind == ex::Node::Kind::kName && n.args.empty()) {
      if (n.text == "e") {
        auto c = std::make_unique<ex::Node>();
        c->kind = ex::Node::Kind::kNumber;
        c->value = 2.71828182845904523536;
        c->pos = n.pos;
        return c;
      }
      Builtin b = FindBuiltin(n.text);
      if (b.kind == Builtin::kNone) return nullptr;
      int k = nextFree;
      nextFree += b.Npar();
      return ex::Parse(BuiltinText(b, k));
    }
    if (n.kind == ex::Node::Kind::kCall && n.args.size() == 1) {
      Builtin b = FindBuiltin(n.text);
      if (b.kind == Builtin::kNone) return nullptr;
      const ex::Node& a = *n.args[0];
      if (a.kind != ex::Node::Kind::kNumber || !a.integer || a.value < 0 || a.value > 100000)
        throw ex::Error("the parameter offset of " + n.text + " must be a non-negative integer", a.pos);
      int k = static_cast<int>(a.value);
      nextFree = std::max(nextFree, k + b.Npar());
      return ex::Parse(BuiltinText(b, k));
    }
    return nullptr;
  }
};

// ROOT's parameter names of a formula that is one bare built-in.
std::vector<std::string> DefaultNames(const std::string& e) {
  Builtin b = FindBuiltin(e);
  switch (b.kind) {
    case Builtin::kGaus:
    case Builtin::kGausN: return {"Constant", "Mean", "Sigma"};
    case Builtin::kExpo: return {"Constant", "Slope"};
    case Builtin::kLandau:
    case Builtin::kLandauN: return {"Constant", "MPV", "Sigma"};
    case Builtin::kXYGaus: return {"Constant", "MeanX", "SigmaX", "MeanY", "SigmaY"};
    case Builtin::kBiGaus: return {"Constant", "MeanX", "SigmaX", "MeanY", "SigmaY", "Rho"};
    default: break;
  }
  return {};
}

// ROOT's number of a formula that is one bare built-in (0 for the others).
int DefaultNumber(const std::string& e) {
  Builtin b = FindBuiltin(e);
  switch (b.kind) {
    case Builtin::kGaus: return 100;
    case Builtin::kExpo: return 200;
    case Builtin::kPol: return 300 + b.degree;
    case Builtin::kLandau:
    case Builtin::kLandauN: return 400;
    case Builtin::kXYGaus: return 110;
    case Builtin::kBiGaus: return 112;
    case Builtin::kXYLandau: return 410;
    default: break;
  }
  return 0;
}
}  // namespace

TFormula::TFormula(const TFormula& other)
    : TNamed(other),
      fNdim(other.fNdim),
      fNpar(other.fNpar),
      fNoper(other.fNoper),
      fNconst(other.fNconst),
      fNumber(other.fNumber),
      fNval(other.fNval),
      fNstring(other.fNstring),
      fExpr(other.fExpr),
      fOper(other.fOper),
      fConst(other.fConst),
      fParams(other.fParams),
      fNames(other.fNames),
      fValid(other.fValid),
      fGausOffset(other.fGausOffset),
      fCode(other.fCode ? std::make_unique<rootlite::hist::FormulaCode>(*other.fCode) : nullptr) {}

TFormula& TFormula::operator=(const TFormula& other) {
  if (this == &other) return *this;
  TNamed::operator=(other);
  fNdim = other.fNdim;
  fNpar = other.fNpar;
  fNoper = other.fNoper;
  fNconst = other.fNconst;
  fNumber = other.fNumber;
  fNval = other.fNval;
  fNstring = other.fNstring;
  fExpr = other.fExpr;
  fOper = other.fOper;
  fConst = other.fConst;
  fParams = other.fParams;
  fNames = other.fNames;
  fValid = other.fValid;
  fGausOffset = other.fGausOffset;
  fCode = other.fCode ? std::make_unique<rootlite::hist::FormulaCode>(*other.fCode) : nullptr;
  return *this;
}

Int_t TFormula::CompileGeneral(const std::string& chaine, Bool_t report) {
  try {
    std::unique_ptr<ex::Node> root = ex::Parse(chaine);
    FormulaBinder first;
    ex::Compile({root.get()}, first);
    // ROOT 6's order: numbered parameters, then named ones alphabetically
    std::vector<std::string> named = first.named;
    std::sort(named.begin(), named.end());
    int nnum = std::max(first.maxNumbered + 1, first.nextFree);
    FormulaBinder second;
    for (size_t i = 0; i < named.size(); ++i) second.order[named[i]] = nnum + static_cast<int>(i);
    auto code = std::make_unique<rootlite::hist::FormulaCode>();
    code->program = ex::Compile({root.get()}, second);
    fNpar = nnum + static_cast<int>(named.size());
    fNdim = std::max(1, second.ndim);
    fParams.assign(fNpar, 0.);
    fNames.assign(fNpar, "");
    for (size_t i = 0; i < named.size(); ++i) fNames[nnum + i] = named[i];
    // ROOT's numbers of the standard functions (the fit seeds "expo" from the data)
    Builtin bare = FindBuiltin(chaine);
    if (bare.kind != Builtin::kGaus) fNumber = DefaultNumber(chaine);
    std::vector<std::string> defaults = DefaultNames(chaine);
    for (size_t i = 0; i < defaults.size() && i < fNames.size(); ++i) fNames[i] = defaults[i];
    // ROOT 5's stored form: the expression as the only operand
    fNoper = 1;
    fExpr.push_back(chaine);
    fOper.push_back(0);
    fCode = std::move(code);
    fValid = true;
    return 0;
  } catch (const ex::Error& e) {
    if (report) Error("Compile", "formula \"%s\" is invalid: %s", chaine.c_str(), e.what());
    fNdim = fNpar = fNoper = 0;
    fExpr.clear();
    fOper.clear();
    fParams.clear();
    fNames.clear();
    return 1;
  }
}

TFormula::TFormula(const char* name, const char* expression) : TNamed(name, "") {
  std::string e = StripBlanks(expression);
  if (e.empty()) {
    Error("TFormula", "expression may not be 0 or have 0 length");
    MakeZombie();
    return;
  }
  SetTitle(e.c_str());
  if (Compile()) MakeZombie();
}

TFormula::TFormula() = default;
TFormula::~TFormula() = default;

Int_t TFormula::DoCompile(const char* expression, Bool_t report) {
  if (expression && *expression) SetTitle(StripBlanks(expression).c_str());
  std::string chaine = GetTitle();
  auto semi = chaine.find(';');
  if (semi != std::string::npos) chaine.resize(semi);
  fNdim = fNpar = fNoper = fNconst = fNumber = fNval = fNstring = 0;
  fExpr.clear();
  fOper.clear();
  fConst.clear();
  fParams.clear();
  fNames.clear();
  fValid = false;
  fGausOffset = -1;
  fCode.reset();
  int offset = 0;
  bool braced = false;
  if (!ParseGaus(chaine, &offset, &braced) || offset != 0 || chaine[0] == 'x') return CompileGeneral(chaine, report);
  // ROOT 5's Analyze: one operator, the Gaussian with its first parameter.
  fNdim = 1;
  fNpar = 3;
  fNoper = 1;
  fExpr.push_back(chaine);
  fOper.push_back((kgaus << kTFOperShift) | offset);
  fParams.assign(3, 0.);
  fNames.assign(3, "");
  // Compile keeps number 100 (and the parameter names) only for the bare name.
  if (chaine.size() <= 4) {
    fNumber = 100;
    fNames = {"Constant", "Mean", "Sigma"};
  }
  fValid = true;
  fGausOffset = offset;
  return 0;
}

void TFormula::Recognise() {
  fValid = false;
  fCode.reset();
  fGausOffset = -1;
  if (fNoper == 1 && fOper.size() == 1 && (fOper[0] >> kTFOperShift) == kgaus) {
    int off = fOper[0] & ((1 << kTFOperShift) - 1);
    if (off + 3 <= fNpar && static_cast<int>(fParams.size()) >= fNpar) {
      fValid = true;
      fGausOffset = off;
    }
  }
}

Double_t TFormula::GetParameter(Int_t ipar) const {
  if (ipar < 0 || ipar >= fNpar || ipar >= static_cast<Int_t>(fParams.size())) return 0;
  return fParams[ipar];
}

Double_t TFormula::GetParameter(const char* name) const {
  Int_t i = GetParNumber(name);
  if (i == -1) {
    Error("TFormula", "Parameter %s not found", name ? name : "");
    return 1e-300;
  }
  return GetParameter(i);
}

void TFormula::GetParameters(Double_t* params) const {
  for (Int_t i = 0; i < fNpar && i < static_cast<Int_t>(fParams.size()); ++i) params[i] = fParams[i];
}

Int_t TFormula::GetParNumber(const char* name) const {
  if (!name) return -1;
  for (Int_t i = 0; i < fNpar; ++i)
    if (std::strcmp(GetParName(i), name) == 0) return i;
  return -1;
}

const char* TFormula::GetParName(Int_t ipar) const {
  if (ipar < 0 || ipar >= fNpar) return "";
  if (ipar < static_cast<Int_t>(fNames.size()) && !fNames[ipar].empty()) return fNames[ipar].c_str();
  fParNameBuffer = "p" + std::to_string(ipar);
  return fParNameBuffer.c_str();
}

void TFormula::SetParameter(Int_t ipar, Double_t value) {
  if (ipar < 0 || ipar >= fNpar || ipar >= static_cast<Int_t>(fParams.size())) return;
  fParams[ipar] = value;
}

void TFormula::SetParameters(const Double_t* params) {
  if (!params) return;
  for (Int_t i = 0; i < fNpar && i < static_cast<Int_t>(fParams.size()); ++i) fParams[i] = params[i];
}

void TFormula::SetParameters(Double_t p0, Double_t p1, Double_t p2, Double_t p3, Double_t p4, Double_t p5,
                             Double_t p6, Double_t p7, Double_t p8, Double_t p9, Double_t p10) {
  const Double_t p[11] = {p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10};
  for (Int_t i = 0; i < fNpar && i < 11 && i < static_cast<Int_t>(fParams.size()); ++i) fParams[i] = p[i];
}

void TFormula::SetParName(Int_t ipar, const char* name) {
  if (ipar < 0 || ipar >= fNpar) return;
  if (static_cast<Int_t>(fNames.size()) < fNpar) fNames.resize(fNpar);
  fNames[ipar] = name ? name : "";
}

void TFormula::SetParNames(const char* n0, const char* n1, const char* n2, const char* n3, const char* n4,
                           const char* n5, const char* n6, const char* n7, const char* n8, const char* n9,
                           const char* n10) {
  const char* n[11] = {n0, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10};
  for (Int_t i = 0; i < 11 && i < fNpar; ++i) SetParName(i, n[i]);
}

void TFormula::SetParameter(const char* name, Double_t value) {
  Int_t i = GetParNumber(name);
  if (i < 0) {
    Error("SetParameter", "Parameter %s not found", name ? name : "");
    return;
  }
  SetParameter(i, value);
}

Double_t TFormula::EvalPar(const Double_t* x, const Double_t* params) const {
  if (fValid && fCode) {
    const rootlite::expr::Slot slots[2] = {{x, fNdim}, {params ? params : fParams.data(), fNpar}};
    return fCode->program.Eval1(slots);
  }
  if (!IsGaus()) {
    if (!TestBit(BIT(19))) {
      const_cast<TFormula*>(this)->SetBit(BIT(19));
      Error("EvalPar", "formula \"%s\" cannot be evaluated (only \"gaus\" can)", GetTitle());
    }
    return std::numeric_limits<Double_t>::quiet_NaN();
  }
  const Double_t* p = (params ? params : fParams.data()) + fGausOffset;
  return p[0] * rootlite::hist::RootGaus(x[0], p[1], p[2]);
}

Double_t TFormula::Eval(Double_t x, Double_t y, Double_t z, Double_t t) const {
  const Double_t xx[4] = {x, y, z, t};
  return EvalPar(xx);
}

TObject* TFormula::Clone(const char* newname) const {
  auto* f = new TFormula(*this);
  if (newname && *newname) f->SetName(newname);
  return f;
}

void TFormula::Print(Option_t*) const {
  std::printf(" %20s : %s Ndim= %d, Npar= %d, Noper= %d\n", GetName(), GetTitle(), fNdim, fNpar, fNoper);
  for (Int_t i = 0; i < fNoper && i < static_cast<Int_t>(fExpr.size()); ++i)
    std::printf(" fExpr[%d] = %s  action = %d action param = %d \n", i, fExpr[i].c_str(),
                i < static_cast<Int_t>(fOper.size()) ? fOper[i] >> kTFOperShift : 0,
                i < static_cast<Int_t>(fOper.size()) ? fOper[i] & ((1 << kTFOperShift) - 1) : 0);
  for (Int_t i = 0; i < fNpar; ++i) std::printf(" Par%3d  %20s = %g\n", i, GetParName(i), GetParameter(i));
}

// Streaming. TFormula v8 members: TNamed; fNdim, fNpar, fNoper, fNconst, fNumber,
// fNval, fNstring; fExpr[fNoper] (a loop of TStrings); fOper[fNoper]; fConst[fNconst];
// fParams[fNpar]; fNames[fNpar] (loop); fFunctions, fLinearParts (TObjArray, inline).

namespace {
// A counted array of basic values: flag byte, then n values when the flag is set.
template <typename T>
void ReadCounted(rootlite::RBuffer& b, std::vector<T>& v, Int_t n, const char* what) {
  v.clear();
  if (!b.ReadU8()) {
    v.assign(n > 0 ? n : 0, T(0));
    return;
  }
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / sizeof(T))
    rootlite::ThrowFormat("%s declares %d values, more than its record holds", what, n);
  v.resize(n);
  b.ReadArray(v.data(), n);
}

template <typename T>
void WriteCounted(rootlite::WBuffer& b, const std::vector<T>& v, Int_t n) {
  if (n <= 0 || static_cast<Int_t>(v.size()) < n) {
    b.WriteU8(0);
    return;
  }
  b.WriteU8(1);
  b.WriteArray(v.data(), n);
}

// A loop of n TStrings: byte count, version (that of TStreamerInfo, 9), the strings.
void ReadStringLoop(rootlite::RBuffer& b, std::vector<std::string>& v, Int_t n, const char* what) {
  auto h = b.ReadVersion(what);
  if (n < 0 || static_cast<size_t>(n) > b.remaining())
    rootlite::ThrowFormat("%s declares %d strings, more than its record holds", what, n);
  v.clear();
  for (Int_t i = 0; i < n; ++i) v.push_back(b.ReadTString());
  b.CheckByteCount(h, what);
}

void WriteStringLoop(rootlite::WBuffer& b, const std::vector<std::string>& v, Int_t n) {
  size_t c = b.WriteVersion(9);
  for (Int_t i = 0; i < n; ++i) b.WriteTString(i < static_cast<Int_t>(v.size()) ? v[i] : std::string());
  b.SetByteCount(c);
}

// An empty TObjArray as a member (byte count, version 3, TObject, name, size, lower bound).
void SkipObjArray(rootlite::RBuffer& b) {
  TObjArray a;
  a.ReadStreamer(b);
  a.Delete();
}

void WriteEmptyObjArray(rootlite::WBuffer& b) {
  TObjArray a;
  a.WriteStreamer(b);
}
}  // namespace

void TFormula::ReadFormulaV8(rootlite::RBuffer& b, Short_t version) {
  TNamed::ReadStreamer(b);
  fNdim = b.ReadI32();
  fNpar = b.ReadI32();
  fNoper = b.ReadI32();
  fNconst = b.ReadI32();
  fNumber = b.ReadI32();
  fNval = b.ReadI32();
  fNstring = b.ReadI32();
  if (fNpar < 0 || fNoper < 0 || fNconst < 0)
    rootlite::ThrowFormat("formula %s declares %d parameters, %d operators, %d constants", GetName(), fNpar, fNoper,
                          fNconst);
  ReadStringLoop(b, fExpr, fNoper, "TFormula::fExpr");
  ReadCounted(b, fOper, fNoper, "TFormula::fOper");
  ReadCounted(b, fConst, fNconst, "TFormula::fConst");
  ReadCounted(b, fParams, fNpar, "TFormula::fParams");
  ReadStringLoop(b, fNames, fNpar, "TFormula::fNames");
  if (version >= 8) {
    SkipObjArray(b);  // fFunctions (calls of compiled functions)
    SkipObjArray(b);  // fLinearParts
  }
  Recognise();
  // a general expression stored in this form (by rootlite): compiled again from its title
  if (!fValid && fNoper == 1 && fOper.size() == 1 && fOper[0] == 0 && fExpr.size() == 1 && fExpr[0] == GetTitle()) {
    std::vector<Double_t> params = fParams;
    std::vector<std::string> names = fNames;
    Int_t npar = fNpar;
    fExpr.clear();
    fOper.clear();
    if (CompileGeneral(GetTitle(), kFALSE) == 0 && fNpar == npar) {
      fParams = params;
      fNames = names;
    } else {
      fValid = false;
      fCode.reset();
      fNpar = npar;
      fParams = params;
      fNames = names;
      fNoper = 1;
      fExpr = {GetTitle()};
      fOper = {0};
    }
  }
}

void TFormula::WriteFormulaV8(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(8);
  TNamed::WriteStreamer(b);
  b.WriteI32(fNdim);
  b.WriteI32(fNpar);
  b.WriteI32(fNoper);
  b.WriteI32(fNconst);
  b.WriteI32(fNumber);
  b.WriteI32(fNval);
  b.WriteI32(fNstring);
  WriteStringLoop(b, fExpr, fNoper);
  WriteCounted(b, fOper, fNoper);
  WriteCounted(b, fConst, fNconst);
  WriteCounted(b, fParams, fNpar);
  WriteStringLoop(b, fNames, fNpar);
  WriteEmptyObjArray(b);
  WriteEmptyObjArray(b);
  b.SetByteCount(c);
}

void TFormula::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TFormula");
  if (h.version == 8) {
    ReadFormulaV8(b, h.version);
  } else {
    // Other layouts (ROOT 6's TFormula, or before ROOT 5): name and expression only.
    TNamed::ReadStreamer(b);
    fValid = false;
  }
  b.CheckByteCount(h, "TFormula");
}

void TFormula::WriteStreamer(rootlite::WBuffer& b) const { WriteFormulaV8(b); }

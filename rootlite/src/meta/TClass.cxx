#include "TClass.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TClassTable.h"
#include "TDataMember.h"
#include "TError.h"
#include "TMethod.h"
#include "TMethodArg.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TDictionary, TNamed, 0)
RL_CLASS_IMPL(TClass, TDictionary, 0)
RL_CLASS_IMPL(TFunction, TDictionary, 0)
RL_CLASS_IMPL(TMethod, TFunction, 0)
RL_CLASS_IMPL(TMethodArg, TDictionary, 0)
RL_CLASS_IMPL(TDataMember, TDictionary, 0)

TDictionary::~TDictionary() = default;

// TMethodArg

TMethodArg::TMethodArg(const rootlite::ArgRecord& rec, TFunction* method)
    : TDictionary(rec.name, ""), fRecord(rec), fMethod(method) {}

TMethodArg::~TMethodArg() = default;

// TFunction

TFunction::TFunction(const rootlite::MethodRecord& rec)
    : TDictionary(rec.name, rec.comment ? rec.comment : ""), fRecord(rec), fArgs(new TList) {
  fArgs->SetOwner();
  for (int i = 0; i < rec.nargs; ++i) fArgs->Add(new TMethodArg(rec.args[i], this));
}

TFunction::~TFunction() { delete fArgs; }

Int_t TFunction::GetNargsOpt() const {
  Int_t n = 0;
  for (int i = 0; i < fRecord.nargs; ++i)
    if (fRecord.args[i].defaultValue) ++n;
  return n;
}

Long_t TFunction::ExtraProperty() const {
  switch (fRecord.kind) {
    case rootlite::MethodKind::kConstructor:
    case rootlite::MethodKind::kCopyConstructor: return kIsConstructor;
    case rootlite::MethodKind::kDestructor: return kIsDestructor;
    case rootlite::MethodKind::kCopyAssignment:
    case rootlite::MethodKind::kOperator: return kIsOperator;
    case rootlite::MethodKind::kConversion: return kIsConversion;
    default: return 0;
  }
}

const char* TFunction::GetSignature() const {
  std::string s = "(";
  for (int i = 0; i < fRecord.nargs; ++i) {
    const auto& a = fRecord.args[i];
    if (i) s += ", ";
    s += a.fullTypeName;
    if (a.name && *a.name) {
      s += ' ';
      s += a.name;
    }
    if (a.defaultValue) {
      s += " = ";
      s += a.defaultValue;
    }
  }
  s += ')';
  if (fRecord.property & kIsConstMethod) s += " const";
  fSignature = s;
  return fSignature.c_str();
}

const char* TFunction::GetPrototype() const {
  fPrototype = std::string(fRecord.returnTypeName) + " " + Qualifier() + GetName() + GetSignature();
  return fPrototype.c_str();
}

// TMethod

TMethod::TMethod(const rootlite::MethodRecord& rec, TClass* cl) : TFunction(rec), fClass(cl) {}

TMethod::~TMethod() = default;

std::string TMethod::Qualifier() const { return fClass ? std::string(fClass->GetName()) + "::" : ""; }

// TDataMember

TDataMember::TDataMember(const rootlite::MemberRecord& rec, TClass* cl)
    : TDictionary(rec.name, rec.comment ? rec.comment : ""), fRecord(rec), fClass(cl) {}

TDataMember::~TDataMember() = default;

Int_t TDataMember::GetMaxIndex(Int_t dim) const {
  if (dim < 0 || dim >= fRecord.arrayDim) return 0;
  return fRecord.maxIndex[dim];
}

Int_t TDataMember::GetNElements() const {
  Int_t n = 1;
  for (int i = 0; i < fRecord.arrayDim; ++i) n *= fRecord.maxIndex[i];
  return n;
}

Bool_t TDataMember::IsPersistent() const {
  if (fRecord.property & kIsStatic) return kFALSE;
  return !(fRecord.comment && fRecord.comment[0] == '!');
}

Bool_t TDataMember::IsBasic() const { return (fRecord.property & kIsFundamental) != 0; }

void* TDataMember::GetAddress(void* obj) const {
  if (fRecord.property & kIsStatic) return fRecord.address;
  if (fRecord.offset < 0 || !obj) return nullptr;
  return static_cast<char*>(obj) + fRecord.offset;
}

// TClass

TClass::TClass(const rootlite::ClassRecord& rec)
    : TDictionary(rec.name, rec.comment ? rec.comment : ""),
      fRecord(rec),
      fMethods(new TList),
      fDataMembers(new TList),
      fBases(new TList) {
  fMethods->SetOwner();
  fDataMembers->SetOwner();
  for (int i = 0; i < rec.nmethods; ++i)
    if (rec.methods[i].available) fMethods->Add(new TMethod(rec.methods[i], this));
  for (int i = 0; i < rec.nmembers; ++i) fDataMembers->Add(new TDataMember(rec.members[i], this));
}

TClass::~TClass() {
  delete fMethods;
  delete fDataMembers;
  delete fBases;
}

namespace {
std::string BareClassName(const char* name) {
  std::string s = name ? name : "";
  auto trim = [&s]() {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
  };
  trim();
  if (s.rfind("const ", 0) == 0) s = s.substr(6);
  if (s.rfind("class ", 0) == 0) s = s.substr(6);
  if (s.rfind("struct ", 0) == 0) s = s.substr(7);
  while (!s.empty() && (s.back() == '*' || s.back() == '&' || s.back() == ' ')) s.pop_back();
  trim();
  return s;
}

// "Long64_t, TTree *" -> {"Long64_t", "TTree*"}
std::vector<std::string> SplitTypes(const char* proto) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  auto flush = [&]() {
    std::string t;
    for (char c : cur) {
      if (c == ' ' || c == '\t') {
        if (!t.empty() && t.back() != ' ') t += ' ';
      } else {
        if ((c == '*' || c == '&') && !t.empty() && t.back() == ' ') t.pop_back();
        t += c;
      }
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    if (!t.empty()) out.push_back(t);
    cur.clear();
  };
  for (const char* p = proto ? proto : ""; *p; ++p) {
    if (*p == '<' || *p == '(') ++depth;
    if (*p == '>' || *p == ')') --depth;
    if (*p == ',' && depth == 0) {
      flush();
      continue;
    }
    cur += *p;
  }
  flush();
  if (out.size() == 1 && out[0] == "void") out.clear();
  return out;
}

int CountArguments(const char* params) {
  std::string s = params ? params : "";
  if (s.find_first_not_of(" \t") == std::string::npos) return 0;
  int n = 1, depth = 0;
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '(' || c == '[' || c == '{') ++depth;
    else if (c == ')' || c == ']' || c == '}') --depth;
    else if (c == ',' && depth == 0) ++n;
  }
  return n;
}
}  // namespace

TClass* TClass::GetClass(const char* name, Bool_t, Bool_t) {
  std::string bare = BareClassName(name);
  if (bare.empty()) return nullptr;
  if (TClass* c = TClassTable::GetClass(bare.c_str())) return c;
  // the module modelling the class may not be loaded yet
  return rootlite::AutoloadClass(bare) ? TClassTable::GetClass(bare.c_str()) : nullptr;
}

TClass* TClass::GetClass(const std::type_info& typeinfo, Bool_t, Bool_t) { return TClassTable::GetClass(typeinfo); }

void* TClass::New(ENewType, Bool_t quiet) const {
  if (!fRecord.newObject) {
    if (!quiet) Error("New", "cannot create an object of class %s: it has no default constructor", GetName());
    return nullptr;
  }
  return fRecord.newObject(nullptr);
}

void* TClass::New(void* arena, ENewType) const {
  if (!fRecord.newObject) {
    Error("New", "cannot create an object of class %s: it has no default constructor", GetName());
    return nullptr;
  }
  return fRecord.newObject(arena);
}

void* TClass::NewArray(Long_t nElements, ENewType) const {
  if (!fRecord.newArray || nElements < 0) {
    Error("NewArray", "cannot create an array of class %s", GetName());
    return nullptr;
  }
  return fRecord.newArray(nElements, nullptr);
}

void* TClass::NewArray(Long_t nElements, void* arena, ENewType) const {
  if (!fRecord.newArray || nElements < 0) {
    Error("NewArray", "cannot create an array of class %s", GetName());
    return nullptr;
  }
  void* p = fRecord.newArray(nElements, arena);
  if (arena && p) fArenaArrays[p] = nElements;
  return p;
}

void TClass::Destructor(void* obj, Bool_t dtorOnly) {
  if (!obj) return;
  if (dtorOnly) {
    if (fRecord.destruct) fRecord.destruct(obj);
  } else if (fRecord.deleteObject) {
    fRecord.deleteObject(obj);
  } else {
    Error("Destructor", "cannot delete an object of class %s", GetName());
  }
}

void TClass::DeleteArray(void* ary, Bool_t dtorOnly) {
  if (!ary) return;
  if (dtorOnly) {
    auto it = fArenaArrays.find(ary);
    if (it == fArenaArrays.end()) {
      Error("DeleteArray", "%p is not an array of class %s made at an arena", ary, GetName());
      return;
    }
    Long_t n = it->second;
    fArenaArrays.erase(it);
    if (fRecord.destruct)
      for (Long_t i = n - 1; i >= 0; --i) fRecord.destruct(static_cast<char*>(ary) + i * fRecord.size);
    return;
  }
  if (fRecord.deleteArray) fRecord.deleteArray(ary);
  else Error("DeleteArray", "cannot delete an array of class %s", GetName());
}

TMethod* TClass::GetMethodAny(const char* method) const {
  if (!method) return nullptr;
  for (TObject* o : *fMethods)
    if (std::strcmp(o->GetName(), method) == 0) return static_cast<TMethod*>(o);
  return nullptr;
}

TMethod* TClass::GetMethod(const char* method, const char* params, Bool_t objectIsConst) const {
  if (!method) return nullptr;
  int n = CountArguments(params);
  for (TObject* o : *fMethods) {
    auto* m = static_cast<TMethod*>(o);
    if (std::strcmp(m->GetName(), method) != 0) continue;
    if (objectIsConst && !(m->Property() & kIsConstMethod)) continue;
    if (n <= m->GetNargs() && n >= m->GetNargs() - m->GetNargsOpt()) return m;
  }
  return nullptr;
}

TMethod* TClass::GetMethodWithPrototype(const char* method, const char* proto, Bool_t objectIsConst) const {
  if (!method) return nullptr;
  std::vector<std::string> want = SplitTypes(proto);
  for (TObject* o : *fMethods) {
    auto* m = static_cast<TMethod*>(o);
    if (std::strcmp(m->GetName(), method) != 0) continue;
    if (objectIsConst && !(m->Property() & kIsConstMethod)) continue;
    if (static_cast<size_t>(m->GetNargs()) != want.size()) continue;
    bool ok = true;
    for (int i = 0; ok && i < m->GetNargs(); ++i) {
      const auto& a = m->Record().args[i];
      ok = want[i] == a.fullTypeName || want[i] == a.trueTypeName;
    }
    if (ok) return m;
  }
  return nullptr;
}

TDataMember* TClass::GetDataMember(const char* datamember) const {
  if (!datamember) return nullptr;
  std::string name = datamember;
  auto br = name.find('[');
  if (br != std::string::npos) name = name.substr(0, br);
  for (TObject* o : *fDataMembers)
    if (name == o->GetName()) return static_cast<TDataMember*>(o);
  return nullptr;
}

Long_t TClass::GetDataMemberOffset(const char* membername) const {
  TDataMember* d = GetDataMember(membername);
  return d ? d->GetOffset() : 0;
}

void TClass::Print(Option_t*) const {
  std::printf("class %s\n", GetName());
  std::printf("SIZE: %d FILE: %s LINE: %d\n", Size(), GetDeclFileName(), GetDeclFileLine());
  std::printf("List of member variables --------------------------------------------------\n");
  for (TObject* o : *fDataMembers) {
    auto* d = static_cast<TDataMember*>(o);
    std::string decl = std::string(d->GetFullTypeName()) + " " + d->GetName();
    for (int i = 0; i < d->GetArrayDim(); ++i) decl += "[" + std::to_string(d->GetMaxIndex(i)) + "]";
    const char* access = (d->Property() & kIsPrivate) ? "private:" : (d->Property() & kIsProtected) ? "protected:" : "public:";
    std::printf("%-16s %4d 0x%-8lx %-10s %s", GetDeclFileName(), d->Record().line,
                static_cast<unsigned long>(d->GetOffset() < 0 ? 0 : d->GetOffset()), access, decl.c_str());
    if (*d->GetTitle()) std::printf(" //%s", d->GetTitle());
    std::printf("\n");
  }
  std::printf("List of member functions :---------------------------------------------------\n");
  for (TObject* o : *fMethods) {
    auto* m = static_cast<TMethod*>(o);
    const char* access = (m->Property() & kIsPrivate) ? "private:" : (m->Property() & kIsProtected) ? "protected:" : "public:";
    std::printf("%-16s %4d %-10s %s%s\n", GetDeclFileName(), m->GetDeclLine(), access,
                (m->Property() & kIsVirtual) ? "virtual " : "", m->GetPrototype());
  }
}

// rootlite-dictgen: writes the dictionary source of the classes of a header.
//
//   rootlite-dictgen HEADER -o OUT.cxx [-I DIR]... [-D MACRO[=V]]... [--class NAME]...
//                    [--decl-file NAME] [--include NAME] [-MF DEPFILE]
//
// The header is parsed with libclang. Every class defined in it (or the ones
// named with --class) gets a rootlite::ClassRecord: its name, the header as
// given on the command line (or --decl-file) with the line of the class
// declaration, creation and deletion functions that use the default
// constructor, its member functions and its data members. The output includes
// the header by its absolute path (or --include) and registers the records
// when the library holding it is loaded.
//
// Member functions are listed as ROOT's dictionaries list them: the ordinary
// ones (constructors other than the copy constructor included) in declaration
// order, then the copy constructor, the destructor and the copy assignment.
// Those three, and the default constructor of a class that declares no
// constructor, are added when the class leaves them implicit and C++ defines
// them. Deleted functions and member templates are left out.
//
// With -MF it also writes a make-style list of the files the header includes.
//
// The output compiles with ordinary flags: non-public data members are reached
// through pointers named in explicit instantiations, where access is not checked.
#include <clang-c/Index.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "ROptionParser.h"

namespace fs = std::filesystem;

namespace {

std::string Str(CXString s) {
  const char* c = clang_getCString(s);
  std::string out = c ? c : "";
  clang_disposeString(s);
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Collapses whitespace and writes pointers and references as ROOT does:
// "const CMS &" -> "const CMS&", "TTree *" -> "TTree*", "class TTree *" -> "TTree*",
// "std::vector<double, std::allocator<double> >" -> "std::vector<double,std::allocator<double>>".
std::string NormalizeType(const std::string& in) {
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string s;
  bool space = false;
  for (char c : in) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !s.empty();
      continue;
    }
    // a space survives only between two identifier characters ("unsigned int", "TTree* const")
    if (space && ident(c) && (ident(s.back()) || s.back() == '*' || s.back() == '&')) s += ' ';
    space = false;
    s += c;
  }
  for (const char* kw : {"class ", "struct ", "union ", "enum "}) {
    size_t n = std::strlen(kw), p = 0;
    while ((p = s.find(kw, p)) != std::string::npos) {
      if (p == 0 || !ident(s[p - 1])) s.erase(p, n);
      else p += n;
    }
  }
  return s;
}

// "const TTree*" -> "TTree"; "Double_t" -> "Double_t".
std::string BareType(const std::string& normalized) {
  std::string s = normalized;
  while (!s.empty() && (s.back() == '*' || s.back() == '&' || s.back() == ' ')) s.pop_back();
  for (;;) {
    if (s.rfind("const ", 0) == 0) s.erase(0, 6);
    else if (s.rfind("volatile ", 0) == 0) s.erase(0, 9);
    else break;
  }
  for (const char* q : {" const", " volatile"}) {
    size_t n = std::strlen(q);
    while (s.size() > n && s.compare(s.size() - n, n, q) == 0) {
      s.erase(s.size() - n);
      while (!s.empty() && (s.back() == '*' || s.back() == '&' || s.back() == ' ')) s.pop_back();
    }
  }
  return s;
}

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", c & 0xff);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Property bits of TDictionary::EProperty.
enum : long {
  kIsClass = 0x1,
  kIsStruct = 0x2,
  kIsUnion = 0x4,
  kIsEnum = 0x8,
  kIsFundamental = 0x20,
  kIsAbstract = 0x40,
  kIsVirtual = 0x80,
  kIsPureVirtual = 0x100,
  kIsPublic = 0x200,
  kIsProtected = 0x400,
  kIsPrivate = 0x800,
  kIsPointer = 0x1000,
  kIsArray = 0x2000,
  kIsStatic = 0x4000,
  kIsDefault = 0x8000,
  kIsReference = 0x10000,
  kIsCPPCompiled = 0x80000,
  kIsConstant = 0x100000,
  kIsConstPointer = 0x400000,
  kIsExplicit = 0x4000000,
  kIsConstMethod = 0x10000000
};

bool IsBuiltin(CXTypeKind k) { return k >= CXType_FirstBuiltin && k <= CXType_LastBuiltin; }

struct TypeInfo {
  std::string full;   // normalized as written
  std::string bare;   // without pointer, reference, const
  std::string canon;  // canonical spelling, valid C++ anywhere
  std::string canonNorm;
  long property = 0;
  const char* valueType = "kOther";  // rootlite::ValueType
  const char* refereeValueType = "kVoid";  // of what a reference refers to
  bool isVoid = false;
  bool isReference = false;
  bool isRvalueReference = false;
};

// The rootlite::ValueType of a type, by its canonical kind.
const char* ValueTypeOf(CXType t) {
  t = clang_getCanonicalType(t);
  switch (t.kind) {
    case CXType_Void: return "kVoid";
    case CXType_Bool: return "kBool";
    case CXType_Char_S:
    case CXType_Char_U:
    case CXType_SChar: return "kChar";
    case CXType_UChar: return "kUChar";
    case CXType_Short: return "kShort";
    case CXType_UShort: return "kUShort";
    case CXType_Int: return "kInt";
    case CXType_UInt: return "kUInt";
    case CXType_Long: return "kLong";
    case CXType_ULong: return "kULong";
    case CXType_LongLong: return "kLong64";
    case CXType_ULongLong: return "kULong64";
    case CXType_Float: return "kFloat";
    case CXType_Double: return "kDouble";
    case CXType_LongDouble: return "kLongDouble";
    case CXType_Enum: return "kEnum";
    case CXType_LValueReference:
    case CXType_RValueReference: return "kReference";
    case CXType_Pointer: {
      CXTypeKind p = clang_getCanonicalType(clang_getPointeeType(t)).kind;
      return p == CXType_Char_S || p == CXType_Char_U ? "kCharPtr" : "kPointer";
    }
    default: return "kOther";
  }
}

TypeInfo DescribeType(CXType t) {
  TypeInfo ti;
  ti.full = NormalizeType(Str(clang_getTypeSpelling(t)));
  ti.bare = BareType(ti.full);
  CXType canon = clang_getCanonicalType(t);
  ti.canon = Str(clang_getTypeSpelling(canon));
  ti.canonNorm = NormalizeType(ti.canon);
  ti.isVoid = canon.kind == CXType_Void;
  ti.valueType = ValueTypeOf(canon);
  CXType inner = canon;
  if (canon.kind == CXType_LValueReference || canon.kind == CXType_RValueReference) {
    ti.property |= kIsReference;
    ti.isReference = true;
    ti.isRvalueReference = canon.kind == CXType_RValueReference;
    inner = clang_getCanonicalType(clang_getPointeeType(canon));
    ti.refereeValueType = ValueTypeOf(inner);
  }
  if (inner.kind == CXType_Pointer) {
    ti.property |= kIsPointer;
    if (clang_isConstQualifiedType(inner)) ti.property |= kIsConstPointer;
    CXType p = clang_getCanonicalType(clang_getPointeeType(inner));
    if (clang_isConstQualifiedType(p)) ti.property |= kIsConstant;
    if (IsBuiltin(p.kind)) ti.property |= kIsFundamental;
  } else {
    if (clang_isConstQualifiedType(inner)) ti.property |= kIsConstant;
    if (IsBuiltin(inner.kind) && inner.kind != CXType_Void) ti.property |= kIsFundamental;
    if (inner.kind == CXType_Enum) ti.property |= kIsEnum;
    if (inner.kind == CXType_Record) ti.property |= kIsClass;
  }
  return ti;
}

struct Arg {
  std::string name;
  TypeInfo type;
  bool hasDefault = false;
  std::string defaultValue;
};

enum class Kind { kMethod, kConstructor, kCopyConstructor, kDestructor, kCopyAssignment, kOperator, kConversion };

struct Method {
  std::string name;
  Kind kind = Kind::kMethod;
  TypeInfo ret;
  std::string retName;  // what the record reports
  std::vector<Arg> args;
  long property = 0;
  bool isStatic = false;
  bool isConst = false;
  std::string comment;
  int line = 0;
  bool implicit = false;  // added by the generator
};

struct Member {
  std::string name;
  TypeInfo type;  // of one element
  std::vector<long long> dims;
  std::string comment;
  long property = 0;
  bool isStatic = false;
  bool isBitField = false;
  bool isReference = false;
  int line = 0;
};

struct Class {
  std::string name;       // qualified
  std::string shortName;  // for the destructor call
  int line = 0;
  bool isStruct = false;
  bool isAbstract = false;
  std::vector<Method> methods;  // declaration order
  std::vector<Member> members;
};

class SourceText {
 public:
  const std::string& Get(const std::string& file) {
    auto it = fFiles.find(file);
    if (it != fFiles.end()) return it->second;
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return fFiles[file] = ss.str();
  }

 private:
  std::map<std::string, std::string> fFiles;
};

SourceText gSources;

struct Loc {
  std::string file;
  unsigned line = 0, column = 0, offset = 0;
};

Loc SpellingLoc(CXSourceLocation l) {
  CXFile f;
  Loc out;
  clang_getSpellingLocation(l, &f, &out.line, &out.column, &out.offset);
  if (f) out.file = Str(clang_getFileName(f));
  return out;
}

Loc ExpansionLoc(CXSourceLocation l) {
  CXFile f;
  Loc out;
  clang_getExpansionLocation(l, &f, &out.line, &out.column, &out.offset);
  if (f) out.file = Str(clang_getFileName(f));
  return out;
}

std::string ExtentText(CXSourceRange r) {
  Loc b = SpellingLoc(clang_getRangeStart(r));
  Loc e = SpellingLoc(clang_getRangeEnd(r));
  if (b.file.empty() || b.file != e.file || e.offset < b.offset) return "";
  const std::string& text = gSources.Get(b.file);
  if (e.offset > text.size()) return "";
  return text.substr(b.offset, e.offset - b.offset);
}

// The comment that follows a declaration on its last line: "int x; //!no I/O" -> "!no I/O".
std::string TrailingComment(CXCursor c) {
  CXSourceRange r = clang_getCursorExtent(c);
  Loc b = SpellingLoc(clang_getRangeStart(r));
  Loc e = SpellingLoc(clang_getRangeEnd(r));
  Loc x = ExpansionLoc(clang_getRangeEnd(r));
  if (e.file.empty() || e.offset != x.offset || e.file != x.file) return "";  // from a macro
  if (b.file != e.file) return "";
  const std::string& text = gSources.Get(e.file);
  size_t p = e.offset;
  // skip the rest of the declaration up to ';' or ',' (bit-field widths, initializers, "= 0")
  int depth = 0;
  while (p < text.size() && text[p] != '\n') {
    char ch = text[p];
    if (ch == '(' || ch == '{' || ch == '[') ++depth;
    else if (ch == ')' || ch == '}' || ch == ']') --depth;
    else if (depth <= 0 && (ch == ';' || ch == ',')) {
      ++p;
      break;
    } else if (depth <= 0 && ch == '/' && p + 1 < text.size() && (text[p + 1] == '/' || text[p + 1] == '*')) {
      break;
    }
    ++p;
  }
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p + 1 >= text.size() || text[p] != '/') return "";
  if (text[p + 1] == '/') {
    size_t end = text.find('\n', p);
    if (end == std::string::npos) end = text.size();
    return Trim(text.substr(p + 2, end - p - 2));
  }
  if (text[p + 1] == '*') {
    size_t end = text.find("*/", p + 2);
    if (end == std::string::npos) return "";
    return Trim(text.substr(p + 2, end - p - 2));
  }
  return "";
}

std::vector<std::string> Tokens(CXTranslationUnit tu, CXCursor c) {
  CXToken* toks = nullptr;
  unsigned n = 0;
  clang_tokenize(tu, clang_getCursorExtent(c), &toks, &n);
  std::vector<std::string> out;
  for (unsigned i = 0; i < n; ++i) out.push_back(Str(clang_getTokenSpelling(tu, toks[i])));
  clang_disposeTokens(tu, toks, n);
  return out;
}

bool IsDeleted(const std::vector<std::string>& toks) {
  for (size_t i = 0; i + 1 < toks.size(); ++i)
    if (toks[i] == "=" && toks[i + 1] == "delete") return true;
  return false;
}

std::string QualifiedName(CXCursor c) {
  std::string name = Str(clang_getCursorSpelling(c));
  for (CXCursor p = clang_getCursorSemanticParent(c); !clang_Cursor_isNull(p) && p.kind != CXCursor_TranslationUnit;
       p = clang_getCursorSemanticParent(p)) {
    if (p.kind == CXCursor_Namespace || p.kind == CXCursor_ClassDecl || p.kind == CXCursor_StructDecl) {
      std::string pn = Str(clang_getCursorSpelling(p));
      if (pn.empty()) return "";  // anonymous scope
      name = pn + "::" + name;
    }
  }
  return name;
}

long AccessBits(CXCursor c) {
  switch (clang_getCXXAccessSpecifier(c)) {
    case CX_CXXPublic: return kIsPublic;
    case CX_CXXProtected: return kIsProtected;
    case CX_CXXPrivate: return kIsPrivate;
    default: return kIsPublic;
  }
}

struct Parser {
  CXTranslationUnit tu;
  std::vector<Class> classes;
  std::set<std::string> wanted;

  void Visit(CXCursor parent) {
    clang_visitChildren(
        parent,
        [](CXCursor c, CXCursor, CXClientData data) {
          auto* self = static_cast<Parser*>(data);
          if (c.kind == CXCursor_Namespace) {
            self->Visit(c);
          } else if ((c.kind == CXCursor_ClassDecl || c.kind == CXCursor_StructDecl) && clang_isCursorDefinition(c) &&
                     clang_Location_isFromMainFile(clang_getCursorLocation(c))) {
            self->AddClass(c);
          }
          return CXChildVisit_Continue;
        },
        this);
  }

  void AddClass(CXCursor c) {
    Class cl;
    cl.name = QualifiedName(c);
    cl.shortName = Str(clang_getCursorSpelling(c));
    if (cl.name.empty() || cl.shortName.empty()) return;
    if (!wanted.empty() && !wanted.count(cl.name)) return;
    cl.line = static_cast<int>(ExpansionLoc(clang_getCursorLocation(c)).line);
    cl.isStruct = c.kind == CXCursor_StructDecl;
    cl.isAbstract = clang_CXXRecord_isAbstract(c);
    struct Ctx {
      Parser* p;
      Class* cl;
    } ctx{this, &cl};
    clang_visitChildren(
        c,
        [](CXCursor m, CXCursor, CXClientData data) {
          auto* ctx = static_cast<Ctx*>(data);
          switch (m.kind) {
            case CXCursor_CXXMethod:
            case CXCursor_Constructor:
            case CXCursor_Destructor:
            case CXCursor_ConversionFunction:
              ctx->p->AddMethod(*ctx->cl, m);
              break;
            case CXCursor_FieldDecl:
            case CXCursor_VarDecl:
              ctx->p->AddMember(*ctx->cl, m);
              break;
            default:
              break;
          }
          return CXChildVisit_Continue;
        },
        &ctx);
    classes.push_back(std::move(cl));
  }

  void AddMethod(Class& cl, CXCursor c) {
    std::vector<std::string> toks = Tokens(tu, c);
    if (IsDeleted(toks)) return;
    Method m;
    m.name = Str(clang_getCursorSpelling(c));
    m.line = static_cast<int>(ExpansionLoc(clang_getCursorLocation(c)).line);
    m.comment = TrailingComment(c);
    m.property = AccessBits(c) | kIsCPPCompiled;
    if (clang_CXXMethod_isVirtual(c)) m.property |= kIsVirtual;
    if (clang_CXXMethod_isPureVirtual(c)) m.property |= kIsPureVirtual;
    if (clang_CXXMethod_isStatic(c)) {
      m.property |= kIsStatic;
      m.isStatic = true;
    }
    if (clang_CXXMethod_isConst(c)) {
      m.property |= kIsConstMethod;
      m.isConst = true;
    }
    for (size_t i = 0; i < toks.size() && toks[i] != "("; ++i)
      if (toks[i] == "explicit") m.property |= kIsExplicit;
    int n = clang_Cursor_getNumArguments(c);
    for (int i = 0; i < n; ++i) {
      CXCursor a = clang_Cursor_getArgument(c, i);
      Arg arg;
      arg.name = Str(clang_getCursorSpelling(a));
      arg.type = DescribeType(clang_getCursorType(a));
      struct D {
        std::string text;
        bool found = false;
      } d;
      clang_visitChildren(
          a,
          [](CXCursor e, CXCursor, CXClientData data) {
            if (clang_isExpression(e.kind)) {
              auto* d = static_cast<D*>(data);
              d->text = Trim(ExtentText(clang_getCursorExtent(e)));
              d->found = true;
            }
            return CXChildVisit_Continue;
          },
          &d);
      if (d.found) {
        arg.hasDefault = true;
        arg.defaultValue = d.text;
      }
      m.args.push_back(std::move(arg));
    }
    switch (c.kind) {
      case CXCursor_Constructor:
        m.kind = clang_CXXConstructor_isCopyConstructor(c) ? Kind::kCopyConstructor : Kind::kConstructor;
        m.retName = cl.name;
        m.ret.full = m.ret.bare = m.ret.canon = m.ret.canonNorm = cl.name;
        break;
      case CXCursor_Destructor:
        m.kind = Kind::kDestructor;
        m.retName = "void";
        m.ret.full = m.ret.bare = m.ret.canon = m.ret.canonNorm = "void";
        m.ret.isVoid = true;
        break;
      case CXCursor_ConversionFunction:
        m.kind = Kind::kConversion;
        break;
      default:
        if (m.name == "operator=" && m.args.size() == 1 && m.args[0].type.isReference &&
            !m.args[0].type.isRvalueReference && BareType(m.args[0].type.canonNorm) == cl.name)
          m.kind = Kind::kCopyAssignment;
        else if (m.name.rfind("operator", 0) == 0 && m.name.size() > 8 && !std::isalnum(static_cast<unsigned char>(m.name[8])) && m.name[8] != '_')
          m.kind = Kind::kOperator;
        break;
    }
    if (c.kind != CXCursor_Constructor && c.kind != CXCursor_Destructor) {
      m.ret = DescribeType(clang_getResultType(clang_getCursorType(c)));
      m.retName = m.ret.full;
    }
    cl.methods.push_back(std::move(m));
  }

  void AddMember(Class& cl, CXCursor c) {
    Member d;
    d.name = Str(clang_getCursorSpelling(c));
    d.line = static_cast<int>(ExpansionLoc(clang_getCursorLocation(c)).line);
    d.comment = TrailingComment(c);
    d.property = AccessBits(c);
    d.isStatic = c.kind == CXCursor_VarDecl;
    if (d.isStatic) d.property |= kIsStatic;
    d.isBitField = c.kind == CXCursor_FieldDecl && clang_Cursor_isBitField(c);
    CXType t = clang_getCursorType(c);
    while (t.kind == CXType_ConstantArray) {
      d.dims.push_back(clang_getArraySize(t));
      t = clang_getArrayElementType(t);
    }
    if (!d.dims.empty()) d.property |= kIsArray;
    d.type = DescribeType(t);
    d.isReference = d.type.isReference;
    d.property |= d.type.property & (kIsPointer | kIsReference | kIsConstant | kIsFundamental | kIsEnum | kIsClass);
    cl.members.push_back(std::move(d));
  }
};

// ----- output

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kMethod: return "kMethod";
    case Kind::kConstructor: return "kConstructor";
    case Kind::kCopyConstructor: return "kCopyConstructor";
    case Kind::kDestructor: return "kDestructor";
    case Kind::kCopyAssignment: return "kCopyAssignment";
    case Kind::kOperator: return "kOperator";
    case Kind::kConversion: return "kConversion";
  }
  return "kMethod";
}

std::string Hex(long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", v);
  return buf;
}

// Adds the implicit members and puts the list in the dictionary's order.
std::vector<Method> OrderedMethods(const Class& cl) {
  std::vector<Method> ordinary, copyCtors, dtors, assigns;
  bool anyCtor = false;
  for (const auto& m : cl.methods) {
    switch (m.kind) {
      case Kind::kCopyConstructor: copyCtors.push_back(m); anyCtor = true; break;
      case Kind::kDestructor: dtors.push_back(m); break;
      case Kind::kCopyAssignment: assigns.push_back(m); break;
      case Kind::kConstructor: ordinary.push_back(m); anyCtor = true; break;
      default: ordinary.push_back(m); break;
    }
  }
  auto implicit = [&](Kind k, const std::string& name, const std::string& ret) {
    Method m;
    m.name = name;
    m.kind = k;
    m.retName = ret;
    m.ret.full = m.ret.bare = m.ret.canon = m.ret.canonNorm = ret;
    m.ret.isVoid = ret == "void";
    m.property = kIsPublic | kIsCPPCompiled;
    m.implicit = true;
    if (k == Kind::kCopyConstructor || k == Kind::kCopyAssignment) {
      Arg a;
      a.type.full = a.type.canonNorm = "const " + cl.name + "&";
      a.type.canon = "const " + cl.name + " &";
      a.type.bare = cl.name;
      a.type.property = kIsReference | kIsConstant | kIsClass;
      a.type.isReference = true;
      a.type.valueType = "kReference";
      a.type.refereeValueType = "kOther";
      m.args.push_back(a);
    }
    if (k == Kind::kCopyAssignment) {
      m.ret.full = m.ret.canonNorm = m.retName = cl.name + "&";
      m.ret.canon = cl.name + " &";
      m.ret.bare = cl.name;
      m.ret.isReference = true;
      m.ret.property = kIsReference;
      m.ret.valueType = "kReference";
      m.kind = Kind::kCopyAssignment;
    }
    return m;
  };
  if (!anyCtor) ordinary.insert(ordinary.begin(), implicit(Kind::kConstructor, cl.shortName, cl.name));
  if (copyCtors.empty()) copyCtors.push_back(implicit(Kind::kCopyConstructor, cl.shortName, cl.name));
  if (dtors.empty()) dtors.push_back(implicit(Kind::kDestructor, "~" + cl.shortName, "void"));
  if (assigns.empty()) assigns.push_back(implicit(Kind::kCopyAssignment, "operator=", cl.name + "&"));
  std::vector<Method> out = ordinary;
  out.insert(out.end(), copyCtors.begin(), copyCtors.end());
  out.insert(out.end(), dtors.begin(), dtors.end());
  out.insert(out.end(), assigns.begin(), assigns.end());
  return out;
}

// The availability condition of an implicit member, as a C++ constant expression.
std::string Availability(const Class& cl, const Method& m) {
  if (!m.implicit) return "true";
  const std::string T = "::" + cl.name;
  switch (m.kind) {
    case Kind::kConstructor: return "std::is_default_constructible_v<" + T + ">";
    case Kind::kCopyConstructor: return "std::is_copy_constructible_v<" + T + ">";
    case Kind::kDestructor: return "std::is_destructible_v<" + T + ">";
    case Kind::kCopyAssignment: return "std::is_copy_assignable_v<" + T + ">";
    default: return "true";
  }
}

void WriteClass(std::ostream& o, const Class& cl, size_t ci, const std::string& declFile) {
  const std::string T = "::" + cl.name;
  const std::string p = "c" + std::to_string(ci) + "_";
  std::vector<Method> methods = OrderedMethods(cl);
  o << "\n// ---- class " << cl.name << "\n\n";
  for (size_t mi = 0; mi < methods.size(); ++mi) {
    const Method& m = methods[mi];
    if (m.args.empty()) continue;
    o << "const rootlite::ArgRecord " << p << "m" << mi << "_args[] = {\n";
    for (const auto& a : m.args) {
      std::string vt = std::string("rootlite::ValueType::") + a.type.valueType;
      std::string ref = std::string("rootlite::ValueType::") + a.type.refereeValueType;
      long prop = a.type.property | (a.hasDefault ? long(kIsDefault) : 0L);
      o << "  {" << CString(a.name) << ", " << CString(a.type.bare) << ", " << CString(a.type.full) << ", "
        << CString(a.type.canonNorm) << ", " << (a.hasDefault ? CString(a.defaultValue) : "nullptr") << ", " << vt
        << ", " << ref << ", " << Hex(prop) << "},\n";
    }
    o << "};\n";
  }
  o << "const rootlite::MethodRecord " << p << "methods[] = {\n";
  for (size_t mi = 0; mi < methods.size(); ++mi) {
    const Method& m = methods[mi];
    bool ctor = m.kind == Kind::kConstructor || m.kind == Kind::kCopyConstructor;
    std::string rvt;
    if (ctor) rvt = "rootlite::ValueType::kPointer";
    else if (m.ret.isVoid) rvt = "rootlite::ValueType::kVoid";
    else rvt = std::string("rootlite::ValueType::") + m.ret.valueType;
    o << "  {" << CString(m.name) << ", " << CString(m.retName) << ", " << CString(m.ret.canonNorm) << ", " << rvt
      << ", rootlite::MethodKind::" << KindName(m.kind) << ", " << Hex(m.property) << ", " << m.args.size() << ", "
      << (m.args.empty() ? "nullptr" : p + "m" + std::to_string(mi) + "_args") << ", "
      << CString(m.comment) << ", " << m.line << ", " << Availability(cl, m) << "},\n";
  }
  o << "};\n";
  for (size_t di = 0; di < cl.members.size(); ++di) {
    const Member& d = cl.members[di];
    if (d.dims.empty()) continue;
    o << "const int " << p << "d" << di << "_dims[] = {";
    for (size_t k = 0; k < d.dims.size(); ++k) o << (k ? ", " : "") << d.dims[k];
    o << "};\n";
  }
  // Each addressable member's pointer, named where access is not checked.
  auto addressable = [](const Member& d) {
    if (d.isReference) return false;
    if (d.isStatic) return !((d.type.property & kIsConstant) && !(d.type.property & kIsPointer));
    return !d.isBitField;
  };
  for (size_t di = 0; di < cl.members.size(); ++di) {
    const Member& d = cl.members[di];
    if (!addressable(d)) continue;
    const std::string tag = p + "d" + std::to_string(di) + "_ptr";
    o << "struct " << tag << " { friend constexpr auto PointerOf(" << tag << "); };\n";
    o << "template struct Expose<&" << T << "::" << d.name << ", " << tag << ">;\n";
  }
  if (!cl.members.empty()) {
    o << "const rootlite::MemberRecord " << p << "members[] = {\n";
    for (size_t di = 0; di < cl.members.size(); ++di) {
      const Member& d = cl.members[di];
      std::string offset = "-1", address = "nullptr";
      std::string vt = std::string("rootlite::ValueType::") + d.type.valueType;
      const std::string pointer = "PointerOf(" + p + "d" + std::to_string(di) + "_ptr{})";
      if (addressable(d) && d.isStatic) address = "const_cast<void*>(static_cast<const void*>(" + pointer + "))";
      else if (addressable(d)) offset = "rootlite::dict::OffsetOf(" + pointer + ")";
      o << "  {" << CString(d.name) << ", " << CString(d.type.bare) << ", " << CString(d.type.full) << ", "
        << CString(d.type.canonNorm) << ", " << d.dims.size() << ", "
        << (d.dims.empty() ? "nullptr" : p + "d" + std::to_string(di) + "_dims") << ", " << CString(d.comment) << ", "
        << offset << ", " << address << ", " << vt << ", " << Hex(d.property) << ", " << d.line << "},\n";
    }
    o << "};\n";
  }
  long cprop = (cl.isStruct ? long(kIsStruct) : long(kIsClass)) | kIsCPPCompiled | (cl.isAbstract ? long(kIsAbstract) : 0L);
  o << "const rootlite::ClassRecord " << p << "record = {\n"
    << "  " << CString(cl.name) << ", " << CString(declFile) << ", " << cl.line << ", \"\",\n"
    << "  sizeof(" << T << "), &typeid(" << T << "), " << Hex(cprop) << ",\n"
    << "  std::is_default_constructible_v<" << T << "> ? &rootlite::dict::New<" << T << "> : nullptr,\n"
    << "  std::is_default_constructible_v<" << T << "> ? &rootlite::dict::NewArray<" << T << "> : nullptr,\n"
    << "  std::is_destructible_v<" << T << "> ? &rootlite::dict::Delete<" << T << "> : nullptr,\n"
    << "  std::is_destructible_v<" << T << "> ? &rootlite::dict::DeleteArray<" << T << "> : nullptr,\n"
    << "  std::is_destructible_v<" << T << "> ? &rootlite::dict::Destruct<" << T << "> : nullptr,\n"
    << "  " << p << "methods, " << methods.size() << ",\n"
    << "  " << (cl.members.empty() ? "nullptr" : p + "members") << ", " << cl.members.size() << "\n};\n";
}

// The command line.
struct Args {
  std::string header, out, declFile, includeAs, depFile;
  std::vector<std::string> clangArgs = {"-x", "c++", "-std=c++20", "-D__ROOTLITE_DICTGEN__"};
  std::set<std::string> wanted;
};

// Fills `a`; returns -1 to go on, or the exit status (help, version, or a usage error).
int ParseArgs(int argc, char** argv, Args& a) {
  rootlite::ROptionParser p("rootlite-dictgen",
                            "HEADER -o OUT.cxx [-I DIR]... [-D MACRO[=VALUE]]... [--class NAME]...\n"
                            " [--decl-file NAME] [--include NAME] [-MF DEPFILE]",
                            "Writes the dictionary source of the classes of a header (all of them, or those named\n"
                            "with --class).");
  std::vector<std::string> wanted;
  p.String('o', "output", "OUT.cxx", &a.out, "the dictionary source written");
  p.Action('I', "", "DIR", [&](const char* v) { a.clangArgs.push_back(std::string("-I") + v); return std::string(); },
           "an include folder for parsing the header");
  p.Action('D', "", "MACRO[=VALUE]", [&](const char* v) { a.clangArgs.push_back(std::string("-D") + v); return std::string(); },
           "a macro for parsing the header");
  p.Strings(0, "class", "NAME", &wanted, "a class to describe (default: every class the header defines)");
  p.String(0, "decl-file", "NAME", &a.declFile, "the header's name as the records give it (default: HEADER)");
  p.String(0, "include", "NAME", &a.includeAs, "how the output includes the header (default: its absolute path)");
  p.String(0, "MF", "DEPFILE", &a.depFile, "also write a make rule: OUT.cxx depends on what the header includes\n"
                                             "(-MF DEPFILE, as compilers spell it)");
  // -MF, a compiler's spelling, is the long option --MF
  std::vector<const char*> av(argv, argv + argc);
  for (auto& s : av)
    if (std::strcmp(s, "-MF") == 0) s = "--MF";
  std::vector<std::string> args;
  if (int status = p.Parse(argc, av.data(), args, std::cout, std::cerr); status >= 0) return status;
  a.wanted.insert(wanted.begin(), wanted.end());
  if (args.empty()) return p.UsageError(std::cerr, "give the header");
  if (args.size() > 1) return p.UsageError(std::cerr, "unexpected argument " + args[1]);
  if (a.out.empty()) return p.UsageError(std::cerr, "give the output (-o OUT.cxx)");
  a.header = args[0];
  return -1;
}

// Owners of the libclang handles.
struct IndexDisposer {
  void operator()(void* index) const { clang_disposeIndex(index); }
};
struct UnitDisposer {
  void operator()(CXTranslationUnit tu) const { clang_disposeTranslationUnit(tu); }
};
using IndexPtr = std::unique_ptr<void, IndexDisposer>;
using UnitPtr = std::unique_ptr<std::remove_pointer_t<CXTranslationUnit>, UnitDisposer>;

// What the dictionary is made of: the classes, and the files the header includes.
struct Parsed {
  std::vector<Class> classes;
  std::vector<std::string> deps;
};

// Parses the header with libclang; false (after saying why) on parse errors, a
// wanted class that is not defined, or no class at all.
bool ParseHeader(const Args& a, const fs::path& abs, Parsed& out) {
  std::vector<const char*> cargs;
  for (auto& s : a.clangArgs) cargs.push_back(s.c_str());
  IndexPtr index(clang_createIndex(0, 0));
  CXTranslationUnit raw = nullptr;
  CXErrorCode err = clang_parseTranslationUnit2(index.get(), abs.c_str(), cargs.data(), static_cast<int>(cargs.size()),
                                                nullptr, 0, CXTranslationUnit_SkipFunctionBodies, &raw);
  UnitPtr tu(raw);
  if (err != CXError_Success || !tu) {
    std::fprintf(stderr, "rootlite-dictgen: cannot parse %s (libclang error %d)\n", a.header.c_str(), static_cast<int>(err));
    return false;
  }
  bool failed = false;
  for (unsigned i = 0, n = clang_getNumDiagnostics(tu.get()); i < n; ++i) {
    CXDiagnostic d = clang_getDiagnostic(tu.get(), i);
    CXDiagnosticSeverity sev = clang_getDiagnosticSeverity(d);
    if (sev >= CXDiagnostic_Error) {
      std::fprintf(stderr, "%s\n", Str(clang_formatDiagnostic(d, clang_defaultDiagnosticDisplayOptions())).c_str());
      failed = true;
    }
    clang_disposeDiagnostic(d);
  }
  if (failed) {
    std::fprintf(stderr, "rootlite-dictgen: %s has errors; no dictionary written\n", a.header.c_str());
    return false;
  }

  clang_getInclusions(
      tu.get(),
      [](CXFile f, CXSourceLocation*, unsigned, CXClientData data) {
        // system headers may be reported under paths that do not exist as such; a
        // dependency that is not a file would make the build rerun every time
        std::error_code ec;
        fs::path p = fs::weakly_canonical(fs::path(Str(clang_getFileName(f))), ec);
        if (!ec && fs::is_regular_file(p, ec)) static_cast<std::vector<std::string>*>(data)->push_back(p.string());
      },
      &out.deps);

  Parser parser{tu.get(), {}, a.wanted};
  parser.Visit(clang_getTranslationUnitCursor(tu.get()));
  for (const auto& w : a.wanted) {
    bool found = std::any_of(parser.classes.begin(), parser.classes.end(), [&](const Class& c) { return c.name == w; });
    if (!found) {
      std::fprintf(stderr, "rootlite-dictgen: class %s is not defined in %s\n", w.c_str(), a.header.c_str());
      failed = true;
    }
  }
  if (parser.classes.empty() && !failed) {
    std::fprintf(stderr, "rootlite-dictgen: %s defines no class\n", a.header.c_str());
    failed = true;
  }
  out.classes = std::move(parser.classes);
  return !failed;
}

// The dictionary source for the classes.
std::string RenderDictionary(const std::vector<Class>& classes, const std::string& declFile, const std::string& includeAs) {
  std::ostringstream o;
  o << "// Dictionary of " << declFile << ", written by rootlite-dictgen; do not edit.\n";
  o << "#include " << CString(includeAs) << "\n\n";
  o << "#include <type_traits>\n#include <typeinfo>\n\n";
  o << "#include \"RDictionary.h\"\n\n";
  o << "namespace {\n";
  o << "// A member's pointer, named in the arguments of an explicit instantiation (where\n"
       "// access is not checked) and returned by the PointerOf(Tag) its tag declares.\n"
       "template <auto Pointer, class Tag>\n"
       "struct Expose {\n"
       "  friend constexpr auto PointerOf(Tag) { return Pointer; }\n"
       "};\n";
  for (size_t ci = 0; ci < classes.size(); ++ci) WriteClass(o, classes[ci], ci, declFile);
  o << "\nconst rootlite::ClassRecord* const kRecords[] = {";
  for (size_t ci = 0; ci < classes.size(); ++ci) o << (ci ? ", " : "") << "&c" << ci << "_record";
  o << "};\n";
  o << "rootlite::DictionaryInit gDictionaryInit(kRecords, " << classes.size() << ");\n";
  o << "}  // namespace\n";
  return o.str();
}

// A make rule: the output depends on every file the header includes.
void WriteDepFile(const std::string& depFile, const std::string& out, const std::vector<std::string>& deps) {
  std::ofstream d(depFile, std::ios::trunc);
  auto esc = [](const std::string& p) {
    std::string r;
    for (char c : p) {
      if (c == ' ' || c == '#') r += '\\';
      if (c == '$') r += '$';
      r += c;
    }
    return r;
  };
  d << esc(out) << ":";
  std::set<std::string> seen;
  for (const auto& f : deps)
    if (seen.insert(f).second) d << " \\\n  " << esc(f);
  d << "\n";
}

// Written only when changed, so that an unchanged header rebuilds nothing. Returns the exit status.
int WriteIfChanged(const std::string& out, const std::string& text) {
  {
    std::ifstream in(out, std::ios::binary);
    std::stringstream cur;
    cur << in.rdbuf();
    if (in && cur.str() == text) return 0;
  }
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  if (!f) {
    std::fprintf(stderr, "rootlite-dictgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (int status = ParseArgs(argc, argv, a); status >= 0) return status;
  std::error_code ec;
  fs::path abs = fs::absolute(a.header, ec);
  if (!fs::is_regular_file(abs)) {
    std::fprintf(stderr, "rootlite-dictgen: cannot read %s\n", a.header.c_str());
    return 1;
  }
  if (a.declFile.empty()) a.declFile = a.header;
  if (a.includeAs.empty()) a.includeAs = fs::weakly_canonical(abs).string();
  Parsed parsed;
  if (!ParseHeader(a, abs, parsed)) return 1;
  std::string text = RenderDictionary(parsed.classes, a.declFile, a.includeAs);
  if (!a.depFile.empty()) WriteDepFile(a.depFile, a.out, parsed.deps);
  return WriteIfChanged(a.out, text);
}

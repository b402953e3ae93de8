// The dictionary that rootlite-dictgen writes for DictSample.h, compiled into
// this test (with ordinary flags): what the class table learns.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "DictSample.h"
#include "TClass.h"
#include "TClassTable.h"
#include "TDataMember.h"
#include "TMethod.h"
#include "TMethodArg.h"
#include "Testing.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using sample::Tally;
using sample::Widget;

namespace {

// Line of the first line of DictSample.h that starts with `text`.
int LineOf(const std::string& text) {
  std::ifstream in(DICT_SAMPLE_HEADER);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.rfind(text, 0) == 0) return n;
  return -1;
}

TClass* Class(const char* name) {
  TClass* c = TClass::GetClass(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

std::vector<std::string> Prototypes(TClass* c) {
  std::vector<std::string> out;
  for (TObject* o : *c->GetListOfMethods()) out.push_back(static_cast<TMethod*>(o)->GetPrototype());
  return out;
}

}  // namespace

TEST(Dictgen, ClassesOfTheHeaderWithTheirDeclarationLines) {
  struct Expected {
    const char* name;
    const char* line;
    bool isStruct, abstract, defaultConstructible;
    int size;
  };
  const Expected expected[] = {
      {"sample::Tally", "struct Tally {", true, false, true, sizeof(sample::Tally)},
      {"sample::Widget", "class Widget {", false, false, true, sizeof(sample::Widget)},
      {"sample::Plain", "struct Plain {", true, false, true, sizeof(sample::Plain)},
      {"sample::NoCopy", "class NoCopy {", false, false, true, sizeof(sample::NoCopy)},
      {"sample::Shape", "class Shape {", false, true, false, sizeof(sample::Shape)},
      {"sample::Needs", "class Needs {", false, false, false, sizeof(sample::Needs)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    TClass* c = Class(e.name);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(TClassTable::IsRegistered(e.name));
    EXPECT_STREQ(c->GetDeclFileName(), "DictSample.h");
    EXPECT_EQ(c->GetDeclFileLine(), LineOf(e.line));
    EXPECT_EQ(c->Size(), e.size);
    EXPECT_EQ((c->Property() & TDictionary::kIsStruct) != 0, e.isStruct);
    EXPECT_EQ((c->Property() & TDictionary::kIsAbstract) != 0, e.abstract);
    EXPECT_EQ(c->HasDefaultConstructor(), e.defaultConstructible);
  }
  EXPECT_EQ(TClass::GetClass(typeid(Widget)), Class("sample::Widget"));
  EXPECT_EQ(TClass::GetClass("const sample::Widget&"), Class("sample::Widget"));
  EXPECT_EQ(TClass::GetClass("sample::Color"), nullptr);
}

TEST(Dictgen, MemberFunctionsInDictionaryOrder) {
  // ordinary members in declaration order (deleted ones and templates left
  // out), then copy constructor, destructor, copy assignment
  const std::vector<std::string> widget = {
      "sample::Widget sample::Widget::Widget(int size = 3, const char* label = \"w\")",
      "int sample::Widget::Size() const",
      "void sample::Widget::Resize(int size)",
      "double sample::Widget::Scale(double f, int times = 2) const",
      "Long64_t sample::Widget::Scale(Long64_t f) const",
      "const char* sample::Widget::Label() const",
      "int sample::Widget::Count()",
      "sample::Widget* sample::Widget::Self()",
      "Int_t& sample::Widget::SizeRef()",
      "sample::Widget sample::Widget::Copy() const",
      "bool sample::Widget::Is(sample::Color c) const",
      "void sample::Widget::Take(sample::Widget& w)",
      "int sample::Widget::Kind() const",
      "int sample::Widget::Secret() const",
      "sample::Widget sample::Widget::Widget(const sample::Widget& other)",
      "void sample::Widget::~Widget()",
      "sample::Widget& sample::Widget::operator=(const sample::Widget& other)",
  };
  EXPECT_EQ(Prototypes(Class("sample::Widget")), widget);
  // implicit special members, when C++ defines them
  EXPECT_EQ(Prototypes(Class("sample::Plain")),
            (std::vector<std::string>{"sample::Plain sample::Plain::Plain()",
                                      "sample::Plain sample::Plain::Plain(const sample::Plain&)",
                                      "void sample::Plain::~Plain()",
                                      "sample::Plain& sample::Plain::operator=(const sample::Plain&)"}));
  EXPECT_EQ(Prototypes(Class("sample::NoCopy")),
            (std::vector<std::string>{"sample::NoCopy sample::NoCopy::NoCopy()", "void sample::NoCopy::~NoCopy()"}));
  EXPECT_EQ(Prototypes(Class("sample::Shape")),
            (std::vector<std::string>{"double sample::Shape::Area() const", "void sample::Shape::~Shape()",
                                      "sample::Shape& sample::Shape::operator=(const sample::Shape&)"}));
}

TEST(Dictgen, FunctionDetails) {
  TClass* c = Class("sample::Widget");
  TMethod* ctor = c->GetMethodAny("Widget");
  ASSERT_EQ(ctor->GetNargs(), 2);
  EXPECT_EQ(ctor->GetNargsOpt(), 2);
  EXPECT_TRUE(ctor->IsConstructor());
  struct Arg {
    const char *name, *type, *full, *def;
  };
  const Arg args[] = {{"size", "int", "int", "3"}, {"label", "char", "const char*", "\"w\""}};
  for (int i = 0; i < 2; ++i) {
    auto* a = static_cast<TMethodArg*>(ctor->GetListOfMethodArgs()->At(i));
    EXPECT_STREQ(a->GetName(), args[i].name);
    EXPECT_STREQ(a->GetTypeName(), args[i].type);
    EXPECT_STREQ(a->GetFullTypeName(), args[i].full);
    EXPECT_STREQ(a->GetDefault(), args[i].def);
    EXPECT_EQ(a->GetMethod(), ctor);
  }
  TMethod* scale = c->GetMethodWithPrototype("Scale", "Long64_t");
  ASSERT_NE(scale, nullptr);
  EXPECT_STREQ(scale->GetReturnTypeName(), "Long64_t");
  EXPECT_STREQ(scale->GetReturnTypeNormalizedName(), "long long");
  EXPECT_STREQ(static_cast<TMethodArg*>(scale->GetListOfMethodArgs()->At(0))->GetTrueTypeName(), "long long");
  EXPECT_EQ(c->GetMethodWithPrototype("Scale", "double, int"), c->GetMethod("Scale", "1.5, 2"));
  EXPECT_EQ(c->GetMethod("Scale", "1, 2, 3"), nullptr);
  EXPECT_STREQ(c->GetMethodAny("Size")->GetTitle(), "the size");
  EXPECT_STREQ(c->GetMethodAny("Size")->GetSignature(), "() const");
  EXPECT_EQ(c->GetMethodAny("Size")->GetDeclLine(), LineOf("  int Size() const"));

  struct Props {
    const char* name;
    Long_t set, unset;
  };
  const Props props[] = {
      {"Kind", TDictionary::kIsVirtual | TDictionary::kIsPublic | TDictionary::kIsConstMethod, TDictionary::kIsStatic},
      {"Count", TDictionary::kIsStatic | TDictionary::kIsPublic, TDictionary::kIsVirtual},
      {"Secret", TDictionary::kIsPrivate, TDictionary::kIsPublic},
      {"~Widget", TDictionary::kIsVirtual, 0},
  };
  for (const auto& p : props) {
    SCOPED_TRACE(p.name);
    Long_t prop = c->GetMethodAny(p.name)->Property();
    EXPECT_EQ(prop & p.set, p.set);
    EXPECT_EQ(prop & p.unset, 0);
  }
  EXPECT_EQ(c->GetMethodAny("operator=")->ExtraProperty(), TDictionary::kIsOperator);
  EXPECT_TRUE(c->GetMethodAny("~Widget")->IsDestructor());
  EXPECT_TRUE(Class("sample::Needs")->GetMethodAny("Needs")->Property() & TDictionary::kIsExplicit);
}

TEST(Dictgen, DataMembers) {
  struct Expected {
    const char *name, *type, *full, *comment;
    std::vector<int> dims;
    bool persistent;
    Long_t access;
  };
  const Expected expected[] = {
      {"fSize", "Int_t", "Int_t", "size in units", {}, true, TDictionary::kIsPublic},
      {"fMatrix", "Double_t", "Double_t", "a 2x3 block", {2, 3}, true, TDictionary::kIsPublic},
      {"fNext", "sample::Widget", "sample::Widget*", "!transient link", {}, false, TDictionary::kIsPublic},
      {"fName", "std::string", "std::string", "", {}, true, TDictionary::kIsPublic},
      {"fgCount", "int", "int", "objects alive", {}, false, TDictionary::kIsPublic},
      {"fFlags", "unsigned int", "unsigned int", "bit-field", {}, true, TDictionary::kIsPublic},
      {"fLabel", "char", "const char*", "", {}, true, TDictionary::kIsPublic},
      {"fProtected", "int", "int", "", {}, true, TDictionary::kIsProtected},
      {"fPrivate", "int", "int", "hidden", {}, true, TDictionary::kIsPrivate},
  };
  TClass* c = Class("sample::Widget");
  ASSERT_EQ(c->GetNdata(), static_cast<Int_t>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    auto* d = static_cast<TDataMember*>(c->GetListOfDataMembers()->At(static_cast<Int_t>(i)));
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(d->GetName(), e.name);
    EXPECT_STREQ(d->GetTypeName(), e.type);
    EXPECT_STREQ(d->GetFullTypeName(), e.full);
    EXPECT_STREQ(d->GetTitle(), e.comment);
    EXPECT_EQ(d->GetArrayDim(), static_cast<Int_t>(e.dims.size()));
    for (size_t k = 0; k < e.dims.size(); ++k) EXPECT_EQ(d->GetMaxIndex(static_cast<Int_t>(k)), e.dims[k]);
    EXPECT_EQ(d->IsPersistent(), e.persistent);
    EXPECT_TRUE(d->Property() & e.access);
  }
  EXPECT_EQ(c->GetDataMemberOffset("fSize"), static_cast<Long_t>(offsetof(Widget, fSize)));
  EXPECT_EQ(c->GetDataMember("fMatrix")->GetNElements(), 6);
  EXPECT_EQ(c->GetDataMember("fFlags")->GetOffset(), -1);
  EXPECT_TRUE(c->GetDataMember("fgCount")->Property() & TDictionary::kIsStatic);
  EXPECT_EQ(c->GetDataMember("fgCount")->GetAddress(nullptr), &Widget::fgCount);
  EXPECT_EQ(c->GetDataMember("fNext")->GetValueType(), rootlite::ValueType::kPointer);
  EXPECT_EQ(c->GetDataMember("fMatrix")->GetValueType(), rootlite::ValueType::kDouble);
  EXPECT_TRUE(c->GetDataMember("fSize")->IsBasic());

  Widget w(5);
  EXPECT_EQ(*static_cast<int*>(c->GetDataMember("fPrivate")->GetAddress(&w)), 42);
  EXPECT_EQ(*static_cast<int*>(c->GetDataMember("fProtected")->GetAddress(&w)), 7);
  EXPECT_EQ(c->GetDataMember("fMatrix[1]"), c->GetDataMember("fMatrix"));
}

// Every member of Vault is private; its values are read at the addresses the records give.
TEST(Dictgen, PrivateMembersByAddressAndType) {
  using VT = rootlite::ValueType;
  TClass* c = Class("sample::Vault");
  sample::Vault v;
  auto at = [&](const char* name) -> const void* {
    TDataMember* d = c->GetDataMember(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? d->GetAddress(&v) : nullptr;
  };
  struct Case {
    const char* name;
    VT type;
    double value;  // read as `type`
  };
  const Case cases[] = {
      {"fMode", VT::kEnum, 1},         {"fTag", VT::kChar, 'v'},         {"fByte", VT::kUChar, 200},
      {"fShort", VT::kShort, -3},      {"fLong", VT::kLong, -40},        {"fULong", VT::kULong, 41},
      {"fLong64", VT::kLong64, 1LL << 40}, {"fFloat", VT::kFloat, 0.5}, {"fGrid", VT::kDouble, 1},
      {"fFlag", VT::kBool, 1},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.name);
    TDataMember* d = c->GetDataMember(e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Property() & TDictionary::kIsPrivate);
    EXPECT_EQ(d->GetValueType(), e.type);
    const void* p = at(e.name);
    ASSERT_NE(p, nullptr);
    double got = 0;
    switch (e.type) {
      case VT::kEnum: got = *static_cast<const int*>(p); break;
      case VT::kChar: got = *static_cast<const char*>(p); break;
      case VT::kUChar: got = *static_cast<const unsigned char*>(p); break;
      case VT::kShort: got = *static_cast<const short*>(p); break;
      case VT::kLong: got = static_cast<double>(*static_cast<const long*>(p)); break;
      case VT::kULong: got = static_cast<double>(*static_cast<const unsigned long*>(p)); break;
      case VT::kLong64: got = static_cast<double>(*static_cast<const long long*>(p)); break;
      case VT::kFloat: got = *static_cast<const float*>(p); break;
      case VT::kDouble: got = *static_cast<const double*>(p); break;
      case VT::kBool: got = *static_cast<const bool*>(p); break;
      default: ADD_FAILURE();
    }
    EXPECT_EQ(got, e.value);
  }
  EXPECT_EQ(static_cast<const double*>(at("fGrid"))[2], 3.0);
  EXPECT_EQ(c->GetDataMember("fGrid")->GetNElements(), 3);
  EXPECT_EQ(c->GetDataMember("fText")->GetValueType(), VT::kCharPtr);
  EXPECT_STREQ(*static_cast<const char* const*>(at("fText")), "vault");
  // a member of a private class type, and a pointer to one
  EXPECT_EQ(c->GetDataMember("fKey")->GetValueType(), VT::kOther);
  EXPECT_EQ(*static_cast<const int*>(at("fKey")), 5);
  EXPECT_EQ(c->GetDataMember("fSpare")->GetValueType(), VT::kPointer);
  EXPECT_EQ(*static_cast<const void* const*>(at("fSpare")), at("fKey"));
  // statics: the variable's own address; a constant has none
  EXPECT_EQ(c->GetDataMember("fgTotal")->GetAddress(nullptr), sample::Vault::Total());
  EXPECT_EQ(c->GetDataMember("kLimit")->GetAddress(nullptr), nullptr);

  // a private member function taking and returning private types
  TMethod* open = c->GetMethodAny("Open");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->Property() & TDictionary::kIsPrivate);
  EXPECT_EQ(open->Record().returnType, VT::kEnum);
  ASSERT_EQ(open->GetNargs(), 3);
  auto arg = [&](int i) { return static_cast<TMethodArg*>(open->GetListOfMethodArgs()->At(i))->Record(); };
  EXPECT_EQ(arg(0).type, VT::kOther);
  EXPECT_EQ(arg(1).type, VT::kCharPtr);
  EXPECT_EQ(arg(2).type, VT::kReference);
  EXPECT_EQ(arg(2).referee, VT::kULong64);
  EXPECT_EQ(arg(0).referee, VT::kVoid);
}

TEST(Dictgen, CreationAndDestructionByName) {
  TClass* c = Class("sample::Widget");
  int made = Tally::constructed, gone = Tally::destroyed;
  void* w = c->New();
  EXPECT_EQ(static_cast<Widget*>(w)->fSize, 3);  // the default constructor
  c->Destructor(w);

  alignas(Widget) unsigned char arena[3 * sizeof(Widget)];
  EXPECT_EQ(c->New(arena), static_cast<void*>(arena));
  c->Destructor(arena, kTRUE);

  void* arr = c->NewArray(4);
  EXPECT_EQ(static_cast<Widget*>(arr)[3].fSize, 3);
  c->DeleteArray(arr);
  void* placed = c->NewArray(3, arena);
  EXPECT_EQ(placed, static_cast<void*>(arena));
  c->DeleteArray(placed, kTRUE);
  EXPECT_EQ(Tally::constructed - made, 9);
  EXPECT_EQ(Tally::destroyed - gone, 9);

  testing_rl::CaptureDiagnostics diag;
  EXPECT_EQ(Class("sample::Needs")->New(), nullptr);
  EXPECT_EQ(Class("sample::Shape")->New(), nullptr);
  EXPECT_EQ(Class("sample::Shape")->NewArray(2), nullptr);
  EXPECT_NE(diag.joined().find("no default constructor"), std::string::npos) << diag.joined();
  c->DeleteArray(arena, kTRUE);  // not an array made at an arena
  EXPECT_NE(diag.joined().find("not an array"), std::string::npos) << diag.joined();
}

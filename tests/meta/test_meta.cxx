// The class table's registration of dictionary records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RDictionary.h"
#include "TClass.h"
#include "TClassTable.h"
#include "TROOT.h"
#include "Testing.h"

using rootlite::ClassRecord;

namespace {

struct Thing {
  int x = 4;
};

ClassRecord MakeRecord(const char* name, const char* header, int line, bool creatable) {
  ClassRecord r{};
  r.name = name;
  r.declFileName = header;
  r.declFileLine = line;
  r.comment = "";
  r.size = sizeof(Thing);
  r.typeInfo = &typeid(Thing);
  r.property = TDictionary::kIsStruct;
  if (creatable) {
    r.newObject = &rootlite::dict::New<Thing>;
    r.newArray = &rootlite::dict::NewArray<Thing>;
  }
  r.deleteObject = &rootlite::dict::Delete<Thing>;
  r.deleteArray = &rootlite::dict::DeleteArray<Thing>;
  r.destruct = &rootlite::dict::Destruct<Thing>;
  return r;
}

}  // namespace

TEST(ClassTable, RegistersAndWithdrawsRecords) {
  int before = TClassTable::Entries();
  ClassRecord rec = MakeRecord("meta::Thing", "Thing.h", 12, true);
  const ClassRecord* recs[] = {&rec};
  {
    rootlite::DictionaryInit init(recs, 1);
    EXPECT_EQ(TClassTable::Entries(), before + 1);
    EXPECT_STREQ(TClassTable::At(before), "meta::Thing");
    EXPECT_EQ(TClassTable::At(before + 1), nullptr);
    EXPECT_EQ(TClassTable::At(-1), nullptr);
    TClass* c = TClass::GetClass("meta::Thing");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(gROOT->GetClass("meta::Thing"), c);  // through the lookup hook of the file layer
    for (const char* spelling : {"meta::Thing*", "const meta::Thing&", " meta::Thing ", "struct meta::Thing"})
      EXPECT_EQ(TClass::GetClass(spelling), c) << spelling;
    EXPECT_EQ(TClass::GetClass(typeid(Thing)), c);
    EXPECT_EQ(TClassTable::GetClass("meta::Thing"), c);
    EXPECT_STREQ(c->GetDeclFileName(), "Thing.h");
    EXPECT_EQ(c->GetDeclFileLine(), 12);
    EXPECT_EQ(c->GetListOfMethods()->GetSize(), 0);
    auto* t = static_cast<Thing*>(c->New());
    EXPECT_EQ(t->x, 4);
    c->Destructor(t);
  }
  EXPECT_EQ(TClassTable::Entries(), before);
  EXPECT_EQ(TClass::GetClass("meta::Thing"), nullptr);
  EXPECT_EQ(gROOT->GetClass("meta::Thing"), nullptr);
  EXPECT_EQ(TClass::GetClass(""), nullptr);
  EXPECT_EQ(TClass::GetClass(nullptr), nullptr);
}

TEST(ClassTable, ALaterRecordOfTheSameNameReplacesTheEarlier) {
  ClassRecord first = MakeRecord("meta::Twice", "first.h", 1, true);
  ClassRecord second = MakeRecord("meta::Twice", "second.h", 2, false);
  const ClassRecord* a[] = {&first};
  const ClassRecord* b[] = {&second};
  testing_rl::CaptureDiagnostics diag;
  auto* one = new rootlite::DictionaryInit(a, 1);
  auto* two = new rootlite::DictionaryInit(b, 1);
  EXPECT_NE(diag.joined().find("Warning in <TClassTable::Add>: class meta::Twice already in TClassTable"),
            std::string::npos)
      << diag.joined();
  EXPECT_STREQ(TClass::GetClass("meta::Twice")->GetDeclFileName(), "second.h");
  EXPECT_FALSE(TClass::GetClass("meta::Twice")->HasDefaultConstructor());
  EXPECT_EQ(TClass::GetClass("meta::Twice")->New(), nullptr);
  EXPECT_NE(diag.joined().find("no default constructor"), std::string::npos);
  delete one;  // its record was replaced: nothing to withdraw
  EXPECT_STREQ(TClass::GetClass("meta::Twice")->GetDeclFileName(), "second.h");
  delete two;
  EXPECT_EQ(TClass::GetClass("meta::Twice"), nullptr);
}

TEST(ClassTable, RecordsWithoutANameAreRefused) {
  ClassRecord bad = MakeRecord("", "x.h", 1, true);
  const ClassRecord* recs[] = {&bad, nullptr};
  int before = TClassTable::Entries();
  testing_rl::CaptureDiagnostics diag;
  EXPECT_FALSE(rootlite::RegisterDictionary(recs, 2));
  EXPECT_EQ(TClassTable::Entries(), before);
  EXPECT_EQ(diag.messages().size(), 2u) << diag.joined();
}

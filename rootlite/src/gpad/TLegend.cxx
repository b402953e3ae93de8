/*
 * Implements a legend as a pave that owns a list of entries. The header has no field of its own:
 * it is the first entry when its option is exactly "h", and GetHeader, SetHeader, GetNRows and
 * SavePrimitive rely on that. Entries refer to drawn objects without owning them, so AddEntry
 * marks the objects and RecursiveRemove passes deletions on. The streamers store the list as an
 * object, and reading moves its entries into the legend's own list.
 */
#include "TLegend.h"

#include <cctype>
#include <cstdio>
#include <ostream>

#include "TCollection.h"
#include "TLegendEntry.h"
#include "TVirtualPad.h"
#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLegend, TPave, 2)

namespace {
rootlite::ClassRegistrar<TLegend> gRegTLegend("TLegend");

TList* OwningList() {
  auto* l = new TList;
  l->SetOwner(kTRUE);
  return l;
}
}  // namespace

TLegend::TLegend() : TAttText(12, 0, 1, 42, 0), fPrimitives(OwningList()) {
  fName = "TPave";
  fBorderSize = 1;
}

TLegend::TLegend(Double_t x1, Double_t y1, Double_t x2, Double_t y2, const char* header, Option_t* option)
    : TPave(x1, y1, x2, y2, 4, option), TAttText(12, 0, 1, 42, 0), fPrimitives(OwningList()) {
  fName = "TPave";
  SetBorderSize(1);  // gStyle's legend border
  SetFillColor(0);
  if (header && *header) SetHeader(header);
}

// Places the legend against the corner (0.9, 0.9): a width of 0.3 and a height of 0.2 give (0.6,
// 0.7) to (0.9, 0.9).
TLegend::TLegend(Double_t w, Double_t h, const char* header, Option_t* option)
    : TLegend(0.9 - w, 0.9 - h, 0.9, 0.9, header, option) {}

// Delete destroys the entries, and only then does the list itself go.
TLegend::~TLegend() {
  if (fPrimitives) fPrimitives->Delete();
  delete fPrimitives;
}

TLegendEntry* TLegend::AddEntry(const TObject* obj, const char* label, Option_t* option) {
  auto* e = new TLegendEntry(obj, label, option);
  fPrimitives->Add(e);
  if (obj) const_cast<TObject*>(obj)->SetBit(kMustCleanup);  // a deleted object leaves the entry
  return e;
}

// Looks the object up in the current pad. A failed lookup is reported, yet the entry is still
// added without an object. An empty label falls back to the name.
TLegendEntry* TLegend::AddEntry(const char* name, const char* label, Option_t* option) {
  TObject* obj = nullptr;
  if (name && *name) {
    if (!gPad)
      Error("AddEntry", "need to create a canvas first");
    else if (!(obj = gPad->GetPrimitive(name)))
      Error("AddEntry", "object with name: %s not found in the pad", name);
  }
  return AddEntry(obj, label && *label ? label : name, option);
}

// The header is an entry too, so it goes with the others.
void TLegend::Clear(Option_t*) { fPrimitives->Delete(); }

void TLegend::Draw(Option_t* option) { TPave::Draw(option); }

const char* TLegend::GetHeader() const {
  if (auto* e = dynamic_cast<TLegendEntry*>(fPrimitives->First()); e && std::string(e->GetOption()) == "h")
    return e->GetLabel();
  return nullptr;
}

// Rounds up to whole rows and gives the header a row of its own: five entries and a header in two
// columns make (5 + 1) / 2 = 3 rows plus 1, so 4.
Int_t TLegend::GetNRows() const {
  Int_t n = fPrimitives->GetSize();
  if (GetHeader()) --n;
  Int_t cols = fNColumns > 0 ? fNColumns : 1;
  return (n + cols - 1) / cols + (GetHeader() ? 1 : 0);
}

// Changes the label of an existing header, so a second call does not add another one. The option
// is matched in either case; "C" centres the header, and leaving it out does not undo an earlier
// centring.
void TLegend::SetHeader(const char* header, Option_t* option) {
  std::string opt = option ? option : "";
  for (char& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto* first = dynamic_cast<TLegendEntry*>(fPrimitives->First());
  TLegendEntry* e = first && std::string(first->GetOption()) == "h" ? first : nullptr;
  if (!e) {
    e = new TLegendEntry(nullptr, header, "h");
    // It has to go first, as GetHeader looks at no other entry.
    fPrimitives->AddFirst(e);
  } else {
    e->SetLabel(header);
  }
  if (opt.find('C') != std::string::npos) e->SetTextAlign(22);
}

void TLegend::SetNColumns(Int_t nColumns) {
  if (nColumns < 1) {
    Warning("SetNColumns", "illegal value nColumns = %d; keeping fNColumns = %d", nColumns, fNColumns);
    return;
  }
  fNColumns = nColumns;
}

// The entries stay in the list; each is only told that the object is going away.
void TLegend::RecursiveRemove(TObject* obj) {
  for (TObject* o : *fPrimitives) o->RecursiveRemove(obj);
}

void TLegend::Print(Option_t* option) const {
  TPave::Print(option);
  for (TObject* o : *fPrimitives) o->Print(option);
}

void TLegend::SavePrimitive(std::ostream& out, Option_t*) {
  out << "   TLegend *leg = new TLegend(" << rootlite::CxxNumber(fX1) << "," << rootlite::CxxNumber(fY1) << ","
      << rootlite::CxxNumber(fX2) << "," << rootlite::CxxNumber(fY2) << ",nullptr," << rootlite::CxxQuote(fOption)
      << ");\n";
  if (fBorderSize != 1) out << "   leg->SetBorderSize(" << fBorderSize << ");\n";
  rootlite::SaveFillAttributes(out, "leg", *this, 0, 1001);
  rootlite::SaveLineAttributes(out, "leg", *this, 1, 1, 1);
  rootlite::SaveTextAttributes(out, "leg", *this, 12, 0, 1, 42, 0);
  if (fNColumns != 1) out << "   leg->SetNColumns(" << fNColumns << ");\n";
  if (fMargin != 0.25f) out << "   leg->SetMargin(" << rootlite::CxxNumber(fMargin) << ");\n";
  if (fEntrySeparation != 0.1f) out << "   leg->SetEntrySeparation(" << rootlite::CxxNumber(fEntrySeparation) << ");\n";
  // Entries are written in list order. The header becomes a SetHeader call, which is why the
  // constructor call above passes nullptr for it.
  for (TObject* o : *fPrimitives) {
    auto* e = dynamic_cast<TLegendEntry*>(o);
    if (!e) continue;
    if (std::string(e->GetOption()) == "h") {
      out << "   leg->SetHeader(" << rootlite::CxxQuote(e->GetLabel()) << (e->GetTextAlign() == 22 ? ",\"C\"" : "")
          << ");\n";
      continue;
    }
    // the entry finds its object by name in the pad the macro drew it into
    TObject* obj = e->GetObject();
    // Each entry gets its own block, so that the macro can declare the variable entry again. The
    // cast on nullptr is needed to choose between the AddEntry overloads for an object and for a
    // name.
    out << "   {\n   TLegendEntry *entry = leg->AddEntry("
        << (obj && *obj->GetName() ? rootlite::CxxQuote(obj->GetName()) : std::string("(TObject*)nullptr")) << ","
        << rootlite::CxxQuote(e->GetLabel()) << "," << rootlite::CxxQuote(e->GetOption()) << ");\n";
    rootlite::SaveLineAttributes(out, "entry", *e, obj ? -1 : 1, obj ? -1 : 1, obj ? -1 : 1);
    rootlite::SaveFillAttributes(out, "entry", *e, obj ? -1 : 0, obj ? -1 : 0);
    rootlite::SaveMarkerAttributes(out, "entry", *e, obj ? -1 : 1, obj ? -1 : 21, obj ? -1 : 1);
    rootlite::SaveTextAttributes(out, "entry", *e, 0, 0, 0, 0, 0);
    out << "   }\n";
  }
  out << "   leg->Draw();\n";
}

void TLegend::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TLegend");
  TPave::ReadStreamer(b);
  ReadAttText(b);
  // Entries held so far are dropped before the stored ones take their place.
  fPrimitives->Delete();
  auto r = rootlite::ReadObjectAny(b);
  if (auto* list = dynamic_cast<TList*>(r.object); list && r.isNew) {
    // The entries move to the legend's own list. The list that was read must give up ownership
    // before it is cleared, or it could delete entries that now belong here.
    for (TObject* o : *list) fPrimitives->Add(o);
    list->SetOwner(kFALSE);
    list->Clear();
    delete list;
  } else if (r.isNew) {
    delete r.object;
  }
  fEntrySeparation = b.ReadF32();
  fMargin = b.ReadF32();
  // Version 1 has no column fields, so the legend keeps its current values for them.
  if (h.version >= 2) {
    fNColumns = b.ReadI32();
    fColumnSeparation = b.ReadF32();
  }
  b.CheckByteCount(h, "TLegend");
}

void TLegend::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TPave::WriteStreamer(b);
  WriteAttText(b);
  rootlite::WriteObjectAny(b, fPrimitives);
  b.WriteF32(fEntrySeparation);
  b.WriteF32(fMargin);
  b.WriteI32(fNColumns);
  b.WriteF32(fColumnSeparation);
  b.SetByteCount(c);
}

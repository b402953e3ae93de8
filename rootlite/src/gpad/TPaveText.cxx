/*
 * A pave that holds a list of texts, lines and boxes. fLines owns its entries, so copying clones
 * them, and clearing, assigning or reading deletes the old ones. Pointers returned by the Add
 * methods and by GetLine are borrowed and end with the entry. Text attributes of 0 on an entry
 * stand for the pave's own. Text numbering skips lines and boxes, both in GetLine and in GetSize.
 */
#include "TPaveText.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "TBox.h"
#include "TCollection.h"
#include "TLatex.h"
#include "TLine.h"
#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TPaveText, TPave, 2)

namespace {
rootlite::ClassRegistrar<TPaveText> gRegTPaveText("TPaveText");

TList* OwningList() {
  auto* l = new TList;
  l->SetOwner(kTRUE);
  return l;
}
}  // namespace

TPaveText::TPaveText() : TAttText(22, 0, 1, 42, 0), fLines(OwningList()) { fName = "TPave"; }

TPaveText::TPaveText(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Option_t* option)
    : TPave(x1, y1, x2, y2, 4, option), TAttText(22, 0, 1, 42, 0), fLines(OwningList()) {}

TPaveText::TPaveText(const TPaveText& other)
    : TPave(other), TAttText(other), fLabel(other.fLabel), fLongest(other.fLongest), fMargin(other.fMargin),
      fLines(OwningList()) {
  // Cloning gives each pave its own entries; sharing the pointers would make both lists delete
  // them.
  for (TObject* o : *other.fLines) fLines->Add(o->Clone());
}

TPaveText& TPaveText::operator=(const TPaveText& other) {
  // Assigning to itself would otherwise delete the entries before they are cloned.
  if (this == &other) return *this;
  TPave::operator=(other);
  TAttText::operator=(other);
  fLabel = other.fLabel;
  fLongest = other.fLongest;
  fMargin = other.fMargin;
  fLines->Delete();
  for (TObject* o : *other.fLines) fLines->Add(o->Clone());
  return *this;
}

TPaveText::~TPaveText() {
  if (fLines) fLines->Delete();
  delete fLines;
}

// Position 0, 0 stands for no explicit place, and SavePrimitive then writes this short form again.
TText* TPaveText::AddText(const char* label) { return AddText(0, 0, label); }

TText* TPaveText::AddText(Double_t x1, Double_t y1, const char* label) {
  // attributes 0: the pave's own apply
  auto* t = new TLatex(x1, y1, label ? label : "");
  t->SetTextAlign(0);
  t->SetTextColor(0);
  t->SetTextFont(0);
  t->SetTextSize(0);
  // Length is counted in bytes, and a null label counts as empty. fLongest only grows here; Clear
  // sets it back to 0.
  Int_t n = static_cast<Int_t>(std::strlen(label ? label : ""));
  if (n > fLongest) fLongest = n;
  fLines->Add(t);
  return t;
}

TLine* TPaveText::AddLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  auto* l = new TLine(x1, y1, x2, y2);
  fLines->Add(l);
  return l;
}

TBox* TPaveText::AddBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  auto* b = new TBox(x1, y1, x2, y2);
  fLines->Add(b);
  return b;
}

void TPaveText::Clear(Option_t*) {
  fLines->Delete();
  fLongest = 0;
}

void TPaveText::Draw(Option_t* option) { TPave::Draw(option); }

TText* TPaveText::GetLine(Int_t number) const {
  Int_t n = 0;
  for (TObject* o : *fLines)
    if (auto* t = dynamic_cast<TText*>(o)) {
      // Only texts are counted, from 0: in a list of text, line, text, number 1 is the last entry.
      // A number out of range gives null.
      if (n == number) return t;
      ++n;
    }
  return nullptr;
}

TText* TPaveText::GetLineWith(const char* text) const {
  // Returns the first text that contains the given string, with case taken into account; a null
  // string matches nothing.
  for (TObject* o : *fLines)
    if (auto* t = dynamic_cast<TText*>(o); t && text && std::strstr(t->GetTitle(), text)) return t;
  return nullptr;
}

Int_t TPaveText::GetSize() const {
  Int_t n = 0;
  for (TObject* o : *fLines)
    if (dynamic_cast<TText*>(o)) ++n;
  return n;
}

void TPaveText::Print(Option_t* option) const {
  TPave::Print(option);
  for (TObject* o : *fLines) o->Print(option);
}

void TPaveText::SavePrimitive(std::ostream& out, Option_t*) {
  // The border size is no argument here because this constructor fixes it at 4; SavePaveAttributes
  // adds any other value.
  out << "   TPaveText *pt = new TPaveText(" << rootlite::CxxNumber(fX1) << "," << rootlite::CxxNumber(fY1) << ","
      << rootlite::CxxNumber(fX2) << "," << rootlite::CxxNumber(fY2) << "," << rootlite::CxxQuote(fOption)
      << ");\n";
  SavePaveAttributes(out, "pt");
  rootlite::SaveTextAttributes(out, "pt", *this, 22, 0, 1, 42, 0);
  if (!fLabel.empty()) out << "   pt->SetLabel(" << rootlite::CxxQuote(fLabel) << ");\n";
  if (fMargin != 0.05f) out << "   pt->SetMargin(" << rootlite::CxxNumber(fMargin) << ");\n";
  for (TObject* o : *fLines) {
    if (auto* t = dynamic_cast<TText*>(o)) {
      bool at = t->GetX() != 0 || t->GetY() != 0;
      // The braces give each entry its own scope, so the variable name can be used again for the
      // next one.
      out << "   {\n   TText *pt_text = pt->AddText(";
      if (at) out << rootlite::CxxNumber(t->GetX()) << "," << rootlite::CxxNumber(t->GetY()) << ",";
      out << rootlite::CxxQuote(t->GetTitle()) << ");\n";
      // The defaults are 0 because AddText sets these attributes to 0, so only values set on the
      // entry itself are written.
      rootlite::SaveTextAttributes(out, "pt_text", *t, 0, 0, 0, 0, 0);
      out << "   }\n";
    } else if (auto* l = dynamic_cast<TLine*>(o)) {
      out << "   {\n   TLine *pt_line = pt->AddLine(" << rootlite::CxxNumber(l->GetX1()) << ","
          << rootlite::CxxNumber(l->GetY1()) << "," << rootlite::CxxNumber(l->GetX2()) << ","
          << rootlite::CxxNumber(l->GetY2()) << ");\n";
      rootlite::SaveLineAttributes(out, "pt_line", *l, 1, 1, 1);
      out << "   }\n";
    } else if (auto* b = dynamic_cast<TBox*>(o)) {
      out << "   {\n   TBox *pt_box = pt->AddBox(" << rootlite::CxxNumber(b->GetX1()) << ","
          << rootlite::CxxNumber(b->GetY1()) << "," << rootlite::CxxNumber(b->GetX2()) << ","
          << rootlite::CxxNumber(b->GetY2()) << ");\n";
      rootlite::SaveFillAttributes(out, "pt_box", *b, 1, 1001);
      rootlite::SaveLineAttributes(out, "pt_box", *b, 1, 1, 1);
      out << "   }\n";
    }
  }
  out << "   pt->Draw();\n";
}

void TPaveText::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TPaveText");
  TPave::ReadStreamer(b);
  ReadAttText(b);
  fLabel = b.ReadTString();
  fLongest = b.ReadI32();
  fMargin = b.ReadF32();
  // Entries from before the read go first, or the new ones would be added to them.
  fLines->Delete();
  auto r = rootlite::ReadObjectAny(b);
  if (auto* list = dynamic_cast<TList*>(r.object); list && r.isNew) {
    // The entries move over to fLines, which keeps its own list object and ownership.
    for (TObject* o : *list) fLines->Add(o);
    // Ownership is switched off before Clear, so that emptying the temporary list does not delete
    // entries fLines now holds.
    list->SetOwner(kFALSE);
    list->Clear();
    delete list;
  } else if (r.isNew) {
    // A new object that is not a list has no other owner here, so it is freed.
    delete r.object;
  }
  b.CheckByteCount(h, "TPaveText");
}

void TPaveText::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TPave::WriteStreamer(b);
  WriteAttText(b);
  b.WriteTString(fLabel);
  b.WriteI32(fLongest);
  b.WriteF32(fMargin);
  rootlite::WriteObjectAny(b, fLines);
  b.SetByteCount(c);
}

/*
 * Models one legend row: a pointer to the object it stands for, a label, an option and its own
 * drawing attributes. SetObject copies the object's line, fill and marker attributes, so later
 * changes to the object show only after another call. fOwnsObject says whether the entry must
 * delete the object; a stream read can set it, and SetObject clears it.
 */
#include "TLegendEntry.h"

#include <cstdio>

#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLegendEntry, TObject, 1)

namespace {
rootlite::ClassRegistrar<TLegendEntry> gRegTLegendEntry("TLegendEntry");
}

TLegendEntry::TLegendEntry() : TAttText(0, 0, 0, 0, 0), TAttLine(1, 1, 1), TAttFill(0, 0), TAttMarker(1, 21, 1) {}

TLegendEntry::TLegendEntry(const TObject* obj, const char* label, Option_t* option)
    : TAttText(0, 0, 0, 0, 0), TAttLine(1, 1, 1), TAttFill(0, 0), TAttMarker(1, 21, 1),
      fOption(option ? option : "") {
  fObject = const_cast<TObject*>(obj);
  // An empty label counts as none, and the object's title is used instead.
  if (label && *label)
    fLabel = label;
  else if (obj)
    fLabel = obj->GetTitle();
  if (obj) SetObject(fObject);
}

TLegendEntry::~TLegendEntry() {
  if (fOwnsObject) delete fObject;
}

void TLegendEntry::SetObject(TObject* obj) {
  // The comparison keeps a repeat call with the same pointer from deleting the object whose
  // attributes are read below.
  if (fOwnsObject && obj != fObject) delete fObject;
  fOwnsObject = false;
  fObject = obj;
  if (!obj) return;
  // the entry shows the object's attributes
  if (auto* a = dynamic_cast<const TAttLine*>(obj)) static_cast<TAttLine&>(*this) = *a;
  if (auto* a = dynamic_cast<const TAttFill*>(obj)) static_cast<TAttFill&>(*this) = *a;
  if (auto* a = dynamic_cast<const TAttMarker*>(obj)) static_cast<TAttMarker&>(*this) = *a;
}

void TLegendEntry::RecursiveRemove(TObject* obj) {
  if (obj == fObject && !fOwnsObject) fObject = nullptr;
}

void TLegendEntry::Print(Option_t*) const {
  std::printf("TLegendEntry: Object %s Label %s Option %s\n", fObject ? fObject->GetName() : "", fLabel.c_str(),
              fOption.c_str());
}

void TLegendEntry::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TLegendEntry");
  ReadTObject(b);
  ReadAttText(b);
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  if (fOwnsObject) delete fObject;
  auto r = rootlite::ReadObjectAny(b);
  fObject = r.object;
  // An object the read reports as new is the entry's to delete; otherwise the pointer is only
  // borrowed.
  fOwnsObject = r.isNew;
  fLabel = b.ReadTString();
  fOption = b.ReadTString();
  b.CheckByteCount(h, "TLegendEntry");
}

void TLegendEntry::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  // The order here must match ReadStreamer field by field.
  WriteTObject(b);
  WriteAttText(b);
  WriteAttLine(b);
  WriteAttFill(b);
  WriteAttMarker(b);
  rootlite::WriteObjectAny(b, fObject);
  b.WriteTString(fLabel);
  b.WriteTString(fOption);
  b.SetByteCount(c);
}

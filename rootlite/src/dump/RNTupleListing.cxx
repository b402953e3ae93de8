/*
 * Recognises keys that hold an RNTuple and prints one as an indented tree: a header with entries
 * and clusters, then a line per field, each parent before its children. A layout that cannot be
 * opened ends the listing, while a field that cannot be read is marked and the walk goes on; both
 * are also reported through Error and make the result false.
 */
#include "RNTupleListing.h"

#include <ostream>

#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "bytes/Buffer.h"
#include "dump/JsonDump.h"
#include "ntuple/NTupleSource.h"

namespace rootlite {

bool IsRNTupleKey(const TKey* key) { return key && dump::IsRNTupleClass(key->GetClassName()); }

bool ListRNTuple(TKey* key, TDirectory* dir, const std::string& indent, std::ostream& out) {
  TFile* file = dir ? dir->GetFile() : nullptr;
  std::unique_ptr<NTupleSource> src;
  try {
    // Thrown inside the try so that a missing directory or file is reported like an unreadable
    // layout; the handler allows for a null file.
    if (!file) ThrowFormat("no file");
    src = std::make_unique<NTupleSource>(file->Impl(), *key);
  } catch (const FormatError& e) {
    out << indent << key->GetClassName() << "  " << key->GetName() << ";" << key->GetCycle() << "  (cannot be read)\n";
    ::Error("ListRNTuple", "%s: cannot read RNTuple %s: %s", file ? file->GetName() : "?", key->GetName(), e.what());
    return false;
  }
  const RNTupleLayout& l = src->Layout();
  out << indent << "RNTuple " << key->GetName() << " \"" << l.Description() << "\": " << l.Entries() << " entries, "
      << l.Clusters().size() << " cluster" << (l.Clusters().size() == 1 ? "" : "s") << "\n";
  bool ok = true;
  auto walk = [&](auto&& self, const FieldReader& f, const std::string& ind) -> void {
    const auto& d = f.Descriptor();
    out << ind << d.name << " (" << (d.type.empty() ? "untyped" : d.type) << ")";
    if (!d.alias.empty()) out << " alias " << d.alias;
    if (d.flags & RNTupleLayout::kProjected) out << " [projected from " << l.Fields()[d.source].name << "]";
    // A field with children is marked only when the error text starts with its own name, so that
    // one broken subfield does not mark the parents above it too.
    if (!f.Error().empty() && (f.Children().empty() || f.Error().find("field " + d.name + " (") == 0)) {
      out << "  [cannot be read]";
      ok = false;
      ::Error("ListRNTuple", "%s: RNTuple %s: %s", file->GetName(), key->GetName(), f.Error().c_str());
    }
    out << "\n";
    for (const auto& c : f.Children()) self(self, *c, ind + "  ");
  };
  for (const auto& f : src->Fields()) walk(walk, *f, indent + "  ");
  return ok;
}

}  // namespace rootlite

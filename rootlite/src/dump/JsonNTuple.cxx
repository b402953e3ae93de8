// RNTuples in the JSON dump: entries, the schema and every field's values.
#include <string>
#include <vector>

#include "TDirectory.h"
#include "TFile.h"
#include "TKey.h"
#include "dump/JsonDump.h"
#include "dump/TypeDecode.h"
#include "ntuple/NTupleSource.h"

namespace rootlite::dump {

namespace {

using json = nlohmann::ordered_json;

// Builds the JSON of one value.
class JsonVisitor : public ValueVisitor {
 public:
  // Hands over the finished value and clears the visitor, so that the next value starts at the
  // root again.
  json Take() {
    json v = std::move(root_);
    Reset();
    return v;
  }
  // Forgets a value left half-built (its reading failed).
  void Reset() {
    root_ = json();
    stack_.clear();
  }
  void Null() override { Put(nullptr); }
  void Bool(bool v) override { Put(v ? 1 : 0); }
  void Signed(int64_t v, bool wide) override {
    // Wide integers become decimal strings, since a reader that keeps JSON numbers as doubles
    // would turn 9007199254740993 into 9007199254740992.
    if (wide) Put(std::to_string(v));
    else Put(v);
  }
  void Unsigned(uint64_t v, bool wide) override {
    if (wide) Put(std::to_string(v));
    else Put(v);
  }
  void Real(double v, bool) override { Put(Number(v)); }
  void String(std::string_view v) override { Put(Text(v)); }
  void BeginList() override { Open(json::array()); }
  void EndList() override { stack_.pop_back(); }
  void BeginRecord() override { Open(json::object()); }
  // One key is enough even for nested records: Slot uses it as soon as the value is placed or
  // opened, before an inner record can replace it.
  void Key(const std::string& name) override { key_ = name; }
  void EndRecord() override { stack_.pop_back(); }

 private:
  // Where the next value goes: the root if nothing is open, a new last element in an open list, or
  // the entry for the latest key in an open record.
  json* Slot() {
    if (stack_.empty()) return &root_;
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(nullptr);
      return &top.back();
    }
    return &top[key_];
  }
  template <typename T>
  void Put(T&& v) {
    *Slot() = std::forward<T>(v);
  }
  void Open(json v) {
    json* s = Slot();
    *s = std::move(v);
    // The stack points into the tree under construction. These pointers stay valid because only
    // the innermost open container grows; its parent gets no new element until the child has been
    // closed and its pointer popped.
    stack_.push_back(s);
  }
  json root_;
  std::vector<json*> stack_;
  std::string key_;
};

// `id` indexes the layout's field table. Below 64 levels the children are left out, which also
// ends a chain of fields that loops.
json Schema(const RNTupleLayout& layout, uint32_t id, int depth = 0) {
  const auto& f = layout.Fields()[id];
  json o;
  o["name"] = Text(f.name);
  o["type"] = Text(f.type);
  if (!f.alias.empty()) o["alias"] = Text(f.alias);
  if (f.flags & RNTupleLayout::kRepetitive) o["repetition"] = f.repetition;
  if (f.flags & RNTupleLayout::kProjected) {
    std::string path;
    // Builds the dotted path of the source field from the inside out: a field "pt" under "muon"
    // gives "muon.pt". A top-level field is its own parent, which ends the loop, and the bound of
    // 64 ends it otherwise.
    for (uint32_t s = f.source, n = 0; n < 64; ++n) {
      const auto& src = layout.Fields()[s];
      path = path.empty() ? src.name : src.name + "." + path;
      if (src.parent == s) break;
      s = src.parent;
    }
    o["projected"] = Text(path);
  }
  json sub = json::array();
  if (depth < 64)
    for (uint32_t c : f.children) sub.push_back(Schema(layout, c, depth + 1));
  o["fields"] = std::move(sub);
  return o;
}

json AnchorJson(const RNTupleLayout::Anchor& a) {
  json o;
  o["fVersionEpoch"] = a.epoch;
  o["fVersionMajor"] = a.major;
  o["fVersionMinor"] = a.minor;
  o["fVersionPatch"] = a.patch;
  o["fSeekHeader"] = a.seekHeader;
  o["fNBytesHeader"] = a.nbytesHeader;
  o["fLenHeader"] = a.lenHeader;
  o["fSeekFooter"] = a.seekFooter;
  o["fNBytesFooter"] = a.nbytesFooter;
  o["fLenFooter"] = a.lenFooter;
  o["fMaxKeySize"] = a.maxKeySize;
  return o;
}

}  // namespace

bool IsRNTupleClass(const std::string& cls) { return cls == "ROOT::RNTuple" || cls == "ROOT::Experimental::RNTuple"; }

bool DescribeRNTuple(TKey* key, TDirectory* dir, const std::string& path, const Options& opt, json& o,
                     std::vector<std::string>& errors) {
  TFile* file = dir->GetFile();
  std::unique_ptr<NTupleSource> src;
  try {
    if (!file) ThrowFormat("no file");
    src = std::make_unique<NTupleSource>(file->Impl(), *key);
  } catch (const FormatError& e) {
    o["error"] = Text(e.what());
    errors.push_back(path + ": cannot read RNTuple: " + e.what());
    return false;
  }
  const RNTupleLayout& layout = src->Layout();
  o["entries"] = layout.Entries();
  json fields = json::array();
  for (uint32_t id : layout.TopFields()) fields.push_back(Schema(layout, id));
  o["fields"] = std::move(fields);
  o["anchor"] = AnchorJson(layout.GetAnchor());
  uint64_t n = layout.Entries();
  // The sign is tested before the cast, as -1 would become a huge unsigned number. With three
  // entries in the tuple, a limit of 10 reads 3, a limit of 0 gives empty lists, and "entries"
  // above still says 3.
  if (opt.entries >= 0 && static_cast<uint64_t>(opt.entries) < n) n = static_cast<uint64_t>(opt.entries);
  json data = json::object(), dataErrors = json::object();
  JsonVisitor v;
  for (const auto& f : src->Fields()) {
    json values = json::array();
    // Each field has its own try block, so one that fails goes to "data_errors" without the values
    // it had already read, and the fields after it are still read.
    try {
      if (!f->Error().empty()) throw FormatError(f->Error());
      uint64_t cluster = 0, index = 0;
      for (uint64_t e = 0; e < n; ++e) {
        src->Locate(e, cluster, index);
        f->Visit(cluster, index, v);
        values.push_back(v.Take());
      }
      data[Text(f->Name())] = std::move(values);
    } catch (const FormatError& e) {
      // A failure inside a list or record leaves containers open, and the next field's values
      // would otherwise be put into them.
      v.Reset();
      dataErrors[Text(f->Name())] = Text(e.what());
      errors.push_back(path + ": cannot read RNTuple field " + f->Name() + ": " + e.what());
    }
  }
  bool ok = dataErrors.empty();
  o["data"] = std::move(data);
  if (!ok) o["data_errors"] = std::move(dataErrors);
  return ok;
}

}  // namespace rootlite::dump

/*
 * Implements the public RNTuple reading classes on top of NTupleSource and its tree of field
 * readers. Open finds the key, builds the source and hands it to the constructor, which copies the
 * schema into a descriptor, then makes the model and the entry index space from it. Reads turn a
 * global index into a cluster and a local index, then go through handles that hold a plain pointer
 * into the reader tree, so a handle must not outlive its reader. Format errors are rethrown as
 * RException on the way out. Show and PrintInfo print the values and the storage layout.
 */
#include "ROOT/RNTupleReader.hxx"

#include <cstdio>
#include <functional>
#include <iomanip>
#include <sstream>

#include "TDirectory.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "bytes/Buffer.h"
#include "ntuple/NTupleSource.h"

namespace ROOT {

namespace {

using rootlite::FieldReader;
using rootlite::FormatError;
using rootlite::RNTupleLayout;

// A handle keeps its reader as an untyped pointer. An empty handle ends here with an exception
// instead of a null dereference.
FieldReader* Reader(void* f) {
  if (!f) throw RException("no such field");
  return static_cast<FieldReader*>(f);
}

// Runs `f`, turning what reading raises into RException.
template <typename F>
auto Guard(F&& f) -> decltype(f()) {
  // Only FormatError is translated; other exceptions pass through unchanged. `f` may also return
  // nothing, as the return type follows it.
  try {
    return f();
  } catch (const FormatError& e) {
    throw RException(e.what());
  }
}

// Prints a value as RNTupleReader::Show does: records over several lines at the top, lists and
// what is inside them on one line.
class ShowVisitor : public rootlite::ValueVisitor {
 public:
  explicit ShowVisitor(std::ostream& out) : out_(out) {}
  void Null() override { Scalar("null"); }
  void Bool(bool v) override { Scalar(v ? "true" : "false"); }
  void Signed(int64_t v, bool) override { Scalar(std::to_string(v)); }
  void Unsigned(uint64_t v, bool) override { Scalar(std::to_string(v)); }
  void Real(double v, bool single) override {
    // A fresh stream gives the default six significant digits whatever the target stream is set
    // to, so a third prints as 0.333333.
    std::ostringstream s;
    if (single) s << static_cast<float>(v);
    else s << v;
    Scalar(s.str());
  }
  void String(std::string_view v) override {
    std::string q = "\"";
    for (char c : v) {
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    Scalar(q + "\"");
  }
  void BeginList() override {
    // The list is itself an item of what encloses it, so its separator and key are written before
    // its own frame is pushed.
    Item();
    out_ << "[";
    frames_.push_back({true, true, 0});
  }
  void EndList() override {
    frames_.pop_back();
    out_ << "]";
  }
  void BeginRecord() override {
    // Read before the push, from the enclosing frame: a record inside a list stays on one line,
    // and so does anything below it. A record that is not inside a list gets a line per field.
    bool inlined = !frames_.empty() && frames_.back().inlined;
    Item();
    out_ << "{";
    frames_.push_back({false, inlined, 0});
  }
  // Held until Item writes it. One string is enough, because a nested record's own key goes out
  // before its fields replace the name.
  void Key(const std::string& name) override { key_ = name; }
  void EndRecord() override {
    Frame f = frames_.back();
    frames_.pop_back();
    // The frame is already popped, so the indent is that of the line the record began on. A record
    // without fields prints as {} with no line break.
    if (!f.inlined && f.count) out_ << "\n" << std::string(2 * frames_.size(), ' ');
    out_ << "}";
  }

 private:
  // `count` is the number of items begun so far and decides whether a separator is due.
  struct Frame {
    bool list, inlined;
    size_t count;
  };
  // Writes what must stand before a value: separator, line break with indent, and key, as the
  // innermost frame asks. A record with a = 1 and b = [1, 2] thus puts a and b on lines of their
  // own, indented by two, while the list's items are joined by ", ". With no frame open it writes
  // nothing.
  void Item() {
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    if (f.count++) out_ << (f.inlined ? ", " : ",");
    if (!f.inlined) out_ << "\n" << std::string(2 * frames_.size(), ' ');
    if (!f.list) out_ << "\"" << key_ << "\": ";
  }
  void Scalar(const std::string& s) {
    Item();
    out_ << s;
  }
  std::ostream& out_;
  std::vector<Frame> frames_;
  std::string key_;
};

ENTupleStructure Structure(uint16_t role) {
  switch (role) {
    case RNTupleLayout::kLeaf: return ENTupleStructure::kLeaf;
    case RNTupleLayout::kCollection: return ENTupleStructure::kCollection;
    case RNTupleLayout::kRecord: return ENTupleStructure::kRecord;
    case RNTupleLayout::kVariant: return ENTupleStructure::kVariant;
    case RNTupleLayout::kStreamer: return ENTupleStructure::kStreamer;
    // An unknown role still gets a descriptor; the reader for such a field carries the error.
    default: return ENTupleStructure::kUnknown;
  }
}

// A line of PrintInfo's box: "* text ... *", 80 characters wide.
std::string BoxLine(const std::string& text) {
  std::string s = "* " + text;
  // The closing star becomes character 80. Longer text is not cut, it just makes its line wider.
  if (s.size() < 79) s.resize(79, ' ');
  return s + "*\n";
}

}  // namespace

// Members are destroyed in reverse order, so the source, which refers to the file, goes before
// ownedFile. That pointer is set only when the reader was opened by path; otherwise the caller
// must keep the file open for as long as the reader lives.
struct RNTupleReader::RImpl {
  std::unique_ptr<TFile> ownedFile;
  std::unique_ptr<rootlite::NTupleSource> source;
  RNTupleDescriptor descriptor;
  std::unique_ptr<RNTupleModel> model;
  Internal::RNTupleIndexSpace entries;
};

// The steps depend on each other: the model takes its field names from the descriptor, and
// GetIndexSpace needs the source and the descriptor's name, so both come after the descriptor is
// filled.
RNTupleReader::RNTupleReader(std::unique_ptr<RImpl> impl) : fImpl(std::move(impl)) {
  const RNTupleLayout& l = fImpl->source->Layout();
  RNTupleDescriptor& d = fImpl->descriptor;
  d.fName = l.Name();
  d.fDescription = l.Description();
  d.fNEntries = l.Entries();
  d.fNPhysicalColumns = l.Columns().size();
  d.fNClusters = l.Clusters().size();
  d.fNClusterGroups = l.ClusterGroups();
  // The field zero, parent of the top-level fields, is not stored in the layout. It gets the first
  // id past the real ones: with 5 fields, ids 0 to 4 are taken and the field zero is 5.
  DescriptorId_t zero = l.Fields().size();
  for (size_t i = 0; i < l.Fields().size(); ++i) {
    const auto& f = l.Fields()[i];
    RFieldDescriptor fd;
    fd.fId = i;
    // In the layout a top-level field names itself as its parent. Turning that into the field zero
    // lets a climb through the parents come to an end.
    fd.fParentId = f.parent == i ? zero : f.parent;
    if (f.flags & RNTupleLayout::kProjected) fd.fProjectionSourceId = f.source;
    fd.fFieldVersion = f.fieldVersion;
    fd.fTypeVersion = f.typeVersion;
    fd.fFieldName = f.name;
    fd.fFieldDescription = f.description;
    fd.fTypeName = f.type;
    fd.fTypeAlias = f.alias;
    fd.fNRepetitions = f.repetition;
    fd.fStructure = Structure(f.role);
    fd.fLinkIds.assign(f.children.begin(), f.children.end());
    fd.fColumnIds.assign(f.columns.begin(), f.columns.end());
    d.fFields.push_back(std::move(fd));
  }
  fImpl->model.reset(new RNTupleModel(this));
  fImpl->entries = GetIndexSpace("");
}

RNTupleReader::~RNTupleReader() = default;

// Looks for the key in a directory that stays the caller's. A missing directory, a missing key,
// another class or a damaged RNTuple each raise RException with the name asked for.
std::unique_ptr<RNTupleReader> RNTupleReader::Open(std::string_view ntupleName, TDirectory* directory) {
  std::string name(ntupleName);
  if (!directory) throw RException("no directory to read RNTuple " + name + " from");
  TDirectory* dir = directory;
  std::string leaf = name;
  // Splits at the last slash: "a/b/nt" is looked up as "nt" in directory "a/b", and a name without
  // a slash in `directory` itself.
  if (auto slash = name.rfind('/'); slash != std::string::npos) {
    dir = directory->GetDirectory(name.substr(0, slash).c_str());
    leaf = name.substr(slash + 1);
    if (!dir) throw RException("no directory " + name.substr(0, slash) + " for RNTuple " + name);
  }
  auto* df = dynamic_cast<TDirectoryFile*>(dir);
  // Only a TDirectoryFile has keys to search; with any other directory the key stays null and is
  // reported as not found.
  TKey* key = df ? df->GetKey(leaf.c_str()) : nullptr;
  TFile* file = dir->GetFile();
  if (!key || !file) throw RException("no RNTuple named '" + name + "' in " + directory->GetName());
  std::string cls = key->GetClassName();
  // The experimental class name is let through here, and NTupleSource then judges by the format
  // version in the anchor, which gives a clearer message for pre-release data.
  if (cls != "ROOT::RNTuple" && cls != "ROOT::Experimental::RNTuple")
    throw RException("'" + name + "' in " + directory->GetName() + " is a " + cls + ", not an RNTuple");
  auto impl = std::make_unique<RImpl>();
  try {
    impl->source = std::make_unique<rootlite::NTupleSource>(file->Impl(), *key);
  } catch (const FormatError& e) {
    throw RException(std::string(file->GetName()) + ": RNTuple " + name + ": " + e.what());
  }
  return std::unique_ptr<RNTupleReader>(new RNTupleReader(std::move(impl)));
}

std::unique_ptr<RNTupleReader> RNTupleReader::Open(std::string_view ntupleName, std::string_view storage) {
  std::string path(storage);
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
  if (!file || file->IsZombie()) throw RException("cannot open file " + path);
  auto reader = Open(ntupleName, file.get());
  // Ownership moves only after the reader exists. If the inner Open throws, the local pointer
  // still closes the file.
  reader->fImpl->ownedFile = std::move(file);
  return reader;
}

NTupleSize_t RNTupleReader::GetNEntries() const { return fImpl->source->Entries(); }
const RNTupleModel& RNTupleReader::GetModel() const { return *fImpl->model; }
const RNTupleDescriptor& RNTupleReader::GetDescriptor() const { return fImpl->descriptor; }

namespace {

// The fields on the path `fieldName` from the top, in order.
std::vector<FieldReader*> Resolve(const rootlite::NTupleSource& source, std::string_view fieldName,
                                  const std::string& ntupleName) {
  // Unlike NTupleSource::Find, this keeps each field passed on the way, so callers can check what
  // encloses the last one: "a.b" gives a, then b. An empty name or an empty part matches only a
  // field with an empty name, and otherwise throws.
  std::vector<FieldReader*> chain;
  const auto* level = &source.Fields();
  std::string_view rest = fieldName;
  while (true) {
    size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    FieldReader* next = nullptr;
    for (const auto& f : *level)
      if (f->Name() == part) next = f.get();
    if (!next) throw RException("no field named '" + std::string(fieldName) + "' in RNTuple " + ntupleName);
    chain.push_back(next);
    if (dot == std::string_view::npos) return chain;
    level = &next->Children();
    rest = rest.substr(dot + 1);
  }
}

}  // namespace

// Checks the enclosing fields but not the last one. Without `nested` only records may enclose it,
// because their members share the index of the entry. With `nested` collections and arrays are
// allowed too, and the caller must then use the index space of that field.
Internal::RFieldHandle RNTupleReader::GetField(std::string_view fieldName, bool nested) const {
  std::vector<FieldReader*> chain = Resolve(*fImpl->source, fieldName, fImpl->descriptor.GetName());
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    FieldReader::Kind k = chain[i]->GetKind();
    // the values of a variant's alternatives are not numbered by any index of the RNTuple's
    if (k == FieldReader::Kind::kVariant || (!nested && k != FieldReader::Kind::kRecord))
      throw RException("field '" + std::string(fieldName) + "' lies inside " + chain[i]->Name() + ", which is " +
                       (k == FieldReader::Kind::kVariant ? "a variant" : "not a record") + ": read it through its parent");
  }
  // Reports the reason kept at construction now, rather than at the first read.
  if (!chain.back()->Error().empty()) throw RException(chain.back()->Error());
  return Internal::RFieldHandle(chain.back());
}

// Numbers the values of a field across clusters by following how many there are at each level of
// the path. Take clusters of 2 and 3 entries and a member of a vector's items: if the last offsets
// in the clusters are 5 and 4, the counts become 5 and 4 and the starts 0, 5 and 9. An empty name
// gives the entries themselves.
Internal::RNTupleIndexSpace RNTupleReader::GetIndexSpace(std::string_view fieldName) const {
  const auto& clusters = fImpl->source->Layout().Clusters();
  std::vector<FieldReader*> chain;
  if (!fieldName.empty()) chain = Resolve(*fImpl->source, fieldName, fImpl->descriptor.GetName());
  // the number of values of each field on the path in each cluster, from the entries down
  std::vector<NTupleSize_t> counts;
  bool entries = true;
  for (const auto& c : clusters) counts.push_back(c.entries);
  // The last field is left out, as the space numbers that field's own values and not the items
  // inside it.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    FieldReader& f = *chain[i];
    switch (f.GetKind()) {
      case FieldReader::Kind::kRecord:
      case FieldReader::Kind::kWrapper: break;
      case FieldReader::Kind::kArray:
        // Each array value holds a fixed number of items, so 10 arrays of 3 make 30 values.
        for (auto& n : counts) n *= f.Repetition();
        entries = false;
        break;
      case FieldReader::Kind::kCollection:
      case FieldReader::Kind::kOptional:
        for (size_t k = 0; k < counts.size(); ++k) {
          // An empty cluster has no last offset to read, and counts[k] - 1 would wrap to a huge
          // index.
          if (counts[k] == 0) continue;
          uint64_t first = 0, size = 0;
          Guard([&] { f.ReadRange(k, counts[k] - 1, first, size); });
          // Offsets accumulate within a cluster, so the end of its last collection is the number
          // of items in all of them. One read per cluster is enough.
          counts[k] = first + size;
        }
        entries = false;
        break;
      default: throw RException("field '" + std::string(fieldName) + "' lies inside " + f.Name() + ": read it through its parent");
    }
  }
  // One element longer than the clusters: cluster k covers starts[k] up to, but not including,
  // starts[k + 1], and the last element is the total.
  std::vector<NTupleSize_t> starts{0};
  for (NTupleSize_t n : counts) starts.push_back(starts.back() + n);
  // Still true when only records and wrappers were passed, which keep the numbering of the
  // entries. The space is then the one for entries and carries the RNTuple's name.
  if (entries) return Internal::RNTupleIndexSpace(fImpl->descriptor.GetName(), std::move(starts), true);
  return Internal::RNTupleIndexSpace(std::string(fieldName), std::move(starts));
}

RNTupleCollectionView RNTupleReader::GetCollectionView(std::string_view fieldName) {
  // Passing true lets the collection lie inside another one. The index space below then numbers
  // the collections, not their items.
  Internal::RFieldHandle h = GetField(fieldName, true);
  auto kind = h.GetKind();
  if (kind != Internal::RFieldHandle::EKind::kCollection && kind != Internal::RFieldHandle::EKind::kOptional)
    throw RException("field " + std::string(fieldName) + " of type " + h.GetTypeName() + " is not a collection");
  return RNTupleCollectionView(this, std::string(fieldName), h, GetIndexSpace(fieldName));
}

void RNTupleReader::LoadEntry(NTupleSize_t index, REntry& entry) {
  RNTupleLocalIndex at = fImpl->entries.Locate(index);
  // All bindings are read at the same place, so the entry is located once. If one read throws, the
  // values bound before it have already been replaced.
  for (auto& b : entry.fBindings) b.fRead(b.fField, at, b.fValue.get());
}

void RNTupleReader::Show(NTupleSize_t index, std::ostream& output) {
  RNTupleLocalIndex at = fImpl->entries.Locate(index);
  // The text is built aside and written at the end, so a read that fails half-way leaves nothing
  // on `output`.
  std::ostringstream text;
  ShowVisitor v(text);
  // The RNTuple has no field that stands for the whole entry, so the outer record is opened by
  // hand around the top-level fields.
  v.BeginRecord();
  for (const auto& f : fImpl->source->Fields()) {
    v.Key(f->Name());
    Guard([&] { f->Visit(at.GetClusterId(), at.GetIndexInCluster(), v); });
  }
  v.EndRecord();
  output << text.str() << "\n";
}

// Prints either a boxed field list or the storage details, which are summed from the page lists in
// the layout. No page is read for it.
void RNTupleReader::PrintInfo(ENTupleInfo what, std::ostream& output) const {
  const RNTupleDescriptor& d = fImpl->descriptor;
  const RNTupleLayout& l = fImpl->source->Layout();
  std::string frame(80, '*');
  if (what == ENTupleInfo::kSummary) {
    std::string title = " NTUPLE ";
    // 36 stars, the 8 characters of the title and 36 more stars make up the 80 of the frame.
    output << std::string(36, '*') << title << std::string(80 - 36 - title.size(), '*') << "\n";
    output << BoxLine("N-Tuple : " + d.GetName());
    output << BoxLine("Entries : " + std::to_string(d.GetNEntries()));
    output << frame << "\n";
    // A std::function, because the lambda has to call itself, which it could not do through an
    // `auto` variable.
    std::function<void(const std::vector<uint32_t>&, const std::string&, int)> walk =
        [&](const std::vector<uint32_t>& ids, const std::string& prefix, int depth) {
          int n = 0;
          for (uint32_t id : ids) {
            // Numbers count from 1 at each level: the first child of the second top-level field is
            // "2.1", and its label is indented by two.
            std::string ord = prefix + std::to_string(++n);
            const auto& f = l.Fields()[id];
            std::string label = std::string(2 * depth, ' ') + "Field " + ord;
            // Lines up the colons as long as the label fits in 18 characters; deeper fields push
            // theirs to the right.
            if (label.size() < 18) label.resize(18, ' ');
            output << BoxLine(label + ": " + f.name + " (" + f.type + ")");
            walk(f.children, ord + ".", depth + 1);
          }
        };
    walk(l.TopFields(), "", 0);
    output << frame << "\n";
    return;
  }
  // storage details, as RNTupleDescriptor::PrintInfo prints them (ROOT 6.36)
  struct ClusterInfo {
    uint64_t pages = 0, onStorage = 0, inMemory = 0;
  };
  struct ColumnInfo {
    std::string field;
    uint16_t representation = 0;
    uint32_t index = 0, id = 0;
    uint16_t type = 0;
    uint64_t elements = 0, pages = 0, onStorage = 0, elementSize = 0;
  };
  std::vector<ClusterInfo> clusters(l.Clusters().size());
  std::vector<ColumnInfo> columns;
  uint64_t onStorage = 0, inMemory = 0, pages = 0, aliases = 0;
  // Stays -1 until a column range that is present is met. The first such range sets the value
  // printed for the whole RNTuple.
  int compression = -1;
  for (const auto& f : l.Fields())
    if (f.flags & RNTupleLayout::kProjected) aliases += f.columns.size();
  for (size_t c = 0; c < l.Columns().size(); ++c) {
    const auto& col = l.Columns()[c];
    ColumnInfo info;
    info.field = d.GetQualifiedFieldName(col.field);
    info.representation = col.representation;
    info.id = static_cast<uint32_t>(c);
    info.type = col.type;
    info.elementSize = rootlite::ColumnReader::MemorySize(col.type);
    // Gives the column's position among those of its own field and representation. For a string
    // with columns 4 and 5, column 4 gets 0 and column 5 gets 1.
    for (uint32_t other : l.Fields()[col.field].columns) {
      if (other == c) break;
      if (l.Columns()[other].representation == col.representation) ++info.index;
    }
    for (size_t k = 0; k < l.Clusters().size(); ++k) {
      const auto& range = l.Clusters()[k].columns[c];
      // A suppressed range belongs to a representation the cluster does not use, so it adds
      // neither elements nor pages.
      if (range.suppressed) continue;
      info.elements += range.elements;
      if (compression == -1 && range.present) compression = static_cast<int>(range.compression);
      for (const auto& p : range.pages) {
        // The stored size is the page's extent in the file; the memory size assumes the default
        // type in memory. A page of 1000 Real16 elements counts as 4000 bytes, since they are read
        // as float.
        uint64_t stored = static_cast<uint64_t>(p.at.end - p.at.first), memory = p.elements * info.elementSize;
        onStorage += stored;
        inMemory += memory;
        clusters[k].onStorage += stored;
        clusters[k].inMemory += memory;
        ++clusters[k].pages;
        info.onStorage += stored;
        ++info.pages;
        ++pages;
      }
    }
    columns.push_back(std::move(info));
  }
  // Divides as floating point, so an RNTuple without pages prints inf or nan here where an integer
  // division by zero would be undefined.
  auto ratio = [](uint64_t a, uint64_t b) { return static_cast<float>(a) / static_cast<float>(b); };
  const auto& a = l.GetAnchor();
  // std::fixed and setprecision stay set on the caller's stream, so its flags and precision are
  // kept here and put back at the end.
  std::ios::fmtflags flags = output.flags();
  std::streamsize precision = output.precision();
  output << "============================================================\n";
  output << "NTUPLE:      " << d.GetName() << "\n";
  output << "Compression: " << compression << "\n";
  output << "------------------------------------------------------------\n";
  output << "  # Entries:        " << d.GetNEntries() << "\n";
  output << "  # Fields:         " << d.GetNFields() + 1 << "\n";  // with the field zero
  output << "  # Columns:        " << d.GetNPhysicalColumns() << "\n";
  output << "  # Alias Columns:  " << aliases << "\n";
  output << "  # Pages:          " << pages << "\n";
  output << "  # Clusters:       " << d.GetNClusters() << "\n";
  output << "  Size on storage:  " << onStorage << " B\n";
  output << "  Compression rate: " << std::fixed << std::setprecision(2) << ratio(inMemory, onStorage) << "\n";
  output << "  Header size:      " << a.nbytesHeader << " B\n";
  output << "  Footer size:      " << a.nbytesFooter << " B\n";
  output << "  Metadata / data:  " << std::setprecision(3) << ratio(a.nbytesHeader + a.nbytesFooter, onStorage) << "\n";
  output << "------------------------------------------------------------\n";
  output << "CLUSTER DETAILS\n";
  output << "------------------------------------------------------------\n";
  for (size_t k = 0; k < clusters.size(); ++k) {
    const auto& cl = l.Clusters()[k];
    // The range includes its last entry: 50 entries from 100 on print as 100..149.
    output << "  # " << std::setw(5) << k << "   Entry range:     [" << cl.firstEntry << ".."
           << cl.firstEntry + cl.entries - 1 << "]  --  " << cl.entries << "\n";
    output << "            # Pages:         " << clusters[k].pages << "\n";
    output << "            Size on storage: " << clusters[k].onStorage << " B\n";
    output << "            Compression:     " << std::setprecision(2) << ratio(clusters[k].inMemory, clusters[k].onStorage)
           << "\n";
  }
  output << "------------------------------------------------------------\n";
  output << "COLUMN DETAILS\n";
  output << "------------------------------------------------------------\n";
  // Orders by full field name, then representation, then position. After this a column's place in
  // the vector no longer equals its id, which is why the loop below goes through col.id.
  std::stable_sort(columns.begin(), columns.end(), [](const ColumnInfo& x, const ColumnInfo& y) {
    if (x.field != y.field) return x.field < y.field;
    if (x.representation != y.representation) return x.representation < y.representation;
    return x.index < y.index;
  });
  for (const auto& col : columns) {
    std::string nameAndType = "  " + col.field + " [#" + std::to_string(col.index);
    // Only a representation after the first is marked, so column 0 of the second one shows as [#0
    // / R.1].
    if (col.representation > 0) nameAndType += " / R." + std::to_string(col.representation);
    nameAndType += "]  --  " + std::string(rootlite::ColumnReader::TypeName(col.type));
    std::string id = "{id:" + std::to_string(col.id) + "}";
    // Right-aligns the id to end at character 60: after 25 characters of name and type it gets a
    // width of 35. If the name takes up the whole line, the id follows directly.
    int width = 60 - static_cast<int>(nameAndType.size());
    output << nameAndType << std::setw(width > 0 ? width : 0) << id << "\n";
    const std::string& description = l.Fields()[l.Columns()[col.id].field].description;
    if (!description.empty()) output << "    Description:         " << description << "\n";
    output << "    # Elements:          " << col.elements << "\n";
    output << "    # Pages:             " << col.pages << "\n";
    // A column without pages prints 0 for both averages; the others are rounded down by integer
    // division.
    output << "    Avg elements / page: " << (col.pages ? col.elements / col.pages : 0) << "\n";
    output << "    Avg page size:       " << (col.pages ? col.onStorage / col.pages : 0) << " B\n";
    output << "    Size on storage:     " << col.onStorage << " B\n";
    output << "    Compression:         " << std::setprecision(2) << ratio(col.elementSize * col.elements, col.onStorage)
           << "\n";
    output << "............................................................\n";
  }
  output.flags(flags);
  output.precision(precision);
}

// Runs while the reader is still being constructed, so it may use only the descriptor, which is
// complete by then. The reader pointer is kept for later lookups of fields, so the model must not
// outlive the reader.
RNTupleModel::RNTupleModel(const RNTupleReader* reader) : fReader(reader) {
  const auto& d = reader->GetDescriptor();
  for (const RFieldDescriptor* f : d.GetTopLevelFields()) fFieldNames.push_back(f->GetFieldName());
  fDefaultEntry.reset(new REntry(this));
}

const std::vector<std::string>& REntry::GetFieldNames() const { return fModel->fFieldNames; }

Internal::RFieldHandle REntry::FindField(std::string_view name) const { return fModel->fReader->GetField(name); }

const RFieldDescriptor& RNTupleDescriptor::GetFieldDescriptor(DescriptorId_t fieldId) const {
  // Ids are positions in fFields, as the reader's constructor assigned them in order. The field
  // zero has an id but no element, so asking for it throws too.
  if (fieldId >= fFields.size()) throw RException("no field of id " + std::to_string(fieldId));
  return fFields[fieldId];
}

// The pointers lead into fFields and hold only while that vector is neither changed nor destroyed.
std::vector<const RFieldDescriptor*> RNTupleDescriptor::GetTopLevelFields() const {
  std::vector<const RFieldDescriptor*> out;
  for (const auto& f : fFields)
    if (f.GetParentId() == GetFieldZeroId()) out.push_back(&f);
  return out;
}

// Looks at direct children of `parentId` only and compares plain names, so a dotted path has to be
// followed one call per part.
DescriptorId_t RNTupleDescriptor::FindFieldId(std::string_view fieldName, DescriptorId_t parentId) const {
  for (const auto& f : fFields)
    if (f.GetParentId() == parentId && f.GetFieldName() == fieldName) return f.GetId();
  return kInvalidDescriptorId;
}

std::string RNTupleDescriptor::GetQualifiedFieldName(DescriptorId_t fieldId) const {
  std::string name;
  // Climbs from the field to the top and puts each name in front: "x", then "rec.x". The id of the
  // field zero equals the size of fFields and ends the loop. The count in `n` ends it as well
  // should the parents form a circle. An id out of range gives an empty name.
  for (size_t n = 0; fieldId < fFields.size() && n <= fFields.size(); ++n) {
    const auto& f = fFields[fieldId];
    name = name.empty() ? f.GetFieldName() : f.GetFieldName() + "." + name;
    fieldId = f.GetParentId();
  }
  return name;
}

namespace Internal {

// Folds the reader's two enums into one, so each scalar type has a kind of its own. A reader that
// failed to classify its field comes out as kUnsupported.
RFieldHandle::EKind RFieldHandle::GetKind() const {
  const FieldReader* f = Reader(fField);
  using K = FieldReader::Kind;
  using S = FieldReader::Scalar;
  switch (f->GetKind()) {
    case K::kScalar:
      switch (f->GetScalar()) {
        case S::kBool: return EKind::kBool;
        case S::kChar: return EKind::kChar;
        case S::kByte: return EKind::kByte;
        case S::kInt8: return EKind::kInt8;
        case S::kUInt8: return EKind::kUInt8;
        case S::kInt16: return EKind::kInt16;
        case S::kUInt16: return EKind::kUInt16;
        case S::kInt32: return EKind::kInt32;
        case S::kUInt32: return EKind::kUInt32;
        case S::kInt64: return EKind::kInt64;
        case S::kUInt64: return EKind::kUInt64;
        case S::kFloat: return EKind::kFloat;
        case S::kDouble: return EKind::kDouble;
      }
      break;
    case K::kString: return EKind::kString;
    case K::kCollection: return EKind::kCollection;
    case K::kOptional: return EKind::kOptional;
    case K::kArray: return EKind::kArray;
    case K::kBitset: return EKind::kBitset;
    case K::kRecord: return EKind::kRecord;
    case K::kVariant: return EKind::kVariant;
    case K::kWrapper: return EKind::kWrapper;
    case K::kCardinality: return EKind::kCardinality;
    case K::kUnsupported: break;
  }
  return EKind::kUnsupported;
}

// The references returned here and below point into the reader tree or its layout, and are valid
// only while the RNTupleReader exists.
const std::string& RFieldHandle::GetFieldName() const { return Reader(fField)->Name(); }
const std::string& RFieldHandle::GetTypeName() const { return Reader(fField)->Type(); }
std::size_t RFieldHandle::GetNSubfields() const { return Reader(fField)->Children().size(); }
// The index is checked, since a handle beyond the children would carry a wild pointer. The
// subfield's own error is not looked at; GetError tells it.
RFieldHandle RFieldHandle::GetSubfield(std::size_t i) const {
  const auto& c = Reader(fField)->Children();
  if (i >= c.size()) throw RException("field " + GetFieldName() + " has no subfield " + std::to_string(i));
  return RFieldHandle(c[i].get());
}
std::uint64_t RFieldHandle::GetRepetition() const { return Reader(fField)->Repetition(); }
const std::string& RFieldHandle::GetError() const { return Reader(fField)->Error(); }

std::int64_t RFieldHandle::ReadSigned(RNTupleLocalIndex at) const {
  return Guard([&] { return Reader(fField)->ReadSigned(at.GetClusterId(), at.GetIndexInCluster()); });
}
std::uint64_t RFieldHandle::ReadUnsigned(RNTupleLocalIndex at) const {
  return Guard([&] { return Reader(fField)->ReadUnsigned(at.GetClusterId(), at.GetIndexInCluster()); });
}
double RFieldHandle::ReadReal(RNTupleLocalIndex at) const {
  return Guard([&] { return Reader(fField)->ReadReal(at.GetClusterId(), at.GetIndexInCluster()); });
}
void RFieldHandle::ReadString(RNTupleLocalIndex at, std::string& out) const {
  Guard([&] { Reader(fField)->ReadString(at.GetClusterId(), at.GetIndexInCluster(), out); });
}
// Items lie in the same cluster as their collection, so `first` combines the cluster of `at` with
// the offset read. If the read throws, both outputs keep their old values.
void RFieldHandle::ReadRange(RNTupleLocalIndex at, RNTupleLocalIndex& first, std::uint64_t& size) const {
  Guard([&] {
    uint64_t f = 0;
    Reader(fField)->ReadRange(at.GetClusterId(), at.GetIndexInCluster(), f, size);
    first = RNTupleLocalIndex(at.GetClusterId(), f);
  });
}
std::uint32_t RFieldHandle::ReadVariant(RNTupleLocalIndex at, RNTupleLocalIndex& item) const {
  return Guard([&] {
    uint64_t i = 0;
    uint32_t tag = Reader(fField)->ReadVariant(at.GetClusterId(), at.GetIndexInCluster(), i);
    // The item index counts within the alternative that the tag names, in the same cluster. It
    // must be used with subfield tag - 1, and not at all when the tag is 0.
    item = RNTupleLocalIndex(at.GetClusterId(), i);
    return tag;
  });
}
bool RFieldHandle::ReadBit(RNTupleLocalIndex at) const {
  return Guard([&] { return Reader(fField)->ReadBit(at.GetClusterId(), at.GetIndexInCluster()); });
}

}  // namespace Internal

}  // namespace ROOT

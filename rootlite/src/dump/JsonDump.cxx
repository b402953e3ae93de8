/*
 * Turns the keys of a ROOT file into a flat JSON array, one object per key, with directories
 * followed recursively. DumpObject picks the route by class: an RNTuple description, a histogram
 * read from its members, plain fields decoded from the key's record, or a full read of the object.
 * Trees go to TreeDumper, which lists the branches and then decodes each branch entry by entry
 * into a column. Failures are collected as texts in a shared `errors` list, so a bad branch or key
 * does not stop the rest, and the boolean results report keys that could not be read.
 */
#include "JsonDump.h"

#include <cstring>
#include <functional>
#include <map>

#include "TBranchElement.h"
#include "TBranchObject.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TLeafObject.h"
#include "TTree.h"
#include "ObjectDecoder.h"
#include "TypeDecode.h"
#include "io/FileImpl.h"
#include "objects/ObjectIO.h"
#include "objects/PackedReal.h"
#include "objects/StreamerInfo.h"

namespace rootlite::dump {

namespace {

using json = nlohmann::ordered_json;

// The type letter is the same for signed and unsigned leaves, so the sign is asked separately. 0
// means that the letter has no basic type here.
int LeafCode(const TLeaf* l) {
  switch (l->TypeLetter()) {
    case 'B': return l->IsUnsigned() ? kUChar : kChar;
    case 'S': return l->IsUnsigned() ? kUShort : kShort;
    case 'I': return l->IsUnsigned() ? kUInt : kInt;
    case 'L': return l->IsUnsigned() ? kULong64 : kLong64;
    case 'F': return kFloat;
    case 'D': return kDouble;
    case 'O': return kBool;
    default: return 0;
  }
}

// Borrows the tree, the file and the error list, which must all outlive it. Decoding methods throw
// FormatError through ThrowFormat on data that does not fit; Describe catches it per branch.
class TreeDumper {
 public:
  TreeDumper(TTree* tree, TFile* file, long long maxEntries, std::vector<std::string>& errors)
      : tree_(tree), file_(file), max_(maxEntries), errors_(errors) {}

  json Describe() {
    json o;
    o["entries"] = tree_->GetEntries();
    o["branches"] = Branches(*tree_->GetListOfBranches());
    json data = json::object();
    // branches of the same name (members of different objects) are kept apart: the k-th one
    // in tree order is "name#k", as JSROOT names them
    std::map<std::string, int> seen;
    std::function<void(TObjArray*)> walk = [&](TObjArray* bs) {
      for (TObject* x : *bs) {
        auto* b = static_cast<TBranch*>(x);
        if (HasColumn(b)) {
          std::string key = Text(b->GetName());
          // The first branch of a name keeps it plain: three branches called "fX" get the keys
          // "fX", "fX#2" and "fX#3".
          if (int k = ++seen[key]; k > 1) key += "#" + std::to_string(k);
          try {
            data[key] = Column(b);
          } catch (const FormatError& e) {
            std::string msg = std::string("branch ") + b->GetName() + ": " + e.what();
            errors_.push_back(Text(msg));
            // The error object replaces the whole column. Values decoded before the failure are
            // lost with Column's local array, so a column is either complete or an error.
            data[key] = json::object({{"error", Text(msg)}});
          }
        }
        // Sub-branches are visited even when the branch itself has no column, as is usual for a
        // split object.
        walk(b->GetListOfBranches());
      }
    };
    walk(tree_->GetListOfBranches());
    o["data"] = data;
    return o;
  }

 private:
  // Finds the description of the member that the branch holds, in the class version recorded by
  // the branch. It is null when that version is not described or the ID is negative or out of
  // range, so callers have to cope without it. The pointer refers to the file's own list and is
  // not to be deleted.
  const StreamerElement* Element(const TBranchElement* be) {
    const StreamerInfo* info = file_->Impl().FindStreamerInfo(be->GetClassName(), be->GetClassVersion());
    if (!info || be->GetID() < 0 || be->GetID() >= static_cast<int>(info->elements.size())) return nullptr;
    return &info->elements[be->GetID()];
  }

  std::string LeafType(TLeaf* l) {
    auto* le = dynamic_cast<TLeafElement*>(l);
    if (!le) return l->GetTypeName();
    auto* be = dynamic_cast<TBranchElement*>(l->GetBranch());
    if (!be) return "";
    int st = be->GetStreamerType();
    if (be->GetType() == 3 || be->GetType() == 4) return "Int_t";  // the element count of a split collection
    if (be->GetID() >= 0) {
      // Streamer types add 20 to the basic code for a fixed array and 40 for a counted one. So 28
      // and 48 both reduce to 8, "Double_t"; the array shape is reported separately by the leaf's
      // "len" and "count".
      int base = st;
      if (st > 40 && st < 60) base = st - 40;
      else if (st > 20 && st < 40) base = st - 20;
      if (base > 0 && base < 20) {
        static const char* names[20] = {"",       "Char_t",  "Short_t", "Int_t",   "Long_t",
                                        "Float_t", "Int_t",   "char*",   "Double_t", "Double32_t",
                                        "Char_t",  "UChar_t", "UShort_t", "UInt_t", "ULong_t",
                                        "UInt_t",  "Long64_t", "ULong64_t", "Bool_t", "Float16_t"};
        return names[base];
      }
      if (st == kTString) return "TString";
      // Reached for members that are not basic, such as objects and STL collections; without a
      // description the branch's class name serves instead.
      if (const StreamerElement* e = Element(be)) return e->typeName;
    }
    return be->GetClassName();
  }

  // Recurses through the sub-branches, so the JSON nests like the tree, unlike "data", where the
  // columns of all levels are in one flat object.
  json Branches(TObjArray& bs) {
    json arr = json::array();
    for (TObject* x : bs) {
      auto* b = static_cast<TBranch*>(x);
      json o;
      o["name"] = Text(b->GetName());
      o["class"] = Text(b->ClassName());
      if (auto* be = dynamic_cast<TBranchElement*>(b)) o["classname"] = Text(be->GetClassName());
      if (auto* bo = dynamic_cast<TBranchObject*>(b)) o["classname"] = Text(bo->GetClassName());
      json leaves = json::array();
      for (TObject* lo : *b->GetListOfLeaves()) {
        auto* l = static_cast<TLeaf*>(lo);
        leaves.push_back({{"name", Text(l->GetName())},
                          {"type", Text(LeafType(l))},
                          {"len", l->GetLenStatic()},
                          {"count", l->GetLeafCount() ? json(Text(l->GetLeafCount()->GetName())) : json(nullptr)}});
      }
      o["leaves"] = leaves;
      o["branches"] = Branches(*b->GetListOfBranches());
      arr.push_back(o);
    }
    return arr;
  }

  bool HasColumn(TBranch* b) {
    if (b->GetListOfLeaves()->GetEntriesFast() == 0) return false;
    auto* be = dynamic_cast<TBranchElement*>(b);
    // Of the element branches with sub-branches, just the masters of split collections (types 3
    // and 4) have data of their own, namely the element count. For other split objects the data
    // lie in the sub-branches.
    if (be && b->GetListOfBranches()->GetEntriesFast() > 0) return be->GetType() == 3 || be->GetType() == 4;
    if (dynamic_cast<TBranchObject*>(b) && b->GetListOfBranches()->GetEntriesFast() > 0) return false;
    return true;
  }

  Long64_t NEntries(TBranch* b) {
    // A branch may hold fewer entries than the tree, so the smaller number counts. A negative max_
    // means no limit, and 0 gives empty columns.
    Long64_t n = std::min<Long64_t>(tree_->GetEntries(), b->GetEntries());
    if (max_ >= 0) n = std::min<Long64_t>(n, max_);
    return n;
  }

  // value of a scalar count leaf for `entry`
  long long CountOf(TLeaf* count, Long64_t entry) {
    TBranch* cb = count->GetBranch();
    EntryBytes e;
    if (!cb->LoadEntryBytes(entry, e)) ThrowFormat("count leaf %s has no entry %lld", count->GetName(), entry);
    RBuffer r(e.data, e.size);
    // The count leaf need not be the first in its branch, so reading starts at its offset within
    // the entry.
    r.SetPos(static_cast<size_t>(count->GetOffset()));
    json v = Basic(r, LeafCode(count) ? LeafCode(count) : kInt);
    // The integer may arrive as JSON text instead of a number, so both forms are accepted.
    return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<long long>();
  }

  json Column(TBranch* b) {
    json col = json::array();
    Long64_t n = NEntries(b);
    auto* be = dynamic_cast<TBranchElement*>(b);
    auto* bo = dynamic_cast<TBranchObject*>(b);
    for (Long64_t i = 0; i < n; ++i) {
      EntryBytes e;
      // Position i in the column stands for entry i, so a missing entry fails the column; skipping
      // it would shift the later values.
      if (!b->LoadEntryBytes(i, e)) ThrowFormat("entry %lld is missing", i);
      RBuffer r(e.data, e.size);
      col.push_back(be ? ElementValue(be, r, e, i) : bo ? ObjectValue(bo, e, i) : LeafValues(b, r, e, i));
    }
    return col;
  }

  // Reads the leaves in order, as they lie one after another in the entry. A single leaf gives its
  // bare value, and several give an object keyed by leaf name.
  json LeafValues(TBranch* b, RBuffer& r, const EntryBytes& e, Long64_t entry) {
    auto* leaves = b->GetListOfLeaves();
    Int_t nl = leaves->GetEntriesFast();
    json obj = json::object();
    json single;
    // Integer scalars already read from this entry. With leaves n and x[n], n = 3 is found here
    // when x is reached, and CountOf is needed just for counts kept in another branch.
    std::map<const TLeaf*, long long> local;
    for (Int_t k = 0; k < nl; ++k) {
      auto* l = static_cast<TLeaf*>(leaves->At(k));
      json v;
      if (dynamic_cast<TLeafC*>(l)) {
        v = Text(r.ReadTStringView());
      } else {
        int code = LeafCode(l);
        size_t size = BasicSize(code);
        // Double32_t and Float16_t leaves: packed as their title's range spec says
        bool isPacked = l->PackedSize() > 0;
        PackedReal packed = PackedReal::FromSpec(isPacked ? l->GetTitle() : "", l->GetDataType() == kFloat16_t);
        if (isPacked) size = packed.Size();
        auto one = [&]() -> json { return isPacked ? Number(packed.Read(r)) : Basic(r, code); };
        // Must precede the division by `size` below.
        if (!size) ThrowFormat("leaf %s has an unknown type", l->GetName());
        size_t count;
        if (l->GetLeafCount()) {
          if (nl == 1) {
            // A lone counted leaf fills the entry, so its bytes give the length: 12 bytes of
            // 4-byte floats are 3 values. The count branch need not be read.
            count = r.remaining() / size;
          } else {
            auto it = local.find(l->GetLeafCount());
            long long c = it != local.end() ? it->second : CountOf(l->GetLeafCount(), entry);
            if (c < 0) ThrowFormat("negative count for leaf %s", l->GetName());
            // The static length covers the fixed dimensions: x[n][2] with n = 3 has 3 * 2 = 6
            // values, shown as one flat list.
            count = static_cast<size_t>(c) * static_cast<size_t>(l->GetLenStatic());
          }
        } else {
          count = static_cast<size_t>(l->GetLenStatic());
        }
        // A counted leaf gives a list even when it holds one value, so its shape does not change
        // from entry to entry.
        bool array = l->GetLeafCount() || l->GetLenStatic() > 1;
        if (array) {
          v = json::array();
          for (size_t j = 0; j < count; ++j) v.push_back(one());
        } else {
          v = one();
          if (v.is_number_integer()) local[l] = v.get<long long>();
        }
      }
      if (nl == 1) return v;
      obj[Text(l->GetName())] = v;
    }
    (void)e;
    return obj;
  }

  // A fixed-size array member of basic type `code`: nested lists, one level per
  // dimension of `el` (flat when the description is missing).
  json FixedArray(RBuffer& r, int code, const StreamerElement* el, int len, const PackedReal* packed = nullptr) {
    std::vector<int> dims;
    if (el && el->arrayDim > 1 && el->arrayDim <= 5) {
      long long total = 1;
      for (int d = 0; d < el->arrayDim; ++d) {
        dims.push_back(el->maxIndex[d]);
        total *= el->maxIndex[d] > 0 ? el->maxIndex[d] : 0;
      }
      // The dimensions are used if their product equals `len`; otherwise the values come out as
      // one flat list. A dimension of zero or less makes the product 0, so it also ends up flat
      // for a non-empty array.
      if (total != len) dims.clear();
    }
    if (dims.empty()) dims.push_back(len);
    // Level d builds dims[d] items and the innermost level reads the values, so the last index
    // runs fastest. Dimensions {2,3} turn six values into [[a,b,c],[d,e,f]].
    std::function<json(size_t)> level = [&](size_t d) {
      json v = json::array();
      for (int k = 0; k < dims[d]; ++k)
        v.push_back(d + 1 < dims.size() ? level(d + 1) : packed ? Number(packed->Read(r)) : Basic(r, code));
      return v;
    };
    return level(0);
  }

  // Number of elements that the split collection `count` (type 3 or 4) holds in `entry`.
  long long CollectionSize(TBranch* count, Long64_t entry) {
    EntryBytes e;
    if (!count->LoadEntryBytes(entry, e)) ThrowFormat("collection %s has no entry %lld", count->GetName(), entry);
    RBuffer r(e.data, e.size);
    // The master branch of a split collection stores its size as a 32-bit integer at the start of
    // the entry.
    int32_t n = r.ReadI32();
    if (n < 0) ThrowFormat("collection %s declares %d elements in entry %lld", count->GetName(), n, entry);
    return n;
  }

  // The per-element values of the count member `count` (a sibling member branch) in `entry`.
  std::vector<long long> ElementCounts(TBranchElement* count, Long64_t entry, long long n) {
    EntryBytes e;
    if (!count->LoadEntryBytes(entry, e)) ThrowFormat("count member %s has no entry %lld", count->GetName(), entry);
    RBuffer r(e.data, e.size);
    int st = count->GetStreamerType();
    // The count must be a plain basic member, one value per element; array and object types start
    // at 20 and are refused.
    if (st <= 0 || st >= 20) ThrowFormat("count member %s has type %d", count->GetName(), st);
    std::vector<long long> out;
    for (long long j = 0; j < n; ++j) {
      json v = Basic(r, st);
      long long c = v.is_string() ? std::stoll(v.get<std::string>()) : v.get<long long>();
      if (c < 0) ThrowFormat("count member %s is %lld in entry %lld", count->GetName(), c, entry);
      out.push_back(c);
    }
    return out;
  }

  // The branch of the member that counts `be`'s arrays (`T* x; //[n]`): ROOT
  // records it as the second count branch, or it is the sibling named after the count.
  TBranchElement* CountMember(TBranchElement* be, const StreamerElement* el) {
    if (be->GetBranchCount2()) return be->GetBranchCount2();
    if (el && !el->countName.empty()) {
      std::string name = be->GetName();
      // The search for the dot starts at the bracket, so dots inside the brackets do not count.
      // For "tracks.fX[fN]" with count name "fN" the prefix is "tracks." and the sibling
      // "tracks.fN"; a name without a dot gives "fN" alone.
      size_t dot = name.rfind('.', name.find('['));
      std::string sibling = (dot == std::string::npos ? std::string() : name.substr(0, dot + 1)) + el->countName;
      TObjArray* siblings = be->GetParentBranch() ? be->GetParentBranch()->GetListOfBranches() : tree_->GetListOfBranches();
      for (TObject* o : *siblings)
        if (sibling == o->GetName())
          if (auto* c = dynamic_cast<TBranchElement*>(o)) return c;
    }
    ThrowFormat("member %s has no count branch", be->GetName());
  }

  // A member branch of a split TClonesArray or STL collection: the member of
  // every element of the entry's collection, in element order (ROOT writes the
  // member of all elements one after another).
  json CollectionMember(TBranchElement* be, RBuffer& r, Long64_t entry) {
    // The element count comes from the collection's master branch and not from this branch's
    // bytes. The streamer type then selects the layout, and at the end the bytes must be used up
    // exactly.
    TBranchElement* coll = be->GetCollectionBranch();
    if (!coll) ThrowFormat("member %s of a split collection has no collection branch", be->GetName());
    long long n = CollectionSize(coll, entry);
    int st = be->GetStreamerType();
    const StreamerElement* el = Element(be);
    json a = json::array();
    // Stops a damaged count before it drives the loops below. The STL types are left to the
    // decoder's own reading.
    if (n > static_cast<long long>(r.remaining()) && st != kSTL && st != kSTLstring)
      ThrowFormat("collection of %lld elements in %zu bytes", n, r.remaining());
    // Strips the array offset to get the element's basic code, so plain members, fixed arrays and
    // counted arrays share the packing and size lookup: 49 gives 9, Double32_t.
    int base = st > kOffsetP && st < kObject ? st - kOffsetP : st > kOffsetL && st < kOffsetP ? st - kOffsetL : st;
    bool isPacked = base == kDouble32 || base == kFloat16;
    // A packed real takes its range and bit count from the member's description when there is one,
    // and otherwise the default packing of its type.
    PackedReal packing = el ? PackedReal::OfElement(*el) : PackedReal(base == kFloat16);
    const PackedReal* packed = isPacked ? &packing : nullptr;
    size_t size = isPacked ? packing.Size() : BasicSize(base);
    if (st > 0 && st < 20) {
      if (!size) ThrowFormat("member type %d cannot be shown", st);
      for (long long j = 0; j < n; ++j) a.push_back(packed ? Number(packed->Read(r)) : Basic(r, st));
    } else if (st > 20 && st < 40) {
      int len = el ? el->arrayLength : 0;
      if (len <= 0) ThrowFormat("member %s has no array length", be->GetName());
      if (!size) ThrowFormat("member type %d cannot be shown", st);
      // Compares numbers of values: 4 elements of 3 floats need 12, so at least 48 bytes must be
      // left. The product is formed in 64 bits, where an int length times a 32-bit count fits.
      if (static_cast<unsigned long long>(n) * len > r.remaining() / size)
        ThrowFormat("collection of %lld arrays of %d in %zu bytes", n, len, r.remaining());
      for (long long j = 0; j < n; ++j) a.push_back(FixedArray(r, st - 20, el, len, packed));
    } else if (st > 40 && st < 60) {
      if (!size) ThrowFormat("member type %d cannot be shown", st);
      // Each element has its own length, held in a sibling branch, so all of them are fetched
      // before this branch's bytes are read.
      std::vector<long long> counts = ElementCounts(CountMember(be, el), entry, n);
      for (long long j = 0; j < n; ++j) {
        json v = json::array();
        if (r.ReadU8()) {  // 0: no array
          // Checked for each element against what is left after the earlier ones, before any of
          // its values is read.
          if (static_cast<unsigned long long>(counts[j]) > r.remaining() / size)
            ThrowFormat("element %lld declares %lld values, more than its bytes hold", j, counts[j]);
          for (long long k = 0; k < counts[j]; ++k) v.push_back(packed ? Number(packed->Read(r)) : Basic(r, st - 40));
        }
        a.push_back(std::move(v));
      }
    } else if (st == kTString) {
      for (long long j = 0; j < n; ++j) a.push_back(Text(r.ReadTStringView()));
    } else if (st == kSTL || st == kSTLstring) {
      if (!el) ThrowFormat("no description of member %d of class %s", be->GetID(), be->GetClassName());
      a = decoder_.CollectionColumn(r, el->typeName, n);
    } else if (el && (st == kStreamLoop || st == kOffsetL + kStreamLoop)) {
      // T* x; //[n] of objects: one header for the member of all elements, then
      // each element's n objects, each with its own header
      std::string cls = el->typeName;
      while (!cls.empty() && (cls.back() == '*' || cls.back() == ' ')) cls.pop_back();
      if (el->typeName.find("**") != std::string::npos)
        ThrowFormat("member %s: arrays of pointers in a split collection cannot be shown", be->GetName());
      std::vector<long long> counts = ElementCounts(CountMember(be, el), entry, n);
      // An entry with no elements may have no bytes at all, in which case there is no version
      // header to read either.
      if (n == 0 && r.remaining() == 0) return a;
      auto h = r.ReadVersion(el->name.c_str());
      try {
        for (long long j = 0; j < n; ++j) {
          if (static_cast<unsigned long long>(counts[j]) > r.remaining())
            ThrowFormat("element %lld declares %lld objects, more than its bytes hold", j, counts[j]);
          json v = json::array();
          for (long long k = 0; k < counts[j]; ++k) v.push_back(decoder_.Value(r, cls));
          a.push_back(std::move(v));
        }
      } catch (const FormatError& e) {
        // A class described without any members explains why decoding its objects failed, so the
        // message says that. In other cases the original error is passed on.
        const StreamerInfo* info = decoder_.Find(cls);
        if (info && info->elements.empty())
          ThrowFormat("class %s is described without members, yet its objects hold data: they are streamed by code "
                      "of its own (%s)", cls.c_str(), e.what());
        throw;
      }
      // One header covers the objects of all elements, so its byte count can be checked just after
      // the last of them.
      r.CheckByteCount(h, el->name.c_str());
    } else if (el && st >= kObject) {
      // objects, pointers, strings: the member of each element as in a whole object
      for (long long j = 0; j < n; ++j) a.push_back(decoder_.Member(r, *el, json::object()));
    } else {
      ThrowFormat("member type %d of a split collection cannot be shown", st);
    }
    // Leftover bytes mean that the layout was not what the description said, so the values read so
    // far are rejected too.
    if (r.remaining() != 0)
      ThrowFormat("entry %lld: %zu bytes left after the %lld elements", entry, r.remaining(), n);
    return a;
  }

  // One entry of a TBranchObject: the object as its class streams it, after its
  // class name (one byte n, n characters and a zero) when the leaf is virtual.
  json ObjectValue(TBranchObject* bo, const EntryBytes& e, Long64_t entry) {
    // The buffer begins at the start of the basket and ends with this entry, because references
    // inside the object count positions from the basket and not from the entry.
    RBuffer r(e.basket, e.offset + e.size);
    r.SetPos(e.offset);
    decoder_.Reset();
    auto* leaf = dynamic_cast<TLeafObject*>(bo->GetListOfLeaves()->At(0));
    std::string cls = bo->GetClassName();
    if (leaf && leaf->IsVirtual()) {
      size_t n = r.ReadU8();
      // The extra 1 is the terminating zero. This check has to come first, as it keeps p[n] below
      // within the entry.
      if (n + 1 > r.remaining())
        ThrowFormat("entry %lld: class name of %zu characters, but %zu bytes are left", entry, n, r.remaining());
      const char* p = reinterpret_cast<const char*>(r.data() + r.pos());
      // The name must end exactly at its stated length, with no zero inside. "TNamed" is stored as
      // the byte 6, six characters and a zero, 8 bytes together.
      if (p[n] != 0 || std::memchr(p, 0, n))
        ThrowFormat("entry %lld: class name of %zu characters is not terminated there", entry, n);
      // The stored class replaces the branch's declared one, so an object of a derived class is
      // decoded as what it is.
      cls.assign(p, n);
      r.SetPos(r.pos() + n + 1);
    }
    json v = decoder_.Object(r, cls);
    if (r.remaining() != 0) ThrowFormat("entry %lld: %zu bytes left after the %s object", entry, r.remaining(), cls.c_str());
    return v;
  }

  // One entry of a TBranchElement. Its bytes lie in the basket buffer, whose
  // positions object references count from.
  json ElementValue(TBranchElement* be, RBuffer&, const EntryBytes& e, Long64_t entry) {
    RBuffer r(e.basket, e.offset + e.size);
    r.SetPos(e.offset);
    decoder_.Reset();
    // HasColumn lets an element branch with sub-branches through just for types 3 and 4, so what
    // remains here is the size of a split collection.
    if (be->GetListOfBranches()->GetEntriesFast() > 0) return Basic(r, kInt);  // collection size
    // Types 31 and 41 are members of a split TClonesArray and of a split STL collection.
    if (be->GetType() == 31 || be->GetType() == 41) return CollectionMember(be, r, entry);
    // A negative ID means that the branch holds a whole object and not a member, so its class name
    // decides the decoding.
    if (be->GetID() < 0) return decoder_.Value(r, be->GetClassName());
    int st = be->GetStreamerType();
    const StreamerElement* el = Element(be);
    int base = st > kOffsetP && st < kObject ? st - kOffsetP : st > kOffsetL && st < kOffsetP ? st - kOffsetL : st;
    bool isPacked = base == kDouble32 || base == kFloat16;
    PackedReal packing = el ? PackedReal::OfElement(*el) : PackedReal(base == kFloat16);
    const PackedReal* packed = isPacked ? &packing : nullptr;
    auto one = [&](int code) -> json { return packed ? Number(packed->Read(r)) : Basic(r, code); };
    // A char* has a code in the basic range but no fixed size, so it is left for the decoder at
    // the end.
    if (st > 0 && st < kOffsetL && st != kCharStar) return one(st);
    if (st > kOffsetL && st < kOffsetP && base == kChar && el) return decoder_.Member(r, *el, json::object());  // text
    if (st > kOffsetL && st < kObject) {
      size_t size = packed ? packed->Size() : BasicSize(base);
      if (!size) ThrowFormat("member type %d cannot be shown", st);
      // Nested lists are used when the described length accounts for every byte left; otherwise
      // the values are read flat below.
      if (st < kOffsetP && el && el->arrayDim > 1 && static_cast<size_t>(el->arrayLength) * size == r.remaining())
        return FixedArray(r, base, el, el->arrayLength, packed);
      json a = json::array();
      if (st > kOffsetP && r.remaining() > 0) r.ReadU8();  // "data follow" flag
      while (r.remaining() >= size) a.push_back(one(base));
      return a;
    }
    if (st == kTString) return Text(r.ReadTStringView());
    // Everything from here on is decoded from the member's description and cannot be read without
    // it.
    if (!el) ThrowFormat("no description of member %d of class %s", be->GetID(), be->GetClassName());
    return decoder_.Member(r, *el, json::object());
  }

  TTree* tree_;
  TFile* file_;
  // Its initializer uses file_, so it has to stay declared after that member, since members are
  // initialized in declaration order.
  ObjectDecoder decoder_{file_->Impl().StreamerInfos()};
  long long max_;
  std::vector<std::string>& errors_;
};

}  // namespace

// Appends at least one object to `out` for the key, also when reading fails, so the key still
// shows up in the result. False means that the key, or one below it, could not be read.
bool DumpObject(TKey* key, TDirectory* dir, const std::string& path, const Options& opt, json& out,
                std::vector<std::string>& errors, const ObjectHook& extra) {
  json o;
  o["path"] = Text(path);
  o["class"] = Text(key->GetClassName());
  o["name"] = Text(key->GetName());
  o["title"] = Text(key->GetTitle());
  o["cycle"] = key->GetCycle();
  std::string cls = key->GetClassName();
  if (key->IsFolder()) {
    // The directory's object is added before its contents, so a parent precedes its children in
    // the flat array.
    out.push_back(o);
    // Naming the cycle selects this very key: "run;2" gives cycle 2 even when a newer "run"
    // exists.
    TObject* obj = dir->Get((std::string(key->GetName()) + ";" + std::to_string(key->GetCycle())).c_str());
    auto* sub = dynamic_cast<TDirectoryFile*>(obj);
    if (!sub) {
      errors.push_back("cannot read directory " + path);
      return false;
    }
    return DumpDirectory(sub, path + "/", opt, out, errors, extra);
  }
  // Decodes the members straight from the key's record without creating the object. The record
  // begins with the key's own header, which GetKeylen skips.
  auto fields = [&]() {
    std::vector<uint8_t> rec;
    TFile* f = dir->GetFile();
    if (!f || !key->ReadRecord(rec)) return false;
    RBuffer b(rec.data(), rec.size());
    b.SetPos(static_cast<size_t>(key->GetKeylen()));
    o["fields"] = DecodeFields(b, f->Impl(), cls);
    return true;
  };
  if (IsRNTupleClass(cls)) {
    bool ok = DescribeRNTuple(key, dir, path, opt, o, errors);
    out.push_back(o);
    return ok;
  }
  if (!IsRegisteredClass(cls)) {
    // a histogram of a class this library does not model: described from its members
    if (TFile* f = dir->GetFile(); f && InheritsFromTH1(f->Impl(), cls)) {
      std::string why;
      if (DescribeHistogramRecord(key, f->Impl(), o, why)) {
        out.push_back(o);
        return true;
      }
      errors.push_back(path + ": cannot read histogram of class " + cls + ": " + why);
      // The members are still shown when the histogram could not be described; the key counts as
      // failed either way, so this result is not used.
      fields();
      out.push_back(o);
      return false;
    }
    // a class this library does not model: its simple members, from the file's descriptions
    bool ok = fields();
    if (!ok) errors.push_back(path + ": cannot read an object of class " + cls);
    out.push_back(o);
    return ok;
  }
  TObject* obj = key->ReadObj();
  if (!obj) {
    o["error"] = "cannot read " + cls;
    errors.push_back(path + ": cannot read an object of class " + cls);
    out.push_back(o);
    return false;
  }
  if (!dynamic_cast<TTree*>(obj) && !obj->InheritsFrom("TH1")) fields();
  // A tree read from a key attaches itself to its directory, which then owns it. An object not
  // found there belongs to this function and is deleted at the end, after the dump has finished
  // with it.
  bool owned = !dir->FindObject(obj);
  if (auto* t = dynamic_cast<TTree*>(obj)) {
    TreeDumper d(t, dir->GetFile(), opt.entries, errors);
    json body = d.Describe();
    // Puts the tree's entries, branches and data at the same level as the key's path, class and
    // name.
    for (auto& [k, v] : body.items()) o[k] = v;
  } else if (extra) {
    extra(obj, o);
  }
  if (owned) delete obj;
  out.push_back(o);
  // Branches of a tree that could not be decoded are recorded in `errors` and in their columns,
  // yet the key itself counts as read.
  return true;
}

bool DumpDirectory(TDirectoryFile* dir, const std::string& prefix, const Options& opt, json& out,
                   std::vector<std::string>& errors, const ObjectHook& extra) {
  bool ok = true;
  // The key pointers are copied first, so the iteration does not run over the directory's own list
  // while objects are being read from it.
  std::vector<TKey*> keys;
  for (TObject* k : *dir->GetListOfKeys()) keys.push_back(static_cast<TKey*>(k));
  // DumpObject stands before `&& ok` on purpose: the other way round, the first failure would
  // short-circuit the expression and the remaining keys would be skipped.
  for (TKey* k : keys) ok = DumpObject(k, dir, prefix + k->GetName(), opt, out, errors, extra) && ok;
  return ok;
}

}  // namespace rootlite::dump

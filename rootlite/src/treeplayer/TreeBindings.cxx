/*
 * Binds the names in an expression to branches of a tree, its friends or a chain, and keeps one
 * slot (pointer and count) per name for the evaluator to read values from. BindName finds and
 * classifies a branch and hands out a slot number; CollectBranches then works out which branches
 * must be read for it. For an entry, Prepare positions the trees and must come before Read, which
 * fetches just the branches of a Plan, while Load does both steps for every binding. Stamps shared
 * by Read and Load keep a branch from being read twice for one entry. When a chain moves to
 * another tree, Rebind looks the names up again but keeps the slot numbers.
 */
#include "treeplayer/TreeBindings.h"

#include <algorithm>
#include <cstring>

#include "TBranch.h"
#include "TBranchElement.h"
#include "TBranchObject.h"
#include "TChain.h"
#include "TError.h"
#include "TFile.h"
#include "TFriendElement.h"
#include "TLeaf.h"
#include "TList.h"
#include "TTree.h"

namespace rootlite {

namespace {

using expr::ValueType;

// Slots with nothing to show point here instead of at null. Sixteen bytes cover one value of the
// widest type, 8 bytes, so a slot of length 1 on it reads as a single zero.
const uint64_t kZero[2] = {0, 0};

// A basic streamer type code: the value type and its size; false for the others.
bool StreamerValueType(int code, ValueType& t, int& size) {
  // Takes plain codes: an array code from 21 to 39 must have its 20 removed first, as Classify
  // does. On false, t and size are left as they were.
  switch (code) {
    case 1: t = ValueType::kI8; size = 1; return true;
    case 2: t = ValueType::kI16; size = 2; return true;
    case 3: case 6: t = ValueType::kI32; size = 4; return true;
    case 4: case 16: t = ValueType::kI64; size = 8; return true;
    case 5: t = ValueType::kF32; size = 4; return true;
    case 8: t = ValueType::kF64; size = 8; return true;
    case 11: t = ValueType::kU8; size = 1; return true;
    case 12: t = ValueType::kU16; size = 2; return true;
    case 13: case 15: t = ValueType::kU32; size = 4; return true;
    case 14: case 17: t = ValueType::kU64; size = 8; return true;
    case 18: t = ValueType::kBool; size = 1; return true;
    default: return false;
  }
}

// The signed type codes also consult the leaf's unsigned flag, because a leaf can report kInt_t
// and still hold unsigned values. On false, t and size are untouched.
bool LeafValueType(const TLeaf* l, ValueType& t, int& size) {
  switch (l->GetDataType()) {
    case kChar_t: t = l->IsUnsigned() ? ValueType::kU8 : ValueType::kI8; size = 1; return true;
    case kUChar_t: t = ValueType::kU8; size = 1; return true;
    case kShort_t: t = l->IsUnsigned() ? ValueType::kU16 : ValueType::kI16; size = 2; return true;
    case kUShort_t: t = ValueType::kU16; size = 2; return true;
    case kInt_t: t = l->IsUnsigned() ? ValueType::kU32 : ValueType::kI32; size = 4; return true;
    case kUInt_t: t = ValueType::kU32; size = 4; return true;
    case kLong_t: case kLong64_t: t = l->IsUnsigned() ? ValueType::kU64 : ValueType::kI64; size = 8; return true;
    case kULong_t: case kULong64_t: t = ValueType::kU64; size = 8; return true;
    case kFloat_t: case kFloat16_t: t = ValueType::kF32; size = 4; return true;
    case kDouble_t: case kDouble32_t: t = ValueType::kF64; size = 8; return true;
    case kBool_t: t = ValueType::kBool; size = 1; return true;
    default: return false;
  }
}

// The element type of a vector class name ("vector<double>"); false for others.
bool VectorValueType(std::string cls, ValueType& t, int& size) {
  // Spaces go first so that two-word types match the table: "std::vector<unsigned int>" becomes
  // "vector<unsignedint>", 19 characters, and substr(7, 11) gives "unsignedint".
  cls.erase(std::remove(cls.begin(), cls.end(), ' '), cls.end());
  if (cls.compare(0, 5, "std::") == 0) cls.erase(0, 5);
  // The prefix test comes first, so back() is not called on an empty string.
  if (cls.compare(0, 7, "vector<") != 0 || cls.back() != '>') return false;
  std::string e = cls.substr(7, cls.size() - 8);
  struct M {
    const char* n;
    ValueType t;
    int s;
  } map[] = {{"double", ValueType::kF64, 8},        {"Double_t", ValueType::kF64, 8},
             {"Double32_t", ValueType::kF64, 8},    {"float", ValueType::kF32, 4},
             {"Float_t", ValueType::kF32, 4},        {"int", ValueType::kI32, 4},
             {"Int_t", ValueType::kI32, 4},          {"unsignedint", ValueType::kU32, 4},
             {"UInt_t", ValueType::kU32, 4},         {"short", ValueType::kI16, 2},
             {"Short_t", ValueType::kI16, 2},        {"unsignedshort", ValueType::kU16, 2},
             {"UShort_t", ValueType::kU16, 2},       {"char", ValueType::kI8, 1},
             {"Char_t", ValueType::kI8, 1},          {"unsignedchar", ValueType::kU8, 1},
             {"UChar_t", ValueType::kU8, 1},         {"long", ValueType::kI64, 8},
             {"Long_t", ValueType::kI64, 8},         {"longlong", ValueType::kI64, 8},
             {"Long64_t", ValueType::kI64, 8},       {"unsignedlong", ValueType::kU64, 8},
             {"ULong_t", ValueType::kU64, 8},        {"unsignedlonglong", ValueType::kU64, 8},
             {"ULong64_t", ValueType::kU64, 8}};
  for (const M& m : map)
    if (e == m.n) {
      t = m.t;
      size = m.s;
      return true;
    }
  // Nested vectors, classes and bool end here, since their element names are not in the table.
  return false;
}

template <class T>
expr::Slot SlotOf(const void* obj) {
  // The cast is unchecked, so T must be the vector's real element type. The slot points into the
  // vector's own storage and goes stale when the vector reallocates or is destroyed.
  auto* v = static_cast<const std::vector<T>*>(obj);
  return {v->empty() ? static_cast<const void*>(kZero) : static_cast<const void*>(v->data()),
          static_cast<int64_t>(v->size())};
}

// Picks the C++ vector type for an element type found by VectorValueType. That table has no bool
// entry, and a std::vector<bool> is packed and has no data() to point at, so kBool yields an empty
// slot.
expr::Slot VectorSlot(ValueType t, const void* obj) {
  switch (t) {
    case ValueType::kF64: return SlotOf<double>(obj);
    case ValueType::kF32: return SlotOf<float>(obj);
    case ValueType::kI8: return SlotOf<signed char>(obj);
    case ValueType::kU8: return SlotOf<unsigned char>(obj);
    case ValueType::kI16: return SlotOf<short>(obj);
    case ValueType::kU16: return SlotOf<unsigned short>(obj);
    case ValueType::kI32: return SlotOf<int>(obj);
    case ValueType::kU32: return SlotOf<unsigned int>(obj);
    case ValueType::kI64: return SlotOf<long long>(obj);
    case ValueType::kU64: return SlotOf<unsigned long long>(obj);
    case ValueType::kBool: break;
  }
  return {kZero, 0};
}

// A null branch means the name was not found. A branch with a null leaf is still a hit, and
// Classify decides whether it can be used.
struct Found {
  TBranch* branch = nullptr;
  TLeaf* leaf = nullptr;
};

// `name` in one tree (not its friends): a leaf, a branch of one leaf, "branch.leaf",
// "tree.name", "branch/leaf".
Found FindIn(TTree* t, const std::string& name, int depth = 0) {
  Found f;
  // The depth limit stops the recursion below, which strips a leading tree name, after two strips.
  if (!t || name.empty() || depth > 2) return f;
  if (TLeaf* l = t->GetLeaf(name.c_str())) return {l->GetBranch(), l};
  if (TBranch* b = t->GetBranch(name.c_str())) {
    if (b->GetListOfLeaves()->GetEntriesFast() >= 1) {
      TLeaf* l = static_cast<TLeaf*>(b->GetListOfLeaves()->At(0));
      // a branch named as its only leaf, or the first leaf of a leaf list
      return {b, l};
    }
    return {b, nullptr};
  }
  // Tries the split points from the right because branch names may contain dots themselves:
  // "a.b.c" is tried as branch "a.b" with leaf "c", then as branch "a" with leaf "b.c".
  for (size_t p = name.rfind('.'); p != std::string::npos && p > 0; p = name.rfind('.', p - 1)) {
    if (TBranch* b = t->GetBranch(name.substr(0, p).c_str()))
      if (TLeaf* l = b->GetLeaf(name.substr(p + 1).c_str())) return {b, l};
    if (p == 0) break;
  }
  std::string tn = t->GetName();
  // In a tree named T, "T.x" is looked up again as "x". The size test demands at least one
  // character after the dot.
  if (name.size() > tn.size() + 1 && name.compare(0, tn.size(), tn) == 0 && name[tn.size()] == '.')
    return FindIn(t, name.substr(tn.size() + 1), depth + 1);
  return f;
}

}  // namespace

// Source 0 is the main tree and friends follow in list order, leaving out those whose tree is not
// available. Other methods rely on index 0 being the main tree.
TreeBindings::TreeBindings(TTree* tree) {
  fSources.push_back({tree, "", -1, -1});
  if (TList* friends = tree->GetListOfFriends())
    for (TObject* o : *friends) {
      auto* fe = static_cast<TFriendElement*>(o);
      if (fe->GetTree()) fSources.push_back({fe->GetTree(), fe->GetName(), -1, -1});
    }
  // the current trees, for a chain
  for (Source& s : fSources) {
    // A chain has no current tree until an entry is loaded, and Resolve searches the current tree.
    // The tree number noted here is what Prepare compares against to detect a change of tree.
    if (s.tree->GetTree() == nullptr || s.tree->GetReadEntry() < 0) s.tree->LoadTree(0);
    s.treeNumber = s.tree->GetTreeNumber();
  }
}

TreeBindings::~TreeBindings() = default;

std::vector<std::string> TreeBindings::BoundNames() const {
  std::vector<std::string> n;
  for (const Binding& b : fBindings) n.push_back(b.name);
  return n;
}

// Fills in kind, type, element size, array flag and inner dimensions of a binding. On false,
// fProblem says why, which lets BindName tell an unusable branch from an unknown name.
bool TreeBindings::Classify(TBranch* br, TLeaf* leaf, Binding& b) {
  b.branch = br;
  b.leaf = leaf;
  b.dims.clear();
  if (auto* be = dynamic_cast<TBranchElement*>(br)) {
    const int type = be->GetType();
    if ((type == 3 || type == 4) && be->GetListOfBranches()->GetEntriesFast() > 0) {
      // a split collection: its element count
      b.kind = Kind::kCount;
      b.type = ValueType::kI32;
      b.elemSize = 4;
      b.array = false;
      return true;
    }
    // An object branch that was not split: the whole object sits in memory, so it is usable only
    // if it is a vector of numbers.
    if (be->GetID() < 0 && be->GetListOfBranches()->GetEntriesFast() == 0) {
      if (VectorValueType(be->GetClassName(), b.type, b.elemSize)) {
        b.kind = Kind::kVector;
        b.array = true;
        return true;
      }
      fProblem = std::string("branch ") + br->GetName() + " holds a " + be->GetClassName() +
                 ", which expressions cannot use";
      return false;
    }
    int st = be->GetStreamerType();
    // Codes 21 to 39 are fixed-size arrays of the basic type 20 lower: 25 becomes 5, a 4-byte
    // float. Packed reals are turned away next, in plain form (9, 19) and as arrays (29, 39).
    int base = st > 20 && st < 40 ? st - 20 : st;
    if (base == 9 || base == 19) {
      fProblem = std::string("branch ") + br->GetName() + " holds packed reals (Double32_t/Float16_t members), which expressions cannot read yet";
      return false;
    }
    if (!StreamerValueType(base, b.type, b.elemSize)) {
      fProblem = std::string("branch ") + br->GetName() + " of type " + be->GetTypeName() +
                 " is not a number";
      return false;
    }
    b.kind = Kind::kMember;
    const bool inCollection = type == 31 || type == 41;
    // Number of values per object. For a float[3] member, code 25 with static length 3, per is 3.
    // Inside a collection the first dimension is the element index, so dims becomes {3}; outside
    // one, the 3 is itself the first dimension and dims stays empty.
    const int per = st > 20 && st < 40 && leaf && leaf->GetLenStatic() > 0 ? leaf->GetLenStatic() : 1;
    b.array = inCollection || per > 1;
    if (inCollection && per > 1) b.dims = {per};
    return true;
  }
  if (dynamic_cast<TBranchObject*>(br)) {
    fProblem = std::string("branch ") + br->GetName() + " holds an object, which expressions cannot use";
    return false;
  }
  if (!leaf) {
    fProblem = std::string("branch ") + br->GetName() + " has no leaf";
    return false;
  }
  if (dynamic_cast<TLeafC*>(leaf)) {
    fProblem = std::string("leaf ") + leaf->GetName() + " holds a string, which expressions cannot use as a number";
    return false;
  }
  if (!LeafValueType(leaf, b.type, b.elemSize)) {
    fProblem = std::string("leaf ") + leaf->GetName() + " is not a number";
    return false;
  }
  b.kind = Kind::kLeaf;
  // A leaf with a counter is an array even when an entry holds one value or none, so the array
  // flag does not change from entry to entry.
  b.array = leaf->GetLeafCount() != nullptr || leaf->GetLenStatic() > 1;
  // the dimensions after the first, from the title ("m[2][3]", "v[n][3]")
  const std::string title = leaf->GetTitle();
  // The first bracket is skipped because its length comes from the leaf at run time: "v[n][3]" and
  // "m[2][3]" both give dims {3}. A bracket that is not a positive number adds nothing.
  bool firstDim = true;
  for (size_t p = title.find('['); p != std::string::npos; p = title.find('[', p + 1)) {
    size_t q = title.find(']', p);
    if (q == std::string::npos) break;
    if (!firstDim) {
      const std::string dim = title.substr(p + 1, q - p - 1);
      char* end = nullptr;
      long v = std::strtol(dim.c_str(), &end, 10);
      if (end && *end == 0 && v > 0) b.dims.push_back(v);
    }
    firstDim = false;
  }
  int64_t inner = 1;
  for (int64_t d : b.dims) inner *= d;
  // The inner dimensions must divide a fixed length evenly: for "m[2][3]" the length 6 is a
  // multiple of 3, so dims stays. Otherwise the leaf is treated as a flat array. With a counter,
  // the length varies and is not checked.
  if (inner <= 0 || (!leaf->GetLeafCount() && leaf->GetLenStatic() % inner != 0)) b.dims.clear();
  return true;
}

bool TreeBindings::Resolve(const std::string& name, Binding& b) {
  // The main tree wins over friends. The search ends at the first branch found, even if Classify
  // refuses it, so false with an empty fProblem means that no source has the name.
  fProblem.clear();
  // the tree, then the friends by alias, then the friends by plain name
  for (size_t k = 0; k < fSources.size(); ++k) {
    TTree* t = fSources[k].tree->GetTree();
    // A friend is tried in this pass only if the name starts with its alias and a dot, which are
    // cut off before the lookup.
    std::string rest = name;
    if (k > 0) {
      const std::string& alias = fSources[k].alias;
      if (name.size() > alias.size() + 1 && name.compare(0, alias.size(), alias) == 0 && name[alias.size()] == '.')
        rest = name.substr(alias.size() + 1);
      else
        continue;
    }
    Found f = FindIn(t, rest);
    if (f.branch) {
      b.source = static_cast<int>(k);
      return Classify(f.branch, f.leaf, b);
    }
  }
  for (size_t k = 1; k < fSources.size(); ++k) {
    Found f = FindIn(fSources[k].tree->GetTree(), name);
    if (f.branch) {
      b.source = static_cast<int>(k);
      return Classify(f.branch, f.leaf, b);
    }
  }
  return false;
}

bool TreeBindings::BindName(const std::string& name, expr::Symbol& out) {
  // A name used several times shares one slot, so its branch is updated once per entry.
  for (const Binding& b : fBindings)
    if (b.name == name) {
      out = {b.slot, b.type, 0, b.array, b.dims};
      return true;
    }
  Binding b;
  b.name = name;
  // These names are tested before the tree is searched, so they take precedence over a branch of
  // the same name.
  if (name == "Entry$") b.kind = Kind::kEntry;
  else if (name == "Entries$") b.kind = Kind::kEntries;
  else if (name == "LocalEntry$") b.kind = Kind::kLocalEntry;
  else if (!Resolve(name, b)) {
    // A branch that exists but cannot be used raises an error with its reason, while false leaves
    // an unknown name to the caller.
    if (!fProblem.empty()) throw expr::Error(fProblem, 0);
    return false;
  }
  if (b.kind == Kind::kEntry || b.kind == Kind::kEntries || b.kind == Kind::kLocalEntry) {
    b.type = ValueType::kF64;
    b.array = false;
  }
  // Callers keep the slot number, not an address, because fSlots may reallocate as names are
  // added. The slot stays empty until an entry is read.
  b.slot = static_cast<int>(fSlots.size());
  fSlots.push_back({kZero, 0});
  fBindings.push_back(b);
  CollectBranches();
  // The new binding has no values yet, so even the entry loaded last must go through Load again.
  fLoaded = -1;
  out = {b.slot, b.type, 0, b.array, b.dims};
  return true;
}

std::unique_ptr<expr::Node> TreeBindings::Expand(const expr::Node& node) {
  // Only a bare name can be an alias, and aliases are looked up in the main tree alone. Null means
  // that the node stays as it is.
  if (node.kind != expr::Node::Kind::kName || !node.args.empty()) return nullptr;
  const char* alias = fSources[0].tree->GetAlias(node.text.c_str());
  if (!alias) return nullptr;
  // an alias naming itself ("x" -> "x*2") refers to the branch inside
  Binding probe;
  if (std::string(alias).find(node.text) != std::string::npos && Resolve(node.text, probe)) return nullptr;
  return expr::Parse(alias);
}

// Rebuilds the read list from scratch after bindings are added or their branches change. For x[n]
// and y[n], fRead becomes {n, x, y}, with reads {0, 1} for x and {0, 2} for y, so the counter is
// fetched once.
void TreeBindings::CollectBranches() {
  fRead.clear();
  fReadSource.clear();
  auto add = [&](TBranch* br, int source) -> size_t {
    for (size_t i = 0; i < fRead.size(); ++i)
      if (fRead[i] == br) return i;
    fRead.push_back(br);
    fReadSource.push_back(source);
    return fRead.size() - 1;
  };
  fBySlot.assign(fSlots.size(), -1);
  for (size_t k = 0; k < fBindings.size(); ++k) {
    Binding& b = fBindings[k];
    fBySlot[b.slot] = static_cast<int>(k);
    b.reads.clear();
    // The counter goes in ahead of the data branch, since reads are carried out in this order and
    // the array's length has to be known first. The collection branch of a member follows the same
    // rule.
    if (b.kind == Kind::kLeaf && b.leaf && b.leaf->GetLeafCount())
      b.reads.push_back(add(b.leaf->GetLeafCount()->GetBranch(), b.source));
    if (b.kind == Kind::kMember)
      if (TBranch* c = static_cast<TBranchElement*>(b.branch)->GetCollectionBranch()) b.reads.push_back(add(c, b.source));
    if (b.branch) b.reads.push_back(add(b.branch, b.source));
  }
  // Earlier stamps belong to the old numbering of fRead and are dropped with it.
  fReadStamp.assign(fRead.size(), -1);
}

// Looks up each branch name again in the current trees. Compiled expressions already depend on a
// binding's type, array flag and dimensions, so a difference in these is an error, whereas the
// branch, leaf and kind may be replaced.
bool TreeBindings::Rebind() {
  for (Binding& b : fBindings) {
    if (b.kind == Kind::kEntry || b.kind == Kind::kEntries || b.kind == Kind::kLocalEntry) continue;
    Binding again;
    again.name = b.name;
    if (!Resolve(b.name, again) || again.type != b.type || again.array != b.array || again.dims != b.dims) {
      ::Error("TTreeFormula", "%s is not the same in tree %s of file %s", b.name.c_str(),
              fSources[0].tree->GetTree() ? fSources[0].tree->GetTree()->GetName() : "?",
              fSources[0].tree->GetCurrentFile() ? fSources[0].tree->GetCurrentFile()->GetName() : "?");
      return false;
    }
    b.branch = again.branch;
    b.leaf = again.leaf;
    b.kind = again.kind;
  }
  CollectBranches();
  return true;
}

// Points the binding's slot at the values of the entry just read. Depending on the kind, these
// live in the leaf, in the user's memory, in a vector or in the binding's own buffer, and the next
// read may overwrite them.
void TreeBindings::Update(Binding& b) {
  expr::Slot& s = fSlots[b.slot];
  switch (b.kind) {
    case Kind::kEntry: s = {&fEntryValue, 1}; return;
    case Kind::kEntries: s = {&fEntriesValue, 1}; return;
    case Kind::kLocalEntry: s = {&fLocalValue, 1}; return;
    case Kind::kLeaf: {
      const void* p = b.leaf->GetValuePointer();
      // With a counter, the length is that of the current entry; otherwise it is fixed. A negative
      // length is taken as zero, and a scalar has length 1 whatever the leaf says.
      Int_t n = b.leaf->GetLeafCount() ? b.leaf->GetLen() : b.leaf->GetLenStatic();
      if (!p) s = {kZero, 0};
      else s = {p, b.array ? std::max<Int_t>(n, 0) : 1};
      return;
    }
    case Kind::kCount: {
      auto* be = static_cast<TBranchElement*>(b.branch);
      // The count is computed, not stored in a leaf, so the binding's buffer gives the slot a
      // 4-byte integer to point at.
      b.buffer.assign(1, 0);
      int32_t n = be->GetNdata();
      std::memcpy(b.buffer.data(), &n, 4);
      s = {b.buffer.data(), 1};
      return;
    }
    case Kind::kVector: {
      auto* be = static_cast<TBranchElement*>(b.branch);
      const void* obj = be->GetObject();
      if (!obj) {
        s = {kZero, 0};
        return;
      }
      s = VectorSlot(b.type, obj);
      return;
    }
    case Kind::kMember: {
      auto* be = static_cast<TBranchElement*>(b.branch);
      // Values in the user's memory are already in the machine's byte order and are used in place,
      // without the copy and byte reversal below.
      if (be->GetAddress()) {
        // bound by the user (MakeClass): values in the user's memory
        int64_t n = b.array ? (be->GetType() == 31 || be->GetType() == 41 ? be->GetNdata() : 1) : 1;
        if (b.leaf && b.leaf->GetLenStatic() > 1) n *= b.leaf->GetLenStatic();
        s = {be->GetAddress(), n};
        return;
      }
      // The raw entry holds values most significant byte first, so each one is reversed for a
      // little-endian machine: the float bytes 3F 80 00 00 become 00 00 80 3F, which is 1.0.
      // Trailing bytes too few for a value are dropped.
      const std::vector<uint8_t>& raw = be->RawEntry();
      size_t n = raw.size() / static_cast<size_t>(b.elemSize);
      // The buffer is counted in 8-byte units, rounded up: three 4-byte values need 12 / 8 + 1 = 2
      // units, 16 bytes.
      b.buffer.resize(n * b.elemSize / 8 + 1);
      auto* out = reinterpret_cast<uint8_t*>(b.buffer.data());
      const uint8_t* in = raw.data();
      const int es = b.elemSize;
      for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < es; ++k) out[i * es + k] = in[i * es + (es - 1 - k)];
      s = {b.buffer.data(), b.array ? static_cast<int64_t>(n) : (n ? 1 : 0)};
      // A scalar without data reads as one zero, whereas an array without data is empty.
      if (!b.array && n == 0) s = {kZero, 1};
      return;
    }
  }
}

// Moves all sources to an entry without reading any bound branch. Returns 1 when ready, 2 when
// some friend lacks the entry, 0 when there is no such entry and -1 on failure.
int TreeBindings::Prepare(Long64_t entry) {
  // Raising the stamp marks every branch as unread at once, without touching fReadStamp.
  ++fStamp;
  fLoaded = -1;
  Source& main = fSources[0];
  Long64_t local = main.tree->LoadTree(entry);
  if (local < 0) return local == -2 || local == -1 ? 0 : -1;
  bool changed = main.tree->GetTreeNumber() != main.treeNumber;
  main.treeNumber = main.tree->GetTreeNumber();
  main.local = local;
  fFriendMissing = false;
  for (size_t k = 1; k < fSources.size(); ++k) {
    Source& s = fSources[k];
    // Friends are positioned by the same global entry number, but each keeps its own local one,
    // because file boundaries in a friend chain can differ.
    Long64_t l = s.tree->LoadTree(entry);
    if (l < 0) {
      fFriendMissing = true;
      s.local = -1;
      continue;
    }
    if (s.tree->GetTreeNumber() != s.treeNumber) changed = true;
    s.treeNumber = s.tree->GetTreeNumber();
    s.local = l;
  }
  // This has to precede any read: after a change of tree, the bound branches still belong to the
  // previous one.
  if (changed && !Rebind()) return -1;
  fEntryValue = static_cast<double>(entry);
  fLocalValue = static_cast<double>(local);
  // A chain that has not counted its entries reports a huge placeholder, in which case GetEntries
  // is called to obtain the real total. The value is kept until a tree changes.
  if (changed || fEntriesValue == 0)
    fEntriesValue = static_cast<double>(main.tree->GetEntriesFast() < TChain::kBigNumber ? main.tree->GetEntriesFast()
                                                                                         : main.tree->GetEntries());
  if (fFriendMissing) {
    // Empties the slots of absent friends so that values from an earlier entry do not show
    // through.
    for (Binding& b : fBindings)
      if (b.source > 0 && fSources[b.source].local < 0) fSlots[b.slot] = {kZero, 0};
    return 2;
  }
  return 1;
}

// Gathers the reads of the given slots without duplicates, keeping each counter ahead of its
// array. For x[n] and y[n] the result is {0, 1, 2}. Slots that are out of range or unbound are
// ignored.
TreeBindings::ReadPlan TreeBindings::Plan(const std::vector<int>& slots) const {
  ReadPlan p;
  for (int slot : slots) {
    if (slot < 0 || slot >= static_cast<int>(fBySlot.size()) || fBySlot[slot] < 0) continue;
    const Binding& b = fBindings[fBySlot[slot]];
    for (size_t r : b.reads)
      if (std::find(p.reads.begin(), p.reads.end(), r) == p.reads.end()) p.reads.push_back(r);
    p.bindings.push_back(fBySlot[slot]);
  }
  return p;
}

bool TreeBindings::Read(const ReadPlan& plan) {
  for (size_t r : plan.reads) {
    // Already fetched for this entry, perhaps by another plan, so plans that share branches can be
    // run one after the other cheaply.
    if (fReadStamp[r] == fStamp) continue;
    Long64_t local = fSources[fReadSource[r]].local;
    if (local < 0) continue;
    // A failed read returns before any slot of this plan is updated.
    if (fRead[r]->GetEntry(local) < 0) return false;
    fReadStamp[r] = fStamp;
  }
  for (int k : plan.bindings) {
    Binding& b = fBindings[k];
    // Shortcut for the plain scalar leaf: its length is known to be 1, so the slot is set without
    // going through Update. A null address reads as zero.
    if (b.kind == Kind::kLeaf && !b.array) {
      const void* p = b.leaf->GetAddress();
      fSlots[b.slot] = {p ? p : kZero, 1};
    } else {
      Update(b);
    }
  }
  return true;
}

int TreeBindings::Load(Long64_t entry) {
  if (entry == fLoaded) return 1;
  int rc = Prepare(entry);
  if (rc != 1 && rc != 2) return rc;
  for (Binding& b : fBindings) {
    Long64_t local = fSources[b.source].local;
    // The friend has no such entry, and its slot stays empty as Prepare left it.
    if (local < 0) continue;
    for (size_t r : b.reads) {
      if (fReadStamp[r] == fStamp) continue;
      if (fRead[r]->GetEntry(local) < 0) return -1;
      fReadStamp[r] = fStamp;
    }
    Update(b);
  }
  // Remembered only when every source had the entry. After a result of 2, a repeated call prepares
  // the entry again and so returns 2 again rather than 1.
  if (rc == 1) fLoaded = entry;
  return rc;
}

}  // namespace rootlite

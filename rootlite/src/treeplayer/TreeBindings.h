// Names of tree expressions bound to the leaves of a tree (or chain) and its
// friends, for the expression engine: "x", "tree.x", "branch.leaf", "a.b.c" members
// of split objects, vector<T> branches, "friend.x", aliases, Entry$, Entries$,
// LocalEntry$. Load(entry) reads the branches the expressions use and points
// their slots at the values.
#ifndef ROOTLITE_TREEPLAYER_TREEBINDINGS_H
#define ROOTLITE_TREEPLAYER_TREEBINDINGS_H

#include <memory>
#include <string>
#include <vector>

#include "RtypesCore.h"
#include "expr/Expression.h"

class TBranch;
class TLeaf;
class TTree;

namespace rootlite {

class TreeBindings : public expr::Binder {
 public:
  // `tree` must have its first entry loaded (LoadTree) for a chain to have a current tree.
  explicit TreeBindings(TTree* tree);
  ~TreeBindings() override;

  bool BindName(const std::string& name, expr::Symbol& out) override;
  std::unique_ptr<expr::Node> Expand(const expr::Node& node) override;

  // Reads `entry` (a chain's global entry number) of every branch bound.
  // 1: read; 0: past the last entry; 2: a friend lacks it (no values); -1: an error (reported).
  int Load(Long64_t entry);
  // Load in two steps, for reading only what an expression needs: Prepare(entry)
  // moves the trees to the entry (same codes as Load), Read(slots) reads the
  // branches behind those slots not yet read for it (false on a read error).
  int Prepare(Long64_t entry);
  struct ReadPlan {
    std::vector<size_t> reads;   // branches, in order
    std::vector<int> bindings;   // bindings to update after
  };
  ReadPlan Plan(const std::vector<int>& slots) const;
  bool Read(const ReadPlan& plan);
  const expr::Slot* Slots() const { return fSlots.data(); }
  // Names bound so far, as written.
  std::vector<std::string> BoundNames() const;

  // Why the last BindName failed, when it found the name but cannot read it.
  const std::string& Problem() const { return fProblem; }

 private:
  enum class Kind { kLeaf, kVector, kMember, kCount, kEntry, kEntries, kLocalEntry };
  struct Binding {
    std::string name;
    Kind kind = Kind::kLeaf;
    int source = 0;  // 0: the tree; k: its friend k
    TBranch* branch = nullptr;
    TLeaf* leaf = nullptr;
    expr::ValueType type = expr::ValueType::kF64;
    int elemSize = 8;
    bool array = false;
    std::vector<int64_t> dims;
    std::vector<uint64_t> buffer;  // decoded members, the count of a collection
    int slot = -1;
    std::vector<size_t> reads;  // indices in fRead: count branches first
  };
  struct Source {
    TTree* tree = nullptr;  // the tree or chain
    std::string alias;
    int treeNumber = -1;
    Long64_t local = -1;
  };
  // Finds `name` in the current trees; false (fProblem set when found but unreadable).
  bool Resolve(const std::string& name, Binding& b);
  bool Classify(TBranch* br, TLeaf* leaf, Binding& b);
  // The trees changed (a chain moved to another file): bindings found again.
  bool Rebind();
  void Update(Binding& b);
  void CollectBranches();

  std::vector<Source> fSources;
  std::vector<Binding> fBindings;
  std::vector<expr::Slot> fSlots;
  std::vector<TBranch*> fRead;  // in reading order (count branches first), per source
  std::vector<int> fReadSource;
  std::vector<Long64_t> fReadStamp;  // the Prepare count at which each branch of fRead was read
  Long64_t fStamp = 0;
  bool fFriendMissing = false;
  std::vector<int> fBySlot;  // binding of each slot
  std::string fProblem;
  double fEntryValue = 0, fEntriesValue = 0, fLocalValue = 0;
  Long64_t fLoaded = -1;
};

}  // namespace rootlite

#endif

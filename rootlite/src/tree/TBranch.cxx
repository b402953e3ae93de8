/*
 * Moves entries between leaf memory and the baskets of a branch, and streams the branch's own
 * record. Filling appends encoded entries to one open basket in fImpl->writeBuf; when that is
 * nearly full, WriteBasket writes it, queues it for the pool, or keeps it in memory if there is no
 * file. Reading looks the entry up in fBasketEntry, loads its basket into a cache that also keeps
 * the basket used before, and decodes the bytes through a plan of the leaves. The plan and the
 * fast-path window are derived from leaf addresses and the cached basket, so a change to either
 * must invalidate or refresh them.
 */
#include "TBranch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "TDirectoryFile.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "io/FileImpl.h"
#include "io/ImplicitMT.h"
#include "io/RecordQueue.h"
#include "objects/ObjectIO.h"
#include "tree/BasketReadAhead.h"
#include "tree/Baskets.h"
#include "tree/BranchImpl.h"

RL_CLASS_IMPL(TBranch, TNamed, 12)
static rootlite::ClassRegistrar<TBranch> gRegBranch("TBranch");

using rootlite::FormatError;
using rootlite::ThrowFormat;

// Does not size the basket tables: ReadStreamerCommon sizes them from the record, and
// CloneStructure calls InitFromTree for that.
TBranch::TBranch() : fImpl(std::make_unique<rootlite::BranchImpl>()) {
  fBranches.SetOwner(kTRUE);
  fLeaves.SetOwner(kTRUE);
  SetBitsWord(0x03400000);
}

TBranch::TBranch(TTree* tree, const char* name, void* address, const char* leaflist, Int_t basketsize,
                 Int_t compress)
    : TNamed(name, leaflist), fImpl(std::make_unique<rootlite::BranchImpl>()) {
  fBranches.SetOwner(kTRUE);
  fLeaves.SetOwner(kTRUE);
  SetBitsWord(0x03400000);
  fFillColor = 0;
  fFillStyle = 1001;
  // Has to precede MakeLeavesFromList, which looks for count leaves through fTree. It also takes
  // the tree's compression setting, which a negative compress argument leaves in force.
  InitFromTree(tree);
  if (compress >= 0) fCompress = compress;
  fBasketSize = basketsize < 100 ? 100 : basketsize;
  MakeLeavesFromList(leaflist);
  // variable-size entries need an offset table in each basket
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeaf*>(o);
    // One such leaf is enough. A positive fEntryOffsetLen is what makes StartEntry record where
    // each entry begins.
    if (l->GetLeafCount() || dynamic_cast<TLeafC*>(l)) fEntryOffsetLen = tree ? tree->GetDefaultEntryOffsetLen() : 1000;
  }
  SetAddress(address);
}

TBranch::~TBranch() {
  // Comes before any deletion because the callback of a queued record captures this branch and
  // updates its tables and fImpl when the record settles.
  if (fImpl) fImpl->queued.WriteOut();
  fLeaves.Delete();
  fBranches.Delete();
}

void TBranch::InitFromTree(TTree* tree) {
  fTree = tree;
  fCompress = tree ? tree->GetCompressionSettings() : 1;
  fBasketBytes.assign(fMaxBaskets, 0);
  fBasketEntry.assign(fMaxBaskets, 0);
  fBasketSeek.assign(fMaxBaskets, 0);
}

void TBranch::SetTree(TTree* tree) {
  fTree = tree;
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->SetTree(tree);
}

// Climbs fParent to the top, so a top-level branch is its own mother.
TBranch* TBranch::GetMother() const {
  const TBranch* b = this;
  while (b->fParent) b = b->fParent;
  return const_cast<TBranch*>(b);
}

TFile* TBranch::GetFile(Int_t) { return fTree ? fTree->GetCurrentFile() : nullptr; }

TLeaf* TBranch::GetLeaf(const char* name) const {
  for (TObject* o : fLeaves)
    if (o && std::strcmp(o->GetName(), name) == 0) return static_cast<TLeaf*>(o);
  return nullptr;
}

// Searches depth first: everything below the first sub-branch is tried before the second
// sub-branch itself, which decides the winner when names repeat. The branch's own name is not
// compared.
TBranch* TBranch::FindBranch(const char* name) {
  for (TObject* o : fBranches) {
    auto* b = static_cast<TBranch*>(o);
    if (std::strcmp(b->GetName(), name) == 0) return b;
    if (TBranch* s = b->FindBranch(name)) return s;
  }
  return nullptr;
}

Long64_t TBranch::GetTotBytes(Option_t* option) const {
  Long64_t n = fTotBytes;
  if (option && *option == '*')
    for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetTotBytes(option);
  return n;
}

Long64_t TBranch::GetZipBytes(Option_t* option) const {
  Long64_t n = fZipBytes;
  if (option && *option == '*')
    for (TObject* o : fBranches) n += static_cast<TBranch*>(o)->GetZipBytes(option);
  return n;
}

void TBranch::SetBasketSize(Int_t size) { fBasketSize = size < 100 ? 100 : size; }

void TBranch::SetStatus(Bool_t status) {
  if (status)
    ResetBit(kDoNotProcess);
  else
    SetBit(kDoNotProcess);
}

namespace {
Int_t gPrintCount = 0;
constexpr size_t kLineEnd = 77;  // the column of the closing '*'
}  // namespace

void TBranch::ResetCount() { gPrintCount = 0; }

Long64_t TBranch::GetTotalSize(Option_t*) const {
  rootlite::WBuffer b(10000);
  // Measures the branch record by streaming it into a scratch buffer. The qualified call picks the
  // TBranch form whatever the object's class. Basket bytes are added only once some have been
  // written to a file.
  TBranch::WriteStreamer(b);
  return (fZipBytes > 0 ? fTotBytes : 0) + static_cast<Long64_t>(b.pos());
}

void TBranch::Print(Option_t*) const {
  // the title, with the type of a single leaf when the title does not give it
  std::string title = GetTitle();
  if (title == GetName()) title.clear();
  if (fLeaves.GetEntriesFast() == 1) {
    const size_t n = title.size();
    // A title such as "x/F" already ends in a slash and a letter and is left alone; "x[3]" gets
    // the leaf's type name put in front.
    if (!(n >= 2 && title[n - 2] == '/' && std::isalpha(static_cast<unsigned char>(title[n - 1])))) {
      auto* leaf = static_cast<TLeaf*>(fLeaves.At(0));
      title = std::string(leaf->GetTypeName()) + (title.empty() ? "" : " " + title);
    }
  }
  char head[512];
  std::snprintf(head, sizeof head, "*Br%5d :%-9s : %-54s *", gPrintCount, GetName(), title.empty() ? " " : title.c_str());
  std::string line = head;
  if (line.size() > kLineEnd + 1) {
    // too long: the title in pieces ending at its ':', continued on lines starting "*         | "
    std::snprintf(head, sizeof head, "*Br%5d :%-9s : ", gPrintCount, GetName());
    line = head;
    size_t col = line.size();
    size_t beg = 0;
    while (beg < title.size()) {
      size_t end = beg + 1;
      while (end < title.size() - 1 && title[end] != ':') ++end;
      // The piece takes end - beg + 1 columns and may fill the line up to column 77. From column
      // 70, 7 characters still fit (77), while 8 (78) move to a new line, whose prefix is 12
      // characters long.
      if (col + end - beg + 1 >= kLineEnd + 1) {
        line.append(col < kLineEnd ? kLineEnd - col : 0, ' ');
        line += "*\n*         | ";
        col = 12;
      }
      line += title.substr(beg, end - beg + 1);
      col += end - beg + 1;
      beg = end + 1;
    }
    line.append(col < kLineEnd ? kLineEnd - col : 0, ' ');
    line += '*';
  }
  std::printf("%s\n", line.c_str());
  const long long total = GetTotalSize();
  if (fTotBytes > 2000000000)
    std::printf("*Entries :%lld : Total  Size=%11lld bytes  File Size  = %lld *\n", static_cast<long long>(fEntries),
                total, static_cast<long long>(fZipBytes));
  else if (fZipBytes > 0)
    std::printf("*Entries :%9lld : Total  Size=%11lld bytes  File Size  = %10lld *\n", static_cast<long long>(fEntries),
                total, static_cast<long long>(fZipBytes));
  else if (fWriteBasket > 0)
    std::printf("*Entries :%9lld : Total  Size=%11lld bytes  All baskets in memory   *\n",
                static_cast<long long>(fEntries), total);
  else
    std::printf("*Entries :%9lld : Total  Size=%11lld bytes  One basket in memory    *\n",
                static_cast<long long>(fEntries), total);
  // A branch with nothing on file has fZipBytes 0 and shows a ratio of 1 instead of dividing by
  // zero.
  const double cx = fZipBytes ? (static_cast<double>(fTotBytes) + 0.00001) / static_cast<double>(fZipBytes) : 1;
  std::printf("*Baskets :%9d : Basket Size=%11d bytes  Compression= %6.2f     *\n", fWriteBasket, fBasketSize, cx);
  std::printf("*............................................................................*\n");
  ++gPrintCount;
}

// Leaf list: "name[dims]/T" entries separated by ':'. A missing type means F.
void TBranch::MakeLeavesFromList(const char* leaflist) {
  std::string list = leaflist ? leaflist : "";
  size_t start = 0;
  Int_t offset = 0;
  char lastType = 'F';
  // After the last item start becomes list.size() + 1, which ends the loop. An empty list makes
  // one round, finds an empty item and leaves with no leaf, which the check at the end reports.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string item = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    start = colon == std::string::npos ? list.size() + 1 : colon + 1;
    if (item.empty()) continue;
    char type = lastType;
    auto slash = item.find('/');
    if (slash != std::string::npos) {
      if (slash + 1 < item.size()) type = item[slash + 1];
      item.resize(slash);
    }
    lastType = type;
    std::string leafName = item.substr(0, item.find('['));
    TLeaf* leaf = nullptr;
    switch (type) {
      case 'B': case 'b': leaf = new TLeafB(this, leafName.c_str(), "B"); break;
      case 'S': case 's': leaf = new TLeafS(this, leafName.c_str(), "S"); break;
      case 'I': case 'i': leaf = new TLeafI(this, leafName.c_str(), "I"); break;
      case 'L': case 'l': leaf = new TLeafL(this, leafName.c_str(), "L"); break;
      case 'F': leaf = new TLeafF(this, leafName.c_str(), "F"); break;
      case 'D': leaf = new TLeafD(this, leafName.c_str(), "D"); break;
      case 'O': leaf = new TLeafO(this, leafName.c_str(), "O"); break;
      case 'C': leaf = new TLeafC(this, leafName.c_str(), "C"); leaf->SetLenType(1); break;
      default:
        ::Error("TBranch::TBranch", "branch %s: leaf type '%c' of %s is not supported", GetName(), type,
                leafName.c_str());
        MakeZombie();  // TTree::Branch then refuses the branch
        continue;
    }
    // Lower-case letters create the same leaf class as the upper-case ones; only this flag tells
    // them apart later, for example in ExpectedType.
    if (type == 'b' || type == 's' || type == 'i' || type == 'l') leaf->SetUnsigned(kTRUE);
    leaf->SetTitle(item.c_str());
    // dimensions: the first may name a count leaf
    Int_t len = 1;
    std::vector<Int_t> dims;
    size_t p = item.find('[');
    bool firstDim = true;
    while (p != std::string::npos) {
      size_t q = item.find(']', p);
      if (q == std::string::npos) break;
      std::string d = item.substr(p + 1, q - p - 1);
      char* end = nullptr;
      long v = std::strtol(d.c_str(), &end, 10);
      // A dimension counts as a number only if strtol consumes all of it and it is positive;
      // anything else in first place is taken as the name of a count leaf. "a[2][3]" gives len 6,
      // while "v[n][3]" gives a count leaf and len 3, the elements per unit of n.
      if (end && *end == 0 && v > 0) {
        len *= static_cast<Int_t>(v);
        dims.push_back(static_cast<Int_t>(v));
      } else if (firstDim) {
        // Leaves join fLeaves at the end of their round, so a count leaf in the same list must
        // stand before the array that uses it. This branch is searched before the rest of the
        // tree.
        TLeaf* count = GetLeaf(d.c_str());
        if (!count && fTree) count = fTree->GetLeaf(d.c_str());
        if (!count) {
          ::Error("TBranch::TBranch", "branch %s: count leaf %s of %s not found", GetName(), d.c_str(),
                  leafName.c_str());
          MakeZombie();
        } else {
          leaf->SetLeafCount(count);
          // Marks the count leaf so that EncodeEntry keeps its maximum up to date. BuildPlan also
          // bars such a leaf from the fast fill, which would skip that update.
          count->SetRange(kTRUE);
        }
      }
      firstDim = false;
      p = item.find('[', q);
    }
    if (type == 'C') len = 1;
    leaf->SetLen(len);
    // the dimensions after the first one, as when read ("v[n][3]": 3; "a[2][3]": 3)
    if (!leaf->GetLeafCount() && !dims.empty()) dims.erase(dims.begin());
    leaf->SetDims(dims);
    leaf->SetOffset(offset);
    // Offsets add up without alignment padding: in "x/I:y/D" the leaf y gets offset 4. Memory
    // passed to SetAddress has to follow that layout.
    offset += len * leaf->GetLenType();
    fLeaves.Add(leaf);
  }
  if (fLeaves.GetEntriesFast() == 0 && !IsZombie()) {
    ::Error("TBranch::TBranch", "branch %s: the leaf list \"%s\" names no leaf", GetName(), list.c_str());
    MakeZombie();
  }
}

void TBranch::AllocateOwnMemory() {
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeaf*>(o);
    // Leaves bound to memory from elsewhere keep their address; only those with none, or with a
    // buffer of their own, are set up again.
    if (!l->GetAddress() || l->UsesOwnBuffer()) l->SetAddress(nullptr);
  }
}

void TBranch::SetAddress(void* add) {
  // Ends raw copying from another branch. While fRawSource is set, Fill takes that branch's bytes
  // and ignores the leaves.
  if (fRawSource) fRawSource = nullptr;
  InvalidatePlan();
  fAddress = static_cast<char*>(add);
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeaf*>(o);
    l->SetAddress(add ? static_cast<char*>(add) + l->GetOffset() : nullptr);
  }
}

void TBranch::ResetAddress() {
  // The fast paths hold copies of leaf addresses, so they are switched off before the addresses
  // change.
  InvalidatePlan();
  fAddress = nullptr;
  for (TObject* o : fLeaves) static_cast<TLeaf*>(o)->SetAddress(nullptr);
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->ResetAddress();
}

// Describes the first leaf only. Signed and unsigned leaves share a class and its type code, so
// the unsigned flag has to turn the code into its unsigned counterpart.
rootlite::BranchType TBranch::ExpectedType() const {
  rootlite::BranchType t;
  if (fLeaves.GetEntriesFast() >= 1) {
    auto* l = static_cast<const TLeaf*>(fLeaves.At(0));
    int code = l->GetDataType();
    if (l->IsUnsigned()) {
      switch (code) {
        case kChar_t: code = kUChar_t; break;
        case kShort_t: code = kUShort_t; break;
        case kInt_t: code = kUInt_t; break;
        case kLong64_t: code = kULong64_t; break;
        default: break;
      }
    }
    t.dataType = code;
  }
  return t;
}

// Streaming

void TBranch::ReadStreamerCommon(rootlite::RBuffer& b, int v) {
  TNamed::ReadStreamer(b);
  if (v > 7) ReadAttFill(b);
  fCompress = b.ReadI32();
  fBasketSize = b.ReadI32();
  fEntryOffsetLen = b.ReadI32();
  fWriteBasket = b.ReadI32();
  // versions before 10 (ROOT 4) keep entry numbers and seeks in 32 bits and sizes in doubles
  const bool wide = v >= 10;
  fEntryNumber = wide ? b.ReadI64() : b.ReadI32();
  if (v >= 13) {
    // ROOT::TIOFeatures: a version-0 object, maybe with a checksum
    auto h = b.ReadVersion("ROOT::TIOFeatures");
    if (h.version == 0 && h.hasByteCount && h.byteCount >= 6) b.ReadU32();
    b.CheckByteCount(h, "ROOT::TIOFeatures");
  }
  fOffset = b.ReadI32();
  fMaxBaskets = b.ReadI32();
  if (v > 6) fSplitLevel = b.ReadI32();
  fEntries = wide ? b.ReadI64() : static_cast<Long64_t>(b.ReadF64());
  if (v > 10) fFirstEntry = b.ReadI64();
  fTotBytes = wide ? b.ReadI64() : static_cast<Long64_t>(b.ReadF64());
  fZipBytes = wide ? b.ReadI64() : static_cast<Long64_t>(b.ReadF64());
  // Checked before the tables are sized with fMaxBaskets. A table that is present takes more than
  // a byte per slot, so a count above the bytes left in the record cannot be right and must not
  // drive the allocation.
  if (fMaxBaskets < 0 || static_cast<size_t>(fMaxBaskets) > b.remaining() || fWriteBasket < 0 ||
      fWriteBasket > fMaxBaskets || fEntries < 0)
    ThrowFormat("branch %s declares %d baskets (%d written) and %lld entries, which its record cannot hold",
                GetName(), fMaxBaskets, fWriteBasket, static_cast<long long>(fEntries));
  fBranches.ReadStreamer(b);
  fLeaves.ReadStreamer(b);
  // The embedded baskets precede the tables in the record, so at this point each knows only its
  // slot and its number of entries. They are matched with fBasketEntry further down.
  ReadEmbeddedBasket(b);
  // the three basket tables, each with a leading flag byte
  fBasketBytes.assign(fMaxBaskets, 0);
  fBasketEntry.assign(fMaxBaskets, 0);
  fBasketSeek.assign(fMaxBaskets, 0);
  // A zero flag byte means the table is absent, and the zeros assigned above stay.
  if (b.ReadU8()) b.ReadArray(fBasketBytes.data(), fMaxBaskets);
  auto readWide = [&](std::vector<Long64_t>& to) {
    if (wide) {
      b.ReadArray(to.data(), fMaxBaskets);
    } else {
      std::vector<int32_t> tmp(fMaxBaskets);
      b.ReadArray(tmp.data(), fMaxBaskets);
      std::copy(tmp.begin(), tmp.end(), to.begin());
    }
  };
  if (b.ReadU8()) readWide(fBasketEntry);
  if (b.ReadU8()) readWide(fBasketSeek);
  fFileName = b.ReadTString();
  // Leaves and sub-branches of classes this library cannot read leave empty slots;
  // a branch with such a leaf keeps its entries as bytes.
  for (TObject* o : fLeaves)
    if (!o) fRaw = true;
  // Must follow the search for empty slots: once they are squeezed out, nothing shows that a leaf
  // could not be read, and fRaw would stay false.
  fLeaves.Compress();
  // packed values (Double32_t, Float16_t) are unpacked for reading; copies keep the stored bytes
  for (TObject* o : fLeaves)
    if (auto* l = dynamic_cast<TLeaf*>(o); l && l->PackedSize() > 0) fRaw = true;
  fBranches.Compress();
  for (TObject* o : fLeaves)
    if (!dynamic_cast<TLeaf*>(o)) ThrowFormat("branch %s lists a %s among its leaves", GetName(), o->ClassName());
  for (TObject* o : fBranches)
    if (!dynamic_cast<TBranch*>(o)) ThrowFormat("branch %s lists a %s among its branches", GetName(), o->ClassName());
  // Embedded basket i holds the entries from fBasketEntry[i]: all of them up to the next basket
  // for a basket that was also written out, the rest of the branch for the open one.
  std::vector<rootlite::BasketCache>& emb = fImpl->embedded;
  // Turns each embedded basket's entry count into a range, or drops the basket. With starts {0,
  // 100, 200}, fWriteBasket 2 and fEntries 250, basket 1 must hold exactly 100 entries to end at
  // 200, while the open basket 2 may hold up to 50.
  emb.erase(std::remove_if(emb.begin(), emb.end(),
                           [&](rootlite::BasketCache& e) {
                             int i = e.index;
                             if (i > fWriteBasket || i >= fMaxBaskets) return true;
                             int64_t first = fBasketEntry[i];
                             int64_t end = first + e.end;
                             int64_t limit = i < fWriteBasket && i + 1 < fMaxBaskets ? fBasketEntry[i + 1] : fEntries;
                             if (first < 0 || end > fEntries || (i < fWriteBasket && end != limit)) {
                               // A seek of 0 means there is no copy in the file to fall back on,
                               // so a mismatch makes the record unreadable.
                               if (fBasketSeek[i] == 0)
                                 ThrowFormat("branch %s: basket %d kept in the tree record holds %lld entries from %lld, "
                                             "but the branch's tables give it entries %lld to %lld",
                                             GetName(), i, static_cast<long long>(e.end), static_cast<long long>(first),
                                             static_cast<long long>(first), static_cast<long long>(limit - 1));
                               return true;  // the copy written to the file is used instead
                             }
                             // From here on end is an absolute entry number, no longer a count.
                             // EmbeddedFor depends on that, and on the list staying in slot order,
                             // as remove_if leaves it.
                             e.first = first;
                             e.end = end;
                             return false;
                           }),
            emb.end());
  // Back links are set once the lists are final. OffsetsFromCounts goes from a count leaf to its
  // branch through them, and GetMother climbs the parents.
  for (TObject* o : fLeaves)
    if (auto* l = dynamic_cast<TLeaf*>(o)) l->SetBranch(this);
  for (TObject* o : fBranches)
    if (auto* s = dynamic_cast<TBranch*>(o)) s->SetParent(this);
}

// fBaskets: usually null slots; ROOT keeps the basket that was still open when
// the tree was written in slot fWriteBasket, and baskets it never wrote out in
// their own slots (fBasketSeek 0).
void TBranch::ReadEmbeddedBasket(rootlite::RBuffer& b) {
  fImpl->embedded.clear();
  auto h = b.ReadVersion("TObjArray");
  {
    // The array's header is taken apart by hand so that each basket can be parsed directly and
    // keep its slot number. A referenced object has 16 more bits after its bit field, which must
    // be consumed to stay in step.
    auto ho = b.ReadVersion("TObject");
    b.ReadU32();
    uint32_t bits = b.ReadU32();
    if (bits & rootlite::kIsReferenced) b.ReadU16();
    b.CheckByteCount(ho, "TObject");
  }
  b.ReadTString();
  int32_t n = b.ReadI32();
  b.ReadI32();
  // Each slot takes at least the four bytes of its pointer tag, which bounds a plausible n.
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / 4)
    ThrowFormat("branch %s declares %d basket slots, more than its record holds", GetName(), n);
  for (int32_t i = 0; i < n; ++i) {
    rootlite::PointerHead ph = rootlite::ReadPointerHead(b);
    if (ph.kind != rootlite::PointerHead::kObject) continue;
    if (ph.className == "TBasket") {
      rootlite::BasketCache cache;
      if (rootlite::ReadEmbeddedBasketBody(b, ph.end, cache)) {
        cache.index = i;
        fImpl->embedded.push_back(std::move(cache));
      }
    }
    // Moves to the end of the object whatever was read of it, so an unknown class or a basket
    // without data does not disturb the next slot.
    b.SetPos(ph.end);
  }
  b.CheckByteCount(h, "TObjArray");
}

void TBranch::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TBranch");
  if (h.version < 6 || h.version > 13)
    ThrowFormat("TBranch version %d of branch at offset %zu is not supported", h.version, h.start);
  ReadStreamerCommon(b, h.version);
  b.CheckByteCount(h, "TBranch");
  // Runs after the leaves are complete, so that the branch can be read without a call to
  // SetAddress.
  AllocateOwnMemory();
}

void TBranch::WriteStreamerCommon(rootlite::WBuffer& b) const {
  TNamed::WriteStreamer(b);
  WriteAttFill(b);
  b.WriteI32(fCompress);
  b.WriteI32(fBasketSize);
  b.WriteI32(fEntryOffsetLen);
  b.WriteI32(fWriteBasket);
  b.WriteI64(fEntryNumber);
  b.WriteI32(fOffset);
  // The tables need one slot more than the written baskets, for the end marker, and have at least
  // 10: fWriteBasket 3 gives 10 slots, 12 gives 13.
  Int_t maxBaskets = std::max(fWriteBasket + 1, 10);
  b.WriteI32(maxBaskets);
  b.WriteI32(fSplitLevel);
  b.WriteI64(fEntries);
  b.WriteI64(fFirstEntry);
  b.WriteI64(fTotBytes);
  b.WriteI64(fZipBytes);
  fBranches.WriteStreamer(b);
  fLeaves.WriteStreamer(b);
  // fBaskets: fWriteBasket + 1 empty slots (every basket is written before the tree)
  {
    // Writes by hand the array header that ReadEmbeddedBasket takes apart: version, object fields,
    // name, slot count and lower bound, then a null pointer per slot.
    size_t c = b.WriteVersion(3);
    b.WriteI16(1);
    b.WriteU32(0);
    b.WriteU32(0x03000000);
    b.WriteTString("");
    b.WriteI32(fWriteBasket + 1);
    b.WriteI32(0);
    for (Int_t i = 0; i <= fWriteBasket; ++i) b.WriteU32(0);
    b.SetByteCount(c);
  }
  std::vector<Int_t> bytes(maxBaskets, 0);
  std::vector<Long64_t> entry(maxBaskets, 0), seek(maxBaskets, 0);
  for (Int_t i = 0; i < fWriteBasket && i < static_cast<Int_t>(fBasketBytes.size()); ++i) {
    bytes[i] = fBasketBytes[i];
    entry[i] = fBasketEntry[i];
    seek[i] = fBasketSeek[i];
  }
  // Marks where the last written basket ends. PlaceOf reads the end of basket i from slot i + 1.
  entry[fWriteBasket] = fEntries;
  b.WriteU8(1);
  b.WriteArray(bytes.data(), maxBaskets);
  b.WriteU8(1);
  b.WriteArray(entry.data(), maxBaskets);
  b.WriteU8(1);
  b.WriteArray(seek.data(), maxBaskets);
  b.WriteTString(fFileName);
}

void TBranch::WriteStreamer(rootlite::WBuffer& b) const {
  // Version 12 has no ROOT::TIOFeatures block, which ReadStreamerCommon expects from 13 on and
  // WriteStreamerCommon does not write.
  size_t c = b.WriteVersion(12);
  WriteStreamerCommon(b);
  b.SetByteCount(c);
}

// Reading entries

bool TBranch::LoadBasket(int index) {
  TFile* f = fTree ? fTree->GetCurrentFile() : nullptr;
  if (!f || !f->IsOpen()) ThrowFormat("the file of branch %s is not open", GetName());
  if (index < 0 || index >= fWriteBasket || index >= static_cast<int>(fBasketSeek.size()))
    ThrowFormat("basket %d of branch %s does not exist", index, GetName());
  rootlite::BranchImpl& m = *fImpl;
  // A queued basket has no seek or length in the tables until it is written, so the queue is
  // emptied before the tables are used.
  m.queued.WriteOut();
  int count = std::min<int>(fWriteBasket, static_cast<int>(std::min(fBasketSeek.size(), fBasketBytes.size())));
  auto place = [this](int i) { return PlaceOf(i); };
  // with implicit MT the baskets that follow are decompressed on the pool (and this one
  // may have been, read with the other branches')
  std::shared_ptr<rootlite::ThreadPool> pool = rootlite::ImplicitPool();
  // The read-ahead belongs to one pool and is dropped when implicit MT is off or its pool has been
  // replaced.
  if (!pool || (m.readAhead && m.readAhead->Pool() != pool.get())) m.readAhead.reset();
  if (pool && !m.readAhead && count > 1)
    m.readAhead = std::make_unique<rootlite::BasketReadAhead>(std::move(pool), GetName());
  if (!m.readAhead || !m.readAhead->Take(index, m.cache)) {
    rootlite::BasketPlace p = PlaceOf(index);
    rootlite::LoadBasketRecord(f->Impl(), p.seek, p.nbytes, p.first, p.end, GetName(), m.cache);
  }
  if (m.cache.unsized) OffsetsFromCounts(m.cache);
  // Has to be set before Schedule runs, since the skip test compares against it to leave out the
  // basket just loaded.
  m.cache.index = index;
  if (m.readAhead && count > 1) {
    auto skip = [&m](int i) {
      return i == m.cache.index || i == m.prevCache.index ||
             std::find(m.badBaskets.begin(), m.badBaskets.end(), i) != m.badBaskets.end();
    };
    m.readAhead->Schedule(f->Impl(), index, count, place, skip);
  }
  return true;
}

rootlite::BasketPlace TBranch::PlaceOf(int i) const {
  rootlite::BasketPlace p;
  p.seek = fBasketSeek[i];
  p.nbytes = fBasketBytes[i];
  p.first = fBasketEntry[i];
  // With starts {0, 100, 250}, basket 1 covers [100, 250). The last slot of the table has no
  // successor and ends at fEntries.
  p.end = i + 1 < static_cast<int>(fBasketEntry.size()) ? fBasketEntry[i + 1] : fEntries;
  return p;
}

// Starts reading the basket of entry ahead of time, unless it is already in a cache, embedded in
// the record or known to be bad. Sub-branches come first because the later returns concern this
// branch's own baskets only; a disabled branch leaves out its sub-branches too.
void TBranch::PrefetchBasketFor(Long64_t entry, const std::shared_ptr<rootlite::ThreadPool>& pool, TFile& file) {
  if (TestBit(kDoNotProcess)) return;
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->PrefetchBasketFor(entry, pool, file);
  rootlite::BranchImpl& m = *fImpl;
  if (entry < 0 || entry >= fEntries || fWriteBasket == 0) return;
  if (m.cache.index >= 0 && entry >= m.cache.first && entry < m.cache.end) return;
  if (m.prevCache.index >= 0 && entry >= m.prevCache.first && entry < m.prevCache.end) return;
  if (m.EmbeddedFor(entry)) return;
  int idx = BasketOf(entry);
  if (idx < 0 || idx >= fWriteBasket || idx >= static_cast<int>(std::min(fBasketSeek.size(), fBasketBytes.size())) ||
      std::find(m.badBaskets.begin(), m.badBaskets.end(), idx) != m.badBaskets.end())
    return;
  m.queued.WriteOut();
  if (m.readAhead && m.readAhead->Pool() != pool.get()) m.readAhead.reset();
  if (!m.readAhead) m.readAhead = std::make_unique<rootlite::BasketReadAhead>(pool, GetName());
  m.readAhead->Prefetch(file.Impl(), idx, PlaceOf(idx));
}

// Rebuilds the entry starts of a basket stored without an offset table by reading each entry's
// count from the count leaf's branch. With keylen 70, one 4-byte leaf and counts 2, 0, 3, the
// starts are 70, 78, 78, and the data must end at exactly 90.
void TBranch::OffsetsFromCounts(rootlite::BasketCache& c) {
  const int64_t n = c.end - c.first;
  bool variable = false;
  for (TObject* o : fLeaves) variable = variable || static_cast<TLeaf*>(o)->GetLeafCount();
  if (!variable)
    ThrowFormat("basket of branch %s: %lld entries of %d bytes do not fit in %d bytes", GetName(),
                static_cast<long long>(n), c.nevbufsize, c.last - c.keylen);
  // the count leaf's value in an entry of its own branch
  auto countValue = [this](TLeaf* count, Long64_t entry) -> int64_t {
    TBranch* cb = count->GetBranch();
    if (!cb || cb == this)
      ThrowFormat("branch %s has no entry offsets, and its count leaf %s no branch of its own", GetName(),
                  count->GetName());
    size_t at = 0;
    // Finds the count leaf's position in its entry by adding up the leaves before it, which works
    // only while they are of fixed size.
    for (TObject* o : *cb->GetListOfLeaves()) {
      auto* l = static_cast<TLeaf*>(o);
      if (l == count) break;
      if (l->GetLeafCount()) ThrowFormat("count leaf %s follows a variable-size leaf", count->GetName());
      at += static_cast<size_t>(l->GetLenStatic()) * static_cast<size_t>(l->GetLenType());
    }
    rootlite::EntryBytes e;
    size_t width = static_cast<size_t>(count->GetLenType());
    // Takes the raw bytes through LoadEntryBytes instead of GetEntry, so the count leaf's memory,
    // possibly a variable of the caller, keeps its value.
    if (!cb->LoadEntryBytes(entry, e) || (width != 1 && width != 2 && width != 4 && width != 8) || at + width > e.size)
      ThrowFormat("count leaf %s has no value for entry %lld", count->GetName(), static_cast<long long>(entry));
    // Stored values are big-endian. For a signed 2-byte leaf, the bytes FF FE give 0xFFFE; the top
    // bit is set, so the upper 48 bits are filled with ones and the result is -2.
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v = (v << 8) | e.data[at + i];
    if (!count->IsUnsigned() && width < 8 && (v >> (8 * width - 1)))  // sign extension
      v |= ~uint64_t{0} << (8 * width);
    return static_cast<int64_t>(v);
  };
  std::vector<int32_t> offsets(static_cast<size_t>(n) + 1);
  int64_t pos = c.keylen;
  // Stops as soon as the position passes the end of the data. The comparison after the loop then
  // rejects the basket, and no offset beyond c.last is stored.
  for (int64_t i = 0; i < n && pos <= c.last; ++i) {
    offsets[static_cast<size_t>(i)] = static_cast<int32_t>(pos);
    for (TObject* o : fLeaves) {
      auto* l = static_cast<TLeaf*>(o);
      int64_t k = l->GetLeafCount() ? countValue(l->GetLeafCount(), c.first + i) : 1;
      if (k < 0 || k > c.last)
        ThrowFormat("count leaf of branch %s gives %lld elements for entry %lld", GetName(), static_cast<long long>(k),
                    static_cast<long long>(c.first + i));
      pos += k * l->GetLenStatic() * l->GetLenType();
    }
  }
  // the count branches' baskets in memory may have changed
  for (TObject* o : fLeaves)
    if (TLeaf* count = static_cast<TLeaf*>(o)->GetLeafCount())
      if (TBranch* cb = count->GetBranch()) cb->UpdateFastWindow();
  if (pos != c.last)
    ThrowFormat("basket of branch %s has no entry offsets, and its count leaves give %lld bytes for its %d",
                GetName(), static_cast<long long>(pos - c.keylen), c.last - c.keylen);
  // One more offset than entries, so that the last entry also finds its end in the slot after its
  // start.
  offsets[static_cast<size_t>(n)] = c.last;
  c.offsets = std::move(offsets);
  c.hasOffsets = true;
  c.unsized = false;
}

// Basket i holds entries [fBasketEntry[i], fBasketEntry[i+1]); -1 when none does.
int TBranch::BasketOf(Long64_t entry) const {
  int n = std::min<int>(fWriteBasket, static_cast<int>(fBasketEntry.size()));
  // Steps back one from the first start greater than entry: with starts {0, 100, 250}, entry 120
  // stops at 250 and gives basket 1. An entry beyond the last start gives the last basket, so
  // callers must check the range themselves.
  auto it = std::upper_bound(fBasketEntry.begin(), fBasketEntry.begin() + n, entry);
  return static_cast<int>(it - fBasketEntry.begin()) - 1;
}

// Points out at the stored bytes of entry without decoding them. They stay in the open basket, a
// cache or an embedded basket, so the view holds only until that memory changes. Returns false for
// an entry out of range and throws FormatError for a basket that cannot be used.
bool TBranch::LoadEntryBytes(Long64_t entry, rootlite::EntryBytes& out) {
  if (entry < 0 || entry >= fEntries) return false;
  rootlite::BranchImpl& m = *fImpl;
  if (fWriteBasket == 0 && m.embedded.empty() && fWriteNev == 0 && fBranches.GetEntriesFast() > 0) {
    // the parent of a split object stores nothing itself
    out = rootlite::EntryBytes();
    return true;
  }
  // entries of the basket being filled are read from it in place
  if (entry >= fEntries - fWriteNev && m.writeBuf.pos() > 0) {
    OpenBasketEntry(entry - (fEntries - fWriteNev), out);
    return true;
  }
  const rootlite::BasketCache* c = &m.cache;
  if (!(m.cache.index >= 0 && entry >= m.cache.first && entry < m.cache.end)) {
    if (const rootlite::BasketCache* e = m.EmbeddedFor(entry)) {
      c = e;
    } else {
      int idx = BasketOf(entry);
      if (idx < 0) ThrowFormat("branch %s has no basket for entry %lld", GetName(), static_cast<long long>(entry));
      // After the swap the older basket is current. If it is the one wanted, nothing is loaded; if
      // not, it is overwritten and the basket just used survives as prevCache. With 5 current and
      // 4 before it, asking for 4 only swaps, and asking for 6 replaces 4.
      std::swap(m.cache, m.prevCache);
      if (m.cache.index != idx) {
        if (fTree) fTree->PrefetchBaskets(entry);
        try {
          LoadBasket(idx);
        } catch (const FormatError&) {
          // Remembered so that GetEntrySlow can refuse later reads of this basket, and
          // PrefetchBasketFor and the read-ahead skip it.
          m.badBaskets.push_back(idx);
          throw;
        }
      }
      if (entry < m.cache.first || entry >= m.cache.end)
        ThrowFormat("branch %s: basket %d holds entries %lld to %lld, not entry %lld", GetName(), idx,
                    static_cast<long long>(m.cache.first), static_cast<long long>(m.cache.end - 1),
                    static_cast<long long>(entry));
    }
  }
  rootlite::EntryInBasket(*c, entry, out, GetName());
  return true;
}

// Finds entry i of the open basket, counted from its first entry. With an offset table the entry
// ends at the next start, or at the write position for the last one.
void TBranch::OpenBasketEntry(Long64_t i, rootlite::EntryBytes& out) const {
  const rootlite::WBuffer& buf = fImpl->writeBuf;
  const std::vector<int32_t>& offsets = fImpl->writeOffsets;
  const size_t keylen = static_cast<size_t>(fBasketKeyLen), last = buf.pos();
  size_t start, stop;
  if (fEntryOffsetLen > 0) {
    if (static_cast<size_t>(i) >= offsets.size())
      ThrowFormat("branch %s: the open basket has no offset for its entry %lld", GetName(), static_cast<long long>(i));
    start = static_cast<size_t>(offsets[static_cast<size_t>(i)]);
    stop = static_cast<size_t>(i) + 1 < offsets.size() ? static_cast<size_t>(offsets[static_cast<size_t>(i) + 1]) : last;
  } else {
    // Without offsets all entries must be of one size. With a key length of 70, a position of 110
    // and 10 entries, the size is 4 and entry 3 lies in [82, 86).
    size_t data = last - keylen;
    if (data % static_cast<size_t>(fWriteNev))
      ThrowFormat("branch %s: the open basket's %d entries are not of one size", GetName(), fWriteNev);
    size_t size = data / static_cast<size_t>(fWriteNev);
    start = keylen + static_cast<size_t>(i) * size;
    stop = start + size;
  }
  if (start < keylen || stop > last || start > stop)
    ThrowFormat("branch %s: entry %lld lies outside its open basket", GetName(),
                static_cast<long long>(fEntries - fWriteNev + i));
  out.data = buf.data() + start;
  out.size = stop - start;
  out.basket = buf.data();
  out.basketSize = last;
  out.offset = start;
  out.firstInBasket = i == 0;
}

// Sends both inline fast paths back to the slow ones, where the next decode or encode rebuilds the
// plan. Needed whenever a leaf's address or its memory changes.
void TBranch::InvalidatePlan() {
  fPlanReady = false;
  fFastFill = false;
  fFastFirst = fFastEnd = 0;
}

// Works out once per set of addresses how each leaf is stored, and whether the branch qualifies
// for the inline paths in BranchImpl.h.
void TBranch::BuildPlan() {
  std::vector<rootlite::LeafPlan>& plan = fImpl->plan;
  plan.clear();
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeaf*>(o);
    rootlite::LeafPlan p;
    p.leaf = l;
    p.count = l->GetLeafCount();
    p.len = l->GetLenStatic();
    p.isString = dynamic_cast<TLeafC*>(l) != nullptr;
    p.elem = static_cast<uint8_t>(p.isString ? 1 : l->GetLenType());
    p.packed = static_cast<uint8_t>(p.isString ? 0 : l->PackedSize());
    plan.push_back(p);
  }
  fPlanReady = true;
  // The fast paths copy one fixed-size array and return, so a string, a count, packing, raw
  // copying or a sub-branch rules them out.
  fFast = !fRaw && !fRawSource && plan.size() == 1 && !plan[0].isString && !plan[0].count && !plan[0].packed &&
          fBranches.GetEntriesFast() == 0 &&
          (plan[0].elem == 1 || plan[0].elem == 2 || plan[0].elem == 4 || plan[0].elem == 8);
  // Filling fast needs more than reading fast: no entry starts to record, memory to copy from, and
  // no maximum to update, since TryFastFill does none of these.
  fFastFill = fFast && fEntryOffsetLen == 0 && plan[0].leaf->GetAddress() && !plan[0].leaf->IsRange();
  fFastSrc = fFastFill ? plan[0].leaf->GetAddress() : nullptr;
  if (fFast) {
    fFastElem = plan[0].elem;
    fFastCount = static_cast<uint32_t>(plan[0].len);
    fFastSize = fFastCount * fFastElem;
    if (!plan[0].leaf->GetAddress()) plan[0].leaf->EnsureCapacity(plan[0].len);
  }
}

// Copies an entry's bytes into the leaves in list order. Returns false when the bytes do not fit
// the leaves, which GetEntrySlow reports as an error.
bool TBranch::DecodeEntry(const rootlite::EntryBytes& e) {
  if (!fPlanReady) BuildPlan();
  const std::vector<rootlite::LeafPlan>& plan = fImpl->plan;
  const uint8_t* p = e.data;
  size_t left = e.size;
  size_t nleaves = plan.size();
  // the common case: one leaf of fixed size
  if (nleaves == 1 && !plan[0].isString && !plan[0].count && !plan[0].packed) {
    const rootlite::LeafPlan& lp = plan[0];
    size_t n = static_cast<size_t>(lp.len);
    // An exact fit with memory in place goes straight to the copy. An entry that is too short is
    // refused; a longer one is accepted, and the bytes after the first n values are ignored.
    if (n * lp.elem != left || !lp.leaf->GetAddress()) {
      if (n * lp.elem > left) return false;
      if (!lp.leaf->GetAddress()) lp.leaf->EnsureCapacity(static_cast<Int_t>(n));
    }
    rootlite::CopyFromBE(lp.leaf->GetAddress(), p, n, lp.elem);
    return true;
  }
  for (size_t i = 0; i < nleaves; ++i) {
    const rootlite::LeafPlan& lp = plan[i];
    TLeaf* l = lp.leaf;
    if (lp.isString) {
      rootlite::RBuffer sb(p, left);
      std::string_view s = sb.ReadTStringView();
      size_t len = s.size();
      if (l->UsesOwnBuffer() || !l->GetAddress()) l->EnsureCapacity(static_cast<Int_t>(len + 1));
      // Memory the leaf does not own holds GetLenStatic() characters including the terminator, so
      // with 8 a string of 10 is cut to 7 plus the zero. An own buffer was just grown to fit.
      size_t cap = l->UsesOwnBuffer() ? len + 1 : static_cast<size_t>(std::max(l->GetLenStatic(), 1));
      size_t copy = std::min(len, cap - 1);
      auto* dst = static_cast<char*>(l->GetAddress());
      std::memcpy(dst, s.data(), copy);
      dst[copy] = 0;
      // Advances by what the stored string takes, length prefix included, even if the copy was cut
      // short, so the next leaf starts at the right byte.
      p += sb.pos();
      left -= sb.pos();
      continue;
    }
    size_t elem = lp.packed ? lp.packed : lp.elem;
    if (elem != 1 && elem != 2 && elem != 3 && elem != 4 && elem != 8) return false;
    size_t n;
    if (lp.count) {
      // A lone array gets its length from the entry: 12 bytes of 4-byte values are 3 elements, and
      // the count leaf need not have been read. With several leaves the count leaf's current value
      // is used, so it must already hold this entry's count.
      if (nleaves == 1) {
        if (left % elem) return false;
        n = left / elem;
      } else {
        Int_t c = lp.count->CountValue();
        if (c < 0) return false;
        n = static_cast<size_t>(c) * static_cast<size_t>(lp.len);
      }
    } else {
      n = static_cast<size_t>(lp.len);
    }
    // Divides instead of multiplying, so a huge n cannot overflow and pass the test.
    if (n > left / elem) return false;
    // the count leaf's maximum grows as a tree in memory is filled
    if (static_cast<Int_t>(n) > l->Capacity() && l->GetAddress() && !l->UsesOwnBuffer() && !l->UsesSharedBuffer())
      l->SetAddress(l->GetAddress());
    if (static_cast<Int_t>(n) > l->Capacity() || !l->GetAddress()) {
      // Only a buffer of the leaf's own can grow. Values beyond the capacity of memory from
      // elsewhere raise an error before anything is copied.
      if (l->UsesOwnBuffer() || !l->GetAddress())
        l->EnsureCapacity(static_cast<Int_t>(n));
      else
        ThrowFormat("branch %s: entry holds %zu values of leaf %s, more than the %d its count leaf allows",
                    GetName(), n, l->GetName(), l->Capacity());
    }
    if (lp.packed)
      l->UnpackValues(p, n);
    else
      rootlite::CopyFromBE(l->GetAddress(), p, n, elem);
    p += n * elem;
    left -= n * elem;
  }
  return true;
}

// Opens the window for TryFastEntry over the cached basket if its entries have the planned fixed
// size. For entries [100, 250) of 4 bytes, entry 120 is then read at fFastData + 80. The pointer
// leads into the cache's bytes, so this has to run again after each change of the cached basket.
void TBranch::UpdateFastWindow() {
  fFastFirst = fFastEnd = 0;
  fFastData = nullptr;
  const rootlite::BasketCache& c = fImpl->cache;
  if (fFast && c.index >= 0 && !c.hasOffsets && static_cast<uint32_t>(c.nevbufsize) == fFastSize) {
    fFastFirst = c.first;
    fFastEnd = c.end;
    fFastData = c.bytes.data() + c.keylen;
    fFastDst = fImpl->plan[0].leaf->GetAddress();
    if (!fFastDst) fFastFirst = fFastEnd = 0;
  }
}

Int_t TBranch::GetEntry(Long64_t entry, Int_t getall) {
  Int_t n = TryFastEntry(entry);
  // The first read in a basket takes the slow path, which loads the basket and moves the window;
  // further entries of a qualifying basket then need just a copy.
  return n != kTakeSlowPath ? n : GetEntrySlow(entry, getall);
}

Int_t TBranch::GetEntrySlow(Long64_t entry, Int_t getall) {
  if (TestBit(kDoNotProcess) && !getall) return 0;
  if (entry < 0 || entry >= fEntries) {
    // Tells a branch that copies from this one that there was no entry, so its Fill adds none
    // instead of repeating the last bytes.
    fRawMissing = true;
    return 0;
  }
  fRawMissing = false;
  // a damaged basket is reported when it is first read; searches that come back to it fail at once
  const rootlite::BranchImpl& m = *fImpl;
  if (!m.badBaskets.empty() && std::find(m.badBaskets.begin(), m.badBaskets.end(), BasketOf(entry)) != m.badBaskets.end() &&
      !m.EmbeddedFor(entry))
    return -1;
  Int_t nbytes = 0;
  try {
    rootlite::EntryBytes e;
    if (!LoadEntryBytes(entry, e)) return 0;
    // Copied because the view leads into basket memory, while Fill or a copying branch needs the
    // bytes later.
    if (fRaw) fRawEntry.assign(e.data, e.data + e.size);
    if (!DecodeEntry(e)) {
      ThrowFormat("entry %lld does not match the leaves of branch %s (%zu bytes)", static_cast<long long>(entry),
                  GetName(), e.size);
    }
    nbytes = static_cast<Int_t>(e.size);
    UpdateFastWindow();
  } catch (const FormatError& ex) {
    TFile* f = fTree ? fTree->GetCurrentFile() : nullptr;
    ::Error("TBranch::GetEntry", "file %s, branch %s, entry %lld: %s", f ? f->GetName() : "?", GetName(),
            static_cast<long long>(entry), ex.what());
    // A failed load or decode can leave a cache in an unknown state. Both are emptied, and the
    // window that pointed into one is closed.
    fImpl->cache.Reset();
    fImpl->prevCache.Reset();
    UpdateFastWindow();
    return -1;
  }
  fReadEntry = entry;
  for (TObject* o : fBranches) {
    // The first sub-branch to fail ends the read with -1; this branch and the earlier sub-branches
    // have been read by then.
    Int_t n = static_cast<TBranch*>(o)->GetEntry(entry, getall);
    if (n < 0) return -1;
    nbytes += n;
  }
  return nbytes;
}

// Writing entries

void TBranch::EncodeEntry(rootlite::WBuffer& b) {
  if (!fPlanReady) BuildPlan();
  for (const rootlite::LeafPlan& lp : fImpl->plan) {
    TLeaf* l = lp.leaf;
    if (lp.isString) {
      auto* lc = static_cast<TLeafC*>(l);
      const char* s = static_cast<const char*>(lc->GetAddress());
      // The leaf's own buffer bounds the search for the terminator. A string in memory the leaf
      // does not own has no known size and must be zero-terminated.
      size_t cap = lc->UsesOwnBuffer() ? static_cast<size_t>(lc->Capacity()) : std::string::npos;
      size_t len = s ? strnlen(s, cap) : 0;
      b.WriteTString(std::string_view(s ? s : "", len));
      // Length and maximum follow the longest string written, terminator included: "abc" raises
      // them to 4.
      if (static_cast<Int_t>(len + 1) > lc->GetLenStatic()) lc->SetLen(static_cast<Int_t>(len + 1));
      if (static_cast<Int_t>(len + 1) > lc->GetMaximum()) lc->SetMaximumValue(static_cast<Int_t>(len + 1));
      continue;
    }
    size_t n = static_cast<size_t>(lp.len);
    // For "v[n][3]" with n = 2 this writes 6 values; a negative count writes none.
    if (lp.count) n *= static_cast<size_t>(std::max(lp.count->CountValue(), 0));
    if (!l->GetAddress() || (static_cast<Int_t>(n) > l->Capacity() && l->UsesOwnBuffer()))
      l->EnsureCapacity(static_cast<Int_t>(n));
    if (l->UsesSharedBuffer() && n > static_cast<size_t>(std::max(l->Capacity(), 0))) {
      // a count read from a damaged entry: the source holds fewer values
      Error("Fill", "branch %s: count %zu of leaf %s exceeds the %d values read; only these are written", GetName(),
            n, l->GetName(), l->Capacity());
      n = static_cast<size_t>(std::max(l->Capacity(), 0));
    }
    b.WriteArray(l->GetAddress(), n, lp.elem);
    if (l->IsRange()) l->UpdateMaximum();
  }
}

void TBranch::StartEntry() {
  if (fImpl->writeBuf.pos() == 0) {
    if (fBasketKeyLen == 0)
      fBasketKeyLen = rootlite::BasketKeyHeader(GetName(), fTree ? fTree->GetName() : "", 0, 0).fKeyLen;
    // a basket grows with its entries; the up-front reservation is bounded (a damaged source may declare any size)
    fImpl->writeBuf.Reserve(static_cast<size_t>(std::clamp(fBasketSize, 0, 1 << 24)) + 1024);
    // The key header's room comes first, so entries begin at fBasketKeyLen and the offsets
    // recorded below count from the start of the record, as the stored table does.
    fImpl->writeBuf.Resize(static_cast<size_t>(fBasketKeyLen));
    fImpl->writeOffsets.clear();
    fWriteNev = 0;
  }
  if (fEntryOffsetLen > 0) fImpl->writeOffsets.push_back(static_cast<int32_t>(fImpl->writeBuf.pos()));
}

Int_t TBranch::FinishEntry(size_t n) {
  ++fWriteNev;
  ++fEntries;
  ++fEntryNumber;
  // Space the offset table will take: its count, one start per entry and the extra last slot, each
  // 4 bytes.
  size_t offsetsBytes = fEntryOffsetLen > 0 ? 4 * (fImpl->writeOffsets.size() + 2) : 0;
  // Closes the basket when one more entry of this size would reach fBasketSize. With a size of
  // 32000 and no offsets, a 20-byte entry ending at 31980 closes it. TryFastFill makes the same
  // test.
  if (fImpl->writeBuf.pos() + offsetsBytes + n >= static_cast<size_t>(fBasketSize)) {
    if (WriteBasket() < 0) return -1;
  }
  return static_cast<Int_t>(n);
}

Int_t TBranch::AppendEntry(const uint8_t* data, size_t n) {
  StartEntry();
  fImpl->writeBuf.WriteBytes(data, n);
  return FinishEntry(n);
}

// Appends one entry to this branch and its sub-branches and returns its bytes, or -1 on failure.
// Raw branches pass on stored bytes unchanged; the others encode their leaves.
Int_t TBranch::Fill() {
  Int_t fast = TryFastFill();
  if (fast >= 0) return fast;
  if (fast == kFastFillFailed) return -1;
  if (TestBit(kDoNotProcess)) return 0;
  if (!fPlanReady) BuildPlan();
  Int_t nbytes = 0;
  // a branch that holds fewer entries than its tree (ROOT writes such) keeps them in the copy
  if (fRawSource && fRawSource->fRawMissing) return 0;
  if (fRaw || fRawSource) {
    const std::vector<uint8_t>& raw = fRawSource ? fRawSource->RawEntry() : fRawEntry;
    nbytes = AppendEntry(raw.data(), raw.size());
  } else {
    nbytes = FillEncoded();
  }
  if (nbytes < 0) return -1;
  return FillSubBranches(nbytes);
}

Int_t TBranch::FillEncoded() {
  StartEntry();
  size_t before = fImpl->writeBuf.pos();
  EncodeEntry(fImpl->writeBuf);
  return FinishEntry(fImpl->writeBuf.pos() - before);
}

Int_t TBranch::FillSubBranches(Int_t nbytes) {
  for (Int_t i = 0, n = fBranches.GetEntriesFast(); i < n; ++i) {
    Int_t r = static_cast<TBranch*>(fBranches.UncheckedAt(i))->Fill();
    if (r < 0) return -1;
    nbytes += r;
  }
  return nbytes;
}

// Closes the open basket in one of three ways: kept in memory without a file, handed to the write
// queue under implicit MT, or written at once. Returns the record length, 0 when it is not known
// yet or nothing was written, and -1 on failure. flush says that a queued basket's bytes or
// failure belong to a flush.
Int_t TBranch::WriteBasket(bool flush) {
  rootlite::BranchImpl& m = *fImpl;
  if (fWriteNev == 0) return 0;
  TFile* f = fTree ? fTree->GetCurrentFile() : nullptr;
  if (f && !f->IsWritable()) {
    ::Error("TBranch::WriteBasket", "branch %s: the tree is not attached to a writable file; entries are lost",
            GetName());
    m.writeBuf.Clear();
    fWriteNev = 0;
    return -1;
  }
  // Slot fWriteBasket + 1 must exist for the end marker: a table of 10 grows to 20 when
  // fWriteBasket is 9.
  if (fWriteBasket + 1 >= static_cast<Int_t>(fBasketBytes.size())) {
    size_t n = std::max<size_t>(fBasketBytes.size() * 2, 10);
    fBasketBytes.resize(n, 0);
    fBasketEntry.resize(n, 0);
    fBasketSeek.resize(n, 0);
  }
  Long64_t first = fEntries - fWriteNev;
  if (!f) return KeepBasketInMemory(first);
  if (rootlite::RecordQueue* q = f->Impl().WriteQueue()) {
    // compressed on the pool, written in turn; the slot is filled in when it is
    std::unique_ptr<rootlite::RecordQueue::Record> r = q->Take();
    bool ok = rootlite::PrepareBasketRecord(*fTree, *this, m.writeBuf, m.writeOffsets, fWriteNev, fWriteBasket,
                                            r->header);
    // Hands the finished bytes to the record and takes over its buffer for the next basket,
    // without a copy. Has to follow PrepareBasketRecord, which completes writeBuf.
    std::swap(r->buf, m.writeBuf);
    m.writeBuf.Clear();
    m.writeOffsets.clear();
    fWriteNev = 0;
    if (!ok) return -1;  // reported, as in serial writing
    r->header.fDatime = rootlite::DatimeNow();  // dated when serial writing would date it
    r->compress = GetCompressionSettings();
    int slot = fWriteBasket;
    // slot is captured by value because fWriteBasket has moved on by the time the record is
    // written.
    r->written = [this, slot, flush](rootlite::RecordFate fate, const rootlite::KeyHeader& h) {
      fImpl->queued.Settled();
      switch (fate) {
        case rootlite::RecordFate::kWritten:
          BasketWritten(slot, h.fNbytes, h.fKeyLen, h.fObjLen, h.fSeekKey, flush);
          break;
        case rootlite::RecordFate::kFailed:
          // reported once by the file, as in serial writing, when the basket's turn came
          (flush ? fImpl->flushFailed : fImpl->writeFailed) = true;
          break;
        case rootlite::RecordFate::kDropped:
          break;
      }
    };
    // Entry ranges are known at once and let lookups work; length and seek arrive later through
    // BasketWritten.
    fBasketEntry[slot] = first;
    ++fWriteBasket;
    fBasketEntry[fWriteBasket] = fEntries;
    // Counted before the push, so that the callback's Settled cannot run ahead of it.
    m.queued.Queued(f->Impl());
    q->Push(std::move(r));
    // An earlier queued basket may have failed since the last call. That failure is reported here,
    // once, although the present basket has been queued.
    if (m.writeFailed && !flush) {
      m.writeFailed = false;
      return -1;
    }
    return 0;
  }
  std::optional<rootlite::WrittenBasket> w =
      rootlite::WriteBasketRecord(f->Impl(), *fTree, *this, m.writeBuf, m.writeOffsets, fWriteNev, fWriteBasket);
  m.writeBuf.Clear();
  m.writeOffsets.clear();
  fWriteNev = 0;
  if (!w) return -1;  // reported once by the file (after a write error, later baskets fail silently)
  fBasketEntry[fWriteBasket] = first;
  ++fWriteBasket;
  fBasketEntry[fWriteBasket] = fEntries;
  // flush stays false because QueueBaskets adds the returned length itself; passing true would
  // count the basket twice.
  BasketWritten(fWriteBasket - 1, w->nbytes, w->keylen, w->objlen, w->seek, false);
  return w->nbytes;
}

// A tree attached to no file keeps its full baskets in memory, as ROOT does: they
// read as baskets kept in the branch record, with fBasketSeek 0.
Int_t TBranch::KeepBasketInMemory(Long64_t first) {
  rootlite::BranchImpl& m = *fImpl;
  rootlite::BasketCache c;
  c.index = fWriteBasket;
  c.first = first;
  c.end = fEntries;
  c.keylen = fBasketKeyLen;
  c.last = static_cast<int32_t>(m.writeBuf.pos());
  c.bytes.assign(m.writeBuf.data(), m.writeBuf.data() + m.writeBuf.pos());
  if (fEntryOffsetLen > 0) {
    c.hasOffsets = true;
    c.offsets = m.writeOffsets;
    c.offsets.push_back(c.last);
  } else {
    // WriteBasket has made sure fWriteNev is not 0, and it must be used before it is reset below.
    c.nevbufsize = (c.last - c.keylen) / fWriteNev;
  }
  // Appending keeps embedded in entry order, which EmbeddedFor's binary search needs.
  m.embedded.push_back(std::move(c));
  m.writeBuf.Clear();
  m.writeOffsets.clear();
  fWriteNev = 0;
  fBasketEntry[fWriteBasket] = first;
  fBasketSeek[fWriteBasket] = 0;
  fBasketBytes[fWriteBasket] = 0;
  ++fWriteBasket;
  fBasketEntry[fWriteBasket] = fEntries;
  return 0;
}

void TBranch::BasketWritten(int slot, int32_t nbytes, int32_t keylen, int32_t objlen, int64_t seek, bool flush) {
  rootlite::BranchImpl& m = *fImpl;
  fBasketBytes[slot] = nbytes;
  fBasketSeek[slot] = seek;
  // Total bytes include the key: keylen 70, objlen 4000 and nbytes 1500 add 4070 to fTotBytes and
  // 1500 to fZipBytes.
  fTotBytes += keylen + objlen;
  fZipBytes += nbytes;
  if (flush) m.flushedBytes += nbytes;
  if (fTree) fTree->NoteBytesWritten(keylen + objlen, nbytes);
}

// First half of a flush: closes the open baskets of this branch and those below it. Their sizes
// may still be pending, so TakeFlushedBytes gives the total only after the queue has been written
// out.
bool TBranch::QueueBaskets() {
  fImpl->flushedBytes = 0;
  fImpl->flushFailed = false;
  if (fImpl->writeFailed) {
    fImpl->writeFailed = false;
    return false;
  }
  if (fWriteNev > 0) {
    Int_t r = WriteBasket(true);
    if (r < 0) return false;
    // Adds the length of a basket written directly; a queued one returns 0 here and is added by
    // BasketWritten.
    fImpl->flushedBytes += r;
  }
  for (TObject* o : fBranches)
    if (!static_cast<TBranch*>(o)->QueueBaskets()) return false;
  return true;
}

Long64_t TBranch::TakeFlushedBytes() {
  Long64_t n = fImpl->flushedBytes;
  bool failed = fImpl->flushFailed;
  fImpl->flushedBytes = 0;
  fImpl->flushFailed = false;
  // Goes on after a failure so that the counters of all sub-branches are collected and cleared for
  // the next flush.
  for (TObject* o : fBranches) {
    Long64_t s = static_cast<TBranch*>(o)->TakeFlushedBytes();
    if (s < 0) failed = true;
    n += std::max<Long64_t>(s, 0);
  }
  return failed ? -1 : n;
}

Int_t TBranch::FlushBaskets() {
  bool ok = QueueBaskets();
  // what the flush queued (of this branch or those below it) is written before it is counted
  if (TFile* f = fTree ? fTree->GetCurrentFile() : nullptr) f->Impl().WritePending();
  Long64_t n = TakeFlushedBytes();
  return ok && n >= 0 ? static_cast<Int_t>(n) : -1;
}

// Cloning

void TBranch::CloneFieldsInto(TBranch* c) const {
  c->SetName(GetName());
  c->SetTitle(GetTitle());
  // The copy starts enabled even if this branch is disabled. Compression, entries and baskets are
  // not copied, so it begins empty with its own tree's compression.
  c->SetBitsWord(GetBitsWord() & ~static_cast<UInt_t>(kDoNotProcess));
  c->fFillColor = fFillColor;
  c->fFillStyle = fFillStyle;
  c->fBasketSize = std::clamp(fBasketSize, 100, 1 << 30);
  c->fEntryOffsetLen = fEntryOffsetLen;
  c->fOffset = fOffset;
  c->fSplitLevel = fSplitLevel;
  // A copy of a raw branch is not raw itself; ShareMemoryWith links it to its source through
  // fRawSource.
  c->fRaw = false;
}

namespace {
// Copies a leaf's layout but no address; ShareMemoryWith supplies that. A class that cannot be
// created is replaced by TLeafD, which keeps leaf positions equal to the source's.
TLeaf* CloneLeaf(const TLeaf* l, TBranch* parent) {
  TLeaf* c = static_cast<TLeaf*>(rootlite::CreateObject(l->ClassName()));
  if (!c) c = new TLeafD();
  c->SetName(l->GetName());
  c->SetTitle(l->GetTitle());
  c->SetLen(l->GetLenStatic());
  c->SetLenType(l->GetLenType());
  c->SetOffset(l->GetOffset());
  c->SetRange(l->IsRange());
  c->SetUnsigned(l->IsUnsigned());
  c->SetDims(l->GetDims());
  c->SetBranch(parent);
  return c;
}
}  // namespace

TBranch* TBranch::CloneStructure(TTree* tree, TBranch* parent) {
  auto* c = new TBranch();
  c->InitFromTree(tree);
  CloneFieldsInto(c);
  c->fParent = parent;
  for (TObject* o : fLeaves) c->fLeaves.Add(CloneLeaf(static_cast<TLeaf*>(o), c));
  for (TObject* o : fBranches) c->fBranches.Add(static_cast<TBranch*>(o)->CloneStructure(tree, c));
  // Each level binds only its own leaves, since ShareMemoryWith does not descend; the recursive
  // calls above have done it for the sub-branches.
  c->ShareMemoryWith(this);
  return c;
}

void TBranch::ShareMemoryWith(TBranch* source) {
  InvalidatePlan();
  if (source->fRaw) {
    fRawSource = source;
    return;
  }
  fRawSource = nullptr;
  // Leaves are paired by position. A source leaf without memory is given some first, so that both
  // branches use the same address.
  for (Int_t i = 0; i < fLeaves.GetEntriesFast() && i < source->fLeaves.GetEntriesFast(); ++i) {
    auto* mine = static_cast<TLeaf*>(fLeaves.At(i));
    auto* theirs = static_cast<TLeaf*>(source->fLeaves.At(i));
    if (!theirs->GetAddress()) theirs->SetAddress(nullptr);
    mine->ShareBuffer(theirs->GetAddress(), theirs->Capacity());
  }
  fAddress = source->fAddress;
}

// Clones hold plain pointers into this branch's buffers, so they have to be bound again when a
// buffer moves. They are found by branch name.
void TBranch::OwnBufferMoved() {
  if (!fTree) return;
  for (TTree* c : fTree->GetClones())
    if (TBranch* cb = c->GetBranch(GetName())) cb->ShareMemoryWith(this);
}

void TBranch::DetachMemory() {
  InvalidatePlan();
  if (fRawSource) {
    // Keeps a copy of the last raw entry and turns raw itself, so the branch no longer depends on
    // its source and Fill can still write that entry.
    fRawEntry = fRawSource->RawEntry();
    fRawSource = nullptr;
    fRaw = true;
  }
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeaf*>(o);
    if (!l->UsesOwnBuffer()) l->SetAddress(nullptr);
  }
  fAddress = nullptr;
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->DetachMemory();
}

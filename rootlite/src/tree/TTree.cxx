#include "TTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "TArray.h"
#include "TBranchObject.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TFriendElement.h"
#include "TVirtualTreePlayer.h"
#include "TKey.h"
#include "TROOT.h"
#include "io/FileImpl.h"
#include "io/ImplicitMT.h"
#include "io/RecordQueue.h"
#include "objects/ObjectIO.h"
#include "objects/StreamerInfo.h"
#include "tree/BranchImpl.h"
#include "tree/Collections.h"

RL_CLASS_IMPL(TTree, TNamed, 19)
static rootlite::ClassRegistrar<TTree> gRegTree("TTree");

using rootlite::ThrowFormat;

namespace {
void ForEachBranch(const TObjArray& branches, const std::function<void(TBranch*)>& f) {
  for (TObject* o : branches) {
    auto* b = static_cast<TBranch*>(o);
    if (!b) continue;
    f(b);
    ForEachBranch(*b->GetListOfBranches(), f);
  }
}

char LeafLetter(int code) {
  switch (code) {
    case kChar_t: return 'B';
    case kUChar_t: return 'b';
    case kShort_t: return 'S';
    case kUShort_t: return 's';
    case kInt_t: return 'I';
    case kUInt_t: return 'i';
    case kLong_t: case kLong64_t: return 'L';
    case kULong_t: case kULong64_t: return 'l';
    case kFloat_t: return 'F';
    case kDouble_t: return 'D';
    case kBool_t: return 'O';
    default: return 0;
  }
}
}  // namespace

// TClusterIterator: ROOT's walk over fClusterRangeEnd / fClusterSize, then fAutoFlush.

TTree::TClusterIterator::TClusterIterator(TTree* tree, Long64_t firstEntry) : fTree(tree) {
  const auto& ends = fTree->fClusterRangeEnd;
  if (!ends.empty()) {
    // the range holding firstEntry: the first whose inclusive end is at or after it
    fClusterRange = static_cast<size_t>(std::lower_bound(ends.begin(), ends.end(), firstEntry) - ends.begin());
    Long64_t pedestal = fClusterRange == 0 ? 0 : ends[fClusterRange - 1] + 1;
    Long64_t autoflush = fClusterRange == ends.size() ? fTree->fAutoFlush
                         : fClusterRange < fTree->fClusterSize.size() ? fTree->fClusterSize[fClusterRange]
                                                                       : 0;
    if (autoflush <= 0) autoflush = GetEstimatedClusterSize();
    Long64_t inRange = firstEntry - pedestal;
    fStartEntry = pedestal + inRange - inRange % autoflush;
  } else if (fTree->fAutoFlush <= 0) {
    fStartEntry = firstEntry;
  } else {
    fStartEntry = firstEntry - firstEntry % fTree->fAutoFlush;
  }
  fNextEntry = fStartEntry;
}

Long64_t TTree::TClusterIterator::GetEstimatedClusterSize() {
  if (fTree->fAutoFlush > 0) return fTree->fAutoFlush;
  if (fEstimatedSize > 0) return fEstimatedSize;
  Long64_t zip = fTree->fZipBytes;
  if (zip == 0) {
    fEstimatedSize = std::max<Long64_t>(fTree->GetEntries() - 1, 1);
  } else {
    const Long64_t cacheSize = 30000000;  // ROOT's default read cache
    Long64_t estimate = static_cast<Long64_t>(static_cast<double>(fTree->GetEntries()) * cacheSize / zip);
    fEstimatedSize = estimate > 0 ? estimate : 1;
  }
  return fEstimatedSize;
}

Long64_t TTree::TClusterIterator::Next() {
  fStartEntry = fNextEntry;
  const auto& ends = fTree->fClusterRangeEnd;
  if (!ends.empty() || fTree->fAutoFlush > 0) {
    if (fClusterRange < ends.size() && fStartEntry > ends[fClusterRange]) ++fClusterRange;
    if (fClusterRange >= ends.size()) {
      fNextEntry += GetEstimatedClusterSize();
    } else {
      Long64_t size = fClusterRange < fTree->fClusterSize.size() ? fTree->fClusterSize[fClusterRange] : 0;
      if (size <= 0) size = GetEstimatedClusterSize();
      fNextEntry += size;
      // a partial last cluster of the range: the next begins the next range
      if (fNextEntry > ends[fClusterRange]) fNextEntry = ends[fClusterRange] + 1;
    }
  } else {
    fNextEntry = fStartEntry + GetEstimatedClusterSize();
  }
  if (fNextEntry > fTree->GetEntries()) fNextEntry = fTree->GetEntries();
  return fStartEntry;
}

TTree::TTree() {
  fBranches.SetOwner(kTRUE);
  fLeaves.SetOwner(kFALSE);
  SetBitsWord(0x03000008);
  fLineColor = 602;
  fFillColor = 0;
  fFillStyle = 1001;
}

TTree::TTree(const char* name, const char* title, Int_t splitlevel) : TTree() {
  SetName(name);
  SetTitle(title);
  fSplitLevel = splitlevel;
  fDirectory = gDirectory;
  if (fDirectory) fDirectory->Append(this);
}

TTree::~TTree() {
  if (fDirectory) fDirectory->Remove(this);
  // clones read from our memory: give them their own
  for (TTree* c : fClones) {
    ForEachBranch(c->fBranches, [](TBranch* b) { b->DetachMemory(); });
    c->fCloneSource = nullptr;
  }
  fClones.clear();
  if (fCloneSource) fCloneSource->RemoveClone(this);
  delete fPlayer;
  fPlayer = nullptr;
  if (fFriends) fFriends->Delete();
  delete fFriends;
  fFriends = nullptr;
  if (fAliases) fAliases->Delete();
  delete fAliases;
  fAliases = nullptr;
  gROOT->RecursiveRemove(this);
  ResetBit(kMustCleanup);
  fLeaves.Clear();
  fBranches.Delete();
}

void TTree::SetDirectory(TDirectory* dir) {
  if (fDirectory == dir) return;
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = dir;
  if (fDirectory) fDirectory->Append(this);
}

TFile* TTree::GetCurrentFile() const { return fDirectory ? fDirectory->GetFile() : nullptr; }

Int_t TTree::GetCompressionSettings() const {
  TFile* f = GetCurrentFile();
  return f ? f->GetCompressionSettings() : 1;
}

Long64_t TTree::GetSeekDir() const {
  auto* d = dynamic_cast<TDirectoryFile*>(fDirectory);
  return d ? d->GetSeekDir() : 0;
}

void TTree::AddClone(TTree* clone) {
  if (std::find(fClones.begin(), fClones.end(), clone) == fClones.end()) fClones.push_back(clone);
}

void TTree::RemoveClone(TTree* clone) { fClones.erase(std::remove(fClones.begin(), fClones.end(), clone), fClones.end()); }

void TTree::RecursiveRemove(TObject* obj) {
  if (obj == fDirectory) fDirectory = nullptr;
}

// Branches

void TTree::RegisterLeaves(TBranch* b) {
  for (TObject* l : *b->GetListOfLeaves()) fLeaves.Add(l);
  for (TObject* s : *b->GetListOfBranches()) RegisterLeaves(static_cast<TBranch*>(s));
}

void TTree::AddBranch(TBranch* b) {
  fBranches.Add(b);
  RegisterLeaves(b);
}

TBranch* TTree::Branch(const char* name, void* address, const char* leaflist, Int_t bufsize) {
  if (GetBranch(name)) {
    Error("Branch", "a branch named %s exists already", name);
    return nullptr;
  }
  auto* b = new TBranch(this, name, address, leaflist, bufsize);
  if (b->IsZombie()) {  // the leaf list was reported
    delete b;
    return nullptr;
  }
  AddBranch(b);
  return b;
}

TBranch* TTree::BranchBasic(const char* name, void* address, int dataType, Int_t bufsize) {
  char letter = LeafLetter(dataType);
  if (!letter) {
    Error("Branch", "branch %s: the type of the given address (%d) cannot be stored in a leaf", name, dataType);
    return nullptr;
  }
  std::string leaflist = std::string(name) + "/" + letter;
  return Branch(name, address, leaflist.c_str(), bufsize);
}

TBranch* TTree::BranchObject(const char* name, const char* classname, void** addobj, Int_t bufsize,
                             Int_t splitlevel) {
  if (!classname || !*classname) {
    Error("Branch", "branch %s: only std::vector of numeric types can be given by the address of a pointer", name);
    return nullptr;
  }
  if (GetBranch(name)) {
    Error("Branch", "a branch named %s exists already", name);
    return nullptr;
  }
  auto* b = new TBranchElement(this, name, classname, addobj, bufsize, splitlevel);
  if (b->IsZombie()) {  // the class was reported
    delete b;
    return nullptr;
  }
  AddBranch(b);
  return b;
}

Int_t TTree::fgBranchStyle = 1;

TBranch* TTree::Branch(const char* name, const char* classname, void* addobj, Int_t bufsize, Int_t splitlevel) {
  if (fgBranchStyle == 0) return BranchOld(name, classname, addobj, bufsize, splitlevel < 0 ? 0 : splitlevel);
  return BranchObject(name, classname, static_cast<void**>(addobj), bufsize, splitlevel);
}

TBranch* TTree::BranchOld(const char* name, const char* classname, void* addobj, Int_t bufsize, Int_t splitlevel) {
  std::string cls = classname ? classname : "";
  if (!rootlite::IsRegisteredClass(cls) || !rootlite::BuiltinStreamerInfo(cls)) {
    Error("BranchOld", "branch %s: class %s is not a TObject-derived class this library can stream", name,
          cls.c_str());
    return nullptr;
  }
  if (cls.size() > 255) {
    Error("BranchOld", "branch %s: class name %s is too long for an object branch", name, cls.c_str());
    return nullptr;
  }
  if (GetBranch(name)) {
    Error("BranchOld", "a branch named %s exists already", name);
    return nullptr;
  }
  if (splitlevel > 0)
    Warning("BranchOld", "branch %s: split level %d is not supported; the object is written unsplit", name,
            splitlevel);
  auto* b = new TBranchObject(this, name, cls.c_str(), addobj, bufsize, 0);
  AddBranch(b);
  return b;
}

TBranch* TTree::GetBranch(const char* name) {
  if (!name) return nullptr;
  for (TObject* o : fBranches)
    if (o && std::strcmp(o->GetName(), name) == 0) return static_cast<TBranch*>(o);
  TBranch* found = nullptr;
  ForEachBranch(fBranches, [&](TBranch* b) {
    if (!found && std::strcmp(b->GetName(), name) == 0) found = b;
  });
  return found;
}

TLeaf* TTree::GetLeaf(const char* name) {
  if (!name) return nullptr;
  for (TObject* o : fLeaves)
    if (o && std::strcmp(o->GetName(), name) == 0) return static_cast<TLeaf*>(o);
  std::string n(name);
  auto slash = n.find('/');
  if (slash != std::string::npos) {
    if (TBranch* b = GetBranch(n.substr(0, slash).c_str())) return b->GetLeaf(n.substr(slash + 1).c_str());
  }
  return nullptr;
}

// Addresses

Int_t TTree::SetBranchAddress(const char* bname, void* add, TBranch** ptr) {
  TBranch* b = GetBranch(bname);
  if (!b) {
    if (ptr) *ptr = nullptr;
    Error("SetBranchAddress", "unknown branch -> %s", bname);
    return kMissingBranch;
  }
  b->SetAddress(add);
  if (ptr) *ptr = b;
  for (TTree* c : fClones)
    if (TBranch* cb = c->GetBranch(bname)) cb->ShareMemoryWith(b);
  return kVoidPtr;
}

Int_t TTree::SetBranchAddressChecked(const char* bname, void* add, TBranch** ptr, const rootlite::BranchType& t) {
  TBranch* b = GetBranch(bname);
  if (!b) {
    if (ptr) *ptr = nullptr;
    Error("SetBranchAddress", "unknown branch -> %s", bname);
    return kMissingBranch;
  }
  rootlite::BranchType want = b->ExpectedType();
  if (!t.className.empty() || !want.className.empty()) {
    std::string given = rootlite::NormalizeClassName(t.className);
    std::string need = rootlite::NormalizeClassName(want.className);
    if (given != need) {
      const char* g = !given.empty() ? given.c_str() : rootlite::DataTypeName(t.dataType);
      const char* n = !need.empty() ? need.c_str() : rootlite::DataTypeName(want.dataType);
      Error("SetBranchAddress", "The pointer type given \"%s\" does not correspond to the type needed \"%s\" by the branch: %s",
            g, n, bname);
      if (ptr) *ptr = nullptr;
      return kClassMismatch;
    }
    auto* be = dynamic_cast<TBranchElement*>(b);
    if (be && t.byObject)
      be->SetObject(add);
    else
      b->SetAddress(add);
  } else {
    // Double32_t and Float16_t are double and float in memory
    auto inMemory = [](int d) { return d == kDouble32_t ? kDouble_t : d == kFloat16_t ? kFloat_t : d; };
    if (inMemory(t.dataType) != inMemory(want.dataType) && t.dataType != kChar_t && want.dataType != 0 &&
        t.dataType != 0) {
      Error("SetBranchAddress",
            "The pointer type given \"%s\" (%d) does not correspond to the type needed \"%s\" (%d) by the branch: %s",
            rootlite::DataTypeName(t.dataType), t.dataType, rootlite::DataTypeName(want.dataType), want.dataType,
            bname);
      if (ptr) *ptr = nullptr;
      return kMismatch;
    }
    b->SetAddress(add);
  }
  if (ptr) *ptr = b;
  for (TTree* c : fClones)
    if (TBranch* cb = c->GetBranch(bname)) cb->ShareMemoryWith(b);
  return fMakeClass ? kMakeClass : kMatch;
}

void TTree::SetBranchStatus(const char* bname, Bool_t status, UInt_t* found) {
  std::string pat = bname ? bname : "";
  UInt_t n = 0;
  auto match = [&](const char* name) {
    if (pat == "*") return true;
    if (!pat.empty() && pat.back() == '*') return std::strncmp(name, pat.c_str(), pat.size() - 1) == 0;
    return pat == name;
  };
  ForEachBranch(fBranches, [&](TBranch* b) {
    if (match(b->GetName())) {
      b->SetStatus(status);
      ++n;
    }
  });
  if (found) *found = n;
  if (!n && !found) Error("SetBranchStatus", "unknown branch -> %s", bname);
}

Bool_t TTree::GetBranchStatus(const char* bname) const {
  TBranch* b = const_cast<TTree*>(this)->GetBranch(bname);
  return b ? b->GetStatus() : kFALSE;
}

void TTree::SetMakeClass(Int_t make) {
  fMakeClass = make;
  ForEachBranch(fBranches, [&](TBranch* b) { b->SetMakeClass(make != 0); });
}

void TTree::ResetBranchAddresses() {
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->ResetAddress();
}

// Reading

Long64_t TTree::LoadTree(Long64_t entry) {
  fReadEntry = entry;
  if (fReadEntry >= fEntries) {
    fReadEntry = -1;
    return -2;
  }
  return fReadEntry;
}

Int_t TTree::GetEntry(Long64_t entry, Int_t getall) {
  if (entry < 0 || entry >= fEntries) return 0;
  fReadEntry = entry;
  Int_t nbytes = 0;
  for (Int_t i = 0, nb = fBranches.GetEntriesFast(); i < nb; ++i) {
    auto* b = static_cast<TBranch*>(fBranches.UncheckedAt(i));
    Int_t n = b->TryFastEntry(entry);
    if (n == TBranch::kTakeSlowPath) n = b->GetEntry(entry, getall);
    if (n < 0) return -1;
    nbytes += n;
  }
  return nbytes;
}

void TTree::PrefetchBaskets(Long64_t entry) {
  if (entry == fPrefetchedFor) return;
  fPrefetchedFor = entry;
  TFile* f = GetCurrentFile();
  if (!f || !f->IsOpen()) return;
  std::shared_ptr<rootlite::ThreadPool> pool = rootlite::ImplicitPool();
  if (!pool || pool->Size() <= 1) return;  // a pool of one runs tasks only where they are waited for
  for (Int_t i = 0, nb = fBranches.GetEntriesFast(); i < nb; ++i)
    static_cast<TBranch*>(fBranches.UncheckedAt(i))->PrefetchBasketFor(entry, pool, *f);
}

// Writing

Int_t TTree::Fill() {
  Int_t nbytes = 0;
  bool failed = false;
  {
    // the baskets this entry fills up are queued (implicit MT) as one batch
    TFile* f = GetCurrentFile();
    rootlite::RecordQueue::Batch batch(f ? f->Impl().ExistingQueue() : nullptr);
    for (Int_t i = 0, nb = fBranches.GetEntriesFast(); i < nb; ++i) {
      auto* b = static_cast<TBranch*>(fBranches.UncheckedAt(i));
      Int_t n = b->TryFastFill();
      if (n == TBranch::kTakeSlowPath) n = b->Fill();
      if (n < 0)
        failed = true;
      else
        nbytes += n;
    }
  }
  ++fEntries;
  if (failed) return -1;
  // clusters: flush every branch together, first by size, then every fAutoFlush entries
  if (fAutoFlush != 0 || fAutoSave != 0) {
    if (fFlushedBytes == 0) {
      SettleZipBytes();
      if ((fAutoFlush < 0 && fZipBytes > -fAutoFlush) || (fAutoSave < 0 && fZipBytes > -fAutoSave) ||
          (fAutoFlush > 0 && fEntries % std::max<Long64_t>(1, fAutoFlush) == 0) ||
          (fAutoSave > 0 && fEntries % std::max<Long64_t>(1, fAutoSave) == 0)) {
        if (FlushBaskets() < 0) failed = true;
        fFlushedBytes = std::max<Long64_t>(fZipBytes, 1);
        fAutoFlush = fEntries;
        if (fAutoSave < 0)
          fAutoSave = std::max(fAutoFlush, fEntries * ((-fAutoSave / std::max<Long64_t>(fZipBytes, 1)) / fEntries));
        else if (fAutoSave > 0)
          fAutoSave = fAutoFlush * (fAutoSave / fAutoFlush);
        if (!failed && fAutoSave != 0 && fEntries >= fAutoSave && AutoSave() <= 0) failed = true;
      }
    } else if (fAutoFlush > 0 && fEntries > 1 && fEntries % fAutoFlush == 0) {
      if (fAutoSave != 0 && fEntries % fAutoSave == 0) {
        if (AutoSave("flushbaskets") <= 0) failed = true;
      } else if (FlushBaskets() < 0) {
        failed = true;
      }
      fFlushedBytes = fZipBytes;
    }
  }
  return failed ? -1 : nbytes;
}

void TTree::SetAutoFlush(Long64_t autof) {
  fAutoFlush = autof;
  fFlushedBytes = 0;
}

Int_t TTree::FlushBaskets() {
  // every branch's basket is queued, as one batch, before any is waited for (implicit MT)
  bool ok = true;
  TFile* f = GetCurrentFile();
  {
    rootlite::RecordQueue::Batch batch(f ? f->Impl().WriteQueue() : nullptr);
    for (TObject* o : fBranches)
      if (!static_cast<TBranch*>(o)->QueueBaskets()) ok = false;
  }
  if (f) f->Impl().WritePending();
  Long64_t n = 0;
  for (TObject* o : fBranches) {
    Long64_t r = static_cast<TBranch*>(o)->TakeFlushedBytes();
    if (r < 0) ok = false;
    n += std::max<Long64_t>(r, 0);
  }
  return ok ? static_cast<Int_t>(std::min<Long64_t>(n, 0x7fffffff)) : -1;
}

void TTree::SettleZipBytes() {
  // The first cluster ends when the compressed size passes a limit. With baskets
  // still being compressed, fZipBytes is settled (the oldest written) until it
  // is known on which side of the limit serial writing would be.
  TFile* f = GetCurrentFile();
  rootlite::RecordQueue* q = f ? f->Impl().PendingQueue() : nullptr;
  if (!q) return;
  Long64_t limit = -1;
  if (fAutoFlush < 0) limit = -fAutoFlush;
  if (fAutoSave < 0 && (limit < 0 || -fAutoSave < limit)) limit = -fAutoSave;
  if (limit < 0) return;
  while (fZipBytes <= limit && fZipBytes + q->PendingBytesBound() > limit && q->WriteOldest()) {
  }
}

Long64_t TTree::AutoSave(Option_t*) {
  if (!fDirectory || fDirectory == gROOT || !fDirectory->IsWritable()) return 0;
  // Baskets are always written first, so that readers need no embedded baskets.
  if (FlushBaskets() < 0) return 0;
  fSavedBytes = fZipBytes;
  TKey* old = fDirectory->GetKey(GetName());
  Long64_t nbytes = fDirectory->WriteTObject(this);
  if (nbytes > 0 && old) {
    auto* d = static_cast<TDirectoryFile*>(fDirectory);
    TFile* f = d->GetFile();
    f->Impl().Free(old->GetSeekKey(), old->GetNbytes());
    d->GetListOfKeys()->Remove(old);
    delete old;
  }
  // leave the file complete on disk at every save point
  if (TFile* f = GetCurrentFile()) {
    f->Save();
    if (f->TestBit(TFile::kWriteError)) return 0;
  }
  return nbytes;
}

Int_t TTree::Write(const char* name, Int_t option, Int_t bufsize) {
  return static_cast<const TTree*>(this)->Write(name, option, bufsize);
}

Int_t TTree::Write(const char* name, Int_t option, Int_t bufsize) const {
  if (const_cast<TTree*>(this)->FlushBaskets() < 0) return 0;
  return TObject::Write(name, option, bufsize);  // WriteStreamer refuses a tree whose baskets are in memory
}

// Cloning

void TTree::CopyStructureInto(TTree* c) {
  c->fLineColor = fLineColor;
  c->fLineStyle = fLineStyle;
  c->fLineWidth = fLineWidth;
  c->fFillColor = fFillColor;
  c->fFillStyle = fFillStyle;
  c->fMarkerColor = fMarkerColor;
  c->fMarkerStyle = fMarkerStyle;
  c->fMarkerSize = fMarkerSize;
  c->fWeight = fWeight;
  c->fScanField = fScanField;
  c->fDefaultEntryOffsetLen = fDefaultEntryOffsetLen;
  c->fEstimate = fEstimate;
  c->fMaxEntryLoop = fMaxEntryLoop;
  c->fMakeClass = fMakeClass;
  std::map<const TLeaf*, TLeaf*> leafMap;
  std::map<const TBranch*, TBranch*> branchMap;
  for (TObject* o : fBranches) {
    auto* src = static_cast<TBranch*>(o);
    if (!src->GetAddress() && !src->IsRaw()) src->AllocateOwnMemory();
    TBranch* nb = src->CloneStructure(c, nullptr);
    c->fBranches.Add(nb);
  }
  // map leaves and branches of source and clone (same shapes, same order)
  std::function<void(TBranch*, TBranch*)> pair = [&](TBranch* s, TBranch* d) {
    branchMap[s] = d;
    for (Int_t i = 0; i < s->GetListOfLeaves()->GetEntriesFast(); ++i)
      leafMap[static_cast<TLeaf*>(s->GetListOfLeaves()->At(i))] = static_cast<TLeaf*>(d->GetListOfLeaves()->At(i));
    for (Int_t i = 0; i < s->GetListOfBranches()->GetEntriesFast(); ++i)
      pair(static_cast<TBranch*>(s->GetListOfBranches()->At(i)), static_cast<TBranch*>(d->GetListOfBranches()->At(i)));
  };
  for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i)
    pair(static_cast<TBranch*>(fBranches.At(i)), static_cast<TBranch*>(c->fBranches.At(i)));
  for (auto& [s, d] : branchMap) {
    auto* se = dynamic_cast<const TBranchElement*>(s);
    auto* de = dynamic_cast<TBranchElement*>(d);
    if (!se || !de) continue;
    auto find = [&](TBranchElement* x) -> TBranchElement* {
      auto it = branchMap.find(x);
      return it == branchMap.end() ? nullptr : dynamic_cast<TBranchElement*>(it->second);
    };
    de->SetBranchCount(find(se->GetBranchCount()), find(se->GetBranchCount2()));
  }
  ForEachBranch(c->fBranches, [](TBranch* b) { b->InvalidatePlan(); });
  for (auto& [s, d] : leafMap) {
    if (s->GetLeafCount()) {
      auto it = leafMap.find(s->GetLeafCount());
      d->SetLeafCount(it != leafMap.end() ? it->second : nullptr);
      // shared memory stays as the source's: capacity follows the count leaf maximum
      if (d->GetAddress()) d->ShareBuffer(d->GetAddress(), s->Capacity());
    }
  }
  for (TObject* o : fLeaves) {
    auto it = leafMap.find(static_cast<TLeaf*>(o));
    if (it != leafMap.end()) c->fLeaves.Add(it->second);
  }
}

TTree* TTree::CloneTree(Long64_t nentries, Option_t*) {
  auto* c = new TTree(GetName(), GetTitle(), fSplitLevel);
  CopyStructureInto(c);
  c->fCloneSource = this;
  AddClone(c);
  // classes of object branches and leaves (TLeafD32 ...) that this library does not
  // describe itself travel with the clone: copy their descriptions from the source file
  TFile* out = c->GetCurrentFile();
  TFile* in = GetCurrentFile();
  if (out && out->IsWritable() && in && in->IsOpen()) {
    ForEachBranch(fBranches, [&](TBranch* b) {
      for (TObject* l : *b->GetListOfLeaves()) rootlite::CopyStreamerInfos(in->Impl(), out->Impl(), l->ClassName(), true);
      if (auto* be = dynamic_cast<TBranchElement*>(b)) {
        rootlite::CopyStreamerInfos(in->Impl(), out->Impl(), be->GetClassName(), true);
        rootlite::CopyStreamerInfos(in->Impl(), out->Impl(), be->GetParentName(), true);
      }
      if (auto* bo = dynamic_cast<TBranchObject*>(b))
        rootlite::CopyStreamerInfos(in->Impl(), out->Impl(), bo->GetClassName(), true);
    });
  }
  if (nentries != 0) {
    Long64_t n = nentries < 0 ? fEntries : std::min(nentries, fEntries);
    for (Long64_t i = 0; i < n; ++i) {
      Int_t r = GetEntry(i, 1);
      if (r == 0 && fBranches.GetEntriesFast() > 0) {
        // no branch holds the entry: the tree declares more than it stores
        Error("CloneTree", "tree %s declares %lld entries, but its branches hold only %lld; those are copied",
              GetName(), static_cast<long long>(fEntries), static_cast<long long>(i));
        break;
      }
      if (r < 0 || c->Fill() < 0) break;  // reported
    }
  }
  return c;
}

namespace {
// The branch of `list` named like b, or null.
TBranch* SameNamed(const TObjArray& list, const TBranch* b) {
  for (TObject* o : list)
    if (std::strcmp(o->GetName(), b->GetName()) == 0) return static_cast<TBranch*>(o);
  return nullptr;
}

// Why branches `mine` cannot take the entries of branches `theirs` (matched by name);
// empty when they can.
std::string LayoutMismatch(const TObjArray& mine, const TObjArray& theirs, const std::string& where) {
  auto path = [&](const char* name) { return where.empty() ? std::string(name) : where + "/" + name; };
  for (TObject* o : theirs)
    if (!SameNamed(mine, static_cast<TBranch*>(o)))
      return Form("it has a branch %s that the tree does not have", path(o->GetName()).c_str());
  for (TObject* o : mine) {
    auto* a = static_cast<TBranch*>(o);
    TBranch* b = SameNamed(theirs, a);
    const std::string name = path(a->GetName());
    if (!b) return Form("it has no branch %s", name.c_str());
    if (std::strcmp(a->ClassName(), b->ClassName()) != 0 || std::strcmp(a->GetClassName(), b->GetClassName()) != 0)
      return Form("its branch %s is a %s%s%s, not a %s%s%s", name.c_str(), b->ClassName(), *b->GetClassName() ? " of " : "",
                  b->GetClassName(), a->ClassName(), *a->GetClassName() ? " of " : "", a->GetClassName());
    if (dynamic_cast<TBranchObject*>(a)) return Form("branch %s is an old-style object branch", name.c_str());
    const TObjArray* la = a->GetListOfLeaves();
    const TObjArray* lb = b->GetListOfLeaves();
    if (la->GetEntriesFast() != lb->GetEntriesFast())
      return Form("its branch %s has %d leaves where %d are expected", name.c_str(), lb->GetEntriesFast(),
                  la->GetEntriesFast());
    for (Int_t j = 0; j < la->GetEntriesFast(); ++j) {
      auto* x = static_cast<TLeaf*>(la->At(j));
      auto* y = static_cast<TLeaf*>(lb->At(j));
      if (std::strcmp(x->GetName(), y->GetName()) != 0 || std::strcmp(x->ClassName(), y->ClassName()) != 0 ||
          std::strcmp(x->GetTitle(), y->GetTitle()) != 0)
        return Form("its branch %s has a leaf %s (%s) where %s (%s) is expected", name.c_str(), y->GetTitle(),
                    y->ClassName(), x->GetTitle(), x->ClassName());
    }
    std::string sub = LayoutMismatch(*a->GetListOfBranches(), *b->GetListOfBranches(), name);
    if (!sub.empty()) return sub;
  }
  return "";
}

void ShareBranches(const TObjArray& mine, const TObjArray& theirs) {
  for (TObject* o : mine) {
    auto* a = static_cast<TBranch*>(o);
    TBranch* b = SameNamed(theirs, a);
    if (!b->GetAddress() && !b->IsRaw()) b->AllocateOwnMemory();
    ShareBranches(*a->GetListOfBranches(), *b->GetListOfBranches());
    a->ShareMemoryWith(b);
  }
}
}  // namespace

Long64_t TTree::CopyEntries(TTree* tree, Long64_t nentries, Option_t*) {
  if (!tree) return -1;
  if (tree == this) {
    Error("CopyEntries", "tree %s cannot copy its own entries", GetName());
    return -1;
  }
  std::string why = LayoutMismatch(fBranches, *tree->GetListOfBranches(), "");
  if (!why.empty()) {
    Error("CopyEntries", "tree %s cannot take the entries of tree %s: %s", GetName(), tree->GetName(), why.c_str());
    return -1;
  }
  // read from `tree`'s entry memory for the copy, then own memory again
  TTree* before = fCloneSource;
  if (before) before->RemoveClone(this);
  fCloneSource = tree;
  tree->AddClone(this);
  ShareBranches(fBranches, *tree->GetListOfBranches());
  ForEachBranch(fBranches, [](TBranch* b) { b->InvalidatePlan(); });
  const Long64_t n = nentries < 0 ? tree->GetEntries() : std::min(nentries, tree->GetEntries());
  Long64_t bytes = 0;
  bool failed = false;
  for (Long64_t i = 0; i < n; ++i) {
    Int_t r = tree->GetEntry(i, 1);
    if (r == 0 && tree->GetListOfBranches()->GetEntriesFast() > 0) {
      Error("CopyEntries", "tree %s declares %lld entries, but its branches hold only %lld; those are copied",
            tree->GetName(), static_cast<long long>(tree->GetEntries()), static_cast<long long>(i));
      failed = true;
      break;
    }
    Int_t w = r < 0 ? -1 : Fill();
    if (w < 0) {
      failed = true;
      break;  // reported
    }
    bytes += w;
  }
  tree->RemoveClone(this);
  fCloneSource = nullptr;
  ForEachBranch(fBranches, [](TBranch* b) { b->DetachMemory(); });
  return failed ? -1 : bytes;
}

// Streaming

void TTree::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TTree");
  int v = h.version;
  if ((v < 16 && v != 5) || v > 20)
    ThrowFormat("TTree version %d is not supported (versions 5 and 16 to 20 are)", v);
  TNamed::ReadStreamer(b);
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  if (v == 5) {
    ReadVersion5(b);
  } else {
    ReadVersion16(b, v);
  }
  b.CheckByteCount(h, "TTree");
  FinishRead();
}

// ROOT 4: sizes in doubles, limits in 32 bits, no friends, aliases or cluster ranges.
void TTree::ReadVersion5(rootlite::RBuffer& b) {
  fEntries = static_cast<Long64_t>(b.ReadF64());
  fTotBytes = static_cast<Long64_t>(b.ReadF64());
  fZipBytes = static_cast<Long64_t>(b.ReadF64());
  fSavedBytes = static_cast<Long64_t>(b.ReadF64());
  fTimerInterval = b.ReadI32();
  fScanField = b.ReadI32();
  fUpdate = b.ReadI32();
  fMaxEntryLoop = b.ReadI32();
  fMaxVirtualSize = b.ReadI32();
  fAutoSave = b.ReadI32();
  fEstimate = b.ReadI32();
  if (fEntries < 0) ThrowFormat("tree %s declares %lld entries", GetName(), static_cast<long long>(fEntries));
  fBranches.ReadStreamer(b);
  fLeaves.ReadStreamer(b);
  TArrayD d;
  d.ReadArrayBody(b);  // fIndexValues
  TArrayI i;
  i.ReadArrayBody(b);  // fIndex
}

void TTree::ReadVersion16(rootlite::RBuffer& b, int v) {
  fEntries = b.ReadI64();
  fTotBytes = b.ReadI64();
  fZipBytes = b.ReadI64();
  fSavedBytes = b.ReadI64();
  if (v >= 18) fFlushedBytes = b.ReadI64();
  fWeight = b.ReadF64();
  fTimerInterval = b.ReadI32();
  fScanField = b.ReadI32();
  fUpdate = b.ReadI32();
  if (v >= 17) fDefaultEntryOffsetLen = b.ReadI32();
  Int_t nclus = 0;
  if (v >= 19) nclus = b.ReadI32();
  fMaxEntries = b.ReadI64();
  fMaxEntryLoop = b.ReadI64();
  fMaxVirtualSize = b.ReadI64();
  fAutoSave = b.ReadI64();
  if (v >= 18) fAutoFlush = b.ReadI64();
  fEstimate = b.ReadI64();
  if (fEntries < 0) ThrowFormat("tree %s declares %lld entries", GetName(), static_cast<long long>(fEntries));
  if (v >= 19) {
    if (nclus < 0 || static_cast<size_t>(nclus) > b.remaining() / 16)
      ThrowFormat("tree %s declares %d cluster ranges", GetName(), nclus);
    fClusterRangeEnd.assign(nclus, 0);
    fClusterSize.assign(nclus, 0);
    if (b.ReadU8()) b.ReadArray(fClusterRangeEnd.data(), nclus);
    if (b.ReadU8()) b.ReadArray(fClusterSize.data(), nclus);
  }
  if (v >= 20) {
    auto hi = b.ReadVersion("ROOT::TIOFeatures");
    b.CheckByteCount(hi, "ROOT::TIOFeatures");
  }
  fBranches.ReadStreamer(b);
  fLeaves.ReadStreamer(b);
  auto skipObj = [&b]() {
    auto r = rootlite::ReadObjectAny(b);
    if (r.object && r.isNew && b.Claim(r.object)) delete r.object;
  };
  skipObj();  // fAliases
  {
    TArrayD d;
    d.ReadArrayBody(b);  // fIndexValues
    TArrayI i;
    i.ReadArrayBody(b);  // fIndex
  }
  skipObj();  // fTreeIndex
  skipObj();  // fFriends
  skipObj();  // fUserInfo
  skipObj();  // fBranchRef
}

void TTree::FinishRead() {
  // leaves are owned by their branches; leaves of unknown classes are gone
  fLeaves.SetOwner(kFALSE);
  fLeaves.Compress();
  fBranches.Compress();
  for (TObject* o : fBranches)
    if (!dynamic_cast<TBranch*>(o)) ThrowFormat("tree %s lists a %s among its branches", GetName(), o->ClassName());
  for (TObject* o : fLeaves)
    if (!dynamic_cast<TLeaf*>(o)) ThrowFormat("tree %s lists a %s among its leaves", GetName(), o->ClassName());
  ForEachBranch(fBranches, [this](TBranch* br) { br->SetTree(this); });
  fReadEntry = -1;
  fDirectory = gDirectory;
  if (fDirectory && fDirectory != gROOT) fDirectory->Append(this);
}

void TTree::WriteStreamer(rootlite::WBuffer& b) const {
  // the baskets of a tree attached to no file stay in memory, and are not streamed with it:
  // refused (Write, WriteTObject), never written without its data
  bool inMemory = false;
  if (!GetCurrentFile())
    ForEachBranch(fBranches, [&inMemory](TBranch* br) {
      for (Int_t i = 0; i < br->GetWriteBasket(); ++i) inMemory = inMemory || br->GetBasketSeek()[i] == 0;
    });
  if (inMemory)
    ThrowFormat("tree %s keeps its baskets in memory, and they cannot be written with it; copy it into the "
                "file with CloneTree",
                GetName());
  size_t c = b.WriteVersion(19);
  TNamed::WriteStreamer(b);
  WriteAttLine(b);
  WriteAttFill(b);
  WriteAttMarker(b);
  b.WriteI64(fEntries);
  b.WriteI64(fTotBytes);
  b.WriteI64(fZipBytes);
  b.WriteI64(fSavedBytes);
  b.WriteI64(fFlushedBytes);
  b.WriteF64(fWeight);
  b.WriteI32(fTimerInterval);
  b.WriteI32(fScanField);
  b.WriteI32(fUpdate);
  b.WriteI32(fDefaultEntryOffsetLen);
  b.WriteI32(static_cast<int32_t>(fClusterRangeEnd.size()));
  b.WriteI64(fMaxEntries);
  b.WriteI64(fMaxEntryLoop);
  b.WriteI64(fMaxVirtualSize);
  b.WriteI64(fAutoSave);
  b.WriteI64(fAutoFlush);
  b.WriteI64(fEstimate);
  if (fClusterRangeEnd.empty()) {
    b.WriteU8(0);
    b.WriteU8(0);
  } else {
    b.WriteU8(1);
    b.WriteArray(fClusterRangeEnd.data(), fClusterRangeEnd.size());
    b.WriteU8(1);
    b.WriteArray(fClusterSize.data(), fClusterSize.size());
  }
  fBranches.WriteStreamer(b);
  fLeaves.WriteStreamer(b);
  b.WriteU32(0);  // fAliases
  b.WriteI32(0);  // fIndexValues
  b.WriteI32(0);  // fIndex
  b.WriteU32(0);  // fTreeIndex
  b.WriteU32(0);  // fFriends
  b.WriteU32(0);  // fUserInfo
  b.WriteU32(0);  // fBranchRef
  b.SetByteCount(c);
  // the classes of the branches and leaves go into the file's StreamerInfo record
  if (TFile* f = GetCurrentFile()) {
    auto& impl = f->Impl();
    ForEachBranch(fBranches, [&impl](TBranch* br) {
      impl.NoteClassWritten(br->ClassName());
      for (TObject* l : *br->GetListOfLeaves()) impl.NoteClassWritten(l->ClassName());
      if (auto* bo = dynamic_cast<TBranchObject*>(br)) impl.NoteClassWritten(bo->GetClassName());
    });
  }
}

// Printing

void TTree::Show(Long64_t entry, Int_t lenmax) {
  if (entry != -1) {
    Long64_t ret = LoadTree(entry);
    if (ret == -2) {
      Error("Show()", "Cannot read entry %lld (entry does not exist)", entry);
      return;
    } else if (ret == -1) {
      Error("Show()", "Cannot read entry %lld (I/O error)", entry);
      return;
    }
    Int_t r = GetEntry(entry);
    if (r == -1) {
      Error("Show()", "Cannot read entry %lld (I/O error)", entry);
      return;
    } else if (r == 0) {
      Error("Show()", "Cannot read entry %lld (no data read)", entry);
      return;
    }
  }
  std::printf("======> EVENT:%lld\n", static_cast<long long>(GetReadEntry()));
  TObjArray* leaves = GetListOfLeaves();
  Int_t nleaves = leaves->GetEntriesFast();
  for (Int_t i = 0; i < nleaves; ++i) {
    auto* leaf = static_cast<TLeaf*>(leaves->UncheckedAt(i));
    TBranch* branch = leaf->GetBranch();
    if (branch && branch->TestBit(TBranch::kDoNotProcess)) continue;
    Int_t len = leaf->GetLen();
    if (len <= 0) continue;
    len = std::min(len, lenmax);
    if (dynamic_cast<TLeafElement*>(leaf)) {
      auto* be = dynamic_cast<TBranchElement*>(branch);
      if (be && (be->GetType() == 3 || be->GetType() == 4 || be->GetType() == 31 || be->GetType() == 41)) {
        be->PrintValue(lenmax);  // split collections: the count, and the member of each element
        continue;
      }
      std::printf(" %-15s = (%s)\n", leaf->GetName(), be ? be->GetClassName() : "");
      continue;
    }
    if (branch && branch->GetListOfBranches()->GetEntriesFast() > 0) continue;
    Int_t ltype = 10;
    if (dynamic_cast<TLeafF*>(leaf) || dynamic_cast<TLeafD*>(leaf)) ltype = 5;
    if (dynamic_cast<TLeafC*>(leaf)) {
      len = 1;
      ltype = 5;
    }
    std::printf(" %-15s = ", leaf->GetName());
    for (Int_t l = 0; l < len; ++l) {
      leaf->PrintValue(l);
      if (l == len - 1) {
        std::printf("\n");
        continue;
      }
      std::printf(", ");
      if ((l % ltype) == 0) std::printf("\n                  ");
    }
  }
  std::fflush(stdout);
}

void TTree::Print(Option_t* option) const {
  // sizes as ROOT gives them: the tree's key and description count with its entries
  long long keyBytes = 0, keyLen = 0;
  if (fDirectory)
    if (TKey* key = fDirectory->GetKey(GetName())) {
      keyBytes = key->GetNbytes();
      keyLen = key->GetKeylen();
    }
  rootlite::WBuffer b(10000);
  WriteStreamer(b);
  const long long total = keyLen + (fZipBytes > 0 ? fTotBytes : 0) + static_cast<long long>(b.pos());
  const long long file = fZipBytes + keyBytes;
  const double cx = fZipBytes ? (static_cast<double>(fTotBytes) + 0.00001) / static_cast<double>(fZipBytes) : 1;
  std::printf("******************************************************************************\n");
  std::printf("*Tree    :%-10s: %-54s *\n", GetName(), GetTitle());
  std::printf("*Entries : %8lld : Total = %15lld bytes  File  Size = %10lld *\n", static_cast<long long>(fEntries), total,
              file);
  std::printf("*        :          : Tree compression factor = %6.2f                       *\n", cx);
  std::printf("******************************************************************************\n");
  TBranch::ResetCount();
  ForEachBranch(fBranches, [option](TBranch* br) { br->Print(option); });
}

// Tree expressions: forwarded to the tree player.

TVirtualTreePlayer* TTree::GetPlayer() {
  if (!fPlayer) fPlayer = TVirtualTreePlayer::TreePlayer(this);
  return fPlayer;
}

Long64_t TTree::Draw(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                     Long64_t firstentry) {
  TVirtualTreePlayer* p = GetPlayer();
  return p ? p->DrawSelect(varexp, selection, option, nentries, firstentry) : -1;
}

Long64_t TTree::Scan(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                     Long64_t firstentry) {
  TVirtualTreePlayer* p = GetPlayer();
  return p ? p->Scan(varexp, selection, option, nentries, firstentry) : -1;
}

Long64_t TTree::Project(const char* hname, const char* varexp, const char* selection, Option_t* option,
                        Long64_t nentries, Long64_t firstentry) {
  std::string v = std::string(varexp ? varexp : "") + ">>" + (hname ? hname : "");
  std::string opt = std::string("goff ") + (option ? option : "");
  return Draw(v.c_str(), selection, opt.c_str(), nentries, firstentry);
}

Long64_t TTree::GetEntries(const char* selection) {
  TVirtualTreePlayer* p = GetPlayer();
  return p ? p->GetEntries(selection) : -1;
}

TTree* TTree::CopyTree(const char* selection, Option_t* option, Long64_t nentries, Long64_t firstentry) {
  TVirtualTreePlayer* p = GetPlayer();
  return p ? p->CopyTree(selection, option, nentries, firstentry) : nullptr;
}

Double_t TTree::GetMinimum(const char* columname) {
  TVirtualTreePlayer* p = GetPlayer();
  return p ? p->GetExtremum(columname, kFALSE) : 0;
}

Double_t TTree::GetMaximum(const char* columname) {
  TVirtualTreePlayer* p = GetPlayer();
  return p ? p->GetExtremum(columname, kTRUE) : 0;
}

Long64_t TTree::GetSelectedRows() { return fPlayer ? fPlayer->GetSelectedRows() : 0; }
Double_t* TTree::GetVal(Int_t i) { return fPlayer ? fPlayer->GetVal(i) : nullptr; }
Double_t* TTree::GetW() { return fPlayer ? fPlayer->GetW() : nullptr; }
TH1* TTree::GetHistogram() { return fPlayer ? fPlayer->GetHistogram() : nullptr; }

void TTree::SetEstimate(Long64_t nentries) {
  if (nentries <= 0) nentries = 1000000;
  fEstimate = nentries;
}

Bool_t TTree::SetAlias(const char* aliasName, const char* aliasFormula) {
  if (!aliasName || !*aliasName || !aliasFormula) return kFALSE;
  if (!fAliases) {
    fAliases = new TList;
    fAliases->SetOwner(kTRUE);
  }
  for (TObject* o : *fAliases)
    if (std::strcmp(o->GetName(), aliasName) == 0) {
      static_cast<TNamed*>(o)->SetTitle(aliasFormula);
      return kTRUE;
    }
  fAliases->Add(new TNamed(aliasName, aliasFormula));
  return kTRUE;
}

const char* TTree::GetAlias(const char* aliasName) const {
  if (fAliases && aliasName)
    for (TObject* o : *fAliases)
      if (std::strcmp(o->GetName(), aliasName) == 0) return o->GetTitle();
  return nullptr;
}

TFriendElement* TTree::AddFriend(const char* treename, const char* filename) {
  auto* fe = new TFriendElement(this, treename, filename);
  if (!fe->GetTree()) {
    delete fe;
    return nullptr;
  }
  if (!fFriends) fFriends = new TList;
  fFriends->Add(fe);
  return fe;
}

TFriendElement* TTree::AddFriend(TTree* tree, const char* alias, Bool_t warn) {
  if (!tree) return nullptr;
  auto* fe = new TFriendElement(this, tree, alias);
  if (!fFriends) fFriends = new TList;
  fFriends->Add(fe);
  Long64_t n = tree->GetEntries();
  if (warn && n < GetEntries())
    Warning("AddFriend", "FriendElement %s in file %s has less entries %lld than its parent Tree: %lld", tree->GetName(),
            tree->GetCurrentFile() ? tree->GetCurrentFile()->GetName() : "", static_cast<long long>(n),
            static_cast<long long>(GetEntries()));
  return fe;
}

void TTree::RemoveFriend(TTree* tree) {
  if (!fFriends) return;
  for (TObject* o : *fFriends) {
    auto* fe = static_cast<TFriendElement*>(o);
    if (fe->GetTree() == tree) {
      fFriends->Remove(fe);
      delete fe;
      return;
    }
  }
}

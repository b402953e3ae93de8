/*
 * Keeps a directory inside a file: a list of keys naming the stored records, plus a directory
 * record saying where the directory and its keys list lie. Writing an object streams it to a
 * buffer, stores it through the file's implementation object and then adds a key; reading finds a
 * key by name and cycle and lets it load the object. Changes to the keys stay in memory, marked by
 * fModified, until WriteKeysAndRecord stores a new keys list and then rewrites the directory
 * record that points to it. When a keys list cannot be parsed, the keys are rebuilt from a scan of
 * the file's records.
 */
#include "TDirectoryFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "io/FileImpl.h"
#include "io/RecordScan.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TDirectoryFile, TDirectory, 5)

// TDirectoryFile

TDirectoryFile::TDirectoryFile() : fKeys(new TList), fRecord(std::make_unique<rootlite::DirRecord>()) {
  fKeys->SetOwner(kTRUE);
}

// Creates the directory on disk at once: its record is written and its key added to the mother
// before the constructor returns. Failure leaves a zombie, which mkdir deletes.
TDirectoryFile::TDirectoryFile(const char* name, const char* title, Option_t*, TDirectory* motherDir)
    : TDirectory(name, title && *title ? title : name, "", motherDir),
      fKeys(new TList),
      fRecord(std::make_unique<rootlite::DirRecord>()) {
  fKeys->SetOwner(kTRUE);
  if (!motherDir) motherDir = gDirectory;
  fMother = motherDir;
  auto* mother = dynamic_cast<TDirectoryFile*>(motherDir);
  if (!mother || !mother->IsWritable()) {
    Error("TDirectoryFile", "directory %s must be created in a writable file", GetName());
    MakeZombie();
    return;
  }
  fFile = mother->GetFile();
  auto& impl = fFile->Impl();
  fRecord->fDatimeC = fRecord->fDatimeM = rootlite::DatimeNow();
  // seeded by the file's recorded name and this directory's path in it ("<file>:/a/b" holds
  // the name the file was opened with)
  const std::string& file = impl.RecordedName();
  // The substr drops the opened file name from the path. With a file opened as "f.root" and
  // recorded as "r.root", directory a gives the seed "r.root:r.root:/a".
  fRecord->fUUID = rootlite::NewUUID(file + ":" + file + GetPathString().substr(std::strlen(fFile->GetName())));
  fRecord->fSeekParent = fFile->GetSeekDir();
  rootlite::KeyHeader h = rootlite::MakeKeyHeader(impl.KeyVersion(), "TDirectory", GetName(), GetTitle(),
                                                  mother->GetSeekDir(), mother->NextCycle(GetName()));
  rootlite::WBuffer buf;
  buf.Resize(h.fKeyLen);
  // fSeekDir is known only once the record is placed; write it after allocation.
  int64_t pos = impl.Allocate(h.fKeyLen + rootlite::DirRecord::kSize);
  fRecord->fSeekDir = pos;
  // The directory record directly follows the key header here, whereas a file's top record has a
  // name and title in between. WriteKeysAndRecord adds this length to fSeekDir to find the bytes
  // to rewrite.
  fRecord->fNbytesName = h.fKeyLen;
  fRecord->Write(buf);
  // The record must land at the allocated offset, because fSeekDir, already serialized into buf,
  // names it.
  h.fSeekKey = pos;
  if (!impl.WriteRecord(h, buf, 0, "a directory record")) {  // reported
    MakeZombie();
    return;
  }
  auto* key = new TKey(h, mother);
  mother->AppendKey(key);
  mother->Append(this);
  fModified = true;
}

TDirectoryFile::~TDirectoryFile() {
  if (gDirectory == this) gDirectory = gROOT;
  // Unlinks this directory from its mother, so that the mother's list keeps no pointer to a
  // deleted object.
  if (fMother && fMother != this) fMother->Remove(this);
  DeleteOwned();
  delete fKeys;
  fKeys = nullptr;
}

// Must run before ReadKeys, which loads nothing while fFile is null and takes the offset of the
// keys list from fRecord.
void TDirectoryFile::InitAsSubdirectory(TFile* file, TDirectory* mother, const rootlite::DirRecord& rec) {
  fFile = file;
  fMother = mother;
  *fRecord = rec;
}

Long64_t TDirectoryFile::GetSeekDir() const { return fRecord->fSeekDir; }
Long64_t TDirectoryFile::GetSeekKeys() const { return fRecord->fSeekKeys; }

Bool_t TDirectoryFile::IsWritable() const { return fFile && fFile->IsWritable(); }

std::string TDirectoryFile::GetPathString() const { return TDirectory::GetPathString(); }

// Replaces the keys in memory, from one of three sources: keys already recovered for the file, the
// stored keys list, or, for a subdirectory with a damaged list, a fresh scan of the records.
void TDirectoryFile::ReadKeys() {
  fKeys->Delete();
  if (!fFile) return;
  auto& impl = fFile->Impl();
  if (const auto* found = impl.RecoveredKeys(fRecord->fSeekDir)) {
    // a recovered file: the keys its records hold, whatever the directory's keys list says
    for (const auto& h : *found) AppendKey(new TKey(h, this));
    // With no old position, the next WriteKeysAndRecord writes a new list and does not free the
    // range the old record named. fModified is set explicitly so that this also holds when no key
    // was recovered.
    fRecord->fSeekKeys = 0;
    fRecord->fNbytesKeys = 0;
    fModified = true;
    return;
  }
  if (fRecord->fSeekKeys <= 0) return;
  if (fFile == this) {
    ReadKeysList();  // the file's own: TFile recovers the file when it cannot be read
    return;
  }
  try {
    ReadKeysList();
  } catch (const rootlite::IoError&) {
    // A failed read says nothing about whether the list is damaged, so it goes to the caller
    // instead of starting a recovery.
    throw;
  } catch (const rootlite::FormatError& e) {
    // a subdirectory's keys list: its keys are recovered from the file's records
    Error("ReadKeys", "file %s: the keys list of directory %s is damaged (%s), trying to recover", fFile->GetName(),
          GetName(), e.what());
    // ReadKeysList may have added some keys before it threw; without this they would appear twice.
    fKeys->Delete();
    // One scan serves the whole file. Its result is kept by directory offset, so directories read
    // later take the early branch above.
    if (!impl.Recovered()) {
      rootlite::RecordScan scan = rootlite::ScanRecords(impl);
      if (!scan.stop.empty())
        Error("ReadKeys", "file %s: %s: the records after it are not recovered", fFile->GetName(), scan.stop.c_str());
      impl.SetRecoveredKeys(std::move(scan.keys));
      fFile->SetBit(TFile::kRecovered);
    }
    const auto* found = impl.RecoveredKeys(fRecord->fSeekDir);
    for (const auto& h : *found) AppendKey(new TKey(h, this));
    Warning("ReadKeys", "successfully recovered %zu keys", found->size());
    fRecord->fSeekKeys = 0;
    fRecord->fNbytesKeys = 0;
    fModified = true;
  }
}

void TDirectoryFile::ReadKeysList() {
  auto& impl = fFile->Impl();
  std::vector<uint8_t> rec;
  rootlite::KeyHeader kh;
  impl.ReadRecordAt(fRecord->fSeekKeys, fRecord->fNbytesKeys > 0 ? fRecord->fNbytesKeys : 0, kh, rec);
  rootlite::RBuffer b(rec.data(), rec.size());
  b.SetPos(kh.fKeyLen);
  int32_t n = b.ReadI32();
  // Checked before the loop so that a corrupt count cannot drive it. Dividing the remaining bytes
  // avoids the overflow that multiplying the count could cause.
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / rootlite::kMinKeyHeaderSize)
    rootlite::ThrowFormat("keys list of directory %s declares %d keys, more than its %zu bytes can hold", GetName(), n,
                          b.remaining());
  for (int32_t i = 0; i < n; ++i) {
    rootlite::KeyHeader h;
    h.Read(b, false);
    if (h.fSeekKey <= 0 || h.fSeekKey >= impl.FileSize() || h.fNbytes <= 0 || h.fKeyLen <= 0)
      rootlite::ThrowFormat("key %s in directory %s points outside the file (offset %lld, %d bytes)", h.fName.c_str(),
                            GetName(), static_cast<long long>(h.fSeekKey), h.fNbytes);
    // Add, not AppendKey: the stored order is kept and the directory is not marked as modified by
    // merely being read.
    fKeys->Add(new TKey(h, this));
  }
}

// For the latest cycle the whole list is searched for the highest number, without relying on its
// order. With cycles 3 and 1 stored, the latest is 3, and asking for 2 gives null.
TKey* TDirectoryFile::GetKey(const char* name, Short_t cycle) const {
  TKey* best = nullptr;
  for (TObject* o : *fKeys) {
    auto* k = static_cast<TKey*>(o);
    if (std::strcmp(k->GetName(), name) != 0) continue;
    if (cycle == rootlite::kLatestCycle) {
      if (!best || k->GetCycle() > best->GetCycle()) best = k;
    } else if (k->GetCycle() == cycle) {
      return k;
    }
  }
  return best;
}

// One above the highest cycle present, or 1 for a new name: after cycles 1 and 3 comes 4.
Short_t TDirectoryFile::NextCycle(const char* name) const {
  TKey* k = GetKey(name);
  return k ? static_cast<Short_t>(k->GetCycle() + 1) : 1;
}

// The list owns the key from here on. Cycles are not compared: the key goes before the first one
// of its name, so callers add older cycles first. Adding a;2 to a;1, b;1 gives a;2, a;1, b;1.
Short_t TDirectoryFile::AppendKey(TKey* key) {
  fModified = true;
  key->SetMotherDir(this);
  // the newest cycle goes before the older cycles of the same name
  for (Int_t i = 0; i < fKeys->GetSize(); ++i) {
    if (std::strcmp(fKeys->At(i)->GetName(), key->GetName()) == 0) {
      fKeys->AddBefore(fKeys->At(i), key);
      return key->GetCycle();
    }
  }
  fKeys->Add(key);
  return key->GetCycle();
}

TObject* TDirectoryFile::Get(const char* namecycle) {
  std::string name;
  Short_t cycle;
  DecodeNameCycle(namecycle, name, cycle);
  auto slash = name.rfind('/');
  if (slash != std::string::npos) {
    std::string dirPath = name.substr(0, slash);
    TDirectory* d = GetDirectory(dirPath.c_str());
    // Cut from namecycle rather than name, so that the cycle survives: "a/b/h;2" looks up "h;2" in
    // directory "a/b".
    std::string rest = std::string(namecycle).substr(slash + 1);
    return d ? d->Get(rest.c_str()) : nullptr;
  }
  // An object in memory wins only when no particular cycle is asked for; otherwise the key
  // decides.
  if (cycle == rootlite::kLatestCycle) {
    TObject* mem = FindObject(name.c_str());
    if (mem && mem != this) return mem;
  }
  TKey* key = GetKey(name.c_str(), cycle);
  if (!key) return nullptr;
  if (cycle != rootlite::kLatestCycle) {
    // an object of this cycle may already be in memory
    for (TObject* o : *fList) {
      if (std::strcmp(o->GetName(), name.c_str()) != 0) continue;
      if (dynamic_cast<TDirectory*>(o)) return o;
    }
  }
  return key->ReadObj();
}

// Returns null when the object is missing or of another class. In the second case it is deleted,
// unless this directory or one above it holds it.
TObject* TDirectoryFile::GetObjectChecked(const char* namecycle, const char* classname) {
  TObject* o = Get(namecycle);
  if (!o) return nullptr;
  if (o->InheritsFrom(classname)) return o;
  // Objects not owned by a directory were made for this call only.
  bool owned = false;
  for (TDirectory* d = this; d && !owned; d = d->GetMother() == d ? nullptr : d->GetMother())
    if (d->FindObject(o)) owned = true;
  if (!owned) {
    for (TObject* x : *fList)
      if (x == o) owned = true;
  }
  if (!owned) delete o;
  return nullptr;
}

TDirectory* TDirectoryFile::GetDirectory(const char* path, Bool_t printError, const char* funcname) {
  return TDirectory::GetDirectory(path, printError, funcname);
}

Bool_t TDirectoryFile::cd(const char* path) { return TDirectory::cd(path); }

TDirectory* TDirectoryFile::mkdir(const char* name, const char* title) {
  if (!name || !*name) return nullptr;
  std::string n(name);
  auto slash = n.find('/');
  if (slash != std::string::npos) {
    // Each part of the path must be new. "a/b/c" creates a, then b in it, then c, and only c gets
    // the title; if a already exists, the call returns null.
    TDirectory* first = mkdir(n.substr(0, slash).c_str(), "");
    return first ? first->mkdir(n.substr(slash + 1).c_str(), title) : nullptr;
  }
  if (GetKey(name) || FindObject(name)) {
    Error("mkdir", "An object with name %s exists already", name);
    return nullptr;
  }
  if (!IsWritable()) {
    Error("mkdir", "cannot create directory %s: file %s is not writable", name, fFile ? fFile->GetName() : "");
    return nullptr;
  }
  // The constructor registers the directory and its key with the mother, so nothing is appended
  // here.
  auto* d = new TDirectoryFile(name, title, "", this);
  if (d->IsZombie()) {
    delete d;
    return nullptr;
  }
  return d;
}

void TDirectoryFile::Delete(const char* namecycle) {
  std::string nc = namecycle ? namecycle : "";
  auto semi = nc.rfind(';');
  // Without a cycle, as in "h" or "h;", the base class handles the request. "h;2" removes one key
  // and "h;*" every cycle of h, except keys of folders.
  if (semi == std::string::npos || semi + 1 >= nc.size()) {
    TDirectory::Delete(namecycle);
    return;
  }
  const std::string name = nc.substr(0, semi), cycle = nc.substr(semi + 1);
  const bool all = cycle == "*";
  if (!all && cycle.find_first_not_of("0123456789") != std::string::npos) return;
  if (!IsWritable()) {
    Error("Delete", "%s: the file %s is not writable", nc.c_str(), fFile ? fFile->GetName() : "");
    return;
  }
  auto& impl = fFile->Impl();
  // Keys are collected first, because removing them from fKeys while iterating over it would
  // disturb the loop.
  std::vector<TKey*> doomed;
  for (TObject* o : *fKeys) {
    auto* k = static_cast<TKey*>(o);
    if (name != k->GetName() || (!all && k->GetCycle() != std::atoi(cycle.c_str()))) continue;
    if (k->IsFolder()) continue;
    doomed.push_back(k);
  }
  for (TKey* k : doomed) {
    impl.Free(k->GetSeekKey(), k->GetNbytes());
    fKeys->Remove(k);
    delete k;
    fModified = true;
  }
}

Int_t TDirectoryFile::WriteTObject(const TObject* obj, const char* name, Option_t* option, Int_t) {
  if (!obj) return 0;
  if (!IsWritable()) {
    if (fFile)
      Error("WriteTObject", "Directory %s of file %s is not writable: %s has not been written", GetName(),
            fFile->GetName(), obj->GetName());
    else
      TDirectory::WriteTObject(obj, name, option, 0);
    return 0;
  }
  auto& impl = fFile->Impl();
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string keyname = name && *name ? name : obj->GetName();
  // as ROOT: the newest cycle is replaced, older ones stay
  if (opt.find("overwrite") != std::string::npos) {
    // The old key goes before NextCycle is called, so its number is reused: with cycles 1 and 2,
    // cycle 2 is replaced by a new 2.
    if (TKey* old = GetKey(keyname.c_str())) {
      impl.Free(old->GetSeekKey(), old->GetNbytes());
      fKeys->Remove(old);
      delete old;
    }
  }
  rootlite::KeyHeader h = rootlite::MakeKeyHeader(impl.KeyVersion(), obj->ClassName(), keyname, obj->GetTitle(),
                                                  GetSeekDir(), NextCycle(keyname.c_str()));
  rootlite::WBuffer buf(4096);
  buf.Resize(h.fKeyLen);
  rootlite::MapTopObject(buf, obj);
  // Streaming fills only the memory buffer, so an object that cannot be streamed leaves no partial
  // record in the file.
  try {
    obj->WriteStreamer(buf);
  } catch (const rootlite::FormatError& e) {
    Error("WriteTObject", "cannot write %s: %s", keyname.c_str(), e.what());
    return 0;
  }
  Int_t nbytes = impl.WriteRecord(h, buf, fFile->GetCompressionSettings());
  if (nbytes <= 0) return 0;  // reported
  // the StreamerInfo record must describe the object's class and every class
  // streamed inside it with a class tag
  impl.NoteClassWritten(h.fClassName);
  for (const auto& c : buf.ClassMap()) impl.NoteClassWritten(c.first);
  impl.SetStreamerInfoDirty(true);
  AppendKey(new TKey(h, this));
  return nbytes;
}

void TDirectoryFile::WriteKeysAndRecord() {
  if (!IsWritable()) return;
  // Subdirectories come before the fModified test, so a changed one is saved even when this
  // directory is unchanged.
  for (TObject* o : *fList)
    if (auto* sub = dynamic_cast<TDirectoryFile*>(o)) sub->WriteKeysAndRecord();
  // A directory that has no keys list yet gets one even if it is empty.
  if (!fModified && fRecord->fSeekKeys > 0) return;
  auto& impl = fFile->Impl();
  if (fRecord->fSeekKeys > 0 && fRecord->fNbytesKeys > 0) impl.Free(fRecord->fSeekKeys, fRecord->fNbytesKeys);
  rootlite::KeyHeader h = rootlite::MakeKeyHeader(impl.KeyVersion(), fFile == this ? "TFile" : "TDirectory",
                                                  fFile == this ? impl.RecordedName() : std::string(GetName()),
                                                  GetTitle(), GetSeekDir(), 1);
  rootlite::WBuffer buf;
  buf.Resize(h.fKeyLen);
  // The count followed by that many key headers is the layout ReadKeysList expects.
  buf.WriteI32(fKeys->GetSize());
  for (TObject* o : *fKeys) static_cast<TKey*>(o)->Header().Write(buf);
  Int_t nbytes = impl.WriteRecord(h, buf, 0, "a keys list");
  if (nbytes <= 0) return;  // reported
  fRecord->fSeekKeys = h.fSeekKey;
  fRecord->fNbytesKeys = nbytes;
  fRecord->fDatimeM = rootlite::DatimeNow();
  // rewrite the directory record in place
  rootlite::WBuffer rec;
  fRecord->Write(rec);
  int64_t at = fRecord->fSeekDir + fRecord->fNbytesName;
  if (!impl.WriteAt(at, rec.data(), rec.pos(), "a directory record")) return;  // reported
  // Cleared only after both writes succeed, so a failed save is tried again next time.
  fModified = false;
}

void TDirectoryFile::Save() {
  if (fFile) fFile->WriteStreamerInfo();
  WriteKeysAndRecord();
}

void TDirectoryFile::Close(Option_t*) {
  if (gDirectory == this) gDirectory = fMother ? fMother : gROOT;
  if (fList) {
    // Works on a copy, since closing a subdirectory may change the list.
    std::vector<TObject*> items(fList->begin(), fList->end());
    for (TObject* o : items)
      if (auto* sub = dynamic_cast<TDirectory*>(o)) sub->Close();
    DeleteOwned();
  }
}

void TDirectoryFile::ls(Option_t* option) const {
  std::printf("%s*\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
  for (TObject* o : *fKeys) o->ls(option);
}

// Copies the payload without streaming the object again. Every failure returns before AppendKey,
// so kFALSE means that no key was added.
Bool_t TDirectoryFile::CopyKeyAsStored(TKey* key) {
  TFile* src = key && key->GetMotherDir() ? key->GetMotherDir()->GetFile() : nullptr;
  if (!src || !fFile || !IsWritable()) return kFALSE;
  std::vector<uint8_t> rec;
  if (!key->ReadRecord(rec)) return kFALSE;
  rootlite::FileImpl& impl = fFile->Impl();
  // the source's key version: the same header length keeps references inside the payload valid
  rootlite::KeyHeader h = rootlite::MakeKeyHeader(key->Header().fVersion, key->GetClassName(), key->GetName(),
                                                  key->GetTitle(), GetSeekDir(), NextCycle(key->GetName()));
  // A different header length would shift the payload and break the references in it, so such a
  // key is refused.
  if (h.fKeyLen != key->GetKeylen() || rec.size() < static_cast<size_t>(h.fKeyLen)) return kFALSE;
  if (impl.WriteRecordPayload(h, rec.data() + h.fKeyLen, rec.size() - h.fKeyLen, fFile->GetCompressionSettings()) <= 0)
    return kFALSE;
  AppendKey(new TKey(h, this));
  rootlite::CopyStreamerInfos(src->Impl(), impl, h.fClassName, false);
  return kTRUE;
}


#include "TKey.h"

#include <cstdio>

#include "TDirectoryFile.h"
#include "TFile.h"
#include "io/FileImpl.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TKey, TNamed, 4)

TKey::TKey() : fHeader(std::make_unique<rootlite::KeyHeader>()) {}

TKey::TKey(const rootlite::KeyHeader& header, TDirectory* mother)
    : TNamed(header.fName.c_str(), header.fTitle.c_str()),
      fHeader(std::make_unique<rootlite::KeyHeader>(header)),
      fMotherDir(mother) {}

TKey::~TKey() = default;

const char* TKey::GetClassName() const { return fHeader->fClassName.c_str(); }
void TKey::SetClassName(const char* name) { fHeader->fClassName = name ? name : ""; }
Short_t TKey::GetCycle() const { return fHeader->fCycle; }
Int_t TKey::GetNbytes() const { return fHeader->fNbytes; }
Int_t TKey::GetObjlen() const { return fHeader->fObjLen; }
Short_t TKey::GetKeylen() const { return fHeader->fKeyLen; }
Long64_t TKey::GetSeekKey() const { return fHeader->fSeekKey; }
Long64_t TKey::GetSeekPdir() const { return fHeader->fSeekPdir; }
UInt_t TKey::GetDatime() const { return fHeader->fDatime; }
Version_t TKey::GetVersion() const { return fHeader->fVersion; }

void TKey::ls(Option_t*) const {
  std::printf("KEY: %s\t%s;%d\t%s\n", GetClassName(), GetName(), GetCycle(), GetTitle());
}

bool TKey::ReadRecord(std::vector<uint8_t>& out) const {
  TFile* f = fMotherDir ? fMotherDir->GetFile() : nullptr;
  if (!f || !f->IsOpen()) {
    ::Error("TKey::ReadObj", "the file of key %s is not open", GetName());
    return false;
  }
  try {
    f->Impl().ReadRecord(*fHeader, out);
    return true;
  } catch (const rootlite::FormatError& e) {
    ::Error("TKey::ReadObj", "file %s: cannot read key %s;%d of class %s: %s", f->GetName(), GetName(), GetCycle(),
            GetClassName(), e.what());
    return false;
  }
}

Bool_t TKey::IsFolder() const { return rootlite::IsDirectoryClass(fHeader->fClassName); }

TObject* TKey::ReadObj() {
  TFile* f = fMotherDir ? fMotherDir->GetFile() : nullptr;
  if (!f || !f->IsOpen()) {
    ::Error("TKey::ReadObj", "the file of key %s is not open", GetName());
    return nullptr;
  }
  const std::string& cls = fHeader->fClassName;
  if (IsFolder()) {
    auto* mother = dynamic_cast<TDirectoryFile*>(fMotherDir);
    if (!mother) return nullptr;
    std::vector<uint8_t> rec;
    if (!ReadRecord(rec)) return nullptr;
    try {
      rootlite::RBuffer b(rec.data(), rec.size());
      b.SetPos(fHeader->fKeyLen);
      rootlite::DirRecord dr;
      dr.Read(b);
      auto* d = new TDirectoryFile();
      d->SetName(GetName());
      d->SetTitle(GetTitle());
      d->InitAsSubdirectory(f, mother, dr);
      mother->Append(d);
      d->ReadKeys();
      return d;
    } catch (const rootlite::IoError& e) {
      ::SysError("TKey::ReadObj", "directory %s: %s", GetName(), e.what());
      return nullptr;
    } catch (const rootlite::FormatError& e) {
      ::Error("TKey::ReadObj", "file %s: directory %s is damaged: %s", f->GetName(), GetName(), e.what());
      return nullptr;
    }
  }
  TObject* obj = rootlite::CreateObject(cls);
  if (!obj) {
    std::string why = rootlite::AutoloadFailure(cls);
    if (!why.empty())
      ::Error("TKey::ReadObj", "file %s: key %s;%d holds an object of class %s, whose library cannot be loaded: %s",
              f->GetName(), GetName(), GetCycle(), cls.c_str(), why.c_str());
    else
      ::Error("TKey::ReadObj", "file %s: key %s;%d holds an object of class %s, which cannot be read",
              f->GetName(), GetName(), GetCycle(), cls.c_str());
    return nullptr;
  }
  std::vector<uint8_t> rec;
  if (!ReadRecord(rec)) {
    delete obj;
    return nullptr;
  }
  TDirectory::TContext ctx(fMotherDir);
  try {
    rootlite::RBuffer b(rec.data(), rec.size());
    b.SetPos(fHeader->fKeyLen);
    rootlite::MapTopObject(b, obj);
    obj->ReadStreamer(b);
  } catch (const rootlite::FormatError& e) {
    ::Error("TKey::ReadObj", "file %s: cannot read %s;%d of class %s: %s", f->GetName(), GetName(), GetCycle(),
            cls.c_str(), e.what());
    delete obj;
    return nullptr;
  }
  return obj;
}

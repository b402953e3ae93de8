#include "TFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <cerrno>
#include <cstring>

#include "ROutputFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "compression/Compression.h"
#include "io/FileImpl.h"
#include "io/RecordScan.h"
#include "io/RNTupleLayout.h"
#include "TError.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TFile, TDirectoryFile, 5)

using rootlite::FileImpl;

// Has no backend yet, so the file counts as closed until OpenFromMemory runs Init on it.
TFile::TFile() : fImpl(std::make_unique<FileImpl>(this, "")) {}

TFile::TFile(const char* fname, Option_t* option, const char* ftitle, Int_t compress)
    : fImpl(std::make_unique<FileImpl>(this, fname ? fname : "")) {
  Init(fname, option, ftitle, compress, nullptr, 0);
}

// A constructor cannot return failure, so it leaves a zombie, which becomes null here. The reason
// has been reported by then.
TFile* TFile::Open(const char* name, Option_t* option, const char* ftitle, Int_t compress) {
  auto* f = new TFile(name, option, ftitle, compress);
  if (f->IsZombie()) {
    delete f;
    return nullptr;
  }
  return f;
}

TFile* TFile::RecreateAs(const char* path, const char* recordedName, const char* ftitle, Int_t compress) {
  auto* f = new TFile();
  f->fImpl = std::make_unique<FileImpl>(f, path ? path : "");
  if (recordedName && *recordedName) f->fImpl->SetRecordedName(recordedName);
  f->fImpl->SetRecreatesInPlace();
  f->Init(path, "RECREATE", ftitle, compress, nullptr, 0);
  return f;
}

TFile* TFile::OpenFromMemory(const char* name, const void* data, size_t size) {
  auto* f = new TFile();
  f->fImpl = std::make_unique<FileImpl>(f, name ? name : "");
  // OpenBackend takes null to mean a file on disk, so a pointer that is not null is passed even
  // when there is no data.
  f->Init(name, "READ", "", 0, data ? data : "", size);
  if (f->IsZombie()) {
    delete f;
    return nullptr;
  }
  return f;
}

// Name, option and compression are set before the backend is opened, as the later steps read them.
// After a failure the file is a zombie, is not in the list of open files, and gROOT is current.
void TFile::Init(const char* fname, const char* option, const char* ftitle, Int_t compress, const void* memData,
                 size_t memSize) {
  SetName(fname ? fname : "");
  SetTitle(ftitle ? ftitle : "");
  // A file is the top of its own tree: lookups and writes reach the file through fFile, and
  // climbing stops at the missing mother.
  fFile = this;
  fMother = nullptr;
  fOption = ParseOpenOption(option);
  fImpl->Header().fCompress = compress < 0 ? 1 : compress;
  bool ok = OpenBackend(memData, memSize);
  // The option is tested after OpenBackend, which turns UPDATE of a missing file into CREATE.
  if (ok) ok = fOption == "CREATE" || fOption == "RECREATE" ? CreateTopDirectory() : ReadExisting();
  if (!ok) {
    MakeZombie();
    fImpl->ReleaseBackend();
    gDirectory = gROOT;
    return;
  }
  // Only a usable file is listed, as paths of the form "file:/dir" are looked up there.
  gROOT->GetListOfFiles()->Add(this);
  gDirectory = this;
}

// Case does not matter and NEW means CREATE. Null or an unknown word gives READ, so a misspelt
// option cannot change a file.
std::string TFile::ParseOpenOption(const char* option) {
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (opt == "NEW") opt = "CREATE";
  if (opt != "CREATE" && opt != "RECREATE" && opt != "UPDATE") opt = "READ";
  return opt;
}

bool TFile::OpenBackend(const void* memData, size_t memSize) {
  const std::string name = GetName();
  if (name.empty()) {
    Error("TFile", "file name is empty");
    return false;
  }
  bool create = fOption == "CREATE", recreate = fOption == "RECREATE", update = fOption == "UPDATE";
  bool exists = memData || ::access(name.c_str(), F_OK) == 0;
  if (update && !exists) {
    update = false;
    create = true;
    fOption = "CREATE";
  }
  if (create && exists) {
    Error("TFile", "file %s already exists", name.c_str());
    return false;
  }
  // Only regular files are read or replaced: a FIFO would block the opening, and a device
  // node (say /dev/full, for root) would be deleted by "recreate".
  if (exists && !memData) {
    const std::string problem = recreate || update ? rootlite::ROutputFile::OutputProblem(name, {})
                                                   : rootlite::ROutputFile::InputProblem(name);
    if (!problem.empty() && problem != "is a directory") {
      Error("TFile", "%s %s", name.c_str(), problem.c_str());
      return false;
    }
  }
  // as ROOT: an existing file is deleted and a new one created, so that a reader
  // still holding the old file keeps intact contents
  if (recreate && exists && !memData && !fImpl->RecreatesInPlace()) {
    if (::unlink(name.c_str()) != 0) {
      SysError("TFile", "could not delete %s: %s", name.c_str(), std::strerror(errno));
      return false;
    }
    exists = false;
  }
  bool write = create || recreate || update;
  if (!write && !exists) {
    Error("TFile", "file %s does not exist", name.c_str());
    return false;
  }
  std::unique_ptr<rootlite::Backend> be;
  if (memData) {
    be = rootlite::MemoryBackend(static_cast<const uint8_t*>(memData), memSize);
  } else {
    be = rootlite::OpenFileBackend(name, write, create || recreate, recreate);
    if (!be) {
      int err = errno;
      if (err == EACCES && !write)
        Error("TFile", "no read permission, could not open file %s", name.c_str());
      else if (err == EACCES || err == EROFS)
        Error("TFile", "no write permission, could not open file %s", name.c_str());
      else
        SysError("TFile", "could not open file %s: %s", name.c_str(), std::strerror(err));
      return false;
    }
  }
  fImpl->SetBackend(std::move(be), write);
  return true;
}

bool TFile::CreateTopDirectory() {
  auto& dr = Record();
  dr.fDatimeC = dr.fDatimeM = rootlite::DatimeNow();
  dr.fSeekDir = rootlite::kBEGIN;
  dr.fSeekParent = 0;
  if (!RecordAs(fImpl->RecordedName(), GetTitle())) return false;
  fModified = true;
  return true;
}

// The UUID follows from the name, so both change together, and header and directory record get the
// same one. The top record is then written with them.
bool TFile::RecordAs(const std::string& name, const std::string& title) {
  auto& impl = *fImpl;
  impl.SetRecordedName(name);
  impl.Header().fUUID = rootlite::NewUUID(name);
  Record().fUUID = impl.Header().fUUID;
  return WriteTopRecord(name, title);
}

Bool_t TFile::SetRecordedName(const char* name) {
  auto& impl = *fImpl;
  if (!name || !*name || !IsWritable() || impl.HasWriteError()) return kFALSE;
  // an existing file opened for update: the records written from now on name it (its top
  // directory record, written when it was created, stays)
  if (fOption == "UPDATE") {
    impl.SetRecordedName(name);
    return kTRUE;
  }
  if (!NothingWrittenYet()) {
    Error("SetRecordedName", "%s: the name is recorded before anything else is written", GetName());
    return kFALSE;
  }
  return RecordAs(name, GetTitle());
}

// True while the file still ends where its top record ended and holds neither keys nor gaps.
bool TFile::NothingWrittenYet() const {
  const auto& impl = *fImpl;
  return impl.Header().fEND == impl.TopRecordEnd() &&
         GetListOfKeys()->GetSize() == 0 && impl.Gaps().empty();
}

bool TFile::WriteTopRecord(const std::string& name, const std::string& title) {
  auto& impl = *fImpl;
  auto& h = impl.Header();
  // Going back to the start lets a second call, with another name, replace the record of the
  // first.
  h.fEND = rootlite::kBEGIN;
  // top directory record: key, name and title, directory record
  rootlite::KeyHeader kh = rootlite::MakeKeyHeader(rootlite::kKeyVersion, "TFile", name, title, 0, 1);
  rootlite::WBuffer buf;
  // For the name "f.root" and an empty title, the key header takes 40 bytes, and name and title 8,
  // so fNbytesName is 48. The directory record adds 60, and fEND becomes 100 + 108 = 208.
  buf.Resize(kh.fKeyLen);
  buf.WriteTString(name);
  buf.WriteTString(title);
  int32_t nbytesName = static_cast<int32_t>(buf.pos());
  auto& dr = Record();
  // Must be set before the record is written, because the record contains it.
  dr.fNbytesName = nbytesName;
  dr.Write(buf);
  h.fNbytesName = nbytesName;
  kh.fSeekKey = impl.Allocate(buf.pos());
  // The header holds fEND, so it is put together only after the record has been allocated.
  rootlite::WBuffer header;
  h.Write(header);
  // a failure was reported, and the file keeps kWriteError for whoever created it
  if (!impl.WriteAt(0, header.data(), header.pos(), "the file header") ||
      !impl.WriteRecord(kh, buf, 0, "the top directory record"))
    return false;
  // NothingWrittenYet compares fEND with this position.
  impl.SetTopRecordEnd(h.fEND);
  return true;
}

bool TFile::ReadExisting() {
  auto& impl = *fImpl;
  const std::string name = GetName();
  try {
    int64_t size = impl.FileSize();
    uint8_t magic[4] = {0, 0, 0, 0};
    if (size >= 4) impl.ReadAt(0, magic, 4);
    if (size < 4 || std::memcmp(magic, "root", 4) != 0) {
      Error("Init", "%s not a ROOT file", name.c_str());
      return false;
    }
    std::vector<uint8_t> hb(static_cast<size_t>(std::min<int64_t>(size, rootlite::kBEGIN)));
    impl.ReadAt(0, hb.data(), hb.size());
    rootlite::RBuffer b(hb.data(), hb.size());
    auto& h = impl.Header();
    h.Read(b);
    // "root" and then a first record that is not at a record offset: another format's bytes
    if ((h.fBEGIN < 64 || h.fBEGIN >= size) && h.fBEGIN != rootlite::kBEGIN) {
      Error("Init", "%s not a ROOT file", name.c_str());
      return false;
    }
    if (h.fBEGIN >= size)
      rootlite::ThrowFormat("header gives the first record at offset %d (file of %lld bytes)", h.fBEGIN,
                            static_cast<long long>(size));
    if (h.fEND < h.fBEGIN) rootlite::ThrowFormat("header gives an end (%lld) before the first record", static_cast<long long>(h.fEND));
    // top directory: key, name, title, directory record
    rootlite::KeyHeader kh = impl.ReadKeyHeaderAt(h.fBEGIN);
    std::vector<uint8_t> rec;
    impl.ReadRecord(kh, rec);
    rootlite::RBuffer rb(rec.data(), rec.size());
    rb.SetPos(kh.fKeyLen);
    rb.ReadTString();
    std::string title = rb.ReadTString();
    Record().Read(rb);
    SetTitle(title.c_str());
    Record().fSeekDir = h.fBEGIN;
    // As ROOT's TFile::Init: a file cut short, or not closed (no keys list, or records written
    // after the end its header gives), is recovered; so is one whose keys list or free-segments
    // record cannot be read.
    if (h.fEND > size) {
      Error("Init", "file %s is truncated at %lld bytes: should be %lld, trying to recover", name.c_str(),
            static_cast<long long>(size), static_cast<long long>(h.fEND));
      return Recover();
    }
    if (Record().fSeekKeys <= 0) {
      if (h.fEND == h.fBEGIN + kh.fNbytes && size == h.fEND) {
        Warning("Init", "file %s has no keys", name.c_str());  // just created, nothing written yet
        if (fOption == "UPDATE") PrepareUpdate();
        return true;
      }
      Warning("Init", "file %s probably not closed, trying to recover", name.c_str());
      return Recover();
    }
    if (size > h.fEND && RecordStartsAt(h.fEND)) {
      Warning("Init", "file %s probably not closed, trying to recover", name.c_str());
      return Recover();
    }
    std::string damaged;
    try {
      if (h.fSeekFree > 0) {
        damaged = "free segments record";
        rootlite::KeyHeader fh;
        impl.ReadRecordHeaderAt(h.fSeekFree, h.fNbytesFree, fh);
      }
      damaged = "keys list";
      if (Record().fSeekKeys >= h.fEND)
        rootlite::ThrowFormat("it lies at offset %lld, beyond the end of the file (%lld)",
                              static_cast<long long>(Record().fSeekKeys), static_cast<long long>(h.fEND));
      ReadKeys();
    } catch (const rootlite::FormatError& e) {
      Error("Init", "file %s: its %s is damaged (%s), trying to recover", name.c_str(), damaged.c_str(), e.what());
      return Recover();
    }
    if (fOption == "UPDATE") PrepareUpdate();
  } catch (const rootlite::IoError& e) {
    SysError("Init", "%s", e.what());
    return false;
  } catch (const rootlite::FormatError& e) {
    Error("Init", "file %s is damaged: %s", name.c_str(), e.what());
    return false;
  }
  return true;
}

bool TFile::RecordStartsAt(Long64_t pos) {
  auto& impl = *fImpl;
  if (pos < fImpl->Header().fBEGIN || impl.FileSize() - pos < 4) return false;
  uint8_t m[4];
  impl.ReadAt(pos, m, 4);
  int32_t nbytes = rootlite::LoadBE<int32_t>(m);
  if (nbytes < 0 && nbytes != INT32_MIN) return -static_cast<int64_t>(nbytes) <= impl.FileSize() - pos;  // a gap
  try {
    impl.ReadKeyHeaderAt(pos);
    return true;
  } catch (const rootlite::FormatError&) {
    return false;
  }
}

bool TFile::Recover() {
  auto& impl = *fImpl;
  auto& h = impl.Header();
  const std::string name = GetName();
  rootlite::RecordScan scan = rootlite::ScanRecords(impl);
  if (!scan.stop.empty())
    Error("Recover", "file %s: %s: the records after it are not recovered", name.c_str(), scan.stop.c_str());
  fKeys->Delete();
  if (auto top = scan.keys.find(h.fBEGIN); top != scan.keys.end())
    for (const auto& k : top->second) {
      AppendKey(new TKey(k, this));
      Info("Recover", "%s, recovered key %s:%s at address %lld", name.c_str(), k.fClassName.c_str(), k.fName.c_str(),
           static_cast<long long>(k.fSeekKey));
    }
  size_t n = scan.Count();
  if (n == 0) {
    Warning("Init", "no keys recovered, file has been made a Zombie");
    return false;
  }
  Warning("Init", "successfully recovered %zu keys", n);
  SetBit(kRecovered);
  impl.SetRecoveredKeys(std::move(scan.keys));
  // What the header and the top directory record named is not trusted: the StreamerInfo record
  // is the last one found, and nothing of the old trailer is freed when the file is updated.
  h.fSeekInfo = scan.seekInfo;
  h.fNbytesInfo = scan.nbytesInfo;
  h.fSeekFree = h.fNbytesFree = 0;
  Record().fSeekKeys = 0;
  Record().fNbytesKeys = 0;
  fModified = true;
  if (fOption == "UPDATE") {
    PrepareUpdate();
    // A record cut short at the end goes; the bytes after a damaged record stay as they are.
    if (scan.stop.empty() && scan.end < h.fEND) impl.Free(scan.end, h.fEND - scan.end);
    // Every directory is loaded, so that each gets a keys list of what was recovered at Close.
    std::vector<TDirectoryFile*> dirs = {this};
    while (!dirs.empty()) {
      TDirectoryFile* d = dirs.back();
      dirs.pop_back();
      for (TObject* o : *d->GetListOfKeys()) {
        auto* k = static_cast<TKey*>(o);
        std::string cls = k->GetClassName();
        if (cls != "TDirectory" && cls != "TDirectoryFile") continue;
        std::string nameCycle = std::string(k->GetName()) + ";" + std::to_string(k->GetCycle());
        if (auto* sub = dynamic_cast<TDirectoryFile*>(d->Get(nameCycle.c_str()))) dirs.push_back(sub);
      }
    }
  }
  return true;
}

// The file grows from its end; the old StreamerInfo and free list become gaps at close.
void TFile::PrepareUpdate() {
  auto& impl = *fImpl;
  auto& h = impl.Header();
  // New records go after the last byte present, which may lie beyond the end given by the header,
  // so nothing already there is overwritten.
  h.fEND = impl.FileSize();
  if (h.fSeekFree > 0 && h.fNbytesFree > 0) impl.Free(h.fSeekFree, h.fNbytesFree);
  h.fSeekFree = 0;
  h.fNbytesFree = 0;
  // The StreamerInfo record is replaced as a whole, so the stored class descriptions are carried
  // over; otherwise the new record would lack those of older objects.
  if (const auto* infos = impl.StreamerInfos())
    for (const auto& i : *infos) impl.AddStreamerInfoToWrite(i);
}

TFile::~TFile() {
  // Close returns early when the backend is gone, so a file that was closed before is not written
  // again.
  Close();
  gROOT->GetListOfFiles()->Remove(this);
  gROOT->NotifyDeleted(this);
  if (gDirectory == this) gDirectory = gROOT;
}

Bool_t TFile::IsOpen() const { return !IsZombie() && fImpl && fImpl->IsOpen(); }

Bool_t TFile::IsWritable() const { return IsOpen() && fImpl->Writable(); }

std::string TFile::GetPathString() const { return std::string(GetName()) + ":/"; }

Int_t TFile::GetCompressionSettings() const { return fImpl->Header().fCompress; }
// As ROOT: setting / 100, and 0 (the global default) for negative settings and unknown algorithms.
Int_t TFile::GetCompressionAlgorithm() const {
  int s = fImpl->Header().fCompress;
  int a = rootlite::zip::AlgorithmOf(s);
  return s < 0 || a > static_cast<int>(rootlite::zip::Algorithm::kZSTD) ? 0 : a;
}
Int_t TFile::GetCompressionLevel() const { return rootlite::zip::LevelOf(fImpl->Header().fCompress); }
void TFile::SetCompressionSettings(Int_t settings) { fImpl->Header().fCompress = settings; }
void TFile::SetCompressionLevel(Int_t level) {
  int s = fImpl->Header().fCompress;
  fImpl->Header().fCompress = (s / 100) * 100 + level;
}
Long64_t TFile::GetEND() const { return fImpl->End(); }
Long64_t TFile::GetSize() const { return fImpl->FileSize(); }
Int_t TFile::GetVersion() const { return fImpl->Header().fVersion % 1000000; }
Option_t* TFile::GetOption() const { return fOption.c_str(); }
Int_t TFile::GetNkeys() const { return fKeys ? fKeys->GetSize() : 0; }

Int_t TFile::Write(const char* name, Int_t opt, Int_t bufsize) {
  return static_cast<const TFile*>(this)->Write(name, opt, bufsize);
}

Int_t TFile::Write(const char* name, Int_t opt, Int_t bufsize) const {
  if (!IsWritable()) {
    Warning("Write", "file %s not opened in write mode", GetName());
    return 0;
  }
  Int_t nbytes = TDirectory::Write(name, opt, bufsize);
  // An earlier write error also makes the result 0, even if some objects were written by this
  // call.
  return fImpl->HasWriteError() ? 0 : nbytes;
}

Int_t TFile::GetWriteErrno() const { return fImpl->WriteErrno(); }

void TFile::WriteStreamerInfo() {
  if (!IsWritable()) return;
  auto& impl = *fImpl;
  // Nothing to do when no class was added since the last time and a record exists. A file without
  // one gets it even when no class was written.
  if (!impl.StreamerInfoDirty() && impl.Header().fSeekInfo > 0) return;
  std::vector<std::string> names(impl.ClassesWritten().begin(), impl.ClassesWritten().end());
  auto infos = rootlite::StreamerInfoClosure(names, impl.ExtraInfos());
  auto& h = impl.Header();
  if (h.fSeekInfo > 0 && h.fNbytesInfo > 0) impl.Free(h.fSeekInfo, h.fNbytesInfo);
  rootlite::KeyHeader kh =
      rootlite::MakeKeyHeader(impl.KeyVersion(), "TList", "StreamerInfo", "Doubly linked list", rootlite::kBEGIN, 1);
  rootlite::WBuffer buf(8192);
  buf.Resize(kh.fKeyLen);
  rootlite::WriteStreamerInfoList(buf, infos);
  // as ROOT 5: always zlib level 1
  int32_t n = impl.WriteRecord(kh, buf, 1, "the StreamerInfo record");
  if (n <= 0) return;  // reported
  // These fields change in memory only; WriteTrailer brings them to disk with the header.
  h.fSeekInfo = kh.fSeekKey;
  h.fNbytesInfo = n;
  impl.SetStreamerInfoDirty(false);
}

// The order matters. Writing the class descriptions and keys lists can free their old records, so
// the gaps are counted afterwards, and the header comes last because it holds the resulting
// positions. Returns false once any write has failed.
bool TFile::WriteTrailer() {
  auto& impl = *fImpl;
  if (impl.HasWriteError()) return false;
  WriteStreamerInfo();
  WriteKeysAndRecord();
  if (impl.HasWriteError()) return false;
  // free segments: the gaps, and everything after the end of the file
  auto& h = impl.Header();
  // The previous free list becomes a gap before the gaps are counted, so the new list includes it.
  if (h.fSeekFree > 0 && h.fNbytesFree > 0) impl.Free(h.fSeekFree, h.fNbytesFree);
  h.fSeekFree = 0;
  h.fNbytesFree = 0;
  const auto& gaps = impl.Gaps();
  // One more than the gaps, for the segment that starts at the end of the file.
  int32_t nfree = static_cast<int32_t>(gaps.size()) + 1;
  rootlite::KeyHeader kh =
      rootlite::MakeKeyHeader(impl.KeyVersion(), "TFile", impl.RecordedName(), GetTitle(), rootlite::kBEGIN, 1);
  // An entry takes 2 + 8 + 8 = 18 bytes with 64-bit offsets, and 2 + 4 + 4 = 10 otherwise. Testing
  // with the larger size leaves room for this record itself: if the small form is chosen, the end
  // after it still fits.
  bool bigFree = h.fEND + kh.fKeyLen + nfree * 18 >= rootlite::kStartBigFile;
  int32_t perFree = bigFree ? 18 : 10;
  int32_t nbytes = kh.fKeyLen + nfree * perFree;
  // Space is taken before the entries are written, because the last one starts at the fEND that
  // results from it. With 3 gaps there are 4 entries, so 40 or 72 bytes follow the header.
  kh.fSeekKey = impl.Allocate(nbytes);
  rootlite::WBuffer buf;
  buf.Resize(kh.fKeyLen);
  auto writeFree = [&](int64_t first, int64_t last) {
    if (bigFree) {
      buf.WriteI16(1001);
      buf.WriteI64(first);
      buf.WriteI64(last);
    } else {
      buf.WriteI16(1);
      buf.WriteI32(static_cast<int32_t>(first));
      buf.WriteI32(static_cast<int32_t>(last));
    }
  };
  for (auto& g : gaps) writeFree(g.first, g.second);
  // A file ending below 2000000000 gets a last segment up to that offset, which fits in 32 bits.
  // One ending at 2500000000 gets a segment up to 3500000000.
  int64_t lastFree = h.fEND < rootlite::kStartBigFile ? rootlite::kStartBigFile : h.fEND + 1000000000LL;
  writeFree(h.fEND, lastFree);
  if (impl.WriteRecord(kh, buf, 0, "the free-segments record") <= 0) return false;
  h.fSeekFree = kh.fSeekKey;
  h.fNbytesFree = kh.fNbytes;
  h.nfree = nfree;
  h.fNbytesName = Record().fNbytesName;
  // Until the header is rewritten, the file on disk is the one of the last save:
  // every record that it names is still intact (gaps are marked only after this).
  rootlite::WBuffer header;
  h.Write(header);
  if (!impl.WriteAt(0, header.data(), header.pos(), "the file header")) return false;
  impl.MarkGaps();
  // Bytes beyond fEND belong to no record. Cutting them makes the file size equal to fEND, which
  // is where a later UPDATE goes on writing.
  if (impl.FileSize() > h.fEND && !impl.GetBackend()->Truncate(h.fEND))
    impl.NoteWriteError(errno, "cannot cut it to its end", -1);
  return !impl.HasWriteError();
}

// Completes the file on disk but leaves it open; more objects can follow, and the next save
// replaces these trailing records.
void TFile::Save() {
  if (IsWritable()) WriteTrailer();
}

void TFile::Close(Option_t*) {
  if (!fImpl || !fImpl->IsOpen()) {
    DeleteOwned();
    return;
  }
  auto& impl = *fImpl;
  if (impl.Writable() && !IsZombie()) WriteTrailer();
  // objects in memory go with the file
  TDirectoryFile::Close();
  if (fKeys) fKeys->Delete();
  impl.CloseBackend();
  gROOT->GetListOfFiles()->Remove(this);
  if (gDirectory == this) gDirectory = gROOT;
}

void TFile::CopyStreamerInfosFrom(TFile* source) {
  if (!source || source == this) return;
  const auto* infos = source->Impl().StreamerInfos();
  if (!infos) return;
  // Every description in every version the source holds: objects and branches copied as stored
  // (and objects nested in them) are read with the version they were written with, also where
  // this library writes a newer one. Where both describe a class in the same version, the
  // library's own description is written (StreamerInfoClosure takes it first).
  for (const auto& info : *infos) Impl().AddStreamerInfoToWrite(info);
  Impl().SetStreamerInfoDirty(true);
}

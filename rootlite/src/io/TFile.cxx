#include "TFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TKey.h"
#include "TROOT.h"
#include "compression/Compression.h"
#include "io/FileImpl.h"
#include "TError.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TFile, TDirectoryFile, 5)

namespace rootlite {

// File header
//   off  size  field (large files, fVersion >= 1000000, have 8-byte seeks)
//    0    4    "root"
//    4    4    fVersion
//    8    4    fBEGIN
//   12   4/8   fEND
//   16   4/8   fSeekFree
//   20    4    fNbytesFree
//   24    4    nfree
//   28    4    fNbytesName
//   32    1    fUnits
//   33    4    fCompress
//   37   4/8   fSeekInfo
//   41    4    fNbytesInfo
//   45   18    UUID (version + 16 bytes)
void FileHeader::Read(RBuffer& b) {
  b.SetPos(4);
  fVersion = b.ReadI32();
  bool big = fVersion >= 1000000;
  fBEGIN = b.ReadI32();
  fEND = big ? b.ReadI64() : b.ReadI32();
  fSeekFree = big ? b.ReadI64() : b.ReadI32();
  fNbytesFree = b.ReadI32();
  nfree = b.ReadI32();
  fNbytesName = b.ReadI32();
  fUnits = b.ReadU8();
  fCompress = b.ReadI32();
  fSeekInfo = big ? b.ReadI64() : b.ReadI32();
  fNbytesInfo = b.ReadI32();
  if (b.remaining() >= 18) {
    b.ReadI16();
    for (auto& u : fUUID) u = b.ReadU8();
  }
}

void FileHeader::Write(WBuffer& b) const {
  bool big = fEND > kStartBigFile || fSeekFree > kStartBigFile || fSeekInfo > kStartBigFile;
  b.WriteBytes("root", 4);
  int32_t version = fVersion % 1000000;
  b.WriteI32(big ? version + 1000000 : version);
  b.WriteI32(fBEGIN);
  if (big) {
    b.WriteI64(fEND);
    b.WriteI64(fSeekFree);
  } else {
    b.WriteI32(static_cast<int32_t>(fEND));
    b.WriteI32(static_cast<int32_t>(fSeekFree));
  }
  b.WriteI32(fNbytesFree);
  b.WriteI32(nfree);
  b.WriteI32(fNbytesName);
  b.WriteU8(big ? 8 : 4);
  b.WriteI32(fCompress);
  if (big)
    b.WriteI64(fSeekInfo);
  else
    b.WriteI32(static_cast<int32_t>(fSeekInfo));
  b.WriteI32(fNbytesInfo);
  b.WriteI16(1);
  b.WriteBytes(fUUID.data(), fUUID.size());
  while (b.pos() < static_cast<size_t>(fBEGIN)) b.WriteU8(0);
}

namespace {
// Walks the compression block headers of a payload: they must tile it exactly
// and declare `objlen` bytes in total, so that the output can be sized safely.
void CheckFrames(const uint8_t* p, size_t n, size_t objlen) {
  size_t pos = 0, total = 0;
  while (pos < n) {
    if (n - pos < 9) ThrowFormat("compressed payload ends inside a block header at byte %zu of %zu", pos, n);
    const uint8_t* h = p + pos;
    size_t c = h[3] | (h[4] << 8) | (static_cast<size_t>(h[5]) << 16);
    size_t u = h[6] | (h[7] << 8) | (static_cast<size_t>(h[8]) << 16);
    if (c > n - pos - 9)
      ThrowFormat("compressed block at byte %zu declares %zu bytes, but only %zu follow", pos, c, n - pos - 9);
    if (u > objlen - total)
      ThrowFormat("compressed blocks declare more than the %zu bytes the record holds", objlen);
    total += u;
    pos += 9 + c;
  }
  if (total != objlen)
    ThrowFormat("compressed blocks hold %zu bytes, but the record declares %zu", total, objlen);
}
}  // namespace

void FileImpl::ReadAt(int64_t pos, void* dst, size_t n) {
  if (!backend_) ThrowFormat("file is not open");
  backend_->ReadAt(pos, dst, n);
}

KeyHeader FileImpl::ReadKeyHeaderAt(int64_t pos) {
  int64_t size = FileSize();
  if (pos < 0 || pos + 18 > size)
    ThrowFormat("record at offset %lld lies outside the file (%lld bytes)", static_cast<long long>(pos),
                static_cast<long long>(size));
  uint8_t head[18];
  ReadAt(pos, head, sizeof head);
  int32_t nbytes = LoadBE<int32_t>(head);
  int16_t keylen = LoadBE<int16_t>(head + 14);
  if (nbytes <= 0) ThrowFormat("record at offset %lld has length %d", static_cast<long long>(pos), nbytes);
  if (keylen < 18 || keylen > nbytes)
    ThrowFormat("record at offset %lld declares a %d-byte header in a %d-byte record", static_cast<long long>(pos),
                keylen, nbytes);
  if (pos + nbytes > size)
    ThrowFormat("record at offset %lld is %d bytes long, but the file ends %lld bytes later (truncated?)",
                static_cast<long long>(pos), nbytes, static_cast<long long>(size - pos));
  std::vector<uint8_t> hb(keylen);
  ReadAt(pos, hb.data(), keylen);
  RBuffer b(hb.data(), hb.size());
  KeyHeader h;
  h.Read(b);
  if (h.fSeekKey != pos && h.fSeekKey != 0)
    ThrowFormat("record at offset %lld says it lies at offset %lld", static_cast<long long>(pos),
                static_cast<long long>(h.fSeekKey));
  h.fSeekKey = pos;
  return h;
}

void FileImpl::ReadRecord(const KeyHeader& h, std::vector<uint8_t>& out) {
  int64_t size = FileSize();
  if (h.fSeekKey <= 0 || h.fNbytes <= 0 || h.fKeyLen <= 0 || h.fKeyLen > h.fNbytes ||
      h.fSeekKey + h.fNbytes > size)
    ThrowFormat("record of %d bytes at offset %lld does not fit in the file (%lld bytes)", h.fNbytes,
                static_cast<long long>(h.fSeekKey), static_cast<long long>(size));
  if (h.fObjLen < 0) ThrowFormat("record at offset %lld declares a negative object length", static_cast<long long>(h.fSeekKey));
  int32_t stored = h.fNbytes - h.fKeyLen;
  if (h.fObjLen < stored)
    ThrowFormat("record at offset %lld stores %d bytes but declares only %d after decompression",
                static_cast<long long>(h.fSeekKey), stored, h.fObjLen);
  if (!h.IsCompressed()) {
    out.resize(static_cast<size_t>(h.fNbytes));
    ReadAt(h.fSeekKey, out.data(), out.size());
    return;
  }
  zscratch_.resize(static_cast<size_t>(stored));
  ReadAt(h.fSeekKey + h.fKeyLen, zscratch_.data(), zscratch_.size());
  // The block headers bound what we allocate: check them before sizing the output.
  CheckFrames(zscratch_.data(), zscratch_.size(), static_cast<size_t>(h.fObjLen));
  out.resize(static_cast<size_t>(h.fKeyLen) + static_cast<size_t>(h.fObjLen));
  ReadAt(h.fSeekKey, out.data(), h.fKeyLen);
  zip::Unzip(zscratch_.data(), zscratch_.size(), out.data() + h.fKeyLen, static_cast<size_t>(h.fObjLen));
}

void FileImpl::ReadRecordAt(int64_t pos, int32_t expectNbytes, KeyHeader& h, std::vector<uint8_t>& out) {
  h = ReadKeyHeaderAt(pos);
  if (expectNbytes > 0 && h.fNbytes != expectNbytes)
    ThrowFormat("record at offset %lld is %d bytes long, but %d were expected", static_cast<long long>(pos),
                h.fNbytes, expectNbytes);
  ReadRecord(h, out);
}

int64_t FileImpl::Allocate(int64_t nbytes) {
  int64_t pos = header_.fEND;
  header_.fEND += nbytes;
  return pos;
}

void FileImpl::Free(int64_t pos, int64_t nbytes) {
  if (nbytes <= 0) return;
  if (pos + nbytes == header_.fEND)
    header_.fEND = pos;  // the last record: give the space back
  else
    gaps_.emplace_back(pos, pos + nbytes - 1);
}

void FileImpl::MarkGaps() {
  for (; gapsMarked_ < gaps_.size(); ++gapsMarked_) {
    auto [first, last] = gaps_[gapsMarked_];
    int64_t nbytes = last - first + 1;
    if (nbytes < 4) continue;
    uint8_t m[4];
    StoreBE<int32_t>(m, static_cast<int32_t>(-std::min<int64_t>(nbytes, 0x7fffffff)));
    if (!WriteAt(first, m, 4, "a free-space marker")) return;
  }
}

bool FileImpl::WriteAt(int64_t pos, const void* src, size_t n, const char* what) {
  if (!backend_ || !writable_ || writeErrno_ != 0) return false;
  if (backend_->WriteAt(pos, src, n)) return true;
  int err = errno;
  NoteWriteError(err, what, pos);
  return false;
}

void FileImpl::NoteWriteError(int err, const char* what, int64_t pos) {
  if (writeErrno_ != 0) return;
  writeErrno_ = err != 0 ? err : EIO;
  if (owner_) owner_->SetBit(TFile::kWriteError);
  if (pos >= 0)
    ::SysError("TFile::WriteBuffer", "file %s: cannot write %s at byte %lld: %s", name_.c_str(), what,
               static_cast<long long>(pos), std::strerror(writeErrno_));
  else
    ::SysError("TFile::Close", "file %s: %s: %s", name_.c_str(), what, std::strerror(writeErrno_));
}

void FileImpl::CloseBackend() {
  if (!backend_) return;
  if (writable_ && writeErrno_ == 0 && !backend_->Flush())
    NoteWriteError(errno, "cannot write its data to the device", -1);
  if (!backend_->Close() && writable_) NoteWriteError(errno, "closing it reports a write error", -1);
  backend_.reset();
}

int32_t FileImpl::WriteRecord(KeyHeader& h, WBuffer& buf, int compress, const char* what) {
  if (!backend_ || !writable_ || writeErrno_ != 0) return 0;
  // named only when a diagnostic needs it
  auto describe = [&h, what]() { return what ? std::string(what) : h.fClassName + " " + h.fName; };
  size_t keylen = static_cast<size_t>(h.fKeyLen);
  if (buf.pos() < keylen) {
    ::Error("TFile::WriteRecord", "file %s: %s: the buffer (%zu bytes) is shorter than its key header (%zu)",
            name_.c_str(), describe().c_str(), buf.pos(), keylen);
    return 0;
  }
  size_t objlen = buf.pos() - keylen;
  const uint8_t* payload = buf.data() + keylen;
  size_t stored = objlen;
  bool zipped = false;
  if (zip::IsCompressedSetting(compress) && objlen > 0) {
    size_t z = zip::Zip(compress, payload, objlen, zout_);
    if (z > 0 && z < objlen) {
      stored = z;
      zipped = true;
    }
  }
  if (keylen + stored > 0x7fffffff || objlen > 0x7fffffff) {
    ::Error("TFile::WriteRecord", "file %s: %s is %zu bytes long; a record holds at most 2147483647", name_.c_str(),
            describe().c_str(), std::max(keylen + stored, objlen));
    return 0;
  }
  h.fObjLen = static_cast<int32_t>(objlen);
  h.fNbytes = static_cast<int32_t>(keylen + stored);
  if (h.fDatime == 0) h.fDatime = DatimeNow();
  if (h.fSeekKey == 0) h.fSeekKey = Allocate(h.fNbytes);
  WBuffer head;
  h.Write(head);
  if (head.pos() != keylen) {
    ::Error("TFile::WriteRecord", "file %s: %s: its key header takes %zu bytes, not the %zu declared", name_.c_str(),
            describe().c_str(), head.pos(), keylen);
    return 0;
  }
  const void* body = zipped ? zout_.data() : payload;
  int64_t at = h.fSeekKey;
  bool ok = backend_->WriteAt(at, head.data(), head.pos());
  if (ok) {
    at += static_cast<int64_t>(keylen);
    ok = backend_->WriteAt(at, body, stored);
  }
  if (!ok) {
    int err = errno;
    NoteWriteError(err, describe().c_str(), at);
    return 0;
  }
  return h.fNbytes;
}

int32_t FileImpl::WriteRecordPayload(KeyHeader& h, const uint8_t* payload, size_t n, int compress) {
  WBuffer buf(h.fKeyLen + n);
  buf.Resize(h.fKeyLen);
  buf.WriteBytes(payload, n);
  return WriteRecord(h, buf, compress);
}

const std::vector<StreamerInfo>* FileImpl::StreamerInfos() {
  if (infosRead_) return &infos_;
  infosRead_ = true;
  if (header_.fSeekInfo <= 0) return &infos_;
  try {
    KeyHeader h;
    std::vector<uint8_t> rec;
    ReadRecordAt(header_.fSeekInfo, header_.fNbytesInfo, h, rec);
    RBuffer b(rec.data(), rec.size());
    b.SetPos(h.fKeyLen);
    infos_ = ReadStreamerInfoList(b);
  } catch (const IoError& e) {
    ::SysError("TFile::ReadStreamerInfo", "the StreamerInfo record: %s", e.what());
    infos_.clear();
  } catch (const FormatError& e) {
    ::Error("TFile::ReadStreamerInfo", "file %s: the StreamerInfo record is damaged: %s", name_.c_str(), e.what());
    infos_.clear();
  }
  return &infos_;
}

const StreamerInfo* FileImpl::FindStreamerInfo(const std::string& cls, int version) {
  const auto* infos = StreamerInfos();
  const StreamerInfo* any = nullptr;
  for (const auto& i : *infos) {
    if (i.name != cls) continue;
    if (version < 0 || i.classVersion == version) return &i;
    any = &i;
  }
  return any;
}

void CopyStreamerInfos(FileImpl& src, FileImpl& dst, const std::string& cls, bool keepOurs) {
  std::vector<std::string> pending = {cls};
  std::set<std::string> done;
  while (!pending.empty()) {
    std::string c = pending.back();
    pending.pop_back();
    // "vector<vector<double> >" and "std::vector<vector<double>>" name one class
    std::string n;
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i] == ' ' && !(i + 1 < c.size() && c[i + 1] == '>')) continue;
      n += c[i];
    }
    if (n.rfind("std::", 0) == 0) n = n.substr(5);
    if (n.empty() || !done.insert(n).second) continue;
    if (keepOurs && BuiltinStreamerInfo(n)) continue;
    const StreamerInfo* info = src.FindStreamerInfo(c);
    if (!info && c != n) info = src.FindStreamerInfo(n);
    if (!info) continue;
    dst.AddStreamerInfoToWrite(*info);
    for (const auto& e : info->elements) {
      std::string t = e.kind == ElementKind::kBase ? e.name : e.typeName;
      while (!t.empty() && t.back() == '*') t.pop_back();
      pending.push_back(t);
    }
  }
  dst.SetStreamerInfoDirty(true);
}

}  // namespace rootlite

using rootlite::FileImpl;

TFile::TFile() : fImpl(std::make_unique<FileImpl>(this, "")) {}

TFile::TFile(const char* fname, Option_t* option, const char* ftitle, Int_t compress)
    : fImpl(std::make_unique<FileImpl>(this, fname ? fname : "")) {
  Init(fname, option, ftitle, compress, nullptr, 0);
}

TFile* TFile::Open(const char* name, Option_t* option, const char* ftitle, Int_t compress) {
  auto* f = new TFile(name, option, ftitle, compress);
  if (f->IsZombie()) {
    delete f;
    return nullptr;
  }
  return f;
}

TFile* TFile::OpenFromMemory(const char* name, const void* data, size_t size) {
  auto* f = new TFile();
  f->fImpl = std::make_unique<FileImpl>(f, name ? name : "");
  f->Init(name, "READ", "", 0, data ? data : "", size);
  if (f->IsZombie()) {
    delete f;
    return nullptr;
  }
  return f;
}

void TFile::Init(const char* fname, const char* option, const char* ftitle, Int_t compress, const void* memData,
                 size_t memSize) {
  SetName(fname ? fname : "");
  SetTitle(ftitle ? ftitle : "");
  fFile = this;
  fMother = nullptr;
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (opt == "NEW") opt = "CREATE";
  bool create = opt == "CREATE", recreate = opt == "RECREATE", update = opt == "UPDATE";
  if (!create && !recreate && !update) opt = "READ";
  fOption = opt;
  auto& impl = *fImpl;
  impl.Header().fCompress = compress < 0 ? 1 : compress;

  auto zombie = [this]() {
    MakeZombie();
    fImpl->ReleaseBackend();
    gDirectory = gROOT;
  };

  const std::string name = GetName();
  if (name.empty()) {
    Error("TFile", "file name is empty");
    return zombie();
  }
  bool exists = memData || ::access(name.c_str(), F_OK) == 0;
  if (update && !exists) {
    update = false;
    create = true;
    opt = fOption = "CREATE";
  }
  if (create && exists) {
    Error("TFile", "file %s already exists", name.c_str());
    return zombie();
  }
  // as ROOT: an existing file is deleted and a new one created, so that a reader
  // still holding the old file keeps intact contents
  if (recreate && exists && !memData) {
    if (::unlink(name.c_str()) != 0) {
      SysError("TFile", "could not delete %s: %s", name.c_str(), std::strerror(errno));
      return zombie();
    }
    exists = false;
  }
  bool write = create || recreate || update;
  if (!write && !exists) {
    Error("TFile", "file %s does not exist", name.c_str());
    return zombie();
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
      return zombie();
    }
  }
  impl.SetBackend(std::move(be), write);

  if (create || recreate) {
    auto& h = impl.Header();
    h.fUUID = rootlite::NewUUID();
    h.fEND = rootlite::kBEGIN;
    // top directory record: key, name and title, directory record
    rootlite::KeyHeader kh;
    kh.fVersion = 4;
    kh.fClassName = "TFile";
    kh.fName = GetName();
    kh.fTitle = GetTitle();
    kh.fSeekPdir = 0;
    kh.fCycle = 1;
    kh.fKeyLen = static_cast<int16_t>(kh.ComputeKeyLen());
    rootlite::WBuffer buf;
    buf.Resize(kh.fKeyLen);
    buf.WriteTString(GetName());
    buf.WriteTString(GetTitle());
    int32_t nbytesName = static_cast<int32_t>(buf.pos());
    auto& dr = Record();
    dr.fDatimeC = dr.fDatimeM = rootlite::DatimeNow();
    dr.fNbytesName = nbytesName;
    dr.fSeekDir = rootlite::kBEGIN;
    dr.fSeekParent = 0;
    dr.fUUID = h.fUUID;
    dr.Write(buf);
    h.fNbytesName = nbytesName;
    kh.fSeekKey = impl.Allocate(buf.pos());
    rootlite::WBuffer header;
    h.Write(header);
    // a failure was reported, and the file keeps kWriteError for whoever created it
    if (!impl.WriteAt(0, header.data(), header.pos(), "the file header") ||
        !impl.WriteRecord(kh, buf, 0, "the top directory record"))
      return zombie();
    fModified = true;
    gROOT->GetListOfFiles()->Add(this);
    gDirectory = this;
    return;
  }

  // read (or update) an existing file
  try {
    int64_t size = impl.FileSize();
    uint8_t magic[4] = {0, 0, 0, 0};
    if (size >= 4) impl.ReadAt(0, magic, 4);
    if (size < 4 || std::memcmp(magic, "root", 4) != 0) {
      Error("Init", "%s not a ROOT file", name.c_str());
      return zombie();
    }
    std::vector<uint8_t> hb(static_cast<size_t>(std::min<int64_t>(size, rootlite::kBEGIN)));
    impl.ReadAt(0, hb.data(), hb.size());
    rootlite::RBuffer b(hb.data(), hb.size());
    auto& h = impl.Header();
    h.Read(b);
    if (h.fBEGIN < 64 || h.fBEGIN >= size)
      rootlite::ThrowFormat("header gives the first record at offset %d (file of %lld bytes)", h.fBEGIN,
                            static_cast<long long>(size));
    if (h.fEND > size)
      rootlite::ThrowFormat("file is truncated: the header says it ends at byte %lld, but it has %lld bytes",
                            static_cast<long long>(h.fEND), static_cast<long long>(size));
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
    if (Record().fSeekKeys <= 0)
      rootlite::ThrowFormat("the file was not closed: it has no keys list (its writer stopped before finishing)");
    if (Record().fSeekKeys >= size)
      rootlite::ThrowFormat("keys list at offset %lld lies beyond the end of the file (%lld bytes)",
                            static_cast<long long>(Record().fSeekKeys), static_cast<long long>(size));
    Record().fSeekDir = h.fBEGIN;
    ReadKeys();
    if (update) {
      // the file grows from its end; the old StreamerInfo and free list become gaps at close
      impl.Header().fEND = size;
      if (h.fSeekFree > 0 && h.fNbytesFree > 0) impl.Free(h.fSeekFree, h.fNbytesFree);
      h.fSeekFree = 0;
      h.fNbytesFree = 0;
      if (const auto* infos = impl.StreamerInfos())
        for (const auto& i : *infos) impl.AddStreamerInfoToWrite(i);
    }
  } catch (const rootlite::IoError& e) {
    SysError("Init", "%s", e.what());
    return zombie();
  } catch (const rootlite::FormatError& e) {
    Error("Init", "file %s is damaged: %s", name.c_str(), e.what());
    return zombie();
  }
  gROOT->GetListOfFiles()->Add(this);
  gDirectory = this;
}

TFile::~TFile() {
  Close();
  gROOT->GetListOfFiles()->Remove(this);
  gROOT->NotifyDeleted(this);
  if (gDirectory == this) gDirectory = gROOT;
}

Bool_t TFile::IsOpen() const { return !IsZombie() && fImpl && fImpl->GetBackend() != nullptr; }

Bool_t TFile::IsWritable() const { return IsOpen() && fImpl->Writable(); }

std::string TFile::GetPathString() const { return std::string(GetName()) + ":/"; }

Int_t TFile::GetCompressionSettings() const { return fImpl->Header().fCompress; }
Int_t TFile::GetCompressionAlgorithm() const {
  int s = fImpl->Header().fCompress;
  return s < 100 ? (s > 0 ? 1 : 0) : s / 100;
}
Int_t TFile::GetCompressionLevel() const { return fImpl->Header().fCompress % 100; }
void TFile::SetCompressionSettings(Int_t settings) { fImpl->Header().fCompress = settings; }
void TFile::SetCompressionLevel(Int_t level) {
  int s = fImpl->Header().fCompress;
  fImpl->Header().fCompress = (s / 100) * 100 + level;
}
Long64_t TFile::GetEND() const { return fImpl->Header().fEND; }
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
  return fImpl->HasWriteError() ? 0 : nbytes;
}

Int_t TFile::GetWriteErrno() const { return fImpl->WriteErrno(); }

void TFile::WriteStreamerInfo() {
  if (!IsWritable()) return;
  auto& impl = *fImpl;
  if (!impl.StreamerInfoDirty() && impl.Header().fSeekInfo > 0) return;
  std::vector<std::string> names(impl.ClassesWritten().begin(), impl.ClassesWritten().end());
  auto infos = rootlite::StreamerInfoClosure(names, impl.ExtraInfos());
  auto& h = impl.Header();
  if (h.fSeekInfo > 0 && h.fNbytesInfo > 0) impl.Free(h.fSeekInfo, h.fNbytesInfo);
  rootlite::KeyHeader kh;
  kh.fVersion = impl.BigKeys() ? 1004 : 4;
  kh.fClassName = "TList";
  kh.fName = "StreamerInfo";
  kh.fTitle = "Doubly linked list";
  kh.fSeekPdir = rootlite::kBEGIN;
  kh.fCycle = 1;
  kh.fKeyLen = static_cast<int16_t>(kh.ComputeKeyLen());
  rootlite::WBuffer buf(8192);
  buf.Resize(kh.fKeyLen);
  rootlite::WriteStreamerInfoList(buf, infos);
  // as ROOT 5: always zlib level 1
  int32_t n = impl.WriteRecord(kh, buf, 1, "the StreamerInfo record");
  if (n <= 0) return;  // reported
  h.fSeekInfo = kh.fSeekKey;
  h.fNbytesInfo = n;
  impl.SetStreamerInfoDirty(false);
}

bool TFile::WriteTrailer() {
  auto& impl = *fImpl;
  if (impl.HasWriteError()) return false;
  WriteStreamerInfo();
  WriteKeysAndRecord();
  if (impl.HasWriteError()) return false;
  // free segments: the gaps, and everything after the end of the file
  auto& h = impl.Header();
  if (h.fSeekFree > 0 && h.fNbytesFree > 0) impl.Free(h.fSeekFree, h.fNbytesFree);
  h.fSeekFree = 0;
  h.fNbytesFree = 0;
  const auto& gaps = impl.Gaps();
  int32_t nfree = static_cast<int32_t>(gaps.size()) + 1;
  rootlite::KeyHeader kh;
  kh.fVersion = impl.BigKeys() ? 1004 : 4;
  kh.fClassName = "TFile";
  kh.fName = GetName();
  kh.fTitle = GetTitle();
  kh.fSeekPdir = rootlite::kBEGIN;
  kh.fCycle = 1;
  kh.fKeyLen = static_cast<int16_t>(kh.ComputeKeyLen());
  bool bigFree = h.fEND + kh.fKeyLen + nfree * 18 >= rootlite::kStartBigFile;
  int32_t perFree = bigFree ? 18 : 10;
  int32_t nbytes = kh.fKeyLen + nfree * perFree;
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
  if (impl.FileSize() > h.fEND && !impl.GetBackend()->Truncate(h.fEND))
    impl.NoteWriteError(errno, "cannot cut it to its end", -1);
  return !impl.HasWriteError();
}

void TFile::Save() {
  if (IsWritable()) WriteTrailer();
}

void TFile::Close(Option_t*) {
  if (!fImpl || !fImpl->GetBackend()) {
    if (fList) fList->Delete();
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

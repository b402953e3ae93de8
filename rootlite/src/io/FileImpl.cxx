#include "io/FileImpl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "TError.h"
#include "TFile.h"
#include "compression/Compression.h"
#include "io/ImplicitMT.h"
#include "io/RecordQueue.h"
#include "objects/ObjectIO.h"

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

Backend* FileImpl::Io() {
  if (queue_) queue_->WriteAll();
  return backend_.get();
}

void FileImpl::ReadAt(int64_t pos, void* dst, size_t n) {
  Backend* b = Io();
  if (!b) ThrowFormat("file is not open");
  b->ReadAt(pos, dst, n);
}

namespace {
// The first 18 bytes of the record at pos (fNbytes ... fCycle) against the file's size.
void CheckRecordHead(int64_t pos, const uint8_t* head, int64_t size) {
  int32_t nbytes = LoadBE<int32_t>(head);
  int16_t keylen = LoadBE<int16_t>(head + 14);
  if (nbytes <= 0) ThrowFormat("record at offset %lld has length %d", static_cast<long long>(pos), nbytes);
  if (keylen < 18 || keylen > nbytes)
    ThrowFormat("record at offset %lld declares a %d-byte header in a %d-byte record", static_cast<long long>(pos),
                keylen, nbytes);
  if (pos + nbytes > size)
    ThrowFormat("record at offset %lld is %d bytes long, but the file ends %lld bytes later (truncated?)",
                static_cast<long long>(pos), nbytes, static_cast<long long>(size - pos));
}

// The key header in the keylen bytes at `key` of the record at pos.
KeyHeader ParseKeyHeader(int64_t pos, const uint8_t* key, int16_t keylen) {
  RBuffer b(key, static_cast<size_t>(keylen));
  KeyHeader h;
  h.Read(b);
  if (h.fSeekKey != pos && h.fSeekKey != 0)
    ThrowFormat("record at offset %lld says it lies at offset %lld", static_cast<long long>(pos),
                static_cast<long long>(h.fSeekKey));
  h.fSeekKey = pos;
  return h;
}

// The lengths a record's header declares against each other and the file's size.
void CheckStoredLengths(const KeyHeader& h, int64_t size) {
  if (h.fSeekKey <= 0 || h.fNbytes <= 0 || h.fKeyLen <= 0 || h.fKeyLen > h.fNbytes ||
      h.fSeekKey + h.fNbytes > size)
    ThrowFormat("record of %d bytes at offset %lld does not fit in the file (%lld bytes)", h.fNbytes,
                static_cast<long long>(h.fSeekKey), static_cast<long long>(size));
  if (h.fObjLen < 0) ThrowFormat("record at offset %lld declares a negative object length", static_cast<long long>(h.fSeekKey));
  int32_t nstored = h.fNbytes - h.fKeyLen;
  if (h.fObjLen < nstored)
    ThrowFormat("record at offset %lld stores %d bytes but declares only %d after decompression",
                static_cast<long long>(h.fSeekKey), nstored, h.fObjLen);
}
}  // namespace

KeyHeader FileImpl::ReadKeyHeaderAt(int64_t pos) {
  int64_t size = FileSize();
  if (pos < 0 || pos + 18 > size)
    ThrowFormat("record at offset %lld lies outside the file (%lld bytes)", static_cast<long long>(pos),
                static_cast<long long>(size));
  uint8_t head[18];
  ReadAt(pos, head, sizeof head);
  CheckRecordHead(pos, head, size);
  int16_t keylen = LoadBE<int16_t>(head + 14);
  std::vector<uint8_t> hb(keylen);
  ReadAt(pos, hb.data(), keylen);
  return ParseKeyHeader(pos, hb.data(), keylen);
}

bool FileImpl::ReadWholeRecord(int64_t pos, int32_t nbytes, KeyHeader& h, std::vector<uint8_t>& record) {
  int64_t size = FileSize();
  if (pos < 0 || nbytes < 18 || pos + 18 > size)
    ThrowFormat("record at offset %lld lies outside the file (%lld bytes)", static_cast<long long>(pos),
                static_cast<long long>(size));
  // what the caller expects may be more than the file holds: read what there is, then check
  const size_t n = static_cast<size_t>(std::min<int64_t>(nbytes, size - pos));
  record.resize(n);
  ReadAt(pos, record.data(), n);
  CheckRecordHead(pos, record.data(), size);
  // Where the record's own length differs from the one expected (writers other than ROOT's
  // leave such baskets), the record's header rules, as ROOT's TBasket::ReadBasketBuffers and
  // JSROOT read it: the record is what its header says, within the file.
  const int32_t own = LoadBE<int32_t>(record.data());
  if (own != nbytes) {
    const int16_t keylen = LoadBE<int16_t>(record.data() + 14);
    if (own < 18 || own < keylen || own > size - pos)
      ThrowFormat("record at offset %lld is %d bytes long, but %d were expected", static_cast<long long>(pos), own,
                  nbytes);
    const size_t had = record.size();
    record.resize(static_cast<size_t>(own));
    if (record.size() > had) ReadAt(pos + static_cast<int64_t>(had), record.data() + had, record.size() - had);
  }
  h = ParseKeyHeader(pos, record.data(), LoadBE<int16_t>(record.data() + 14));
  CheckStoredLengths(h, size);
  if (!h.IsCompressed()) return false;
  zip::CheckFrames(record.data() + h.fKeyLen, record.size() - static_cast<size_t>(h.fKeyLen),
                   static_cast<size_t>(h.fObjLen));
  return true;
}

void FileImpl::ReadRecord(const KeyHeader& h, std::vector<uint8_t>& out) {
  if (ReadRecordStored(h, out, zscratch_)) UnzipRecord(h, zscratch_, out);
}

bool FileImpl::ReadRecordStored(const KeyHeader& h, std::vector<uint8_t>& out, std::vector<uint8_t>& stored) {
  int64_t size = FileSize();
  CheckStoredLengths(h, size);
  int32_t nstored = h.fNbytes - h.fKeyLen;
  if (!h.IsCompressed()) {
    out.resize(static_cast<size_t>(h.fNbytes));
    ReadAt(h.fSeekKey, out.data(), out.size());
    return false;
  }
  stored.resize(static_cast<size_t>(nstored));
  ReadAt(h.fSeekKey + h.fKeyLen, stored.data(), stored.size());
  // The block headers bound what we allocate: check them before sizing the output.
  zip::CheckFrames(stored.data(), stored.size(), static_cast<size_t>(h.fObjLen));
  out.resize(static_cast<size_t>(h.fKeyLen) + static_cast<size_t>(h.fObjLen));
  ReadAt(h.fSeekKey, out.data(), h.fKeyLen);
  return true;
}

void FileImpl::UnzipRecord(const KeyHeader& h, const std::vector<uint8_t>& stored, std::vector<uint8_t>& out) {
  UnzipRecord(h, stored.data(), stored.size(), out);
}

void FileImpl::UnzipRecord(const KeyHeader& h, const uint8_t* stored, size_t n, std::vector<uint8_t>& out) {
  zip::Unzip(stored, n, out.data() + h.fKeyLen, static_cast<size_t>(h.fObjLen));
}

void FileImpl::ReadRecordAt(int64_t pos, int32_t expectNbytes, KeyHeader& h, std::vector<uint8_t>& out) {
  ReadRecordHeaderAt(pos, expectNbytes, h);
  ReadRecord(h, out);
}

void FileImpl::ReadRecordHeaderAt(int64_t pos, int32_t expectNbytes, KeyHeader& h) {
  h = ReadKeyHeaderAt(pos);
  if (expectNbytes > 0 && h.fNbytes != expectNbytes)
    ThrowFormat("record at offset %lld is %d bytes long, but %d were expected", static_cast<long long>(pos),
                h.fNbytes, expectNbytes);
}

int64_t FileImpl::Allocate(int64_t nbytes) {
  Io();
  return AllocateInTurn(nbytes);
}

int64_t FileImpl::AllocateInTurn(int64_t nbytes) {
  int64_t pos = header_.fEND;
  header_.fEND += nbytes;
  return pos;
}

void FileImpl::Free(int64_t pos, int64_t nbytes) {
  if (nbytes <= 0) return;
  Io();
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
  Backend* b = Io();
  if (!b || !writable_ || writeErrno_ != 0) return false;  // also when a queued record failed
  if (b->WriteAt(pos, src, n)) return true;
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
  Backend* b = Io();
  if (!b) return;
  if (writable_ && writeErrno_ == 0 && !b->Flush()) NoteWriteError(errno, "cannot write its data to the device", -1);
  if (!b->Close() && writable_) NoteWriteError(errno, "closing it reports a write error", -1);
  backend_.reset();
}

size_t FileImpl::ZipPayload(const uint8_t* payload, size_t objlen, int compress, std::vector<uint8_t>& out) {
  if (!zip::IsCompressedSetting(compress) || objlen == 0) return 0;
  size_t z = zip::Zip(compress, payload, objlen, out);
  return z > 0 && z < objlen ? z : 0;
}

namespace {
// The name of a record in a diagnostic: `what`, or its class and name.
std::string Describe(const KeyHeader& h, const char* what) { return what ? what : h.fClassName + " " + h.fName; }

// Whether `buf` holds at least the key header `h` describes (a diagnostic when not).
bool HoldsKeyHeader(const std::string& file, const KeyHeader& h, const WBuffer& buf, const char* what) {
  size_t keylen = static_cast<size_t>(h.fKeyLen);
  if (buf.pos() >= keylen) return true;
  ::Error("TFile::WriteRecord", "file %s: %s: the buffer (%zu bytes) is shorter than its key header (%zu)",
          file.c_str(), Describe(h, what).c_str(), buf.pos(), keylen);
  return false;
}
}  // namespace

int32_t FileImpl::WriteRecord(KeyHeader& h, WBuffer& buf, int compress, const char* what) {
  if (!backend_ || !writable_ || writeErrno_ != 0) return 0;
  if (!HoldsKeyHeader(name_, h, buf, what)) return 0;
  size_t keylen = static_cast<size_t>(h.fKeyLen);
  size_t z = ZipPayload(buf.data() + keylen, buf.pos() - keylen, compress, zout_);
  return PlaceRecord(h, buf, z ? zout_.data() : nullptr, z, what);
}

int32_t FileImpl::PlaceRecord(KeyHeader& h, WBuffer& buf, const uint8_t* zipped, size_t zippedSize,
                              const char* what) {
  Io();  // records queued before this one come first
  return PlaceInTurn(h, buf, zipped, zippedSize, what);
}

int32_t FileImpl::PlaceInTurn(KeyHeader& h, WBuffer& buf, const uint8_t* zipped, size_t zippedSize,
                              const char* what) {
  if (!backend_ || !writable_ || writeErrno_ != 0) return 0;
  if (!HoldsKeyHeader(name_, h, buf, what)) return 0;
  size_t keylen = static_cast<size_t>(h.fKeyLen);
  size_t objlen = buf.pos() - keylen;
  const uint8_t* payload = buf.data() + keylen;
  size_t stored = zipped ? zippedSize : objlen;
  if (keylen + stored > 0x7fffffff || objlen > 0x7fffffff) {
    ::Error("TFile::WriteRecord", "file %s: %s is %zu bytes long; a record holds at most 2147483647", name_.c_str(),
            Describe(h, what).c_str(), std::max(keylen + stored, objlen));
    return 0;
  }
  h.fObjLen = static_cast<int32_t>(objlen);
  h.fNbytes = static_cast<int32_t>(keylen + stored);
  if (h.fDatime == 0) h.fDatime = DatimeNow();
  if (h.fSeekKey == 0) h.fSeekKey = AllocateInTurn(h.fNbytes);
  WBuffer head;
  h.Write(head);
  if (head.pos() != keylen) {
    ::Error("TFile::WriteRecord", "file %s: %s: its key header takes %zu bytes, not the %zu declared", name_.c_str(),
            Describe(h, what).c_str(), head.pos(), keylen);
    return 0;
  }
  int64_t at = h.fSeekKey;
  bool ok = backend_->WriteAt2(at, head.data(), head.pos(), zipped ? zipped : payload, stored, &at);
  if (!ok) {
    int err = errno;
    NoteWriteError(err, Describe(h, what).c_str(), at);
    return 0;
  }
  return h.fNbytes;
}

RecordQueue* FileImpl::WriteQueue() {
  if (!writable_ || !backend_) return nullptr;
  std::shared_ptr<ThreadPool> pool = ImplicitPool();
  if (!pool) return nullptr;  // what is still queued is written before anything else
  // a queue stays while a batch of it is open (the batch refers to it)
  if (!queue_ || (&queue_->Pool() != pool.get() && !queue_->Batching())) {
    Io();
    queue_ = std::make_unique<RecordQueue>(*this, std::move(pool));
  }
  return queue_.get();
}

RecordQueue* FileImpl::PendingQueue() { return queue_ && !queue_->Empty() ? queue_.get() : nullptr; }

FileImpl::FileImpl(TFile* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
FileImpl::~FileImpl() {
  if (!queue_) return;
  if (backend_ && writable_) Io();
  queue_->Abandon();
}

int32_t FileImpl::WriteRecordPayload(KeyHeader& h, const uint8_t* payload, size_t n, int compress) {
  WBuffer buf(h.fKeyLen + n);
  buf.Resize(h.fKeyLen);
  buf.WriteBytes(payload, n);
  return WriteRecord(h, buf, compress);
}

const std::vector<KeyHeader>* FileImpl::RecoveredKeys(int64_t seekDir) const {
  static const std::vector<KeyHeader> kNone;
  if (!recovered_) return nullptr;
  auto it = recoveredKeys_.find(seekDir);
  return it == recoveredKeys_.end() ? &kNone : &it->second;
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
    if (!info) {
      // not described in src (a recovered file whose StreamerInfo record predates the object):
      // this library's description, where it has one
      if (BuiltinStreamerInfo(n)) dst.NoteClassWritten(n);
      continue;
    }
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

// The machinery behind TFile: header, record reading and writing, space
// allocation, StreamerInfo bookkeeping. Used by the tree and histogram layers.
#ifndef ROOTLITE_IO_FILEIMPL_H
#define ROOTLITE_IO_FILEIMPL_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bytes/Buffer.h"
#include "io/Backend.h"
#include "io/Records.h"
#include "objects/StreamerInfo.h"

class TFile;
class TObject;

namespace rootlite {

// File header (first 100 bytes); see docs/format.md.
struct FileHeader {
  int32_t fVersion = 53436;  // ROOT release whose layouts we write (5.34/36)
  int32_t fBEGIN = kBEGIN;
  int64_t fEND = 0;
  int64_t fSeekFree = 0;
  int32_t fNbytesFree = 0;
  int32_t nfree = 0;
  int32_t fNbytesName = 0;
  uint8_t fUnits = 4;
  int32_t fCompress = 1;
  int64_t fSeekInfo = 0;
  int32_t fNbytesInfo = 0;
  std::array<uint8_t, 16> fUUID{};

  void Read(RBuffer& b);
  void Write(WBuffer& b) const;  // exactly fBEGIN bytes
};

class RecordQueue;

class FileImpl {
 public:
  FileImpl(TFile* owner, std::string name);
  FileImpl(const FileImpl&) = delete;
  FileImpl& operator=(const FileImpl&) = delete;
  ~FileImpl();

  const std::string& Name() const { return name_; }
  // The name the file's records hold (top directory, keys list, free segments) and its UUIDs
  // derive from: the name it was opened with, unless set (TFile::SetRecordedName).
  const std::string& RecordedName() const { return recorded_.empty() ? name_ : recorded_; }
  void SetRecordedName(std::string name) { recorded_ = std::move(name); }
  // "recreate" empties an existing file in place instead of deleting it (TFile::RecreateAs)
  bool RecreatesInPlace() const { return recreateInPlace_; }
  void SetRecreatesInPlace() { recreateInPlace_ = true; }
  FileHeader& Header() { return header_; }
  const FileHeader& Header() const { return header_; }
  bool Writable() const { return writable_; }
  bool IsOpen() const { return backend_ != nullptr; }
  int64_t FileSize() {
    Backend* b = Io();
    return b ? b->Size() : 0;
  }
  // The backend (null when closed), once the queued records are written.
  Backend* GetBackend() { return Io(); }
  void SetBackend(std::unique_ptr<Backend> b, bool writable) {
    backend_ = std::move(b);
    writable_ = writable;
  }
  void ReleaseBackend() {
    Io();
    backend_.reset();
  }
  // Makes what was written durable and releases the file; a failure counts as a write error.
  void CloseBackend();

  // Raw bytes at pos; throws FormatError if outside the file.
  void ReadAt(int64_t pos, void* dst, size_t n);
  // The key header of the record at pos, checked to lie inside the file.
  KeyHeader ReadKeyHeaderAt(int64_t pos);
  // Header bytes and decompressed payload of a record, checked against the header.
  void ReadRecord(const KeyHeader& h, std::vector<uint8_t>& out);
  // ReadRecord in two steps, the second safe on any thread: the checks and the reads
  // (out gets the header bytes and room for the payload; true when the payload is
  // compressed and is then in `stored`), and the decompression into out.
  bool ReadRecordStored(const KeyHeader& h, std::vector<uint8_t>& out, std::vector<uint8_t>& stored);
  static void UnzipRecord(const KeyHeader& h, const std::vector<uint8_t>& stored, std::vector<uint8_t>& out);
  static void UnzipRecord(const KeyHeader& h, const uint8_t* stored, size_t n, std::vector<uint8_t>& out);
  // The record of nbytes at pos (nbytes known beforehand, as a basket's is) read in one
  // read into record, its header parsed into h and checked as ReadRecordHeaderAt and
  // ReadRecordStored check it; true when the payload after h.fKeyLen is compressed. A record
  // whose header gives another length is read as its header says (as ROOT reads baskets).
  bool ReadWholeRecord(int64_t pos, int32_t nbytes, KeyHeader& h, std::vector<uint8_t>& record);
  void ReadRecordAt(int64_t pos, int32_t expectNbytes, KeyHeader& h, std::vector<uint8_t>& out);
  // The header part of ReadRecordAt: the key header at pos, checked against expectNbytes.
  void ReadRecordHeaderAt(int64_t pos, int32_t expectNbytes, KeyHeader& h);

  // The end of the used space, once the queued records have taken theirs.
  int64_t End() {
    Io();
    return header_.fEND;
  }
  // Space: records are appended at fEND; freed records become gaps. A gap keeps its
  // bytes until MarkGaps (after the header names what replaces them), so that the
  // file on disk stays whole when writing stops half-way.
  int64_t Allocate(int64_t nbytes);
  void Free(int64_t pos, int64_t nbytes);
  const std::vector<std::pair<int64_t, int64_t>>& Gaps() const { return gaps_; }
  // Marks the gaps freed since the last call so that sequential scans skip them.
  void MarkGaps();
  // The end of the top directory record as first written: while it is fEND, nothing else is in
  // the file yet.
  int64_t TopRecordEnd() const { return topRecordEnd_; }
  void SetTopRecordEnd(int64_t end) { topRecordEnd_ = end; }

  // Writes n bytes at pos; `what` names them in the diagnostic. The first failed write
  // of the file prints one diagnostic (the file, what, where, the system's reason) and
  // sets TFile::kWriteError; every later write fails at once without a message.
  bool WriteAt(int64_t pos, const void* src, size_t n, const char* what);
  // Records a write error reported by the system (errno `err`) as WriteAt does.
  void NoteWriteError(int err, const char* what, int64_t pos);
  bool HasWriteError() const { return writeErrno_ != 0; }
  int WriteErrno() const { return writeErrno_; }
  // Should keys created now use 64-bit seeks?
  bool BigKeys() const { return header_.fEND > kStartBigFile; }
  // The version of keys created now.
  int16_t KeyVersion() const { return BigKeys() ? kKeyVersionBig : kKeyVersion; }

  // Completes and writes a record whose buffer holds room for the key header
  // followed by the payload, compressing the payload with `compress`.
  // Fills h (fNbytes, fObjLen, fKeyLen, fSeekKey, fDatime if 0). Returns fNbytes, or 0
  // after reporting why (a write error, or a record too large for the format).
  // `what` names the record in a diagnostic (default: its class and name).
  int32_t WriteRecord(KeyHeader& h, WBuffer& buf, int compress, const char* what = nullptr);
  // The compression step of WriteRecord: the compressed size in `out`, or 0 to store
  // the payload as is. Safe to call from any thread.
  static size_t ZipPayload(const uint8_t* payload, size_t objlen, int compress, std::vector<uint8_t>& out);
  // The writing step: as WriteRecord, with the payload already compressed into
  // `zipped` (null: stored as is).
  int32_t PlaceRecord(KeyHeader& h, WBuffer& buf, const uint8_t* zipped, size_t zippedSize,
                      const char* what = nullptr);
  // With implicit MT on, the queue that compresses records on the pool and writes
  // them in order (null otherwise). Anything else the file allocates, writes or
  // reads waits for the records queued before it (Io()).
  RecordQueue* WriteQueue();
  // The queue when records are pending in it (null otherwise).
  RecordQueue* PendingQueue();
  // The queue as it is (null before the first queued record; no look-up of the pool).
  RecordQueue* ExistingQueue() { return queue_.get(); }
  // Writes every queued record now.
  void WritePending() { Io(); }
  // Writes a record whose payload is already final (used for baskets cloned as bytes).
  int32_t WriteRecordPayload(KeyHeader& h, const uint8_t* payload, size_t n, int compress);

  // Class descriptions read from the file (parsed on first use; null on failure).
  const std::vector<StreamerInfo>* StreamerInfos();
  const StreamerInfo* FindStreamerInfo(const std::string& cls, int version = -1);
  // Classes written so far, and descriptions of non-built-in classes to write.
  void NoteClassWritten(const std::string& cls) { classesWritten_.insert(cls); }
  // Adds a description copied from another file (kept per class and version).
  void AddStreamerInfoToWrite(const StreamerInfo& info) {
    extraInfos_.emplace(std::make_pair(info.name, info.classVersion), info);
  }
  const std::set<std::string>& ClassesWritten() const { return classesWritten_; }
  const std::map<std::pair<std::string, int>, StreamerInfo>& ExtraInfos() const { return extraInfos_; }
  bool StreamerInfoDirty() const { return infoDirty_; }
  void SetStreamerInfoDirty(bool d) { infoDirty_ = d; }

  // After a recovery (TFile::kRecovered): the keys the record scan found for the directory whose
  // record lies at `seekDir` (an empty list for one it found none for); null otherwise.
  const std::vector<KeyHeader>* RecoveredKeys(int64_t seekDir) const;
  void SetRecoveredKeys(std::map<int64_t, std::vector<KeyHeader>> keys) {
    recoveredKeys_ = std::move(keys);
    recovered_ = true;
  }
  bool Recovered() const { return recovered_; }

 private:
  // The one gate to the file's bytes and space: every read, write, size query and
  // allocation passes here, and the records queued for writing (implicit MT) are
  // written first, so that nothing overtakes them and the bytes are those of
  // serial writing. Returns the backend (null when closed).
  Backend* Io();
  // The queue's own way in, for the record whose turn it is: PlaceRecord without
  // the gate (the records queued after it wait).
  friend class RecordQueue;
  int32_t PlaceInTurn(KeyHeader& h, WBuffer& buf, const uint8_t* zipped, size_t zippedSize,
                      const char* what = nullptr);
  int64_t AllocateInTurn(int64_t nbytes);

  TFile* owner_;
  std::string name_;
  std::string recorded_;
  bool recreateInPlace_ = false;
  std::unique_ptr<Backend> backend_;  // reached through Io() (or, placing a queued record, PlaceInTurn)
  bool writable_ = false;
  FileHeader header_;
  std::vector<std::pair<int64_t, int64_t>> gaps_;  // [first, last] inclusive
  size_t gapsMarked_ = 0;
  int64_t topRecordEnd_ = 0;
  int writeErrno_ = 0;
  bool infosRead_ = false;
  std::vector<StreamerInfo> infos_;
  std::set<std::string> classesWritten_;
  std::map<std::pair<std::string, int>, StreamerInfo> extraInfos_;
  bool infoDirty_ = false;
  std::vector<uint8_t> zscratch_;
  std::vector<uint8_t> zout_;
  bool recovered_ = false;
  std::map<int64_t, std::vector<KeyHeader>> recoveredKeys_;
  std::unique_ptr<RecordQueue> queue_;  // last: refers to this file
};

// Copies to `dst` the description of class `cls` in `src` and of every class it
// refers to (bases, member types), for the StreamerInfo record of `dst`. With
// `keepOurs`, classes this library describes itself are left to the built-in
// descriptions (used when the objects are rewritten by this library).
void CopyStreamerInfos(FileImpl& src, FileImpl& dst, const std::string& cls, bool keepOurs);

}  // namespace rootlite

#endif

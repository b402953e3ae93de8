// TFile: a ROOT file, opened for reading or created for writing.
//
//   new TFile("in.root")                     read ("READ"; unknown options such as "READONLY" too)
//   new TFile("out.root", "recreate", "", 1) create, replacing an existing file; compression setting 1
//   "new"/"create" refuse an existing file; "update" opens for appending (creating if absent)
//
// A file that opened becomes the current directory. One that did not is a
// zombie: IsOpen() is false, a diagnostic was printed, gDirectory is gROOT.
// Deleting a TFile closes it: a writable file is completed (StreamerInfo,
// keys lists, free segments, header) and synchronised to the device; every
// object it holds is deleted. Write errors set kWriteError (see below).
//
// Opening a file that was not closed (its writer died), was cut short, or whose keys list or
// free-segments record is damaged recovers it as ROOT does: its records are scanned for keys,
// with ROOT's diagnostics ("file x.root probably not closed, trying to recover" as a warning, "is
// truncated ... trying to recover" and damage as errors, then "successfully recovered N keys"),
// and kRecovered is set. Unlike ROOT, the keys of subdirectories are recovered too.
#ifndef ROOTLITE_TFILE_H
#define ROOTLITE_TFILE_H

#include <cstddef>
#include <memory>
#include <string>

#include "TDirectoryFile.h"

namespace rootlite {
class FileImpl;
}

class TFile : public TDirectoryFile {
  RL_CLASS_DECL(TFile)
 public:
  // kWriteError: a write of this file failed. One diagnostic named the reason; every
  // later write fails at once, and Close leaves the file as its last save wrote it.
  // kRecovered: the file was not closed, or its end or keys list is missing or damaged, and its
  // keys were recovered by scanning its records (as ROOT's TFile::Recover): every object whose
  // record is whole, every tree as of its last save.
  enum EStatusBits : UInt_t { kRecovered = BIT(10), kWriteError = BIT(14) };

  TFile();
  TFile(const char* fname, Option_t* option = "", const char* ftitle = "", Int_t compress = 1);
  ~TFile() override;

  static TFile* Open(const char* name, Option_t* option = "", const char* ftitle = "", Int_t compress = 1);
  // Reads a file image held in memory (kept alive by the caller while the TFile lives).
  static TFile* OpenFromMemory(const char* name, const void* data, size_t size);

  Bool_t IsOpen() const;
  void Close(Option_t* option = "") override;
  Bool_t IsWritable() const override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
  std::string GetPathString() const override;

  Int_t GetCompressionSettings() const;
  // Describes in this file's StreamerInfo record every class `source` describes, in every
  // version it describes (and what they refer to), keeping this library's own descriptions of
  // the classes it writes where the versions are the same.
  void CopyStreamerInfosFrom(TFile* source);
  // Copies the records that hold the data of every RNTuple in `source` (header, footer, page
  // lists, pages) to the same offsets in this file, so that the RNTuples' anchors, copied as
  // stored (TDirectoryFile::CopyKeyAsStored), read the same here. Call it before this file holds
  // anything that could lie there: on a new file, first. When the top directory record leaves no
  // room, it is rewritten with the name and title `source` records (which take the same room).
  // Returns the number of RNTuples, or -1 after a diagnostic (the RNTuples then do not read here).
  Int_t CopyRNTupleDataFrom(TFile* source);
  // The name the file records (in its top directory, keys list and free-segments records; its
  // UUID derives from it): by default the name it is created with. For a file written under a
  // temporary name and renamed when complete. Only on a new file before anything is written
  // to it (false and a diagnostic otherwise), or on a file opened for update (for a copy that
  // replaces the original), where the records written from then on record it.
  Bool_t SetRecordedName(const char* name);
  // A new file at `path` ("recreate") that records `recordedName` from its first byte on, as
  // SetRecordedName does: a zombie, as a `new TFile`, when it cannot be created. A file
  // already at `path` is emptied in place (not deleted and made anew as "recreate" does), so
  // that locks held on it stay.
  static TFile* RecreateAs(const char* path, const char* recordedName, const char* ftitle = "", Int_t compress = 1);
  Int_t GetCompressionAlgorithm() const;
  Int_t GetCompressionLevel() const;
  void SetCompressionSettings(Int_t settings = 1);
  void SetCompressionLevel(Int_t level = 1);
  Long64_t GetEND() const;
  Long64_t GetSize() const;
  Int_t GetVersion() const;
  Option_t* GetOption() const;
  Int_t GetNkeys() const;
  // The system's error code (errno) of the write error that set kWriteError; 0 if none.
  Int_t GetWriteErrno() const;
  // Writes the StreamerInfo record now (also done at Close).
  void WriteStreamerInfo();
  // Writes what makes the file complete on disk (StreamerInfo, keys lists, free
  // segments, header) without closing it.
  void Save() override;

  rootlite::FileImpl& Impl() const { return *fImpl; }

 private:
  void Init(const char* fname, const char* option, const char* ftitle, Int_t compress,
            const void* memData, size_t memSize);
  // The steps of Init; those returning bool report a failure and return false.
  // The open mode of an option: READ (also for unknown options), CREATE (or NEW), RECREATE, UPDATE.
  static std::string ParseOpenOption(const char* option);
  // Applies the existence rules of the mode (UPDATE of a missing file becomes CREATE,
  // RECREATE deletes the old file) and opens the file, or the bytes in memory.
  bool OpenBackend(const void* memData, size_t memSize);
  // A new file: its header and top directory record.
  bool CreateTopDirectory();
  // Whether the file holds its top directory record only (a new file, nothing written to it since).
  bool NothingWrittenYet() const;
  // (Re)writes the top directory record at the start of the file, which then ends with it.
  bool WriteTopRecord(const std::string& name, const std::string& title);
  // Records `name` (see SetRecordedName) with the UUID derived from it, and writes the top record.
  bool RecordAs(const std::string& name, const std::string& title);
  // An existing file: header, top directory and keys; then PrepareUpdate in UPDATE mode.
  bool ReadExisting();
  // Scans the records for keys (see kRecovered); false when none were found.
  bool Recover();
  // Whether a record (or a marked free gap) that fits in the file begins at pos.
  bool RecordStartsAt(Long64_t pos);
  void PrepareUpdate();
  bool WriteTrailer();
  std::unique_ptr<rootlite::FileImpl> fImpl;
  std::string fOption;
};

#endif

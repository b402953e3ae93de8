// TDirectoryFile: a directory stored in a file, with its keys.
#ifndef ROOTLITE_TDIRECTORYFILE_H
#define ROOTLITE_TDIRECTORYFILE_H

#include <memory>

#include "TDirectory.h"

namespace rootlite {
struct DirRecord;
class FileImpl;
}

class TDirectoryFile : public TDirectory {
  RL_CLASS_DECL(TDirectoryFile)
 public:
  TDirectoryFile();
  // Creates a subdirectory of `mother` in a writable file (what mkdir does).
  TDirectoryFile(const char* name, const char* title, Option_t* classname = "", TDirectory* mother = nullptr);
  ~TDirectoryFile() override;

  Bool_t cd(const char* path = nullptr) override;
  TObject* Get(const char* namecycle) override;
  using TDirectory::Get;
  TObject* GetObjectChecked(const char* namecycle, const char* classname) override;
  TDirectory* GetDirectory(const char* path, Bool_t printError = kFALSE,
                           const char* funcname = "GetDirectory") override;
  TKey* GetKey(const char* name, Short_t cycle = rootlite::kLatestCycle) const override;
  TList* GetListOfKeys() const override { return fKeys; }
  TFile* GetFile() const override { return fFile; }
  TDirectory* mkdir(const char* name, const char* title = "") override;
  // As ROOT: "name;*" deletes every cycle of name from the file, "name;N" cycle N (their
  // records become free space; a directory's key is not deleted); anything else deletes the
  // objects held in memory (TDirectory::Delete).
  void Delete(const char* namecycle = "") override;
  Bool_t IsWritable() const override;
  void Close(Option_t* option = "") override;
  Int_t WriteTObject(const TObject* obj, const char* name = nullptr, Option_t* option = "",
                     Int_t bufsize = 0) override;
  void Save() override;
  std::string GetPathString() const override;
  void ls(Option_t* option = "") const override;

  Long64_t GetSeekDir() const;
  Long64_t GetSeekKeys() const;
  // Copies the record of `key` (of another file) into this directory as stored, as the
  // newest cycle of its name, with the description of its class. Returns false, after a
  // diagnostic where the file reported one, when it cannot be read or written.
  Bool_t CopyKeyAsStored(TKey* key);

  // rootlite internals
  rootlite::DirRecord& Record() { return *fRecord; }
  // Reads the keys list of this directory from the file. In a recovered file (TFile::kRecovered),
  // and for a subdirectory whose keys list is damaged (an error, then the file is recovered), the
  // keys are those the scan of the file's records found for this directory.
  void ReadKeys();
  // Writes the keys list and the directory record (at close). Subdirectories first.
  void WriteKeysAndRecord();
  // Adds a key as the newest cycle of its name; returns that cycle.
  Short_t AppendKey(TKey* key);
  // Cycle the next key of that name would get.
  Short_t NextCycle(const char* name) const;
  void InitAsSubdirectory(TFile* file, TDirectory* mother, const rootlite::DirRecord& rec);

 protected:
  TFile* fFile = nullptr;
  TList* fKeys = nullptr;
  std::unique_ptr<rootlite::DirRecord> fRecord;
  bool fModified = false;

  friend class TFile;

 private:
  // The keys its keys list names; throws FormatError when the list cannot be read.
  void ReadKeysList();
};

#endif

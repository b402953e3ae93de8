// TKey: the header of one record of a file, and access to the object it holds.
#ifndef ROOTLITE_TKEY_H
#define ROOTLITE_TKEY_H

#include <memory>
#include <vector>

#include "TNamed.h"

class TDirectory;
class TFile;
namespace rootlite {
struct KeyHeader;
}

class TKey : public TNamed {
  RL_CLASS_DECL(TKey)
 public:
  TKey();
  TKey(const rootlite::KeyHeader& header, TDirectory* mother);
  ~TKey() override;

  // Reads the object: a new object of the key's class, or null with a diagnostic.
  // Trees and histograms join the key's directory, as in ROOT.
  virtual TObject* ReadObj();
  const char* GetClassName() const;
  // Whether the key holds a directory (class TDirectory or TDirectoryFile).
  Bool_t IsFolder() const override;
  // Renames the key's class without changing the record (ROOT 5.28 lists directories as
  // TDirectoryFile with the key length of TDirectory).
  void SetClassName(const char* name);
  Short_t GetCycle() const;
  Int_t GetNbytes() const;
  Int_t GetObjlen() const;
  Short_t GetKeylen() const;
  Long64_t GetSeekKey() const;
  Long64_t GetSeekPdir() const;
  UInt_t GetDatime() const;
  Version_t GetVersion() const;
  TDirectory* GetMotherDir() const { return fMotherDir; }
  void SetMotherDir(TDirectory* dir) { fMotherDir = dir; }
  const rootlite::KeyHeader& Header() const { return *fHeader; }
  rootlite::KeyHeader& Header() { return *fHeader; }
  // The record's bytes with the payload decompressed: fKeyLen header bytes, then fObjLen bytes.
  bool ReadRecord(std::vector<uint8_t>& out) const;
  void ls(Option_t* option = "") const override;

 private:
  std::unique_ptr<rootlite::KeyHeader> fHeader;
  TDirectory* fMotherDir = nullptr;
};

#endif

// TDirectory: a directory of objects in memory; the current one is gDirectory.
//
// Objects that belong to a directory (trees and histograms created while it is
// current, or read from it) are deleted with it. TDirectoryFile adds the keys
// of a file; TROOT (gROOT) is the top directory of the process.
#ifndef ROOTLITE_TDIRECTORY_H
#define ROOTLITE_TDIRECTORY_H

#include <string>

#include "TCollection.h"
#include "TNamed.h"

class TFile;
class TKey;

namespace rootlite {
// The cycle that selects the highest cycle of a name (ROOT's 9999).
constexpr Short_t kLatestCycle = 9999;
}  // namespace rootlite

class TDirectory : public TNamed {
  RL_CLASS_DECL(TDirectory)
 public:
  TDirectory();
  TDirectory(const char* name, const char* title, Option_t* classname = "", TDirectory* mother = nullptr);
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;
  ~TDirectory() override;

  // The process's current directory (what gDirectory names).
  static TDirectory*& CurrentDirectory();

  // Makes this directory (or the one at `path`) current. False if there is no such directory.
  virtual Bool_t cd(const char* path = nullptr);
  virtual void Append(TObject* obj, Bool_t replace = kFALSE);
  virtual void Add(TObject* obj, Bool_t replace = kFALSE) { Append(obj, replace); }
  virtual TObject* Remove(TObject* obj);
  virtual void Clear(Option_t* option = "");
  virtual void Delete(const char* namecycle = "");

  // The object `namecycle` ("name", "name;cycle", "sub/dir/name", "file.root:/dir/name").
  virtual TObject* Get(const char* namecycle);
  // The object as a T, null when absent or of another class.
  template <class T>
  T* Get(const char* namecycle) {
    return dynamic_cast<T*>(Get(namecycle));
  }
  // Like Get, yielding null when the object is not of class T (or derived).
  template <class T>
  void GetObject(const char* namecycle, T*& ptr) {
    ptr = static_cast<T*>(GetObjectChecked(namecycle, T::Class_Name()));
  }
  virtual TObject* GetObjectChecked(const char* namecycle, const char* classname);
  virtual TDirectory* GetDirectory(const char* path, Bool_t printError = kFALSE,
                                   const char* funcname = "GetDirectory");
  TObject* FindObject(const char* name) const;
  TObject* FindObject(const TObject* obj) const;
  virtual TObject* FindObjectAny(const char* name) const;

  TList* GetList() const { return fList; }
  virtual TList* GetListOfKeys() const { return nullptr; }
  virtual TFile* GetFile() const { return nullptr; }
  virtual TKey* GetKey(const char* name, Short_t cycle = rootlite::kLatestCycle) const { return nullptr; }
  TDirectory* GetMother() const { return fMother; }
  TDirectory* GetMotherDir() const { return fMother; }
  void SetMother(TDirectory* mother) { fMother = mother; }
  virtual TDirectory* mkdir(const char* name, const char* title = "");
  virtual Bool_t IsWritable() const { return kFALSE; }
  Bool_t IsFolder() const override { return kTRUE; }
  virtual void Close(Option_t* option = "");
  // Writes obj as a key of this directory; 0 if the directory is not in a writable file.
  virtual Int_t WriteTObject(const TObject* obj, const char* name = nullptr, Option_t* option = "",
                             Int_t bufsize = 0);
  // ROOT's WriteObject, for objects of rootlite's classes (TObject-derived).
  template <class T>
  Int_t WriteObject(const T* obj, const char* name, Option_t* option = "", Int_t bufsize = 0) {
    return WriteTObject(obj, name, option, bufsize);
  }
  // Writes every object held in memory into this directory, and each subdirectory's
  // objects into it (recursively), whatever directory is current; a new cycle for
  // objects written before (kOverwrite replaces it).
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
  virtual void Save() {}
  // "file.root:/dir/sub"
  virtual std::string GetPathString() const;
  const char* GetPath() const;
  void ls(Option_t* option = "") const override;
  void RecursiveRemove(TObject* obj) override;

  // Splits "name;cycle"; cycle is rootlite::kLatestCycle when absent.
  static void DecodeNameCycle(const char* namecycle, std::string& name, Short_t& cycle);

  // Makes a directory current for a scope and restores the previous one.
  class TContext {
   public:
    explicit TContext(TDirectory* newCurrent);
    TContext(const TContext&) = delete;
    TContext& operator=(const TContext&) = delete;
    ~TContext();

   private:
    TDirectory* fPrevious;
  };

 protected:
  // Deletes the objects held that `new` made; the others are only removed.
  void DeleteOwned();

  TList* fList = nullptr;
  TDirectory* fMother = nullptr;
  mutable std::string fPathBuffer;
};

#define gDirectory (TDirectory::CurrentDirectory())

#endif

// TSystem: the operating system as ROOT's gSystem offers it; here the loading
// and unloading of shared libraries.
#ifndef ROOTLITE_TSYSTEM_H
#define ROOTLITE_TSYSTEM_H

#include <string>
#include <vector>

#include "TNamed.h"
#include "TString.h"

enum EAccessMode { kFileExists = 0, kExecutePermission = 1, kWritePermission = 2, kReadPermission = 4 };

class TSystem : public TNamed {
  RL_CLASS_DECL(TSystem)
 public:
  TSystem(const char* name = "Generic", const char* title = "Generic System");
  ~TSystem() override;

  // Loads a shared library: 0 when loaded now, 1 when it was loaded already,
  // -1 when it cannot be found or loaded (with a diagnostic). A name without
  // a '/' is looked up in the working directory, then in the dynamic path.
  virtual int Load(const char* module, const char* entry = "", Bool_t system = kFALSE);
  // Unloads a library that Load loaded; its dictionaries withdraw their classes.
  virtual void Unload(const char* module);
  // Space-separated paths of the libraries Load has loaded.
  virtual const char* GetLibraries(const char* regexp = "", const char* option = "", Bool_t isRegexp = kTRUE);
  // Colon-separated folders searched by Load: $LD_LIBRARY_PATH, then rootlite's library folder.
  virtual const char* GetDynamicPath();
  virtual void SetDynamicPath(const char* pathname);
  // The path Load would load for `lib`, or null.
  virtual const char* FindDynamicLibrary(const char* lib, Bool_t quiet = kFALSE);
  virtual const char* WorkingDirectory();
  virtual Bool_t ChangeDirectory(const char* path);

  // Paths and the environment, as ROOT's TSystem.
  // The part after the last '/' (a pointer into name).
  virtual const char* BaseName(const char* pathname);
  // The part before the last '/': "." for a bare name, "/" at the root.
  virtual TString GetDirName(const char* pathname);
  virtual const char* DirName(const char* pathname);
  virtual const char* Getenv(const char* env);
  virtual void Setenv(const char* name, const char* value);
  virtual void Unsetenv(const char* name);
  // ROOT's inverted convention: kFALSE when the path CAN be accessed in that mode.
  virtual Bool_t AccessPathName(const char* path, EAccessMode mode = kFileExists);
  virtual Bool_t IsAbsoluteFileName(const char* dir);
  // Runs a shell command; its exit status as system() gives it.
  virtual Int_t Exec(const char* shellcmd);
  // A shell command's standard output, without its last newline.
  virtual TString GetFromPipe(const char* command);
  virtual int MakeDirectory(const char* name);
  // Creates the folder (and its parents with recursive); 0 on success, -1 on failure.
  virtual int mkdir(const char* name, Bool_t recursive = kFALSE);
  virtual int Unlink(const char* name);
  virtual int Rename(const char* from, const char* to);
  // dir/name; the caller owns the returned array (delete[]), as in ROOT.
  virtual char* ConcatFileName(const char* dir, const char* name);
  virtual const char* PrependPathName(const char* dir, TString& name);
  // Expands $VAR, ${VAR} and a leading ~; kTRUE when something could not be expanded.
  virtual Bool_t ExpandPathName(TString& path);
  virtual const char* HomeDirectory(const char* userName = nullptr);
  virtual const char* TempDirectory() const;
  virtual const char* HostName();
  virtual Int_t GetPid();
  virtual void Sleep(UInt_t milliSec);

 private:
  struct Library {
    std::string path;
    void* handle;
  };
  std::vector<Library> fLibraries;
  std::string fDynamicPath;
  bool fDynamicPathSet = false;
  std::string fBuffer;
};

extern TSystem* gSystem;

#endif

#include "TSystem.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "TError.h"

RL_CLASS_IMPL(TSystem, TNamed, 0)

TSystem* gSystem = new TSystem("Unix", "Unix System");

namespace {
bool IsFile(const std::string& p) { return !p.empty() && access(p.c_str(), R_OK) == 0; }

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

std::string FileBaseName(const std::string& p) {
  auto s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Folder of this library: where rootlite's libraries and stripview.so are built.
std::string OwnLibraryDir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryDir), &info) && info.dli_fname) {
    std::string p = RealPath(info.dli_fname);
    auto s = p.rfind('/');
    if (s != std::string::npos) return p.substr(0, s);
  }
  return "";
}
}  // namespace

TSystem::TSystem(const char* name, const char* title) : TNamed(name, title) {}

TSystem::~TSystem() = default;

const char* TSystem::GetDynamicPath() {
  if (!fDynamicPathSet) {
    std::string path;
    if (const char* ld = std::getenv("LD_LIBRARY_PATH")) path = ld;
    std::string own = OwnLibraryDir();
    if (!own.empty()) path += (path.empty() ? "" : ":") + own;
    fDynamicPath = path;
    fDynamicPathSet = true;
  }
  return fDynamicPath.c_str();
}

void TSystem::SetDynamicPath(const char* pathname) {
  fDynamicPath = pathname ? pathname : "";
  fDynamicPathSet = true;
}

const char* TSystem::FindDynamicLibrary(const char* lib, Bool_t quiet) {
  std::string name = lib ? lib : "";
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) return nullptr;
  std::vector<std::string> candidates{name};
  if (name.find(".so") == std::string::npos) candidates.push_back(name + ".so");
  for (const auto& c : candidates) {
    if (c.find('/') != std::string::npos) {
      if (IsFile(c)) return (fBuffer = RealPath(c)).c_str();
      continue;
    }
    if (IsFile(c)) return (fBuffer = RealPath(c)).c_str();
    std::string path = GetDynamicPath();
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      std::string dir = path.substr(start, end - start);
      if (!dir.empty() && IsFile(dir + "/" + c)) return (fBuffer = RealPath(dir + "/" + c)).c_str();
      start = end + 1;
    }
  }
  if (!quiet)
    Error("FindDynamicLibrary", "%s does not exist in .:%s", name.c_str(), GetDynamicPath());
  return nullptr;
}

int TSystem::Load(const char* module, const char*, Bool_t) {
  std::string name = module ? module : "";
  const char* found = FindDynamicLibrary(module, kTRUE);
  // a bare name that is not in the dynamic path may still be a system library
  std::string path = found ? found : name;
  if (!found && (name.empty() || name.find('/') != std::string::npos)) {
    FindDynamicLibrary(module);
    return -1;
  }
  for (const auto& l : fLibraries)
    if (l.path == path) return 1;
  dlerror();
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!h && !found) {
    FindDynamicLibrary(module);
    return -1;
  }
  if (!h) {
    const char* err = dlerror();
    Error("Load", "cannot load %s: %s", path.c_str(), err ? err : "unknown error");
    return -1;
  }
  fLibraries.push_back({path, h});
  return 0;
}

void TSystem::Unload(const char* module) {
  std::string name = module ? module : "";
  const char* found = FindDynamicLibrary(module, kTRUE);
  for (auto it = fLibraries.begin(); it != fLibraries.end(); ++it) {
    if ((found && it->path == found) || it->path == name || FileBaseName(it->path) == FileBaseName(name)) {
      void* h = it->handle;
      fLibraries.erase(it);
      dlclose(h);
      return;
    }
  }
  Error("Unload", "library %s was not loaded", name.c_str());
}

const char* TSystem::GetLibraries(const char*, const char*, Bool_t) {
  fBuffer.clear();
  for (const auto& l : fLibraries) {
    if (!fBuffer.empty()) fBuffer += ' ';
    fBuffer += l.path;
  }
  return fBuffer.c_str();
}

const char* TSystem::WorkingDirectory() {
  char buf[PATH_MAX];
  fBuffer = getcwd(buf, sizeof buf) ? buf : "";
  return fBuffer.c_str();
}

Bool_t TSystem::ChangeDirectory(const char* path) { return path && chdir(path) == 0; }

const char* TSystem::BaseName(const char* name) {
  if (!name) return nullptr;
  const char* slash = std::strrchr(name, '/');
  if (!slash) return name;
  if (slash[1] == '\0' && slash == name) return name;  // "/"
  return slash + 1;
}

TString TSystem::GetDirName(const char* pathname) {
  if (!pathname || !*pathname) return TString(".");
  std::string p = pathname;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto s = p.rfind('/');
  if (s == std::string::npos) return TString(".");
  if (s == 0) return TString("/");
  return TString(p.substr(0, s));
}

const char* TSystem::DirName(const char* pathname) {
  fBuffer = GetDirName(pathname).Data();
  return fBuffer.c_str();
}

const char* TSystem::Getenv(const char* env) { return env ? std::getenv(env) : nullptr; }

void TSystem::Setenv(const char* name, const char* value) {
  if (name) setenv(name, value ? value : "", 1);
}

void TSystem::Unsetenv(const char* name) {
  if (name) unsetenv(name);
}

Bool_t TSystem::AccessPathName(const char* path, EAccessMode mode) {
  if (!path) return kTRUE;
  TString p(path);
  ExpandPathName(p);
  return access(p.Data(), mode) != 0;
}

Bool_t TSystem::IsAbsoluteFileName(const char* dir) { return dir && dir[0] == '/'; }

Int_t TSystem::Exec(const char* shellcmd) {
  if (!shellcmd) return -1;
  std::fflush(stdout);
  std::fflush(stderr);
  return std::system(shellcmd);
}

TString TSystem::GetFromPipe(const char* command) {
  TString out;
  if (!command) return out;
  std::fflush(stdout);
  FILE* p = popen(command, "r");
  if (!p) {
    SysError("GetFromPipe", "cannot run command \"%s\"", command);
    return out;
  }
  char buf[4096];
  size_t n;
  std::string all;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  pclose(p);
  if (!all.empty() && all.back() == '\n') all.pop_back();
  return TString(all);
}

int TSystem::MakeDirectory(const char* name) { return name ? ::mkdir(name, 0755) : -1; }

int TSystem::mkdir(const char* name, Bool_t recursive) {
  if (!name || !*name) return -1;
  if (!recursive) return MakeDirectory(name);
  std::string p = name;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      struct stat st;
      if (stat(part.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return -1;
        continue;
      }
      if (::mkdir(part.c_str(), 0755) != 0) return -1;
    }
  }
  return 0;
}

int TSystem::Unlink(const char* name) {
  if (!name) return -1;
  struct stat st;
  if (lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) return rmdir(name);
  return unlink(name);
}

int TSystem::Rename(const char* from, const char* to) { return from && to ? std::rename(from, to) : -1; }

char* TSystem::ConcatFileName(const char* dir, const char* name) {
  std::string p = dir && *dir ? dir : "";
  if (!p.empty() && p.back() != '/') p += '/';
  p += name ? name : "";
  char* out = new char[p.size() + 1];
  std::memcpy(out, p.c_str(), p.size() + 1);
  return out;
}

const char* TSystem::PrependPathName(const char* dir, TString& name) {
  if (dir && *dir && !IsAbsoluteFileName(name.Data())) {
    std::string d = dir;
    if (d.back() != '/') d += '/';
    name.Prepend(d.c_str());
  }
  return name.Data();
}

Bool_t TSystem::ExpandPathName(TString& path) {
  std::string in = path.Data(), out;
  bool failed = false;
  size_t i = 0;
  if (!in.empty() && in[0] == '~' && (in.size() == 1 || in[1] == '/')) {
    out = HomeDirectory();
    i = 1;
  }
  while (i < in.size()) {
    if (in[i] == '$') {
      size_t start = i + 1, end;
      std::string var;
      if (start < in.size() && in[start] == '{') {
        end = in.find('}', start);
        if (end == std::string::npos) {
          failed = true;
          out.append(in, i, std::string::npos);
          break;
        }
        var = in.substr(start + 1, end - start - 1);
        i = end + 1;
      } else {
        end = start;
        while (end < in.size() && (std::isalnum(static_cast<unsigned char>(in[end])) || in[end] == '_')) ++end;
        var = in.substr(start, end - start);
        i = end;
      }
      const char* v = var.empty() ? nullptr : std::getenv(var.c_str());
      if (v)
        out += v;
      else
        failed = true;
      continue;
    }
    out += in[i++];
  }
  path = out;
  return failed;
}

const char* TSystem::HomeDirectory(const char*) {
  const char* h = std::getenv("HOME");
  return h ? h : "/";
}

const char* TSystem::TempDirectory() const {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

const char* TSystem::HostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  fBuffer = buf;
  return fBuffer.c_str();
}

Int_t TSystem::GetPid() { return static_cast<Int_t>(getpid()); }

void TSystem::Sleep(UInt_t milliSec) { std::this_thread::sleep_for(std::chrono::milliseconds(milliSec)); }

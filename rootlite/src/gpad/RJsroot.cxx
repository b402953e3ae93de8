/*
 * Draws pads to .svg, .png or .pdf files by handing them to Node.js child processes that run a
 * JSROOT script. Save checks the file types, finds the interpreter and the script folder, then
 * writes the drawn objects to one ROOT file and the pad descriptions to JSON job files in a
 * scratch folder. Each process gets one job file, and its exit status is the only result read
 * back. The scratch folder must outlive the processes, so they are all waited for before Save
 * returns.
 */
#include "RJsroot.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "TCanvas.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace rootlite {
namespace {

// The error_code overloads make a missing or unreadable path count as false instead of throwing.
bool IsJsDir(const fs::path& d) {
  std::error_code ec;
  return fs::is_regular_file(d / "render.mjs", ec) && fs::is_regular_file(d / "node_modules/jsroot/modules/main.mjs", ec);
}

// A private scratch folder, removed with everything in it.
class TempDir {
 public:
  // An empty path() is the sign of failure. mkdtemp replaces the X's inside tmpl itself, so tmpl
  // holds the real name afterwards.
  TempDir() {
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "rootlite-draw-XXXXXX").string();
    if (ec) tmpl = "/tmp/rootlite-draw-XXXXXX";
    if (mkdtemp(tmpl.data())) fPath = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!fPath.empty()) fs::remove_all(fPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return fPath; }

 private:
  std::string fPath;
};

// Starts argv (no shell); 0 when it could not be started.
pid_t Start(const std::vector<std::string>& args) {
  // The pointers borrow from args, which has to stay unchanged until posix_spawn returns. There is
  // no PATH search, so args[0] must be a path, as Node() returns.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

// The exit status of a started process, 128 + signal when killed, -1 when lost.
int Wait(pid_t pid) {
  int status = 0;
  // A signal handled by this process can interrupt the wait; only other errors give up on the
  // child.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // For example, a child killed by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

// A ROOTLITE_JS_DIR that is set but unsuitable gives an empty result, with no fallback to the
// other places. Otherwise the folder is sought relative to the loaded library, then at the path
// fixed at build time.
std::string RJsroot::Dir() {
  if (const char* env = std::getenv("ROOTLITE_JS_DIR"); env && *env) return IsJsDir(env) ? env : "";
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RJsroot::Dir), &info) && info.dli_fname) {
    std::error_code ec;
    fs::path lib = fs::weakly_canonical(info.dli_fname, ec);
    // For example, /opt/r/lib/libX.so leads to /opt/r/share/rootlite/js.
    fs::path d = lib.parent_path().parent_path() / "share/rootlite/js";
    if (IsJsDir(d)) return d.string();
  }
  if (IsJsDir(ROOTLITE_INSTALL_JS_DIR)) return ROOTLITE_INSTALL_JS_DIR;
  return "";
}

std::string RJsroot::JsrootDir() {
  std::string d = Dir();
  return d.empty() ? d : d + "/node_modules/jsroot";
}

std::string RJsroot::Node() {
  if (const char* env = std::getenv("ROOTLITE_NODE"); env && *env) return access(env, X_OK) == 0 ? env : "";
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The whole PATH is searched for node before nodejs is tried.
  for (const char* name : {"node", "nodejs"}) {
    size_t start = 0;
    // With <=, an empty last entry is visited too: "/a:" yields "/a" and then "", which stands for
    // the current folder.
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      std::string dir = p.substr(start, end - start);
      std::string cand = (dir.empty() ? std::string(".") : dir) + "/" + name;
      if (access(cand.c_str(), X_OK) == 0) return cand;
      start = end + 1;
    }
  }
  return "";
}

bool RJsroot::Save(const std::vector<std::pair<const TPad*, std::string>>& pads, const char* where) {
  if (pads.empty()) return true;
  for (const auto& [pad, file] : pads) {
    std::string ext = fs::path(file).extension().string();
    if (ext != ".svg" && ext != ".png" && ext != ".pdf") {
      ::Error(where, "cannot save %s: unknown file type %s (use .svg, .png or .pdf)", file.c_str(),
              ext.empty() ? "(none)" : ext.c_str());
      return false;
    }
  }
  const std::string node = Node();
  if (node.empty()) {
    ::Error(where, "cannot draw %s: Node.js not found (install nodejs or set ROOTLITE_NODE)", pads[0].second.c_str());
    return false;
  }
  const std::string dir = Dir();
  if (dir.empty()) {
    ::Error(where,
            "cannot draw %s: the JSROOT renderer (render.mjs with node_modules/jsroot) was not found "
            "(build the jsroot target, or set ROOTLITE_JS_DIR)",
            pads[0].second.c_str());
    return false;
  }
  TempDir tmp;
  if (tmp.path().empty()) {
    ::SysError(where, "cannot create a temporary folder");
    return false;
  }
  std::vector<std::string> canvases;
  std::vector<const TObject*> objects;
  for (const auto& [pad, file] : pads) {
    auto* canvas = dynamic_cast<const TCanvas*>(pad->GetCanvas());
    double ww = canvas ? canvas->GetWw() : 700, wh = canvas ? canvas->GetWh() : 500;
    int w = static_cast<int>(ww * pad->GetAbsWNDC() + 0.5), h = static_cast<int>(wh * pad->GetAbsHNDC() + 0.5);
    std::error_code ec;
    fs::path out = fs::absolute(file, ec);
    // Describe adds the objects it refers to to the list shared by all pads, so this must run
    // before the object file is written.
    canvases.push_back("{\"out\":" + Quote(out.string()) + ",\"name\":" + Quote(pad->GetName()) +
                       ",\"width\":" + std::to_string(w < 10 ? 10 : w) + ",\"height\":" +
                       std::to_string(h < 10 ? 10 : h) + ",\"pad\":" + pad->Describe(objects) + "}");
  }
  const std::string objectsFile = tmp.path() + "/objects.root";
  {
    // Restores the caller's current directory on leaving the block, since opening a TFile changes
    // it.
    TDirectory::TContext keep(nullptr);
    TFile f(objectsFile.c_str(), "recreate");
    if (!f.IsOpen()) return false;  // TFile reported it
    for (size_t k = 0; k < objects.size(); ++k) {
      std::string key = "o" + std::to_string(k);
      if (f.WriteTObject(objects[k], key.c_str()) <= 0) {
        ::Error(where, "cannot draw %s: %s %s could not be written for the renderer", pads[0].second.c_str(),
                objects[k]->ClassName(), objects[k]->GetName());
        return false;
      }
    }
    f.Close();
  }
  // Several canvases are drawn by a few renderers side by side (each one is single-threaded).
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // At least one and at most four processes, never more than canvases: 8 cores and 3 canvases give
  // 3.
  const size_t groups = std::min(canvases.size(), std::clamp<size_t>(cores / 2, 1, 4));
  std::vector<pid_t> running;
  bool ok = true;
  for (size_t g = 0; g < groups; ++g) {
    std::string job = "{\"file\":" + Quote(objectsFile) + ",\"canvases\":[";
    // Deals canvases out in turn: with 5 canvases and 2 groups, the first job gets 0, 2, 4 and the
    // second 1, 3.
    for (size_t i = g, n = 0; i < canvases.size(); i += groups, ++n) job += (n ? "," : "") + canvases[i];
    job += "]}\n";
    const std::string jobFile = tmp.path() + "/job" + std::to_string(g) + ".json";
    std::ofstream j(jobFile);
    j << job;
    // The job must be on disk before the child starts, as j is still open then.
    if (!j.flush()) {
      ::Error(where, "cannot write %s", jobFile.c_str());
      // Leaves the loop rather than the function, because children already running still read from
      // the scratch folder and must be waited for.
      ok = false;
      break;
    }
    pid_t pid = Start({node, dir + "/render.mjs", jobFile});
    if (!pid) {
      ::SysError(where, "cannot start %s", node.c_str());
      ok = false;
      break;
    }
    running.push_back(pid);
  }
  int failed = 0;
  for (pid_t pid : running)
    if (Wait(pid) != 0) ++failed;
  if (failed) {
    ::Error(where, "drawing %s%s failed (the renderer reported why)", pads[0].second.c_str(),
            pads.size() > 1 ? " and others" : "");
    return false;
  }
  if (!ok) return false;
  for (const auto& [pad, file] : pads)
    ::Info(where, "%s file %s has been created", fs::path(file).extension().string().substr(1).c_str(), file.c_str());
  return true;
}

std::string RJsroot::Quote(const std::string& s, bool inHtml) {
  std::string out = "\"";
  // Unsigned, because a negative char would pass the < 0x20 test.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || (inHtml && (c == '<' || c == '>' || c == '&'))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace rootlite

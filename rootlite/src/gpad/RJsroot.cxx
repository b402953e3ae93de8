#include "RJsroot.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "TCanvas.h"
#include "TCollection.h"
#include "TColor.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TStyle.h"
#include "gpad/SvgToImage.h"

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


// A renderer kept running for the life of the process ("render.mjs --serve"): JSROOT is
// loaded once, so that a picture after the first costs its drawing alone. Jobs go to
// its standard input and the one-line answers come back on its standard output, both
// one socket (sends cannot raise SIGPIPE when it has died). A renderer that died or
// answered nonsense is replaced at the next job. It ends when this process closes
// the socket, at exit at the latest.
class Renderer {
 public:
  Renderer(std::string node, std::string script) : fNode(std::move(node)), fScript(std::move(script)) {}
  ~Renderer() { Stop(); }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool Matches(const std::string& node, const std::string& script) const {
    return node == fNode && script == fScript;
  }
  // Sends one job line; false when no renderer could take it.
  bool Send(const std::string& line) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fFd < 0 && !StartRenderer()) return false;
      if (SendAll(line)) return true;
      Stop();  // it died since the last job: start another one
    }
    return false;
  }
  // The answer to the job sent: the number of canvases that failed, -1 when the renderer died.
  int Receive() {
    std::string answer;
    char c;
    for (;;) {
      ssize_t n = recv(fFd, &c, 1, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Stop();
        return -1;
      }
      if (c == '\n') break;
      answer += c;
    }
    if (answer == "ok") return 0;
    if (answer.rfind("failed ", 0) == 0) return std::max(1, std::atoi(answer.c_str() + 7));
    Stop();
    return -1;
  }

 private:
  bool StartRenderer() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    std::vector<std::string> args = {fNode, fScript, "--serve"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sv[1]);
    if (rc != 0) {
      close(sv[0]);
      return false;
    }
    fFd = sv[0];
    fPid = pid;
    return true;
  }
  bool SendAll(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = send(fFd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  void Stop() {
    if (fFd >= 0) close(fFd);  // the renderer sees the end of its input and exits
    fFd = -1;
    if (fPid > 0) {
      kill(fPid, SIGTERM);  // in case it hangs in a job
      Wait(fPid);
    }
    fPid = 0;
  }

  std::string fNode, fScript;
  int fFd = -1;
  pid_t fPid = 0;
};

// The process's renderers, started as needed (several draw a batch of canvases side by side).
struct RendererPool {
  std::mutex lock;
  std::vector<std::unique_ptr<Renderer>> renderers;
};

RendererPool& Pool() {
  static RendererPool* pool = new RendererPool;  // never destroyed: renderers end with the process
  return *pool;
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

namespace {

// The renderer's description of one canvas: `pad` at its share of its canvas's size.
std::string CanvasJson(const TPad* pad, const std::string& out, std::vector<const TObject*>& objects) {
  auto* canvas = dynamic_cast<const TCanvas*>(pad->GetCanvas());
  double ww = canvas ? canvas->GetWw() : 700, wh = canvas ? canvas->GetWh() : 500;
  int w = static_cast<int>(ww * pad->GetAbsWNDC() + 0.5), h = static_cast<int>(wh * pad->GetAbsHNDC() + 0.5);
  return "{" + (out.empty() ? std::string() : "\"out\":" + RJsroot::Quote(out) + ",") +
         "\"name\":" + RJsroot::Quote(pad->GetName()) + ",\"width\":" + std::to_string(w < 10 ? 10 : w) +
         ",\"height\":" + std::to_string(h < 10 ? 10 : h) + ",\"pad\":" + pad->Describe(objects) + "}";
}

// The objects drawn, as keys o0, o1, ... of a new file at `path`, with the user's colours
// and palette, which JSROOT takes from the canvas's primitives as ROOT writes them
// ("ListOfColors", "CurrentColorPalette"), as keys "colors" and "palette"; `specials` is
// the JSON array of those written. False after one diagnostic.
bool WriteObjects(const std::vector<const TObject*>& objects, const std::string& path, const std::string& what,
                  const char* where, std::string& specials) {
  TDirectory::TContext keep(nullptr);
  TFile f(path.c_str(), "recreate");
  if (!f.IsOpen()) return false;  // TFile reported it
  for (size_t k = 0; k < objects.size(); ++k) {
    std::string key = "o" + std::to_string(k);
    if (f.WriteTObject(objects[k], key.c_str()) <= 0) {
      ::Error(where, "cannot draw %s: %s %s could not be written for the renderer", what.c_str(),
              objects[k]->ClassName(), objects[k]->GetName());
      return false;
    }
  }
  TObjArray colors, palette;
  colors.SetName("ListOfColors");
  palette.SetName("CurrentColorPalette");
  for (const TColor* c : TColor::UserColors()) colors.Add(const_cast<TColor*>(c));
  if (gStyle)
    for (Int_t index : gStyle->GetPaletteColors())
      if (TColor* c = TColor::GetColorByIndex(index)) palette.Add(c);
  specials = "[";
  for (auto [list, key] : {std::pair<TObjArray*, const char*>{&colors, "colors"}, {&palette, "palette"}}) {
    if (!list->GetEntries()) continue;
    if (f.WriteTObject(list, key) <= 0) {
      ::Error(where, "cannot draw %s: the colours could not be written for the renderer", what.c_str());
      return false;
    }
    specials += std::string(specials.size() > 1 ? "," : "") + "\"" + key + "\"";
  }
  specials += "]";
  f.Close();
  return !f.TestBit(TFile::kWriteError);
}

// The job of renderer g of `groups`: canvases g, g + groups, ... of the objects file.
std::string Job(const std::string& objectsFile, const std::string& specials, const std::vector<std::string>& canvases,
                size_t g, size_t groups) {
  std::string job = "{\"file\":" + RJsroot::Quote(objectsFile) + ",\"style\":" + (gStyle ? gStyle->ToJson() : "{}") +
                    ",\"specials\":" + specials + ",\"canvases\":[";
  for (size_t i = g, n = 0; i < canvases.size(); i += groups, ++n) job += (n ? "," : "") + canvases[i];
  return job + "]}\n";
}

// Several canvases are drawn by a few renderers side by side (each one is single-threaded).
// False when one could not be started or reported a failure (said so).
bool RunRenderers(const std::string& node, const std::string& script, const std::string& objectsFile,
                  const std::string& specials, const std::vector<std::string>& canvases, const char* where,
                  const std::vector<std::pair<const TPad*, std::string>>& pads) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t groups = std::min(canvases.size(), std::clamp<size_t>(cores / 2, 1, 4));
  RendererPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  while (pool.renderers.size() < groups) pool.renderers.push_back(std::make_unique<Renderer>(node, script));
  for (auto& r : pool.renderers)
    if (!r->Matches(node, script)) r = std::make_unique<Renderer>(node, script);
  std::vector<Renderer*> sent;
  std::vector<std::string> jobs;
  bool ok = true;
  for (size_t g = 0; g < groups; ++g) {
    std::string job = Job(objectsFile, specials, canvases, g, groups);
    Renderer* r = pool.renderers[g].get();
    if (!r->Send(job)) {
      ::SysError(where, "cannot start the renderer %s %s", node.c_str(), script.c_str());
      ok = false;
      break;
    }
    sent.push_back(r);
    jobs.push_back(std::move(job));
  }
  // A renderer that died before answering (killed between pictures, say) gets its job
  // again from a fresh one, once.
  int failed = 0;
  for (size_t g = 0; g < sent.size(); ++g) {
    int r = sent[g]->Receive();
    if (r < 0 && sent[g]->Send(jobs[g])) r = sent[g]->Receive();
    if (r != 0) ++failed;
  }
  if (failed) {
    ::Error(where, "drawing %s%s failed (the renderer reported why)", pads[0].second.c_str(),
            pads.size() > 1 ? " and others" : "");
    return false;
  }
  return ok;
}

}  // namespace

bool RJsroot::Describe(const TPad* pad, std::string& canvas, std::string& objectsFile, const char* where) {
  TempDir tmp;
  if (tmp.path().empty()) {
    ::SysError(where, "cannot create a temporary folder");
    return false;
  }
  std::vector<const TObject*> objects;
  const std::string description = CanvasJson(pad, "", objects);
  const std::string path = tmp.path() + "/objects.root";
  std::string specials;
  if (!WriteObjects(objects, path, pad->GetName(), where, specials)) return false;
  canvas = "{\"style\":" + (gStyle ? gStyle->ToJson() : std::string("{}")) + ",\"specials\":" + specials +
           ",\"canvas\":" + description + "}";
  std::ifstream in(path, std::ios::binary);
  objectsFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    ::SysError(where, "cannot read back %s", path.c_str());
    return false;
  }
  return true;
}

bool RJsroot::Save(const std::vector<std::pair<const TPad*, std::string>>& pads, const char* where, bool announce) {
  if (pads.empty()) return true;
  for (const auto& [pad, file] : pads) {
    std::string ext = fs::path(file).extension().string();
    if (ext != ".svg" && ext != ".png" && ext != ".pdf") {
      ::Error(where, "cannot save %s: unknown file type %s (use .svg, .png, .pdf, .root or .C)", file.c_str(),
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
  // PNG and PDF: the renderer writes the SVG into the scratch folder, converted here.
  std::vector<std::string> svgs(pads.size());
  for (size_t k = 0; k < pads.size(); ++k) {
    const auto& [pad, file] = pads[k];
    std::error_code ec;
    fs::path out = fs::absolute(file, ec);
    if (out.extension() != ".svg") {
      svgs[k] = tmp.path() + "/c" + std::to_string(k) + ".svg";
      out = svgs[k];
    }
    canvases.push_back(CanvasJson(pad, out.string(), objects));
  }
  const std::string objectsFile = tmp.path() + "/objects.root";
  std::string specials;
  if (!WriteObjects(objects, objectsFile, pads[0].second, where, specials)) return false;
  if (!RunRenderers(node, dir + "/render.mjs", objectsFile, specials, canvases, where, pads)) return false;
  for (size_t k = 0; k < pads.size(); ++k) {
    if (svgs[k].empty()) continue;
    const std::string& file = pads[k].second;
    std::string why = SvgToImage(svgs[k], file, fs::path(file).extension().string().substr(1));
    if (!why.empty()) {
      ::Error(where, "cannot write %s: %s", file.c_str(), why.c_str());
      return false;
    }
  }
  if (announce)
    for (const auto& [pad, file] : pads)
      ::Info(where, "%s file %s has been created", fs::path(file).extension().string().substr(1).c_str(), file.c_str());
  return true;
}

bool RJsroot::JoinPdf(const std::vector<std::string>& pdfs, const std::string& out, const char* where) {
  std::vector<std::string> args = {"pdfunite"};
  args.insert(args.end(), pdfs.begin(), pdfs.end());
  args.push_back(out);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pdfunite", nullptr, nullptr, argv.data(), environ) != 0) {
    ::Error(where, "cannot write %s: pdfunite (poppler-utils), which joins the pages, cannot be run", out.c_str());
    return false;
  }
  int status = Wait(pid);
  if (status != 0) {
    ::Error(where, "cannot write %s: pdfunite failed (status %d)", out.c_str(), status);
    return false;
  }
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

/*
 * Shows a fixed list of ROOT files in JSROOT's browser page, written as one self-contained HTML
 * file or served over HTTP on 127.0.0.1. The constructor opens the files; Page builds the HTML for
 * both ways, with the file bytes inline or with URLs from FilePath. Serve binds the port first,
 * because the access check needs its number, then adds the routes and blocks in RunUntilStopped.
 * Each request passes CheckAccess before a route answers it from the page string, the JSROOT cache
 * or a file's descriptor. The handlers refer to Serve's locals and to the Browser, so both must
 * outlive the running server.
 */
#include "Browser.h"

#include <fcntl.h>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "ByteRanges.h"
#include "GuardedServer.h"
#include "RJsroot.h"
#include "ROutputFile.h"
#include "TError.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

const char* kWhere = "rootlite-browse";
// Files larger than this are not put into a page (base64 makes them a third larger).
constexpr std::uintmax_t kMaxEmbedded = 256u << 20;

// An empty file is a success with an empty string: only a read error on `in` gives false, not the
// failbit that inserting nothing sets on `s`.
bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Three bytes become four characters. A line ends where i % 57 is 54, after 19 groups, so 57 bytes
// make a line of 76 characters; the page's script strips the line breaks before atob.
std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4 + in.size() / 57 + 1);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                 static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += t[v >> 6 & 63], out += t[v & 63];
    if (i % 57 == 54) out += '\n';
  }
  // One byte left fills two characters and "==" completes the group, so "M" gives "TQ=="; two
  // bytes left give three characters and one '='.
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += t[v >> 6 & 63], out += '=';
  }
  return out;
}

// Quotes stay as they are, so the result suits element text such as the title, not an attribute
// value.
std::string HtmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

std::string PercentEncode(const std::string& s) {
  std::string out;
  // The unsigned type keeps the bytes of UTF-8 names in the range isalnum accepts, and %02X at two
  // digits: a space becomes %20, the byte 0xC3 becomes %C3.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

Browser::Browser(std::vector<std::string> files, std::string jsroot)
    : fFiles(std::move(files)), fJsroot(std::move(jsroot)) {
  // fFds and fOpenErrors grow in step with fFiles, so index i means the same file in all three. A
  // failed open is only recorded here; Serve reports it.
  for (const std::string& f : fFiles) {
    fFds.push_back(::open(f.c_str(), O_RDONLY | O_CLOEXEC));
    fOpenErrors.push_back(fFds.back() < 0 ? errno : 0);
  }
}

// File 2 named "my run.root" gives /files/2/my%20run.root. The number tells apart files of the
// same name from different folders.
std::string Browser::FilePath(size_t i) const {
  return "/files/" + std::to_string(i) + "/" + PercentEncode(fs::path(fFiles[i]).filename().string());
}

std::string Browser::Page(bool embedded) const {
  std::string names;
  for (const std::string& f : fFiles) names += (names.empty() ? "" : ", ") + fs::path(f).filename().string();
  std::ostringstream p;
  p << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<link rel=\"icon\" href=\"data:,\">\n<title>rootlite-browse: "
    << HtmlText(names) << "</title>\n";
  if (embedded) {
    std::string js;
    ReadAll(fJsroot + "/build/jsroot.min.js", js);
    // "</script" inside the bundle would end the element; "<\/" means the same in JavaScript
    for (size_t at = js.find("</script"); at != std::string::npos; at = js.find("</script", at + 2)) js.insert(at + 1, "\\");
    p << "<script>\n" << js << "\n</script>\n";
  } else {
    p << "<script src=\"/jsroot/build/jsroot.min.js\"></script>\n";
  }
  p << "</head>\n<body>\n<div id=\"rootlite-browser\"></div>\n";
  // The list is gathered on the side while embedded files go straight into the page, so their
  // elements stand before the script that looks them up by id.
  std::string list = "[";
  for (size_t i = 0; i < fFiles.size(); ++i) {
    const std::string name = fs::path(fFiles[i]).filename().string();
    list += (i ? ", " : "") + std::string("{name: ") + rootlite::RJsroot::Quote(name, true);
    if (embedded) {
      std::string bytes;
      ReadAll(fFiles[i], bytes);
      p << "<script type=\"application/octet-stream\" id=\"rootlite-file-" << i << "\">\n"
        << Base64(bytes) << "\n</script>\n";
      list += ", id: \"rootlite-file-" + std::to_string(i) + "\"}";
    } else {
      // Without its leading slash the URL is relative to the page.
      list += ", url: " + rootlite::RJsroot::Quote(FilePath(i).substr(1), true) + "}";
    }
  }
  list += "]";
  // rootliteBrowse resolves to JSROOT's hierarchy painter once every file is listed
  p << "<script>\n"
    << "window.rootliteBrowse = (async () => {\n"
    << "  const files = " << list << ";\n"
    << "  const hp = await JSROOT.buildGUI('rootlite-browser');\n"
    << "  for (const f of files) {\n"
    << "    let arg = f.url;\n"
    << "    if (!arg) {\n"
    << "      const b = atob(document.getElementById(f.id).textContent.replace(/\\s+/g, ''));\n"
    << "      const bytes = new Uint8Array(b.length);\n"
    << "      for (let i = 0; i < b.length; ++i) bytes[i] = b.charCodeAt(i);\n"
    << "      arg = new File([bytes], f.name);\n"
    << "    }\n"
    << "    await hp.openRootFile(arg);\n"
    << "  }\n"
    << "  return hp;\n"
    << "})();\n"
    << "</script>\n</body>\n</html>\n";
  return p.str();
}

bool Browser::WriteHtml(const std::string& path) const {
  // the page may not replace a file it shows (rootlite-browse --html *.root), nor any ROOT file
  if (std::string problem = rootlite::ROutputFile::OutputProblem(path, fFiles, true); !problem.empty()) {
    ::Error(kWhere, "%s %s", path.c_str(), problem.c_str());
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(fJsroot + "/build/jsroot.min.js", ec)) {
    ::Error(kWhere, "JSROOT's bundle %s/build/jsroot.min.js is missing", fJsroot.c_str());
    return false;
  }
  for (const std::string& f : fFiles) {
    if (fs::file_size(f, ec) > kMaxEmbedded) {
      ::Error(kWhere, "%s is too large to be put into a page (more than %ju MB); serve it instead", f.c_str(),
              kMaxEmbedded >> 20);
      return false;
    }
  }
  // Opened only after the checks above, since opening truncates whatever is at `path`.
  std::ofstream out(path, std::ios::binary);
  out << Page(true);
  // Flushing forces the buffered bytes out, so a full disk shows here; it also fails when the file
  // could not be opened.
  if (!out.flush()) {
    ::Error(kWhere, "cannot write %s", path.c_str());
    return false;
  }
  return true;
}

namespace {

// A random secret of 128 bits, in hex.
std::string NewToken() {
  std::random_device rd;
  std::string t;
  for (int i = 0; i < 4; ++i) {
    char b[9];
    // Zero padding keeps each of the four numbers at 8 digits, so the token has 32 digits whatever
    // the values.
    std::snprintf(b, sizeof b, "%08x", static_cast<unsigned>(rd()));
    t += b;
  }
  return t;
}

// Compares in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // d collects every differing bit and the loop runs to the end regardless; only a difference in
  // length returns early.
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 may be,
  // hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The value of cookie `name` in the request's Cookie headers ("" when absent).
std::string CookieValue(const httplib::Request& req, const std::string& name) {
  for (size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
    std::string c = req.get_header_value("Cookie", i);
    for (size_t at = 0; at < c.size();) {
      size_t end = c.find(';', at);
      if (end == std::string::npos) end = c.size();
      std::string kv = c.substr(at, end - at);
      while (!kv.empty() && kv[0] == ' ') kv.erase(0, 1);
      // The '=' is part of the comparison, so a cookie whose name merely begins with `name` does
      // not match. The first match wins.
      if (kv.compare(0, name.size() + 1, name + "=") == 0) return kv.substr(name.size() + 1);
      at = end + 1;
    }
  }
  return "";
}

// Whether the request names this server: a page of another name (DNS rebinding) does not.
bool HostAllowed(const httplib::Request& req, int port) {
  // A missing or repeated Host is refused. On port 8080, "LocalHost:8080" passes and
  // "localhost:8081" does not.
  if (req.get_header_value_count("Host") != 1) return false;
  const std::string host = Lower(req.get_header_value("Host")), p = ":" + std::to_string(port);
  return host == "127.0.0.1" + p || host == "localhost" + p || host == "[::1]" + p;
}

const char* MimeType(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".html", "text/html"}, {".svg", "image/svg+xml"},
      {".png", "image/png"}, {".gif", "image/gif"}, {".jpg", "image/jpeg"},
      {".woff", "font/woff"}, {".woff2", "font/woff2"}, {".ttf", "font/ttf"}, {".txt", "text/plain"}};
  // Only the last extension counts: jsroot.min.js is looked up as ".js".
  const std::string ext = Lower(fs::path(path).extension().string());
  for (const auto& [e, t] : kTypes)
    if (ext == e) return t;
  return "application/octet-stream";
}

// JSROOT's files, each read once (on its first request) and then sent from memory as stored,
// with a strong ETag of its bytes.
class JsrootFiles {
 public:
  struct File {
    std::shared_ptr<const std::string> bytes;
    std::string etag;
    const char* type;
  };
  // Find compares canonical paths by prefix, so the root must be canonical too.
  explicit JsrootFiles(const std::string& dir) : root_(fs::weakly_canonical(dir)) {}

  // The file at `rel` under the folder; null when there is none (or it lies outside).
  const File* Find(const std::string& rel) {
    if (rel.empty() || rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) return nullptr;
    for (const auto& part : fs::path(rel))
      if (part == ".." || part == ".") return nullptr;
    // Held through the read, so that two first requests for one file do not both load it. A file
    // not found is not remembered and is looked for again.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(rel);
    if (it != files_.end()) return &it->second;
    std::error_code ec;
    // weakly_canonical follows symbolic links, so a link that leads out of the folder fails the
    // prefix test. The slash at the end of rs keeps a sibling such as /x/jsroot-old from passing
    // for /x/jsroot.
    const fs::path p = fs::weakly_canonical(root_ / rel, ec);
    const std::string rs = root_.string() + "/";
    if (ec || p.string().compare(0, rs.size(), rs) != 0 || !fs::is_regular_file(p, ec)) return nullptr;
    std::string bytes;
    if (!ReadAll(p.string(), bytes)) return nullptr;
    uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    // Two quotes, 16 hash digits, a dash, up to 16 digits of length and the final zero take 36
    // bytes at most.
    char etag[40];
    std::snprintf(etag, sizeof etag, "\"%016llx-%zx\"", static_cast<unsigned long long>(h), bytes.size());
    File f{std::make_shared<const std::string>(std::move(bytes)), etag, MimeType(rel)};
    // The pointer stays valid once the lock is released: a std::map does not move its elements,
    // and none is erased or changed.
    return &files_.emplace(rel, std::move(f)).first->second;
  }

 private:
  fs::path root_;
  std::mutex mutex_;
  std::map<std::string, File> files_;
};

void SendJsrootFile(const httplib::Request& req, httplib::Response& res, const JsrootFiles::File& f) {
  // Both headers are set before the comparison, so that a 304 carries them too.
  res.set_header("ETag", f.etag);
  res.set_header("Cache-Control", "private, max-age=86400");
  if (req.get_header_value("If-None-Match") == f.etag) {
    res.status = 304;
    return;
  }
  // The body is sent after this function returns; the shared_ptr copied into the provider keeps
  // the bytes alive until then.
  auto bytes = f.bytes;
  res.set_content_provider(bytes->size(), f.type, [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
    return sink.write(bytes->data() + offset, length);
  });
}

// Starts the desktop's browser on url, as ROOT's rootbrowse does; a warning when it cannot.
void OpenInBrowser(const std::string& url) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  // argv takes pointers to non-const char, which neither a literal nor the const url gives.
  std::string prog = "xdg-open", arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = -1;
  int err = posix_spawnp(&pid, "xdg-open", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    ::Warning(kWhere, "cannot start xdg-open (%s): open %s yourself", std::strerror(err), url.c_str());
    return;
  }
  // Waiting in a detached thread reaps the child without holding up the server. pid is copied
  // because this function returns first.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ::Warning(kWhere, "xdg-open did not open the page; open the URL yourself");
  }).detach();
}

// Refuses (403) requests that do not name this server in their Host, or (with a token) carry
// neither it nor the cookie that the token in the URL sets; strips what would make the response
// compressed.
void CheckAccess(GuardedServer& svr, int port, const std::string& token) {
  // Browsers keep cookies by host, not by port, so the port in the name stops two servers on this
  // machine from overwriting each other's cookie.
  const std::string cookie = "rootlite-browse-" + std::to_string(port);
  // The captures are copies because the handler runs long after CheckAccess has returned.
  svr.set_pre_routing_handler([port, token, cookie](const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&res](const char* why) {
      res.status = 403;
      res.set_content(std::string("403 ") + why + "\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    };
    if (!HostAllowed(req, port)) return refuse("not a name of this server");
    // served as stored: nothing is compressed for a loopback client
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    // An empty token means the token is switched off; the Host check above applies all the same.
    if (token.empty()) return httplib::Server::HandlerResponse::Unhandled;
    // A wrong token in the URL is not refused at once: the cookie or the header may still admit
    // the request.
    if (req.has_param("token") && SameSecret(req.get_param_value("token"), token)) {
      // the page's own requests (JSROOT, the files) then carry the cookie
      res.set_header("Set-Cookie", cookie + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // A missing cookie or header reads as "", whose length differs from what is expected, so it
    // cannot match.
    if (SameSecret(CookieValue(req, cookie), token) || SameSecret(req.get_header_value("Authorization"), "token " + token))
      return httplib::Server::HandlerResponse::Unhandled;
    return refuse("the URL's token is missing or wrong");
  });
}

// Runs the server until the time limit or SIGINT/SIGTERM; false when it stopped with an error.
bool RunUntilStopped(GuardedServer& svr, double timeoutSeconds) {
  // the signals go to the watcher alone
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Started after the mask is set, because a thread inherits its creator's mask and the waits
  // below need the signals blocked in their caller.
  std::thread watcher([&svr, &stopSignals, timeoutSeconds] {
    int sig = 0;
    if (timeoutSeconds > 0) {
      // 1.5 seconds becomes 1 s and 500000000 ns.
      timespec ts{static_cast<time_t>(timeoutSeconds),
                  static_cast<long>((timeoutSeconds - std::floor(timeoutSeconds)) * 1e9)};
      // When the time is up the error is EAGAIN, which ends the loop; after EINTR the wait starts
      // again with the full time.
      while (sigtimedwait(&stopSignals, nullptr, &ts) < 0 && errno == EINTR) {
      }
    } else {
      sigwait(&stopSignals, &sig);
    }
    // Makes listen_after_bind in the other thread return.
    svr.stop();
  });
  const bool ok = svr.listen_after_bind();
  pthread_kill(watcher.native_handle(), SIGTERM);  // when the server ended by itself
  // The watcher refers to svr and stopSignals, so it must end before they go out of scope.
  watcher.join();
  return ok;
}

}  // namespace

// Content providers hold the bare descriptor numbers, so no response may still be running here;
// Serve returns only after its server has stopped.
Browser::~Browser() {
  for (int fd : fFds)
    if (fd >= 0) ::close(fd);
}

void Browser::ServeFile(const httplib::Request& req, httplib::Response& res, size_t maxRanges) const {
  // The route admits one to six digits, so stoul can neither fail nor overflow.
  const size_t i = std::stoul(req.matches[1].str());
  struct stat st {};
  // The index is tested first, as the rest of the condition uses it. The name must match as well,
  // so an old URL does not fetch another file that now has the same number.
  if (i >= fFiles.size() || req.matches[2].str() != fs::path(fFiles[i]).filename().string() ||
      fstat(fFds[i], &st) != 0) {
    res.status = 404;
    return;
  }
  // Taken anew for each request, so a file that has grown is served at its present size.
  const auto size = static_cast<size_t>(st.st_size);
  // httplib applies the ranges as parsed, unchecked: they are resolved here
  auto& ranges = const_cast<httplib::Request&>(req).ranges;
  if (ResolveRanges(ranges, size, maxRanges) == RangeAnswer::kUnsatisfiable) {
    // Cleared so that httplib does not apply them to the 416 answer.
    ranges.clear();
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  const int fd = fFds[i];
  res.set_header("Cache-Control", "no-store");
  // pread leaves the descriptor's offset alone, so parallel requests can share one descriptor. A
  // range of 150000 bytes goes out as 65536, 65536 and 18928 when every read is full.
  res.set_content_provider(size, "application/octet-stream", [fd](size_t offset, size_t length, httplib::DataSink& sink) {
    char buf[1 << 16];
    while (length > 0) {
      ssize_t n = pread(fd, buf, std::min(length, sizeof buf), static_cast<off_t>(offset));
      // End of file before `length` bytes, as when the file was cut meanwhile, fails the transfer
      // instead of looping forever.
      if (n <= 0 || !sink.write(buf, static_cast<size_t>(n))) return false;
      offset += static_cast<size_t>(n);
      length -= static_cast<size_t>(n);
    }
    return true;
  });
}

int Browser::Serve(const BrowseSettings& settings) const {
  // One file that did not open stops the start; nothing is bound yet.
  for (size_t i = 0; i < fFiles.size(); ++i)
    if (fFds[i] < 0) {
      ::Error(kWhere, "cannot open %s: %s", fFiles[i].c_str(), std::strerror(fOpenErrors[i]));
      return 1;
    }
  GuardedServer svr(settings.limits);
  const char* host = "127.0.0.1";  // never beyond this machine
  // With port 0 the result is the port the system chose, so the access check and the URL use
  // `bound`, not settings.port.
  const int bound = svr.Bind(host, settings.port);
  if (bound <= 0) {
    ::Error(kWhere, "cannot listen on %s:%d (%s)", host, settings.port, settings.port ? "in use?" : "no free port");
    return 1;
  }
  const std::string token = settings.token ? NewToken() : "";
  CheckAccess(svr, bound, token);
  // Built once, and captured by reference below: it must live until RunUntilStopped returns.
  const std::string page = Page(false);
  auto index = [&page](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(page, "text/html; charset=utf-8");
  };
  svr.Get("/", index);
  svr.Get("/index.html", index);
  JsrootFiles jsroot(fJsroot);
  svr.Get(R"(/jsroot/(.+))", [&jsroot](const httplib::Request& req, httplib::Response& res) {
    const JsrootFiles::File* f = jsroot.Find(req.matches[1].str());
    if (!f) {
      res.status = 404;
      return;
    }
    SendJsrootFile(req, res, *f);
  });
  // only the files given, each under its own number and name
  const size_t maxRanges = settings.limits.ranges;
  svr.Get(R"(/files/([0-9]{1,6})/([^/]+))", [this, maxRanges](const httplib::Request& req, httplib::Response& res) {
    ServeFile(req, res, maxRanges);
  });
  // Gives a text to errors set by status alone: a 416 gets the body "416", while the refusals of
  // CheckAccess keep their own.
  svr.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    const_cast<httplib::Request&>(req).ranges.clear();  // the message is sent whole
    if (!res.body.empty()) return;  // a refusal says why
    res.set_content(res.status == 404 ? "404 not one of the files served\n" : std::to_string(res.status) + "\n",
                    "text/plain");
  });

  const std::string url = "http://" + std::string(host) + ":" + std::to_string(bound) + "/" +
                          (token.empty() ? "" : "?token=" + token);
  std::printf("rootlite-browse: %s (%zu file%s; Ctrl-C stops)\n", url.c_str(), fFiles.size(),
              fFiles.size() == 1 ? "" : "s");
  // Without the flush, a program reading stdout through a pipe might not see the URL while the
  // server runs.
  std::fflush(stdout);
  // The port already listens, so a browser that connects early waits in the backlog until
  // RunUntilStopped accepts.
  if (settings.open) OpenInBrowser(url);
  const bool ok = RunUntilStopped(svr, settings.timeoutSeconds);
  if (!ok) ::Error(kWhere, "the server on %s:%d stopped with an error", host, bound);
  return ok ? 0 : 1;
}

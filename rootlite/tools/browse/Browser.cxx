/*
 * Puts a list of files into a JSROOT browser page, either as one self-contained HTML file or
 * through a local HTTP server. Page builds the HTML for both: WriteHtml asks for the embedded
 * form, with script and file bytes inside, while Serve asks for the form that links to URLs made
 * by FilePath. A file's index in fFiles ties page and content together, as element id in one form
 * and as part of the URL in the other. Serve blocks its caller until a signal, the time limit or a
 * listening error ends it.
 */
#include "Browser.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "RJsroot.h"
#include "TError.h"

namespace fs = std::filesystem;

namespace {

const char* kWhere = "rootlite-browse";
// Files larger than this are not put into a page (base64 makes them a third larger).
constexpr std::uintmax_t kMaxEmbedded = 256u << 20;

// Leaves out untouched and returns false when the file cannot be opened. An empty file counts as
// success: copying nothing sets the fail bit of s, but only the state of in decides the result.
bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Encodes three bytes as four characters and pads the tail. Five bytes, for instance, give one
// full group, then two left over that become three characters and one '='. The line breaks added
// here are stripped again by the page's script before atob, which takes the text as one run.
std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4 + in.size() / 57 + 1);
  // Testing i + 2 against the size, rather than i against size - 2, keeps the unsigned arithmetic
  // from wrapping on inputs shorter than two bytes.
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                 static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += t[v >> 6 & 63], out += t[v & 63];
    // Since i moves in threes, i % 57 is 54 at every 19th group, which ends the line after 19 * 4
    // = 76 characters.
    if (i % 57 == 54) out += '\n';
  }
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += t[v >> 6 & 63], out += '=';
  }
  return out;
}

// Quotes pass through unchanged, so the result suits element text such as the title, but not
// attribute values.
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
  // The unsigned type matters: isalnum is undefined for negative values, and %02X would print a
  // sign-extended byte with more than two digits. A space becomes %20, and each byte of a UTF-8
  // sequence is encoded separately.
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
    : fFiles(std::move(files)), fJsroot(std::move(jsroot)) {}

// The index keeps files with equal names in different directories apart. The name must stay the
// last component, because Serve's route compares it, decoded, with the name of the file at that
// index.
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
    // The search resumes at at + 2, just past the inserted backslash, so an occurrence already
    // changed is not found again.
    ReadAll(fJsroot + "/build/jsroot.min.js", js);
    // "</script" inside the bundle would end the element; "<\/" means the same in JavaScript
    for (size_t at = js.find("</script"); at != std::string::npos; at = js.find("</script", at + 2)) js.insert(at + 1, "\\");
    p << "<script>\n" << js << "\n</script>\n";
  } else {
    p << "<script src=\"/jsroot/build/jsroot.min.js\"></script>\n";
  }
  p << "</head>\n<body>\n<div id=\"rootlite-browser\"></div>\n";
  std::string list = "[";
  for (size_t i = 0; i < fFiles.size(); ++i) {
    const std::string name = fs::path(fFiles[i]).filename().string();
    list += (i ? ", " : "") + std::string("{name: ") + rootlite::RJsroot::Quote(name, true);
    if (embedded) {
      // Each file's bytes go into the page while its list entry is built, so the data elements
      // stand before the script that looks them up by id.
      std::string bytes;
      ReadAll(fFiles[i], bytes);
      p << "<script type=\"application/octet-stream\" id=\"rootlite-file-" << i << "\">\n"
        << Base64(bytes) << "\n</script>\n";
      list += ", id: \"rootlite-file-" + std::to_string(i) + "\"}";
    } else {
      // Dropping the leading slash makes the URL relative to the page: /files/0/a.root becomes
      // files/0/a.root.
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

// Both checks come before the output is opened, so a refusal leaves an existing file at path as it
// was.
bool Browser::WriteHtml(const std::string& path) const {
  std::error_code ec;
  if (!fs::is_regular_file(fJsroot + "/build/jsroot.min.js", ec)) {
    ::Error(kWhere, "JSROOT's bundle %s/build/jsroot.min.js is missing", fJsroot.c_str());
    return false;
  }
  for (const std::string& f : fFiles) {
    // The limit applies to each file, not to their sum, and exactly 256 MB still passes. When the
    // size cannot be read, file_size returns the largest uintmax_t, so such a file is refused here
    // as well.
    if (fs::file_size(f, ec) > kMaxEmbedded) {
      ::Error(kWhere, "%s is too large to be put into a page (more than %ju MB); serve it instead", f.c_str(),
              kMaxEmbedded >> 20);
      return false;
    }
  }
  std::ofstream out(path, std::ios::binary);
  out << Page(true);
  // Flushing first brings out errors still hidden in the buffer; a failed open shows up here too,
  // since the stream is already in a failed state.
  if (!out.flush()) {
    ::Error(kWhere, "cannot write %s", path.c_str());
    return false;
  }
  return true;
}

int Browser::Serve(int port, double timeoutSeconds) const {
  httplib::Server svr;
  // Built once and captured by reference in the handlers, which works because listening ends
  // before this function returns.
  const std::string page = Page(false);
  auto index = [&page](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(page, "text/html; charset=utf-8");
  };
  svr.Get("/", index);
  svr.Get("/index.html", index);
  if (!svr.set_mount_point("/jsroot", fJsroot)) {
    ::Error(kWhere, "cannot serve JSROOT from %s", fJsroot.c_str());
    return 1;
  }
  // only the files given, each under its own number and name
  svr.Get(R"(/files/([0-9]{1,6})/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    // The route admits at most six digits, so stoul can neither fail nor overflow; the index still
    // needs its bounds check.
    const size_t i = std::stoul(req.matches[1].str());
    if (i >= fFiles.size() || req.matches[2].str() != fs::path(fFiles[i]).filename().string()) {
      res.status = 404;
      return;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fFiles[i], ec);
    if (ec) {
      res.status = 404;
      return;
    }
    // httplib applies the ranges as parsed, unchecked: resolve them against the size here,
    // clamping an end past the file's end as HTTP does, and refuse a start beyond it.
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    const auto len = static_cast<ssize_t>(size);
    // With 1000 bytes, a request for the last 200 arrives with first negative and last = 200 and
    // becomes 800 to 999; 900 to 2000 becomes 900 to 999; a start of 1000 gets 416. An empty file
    // has no valid range, so any range on it is refused.
    for (auto& [first, last] : ranges) {
      if (first < 0) {  // the last `last` bytes
        first = std::max<ssize_t>(0, len - last);
        last = len - 1;
      } else if (last < 0 || last >= len) {
        last = len - 1;
      }
      if (first >= len || first > last) {
        ranges.clear();
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
      }
    }
    const std::string path = fFiles[i];
    res.set_header("Cache-Control", "no-store");
    // The provider runs after the handler has returned, hence its own copy of path. It opens the
    // file on each call and seeks to the offset asked for. Returning false aborts the transfer, as
    // when the file has shrunk since its size was taken or the client has gone.
    res.set_content_provider(
        static_cast<size_t>(size), "application/octet-stream",
        [path](size_t offset, size_t length, httplib::DataSink& sink) {
          std::ifstream in(path, std::ios::binary);
          if (!in.seekg(static_cast<std::streamoff>(offset))) return false;
          char buf[1 << 16];
          while (length > 0) {
            in.read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
            const std::streamsize n = in.gcount();
            if (n <= 0 || !sink.write(buf, static_cast<size_t>(n))) return false;
            length -= static_cast<size_t>(n);
          }
          return true;
        });
  });
  svr.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    const_cast<httplib::Request&>(req).ranges.clear();  // the message is sent whole
    res.set_content(res.status == 404 ? "404 not one of the files served\n" : std::to_string(res.status) + "\n",
                    "text/plain");
  });
  // the port is this server's alone (httplib's default also sets SO_REUSEPORT, which would
  // let a second server share it); SO_REUSEADDR lets it be taken again right after a stop
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  const char* host = "127.0.0.1";  // never beyond this machine
  int bound = port;
  // Port 0 lets the system choose; bound then holds the real port, which the printed address
  // needs.
  if (port == 0) {
    bound = svr.bind_to_any_port(host);
  } else if (!svr.bind_to_port(host, port)) {
    bound = -1;
  }
  if (bound <= 0) {
    ::Error(kWhere, "cannot listen on %s:%d (%s)", host, port, port ? "in use?" : "no free port");
    return 1;
  }
  // SIGINT/SIGTERM and the time limit stop the server; the signals go to the watcher alone
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before any thread starts: the watcher and the server's workers inherit this mask,
  // and sigwait needs the signals blocked to receive them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread watcher([&svr, &stopSignals, timeoutSeconds] {
    int sig = 0;
    if (timeoutSeconds > 0) {
      // Splits the limit into whole seconds and nanoseconds: 1.5 becomes 1 and 500000000. An
      // expired wait fails with EAGAIN and leaves the loop, while EINTR starts the full wait
      // again. A limit of zero or less means waiting for a signal alone.
      timespec ts{static_cast<time_t>(timeoutSeconds),
                  static_cast<long>((timeoutSeconds - std::floor(timeoutSeconds)) * 1e9)};
      while (sigtimedwait(&stopSignals, nullptr, &ts) < 0 && errno == EINTR) {
      }
    } else {
      sigwait(&stopSignals, &sig);
    }
    svr.stop();
  });
  std::printf("rootlite-browse: http://%s:%d/ (%zu file%s; Ctrl-C stops)\n", host, bound, fFiles.size(),
              fFiles.size() == 1 ? "" : "s");
  // The next call blocks, so without the flush a program reading this through a pipe would not see
  // the address.
  std::fflush(stdout);
  const bool ok = svr.listen_after_bind();
  // Wakes a watcher that is still waiting, since join would otherwise hang. The signal is blocked
  // in that thread, so the wait consumes it and the process is not terminated.
  pthread_kill(watcher.native_handle(), SIGTERM);  // when the server ended by itself
  watcher.join();
  if (!ok) ::Error(kWhere, "the server on %s:%d stopped with an error", host, bound);
  return ok ? 0 : 1;
}

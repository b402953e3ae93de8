// Browser: JSROOT's file browser over a fixed set of ROOT files, either served on
// 127.0.0.1 (the page, JSROOT and the files, nothing else) or written as one page
// that holds JSROOT and the files themselves and works without a server.
#ifndef ROOTLITE_TOOLS_BROWSER_H
#define ROOTLITE_TOOLS_BROWSER_H

#include <string>
#include <vector>

#include "ServerLimits.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// How Serve serves.
struct BrowseSettings {
  int port = 0;                // 0: a free one
  double timeoutSeconds = 0;   // stops after this long (0: at SIGINT or SIGTERM only)
  bool token = true;           // every request must carry the token printed with the URL
  bool open = false;           // starts the desktop's browser on the URL (xdg-open)
  ServerLimits limits;
};

class Browser {
 public:
  // files: the ROOT files shown (checked by the caller); jsroot: the jsroot package folder.
  // Each file is opened here, once: Serve sends what these descriptors read, whatever later
  // becomes of the paths.
  Browser(std::vector<std::string> files, std::string jsroot);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // The page; embedded: JSROOT and the files inline (base64), else loaded from the server.
  std::string Page(bool embedded) const;
  // Writes the page that works without a server. False, with a diagnostic, on failure.
  bool WriteHtml(const std::string& path) const;
  // Serves on 127.0.0.1 until the time limit or SIGINT/SIGTERM, and prints the URL on stdout
  // once listening (with ?token=..., as Jupyter does, unless settings.token is off). Requests
  // whose Host is not this server (127.0.0.1, localhost or [::1] with its port) are refused, and
  // so are those without the token (in the URL, the cookie the page sets, or an
  // "Authorization: token ..." header). JSROOT's files are sent as they are, with ETag and
  // Cache-Control. Returns the exit status.
  int Serve(const BrowseSettings& settings) const;

  // The URL path under which file i is served: /files/<i>/<name>.
  std::string FilePath(size_t i) const;

 private:
  // GET /files/<i>/<name>: file i, whole or by byte ranges, read from its descriptor.
  void ServeFile(const httplib::Request& req, httplib::Response& res, size_t maxRanges) const;

  std::vector<std::string> fFiles;
  std::vector<int> fFds;     // one per file; -1 when it did not open (fOpenErrors says why)
  std::vector<int> fOpenErrors;
  std::string fJsroot;
};

#endif

// Browser: JSROOT's file browser over a fixed set of ROOT files, either served on
// 127.0.0.1 (the page, JSROOT and the files, nothing else) or written as one page
// that holds JSROOT and the files themselves and works without a server.
#ifndef ROOTLITE_TOOLS_BROWSER_H
#define ROOTLITE_TOOLS_BROWSER_H

#include <string>
#include <vector>

class Browser {
 public:
  // files: the ROOT files shown (checked by the caller); jsroot: the jsroot package folder.
  Browser(std::vector<std::string> files, std::string jsroot);

  // The page; embedded: JSROOT and the files inline (base64), else loaded from the server.
  std::string Page(bool embedded) const;
  // Writes the page that works without a server. False, with a diagnostic, on failure.
  bool WriteHtml(const std::string& path) const;
  // Serves until timeoutSeconds pass (0: until SIGINT or SIGTERM). port 0 picks a free
  // one. Prints the URL on stdout once listening. Returns the exit status.
  int Serve(int port, double timeoutSeconds) const;

  // The URL path under which file i is served: /files/<i>/<name>.
  std::string FilePath(size_t i) const;

 private:
  std::vector<std::string> fFiles;
  std::string fJsroot;
};

#endif

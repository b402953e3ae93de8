// rootlite-browse [options] FILE...
// A local web view of ROOT files with JSROOT's browser (see kUsage).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Browser.h"
#include "RJsroot.h"
#include "TError.h"
#include "TFile.h"

namespace {
const char* kUsage =
    "usage: rootlite-browse [--port N] [--timeout SECONDS] [--open] [--no-token] [--read-timeout SECONDS]\n"
    "                       [--html OUT] FILE...\n"
    "  A local web view of ROOT files with JSROOT's browser: the keys and directories, histograms\n"
    "  drawn on click (with their stored functions), trees with their branches.\n"
    "  Serves on 127.0.0.1 only and prints the URL with a token that every request needs (as\n"
    "  Jupyter does); requests naming another host are refused. Each file is opened once, at start.\n"
    "  --port N          the port (default: a free one)\n"
    "  --timeout S       stop after S seconds (default: at Ctrl-C)\n"
    "  --open            open the page in the desktop's browser (xdg-open), as ROOT's rootbrowse\n"
    "  --no-token        serve without the token (any local user can then read the files)\n"
    "  --read-timeout S  a client must send a whole request within S seconds (default 10)\n"
    "  --html OUT        write one page holding JSROOT and the files, which works without a server\n";

bool Number(const char* s, double& out, double lo, double hi) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end != s && !*end && out >= lo && out <= hi;
}
}  // namespace

int main(int argc, char** argv) {
  double port = 0, timeout = 0;
  BrowseSettings settings;
  std::string html;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (a == "--open" || a == "--no-token") {
      (a == "--open" ? settings.open : settings.token) = a == "--open";
      continue;
    }
    if (a == "--port" || a == "--timeout" || a == "--html" || a == "--read-timeout") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "rootlite-browse: %s needs a value\n%s", a.c_str(), kUsage);
        return 2;
      }
      const char* v = argv[++i];
      if (a == "--html") {
        html = v;
      } else if (a == "--read-timeout") {
        if (!Number(v, settings.limits.headSeconds, 0.1, 3600)) {
          std::fprintf(stderr, "rootlite-browse: bad value '%s' for %s\n%s", v, a.c_str(), kUsage);
          return 2;
        }
      } else if (a == "--port" ? !Number(v, port, 0, 65535) || port != static_cast<int>(port)
                               : !Number(v, timeout, 0, 1e7)) {
        std::fprintf(stderr, "rootlite-browse: bad value '%s' for %s\n%s", v, a.c_str(), kUsage);
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "rootlite-browse: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "rootlite-browse: no files given\n%s", kUsage);
    return 2;
  }
  // every file must be a readable ROOT file; the browser shows these and nothing else
  for (std::string& f : files) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f, ec)) {
      Error("rootlite-browse", "%s is not a file", f.c_str());
      return 1;
    }
    TFile check(f.c_str());
    if (!check.IsOpen()) return 1;  // TFile reported why
    f = std::filesystem::canonical(f, ec).string();
  }
  const std::string jsroot = rootlite::RJsroot::JsrootDir();
  if (jsroot.empty()) {
    Error("rootlite-browse", "JSROOT was not found (build the jsroot target, or set ROOTLITE_JS_DIR)");
    return 1;
  }
  Browser browser(files, jsroot);
  if (!html.empty()) {
    if (!browser.WriteHtml(html)) return 1;
    std::printf("rootlite-browse: wrote %s\n", html.c_str());
    return 0;
  }
  settings.port = static_cast<int>(port);
  settings.timeoutSeconds = timeout;
  return browser.Serve(settings);
}

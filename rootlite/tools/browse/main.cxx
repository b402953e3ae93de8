// rootlite-browse [options] FILE...
// A local web view of ROOT files with JSROOT's browser (see --help).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Browser.h"
#include "RJsroot.h"
#include "ROptionParser.h"
#include "ROutputFile.h"
#include "TError.h"
#include "TFile.h"

// Turns the command line into either a running local server or one standalone HTML page. Options
// are parsed first, then each input is checked and its path made canonical, then the JSROOT folder
// is located; a failure in these steps ends the program before a Browser exists. The Browser gets
// the checked paths and the folder, and either writes the page or serves with the collected
// settings, its result becoming the exit status.
int main(int argc, char** argv) {
  rootlite::ROptionParser p(
      "rootlite-browse", "[--port N] [--timeout SECONDS] [--open] [--no-token] [--read-timeout SECONDS]\n"
                         " [--html OUT] FILE...",
      "A local web view of ROOT files with JSROOT's browser, as ROOT's rootbrowse: the keys and\n"
      "directories, histograms drawn on click (with their stored functions), trees with their\n"
      "branches. Serves on 127.0.0.1 only and prints the URL with a token that every request needs\n"
      "(as Jupyter does); requests naming another host are refused. Each file is opened once, at start.");
  long long port = 0;
  double timeout = 0;
  BrowseSettings settings;
  bool noToken = false;
  p.Integer(0, "port", "N", &port, 0, 65535, "the port (default: a free one)");
  p.Real(0, "timeout", "SECONDS", &timeout, 0, 1e7, "stop after that many seconds (default: at Ctrl-C)");
  p.Flag(0, "open", &settings.open, "open the page in the desktop's browser (xdg-open), as ROOT's rootbrowse");
  p.Flag(0, "no-token", &noToken, "serve without the token (any local user can then read the files)");
  // Parsed straight into the limits, so without the option the ServerLimits initializer stands;
  // the 10 in this help text repeats that value and must change with it.
  p.Real(0, "read-timeout", "SECONDS", &settings.limits.headSeconds, 0.1, 3600,
         "a client must send a whole request within that many seconds (default 10)");
  std::string html;
  p.String(0, "html", "OUT", &html, "write the page, with JSROOT and the files, to OUT instead of serving");
  std::vector<std::string> files;
  // A status of 0 or more ends the program here; a negative one means go on.
  if (int status = p.Parse(argc, const_cast<const char* const*>(argv), files, std::cout, std::cerr); status >= 0)
    return status;
  if (files.empty()) return p.UsageError(std::cerr, "give the ROOT files to show");
  settings.token = !noToken;
  // every file must be a readable ROOT file; the browser shows these and nothing else
  for (std::string& f : files) {
    std::error_code ec;
    if (std::string problem = rootlite::ROutputFile::InputProblem(f); !problem.empty()) {
      Error("rootlite-browse", "%s %s", f.c_str(), problem.c_str());
      return 1;
    }
    if (!std::filesystem::is_regular_file(f, ec)) {
      Error("rootlite-browse", "%s is not a file", f.c_str());
      return 1;
    }
    // Opened only as a test: the local TFile is destroyed at the end of each pass.
    TFile check(f.c_str());
    if (!check.IsOpen()) return 1;  // TFile reported why
    // f is a reference, so this replaces the entry in files with an absolute path free of
    // symlinks, which Browser then receives.
    f = std::filesystem::canonical(f, ec).string();
  }
  const std::string jsroot = rootlite::RJsroot::JsrootDir();
  if (jsroot.empty()) {
    Error("rootlite-browse", "JSROOT was not found (build the jsroot target, or set ROOTLITE_JS_DIR)");
    return 1;
  }
  Browser browser(files, jsroot);
  // With --html nothing is served, so the port, timeout and token settings play no part.
  if (!html.empty()) {
    if (!browser.WriteHtml(html)) return 1;
    std::printf("rootlite-browse: wrote %s\n", html.c_str());
    return 0;
  }
  // The option's bounds, 0 to 65535, fit an int, so the narrowing loses nothing.
  settings.port = static_cast<int>(port);
  settings.timeoutSeconds = timeout;
  return browser.Serve(settings);
}

// rootlite: the C++ prompt, as users type `root`.
//
//   rootlite [-l] [-b] [-n] [-q] [FILE.root...] [macro.C[(args)]...]
//   rootlite --notebook [jupyter notebook's options]
//
// ROOT files given as arguments are opened as _file0, _file1, ...; macros are
// run as with .x. Then (unless -q) inputs are read from standard input: with
// line editing, history and "root [N]" prompts on a terminal, as a script
// otherwise. The exit status is 0 unless an input of a session that does not
// read a terminal failed, or an argument failed.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "LineReader.h"
#include "ROptionParser.h"
#include "Prompt.h"

namespace {

// `rootlite --notebook [ARGS]`: Jupyter's notebook server (ARGS are its own) with the
// kernelspec "rootlite" of this build or install found first, as `root --notebook`.
int StartNotebook(int argc, char** argv) {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::perror("rootlite: cannot find its own executable");
    return 1;
  }
  self[n] = 0;
  std::string prefix = self;
  for (int up = 0; up < 2; ++up) prefix = prefix.substr(0, prefix.rfind('/'));  // PREFIX/bin/rootlite
  const std::string data = prefix + "/share/jupyter";
  if (::access((data + "/kernels/rootlite/kernel.json").c_str(), R_OK) != 0) {
    std::fprintf(stderr, "rootlite: the kernelspec %s/kernels/rootlite/kernel.json is missing\n", data.c_str());
    return 1;
  }
  const char* old = std::getenv("JUPYTER_PATH");
  std::string path = data + (old && *old ? ":" + std::string(old) : "");
  ::setenv("JUPYTER_PATH", path.c_str(), 1);
  std::vector<std::string> words = {"jupyter", "notebook", "--MultiKernelManager.default_kernel_name=rootlite"};
  for (int i = 0; i < argc; ++i) words.push_back(argv[i]);
  std::vector<char*> av;
  for (auto& w : words) av.push_back(w.data());
  av.push_back(nullptr);
  ::execvp("jupyter", av.data());
  std::fprintf(stderr, "rootlite: cannot start jupyter notebook: %s (Debian's jupyter-notebook provides it)\n",
               std::strerror(errno));
  return 1;
}

bool EndsWith(const std::string& s, const char* end) {
  size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--notebook") == 0) return StartNotebook(argc - 2, argv + 2);
  rootlite::ROptionParser p("rootlite", "[-l] [-b] [-n] [-q] [FILE.root...] [macro.C[(args)]...]",
                            "A C++ prompt on clang's interpreter, with every rootlite class known, as ROOT's\n"
                            "root: ROOT files given are opened as _file0, _file1, ...; macros are run as .x runs\n"
                            "them. Type .help at the prompt for its commands.");
  bool noBanner = false, batch = false, noLogon = false, quitAfterArgs = false;
  p.Flag('l', "", &noBanner, "no banner");
  p.Flag('b', "", &batch, "batch mode (accepted; nothing is drawn on screen anyway)");
  p.Flag('n', "", &noLogon, "no logon macro (accepted; there is none)");
  p.Flag('q', "", &quitAfterArgs, "quit after the files and macros of the command line");
  bool notebook = false;  // handled above, when first: listed for --help
  p.Flag(0, "notebook", &notebook,
         "start Jupyter's notebook server with the rootlite kernel (the arguments after it\n"
         "are the server's: --no-browser, --port=N, ...)");
  // ROOT's "-?" is --help
  std::vector<const char*> av(argv, argv + argc);
  for (auto& a : av)
    if (std::strcmp(a, "-?") == 0) a = "--help";
  std::vector<std::string> args;
  if (int status = p.Parse(argc, av.data(), args, std::cout, std::cerr); status >= 0) return status;
  if (notebook) {
    std::vector<char*> rest;
    for (auto& a : args) rest.push_back(a.data());
    return StartNotebook(static_cast<int>(rest.size()), rest.data());
  }
  const bool banner = !noBanner;

  auto prompt = rootlite::Prompt::Create();
  if (!prompt) return 1;
  rootlite::LineReader reader(stdin);
  rootlite::Prompt* session = prompt.get();
  reader.SetCompleter([session](const std::string& line, size_t point, std::string* prefix) {
    return session->Complete(line, point, prefix);
  });
  if (banner)
    std::printf("rootlite: a C++ prompt on clang's interpreter, with every rootlite class known.\n"
                "Type .help for the commands, .q to quit.\n");
  for (const auto& a : args) {
    if (EndsWith(a, ".root")) prompt->AttachFile(a);
    else prompt->ExecuteMacro(a);
    if (prompt->QuitRequested()) break;
  }
  int argErrors = prompt->Errors();
  if (!quitAfterArgs && !prompt->QuitRequested()) prompt->Run(reader);
  // Mistakes typed at a terminal were seen and corrected by their user; those
  // of the arguments and of a script are the session's result.
  bool failed = argErrors > 0 || (prompt->Errors() > 0 && !reader.IsTerminal());
  prompt->Exit(failed ? 1 : 0);
}

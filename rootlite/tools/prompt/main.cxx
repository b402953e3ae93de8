// rootlite: the C++ prompt, as users type `root`.
//
//   rootlite [-l] [-b] [-n] [-q] [FILE.root...] [macro.C[(args)]...]
//
// ROOT files given as arguments are opened as _file0, _file1, ...; macros are
// run as with .x. Then (unless -q) inputs are read from standard input: with
// line editing, history and "root [N]" prompts on a terminal, as a script
// otherwise. The exit status is 0 unless an input of a session that does not
// read a terminal failed, or an argument failed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LineReader.h"
#include "Prompt.h"

namespace {
void Usage() {
  std::printf("usage: rootlite [-l] [-b] [-n] [-q] [FILE.root...] [macro.C[(args)]...]\n"
              "  -l  no banner    -b, -n  accepted for compatibility    -q  quit after the arguments\n"
              "A C++ prompt; .help lists its commands.\n");
}

bool EndsWith(const std::string& s, const char* end) {
  size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  bool banner = true, quitAfterArgs = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-l") banner = false;
    else if (a == "-b" || a == "-n") continue;
    else if (a == "-q") quitAfterArgs = true;
    else if (a == "-h" || a == "--help" || a == "-?") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "rootlite: unknown option %s\n", a.c_str());
      Usage();
      return 1;
    } else {
      args.push_back(a);
    }
  }

  auto prompt = rootlite::Prompt::Create();
  if (!prompt) return 1;
  rootlite::LineReader reader(stdin);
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

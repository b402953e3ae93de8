#include "LineReader.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace rootlite {

namespace {
const int kHistoryLines = 1000;

// Set by the signal handler, read by readline's hook for interrupted reads.
volatile sig_atomic_t interrupted = 0;

int OnInterruptedRead() {
  if (!interrupted) return 0;
  interrupted = 0;
  rl_free_line_state();
  rl_replace_line("", 0);
  rl_crlf();
  rl_on_new_line();
  rl_redisplay();
  return 0;
}
}  // namespace

void LineReader::Interrupted() { interrupted = 1; }

LineReader::LineReader(std::FILE* in) : fIn(in), fTerminal(isatty(fileno(in)) && isatty(STDOUT_FILENO)) {
  if (!fTerminal) return;
  rl_instream = in;
  // Ctrl-C is the prompt's own: it interrupts running code
  rl_catch_signals = 0;
  rl_signal_event_hook = OnInterruptedRead;
  using_history();
  if (const char* home = std::getenv("HOME"); home && *home) {
    fHistoryFile = std::string(home) + "/.rootlite_history";
    read_history(fHistoryFile.c_str());
    history_truncate_file(fHistoryFile.c_str(), kHistoryLines);
  }
}

LineReader::~LineReader() = default;

bool LineReader::ReadLine(const char* prompt, std::string* line) {
  if (fTerminal) {
    char* l = readline(prompt);
    if (!l) return false;
    *line = l;
    std::free(l);
    return true;
  }
  line->clear();
  int c;
  while ((c = std::fgetc(fIn)) != EOF && c != '\n') *line += static_cast<char>(c);
  return c != EOF || !line->empty();
}

void LineReader::AddHistory(const std::string& entry) {
  if (!fTerminal || entry.empty()) return;
  add_history(entry.c_str());
  if (fHistoryFile.empty()) return;
  if (access(fHistoryFile.c_str(), F_OK) != 0) write_history(fHistoryFile.c_str());
  else append_history(1, fHistoryFile.c_str());
}

}  // namespace rootlite

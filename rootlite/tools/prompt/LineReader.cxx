/*
 * Reads input lines through GNU readline when both the input and stdout are terminals, and
 * otherwise character by character with no prompt, history or completion. Readline's hooks are
 * plain functions, so the active reader's completer, its matches and the jump target for Ctrl-C
 * are static state. ReadLine sets that target just while readline runs, and Interrupted, called
 * from a signal handler, jumps to it or does nothing.
 */
#include "LineReader.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <setjmp.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace rootlite {

namespace {
const int kHistoryLines = 1000;

// Where Ctrl-C at the input line returns to: readline has restored the
// terminal and hands the signal on to the prompt's handler, which jumps here.
sigjmp_buf* volatile reading = nullptr;

// readline's completion hooks are plain functions: the reader's completer and
// the matches of the word being completed.
LineReader::Completer* completer = nullptr;
std::vector<std::string> matches;

char* NextMatch(const char*, int state) {
  // Readline starts each word with state 0, and frees the returned strings itself, hence strdup.
  static size_t next = 0;
  if (state == 0) next = 0;
  return next < matches.size() ? strdup(matches[next++].c_str()) : nullptr;
}

char** Complete(const char* text, int, int) {
  if (!completer || !*completer) return nullptr;
  std::string line(rl_line_buffer, rl_point);
  // commands take file names
  size_t first = line.find_first_not_of(" \t");
  if (first != std::string::npos && line[first] == '.') return nullptr;
  std::string prefix;
  std::vector<std::string> words = (*completer)(line, line.size(), &prefix);
  std::string word = text;
  if (words.empty() || word.size() < prefix.size() || word.compare(word.size() - prefix.size(), prefix.size(), prefix) != 0)
    return nullptr;
  matches.clear();
  // Readline replaces its whole word, which can be longer than the prefix: for h.Dr with prefix
  // Dr, the match Draw becomes h.Draw.
  for (const auto& w : words) matches.push_back(word.substr(0, word.size() - prefix.size()) + w);
  // Keeps readline from adding file names; the early returns above leave this unset, so file names
  // are still offered there.
  rl_attempted_completion_over = 1;
  rl_completion_append_character = '\0';
  return rl_completion_matches(text, NextMatch);
}
}  // namespace

void LineReader::SetCompleter(Completer complete) {
  fCompleter = std::move(complete);
  if (!fTerminal) return;
  completer = &fCompleter;
  rl_attempted_completion_function = Complete;
}

void LineReader::Interrupted() {
  if (sigjmp_buf* r = reading) siglongjmp(*r, 1);
}

LineReader::LineReader(std::FILE* in) : fIn(in), fTerminal(isatty(fileno(in)) && isatty(STDOUT_FILENO)) {
  if (!fTerminal) return;
  rl_instream = in;
  using_history();
  if (const char* home = std::getenv("HOME"); home && *home) {
    fHistoryFile = std::string(home) + "/.rootlite_history";
    read_history(fHistoryFile.c_str());
    history_truncate_file(fHistoryFile.c_str(), kHistoryLines);
  }
}

LineReader::~LineReader() {
  if (completer == &fCompleter) completer = nullptr;
}

bool LineReader::ReadLine(const char* prompt, std::string* line) {
  if (fTerminal) {
    sigjmp_buf env;
    if (sigsetjmp(env, 1)) {
      // Ctrl-C: the line is dropped, a new prompt shown
      reading = nullptr;
      std::fputs("\n", stdout);
      std::fflush(stdout);
    }
    reading = &env;
    char* l = readline(prompt);
    reading = nullptr;
    if (!l) return false;
    *line = l;
    std::free(l);
    return true;
  }
  line->clear();
  int c;
  while ((c = std::fgetc(fIn)) != EOF && c != '\n') *line += static_cast<char>(c);
  // A last line without a newline still counts; the call after it returns false.
  return c != EOF || !line->empty();
}

void LineReader::AddHistory(const std::string& entry) {
  if (!fTerminal || entry.empty()) return;
  add_history(entry.c_str());
  if (fHistoryFile.empty()) return;
  // append_history needs an existing file, so the first entry creates it.
  if (access(fHistoryFile.c_str(), F_OK) != 0) write_history(fHistoryFile.c_str());
  else append_history(1, fHistoryFile.c_str());
}

}  // namespace rootlite

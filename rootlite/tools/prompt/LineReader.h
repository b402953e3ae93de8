// rootlite::LineReader: the prompt's input lines, from a terminal with line
// editing and a history kept in ~/.rootlite_history (GNU readline), or from
// any other stream without either.
#ifndef ROOTLITE_LINEREADER_H
#define ROOTLITE_LINEREADER_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace rootlite {

class LineReader {
 public:
  // Reads `in`; with line editing and history when it is a terminal.
  explicit LineReader(std::FILE* in);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  bool IsTerminal() const { return fTerminal; }
  // The next line without its end; false at the end of the input. The
  // prompt is shown only on a terminal.
  bool ReadLine(const char* prompt, std::string* line);
  // Adds a complete input to the history (and its file) at once, so that it
  // survives however the session ends.
  void AddHistory(const std::string& entry);
  // Tab completion: `complete(line, point, &prefix)` gives the words that
  // complete the identifier `prefix` ending at `point`; with none, Tab
  // completes file names.
  using Completer = std::function<std::vector<std::string>(const std::string&, size_t, std::string*)>;
  void SetCompleter(Completer complete);
  // Called from the SIGINT handler: while a line is read, it is dropped and
  // the prompt shown again (readline restored the terminal before).
  static void Interrupted();

 private:
  std::FILE* fIn;
  bool fTerminal;
  std::string fHistoryFile;
  Completer fCompleter;
};

}  // namespace rootlite

#endif

// rootlite::Kernel: the Jupyter kernel's interpreter (xeus), on the prompt's session.
//
// A cell is what a user would type at the prompt, line after line: C++ (a block ends when
// its braces close), dot commands on lines of their own, and ROOT's notebook magics
// `%%cpp` (a first line, ignored) and `%jsroot on|off` (live drawings or pictures). The
// inputs run one after the other on the session's thread; the first that fails ends the
// cell with its error (clang's diagnostic, or the break: "segmentation violation",
// "keyboard interrupt"), and the kernel stays. The value of the cell's last input is its
// result, as ROOT's prompt prints it. Output of the code (printf, std::cout, std::cerr)
// reaches the notebook while the cell runs; at its end, every canvas drawn in it is shown
// (CanvasDisplay).
#ifndef ROOTLITE_KERNEL_KERNEL_H
#define ROOTLITE_KERNEL_KERNEL_H

#include <xeus/xinterpreter.hpp>

#include <memory>
#include <string>
#include <vector>

#include "OutputCapture.h"
#include "SessionThread.h"

namespace rootlite {

class Prompt;

class Kernel : public xeus::xinterpreter {
 public:
  // Sets the session up on its thread; Ready() tells whether it could.
  explicit Kernel(OutputCapture& output);
  ~Kernel() override;
  bool Ready() const { return fPrompt != nullptr; }
  // Closes ROOT's files and ends the process, from the session's thread.
  [[noreturn]] void Exit(int status);

 private:
  struct Cell;
  void configure_impl() override {}
  nl::json execute_request_impl(int execution_counter, const std::string& code, bool silent, bool store_history,
                                nl::json user_expressions, bool allow_stdin) override;
  nl::json complete_request_impl(const std::string& code, int cursor_pos) override;
  nl::json inspect_request_impl(const std::string& code, int cursor_pos, int detail_level) override;
  nl::json is_complete_request_impl(const std::string& code) override;
  nl::json kernel_info_request_impl() override;
  void shutdown_request_impl() override {}

  // Runs `job` on the session's thread; meanwhile, and at its end, what the code writes
  // goes to the notebook (unless `silent`).
  void RunOnSession(std::function<void()> job, bool silent = false);
  void RunCell(Cell& cell, const std::string& code);
  void ShowCanvases(Cell& cell);

  OutputCapture& fOutput;
  SessionThread fThread;
  std::unique_ptr<Prompt> fPrompt;
  Cell* fCell = nullptr;  // the cell running, for the session's sinks
  bool fLive = true;      // %jsroot on
};

// The inputs of a cell as the prompt reads them: complete C++ inputs (a block until its
// braces close) and dot commands, in order.
std::vector<std::string> SplitCell(const std::string& code);

}  // namespace rootlite

#endif

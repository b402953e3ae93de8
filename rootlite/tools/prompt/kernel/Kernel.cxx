#include "Kernel.h"

#include <xeus/xhelper.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "CanvasDisplay.h"
#include "CodeScanner.h"
#include "Prompt.h"
#include "ROptionParser.h"
#include "TCanvas.h"
#include "TROOT.h"

namespace rootlite {

struct Kernel::Cell {
  std::string value;  // the printed value of the input that ran last, if it had one
  bool hasValue = false;
  std::string diagnostics;  // clang's, for the input that runs
  std::string broke;        // what broke that input
  std::string thrown, thrownWhat;  // the exception it threw: type ("" unknown), what()
  bool threw = false;
  bool failed = false;
  std::string ename, evalue;
  std::vector<std::string> traceback;
  std::vector<nl::json> displays;
};

namespace {

bool IsCommandLine(const std::string& line) {
  return line.size() > 1 && (line[0] == '.' || line[0] == '%') &&
         (std::isalpha(static_cast<unsigned char>(line[1])) || std::strchr("!?@%", line[1]));
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Byte offset of the code point `n` of UTF-8 `text` (Jupyter counts code points).
size_t ByteOffset(const std::string& text, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < text.size(); ++k) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
  }
  return i;
}

int CodePoints(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

}  // namespace

std::vector<std::string> SplitCell(const std::string& code) {
  std::vector<std::string> inputs;
  std::string block;
  auto flush = [&] {
    if (!Trim(block).empty()) inputs.push_back(Trim(block));
    block.clear();
  };
  for (const std::string& line : Lines(code)) {
    // a command at the start of a line, where no C++ block is open
    if (IsCommandLine(line) && !CodeScanner::NeedsMoreLines(block)) {
      flush();
      inputs.push_back(Trim(line));
      continue;
    }
    block += line;
    block += '\n';
  }
  flush();
  return inputs;
}

Kernel::Kernel(OutputCapture& output) : fOutput(output) {
  RunOnSession(
      [this] {
        fPrompt = Prompt::Create();
        if (!fPrompt) return;
        Prompt::Sinks sinks;
        sinks.value = [this](const std::string& v) {
          if (!fCell) return;
          fCell->value = v;
          fCell->hasValue = true;
        };
        sinks.diagnostics = [this](const std::string& d) {
          if (fCell) fCell->diagnostics += d;
          else std::fputs(d.c_str(), stderr);
        };
        sinks.broke = [this](const std::string& what) {
          if (fCell) fCell->broke = what;
          else std::fprintf(stderr, " *** Break *** %s\n", what.c_str());
        };
        sinks.exception = [this](const std::string& type, const std::string& what) {
          if (!fCell) return;
          fCell->threw = true;
          fCell->thrown = type;
          fCell->thrownWhat = what;
        };
        sinks.quit = [] {
          std::fputs("rootlite: .q does not end a notebook's kernel: use the notebook's Kernel menu (Shut Down, "
                     "Restart)\n",
                     stderr);
        };
        fPrompt->SetSinks(std::move(sinks));
      },
      true);
}

Kernel::~Kernel() = default;

void Kernel::RunOnSession(std::function<void()> job, bool silent) {
  // silent: what the code writes goes to the kernel's log, not to the notebook
  OutputCapture::Sink sink = [this, silent](const char* stream, const std::string& text) {
    if (silent) fOutput.Log(text);
    else publish_stream(stream, text);
  };
  // what was written outside the notebook's requests (xeus's own start-up note, ...) is the log's
  fOutput.Drain([this](const char*, const std::string& text) { fOutput.Log(text); });
  fThread.Start([job = std::move(job)] {
    job();
    std::fflush(stdout);
    std::cout.flush();
    std::cerr.flush();
  });
  while (!fThread.Done()) fOutput.Poll(1000, fThread.DoneFd(), sink);
  fOutput.Drain(sink);
}

void Kernel::RunCell(Cell& cell, const std::string& code) {
  for (const std::string& input : SplitCell(code)) {
    cell.value.clear();
    cell.hasValue = false;
    cell.diagnostics.clear();
    cell.broke.clear();
    cell.threw = false;
    Int_t error = 0;
    if (input[0] == '%') {
      // ROOT's notebook magics
      std::istringstream words(input);
      std::string magic, arg;
      words >> magic >> arg;
      if (magic == "%%cpp") continue;
      if (magic == "%jsroot" && (arg == "on" || arg == "off" || arg.empty())) {
        fLive = arg != "off";
        continue;
      }
      std::fprintf(stderr, "rootlite: unknown magic %s (known: %%%%cpp, %%jsroot on|off)\n", magic.c_str());
      error = 1;
    } else {
      fPrompt->ProcessLine(input, &error);
    }
    std::fflush(stdout);
    std::cout.flush();
    if (!error) {
      if (!cell.diagnostics.empty()) std::fputs(cell.diagnostics.c_str(), stderr);  // warnings
      continue;
    }
    cell.failed = true;
    cell.hasValue = false;
    if (!cell.broke.empty()) {
      cell.ename = "Break";
      cell.evalue = cell.broke;
      cell.traceback = {" *** Break *** " + cell.broke};
    } else if (cell.threw) {
      cell.ename = cell.thrown.empty() ? "exception" : cell.thrown;
      cell.evalue = cell.thrownWhat;
      cell.traceback = {cell.ename + ": " + cell.evalue};
    } else if (!cell.diagnostics.empty()) {
      cell.ename = "CompileError";
      cell.traceback = Lines(cell.diagnostics);
      cell.evalue = cell.traceback.empty() ? "" : cell.traceback.front();
      for (const auto& line : cell.traceback)
        if (line.find("error: ") != std::string::npos) {
          cell.evalue = line.substr(line.find("error: ") + 7);
          break;
        }
    } else {
      cell.ename = "Error";
      cell.evalue = "the input failed: " + Lines(input).front();
      cell.traceback = {cell.evalue};
    }
    break;
  }
  ShowCanvases(cell);
}

void Kernel::ShowCanvases(Cell& cell) {
  TSeqCollection* canvases = gROOT->GetListOfCanvases();
  if (!canvases) return;
  TIter next(canvases);
  while (TObject* o = next()) {
    auto* c = dynamic_cast<TCanvas*>(o);
    if (!c || !c->IsDrawn()) continue;
    c->ResetDrawn();
    nl::json data = CanvasDisplay::Make(*c, fLive);
    if (!data.is_null()) cell.displays.push_back(std::move(data));
  }
}

nl::json Kernel::execute_request_impl(int counter, const std::string& code, bool silent, bool, nl::json, bool) {
  Cell cell;
  RunOnSession(
      [&] {
        fCell = &cell;
        RunCell(cell, code);
        fCell = nullptr;
      },
      silent);
  if (!silent) {
    for (auto& d : cell.displays) display_data(std::move(d), nl::json::object(), nl::json::object());
    if (cell.hasValue) publish_execution_result(counter, {{"text/plain", ValidUtf8(cell.value)}}, nl::json::object());
  }
  if (!cell.failed) return xeus::create_successful_reply();
  std::vector<std::string> traceback;
  for (const auto& line : cell.traceback) traceback.push_back(ValidUtf8(line));
  publish_execution_error(cell.ename, ValidUtf8(cell.evalue), traceback);
  // (xeus 2.4's create_error_reply puts the name where the value goes)
  return nl::json{{"status", "error"}, {"ename", cell.ename}, {"evalue", ValidUtf8(cell.evalue)},
                  {"traceback", traceback}};
}

nl::json Kernel::complete_request_impl(const std::string& code, int cursor_pos) {
  const size_t pos = ByteOffset(code, cursor_pos);
  std::vector<std::string> matches;
  std::string prefix;
  RunOnSession([&] { matches = fPrompt->Complete(code, pos, &prefix); }, true);
  nl::json list = nl::json::array();
  for (const auto& m : matches) list.push_back(ValidUtf8(m));
  return xeus::create_complete_reply(list, cursor_pos - CodePoints(prefix), cursor_pos);
}

nl::json Kernel::inspect_request_impl(const std::string& code, int cursor_pos, int) {
  size_t pos = ByteOffset(code, cursor_pos), b = pos, e = pos;
  while (b > 0 && IsNameChar(code[b - 1])) --b;
  while (e < code.size() && IsNameChar(code[e])) ++e;
  std::string name = code.substr(b, e - b);
  while (!name.empty() && name.back() == ':') name.pop_back();
  std::string listing;
  if (!name.empty()) RunOnSession([&] { listing = fPrompt->ClassListing(name); }, true);
  if (listing.empty()) return xeus::create_inspect_reply(false);
  return xeus::create_inspect_reply(true, {{"text/plain", ValidUtf8(listing)}});
}

nl::json Kernel::is_complete_request_impl(const std::string& code) {
  return xeus::create_is_complete_reply(CodeScanner::NeedsMoreLines(code) ? "incomplete" : "complete", "   ");
}

nl::json Kernel::kernel_info_request_impl() {
  return xeus::create_info_reply("5.3", "rootlite", ROptionParser::Version(), "c++", "20", "text/x-c++src", ".C",
                                 "c++", "text/x-c++src", "",
                                 "rootlite: C++ on clang's interpreter, with every rootlite class known, as ROOT's "
                                 "notebook kernel");
}

void Kernel::Exit(int status) {
  if (!fPrompt) ::_exit(status);
  fThread.Start([this, status] { fPrompt->Exit(status); });
  for (;;) ::pause();
}

}  // namespace rootlite

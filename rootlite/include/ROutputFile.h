// ROutputFile: what every program of rootlite and beamjoin does before it writes, so
// that nothing a user types loses a file the user had.
//
//   InputProblem(path)            an input must be a regular file (a FIFO would block, a
//                                 device is no ROOT file)
//   OutputProblem(path, inputs)   an output may not be an input (same device and inode,
//                                 through symlinks), nor an existing non-regular file;
//                                 a page or table may not replace a ROOT file
//
// An ROutputFile writes a ROOT file beside its destination, as "DST.TOOL-partial-PID",
// and renames it over DST only once it was closed without error: a run that dies
// leaves the previous DST untouched, and what it wrote says in its name that it is
// partial. While it is written, the partial file is locked (flock): a second program
// writing the same destination is refused, and the partial files of processes that
// died (the lock went with them) are removed by the next one. A signal that ends the
// process (any but SIGKILL and SIGSTOP, unless the program set it otherwise, as nohup
// does for SIGHUP) removes the partial file first.
//
//   rootlite::ROutputFile out("joined.root", "beamjoin", {"dut.root", "tp3.root"});
//   TFile* f = out.Create("", 1, error);      // null: refused, see error
//   ... write, f->Close() ...
//   if (!f->TestBit(TFile::kWriteError)) out.Commit(error);
#ifndef ROOTLITE_ROUTPUTFILE_H
#define ROOTLITE_ROUTPUTFILE_H

#include <string>
#include <vector>

#include "RtypesCore.h"

class TFile;

namespace rootlite {

class ROutputFile {
 public:
  // Why `path` cannot be read as an input: it exists and is not a regular file once
  // symlinks are followed ("is a FIFO, not a file", ...). Empty when it is one, and when
  // it does not exist (opening it says so).
  static std::string InputProblem(const std::string& path);
  // Why `path` cannot be written by a program that reads `inputs`: it exists and is not a
  // regular file, or it is one of the inputs; with `keepRootFiles` (outputs that are no
  // ROOT files: pages, tables), also when it is an existing ROOT file. Empty when it can be
  // written.
  static std::string OutputProblem(const std::string& path, const std::vector<std::string>& inputs,
                                   bool keepRootFiles = false);

  // `tool` names the partial file (letters, digits and '-').
  ROutputFile(std::string destination, std::string tool, std::vector<std::string> inputs = {});
  // Removes the partial file unless it was committed.
  ~ROutputFile();
  ROutputFile(const ROutputFile&) = delete;
  ROutputFile& operator=(const ROutputFile&) = delete;

  // Checks the destination (OutputProblem), removes stale partial files of it, and creates
  // the partial file as a new TFile that records the destination's name (TFile::RecreateAs),
  // so that its bytes are those of a file written at the destination. Null with `error` set when refused: the destination is not writable
  // as above, or another process is writing it. Otherwise the new TFile, owned by the
  // caller, which may be a zombie (its diagnostic was printed) as a `new TFile` is.
  TFile* Create(const char* title, Int_t compress, std::string& error);
  // Renames the partial file over the destination; call once the file was closed without
  // a write error. False with `error` set (the partial file is then removed).
  bool Commit(std::string& error);
  // Removes the partial file now.
  void Discard();

  const std::string& Destination() const { return fDestination; }
  const std::string& PartialPath() const { return fPartial; }

 private:
  void Release();
  std::string fDestination, fTool, fPartial;
  std::vector<std::string> fInputs;
  int fLockFd = -1;
  int fSlot = -1;  // in the table the signal handler cleans
  bool fCommitted = false;
};

}  // namespace rootlite

#endif

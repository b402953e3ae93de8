// Helpers for the beamjoin tests: running the program, writing small input files
// with rootlite's writer, and reading the output back into plain values.
#ifndef ROOTLITE_TESTS_BEAMJOIN_TESTING_H
#define ROOTLITE_TESTS_BEAMJOIN_TESTING_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RtypesCore.h"
#include "Testing.h"

namespace bjt {

std::string BeamjoinPath();
std::string MkrunPath();

// Output of one program run.
struct Run {
  int status = -1;
  std::string out, err;
};

// Runs `beamjoin ARGS` with DIR as working directory.
Run RunBeamjoin(const std::string& dir, const std::string& args);
// Runs `COMMAND` (a shell command line) in DIR with the environment assignments `env`
// ("NAME=value ...", may be empty) and, when fileSizeLimit > 0, a limit of that many
// bytes on every file it writes, SIGXFSZ ignored, so that writes beyond it fail with
// EFBIG (its standard output and error are pipes, unaffected).
Run RunLimited(const std::string& dir, const std::string& command, long long fileSizeLimit,
               const std::string& env = "");
// Runs beamjoin ARGS in DIR as RunLimited does.
Run RunBeamjoinLimited(const std::string& dir, const std::string& args, long long fileSizeLimit,
                       const std::string& env = "");
// Runs beamjoin-mkrun --dir DIR ARGS; fails the test when it fails.
void MakeRun(const std::string& dir, const std::string& args);

// Every file of a folder (not recursive) with its bytes, by name.
std::map<std::string, std::string> Snapshot(const std::string& dir);

// Lines of a text; a final line end does not open another line.
std::vector<std::string> Lines(const std::string& text);
// The lines of text that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);

// Compares two texts line by line; on a difference, the first differing line with
// some context (long outputs would be unreadable in full).
::testing::AssertionResult SameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

// The start-up lines of a run whose options printed `optionLines`.
std::vector<std::string> StartupLines(const std::vector<std::string>& optionLines, int triggers);

// ---- crafted inputs ---------------------------------------------------------

// One track; the coarse time is tkTime >> 12.
struct Track {
  ULong64_t tkTime = 0;
  Double_t hTime = 0, x = 0, y = 0, tx = 0, ty = 0, chi2 = 0;
};
// A track at coarse time `coarse`, with low bits and values derived from `index`
// (distinct per index, so that output vectors name their tracks).
Track TrackAt(ULong64_t coarse, int index);
// Values a track of that index carries (as TrackAt makes them).
double TrackX(int index);

// DUT file with Sarn/Clusters: timestamps/l and trigger/I (the entry number).
void WriteDut(const std::string& path, const std::vector<ULong64_t>& timestamps);
// Telescope file with Vellum/Tracks and the seven branches (plus TkNHits/I).
void WriteTracks(const std::string& path, const std::vector<Track>& tracks);
// Noise file with an empty TH2F Sarn/CMSData_vs_channel (512 x 4 bins): every channel marked.
void WriteEmptyNoise(const std::string& path);
// The three inputs in dir as dut.root, tp3.root, noise.root.
void WriteInputs(const std::string& dir, const std::vector<ULong64_t>& timestamps, const std::vector<Track>& tracks);

// ---- output ---------------------------------------------------------------

struct JoinEntry {
  ULong64_t timestamps = 0;
  Int_t trigger = -1;  // the crafted DUT files' branch trigger, when present
  Int_t n = 0;
  std::vector<double> x, y, tx, ty, chi2;
  Double_t dtime = 0;
};
// The entries of the output tree Clusters (timestamps, trigger and the seven added branches).
// Empty with *error set when the file or the tree cannot be read.
std::vector<JoinEntry> ReadJoin(const std::string& path, std::string* error);
// Top-level key names of a file, in the order of its keys list.
std::vector<std::string> KeyNames(const std::string& path);

}  // namespace bjt

#endif

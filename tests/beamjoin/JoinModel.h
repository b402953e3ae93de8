// A plain computation of what a join must give: the calibration histogram and its
// offset, the cursor-driven track search over arrays, the matched tracks of every
// trigger, dtime, and the console lines of both passes. Written from the description
// of the passes, over plain arrays; it shares nothing with beamjoin.
#ifndef ROOTLITE_TESTS_BEAMJOIN_JOINMODEL_H
#define ROOTLITE_TESTS_BEAMJOIN_JOINMODEL_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bjt {

struct ModelInput {
  std::vector<uint64_t> timestamps;  // one per trigger
  std::vector<uint64_t> tkTime;      // one per track (coarse time = tkTime >> 12)
  // Triggers from this index on cannot be read (the read fails); -1: all readable.
  long long firstBadTrigger = -1;
  // Tracks in [badTrackBegin, badTrackEnd) cannot be read.
  long long badTrackBegin = 0, badTrackEnd = 0;
};

struct ModelEntry {
  std::vector<int> tracks;  // indices of the matched tracks, in visiting order
  double dtime = 0;
};

struct ModelResult {
  std::vector<long long> h1;    // bins 0..1001 of the time-difference histogram
  int maxBin = 0;
  double offset = 0;
  bool nothingInWindow = false;  // no difference below 1000: the stderr warning
  // The calibration visited an unreadable track (what it then fills is not modelled).
  bool calibrationHitBadTrack = false;
  // Matching searches that ended on an unreadable track, and the first track whose read failed.
  long long matchingHitsOfBadTrack = 0;
  long long firstBadTrackRead = -1;
  std::vector<ModelEntry> entries;
  std::vector<std::string> lines;  // standard output of both passes
};

// dtimeBefore: the value dtime holds before the first match.
ModelResult ComputeJoin(const ModelInput& in, double dtimeBefore = -1);

// The offset the calibration finds for a true clock offset `trueOffset` whose
// differences fall in one bin: the centre 2b-1001 of the bin that holds it.
long long CalibratedOffset(long long trueOffset);

}  // namespace bjt

#endif

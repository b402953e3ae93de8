// The rules of the join, shared by beamjoin (which applies them) and the run report
// (which recomputes the calibration and the matching from the inputs).
#pragma once

#include <cmath>

#include "RtypesCore.h"

namespace beamjoin {

constexpr Int_t kChannels = 512;
// Triggers of the calibration pass, and the windows of the two passes, in counts.
constexpr Int_t kCalibrationTriggers = 10000;
constexpr ULong64_t kCalibrationWindow = 1000;
constexpr ULong64_t kMatchingWindow = 5;
// The calibration histogram h1 of trigger-track time differences.
constexpr Int_t kCalibrationBins = 1000;
constexpr Double_t kCalibrationLow = -1000, kCalibrationHigh = 1000;
// hMeanNoise holds this mark for a channel whose projection has fewer than
// kMinNoiseEntries entries (it is not fitted).
constexpr Double_t kDeadChannelMark = -1000;
constexpr Int_t kMinNoiseEntries = 10;

// The telescope's coarse time of a track, in the DUT's clock counts.
constexpr ULong64_t CoarseTrackTime(ULong64_t tkTime) { return tkTime >> 12; }

// The offset-corrected trigger time: timestamps - offset through double,
// truncated toward zero, negative values wrapping modulo 2^64; 2^64 or more, -inf
// and NaN give 0.
inline ULong64_t TriggerTime(ULong64_t timestamps, Double_t offset) {
  Double_t x = static_cast<Double_t>(timestamps) - offset;
  if (!(x < 18446744073709551616.0) || std::isinf(x)) return 0;
  if (x >= 0) return static_cast<ULong64_t>(x);
  Double_t tr = std::trunc(x);
  if (tr > -9223372036854775808.0) return static_cast<ULong64_t>(static_cast<Long64_t>(tr));
  return static_cast<ULong64_t>(std::fmod(tr, 18446744073709551616.0) + 18446744073709551616.0);
}

// Track search: walks the tracks from the cursor `pos` for the trigger at time t.
// Visits tracks up to and including the first one more than `window` after the
// trigger (or to the last track); step(m, c, d) runs for every visited track m
// with its coarse time c and the absolute difference d. A stop moves the cursor to
// the track before the stopping one (never below 0).
//
// `tracks` gives Long64_t Count(), bool Load(m) (false when track m cannot be read)
// and ULong64_t Time() (TkTime of the track loaded last; a failed Load leaves it).
// With `checkRead`, a failed read ends the search and leaves the cursor as it was;
// without, the search goes on with the time Time() still gives. Returns false when
// a read failed.
template <typename Tracks, typename Step>
bool TrackSearch(Tracks& tracks, ULong64_t t, ULong64_t window, Long64_t& pos, bool checkRead, Step step) {
  const Long64_t n = tracks.Count();
  bool stop = false, readFailed = false;
  for (Long64_t m = pos; m < n && !stop; ++m) {
    if (!tracks.Load(m)) {
      readFailed = true;
      if (checkRead) return false;
    }
    const ULong64_t c = CoarseTrackTime(tracks.Time());
    const ULong64_t d = t > c ? t - c : c - t;
    if (c > t && d > window) {
      stop = true;
      pos = m - 1;
    }
    step(m, c, d);
  }
  if (pos < 0) pos = 0;
  return !readFailed;
}

// Whether a track at absolute difference d from its trigger is matched.
constexpr bool Matched(ULong64_t d, ULong64_t window) {
  return static_cast<Double_t>(window) > static_cast<Double_t>(d);
}

}  // namespace beamjoin

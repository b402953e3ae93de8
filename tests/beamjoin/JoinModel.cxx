#include "JoinModel.h"

#include <algorithm>

namespace bjt {

namespace {

const std::string kRule(47, '-');

// One trigger's search, stated by its outcome: the stopping track is the first one
// from the cursor on whose coarse time lies more than w after t; the search visits
// the tracks from the cursor up to and including it (or to the end), unless an
// unreadable track comes first (check on: visits up to it, exclusive, cursor kept).
struct SearchOutcome {
  long long first = 0, end = 0;  // visited tracks [first, end)
  bool hitBadTrack = false;
  long long badRead = -1;  // the unreadable track the search read
  int newCursor = 0;
};

SearchOutcome Search(const ModelInput& in, uint64_t t, uint64_t w, int cursor, bool check) {
  const long long n = static_cast<long long>(in.tkTime.size());
  long long stop = -1;
  for (long long m = cursor; m < n; ++m) {
    const uint64_t c = in.tkTime[m] >> 12;
    if (c > t && c - t > w) {
      stop = m;
      break;
    }
  }
  SearchOutcome o;
  o.first = cursor;
  o.end = stop >= 0 ? stop + 1 : n;
  o.newCursor = stop >= 0 ? static_cast<int>(std::max<long long>(stop - 1, 0)) : cursor;
  if (in.badTrackEnd > in.badTrackBegin) {
    const long long bad = std::max<long long>(in.badTrackBegin, cursor);
    if (bad < o.end && bad < in.badTrackEnd) {
      o.hitBadTrack = true;
      o.badRead = bad;
      if (check) {
        o.end = bad;
        o.newCursor = cursor;
      }
    }
  }
  return o;
}

uint64_t Diff(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

void Progress(std::vector<std::string>& lines, long long k, int cursor) {
  lines.push_back("");
  lines.push_back("processing " + std::to_string(k) + " curr_pos: " + std::to_string(cursor) + " ");
}

}  // namespace

ModelResult ComputeJoin(const ModelInput& in, double dtimeBefore) {
  ModelResult r;
  const long long nTrig = static_cast<long long>(in.timestamps.size());
  auto readable = [&](long long k) { return in.firstBadTrigger < 0 || k < in.firstBadTrigger; };

  // calibration: bins 501 + d/2 for d < 1000, overflow (1001) beyond
  r.h1.assign(1002, 0);
  int cursor = 0;
  for (long long j = 0; j < std::min<long long>(nTrig, 10000) && readable(j); ++j) {
    if (j % 1000 == 0) Progress(r.lines, j, cursor);
    const uint64_t t = in.timestamps[j];
    SearchOutcome o = Search(in, t, 1000, cursor, false);
    r.calibrationHitBadTrack |= o.hitBadTrack;
    for (long long m = o.first; m < o.end; ++m) {
      const uint64_t d = Diff(t, in.tkTime[m] >> 12);
      ++r.h1[d < 1000 ? 501 + d / 2 : 1001];
    }
    cursor = o.newCursor;
  }
  r.maxBin = 1;
  for (int b = 2; b <= 1000; ++b)
    if (r.h1[b] > r.h1[r.maxBin]) r.maxBin = b;
  r.offset = r.maxBin < 1000 ? 2.0 * r.maxBin - 1001 : 0.0;
  r.nothingInWindow = r.h1[r.maxBin] == 0;
  r.lines.push_back(kRule);
  r.lines.push_back("Resetting time offset to " + std::to_string(static_cast<long long>(r.offset)));
  r.lines.push_back("Setting time window to 5 ns ");
  r.lines.push_back(kRule);

  // matching
  const uint64_t offset = static_cast<uint64_t>(static_cast<long long>(r.offset));
  cursor = 0;
  long long found = 0;
  double dtime = dtimeBefore;
  for (long long k = 0; k < nTrig && readable(k); ++k) {
    if (k % 10000 == 0) Progress(r.lines, k, cursor);
    const uint64_t t = in.timestamps[k] - offset;  // modulo 2^64
    SearchOutcome o = Search(in, t, 5, cursor, true);
    if (o.hitBadTrack) {
      ++r.matchingHitsOfBadTrack;
      if (r.firstBadTrackRead < 0) r.firstBadTrackRead = o.badRead;
    }
    ModelEntry e;
    for (long long m = o.first; m < o.end; ++m) {
      const uint64_t d = Diff(t, in.tkTime[m] >> 12);
      if (d < 5) {
        e.tracks.push_back(static_cast<int>(m));
        dtime = static_cast<double>(d);
      }
    }
    e.dtime = dtime;
    cursor = o.newCursor;
    if (!e.tracks.empty()) ++found;
    if (found > 0 && found % 1000 == 0) r.lines.push_back("Found " + std::to_string(found));
    r.entries.push_back(std::move(e));
  }
  return r;
}

long long CalibratedOffset(long long trueOffset) { return 2 * (trueOffset / 2) + 1; }

}  // namespace bjt

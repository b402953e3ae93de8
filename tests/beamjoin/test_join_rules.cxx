// The join's shared rules: the trigger time, the track search, truth.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "JoinRules.h"
#include "RunTruth.h"
#include "Testing.h"

namespace {

// Expected values: the difference taken in double (as the rule says), then the
// integer part wrapped modulo 2^64, worked out by hand.
TEST(JoinRules, TriggerTimeThroughDouble) {
  struct Case {
    ULong64_t ts;
    double offset;
    ULong64_t expected;
  } cases[] = {
      {1000, 301, 699},
      {1000, 300.75, 699},                                   // truncated toward zero
      {300, 301, 18446744073709551615ull},                   // -1 wraps
      {300, 300.5, 0},                                       // -0.5 truncates to 0
      {5, 1e19, 8446744073709551616ull},                     // -1e19 (5 is lost in double) + 2^64
      {0, -18446744073709551616.0, 0},                       // 2^64 or more
      {0, std::numeric_limits<double>::quiet_NaN(), 0},
      {0, std::numeric_limits<double>::infinity(), 0},       // -inf has no integer part
      {18446744073709551615ull, 0, 0},                       // rounds to 2^64 in double
  };
  for (const Case& c : cases)
    EXPECT_EQ(beamjoin::TriggerTime(c.ts, c.offset), c.expected) << c.ts << " - " << c.offset;
}

struct VectorTracks {
  std::vector<ULong64_t> times;
  std::vector<bool> readable;
  Long64_t loaded = -1;
  ULong64_t last = 0;
  Long64_t Count() const { return static_cast<Long64_t>(times.size()); }
  bool Load(Long64_t m) {
    if (!readable.empty() && !readable[m]) return false;
    last = times[m];
    return true;
  }
  ULong64_t Time() const { return last; }
};

// Coarse times 10, 20, 30, 40 (TkTime >> 12); a search for t = 21 with window 5
// visits 10, 20 and 30 (the first more than 5 after), and leaves the cursor on 20.
TEST(JoinRules, TrackSearchVisitsUpToTheFirstTrackBeyondTheWindow) {
  VectorTracks tracks{{10 << 12, 20 << 12, 30 << 12, 40 << 12}, {}};
  Long64_t pos = 0;
  std::vector<ULong64_t> seen, matched;
  EXPECT_TRUE(beamjoin::TrackSearch(tracks, 21, 5, pos, true, [&](Long64_t, ULong64_t c, ULong64_t d) {
    seen.push_back(c);
    if (beamjoin::Matched(d, 5)) matched.push_back(c);
  }));
  EXPECT_EQ(seen, (std::vector<ULong64_t>{10, 20, 30}));
  EXPECT_EQ(matched, (std::vector<ULong64_t>{20}));
  EXPECT_EQ(pos, 1);

  // a window reaching past the last track walks to the end and keeps the cursor
  pos = 2;
  seen.clear();
  beamjoin::TrackSearch(tracks, 35, 100, pos, true, [&](Long64_t, ULong64_t c, ULong64_t) { seen.push_back(c); });
  EXPECT_EQ(seen, (std::vector<ULong64_t>{30, 40}));
  EXPECT_EQ(pos, 2);

  // a stop at the first track never moves the cursor below 0
  pos = 0;
  beamjoin::TrackSearch(tracks, 1, 5, pos, true, [](Long64_t, ULong64_t, ULong64_t) {});
  EXPECT_EQ(pos, 0);
}

TEST(JoinRules, TrackSearchReadFailures) {
  VectorTracks tracks{{10 << 12, 20 << 12, 30 << 12}, {true, false, true}};
  Long64_t pos = 0;
  int visits = 0;
  // checked: the search ends at the failed read, the cursor stays
  EXPECT_FALSE(beamjoin::TrackSearch(tracks, 21, 5, pos, true, [&](Long64_t, ULong64_t, ULong64_t) { ++visits; }));
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(pos, 0);
  // unchecked: the failed track takes the time read before it
  std::vector<ULong64_t> seen;
  EXPECT_FALSE(beamjoin::TrackSearch(tracks, 21, 5, pos, false,
                                     [&](Long64_t, ULong64_t c, ULong64_t) { seen.push_back(c); }));
  EXPECT_EQ(seen, (std::vector<ULong64_t>{10, 10, 30}));
}

TEST(RunTruth, ReadsWhatMkrunWrites) {
  testing_rl::ScratchDir dir("truth");
  const std::string path = dir / "truth.txt";
  std::ofstream(path) << "seed 7\ntriggers 100\noffset 301\ndrift 0\ndead_channels\n";
  beamjoin::RunTruth truth;
  std::string error;
  ASSERT_TRUE(beamjoin::ReadRunTruth(path, truth, error)) << error;
  EXPECT_EQ(truth.Get("triggers"), "100");
  EXPECT_EQ(truth.Get("offset"), "301");
  EXPECT_TRUE(truth.Has("dead_channels"));
  EXPECT_EQ(truth.Get("dead_channels"), "");
  EXPECT_FALSE(truth.Has("jitter"));

  std::ofstream(path) << "seed 7\ndead_channels 3 29 88\n";
  ASSERT_TRUE(beamjoin::ReadRunTruth(path, truth, error)) << error;
  EXPECT_EQ(truth.Get("dead_channels"), "3 29 88");
}

TEST(RunTruth, BadFilesNameTheLine) {
  testing_rl::ScratchDir dir("truth");
  const std::string path = dir / "truth.txt";
  beamjoin::RunTruth truth;
  std::string error;
  EXPECT_FALSE(beamjoin::ReadRunTruth(dir / "missing.txt", truth, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
  std::ofstream(path) << "seed 7\n\n{\"offset\": 3}\n";
  EXPECT_FALSE(beamjoin::ReadRunTruth(path, truth, error));
  EXPECT_NE(error.find("truth.txt:3:"), std::string::npos) << error;
}

}  // namespace

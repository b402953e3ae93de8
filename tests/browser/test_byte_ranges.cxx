// ResolveRanges, on its own: suffix ranges, ends past the end, starts beyond it, overlapping
// ranges merged, and the limit on their number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteRanges.h"

namespace {

std::string Show(const std::vector<ByteRange>& v) {
  std::string s;
  for (auto [a, b] : v) s += (s.empty() ? "" : ",") + std::to_string(a) + "-" + std::to_string(b);
  return s;
}

std::vector<ByteRange> Many(size_t n, ssize_t first, ssize_t last, ssize_t step) {
  std::vector<ByteRange> v;
  for (size_t i = 0; i < n; ++i) v.push_back({first + static_cast<ssize_t>(i) * step, last + static_cast<ssize_t>(i) * step});
  return v;
}

}  // namespace

TEST(ByteRanges, Table) {
  const auto W = RangeAnswer::kWhole, P = RangeAnswer::kPartial, U = RangeAnswer::kUnsatisfiable;
  struct Case {
    const char* what;
    std::vector<ByteRange> in;
    size_t size;
    RangeAnswer answer;
    std::vector<ByteRange> out;  // when partial
  } cases[] = {
      {"no range", {}, 100, W, {}},
      {"first bytes", {{0, 3}}, 100, P, {{0, 3}}},
      {"last 4 bytes", {{-1, 4}}, 100, P, {{96, 99}}},
      {"more last bytes than there are", {{-1, 500}}, 100, P, {{0, 99}}},
      {"the last 0 bytes", {{-1, 0}}, 100, U, {}},
      {"open end", {{98, -1}}, 100, P, {{98, 99}}},
      {"end past the end, clamped", {{95, 500}}, 100, P, {{95, 99}}},
      {"the last byte", {{99, 99}}, 100, P, {{99, 99}}},
      {"start at the end", {{100, 120}}, 100, U, {}},
      {"open range from the end", {{100, -1}}, 100, U, {}},
      {"end before start", {{5, 3}}, 100, U, {}},
      {"one of two beyond the end", {{0, 3}, {100, -1}}, 100, U, {}},
      {"two apart, in the order asked", {{10, 20}, {0, 3}}, 100, P, {{10, 20}, {0, 3}}},
      {"touching ranges stay apart", {{0, 9}, {10, 19}}, 100, P, {{0, 9}, {10, 19}}},
      {"overlapping: merged", {{0, 10}, {30, 40}, {5, 20}}, 100, P, {{0, 20}, {30, 40}}},
      {"a range inside another", {{0, 50}, {10, 20}}, 100, P, {{0, 50}}},
      {"the whole file 100 times", Many(100, 0, -1, 0), 100, P, {{0, 99}}},
      {"the last byte 100 times", Many(100, -1, 1, 0), 100, P, {{99, 99}}},
      {"200 apart: served", Many(200, 0, 0, 2), 1000, P, Many(200, 0, 0, 2)},
      {"201 apart: the whole file instead", Many(201, 0, 0, 2), 1000, W, {}},
      {"301 overlapping, merged to one", Many(301, 0, 10, 1), 1000, P, {{0, 310}}},
      {"an empty file", {{0, -1}}, 0, U, {}},
      {"an empty file's last bytes", {{-1, 5}}, 0, U, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ByteRange> r = c.in;
    EXPECT_EQ(ResolveRanges(r, c.size, 200), c.answer);
    if (c.answer == P) EXPECT_EQ(Show(r), Show(c.out));
    if (c.answer == W) EXPECT_TRUE(r.empty());
    // what a partial answer sends never exceeds the size
    if (c.answer == P) {
      size_t total = 0;
      for (auto [a, b] : r) total += static_cast<size_t>(b - a + 1);
      EXPECT_LE(total, c.size);
    }
  }
}

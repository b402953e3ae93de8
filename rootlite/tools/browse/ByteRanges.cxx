/*
 * Resolves every range to inclusive offsets first, then looks for overlaps in a sorted copy, so
 * the order of the request survives unless something must be merged. The limit is tested last, on
 * what merging leaves.
 */
#include "ByteRanges.h"

#include <algorithm>

RangeAnswer ResolveRanges(std::vector<ByteRange>& ranges, size_t size, size_t maxRanges) {
  if (ranges.empty()) return RangeAnswer::kWhole;
  const auto len = static_cast<ssize_t>(size);
  for (auto& [first, last] : ranges) {
    if (first < 0) {  // the last `last` bytes
      if (last <= 0) return RangeAnswer::kUnsatisfiable;
      // Of 1000 bytes, the last 300 are [700, 999]; a suffix of 5000 stops at 0 and gives them
      // all.
      first = std::max<ssize_t>(0, len - last);
      last = len - 1;
    } else if (last < 0 || last >= len) {
      last = len - 1;
    }
    // Also catches every range when size is 0.
    if (first >= len || first > last) return RangeAnswer::kUnsatisfiable;
  }
  std::vector<ByteRange> sorted = ranges;
  std::sort(sorted.begin(), sorted.end());
  bool overlap = false;
  for (size_t i = 1; i < sorted.size() && !overlap; ++i) overlap = sorted[i].first <= sorted[i - 1].second;
  if (overlap) {
    // merged in the order of their starts; ranges that only touch stay apart
    std::vector<ByteRange> merged;
    for (const auto& r : sorted) {
      if (!merged.empty() && r.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, r.second);
      else
        merged.push_back(r);
    }
    ranges = std::move(merged);
  }
  if (ranges.size() > maxRanges) {
    ranges.clear();
    return RangeAnswer::kWhole;
  }
  return RangeAnswer::kPartial;
}

// ResolveRanges: the byte ranges of an HTTP request (Range: bytes=...) resolved against the size
// of what is served, as a server answers them.
#ifndef ROOTLITE_TOOLS_BYTERANGES_H
#define ROOTLITE_TOOLS_BYTERANGES_H

#include <sys/types.h>

#include <cstddef>
#include <utility>
#include <vector>

// One range as parsed: [first, last], -1 where the request leaves it out ("500-" has no last;
// "-500", the last 500 bytes, no first and last = 500).
using ByteRange = std::pair<ssize_t, ssize_t>;

enum class RangeAnswer {
  kWhole,          // 200 with everything: no ranges, or more than the limit even after merging
  kPartial,        // 206 with the ranges, resolved, overlapping ones merged
  kUnsatisfiable,  // 416: a range starts at or past the end, or ends before it starts
};

// Resolves `ranges` in place against `size` bytes: suffix ranges become the last bytes, ends past
// the end are clamped, and ranges that overlap are merged into one (in the order of their
// starts), so that what is sent never exceeds the size; more than maxRanges after that, and the
// ranges are ignored (as nginx's max_ranges).
RangeAnswer ResolveRanges(std::vector<ByteRange>& ranges, size_t size, size_t maxRanges);

#endif

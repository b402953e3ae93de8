// hadd TARGET SOURCES...: one file holding the sum of the sources: trees chained
// entry by entry, histograms added, directories merged, other objects from the
// first source that has them.
#pragma once

#include <ostream>

namespace rootlite {

// The command line as ROOT's hadd takes it; output and diagnostics to out and err.
// Returns the exit status: 0, 1 after a failure (the target is left as it was), 2
// for a bad command line.
int RunHadd(int argc, char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace rootlite

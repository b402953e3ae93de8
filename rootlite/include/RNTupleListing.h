// rootlite::ListRNTuple: the listing of an RNTuple that `rootls -t` prints: its name, entries
// and fields (names and types, sub-fields indented).
#ifndef ROOTLITE_RNTUPLELISTING_H
#define ROOTLITE_RNTUPLELISTING_H

#include <iosfwd>
#include <string>

class TDirectory;
class TKey;

namespace rootlite {

// Whether `key` holds an RNTuple anchor.
bool IsRNTupleKey(const TKey* key);
// Lists the RNTuple of `key` (in `dir`) on `out`, each line after `indent`. A field that cannot
// be read is marked so; that, and an RNTuple that cannot be read at all, is reported with one
// diagnostic (Error) naming it, and the result is false.
bool ListRNTuple(TKey* key, TDirectory* dir, const std::string& indent, std::ostream& out);

}  // namespace rootlite

#endif

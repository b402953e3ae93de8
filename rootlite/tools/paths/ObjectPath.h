// The FILE[:PATH] arguments of rootls and rootcp, as ROOT's tools read them: PATH names objects
// and directories in the file, each level a shell pattern (* ? [...]) or name;cycle.
#ifndef ROOTLITE_TOOLS_OBJECTPATH_H
#define ROOTLITE_TOOLS_OBJECTPATH_H

#include <string>
#include <utility>
#include <vector>

class TKey;

namespace rootlite {

// FILE[:PATH]: the file is what precedes the first ':', unless the whole argument names a file.
std::pair<std::string, std::string> SplitSource(const std::string& arg);
// The levels of PATH ("a//b/" gives a, b; a leading '/' is the top directory).
std::vector<std::string> PathLevels(const std::string& path);
// Whether a key matches a level: a shell pattern on its name, or name;cycle.
bool MatchesLevel(const TKey* key, const std::string& level);

}  // namespace rootlite

#endif

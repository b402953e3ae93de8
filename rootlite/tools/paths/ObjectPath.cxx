/*
 * Splits a FILE[:PATH] argument, cuts the path into levels and tests a key against one level, so
 * that a caller can descend directory by directory.
 */
#include "ObjectPath.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>

#include "TKey.h"

namespace rootlite {

std::pair<std::string, std::string> SplitSource(const std::string& arg) {
  auto colon = arg.find(':');
  struct stat st;
  if (colon == std::string::npos || ::stat(arg.c_str(), &st) == 0) return {arg, ""};
  return {arg.substr(0, colon), arg.substr(colon + 1)};
}

std::vector<std::string> PathLevels(const std::string& path) {
  std::vector<std::string> levels;
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) levels.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return levels;
}

bool MatchesLevel(const TKey* k, const std::string& level) {
  auto semi = level.rfind(';');
  // Only digits after the last ';' make a cycle: "h*;3" needs a name matching h* and cycle 3,
  // while "h;*" is matched whole against the name.
  if (semi != std::string::npos && semi + 1 < level.size() &&
      level.find_first_not_of("0123456789", semi + 1) == std::string::npos)
    return fnmatch(level.substr(0, semi).c_str(), k->GetName(), 0) == 0 &&
           k->GetCycle() == std::atoi(level.c_str() + semi + 1);
  return fnmatch(level.c_str(), k->GetName(), 0) == 0;
}

}  // namespace rootlite

// rootlite::RJsonDump: the JSON description of a file's contents that `rootls --json`
// prints (docs/json-dump.md): every directory, tree (branches and entry values) and
// histogram, and the simple members of objects of other classes, decoded with the
// file's own class descriptions. Meant for comparing what two readers see.
//
//   rootlite::RJsonDump dump;
//   dump.AddDirectory(file);
//   dump.Write(std::cout);
#ifndef ROOTLITE_RJSONDUMP_H
#define ROOTLITE_RJSONDUMP_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "RtypesCore.h"

class TDirectory;
class TDirectoryFile;
class TKey;

namespace rootlite {

struct JsonDumpOptions {
  Long64_t entries = -1;  // tree values of the first N entries only (-1: all)
};

class RJsonDump {
 public:
  explicit RJsonDump(const JsonDumpOptions& options = {});
  RJsonDump(const RJsonDump&) = delete;
  RJsonDump& operator=(const RJsonDump&) = delete;
  ~RJsonDump();

  // Appends the objects of `dir` and of every directory below it, in key order.
  // Returns false if something could not be read (see Errors()).
  bool AddDirectory(TDirectoryFile* dir);
  // Appends the object of `key` of `dir` (a directory with everything below it);
  // `path` is its path in the file ("dir/name").
  bool AddKey(TKey* key, TDirectory* dir, const std::string& path);
  // Records a problem found elsewhere (a diagnostic); bytes that are not UTF-8 are
  // taken one by one.
  void AddError(const std::string& message);
  // What could not be read, in order.
  const std::vector<std::string>& Errors() const;
  // Writes the document: {"objects": [...], "errors": [...]} ("errors" only when there are any).
  void Write(std::ostream& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace rootlite

#endif

// Interpretation of the objects of TBranchElements that this library handles
// in memory: std::vector of a numeric type and std::string.
#ifndef ROOTLITE_TREE_COLLECTIONS_H
#define ROOTLITE_TREE_COLLECTIONS_H

#include <memory>
#include <string>

#include "bytes/Buffer.h"

namespace rootlite {

class CollectionHandler {
 public:
  virtual ~CollectionHandler() = default;
  virtual const std::string& ClassName() const = 0;
  virtual void* New() const = 0;
  virtual void Delete(void* obj) const = 0;
  virtual void Clear(void* obj) const = 0;
  // Reads one entry (as a top-level branch stores it) into obj.
  virtual void Read(RBuffer& b, void* obj) const = 0;
  // Reads one element of a collection member, which has no header of its own.
  virtual void ReadElement(RBuffer& b, void* obj) const = 0;
  // sizeof the object, the stride of an array of them.
  virtual size_t Size() const = 0;
  virtual void Write(WBuffer& b, const void* obj) const = 0;
};

// Handler for `className` ("vector<double>", "vector<int>", "string", ...), or
// null when this library keeps such objects as bytes.
std::shared_ptr<CollectionHandler> MakeCollectionHandler(const std::string& className);

// Canonical spelling: no blanks except between words and before a closing '>'
// of a nested template ("vector<vector<double> >"), typedefs resolved.
std::string NormalizeClassName(const std::string& name);

}  // namespace rootlite

#endif

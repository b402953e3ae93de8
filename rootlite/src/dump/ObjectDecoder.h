// Values of any class, decoded from the file's own class descriptions into the
// JSON of `rootls --json` (see docs/json-dump.md): an object is a JSON object of
// its members by name, with the members of its base classes merged in; embedded
// and pointed-to objects nest; arrays and STL containers are lists, maps lists
// of [key, value]; a null pointer is null.
#ifndef ROOTLITE_DUMP_OBJECTDECODER_H
#define ROOTLITE_DUMP_OBJECTDECODER_H

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bytes/Buffer.h"

namespace rootlite {
struct StreamerElement;
struct StreamerInfo;
}  // namespace rootlite

namespace rootlite::dump {

struct TypeNode;

class ObjectDecoder {
 public:
  using json = nlohmann::ordered_json;

  // Strict decoding (tree values) throws FormatError for anything it cannot
  // decode exactly: a class without a description, a member kind it does not
  // know, an object that does not fill its byte count. Otherwise (the simple
  // fields of objects in directories) such parts are skipped by their byte count.
  // `infos` are the file's class descriptions (null: only the built-in ones).
  explicit ObjectDecoder(const std::vector<StreamerInfo>* infos, bool strict = true) : infos_(infos), strict_(strict) {}

  // An object of class `cls` starting with its version header.
  json Object(RBuffer& b, const std::string& cls, int depth = 0);
  // The same, its members added to `out`; on an error `out` keeps what was read.
  void ObjectInto(RBuffer& b, const std::string& cls, json& out, int depth = 0);
  // One value of member `e` (a base class: its members as an object); `owner`
  // holds the members read before it, which give the lengths of `T* x; //[n]` arrays.
  json Member(RBuffer& b, const StreamerElement& e, const json& owner, int depth = 0);
  // A value of type `type` as a branch of that class holds it: containers and
  // objects with their headers, strings and numbers bare.
  json Value(RBuffer& b, const std::string& type);

  // A value of type `t` inside a container (nested containers and strings without a header).
  json Element(RBuffer& b, const TypeNode& t) { return Inner(b, t, 0); }

  // The member of type `typeName` (an STL collection or std::string) of `n` objects, as a split
  // collection's member branch holds it: one byte count and version for all of them, and for a
  // member-wise collection one version of its value class, then each object's collection
  // (its count and its body).
  json CollectionColumn(RBuffer& b, const std::string& typeName, long long n);

  // The description of class `cls`: the version with that checksum or number, else any.
  const StreamerInfo* Find(const std::string& cls, int version = -1, uint32_t checksum = 0);

  // With `on`, each object read through a pointer carries its class under "_typename"
  // (for callers that pick members by class, such as a histogram's list of functions).
  void TagClasses(bool on) { tagClasses_ = on; }

  // Forgets the objects read (pointers may refer back to them within one record).
  void Reset() {
    seen_.clear();
    copied_ = 0;
  }

 private:
  void TObjectPart(RBuffer& b, json& out);
  void SymMatrix(RBuffer& b, const std::string& cls, bool single, json& out);
  void Members(RBuffer& b, const StreamerInfo& info, json& out, int depth);
  void BaseInto(RBuffer& b, const StreamerElement& e, json& out, int depth);
  json Scalar(RBuffer& b, const StreamerElement& e, int code);
  json FixedArray(RBuffer& b, const StreamerElement& e, int depth, bool objects);
  json Pointer(RBuffer& b, int depth);
  json Stl(RBuffer& b, const StreamerElement& e, int depth);
  json Container(RBuffer& b, const TypeNode& t, int depth);
  json Body(RBuffer& b, const TypeNode& t, bool memberwise, int version, uint32_t checksum, int depth);
  json Inner(RBuffer& b, const TypeNode& t, int depth);
  json Memberwise(RBuffer& b, const std::string& cls, int32_t n, int version, uint32_t checksum, int depth);
  json Loop(RBuffer& b, const StreamerElement& e, const json& owner, int depth);
  json Collection(RBuffer& b, const std::string& cls, int depth);
  json Clones(RBuffer& b, int depth);
  long long CountOf(const json& owner, const StreamerElement& e);
  void Ends(RBuffer& b, const VersionHeader& h, const std::string& what);

  const std::vector<StreamerInfo>* infos_;
  bool strict_;
  bool tagClasses_ = false;
  std::map<uint32_t, std::pair<json, size_t>> seen_;  // objects read through pointers (and their bytes), by map offset
  size_t copied_ = 0;                                 // bytes of objects repeated by references
};

}  // namespace rootlite::dump

#endif

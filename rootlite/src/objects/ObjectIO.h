// Creating objects by class name, and streaming object pointers.
//
// An object pointer in a record is one of: 0 (null); a reference to an object
// already read from this record (its map offset); or a byte count, a class
// tag (a new class name, or a reference to one seen before) and the object.
// Map offsets are record positions plus 2; the record's top object is 1.
#ifndef ROOTLITE_OBJECTS_OBJECTIO_H
#define ROOTLITE_OBJECTS_OBJECTIO_H

#include <string>
#include <vector>

#include "TObject.h"
#include "bytes/Buffer.h"

namespace rootlite {

using Creator = TObject* (*)();

// Registers a class that can be read from files. Called from static initialisers.
void RegisterClass(const char* name, Creator create);
// Both load the module that models a class not registered yet (autoloading, as
// ROOT's class map; a program linked with --as-needed may not hold that module).
TObject* CreateObject(const std::string& className);
bool IsRegisteredClass(const std::string& className);
// The module ("hist", "tree", ...) whose library models the class, or null when the
// library models no class of that name.
const char* ClassModule(const std::string& className);
// Loads the module modelling `className` unless done before; false when there is none or
// it cannot be loaded.
bool AutoloadClass(const std::string& className);
// Why the class's module could not be loaded ("librootlite-tree.so.1: cannot open ..."),
// empty when it was or the class has none: for the caller's diagnostic.
std::string AutoloadFailure(const std::string& className);

template <typename T>
struct ClassRegistrar {
  explicit ClassRegistrar(const char* name) {
    RegisterClass(name, []() -> TObject* { return new T(); });
  }
};

// Maximum nesting of objects inside one record.
constexpr int kMaxObjectDepth = 64;

struct ReadObjectResult {
  TObject* object = nullptr;  // null for a null pointer, an unknown class, or a skipped object
  bool isNew = false;         // true when the caller now owns `object`
  std::string className;      // class named in the record (empty for null and references)
  size_t bodyStart = 0;       // unknown class: where its streamed body lies in the record
  size_t bodyEnd = 0;
};

// Reads one object pointer. Objects of classes that are not registered are
// skipped using their byte count (object stays null, className is set).
ReadObjectResult ReadObjectAny(RBuffer& b);

// The head of an object pointer, for callers that stream the object themselves.
struct PointerHead {
  enum Kind { kNull, kReference, kObject } kind = kNull;
  uint32_t reference = 0;  // kReference: the map offset referred to
  std::string className;   // kObject
  size_t start = 0;        // position of the byte count
  size_t end = 0;          // kObject: first position after the object
  uint32_t mapKey() const { return static_cast<uint32_t>(start + kMapOffset); }
};
PointerHead ReadPointerHead(RBuffer& b);

// Marks `obj` as the record's top object (map offset 1) before streaming it.
void MapTopObject(RBuffer& b, TObject* obj);
void MapTopObject(WBuffer& b, const TObject* obj);

// Writes an object pointer: null, a reference to an object already written in
// this record, or the class tag and the object.
void WriteObjectAny(WBuffer& b, const TObject* obj);
// Same with an explicit class name for a non-TObject payload written by `body`.
void WriteClassTag(WBuffer& b, const std::string& className);

// An object of a class this library cannot read, kept in a list with its bytes
// (for display). It is not written back: lists leave it out when streamed.
class TUnknownObject : public TObject {
  RL_CLASS_DECL(TUnknownObject)
 public:
  TUnknownObject(std::string cls, const uint8_t* body, size_t n) : fClass(std::move(cls)), fBody(body, body + n) {}
  const std::string& StoredClassName() const { return fClass; }
  const std::vector<uint8_t>& Body() const { return fBody; }
  const char* GetName() const override { return fClass.c_str(); }

 private:
  std::string fClass;
  std::vector<uint8_t> fBody;
};

// TObject::Write goes through the directory layer, which registers itself here.
using WriteHook = Int_t (*)(const TObject* obj, const char* name, Int_t option, Int_t bufsize);
void SetWriteHook(WriteHook hook);
WriteHook GetWriteHook();
// Called by ~TObject for objects with kMustCleanup set (gROOT installs its RecursiveRemove).
void SetObjectDeletedHook(void (*hook)(TObject* obj));

}  // namespace rootlite

#endif

// Class descriptions of the StreamerInfo record.
//
// Every file lists, in the record at the header's fSeekInfo, a TList of
// TStreamerInfo objects: per class and class version, its members in
// streaming order with their type codes. Readers use them for classes they
// do not hard-code (members of split objects, version-0 checksums); writers
// must list every class they write, with its bases and embedded members.
#ifndef ROOTLITE_OBJECTS_STREAMERINFO_H
#define ROOTLITE_OBJECTS_STREAMERINFO_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bytes/Buffer.h"

namespace rootlite {

// Type codes of TStreamerElement::fType.
enum EStreamerType : int32_t {
  kBase = 0,
  kChar = 1,
  kShort = 2,
  kInt = 3,
  kLong = 4,
  kFloat = 5,
  kCounter = 6,
  kCharStar = 7,
  kDouble = 8,
  kDouble32 = 9,
  kLegacyChar = 10,
  kUChar = 11,
  kUShort = 12,
  kUInt = 13,
  kULong = 14,
  kBits = 15,
  kLong64 = 16,
  kULong64 = 17,
  kBool = 18,
  kFloat16 = 19,
  kOffsetL = 20,
  kOffsetP = 40,
  kObject = 61,
  kAny = 62,
  kObjectp = 63,
  kObjectP = 64,
  kTString = 65,
  kTObject = 66,
  kTNamed = 67,
  kAnyp = 68,
  kAnyP = 69,
  kAnyPnoVT = 70,
  kSTLp = 71,
  kSTL = 300,
  kSTLstring = 365,
  kStreamer = 500,
  kStreamLoop = 501,
};

// STL container codes of TStreamerSTL::fSTLtype.
enum ESTLType : int32_t {
  kSTLvector = 1,
  kSTLlist = 2,
  kSTLdeque = 3,
  kSTLmap = 4,
  kSTLmultimap = 5,
  kSTLset = 6,
  kSTLmultiset = 7,
  kSTLbitset = 8,
  kSTLforwardlist = 9,
  kSTLunorderedset = 10,
  kSTLunorderedmultiset = 11,
  kSTLunorderedmap = 12,
  kSTLunorderedmultimap = 13,
};

enum class ElementKind {
  kBase,               // TStreamerBase
  kBasicType,          // TStreamerBasicType
  kBasicPointer,       // TStreamerBasicPointer: T* x; //[n]
  kLoop,               // TStreamerLoop: T* x; //[n] of objects
  kObject,             // TStreamerObject
  kObjectAny,          // TStreamerObjectAny
  kObjectPointer,      // TStreamerObjectPointer
  kObjectAnyPointer,   // TStreamerObjectAnyPointer
  kString,             // TStreamerString (TString)
  kSTL,                // TStreamerSTL
  kSTLstring,          // TStreamerSTLstring (std::string)
  kArtificial,         // TStreamerArtificial (read rules)
};

struct StreamerElement {
  ElementKind kind = ElementKind::kBasicType;
  std::string name;
  std::string title;  // the member's comment
  int32_t type = 0;
  int32_t size = 0;
  int32_t arrayLength = 0;
  int32_t arrayDim = 0;
  int32_t maxIndex[5] = {0, 0, 0, 0, 0};
  std::string typeName;
  int32_t baseVersion = 0;      // kBase
  uint32_t baseCheckSum = 0;    // kBase, element version >= 3 of TStreamerBase (read only)
  int32_t countVersion = 0;     // kBasicPointer, kLoop
  std::string countName;        // kBasicPointer, kLoop
  std::string countClass;       // kBasicPointer, kLoop
  int32_t stlType = 0;          // kSTL
  int32_t ctype = 0;            // kSTL
  int16_t elementVersion = 4;   // TStreamerElement version as read
  int16_t subVersion = 2;       // version of the subclass part as read
  uint32_t bits = 0x03000000;   // TObject bits of the element (kHasRange)
  double xmin = 0, xmax = 0, factor = 0;  // Double32_t/Float16_t packing stored by version 3 elements
};

// TStreamerElement bit: the comment's range spec applies (Double32_t, Float16_t).
constexpr uint32_t kHasRange = 1u << 6;

struct StreamerInfo {
  std::string name;
  std::string title;
  uint32_t checksum = 0;
  int32_t classVersion = 0;
  std::vector<StreamerElement> elements;
};

// Parses the payload of the StreamerInfo record (a TList of TStreamerInfo, and
// possibly a list of rules, which is skipped). `b` is positioned at the list.
std::vector<StreamerInfo> ReadStreamerInfoList(RBuffer& b);

// Writes the payload of a StreamerInfo record for `infos`, in order.
void WriteStreamerInfoList(WBuffer& b, const std::vector<const StreamerInfo*>& infos);

// The classes this library writes, with ROOT 5.34's layouts, versions and
// checksums. Null when the class is not one of them.
const StreamerInfo* BuiltinStreamerInfo(const std::string& className);
std::vector<std::string> BuiltinStreamerInfoNames();

// The descriptions to write for a file: the built-in ones of `names` and of
// every class they need (bases, embedded members), then every description in
// `extra` (copied from other files: classes of cloned branches, objects copied
// as stored) with the classes they need. Each class version once, dependencies first.
using ExtraInfos = std::map<std::pair<std::string, int>, StreamerInfo>;
std::vector<const StreamerInfo*> StreamerInfoClosure(const std::vector<std::string>& names,
                                                     const ExtraInfos& extra = {});

// ROOT's class checksum computed from a description (the variant used since
// 5.34/23). `baseSums` gives the checksum of each base class.
uint32_t ComputeCheckSum(const StreamerInfo& info, const std::map<std::string, uint32_t>& baseSums);

}  // namespace rootlite

#endif

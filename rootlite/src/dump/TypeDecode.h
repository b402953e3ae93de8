// Decoding of branch entry bytes into JSON values, from the types that the
// file declares (leaf types, container class names, member type codes).
#ifndef ROOTLITE_DUMP_TYPEDECODE_H
#define ROOTLITE_DUMP_TYPEDECODE_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bytes/Buffer.h"

namespace rootlite::dump {

// A C++ type as a tree: basic types, strings, STL containers, classes, pointers.
struct TypeNode {
  enum Kind { kBasic, kString, kTString, kSequence, kMap, kPair, kBitset, kObject, kPointer, kUnknown } kind = kUnknown;
  int code = 0;  // streamer type code for kBasic (kInt, kDouble, ...)
  std::string name;
  std::vector<TypeNode> args;
};

TypeNode ParseType(const std::string& name);

// JSON for numbers as the dump format wants them: 64-bit integers as strings,
// NaN and infinities as strings, floats widened exactly to double.
nlohmann::ordered_json Number(double v);
// A string's bytes as JSON text: kept when they are UTF-8, else taken byte by byte (Latin-1).
std::string Text(std::string_view bytes);
nlohmann::ordered_json Basic(RBuffer& b, int code);
// Size on disk of a basic streamer type code (0 if not basic).
size_t BasicSize(int code);

}  // namespace rootlite::dump

#endif

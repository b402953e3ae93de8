/*
 * Turns C++ type names into TypeNode trees and reads basic values from a buffer as JSON. ParseType
 * calls itself on the pointee or the template arguments, and an unknown part makes the whole type
 * unknown. Basic reads one number by its type code, passing floating values through Number. Text
 * makes raw bytes fit for a JSON string.
 */
#include "TypeDecode.h"

#include <cmath>
#include <map>

#include "objects/StreamerInfo.h"

namespace rootlite::dump {

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, e - a + 1);
}

int BasicCode(const std::string& n) {
  static const std::map<std::string, int> m = {
      {"char", kChar},           {"Char_t", kChar},          {"signed char", kChar},
      {"unsigned char", kUChar}, {"UChar_t", kUChar},        {"short", kShort},
      {"Short_t", kShort},       {"unsigned short", kUShort}, {"UShort_t", kUShort},
      {"int", kInt},             {"Int_t", kInt},            {"unsigned int", kUInt},
      {"UInt_t", kUInt},         {"unsigned", kUInt},        {"long", kLong},
      {"Long_t", kLong},         {"unsigned long", kULong},  {"ULong_t", kULong},
      {"long long", kLong64},    {"Long64_t", kLong64},      {"unsigned long long", kULong64},
      {"ULong64_t", kULong64},   {"float", kFloat},          {"Float_t", kFloat},
      {"double", kDouble},       {"Double_t", kDouble},      {"bool", kBool},
      {"Bool_t", kBool},         {"Double32_t", kDouble32},  {"Float16_t", kFloat16},
  };
  // 0 stands for "not a basic type", which ParseType tests for before trying templates and
  // classes.
  auto it = m.find(n);
  return it == m.end() ? 0 : it->second;
}

// Splits "a,b<c,d>" at top-level commas.
std::vector<std::string> SplitArgs(const std::string& s) {
  std::vector<std::string> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') ++depth;
    if (s[i] == '>') --depth;
    // Only commas outside angle brackets split: "int,map<int,float>" gives "int" and
    // "map<int,float>", since depth is 1 at the second comma.
    if (s[i] == ',' && depth == 0) {
      out.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trim(s.substr(start)));
  return out;
}

}  // namespace

TypeNode ParseType(const std::string& raw) {
  TypeNode t;
  std::string n = Trim(raw);
  if (n.rfind("const ", 0) == 0) n = Trim(n.substr(6));
  if (n.rfind("std::", 0) == 0) n = n.substr(5);
  t.name = n;
  // Tested before the template split, so "vector<int>*" is a pointer to a vector, while
  // "vector<int*>" ends in '>' and goes on as a container.
  if (!n.empty() && n.back() == '*') {
    t.kind = TypeNode::kPointer;
    t.args.push_back(ParseType(n.substr(0, n.size() - 1)));
    if (t.args[0].kind == TypeNode::kUnknown) t.kind = TypeNode::kUnknown;
    return t;
  }
  // Must come before the template split, which would take "basic_string<char>" for a class.
  if (n == "string" || n == "basic_string<char>") {
    t.kind = TypeNode::kString;
    return t;
  }
  if (n == "TString") {
    t.kind = TypeNode::kTString;
    return t;
  }
  if (int c = BasicCode(n)) {
    t.kind = TypeNode::kBasic;
    t.code = c;
    return t;
  }
  auto lt = n.find('<');
  // The last '>' pairs with the first '<', so nested templates stay whole inside the argument
  // text.
  auto gt = n.rfind('>');
  if (lt == std::string::npos || gt == std::string::npos || gt < lt) {
    // a class, described in the file
    if (!n.empty() && n.find_first_of("<>,()[]&") == std::string::npos) t.kind = TypeNode::kObject;
    return t;
  }
  std::string tmpl = Trim(n.substr(0, lt));
  std::vector<std::string> args = SplitArgs(n.substr(lt + 1, gt - lt - 1));
  static const std::vector<std::string> seqs = {"vector", "list", "deque", "set", "multiset", "unordered_set",
                                                "unordered_multiset", "forward_list"};
  static const std::vector<std::string> maps = {"map", "multimap", "unordered_map", "unordered_multimap"};
  // Only the first argument counts; a comparator or allocator after it is dropped.
  if (std::find(seqs.begin(), seqs.end(), tmpl) != seqs.end() && !args.empty()) {
    t.kind = TypeNode::kSequence;
    t.args.push_back(ParseType(args[0]));
  } else if (std::find(maps.begin(), maps.end(), tmpl) != maps.end() && args.size() >= 2) {
    t.kind = TypeNode::kMap;
    t.args.push_back(ParseType(args[0]));
    t.args.push_back(ParseType(args[1]));
  } else if (tmpl == "pair" && args.size() == 2) {
    t.kind = TypeNode::kPair;
    t.args.push_back(ParseType(args[0]));
    t.args.push_back(ParseType(args[1]));
  } else if (tmpl == "bitset" && args.size() == 1) {
    t.kind = TypeNode::kBitset;
    return t;
  } else {
    t.kind = TypeNode::kObject;  // a class template instance, described in the file
    return t;
  }
  // One undecodable argument spoils the container, as its elements could not be read.
  for (auto& a : t.args)
    if (a.kind == TypeNode::kUnknown) t.kind = TypeNode::kUnknown;
  return t;
}

// Returns bytes that pass the UTF-8 length and continuation checks unchanged; otherwise reads
// every byte as Latin-1 and re-encodes it.
std::string Text(std::string_view b) {
  auto valid = [&]() {
    for (size_t i = 0; i < b.size();) {
      unsigned char c = static_cast<unsigned char>(b[i]);
      // The lead byte gives the sequence length, e.g. 0xE2 >> 4 is 14, so 3 bytes; 0 marks a byte
      // that cannot start one.
      size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      if (!n || i + n > b.size()) return false;
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(b[i + k]) >> 6) != 2) return false;
      i += n;
    }
    return true;
  };
  if (valid()) return std::string(b);
  std::string out;
  for (unsigned char c : b) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two-byte UTF-8: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// JSON has no literals for NaN and infinity, so they become strings.
nlohmann::ordered_json Number(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

// Bytes that Basic consumes for the same code, so the two switches must agree; 0 for a code Basic
// rejects.
size_t BasicSize(int code) {
  switch (code) {
    case kChar: case kUChar: case kBool: case kLegacyChar: return 1;
    case kShort: case kUShort: return 2;
    case kInt: case kUInt: case kFloat: case kCounter: case kBits: case kDouble32: case kFloat16: return 4;
    case kLong: case kULong: case kDouble: case kLong64: case kULong64: return 8;
    default: return 0;
  }
}

nlohmann::ordered_json Basic(RBuffer& b, int code) {
  switch (code) {
    case kChar: case kLegacyChar: return b.ReadI8();
    case kUChar: return b.ReadU8();
    case kBool: return b.ReadU8() ? 1 : 0;
    case kShort: return b.ReadI16();
    case kUShort: return b.ReadU16();
    case kInt: case kCounter: return b.ReadI32();
    case kUInt: case kBits: return b.ReadU32();
    // 64-bit integers go out as decimal strings, since JSON readers that use doubles lose
    // exactness above 2^53.
    case kLong: case kLong64: return std::to_string(b.ReadI64());
    case kULong: case kULong64: return std::to_string(b.ReadU64());
    // Double32 and Float16 values are read here as plain 4-byte floats, matching the 4 in
    // BasicSize.
    case kFloat: case kDouble32: case kFloat16: return Number(static_cast<double>(b.ReadF32()));
    case kDouble: return Number(b.ReadF64());
    default: ThrowFormat("type code %d cannot be shown", code);
  }
}

}  // namespace rootlite::dump

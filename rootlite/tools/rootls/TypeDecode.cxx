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
    if (s[i] == ',' && depth == 0) {
      out.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trim(s.substr(start)));
  return out;
}

// Inner elements carry no header of their own.
nlohmann::ordered_json DecodeInner(RBuffer& b, const TypeNode& t, int depth);

nlohmann::ordered_json DecodeBody(RBuffer& b, const TypeNode& t, bool memberwise, int depth) {
  if (depth > 32) ThrowFormat("containers nested too deeply");
  int32_t n = b.ReadI32();
  if (n < 0 || static_cast<size_t>(n) > b.remaining()) ThrowFormat("container declares %d elements", n);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  if (t.kind == TypeNode::kMap) {
    if (memberwise) {
      // keys column, then values column
      std::vector<nlohmann::ordered_json> keys, vals;
      auto column = [&](const TypeNode& c, std::vector<nlohmann::ordered_json>& dst) {
        if (c.kind == TypeNode::kBasic || c.kind == TypeNode::kTString) {
          for (int32_t i = 0; i < n; ++i) dst.push_back(DecodeInner(b, c, depth + 1));
        } else {
          auto h = b.ReadVersion("collection column");
          for (int32_t i = 0; i < n; ++i) dst.push_back(DecodeInner(b, c, depth + 1));
          b.CheckByteCount(h, "collection column");
        }
      };
      column(t.args[0], keys);
      column(t.args[1], vals);
      for (int32_t i = 0; i < n; ++i) out.push_back(nlohmann::ordered_json::array({keys[i], vals[i]}));
    } else {
      for (int32_t i = 0; i < n; ++i) {
        auto k = DecodeInner(b, t.args[0], depth + 1);
        auto v = DecodeInner(b, t.args[1], depth + 1);
        out.push_back(nlohmann::ordered_json::array({k, v}));
      }
    }
    return out;
  }
  for (int32_t i = 0; i < n; ++i) out.push_back(DecodeInner(b, t.args[0], depth + 1));
  return out;
}

nlohmann::ordered_json DecodeInner(RBuffer& b, const TypeNode& t, int depth) {
  switch (t.kind) {
    case TypeNode::kBasic:
      return Basic(b, t.code);
    case TypeNode::kString:
    case TypeNode::kTString: {
      return Text(b.ReadTStringView());
    }
    case TypeNode::kSequence:
    case TypeNode::kMap:
      return DecodeBody(b, t, false, depth);
    case TypeNode::kPair: {
      auto k = DecodeInner(b, t.args[0], depth + 1);
      auto v = DecodeInner(b, t.args[1], depth + 1);
      return nlohmann::ordered_json::array({k, v});
    }
    default:
      ThrowFormat("values of type %s cannot be shown", t.name.c_str());
  }
}

}  // namespace

TypeNode ParseType(const std::string& raw) {
  TypeNode t;
  std::string n = Trim(raw);
  if (n.rfind("const ", 0) == 0) n = Trim(n.substr(6));
  if (n.rfind("std::", 0) == 0) n = n.substr(5);
  t.name = n;
  if (n == "string") {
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
  auto gt = n.rfind('>');
  if (lt == std::string::npos || gt == std::string::npos || gt < lt) return t;
  std::string tmpl = Trim(n.substr(0, lt));
  std::vector<std::string> args = SplitArgs(n.substr(lt + 1, gt - lt - 1));
  static const std::vector<std::string> seqs = {"vector", "list", "deque", "set", "multiset", "unordered_set",
                                                "unordered_multiset", "forward_list"};
  static const std::vector<std::string> maps = {"map", "multimap", "unordered_map", "unordered_multimap"};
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
  }
  for (auto& a : t.args)
    if (a.kind == TypeNode::kUnknown) t.kind = TypeNode::kUnknown;
  return t;
}

std::string Text(std::string_view b) {
  auto valid = [&]() {
    for (size_t i = 0; i < b.size();) {
      unsigned char c = static_cast<unsigned char>(b[i]);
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
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

nlohmann::ordered_json Number(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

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
    case kLong: case kLong64: return std::to_string(b.ReadI64());
    case kULong: case kULong64: return std::to_string(b.ReadU64());
    case kFloat: case kDouble32: case kFloat16: return Number(static_cast<double>(b.ReadF32()));
    case kDouble: return Number(b.ReadF64());
    default: ThrowFormat("type code %d cannot be shown", code);
  }
}

nlohmann::ordered_json DecodeTop(RBuffer& b, const TypeNode& t) {
  if (t.kind == TypeNode::kString || t.kind == TypeNode::kTString) return Text(b.ReadTStringView());
  if (t.kind == TypeNode::kBasic) return Basic(b, t.code);
  if (t.kind != TypeNode::kSequence && t.kind != TypeNode::kMap)
    ThrowFormat("values of class %s cannot be shown", t.name.c_str());
  auto h = b.ReadVersion(t.name.c_str());
  bool memberwise = (h.version & kStreamedMemberWise) != 0;
  if (memberwise) {
    int16_t v = b.ReadI16();  // version of the value class
    if (v == 0) b.ReadU32();  // its checksum
  }
  auto out = DecodeBody(b, t, memberwise, 0);
  b.CheckByteCount(h, t.name.c_str());
  return out;
}

nlohmann::ordered_json DecodeElement(RBuffer& b, const TypeNode& t) { return DecodeInner(b, t, 0); }

nlohmann::ordered_json DecodeMember(RBuffer& b, const TypeNode& t) {
  if (t.kind == TypeNode::kString) {
    auto h = b.ReadVersion("string");
    auto s = Text(b.ReadTStringView());
    b.CheckByteCount(h, "string");
    return s;
  }
  return DecodeTop(b, t);
}

}  // namespace rootlite::dump

#include "objects/StreamerInfo.h"

#include <cstring>
#include <set>

#include "objects/ObjectIO.h"

namespace rootlite {

namespace {

struct KindName {
  ElementKind kind;
  const char* name;
  int16_t version;  // version this library writes
};
constexpr KindName kKinds[] = {
    {ElementKind::kBase, "TStreamerBase", 3},
    {ElementKind::kBasicType, "TStreamerBasicType", 2},
    {ElementKind::kBasicPointer, "TStreamerBasicPointer", 2},
    {ElementKind::kLoop, "TStreamerLoop", 2},
    {ElementKind::kObject, "TStreamerObject", 2},
    {ElementKind::kObjectAny, "TStreamerObjectAny", 2},
    {ElementKind::kObjectPointer, "TStreamerObjectPointer", 2},
    {ElementKind::kObjectAnyPointer, "TStreamerObjectAnyPointer", 2},
    {ElementKind::kString, "TStreamerString", 2},
    {ElementKind::kSTL, "TStreamerSTL", 3},
    {ElementKind::kSTLstring, "TStreamerSTLstring", 2},
    {ElementKind::kArtificial, "TStreamerArtificial", 1},
};

const KindName* FindKind(const std::string& cls) {
  for (auto& k : kKinds)
    if (cls == k.name) return &k;
  return nullptr;
}

const KindName& KindOf(ElementKind kind) {
  for (auto& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[1];
}

// TObject inside hand-written streamers: version, fUniqueID, fBits (+ pidf).
void SkipTObject(RBuffer& b) {
  auto h = b.ReadVersion("TObject");
  b.ReadU32();
  uint32_t bits = b.ReadU32();
  if (bits & kIsReferenced) b.ReadU16();
  b.CheckByteCount(h, "TObject");
}

void ReadNamed(RBuffer& b, std::string& name, std::string& title, uint32_t* bits = nullptr) {
  auto h = b.ReadVersion("TNamed");
  auto ho = b.ReadVersion("TObject");
  b.ReadU32();
  uint32_t v = b.ReadU32();
  if (v & kIsReferenced) b.ReadU16();
  b.CheckByteCount(ho, "TObject");
  if (bits) *bits = v;
  name = b.ReadTString();
  title = b.ReadTString();
  b.CheckByteCount(h, "TNamed");
}

void WriteTObjectBits(WBuffer& b, uint32_t bits) {
  b.WriteI16(1);
  b.WriteU32(0);
  b.WriteU32(bits);
}

void WriteNamed(WBuffer& b, const std::string& name, const std::string& title, uint32_t bits) {
  size_t c = b.WriteVersion(1);
  WriteTObjectBits(b, bits);
  b.WriteTString(name);
  b.WriteTString(title);
  b.SetByteCount(c);
}

void ReadElementBase(RBuffer& b, StreamerElement& e) {
  auto h = b.ReadVersion("TStreamerElement");
  e.elementVersion = h.version;
  ReadNamed(b, e.name, e.title, &e.bits);
  e.type = b.ReadI32();
  e.size = b.ReadI32();
  e.arrayLength = b.ReadI32();
  e.arrayDim = b.ReadI32();
  if (h.version == 1) {
    int32_t n = b.ReadI32();
    if (n < 0 || n > 5) ThrowFormat("streamer element %s has %d array dimensions", e.name.c_str(), n);
    for (int i = 0; i < n; ++i) e.maxIndex[i] = b.ReadI32();
  } else {
    for (int i = 0; i < 5; ++i) e.maxIndex[i] = b.ReadI32();
  }
  e.typeName = b.ReadTString();
  if (h.version == 3) {
    e.xmin = b.ReadF64();
    e.xmax = b.ReadF64();
    e.factor = b.ReadF64();
  }
  if (e.type == kUChar && (e.typeName == "Bool_t" || e.typeName == "bool")) e.type = kBool;
  b.CheckByteCount(h, "TStreamerElement");
}

// Elements are written as version 4, where a Double32_t or Float16_t takes its
// packing from the comment when kHasRange is set.
uint32_t ElementBits(const StreamerElement& e) {
  uint32_t bits = (e.bits & ~(kIsReferenced | kHasRange)) | 0x03000000;
  int base = e.type % kOffsetL;
  if (e.type > 0 && e.type < kObject && (base == kDouble32 || base == kFloat16)) {
    bool range = e.elementVersion == 3 ? (e.factor != 0 || e.xmin != 0) : (e.bits & kHasRange) != 0;
    if (range) bits |= kHasRange;
  }
  return bits;
}

void WriteElementBase(WBuffer& b, const StreamerElement& e) {
  size_t c = b.WriteVersion(4);
  WriteNamed(b, e.name, e.title, ElementBits(e));
  b.WriteI32(e.type);
  b.WriteI32(e.size);
  b.WriteI32(e.arrayLength);
  b.WriteI32(e.arrayDim);
  for (int i = 0; i < 5; ++i) b.WriteI32(e.maxIndex[i]);
  b.WriteTString(e.typeName);
  b.SetByteCount(c);
}

void ReadElement(RBuffer& b, const KindName& k, StreamerElement& e) {
  e.kind = k.kind;
  auto h = b.ReadVersion(k.name);
  e.subVersion = h.version;
  switch (k.kind) {
    case ElementKind::kBase:
      ReadElementBase(b, e);
      if (h.version > 2) e.baseVersion = b.ReadI32();
      break;
    case ElementKind::kBasicPointer:
    case ElementKind::kLoop:
      ReadElementBase(b, e);
      e.countVersion = b.ReadI32();
      e.countName = b.ReadTString();
      e.countClass = b.ReadTString();
      break;
    case ElementKind::kSTL:
      ReadElementBase(b, e);
      e.stlType = b.ReadI32();
      e.ctype = b.ReadI32();
      break;
    case ElementKind::kSTLstring: {
      // wraps a TStreamerSTL part
      auto hs = b.ReadVersion("TStreamerSTL");
      ReadElementBase(b, e);
      e.stlType = b.ReadI32();
      e.ctype = b.ReadI32();
      b.CheckByteCount(hs, "TStreamerSTL");
      break;
    }
    default:
      ReadElementBase(b, e);
      break;
  }
  b.CheckByteCount(h, k.name);
}

void WriteElement(WBuffer& b, const StreamerElement& e) {
  const KindName& k = KindOf(e.kind);
  size_t cnt = b.pos();
  b.WriteU32(0);
  WriteClassTag(b, k.name);
  size_t c = b.WriteVersion(k.version);
  switch (e.kind) {
    case ElementKind::kBase:
      WriteElementBase(b, e);
      b.WriteI32(e.baseVersion);
      break;
    case ElementKind::kBasicPointer:
    case ElementKind::kLoop:
      WriteElementBase(b, e);
      b.WriteI32(e.countVersion);
      b.WriteTString(e.countName);
      b.WriteTString(e.countClass);
      break;
    case ElementKind::kSTL:
      WriteElementBase(b, e);
      b.WriteI32(e.stlType);
      b.WriteI32(e.ctype);
      break;
    case ElementKind::kSTLstring: {
      size_t cs = b.WriteVersion(3);
      WriteElementBase(b, e);
      b.WriteI32(e.stlType);
      b.WriteI32(e.ctype);
      b.SetByteCount(cs);
      break;
    }
    default:
      WriteElementBase(b, e);
      break;
  }
  b.SetByteCount(c);
  b.SetByteCount(cnt);
}

StreamerInfo ReadInfoBody(RBuffer& b) {
  StreamerInfo info;
  auto h = b.ReadVersion("TStreamerInfo");
  ReadNamed(b, info.name, info.title);
  if (h.version > 1) {
    info.checksum = b.ReadU32();
    info.classVersion = b.ReadI32();
  }
  PointerHead arr = ReadPointerHead(b);
  if (arr.kind == PointerHead::kObject) {
    if (arr.className != "TObjArray")
      ThrowFormat("elements of class %s are a %s, not a TObjArray", info.name.c_str(), arr.className.c_str());
    auto ha = b.ReadVersion("TObjArray");
    SkipTObject(b);
    b.ReadTString();
    int32_t n = b.ReadI32();
    b.ReadI32();  // lower bound
    if (n < 0 || static_cast<size_t>(n) > b.remaining() / 4)
      ThrowFormat("class %s declares %d members, more than its record holds", info.name.c_str(), n);
    for (int32_t i = 0; i < n; ++i) {
      PointerHead eh = ReadPointerHead(b);
      if (eh.kind != PointerHead::kObject) continue;
      const KindName* k = FindKind(eh.className);
      if (!k || k->kind == ElementKind::kArtificial) {
        b.SetPos(eh.end);
        continue;
      }
      StreamerElement e;
      ReadElement(b, *k, e);
      if (b.pos() > eh.end) ThrowFormat("member %s of class %s overruns its byte count", e.name.c_str(), info.name.c_str());
      b.SetPos(eh.end);
      info.elements.push_back(std::move(e));
    }
    b.CheckByteCount(ha, "TObjArray");
    b.SetPos(arr.end);
  }
  b.CheckByteCount(h, "TStreamerInfo");
  return info;
}

}  // namespace

std::vector<StreamerInfo> ReadStreamerInfoList(RBuffer& b) {
  std::vector<StreamerInfo> out;
  auto h = b.ReadVersion("TList");
  SkipTObject(b);
  b.ReadTString();
  int32_t n = b.ReadI32();
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / 4)
    ThrowFormat("the StreamerInfo list declares %d entries, more than its record holds", n);
  for (int32_t i = 0; i < n; ++i) {
    PointerHead ph = ReadPointerHead(b);
    if (ph.kind == PointerHead::kObject) {
      if (ph.className == "TStreamerInfo") {
        out.push_back(ReadInfoBody(b));
        if (b.pos() > ph.end) ThrowFormat("StreamerInfo of %s overruns its byte count", out.back().name.c_str());
      }
      b.SetPos(ph.end);  // rules lists and anything else are skipped
    }
    uint8_t optLen = b.ReadU8();
    b.Skip(optLen);
  }
  b.CheckByteCount(h, "TList");
  return out;
}

void WriteStreamerInfoList(WBuffer& b, const std::vector<const StreamerInfo*>& infos) {
  size_t c = b.WriteVersion(5);
  WriteTObjectBits(b, 0x02000000);
  b.WriteTString("");
  b.WriteI32(static_cast<int32_t>(infos.size()));
  for (const StreamerInfo* info : infos) {
    size_t cnt = b.pos();
    b.WriteU32(0);
    WriteClassTag(b, "TStreamerInfo");
    size_t ci = b.WriteVersion(9);
    WriteNamed(b, info->name, info->title, 0x03010000);
    b.WriteU32(info->checksum);
    b.WriteI32(info->classVersion);
    // fElements: a TObjArray written through an object pointer
    size_t cntArr = b.pos();
    b.WriteU32(0);
    WriteClassTag(b, "TObjArray");
    size_t ca = b.WriteVersion(3);
    WriteTObjectBits(b, 0x03000000);
    b.WriteTString("");
    b.WriteI32(static_cast<int32_t>(info->elements.size()));
    b.WriteI32(0);
    for (const auto& e : info->elements) WriteElement(b, e);
    b.SetByteCount(ca);
    b.SetByteCount(cntArr);
    b.SetByteCount(ci);
    b.SetByteCount(cnt);
    b.WriteU8(0);  // option ""
  }
  b.SetByteCount(c);
}

namespace {

bool IsSTLName(const std::string& n) {
  static const char* prefixes[] = {"vector<", "list<", "deque<", "map<", "multimap<", "set<",
                                   "multiset<", "bitset<", "pair<", "unordered_"};
  for (const char* p : prefixes)
    if (n.rfind(p, 0) == 0) return true;
  return false;
}

// The spelling of a member type that enters the checksum.
std::string NormalisedType(const std::string& t) {
  // never destroyed (used by files written at exit)
  static const std::map<std::string, std::string>& m = *new std::map<std::string, std::string>{
      {"Char_t", "char"},           {"UChar_t", "unsigned char"}, {"Short_t", "short"},
      {"UShort_t", "unsigned short"}, {"Int_t", "int"},          {"UInt_t", "unsigned int"},
      {"Long_t", "long"},           {"ULong_t", "unsigned long"}, {"Float_t", "float"},
      {"Double_t", "double"},       {"Bool_t", "bool"},           {"Version_t", "short"},
      {"Color_t", "short"},         {"Style_t", "short"},         {"Width_t", "short"},
      {"Size_t", "float"},          {"Font_t", "short"},          {"Option_t", "char"},
      {"Text_t", "char"},           {"Stat_t", "double"},         {"Axis_t", "double"},
  };
  std::string base = t, suffix;
  while (!base.empty() && (base.back() == '*' || base.back() == ' ')) {
    if (base.back() == '*') suffix += '*';
    base.pop_back();
  }
  auto it = m.find(base);
  return (it != m.end() ? it->second : base) + suffix;
}

bool IsBasicTypeName(const std::string& t) {
  static const std::set<std::string>& basic = *new std::set<std::string>{
      "char", "unsigned char", "short", "unsigned short", "int", "unsigned int", "long",
      "unsigned long", "float", "double", "bool", "Long64_t", "ULong64_t", "Double32_t",
      "Float16_t", "long long", "unsigned long long"};
  return basic.count(NormalisedType(t)) != 0;
}

}  // namespace

uint32_t ComputeCheckSum(const StreamerInfo& info, const std::map<std::string, uint32_t>& baseSums) {
  uint32_t id = 0;
  auto add = [&id](const std::string& s) {
    for (unsigned char ch : s) id = id * 3 + ch;
  };
  add(info.name);
  if (IsSTLName(info.name)) return id;
  for (const auto& e : info.elements) {
    if (e.kind != ElementKind::kBase) continue;
    add(e.name);
    auto it = baseSums.find(e.name);
    if (it != baseSums.end()) id = id * 3 + it->second;
  }
  for (const auto& e : info.elements) {
    if (e.kind == ElementKind::kBase) continue;
    if (e.type == kInt && !IsBasicTypeName(e.typeName)) id = id * 3 + 1;  // enum
    add(e.name);
    add(NormalisedType(e.typeName));
    for (int i = 0; i < e.arrayDim && i < 5; ++i) id = id * 3 + static_cast<uint32_t>(e.maxIndex[i]);
    auto lb = e.title.find('[');
    auto rb = e.title.find(']', lb == std::string::npos ? 0 : lb);
    if (lb != std::string::npos && rb != std::string::npos)
      for (size_t i = lb + 1; i < rb; ++i) id = id * 3 + static_cast<unsigned char>(e.title[i]);
  }
  return id;
}

}  // namespace rootlite

/*
 * Decodes ROOT's streamed objects into JSON by following class descriptions (StreamerInfo) instead
 * of compiled classes. ObjectInto reads an object's header, finds its description and lets Members
 * go through the elements; Member picks the reader for each type code, and nested objects come
 * back through Object. The buffer's position is shared by these steps, so reading one member with
 * the wrong width shifts what follows. Pointers also share seen_ and copied_, through which a
 * later reference repeats an earlier object. DecodeFields runs the decoder leniently and keeps
 * only simple members.
 */
#include "ObjectDecoder.h"

#include <algorithm>
#include <cstring>

#include "JsonDump.h"
#include "TypeDecode.h"
#include "io/FileImpl.h"
#include "objects/ObjectIO.h"
#include "objects/PackedReal.h"
#include "objects/StreamerInfo.h"

namespace rootlite::dump {

namespace {

using json = nlohmann::ordered_json;

// Depth grows by one at a member or base class and again at the object behind a pointer, so this
// limits steps of recursion rather than the number of nested objects. Going past it raises an
// error before the stack can run out.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxSeen = 4096;        // objects kept for references back to them
// An object of 1 MiB can be repeated 16 times; the 17th reference goes over the limit and raises
// an error.
constexpr size_t kMaxCopied = 16 << 20;  // bytes of objects that references may repeat per record

// Strips trailing stars and blanks, then one leading "const ": "const TAxis*" becomes "TAxis".
std::string Bare(std::string t) {
  while (!t.empty() && (t.back() == '*' || t.back() == ' ')) t.pop_back();
  if (t.rfind("const ", 0) == 0) t = t.substr(6);
  return t;
}

// The stored form of these two types depends on the element's declared range and bits, so they are
// read through PackedReal and not by their code alone.
bool IsPacked(int code) { return code == kDouble32 || code == kFloat16; }

// Type code of the numbers of a TArray class (0 if `cls` is none).
int TArrayCode(const std::string& cls) {
  // Exactly one letter may follow "TArray", so the plain base name and longer names give 0.
  if (cls.size() != 7 || cls.rfind("TArray", 0) != 0) return 0;
  switch (cls[6]) {
    case 'D': return kDouble;
    case 'F': return kFloat;
    case 'I': return kInt;
    case 'S': return kShort;
    case 'C': return kChar;
    case 'L': return kLong64;
    default: return 0;
  }
}

// The element type of ROOT's symmetric matrices, whose hand-written streamer no class
// description gives: 'd' (double), 'f' (float), 0 for other classes.
char SymMatrixElement(const std::string& cls) {
  if (cls == "TMatrixTSym<double>" || cls == "TMatrixDSym") return 'd';
  if (cls == "TMatrixTSym<float>" || cls == "TMatrixFSym") return 'f';
  return 0;
}

// Lists more classes than Collection can show. The others are named so that they reach Collection,
// which rejects or skips them, and are not looked up as ordinary classes.
bool IsCollectionClass(const std::string& cls) {
  return cls == "TList" || cls == "THashList" || cls == "TObjArray" || cls == "TSortedList" ||
         cls == "TClonesArray" || cls == "TMap" || cls == "TRefArray" || cls == "THashTable" || cls == "TBtree";
}

// A C string of a fixed-size char array: up to the first NUL, all `n` bytes consumed.
json FixedString(RBuffer& b, size_t n) {
  // The bytes must be known to be there before strnlen looks at them. For a char[8] holding "ab"
  // and a NUL the text is "ab" and the position moves by 8; without a NUL, the text is the full
  // length.
  b.Need(n, "a character array");
  const char* p = reinterpret_cast<const char*>(b.Here());
  size_t len = strnlen(p, n);
  std::string s(p, len);
  b.Skip(n);
  return Text(s);
}

// Checks a count read from the file before anything is allocated or looped over. Dividing the
// bytes left, instead of multiplying the count, avoids overflow: with 79 bytes left and 8 per
// element, 79 / 8 is 9, so a count of 10 is refused. A minimum size of 0 is treated as 1.
void CheckCount(RBuffer& b, long long n, size_t minSize, const char* what) {
  if (n < 0 || static_cast<unsigned long long>(n) > b.remaining() / std::max<size_t>(minSize, 1))
    ThrowFormat("%s: %lld elements do not fit in the %zu bytes left", what, n, b.remaining());
}

}  // namespace

// A checksum, when given, decides alone; otherwise the class version does. If neither matches, the
// first description with the right name is used, and a built-in one only when the file has none of
// that name.
const StreamerInfo* ObjectDecoder::Find(const std::string& cls, int version, uint32_t checksum) {
  if (const auto* infos = infos_) {
    const StreamerInfo* any = nullptr;
    for (const auto& i : *infos) {
      if (i.name != cls) continue;
      if (checksum && i.checksum == checksum) return &i;
      if (!checksum && i.classVersion == version) return &i;
      if (!any) any = &i;
    }
    if (any) return any;
  }
  return BuiltinStreamerInfo(cls);
}

// Called after the last member. In strict mode the position must be exactly where the byte count
// says the object ends; the 4 in the message is the count's own size, which it does not include.
// Without a byte count there is nothing to compare.
void ObjectDecoder::Ends(RBuffer& b, const VersionHeader& h, const std::string& what) {
  if (!h.hasByteCount) return;
  if (strict_ && b.pos() != h.end())
    ThrowFormat("%s at offset %zu: its members take %zu bytes, but its byte count says %u", what.c_str(), h.start,
                b.pos() - h.start - 4, h.byteCount);
  b.CheckByteCount(h, what.c_str());
}

// TMatrixTSym<T>::Streamer: TMatrixTBase<T> as its class buffer (its version and byte count:
// TObject, the shape, fTol), then, after that byte count, the upper triangle row by row (row i
// from column i). fElements is the whole matrix, as ROOT (and JSROOT) hold it.
void ObjectDecoder::SymMatrix(RBuffer& b, const std::string& cls, bool single, json& out) {
  auto h = b.ReadVersion(cls.c_str());
  TObjectPart(b, out);
  const char* shape[] = {"fNrows", "fNcols", "fRowLwb", "fColLwb", "fNelems", "fNrowIndex"};
  int32_t v[6];
  for (int i = 0; i < 6; ++i) out[shape[i]] = v[i] = b.ReadI32();
  out["fTol"] = Number(single ? static_cast<double>(b.ReadF32()) : b.ReadF64());
  Ends(b, h, cls);
  const int32_t n = v[0];
  // The shape must be square and fNelems must be its product, since n alone determines how many
  // values are read below.
  if (n < 0 || v[1] != n || static_cast<int64_t>(n) * n != v[4])
    ThrowFormat("%s of %d x %d with %d elements is not a symmetric matrix", cls.c_str(), v[0], v[1], v[4]);
  // Only n(n+1)/2 values are stored: for n = 3 that is 6 of the 9, or 48 bytes as doubles. The
  // 64-bit arithmetic keeps the product from overflowing, and the check comes before the full
  // matrix is allocated.
  const uint64_t stored = static_cast<uint64_t>(n) * (static_cast<uint64_t>(n) + 1) / 2;
  if (stored * (single ? 4 : 8) > b.remaining())
    ThrowFormat("%s: %llu elements do not fit in the %zu bytes left", cls.c_str(),
                static_cast<unsigned long long>(stored), b.remaining());
  std::vector<double> m(static_cast<size_t>(n) * static_cast<size_t>(n));
  // Each value is written to both of its places. For n = 2 the stored values 1, 2, 3 become 1, 2,
  // 2, 3.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i; j < n; ++j)
      m[static_cast<size_t>(i) * n + j] = m[static_cast<size_t>(j) * n + i] =
          single ? static_cast<double>(b.ReadF32()) : b.ReadF64();
  json e = json::array();
  for (double x : m) e.push_back(Number(x));
  out["fElements"] = std::move(e);
}

void ObjectDecoder::TObjectPart(RBuffer& b, json& out) {
  auto h = b.ReadVersion("TObject");
  out["fUniqueID"] = b.ReadU32();
  uint32_t bits = b.ReadU32();
  out["fBits"] = bits;
  // Referenced objects have two more bytes in the stream. They are not shown but must be consumed,
  // or the next member would start too early.
  if (bits & kIsReferenced) b.ReadU16();
  b.CheckByteCount(h, "TObject");
}

// Gives the natural JSON form of a class: text for a TString, a plain list for a TArray, an object
// for an ordinary class. ObjectInto is the variant for base classes, which adds members to an
// object that already exists.
json ObjectDecoder::Object(RBuffer& b, const std::string& cls, int depth) {
  if (cls == "TString") return Text(b.ReadTStringView());
  if (cls == "TDatime") return json::object({{"fDatime", b.ReadU32()}});  // no header of its own
  if (int code = TArrayCode(cls)) {
    int32_t n = b.ReadI32();
    CheckCount(b, n, BasicSize(code), cls.c_str());
    json a = json::array();
    for (int32_t i = 0; i < n; ++i) a.push_back(Basic(b, code));
    return a;
  }
  if (IsCollectionClass(cls)) return Collection(b, cls, depth);
  json out = json::object();
  ObjectInto(b, cls, out, depth);
  return out;
}

// Reads an object of class `cls` and adds its members to `out`. Classes with a streamer of their
// own are handled first; the rest have a header followed by the members in the order of their
// description. Base classes use the same `out`, so inherited members end up beside the class's own
// and a repeated name keeps the last value.
void ObjectDecoder::ObjectInto(RBuffer& b, const std::string& cls, json& out, int depth) {
  if (depth > kMaxDepth) ThrowFormat("objects nested too deeply (class %s)", cls.c_str());
  if (cls == "TObject") return TObjectPart(b, out);
  if (cls == "TRef") {  // TObject, then the process id (or a UUID)
    TObjectPart(b, out);
    if (out["fBits"].get<uint32_t>() & (1u << 5))
      out["fUUID"] = Text(b.ReadTStringView());
    else
      out["fPID"] = b.ReadU16();
    return;
  }
  if (cls == "TDatime") {
    out["fDatime"] = b.ReadU32();
    return;
  }
  if (cls == "TNamed" || cls == "TObjString") {
    auto h = b.ReadVersion(cls.c_str());
    TObjectPart(b, out);
    if (cls == "TNamed") {
      out["fName"] = Text(b.ReadTStringView());
      out["fTitle"] = Text(b.ReadTStringView());
    } else {
      out["fString"] = Text(b.ReadTStringView());
    }
    return Ends(b, h, cls);
  }
  if (char element = SymMatrixElement(cls)) return SymMatrix(b, cls, element == 'f', out);
  if (IsCollectionClass(cls)) {
    json c = Collection(b, cls, depth);
    // In lenient mode a collection that cannot be shown comes back as null, and nothing is added
    // for it.
    if (c.is_object()) out.update(c);
    return;
  }
  if (TArrayCode(cls) || cls == "TString") {
    // A base class needs a member name for its bare list or text. For a histogram this is where
    // the bin contents go, and DescribeDecodedHistogram looks for them under the same name.
    out["fArray"] = Object(b, cls, depth);  // as a base class
    return;
  }
  auto h = b.ReadVersion(cls.c_str());
  int version = h.version;
  uint32_t checksum = 0;
  // A version of zero or less means that the class is identified by a checksum, which stands
  // between the header and the first member.
  if (version <= 0 && h.hasByteCount && b.remaining() >= 4) checksum = b.ReadU32();
  const StreamerInfo* info = Find(cls, version, checksum);
  if (!info) {
    if (strict_ || !h.hasByteCount) ThrowFormat("no description of class %s (version %d) in the file", cls.c_str(), version);
    // Without a description the byte count is the only way to find the end of the object, so
    // lenient decoding can step over it only when there is one.
    b.SetPos(h.end());
    return;
  }
  if (strict_) {
    Members(b, *info, out, depth);
  } else {
    try {
      Members(b, *info, out, depth);
    } catch (const FormatError&) {
      if (!h.hasByteCount) throw;
      // Members read before the failure stay in `out`; the position moves to the object's end so
      // that its neighbours can still be read.
      b.SetPos(h.end());
      return;
    }
  }
  Ends(b, h, cls);
}

void ObjectDecoder::Members(RBuffer& b, const StreamerInfo& info, json& out, int depth) {
  for (const auto& e : info.elements) {
    if (e.kind == ElementKind::kBase) {
      BaseInto(b, e, out, depth + 1);
    } else {
      // The member is decoded before its key is added, because Member receives `out` as the owner
      // and looks up array counts among the members read so far.
      json v = Member(b, e, out, depth + 1);
      out[Text(e.name)] = std::move(v);
    }
  }
}

void ObjectDecoder::BaseInto(RBuffer& b, const StreamerElement& e, json& out, int depth) {
  ObjectInto(b, e.name, out, depth);
}

json ObjectDecoder::Scalar(RBuffer& b, const StreamerElement& e, int code) {
  if (IsPacked(code)) return Number(PackedReal::OfElement(e).Read(b));
  return Basic(b, code);
}

// Finds the length of a `//[n]` array among the owner's members that were already read, inherited
// ones included. The count may be held as a number or as a decimal string, so both are accepted; a
// missing or negative count is an error.
long long ObjectDecoder::CountOf(const json& owner, const StreamerElement& e) {
  auto it = owner.find(e.countName);
  if (it == owner.end() || !(it->is_number_integer() || it->is_string()))
    ThrowFormat("member %s: its count %s was not read before it", e.name.c_str(), e.countName.c_str());
  long long n = it->is_string() ? std::stoll(it->get<std::string>()) : it->get<long long>();
  if (n < 0) ThrowFormat("member %s: negative count %lld in %s", e.name.c_str(), n, e.countName.c_str());
  return n;
}

// Fixed-size arrays `T x[a][b]`: nested lists, the last index innermost; char
// arrays as strings (one per last index).
json ObjectDecoder::FixedArray(RBuffer& b, const StreamerElement& e, int depth, bool objects) {
  // `objects` selects how elements are read: numbers by the type code that remains after taking
  // off the array offset, objects by class name or as pointers. With fewer than two dimensions
  // arrayLength alone gives the size.
  int dims = e.arrayDim < 1 ? 1 : std::min(e.arrayDim, 5);
  int code = e.type % kOffsetL;
  std::string cls = Bare(e.typeName);
  PackedReal packed = PackedReal::OfElement(e);
  auto block = [&](long long n) -> json {
    if (n < 0) ThrowFormat("member %s: negative array length %lld", e.name.c_str(), n);
    if (!objects && code == kChar) return FixedString(b, static_cast<size_t>(n));
    json a = json::array();
    if (!objects) CheckCount(b, n, IsPacked(code) ? packed.Size() : BasicSize(code), e.name.c_str());
    for (long long i = 0; i < n; ++i) {
      if (!objects) {
        a.push_back(IsPacked(code) ? Number(packed.Read(b)) : Basic(b, code));
      } else if (e.type == kOffsetL + kObjectP || e.type == kOffsetL + kAnyP) {
        a.push_back(Pointer(b, depth));
      } else {
        a.push_back(Object(b, cls, depth));
      }
    }
    return a;
  };
  if (dims < 2) return block(e.arrayLength);
  // every element takes at least a byte: the dimensions must fit in what is left
  long long total = 1;
  for (int d = 0; d < dims; ++d) {
    if (e.maxIndex[d] < 1) ThrowFormat("member %s: dimension %d of length %d", e.name.c_str(), d, e.maxIndex[d]);
    // Checked after each factor, so the product cannot grow far beyond the bytes left. For x[2][3]
    // the totals tested are 2 and then 6.
    total *= e.maxIndex[d];
    CheckCount(b, total, 1, e.name.c_str());
  }
  // Recurses over the outer dimensions and leaves the last one to `block`: x[2][3] becomes two
  // lists of three numbers, and a char x[2][3] a list of two strings.
  std::function<json(int)> level = [&](int d) -> json {
    if (d == dims - 1) return block(e.maxIndex[d]);
    json a = json::array();
    for (int i = 0; i < e.maxIndex[d]; ++i) a.push_back(level(d + 1));
    return a;
  };
  return level(0);
}

// Reads a pointer: null, a reference to an object seen earlier, or a new object with its class
// name in front. Only new objects are entered in seen_, and only once complete, so a reference
// copies a finished value.
json ObjectDecoder::Pointer(RBuffer& b, int depth) {
  PointerHead ph = ReadPointerHead(b);
  if (ph.kind == PointerHead::kNull) return nullptr;
  if (ph.kind == PointerHead::kReference) {
    auto it = seen_.find(ph.reference);
    if (it == seen_.end())
      ThrowFormat("pointer at offset %zu refers to offset %u, where no object was read", ph.start, ph.reference);
    // each reference repeats the object: bounded, so that a few bytes cannot make a huge document
    copied_ += it->second.second;
    if (copied_ > kMaxCopied) ThrowFormat("pointer at offset %zu: too many references to objects read before", ph.start);
    return it->second.first;
  }
  size_t body = b.pos();
  size_t copiedBefore = copied_;
  json v = Object(b, ph.className, depth + 1);
  // Only JSON objects can carry the tag; a TString or TArray behind a pointer stays a bare value.
  if (tagClasses_ && v.is_object()) v["_typename"] = ph.className;
  if (strict_ && b.pos() != ph.end)
    ThrowFormat("object of class %s at offset %zu: its members take %zu bytes, but its byte count says %zu",
                ph.className.c_str(), ph.start, b.pos() - body, ph.end - body);
  // In strict mode the position is already here. In lenient mode this passes over whatever the
  // class's decoder left unread.
  b.SetPos(ph.end);
  // its weight: its bytes, and whatever references inside it repeated
  if (seen_.size() < kMaxSeen) seen_[ph.mapKey()] = {v, ph.end - ph.start + (copied_ - copiedBefore)};
  return v;
}

// TList, TObjArray and the like: the list of their objects.
// TList, TObjArray and the like, as JSROOT shows them: their TObject part, "name",
// and the objects in "arr" (with "opt" for lists, "fLast" and "fLowerBound" for arrays).
json ObjectDecoder::Collection(RBuffer& b, const std::string& cls, int depth) {
  auto h = b.ReadVersion(cls.c_str());
  // The byte count is required because it is the way past a collection that cannot be shown.
  if (!h.hasByteCount) ThrowFormat("%s without a byte count", cls.c_str());
  bool list = cls == "TList" || cls == "THashList" || cls == "TSortedList";
  bool array = cls == "TObjArray" || cls == "TClonesArray";
  bool map = cls == "TMap";
  if (!list && !array && !map) {
    if (strict_) ThrowFormat("objects in a %s cannot be shown", cls.c_str());
    b.SetPos(h.end());
    return nullptr;
  }
  json out = json::object();
  // What stands in front of the elements depends on the version: lists have a TObject part from
  // version 4, arrays and maps from version 3, and a name is stored from version 2.
  if (h.version > (list ? 3 : 2)) TObjectPart(b, out);
  out["name"] = h.version > 1 ? Text(b.ReadTStringView()) : std::string();
  if (cls == "TClonesArray") {
    out["arr"] = Clones(b, depth);
  } else {
    int32_t n = b.ReadI32();
    // Even a null pointer takes four bytes, which sets the minimum size of an element.
    CheckCount(b, n, 4, cls.c_str());
    if (array) {
      // An empty array gives -1.
      out["fLast"] = n - 1;
      out["fLowerBound"] = b.ReadI32();
    }
    json arr = json::array(), opt = json::array();
    for (int32_t i = 0; i < n; ++i) {
      json v = Pointer(b, depth);
      if (map) {
        json second = Pointer(b, depth);
        // Both pointers of a pair are read before the test, so dropping a pair with a null key
        // does not disturb the position.
        if (!v.is_null()) arr.push_back(json::array({std::move(v), std::move(second)}));
        continue;
      }
      arr.push_back(std::move(v));
      // The option strings alternate with the objects in the stream and have to be read inside
      // this loop. Older lists have none, and their "opt" is empty.
      if (list && h.version > 3) opt.push_back(Text(b.ReadTStringView()));
    }
    out["arr"] = std::move(arr);
    if (list) out["opt"] = std::move(opt);
  }
  Ends(b, h, cls);
  return out;
}

// The objects of a TClonesArray: their class and version, then each member of all of them in turn.
json ObjectDecoder::Clones(RBuffer& b, int depth) {
  // The class name and version are stored as one text, such as "TTrack;2", split at the last
  // semicolon. Without one the version stays 0.
  std::string cls(b.ReadTStringView());
  int version = 0;
  if (auto semi = cls.rfind(';'); semi != std::string::npos) {
    version = std::atoi(cls.c_str() + semi + 1);
    cls.resize(semi);
  }
  int32_t n = b.ReadI32();
  // Only the size of the count matters here, so -5 is read as five objects.
  if (n < 0) n = -n;
  b.ReadI32();  // lower bound
  CheckCount(b, n, 1, "TClonesArray");
  return Memberwise(b, cls, n, version, 0, depth);
}

// Chooses the reader by the element's type code. The plain number codes come first, then fixed
// arrays at kOffsetL and counted arrays at kOffsetP, so the ranges are tested in rising order
// before the single codes of the switch. `owner` holds the members read so far and is needed only
// for counts.
json ObjectDecoder::Member(RBuffer& b, const StreamerElement& e, const json& owner, int depth) {
  if (depth > kMaxDepth) ThrowFormat("objects nested too deeply (member %s)", e.name.c_str());
  if (e.kind == ElementKind::kBase) {
    json o = json::object();
    BaseInto(b, e, o, depth);
    return o;
  }
  int t = e.type;
  if (t == kCharStar) {
    int32_t n = b.ReadI32();
    CheckCount(b, n, 1, e.name.c_str());
    std::string s(reinterpret_cast<const char*>(b.Here()), static_cast<size_t>(n));
    b.Skip(static_cast<size_t>(n));
    return Text(s);
  }
  if (t > 0 && t < kOffsetL) return Scalar(b, e, t);
  if (t > kOffsetL && t < kOffsetP) return FixedArray(b, e, depth, false);
  if (t > kOffsetP && t < kObject) {
    int code = t - kOffsetP;
    // One byte says whether the array is there at all. If not, the count is not consulted: text
    // and packed numbers give null, other numbers an empty list.
    if (b.ReadU8() == 0) return (code == kChar || IsPacked(code)) ? json(nullptr) : json::array();
    long long n = CountOf(owner, e);
    if (code == kChar) return FixedString(b, static_cast<size_t>(n));
    PackedReal packed = PackedReal::OfElement(e);
    CheckCount(b, n, IsPacked(code) ? packed.Size() : BasicSize(code), e.name.c_str());
    json a = json::array();
    for (long long i = 0; i < n; ++i) a.push_back(IsPacked(code) ? Number(packed.Read(b)) : Basic(b, code));
    return a;
  }
  switch (t) {
    case kObject:
    case kAny:
    case kObjectp:
    case kAnyp:
    case kTObject:
    case kTNamed:
      // Arrays of objects can also come with the plain type code, in which case only arrayLength
      // shows that there is more than one.
      if (e.arrayLength > 1) return FixedArray(b, e, depth, true);
      return Object(b, Bare(e.typeName), depth);
    case kObjectP:
    case kAnyP:
      if (e.arrayLength > 1) {
        json a = json::array();
        for (int i = 0; i < e.arrayLength; ++i) a.push_back(Pointer(b, depth));
        return a;
      }
      return Pointer(b, depth);
    case kTString:
      return Text(b.ReadTStringView());
    case kOffsetL + kObject:
    case kOffsetL + kAny:
    case kOffsetL + kObjectp:
    case kOffsetL + kAnyp:
    case kOffsetL + kObjectP:
    case kOffsetL + kAnyP:
      return FixedArray(b, e, depth, true);
    case kOffsetL + kTString:
    case kOffsetL + kTObject:
    case kOffsetL + kTNamed: {
      // Fixed arrays of these classes have one header around the whole array, so it is read and
      // checked here and not in FixedArray.
      auto h = b.ReadVersion(e.name.c_str());
      json a = FixedArray(b, e, depth, true);
      Ends(b, h, e.name);
      return a;
    }
    case kSTL:
    case kSTLstring:
    case kStreamer:
      return Stl(b, e, depth);
    case kStreamLoop:
      return Loop(b, e, owner, depth);
    default:
      ThrowFormat("member %s of type %d (%s) cannot be decoded", e.name.c_str(), t, e.typeName.c_str());
  }
}

// `T* x; //[n]` arrays of objects streamed one by one (TStreamerLoop).
json ObjectDecoder::Loop(RBuffer& b, const StreamerElement& e, const json& owner, int depth) {
  // The array's header comes before the elements, while their number comes from the owner. A type
  // ending in "**" holds pointers, which may be null or refer back; with a single star the objects
  // themselves follow one another.
  auto h = b.ReadVersion(e.name.c_str());
  long long n = CountOf(owner, e);
  std::string type = e.typeName;
  bool pointers = type.size() > 2 && type.compare(type.size() - 2, 2, "**") == 0;
  std::string cls = Bare(type);
  CheckCount(b, n, 1, e.name.c_str());
  json a = json::array();
  for (long long i = 0; i < n; ++i) a.push_back(pointers ? Pointer(b, depth) : Object(b, cls, depth));
  Ends(b, h, e.name);
  return a;
}

// Chooses by the declared type, as an element with its own streamer also arrives here. A string
// that is a member has a header, unlike one inside a container, which Inner reads bare.
json ObjectDecoder::Stl(RBuffer& b, const StreamerElement& e, int depth) {
  TypeNode t = ParseType(e.typeName);
  if (e.kind == ElementKind::kSTLstring || e.stlType == 365 || t.kind == TypeNode::kString) {
    auto h = b.ReadVersion("string");
    json s = Text(b.ReadTStringView());
    Ends(b, h, "string " + e.name);
    return s;
  }
  if (t.kind != TypeNode::kSequence && t.kind != TypeNode::kMap && t.kind != TypeNode::kBitset)
    ThrowFormat("member %s of type %s cannot be decoded", e.name.c_str(), e.typeName.c_str());
  return Container(b, t, depth);
}

// A container with its own header; member-wise streaming is flagged in the version.
json ObjectDecoder::CollectionColumn(RBuffer& b, const std::string& typeName, long long n) {
  // Reads one collection for each of `n` objects behind a single header. A column without objects
  // may have no bytes at all, not even the header, and that case is taken first.
  TypeNode t = ParseType(typeName);
  json a = json::array();
  if (n == 0 && b.remaining() == 0) return a;
  auto h = b.ReadVersion(typeName.c_str());
  bool memberwise = (h.version & kStreamedMemberWise) != 0;
  int version = 0;
  uint32_t checksum = 0;
  if (memberwise) {
    if (t.kind != TypeNode::kSequence && t.kind != TypeNode::kMap)
      ThrowFormat("%s stored member-wise cannot be decoded", typeName.c_str());
    version = b.ReadI16();  // of the value class, once for the column
    if (version <= 0) checksum = b.ReadU32();
  }
  if (n > static_cast<long long>(b.remaining()))  // every object's collection takes a byte at least
    ThrowFormat("collection of %lld elements in %zu bytes", n, b.remaining());
  // Either way each object's collection starts with its own element count, which Body reads; the
  // class version read above serves for the whole column.
  for (long long j = 0; j < n; ++j)
    a.push_back(memberwise ? Body(b, t, true, version, checksum, 1) : Inner(b, t, 0));
  b.CheckByteCount(h, typeName.c_str());
  return a;
}

// Reads the header that a container has as a member or as a value of its own, then leaves the
// elements to Body. The flag in the version says that the elements are stored member by member,
// and then the version of their class follows, with a checksum if it is not positive.
json ObjectDecoder::Container(RBuffer& b, const TypeNode& t, int depth) {
  auto h = b.ReadVersion(t.name.c_str());
  bool memberwise = (h.version & kStreamedMemberWise) != 0;
  int version = 0;
  uint32_t checksum = 0;
  if (memberwise) {
    version = b.ReadI16();  // of the element class
    if (version <= 0) checksum = b.ReadU32();
  }
  json out = Body(b, t, memberwise, version, checksum, depth);
  Ends(b, h, t.name);
  return out;
}

// Reads the count and elements of a container whose header, if it had one, has been consumed. A
// map becomes a list of [key, value] pairs rather than a JSON object, which allows keys of any
// type and repeated keys.
json ObjectDecoder::Body(RBuffer& b, const TypeNode& t, bool memberwise, int version, uint32_t checksum, int depth) {
  if (depth > kMaxDepth) ThrowFormat("containers nested too deeply (%s)", t.name.c_str());
  int32_t n = b.ReadI32();
  CheckCount(b, n, 1, t.name.c_str());
  json out = json::array();
  if (t.kind == TypeNode::kBitset) {
    for (int32_t i = 0; i < n; ++i) out.push_back(b.ReadU8() ? 1 : 0);
    return out;
  }
  // Member-wise pairs (the items of a map, or of a sequence of pairs): all firsts, then all
  // seconds. A column of numbers or TStrings is bare, one of objects has each object's own
  // header, one of strings or containers a single header for the column.
  auto pairColumns = [&](const TypeNode& k, const TypeNode& v) {
    std::vector<json> keys, vals;
    auto column = [&](const TypeNode& c, std::vector<json>& dst) {
      // For a map<int, string> of two items the stream is 1, 2, a header, "a", "b", and the result
      // is [[1, "a"], [2, "b"]].
      if (c.kind == TypeNode::kBasic || c.kind == TypeNode::kTString || c.kind == TypeNode::kObject) {
        for (int32_t i = 0; i < n; ++i) dst.push_back(Inner(b, c, depth + 1));
      } else {
        auto h = b.ReadVersion("collection column");
        for (int32_t i = 0; i < n; ++i) dst.push_back(Inner(b, c, depth + 1));
        Ends(b, h, "collection column");
      }
    };
    column(k, keys);
    column(v, vals);
    for (int32_t i = 0; i < n; ++i) out.push_back(json::array({keys[i], vals[i]}));
    return out;
  };
  if (t.kind == TypeNode::kMap) {
    if (memberwise) {
      pairColumns(t.args[0], t.args[1]);
    } else {
      for (int32_t i = 0; i < n; ++i) {
        json k = Inner(b, t.args[0], depth + 1);
        json v = Inner(b, t.args[1], depth + 1);
        out.push_back(json::array({std::move(k), std::move(v)}));
      }
    }
    return out;
  }
  const TypeNode& a = t.args.at(0);
  if (memberwise) {
    if (a.kind == TypeNode::kPair) return pairColumns(a.args.at(0), a.args.at(1));
    // Only objects and pairs have members to store column by column, so the flag makes no sense
    // for other element types.
    if (a.kind != TypeNode::kObject) ThrowFormat("member-wise %s cannot be decoded", t.name.c_str());
    return Memberwise(b, a.name, n, version, checksum, depth);
  }
  for (int32_t i = 0; i < n; ++i) out.push_back(Inner(b, a, depth + 1));
  return out;
}

// An element of a container: nested containers and strings have no header of their own.
json ObjectDecoder::Inner(RBuffer& b, const TypeNode& t, int depth) {
  switch (t.kind) {
    case TypeNode::kBasic:
      return Basic(b, t.code);
    case TypeNode::kString:
    case TypeNode::kTString:
      return Text(b.ReadTStringView());
    case TypeNode::kSequence:
    case TypeNode::kMap:
    case TypeNode::kBitset:
      // The element count is read again for the inner container, but no header, so Body is called
      // directly and not through Container.
      return Body(b, t, false, 0, 0, depth);
    case TypeNode::kPair: {
      json k = Inner(b, t.args[0], depth + 1);
      json v = Inner(b, t.args[1], depth + 1);
      return json::array({std::move(k), std::move(v)});
    }
    case TypeNode::kObject:
      return Object(b, t.name, depth + 1);
    case TypeNode::kPointer:
      return Pointer(b, depth);
    default:
      ThrowFormat("values of type %s cannot be decoded", t.name.c_str());
  }
}

// Member-wise streamed objects: each member of all `n` objects in turn.
json ObjectDecoder::Memberwise(RBuffer& b, const std::string& cls, int32_t n, int version, uint32_t checksum,
                               int depth) {
  // Collects the objects side by side in `objs`, because the stream holds a column for each
  // member: two objects with members x and y are stored as x0, x1, y0, y1.
  const StreamerInfo* info = Find(cls, version, checksum);
  if (!info) ThrowFormat("no description of class %s (version %d) in the file", cls.c_str(), version);
  std::vector<json> objs(static_cast<size_t>(n), json::object());
  std::function<void(const StreamerInfo&, int)> members = [&](const StreamerInfo& si, int d) {
    if (d > kMaxDepth) ThrowFormat("objects nested too deeply (class %s)", si.name.c_str());
    for (const auto& e : si.elements) {
      if (e.kind == ElementKind::kBase) {
        if (e.name == "TObject") {  // TObject's own streaming, once per object
          for (auto& o : objs) TObjectPart(b, o);
          continue;
        }
        const StreamerInfo* base = Find(e.name, e.baseVersion);
        // Bases whose layout does not come from a description cannot be split into columns, so
        // they are refused instead of being read wrongly.
        if (!base || TArrayCode(e.name) || IsCollectionClass(e.name) || e.name == "TNamed" || e.name == "TString")
          ThrowFormat("member-wise base class %s cannot be decoded", e.name.c_str());
        // The base's own columns follow at this place, and their members go into the same objects.
        members(*base, d + 1);
        continue;
      }
      // A container member has one header for the column and then each object's elements, while
      // strings fall through to Member, which reads a header for each.
      bool stl = e.type == kSTL || e.type == kSTLstring || e.type == kStreamer;
      if (stl && e.kind != ElementKind::kSTLstring && ParseType(e.typeName).kind != TypeNode::kString) {
        // one header for the whole column
        TypeNode t = ParseType(e.typeName);
        if (t.kind != TypeNode::kSequence && t.kind != TypeNode::kMap && t.kind != TypeNode::kBitset)
          ThrowFormat("member %s of type %s cannot be decoded", e.name.c_str(), e.typeName.c_str());
        auto h = b.ReadVersion(e.typeName.c_str());
        for (auto& o : objs) o[Text(e.name)] = Body(b, t, false, 0, 0, d + 1);
        Ends(b, h, e.name);
        continue;
      }
      // The object itself is passed as owner, so the length of a counted array comes from the same
      // object's earlier column.
      for (auto& o : objs) o[Text(e.name)] = Member(b, e, o, d + 1);
    }
  };
  members(*info, depth + 1);
  json out = json::array();
  for (auto& o : objs) out.push_back(std::move(o));
  return out;
}

// Entry point for a single value of a named type. Strings and numbers are read bare, whereas a
// container is expected to have its header.
json ObjectDecoder::Value(RBuffer& b, const std::string& type) {
  TypeNode t = ParseType(type);
  switch (t.kind) {
    case TypeNode::kString:
    case TypeNode::kTString:
      return Text(b.ReadTStringView());
    case TypeNode::kBasic:
      return Basic(b, t.code);
    case TypeNode::kSequence:
    case TypeNode::kMap:
    case TypeNode::kBitset:
      return Container(b, t, 0);
    case TypeNode::kObject:
      return Object(b, t.name, 0);
    case TypeNode::kPointer:
      return Pointer(b, 0);
    default:
      ThrowFormat("values of class %s cannot be shown", type.c_str());
  }
}

// Uses a lenient decoder and also catches an error that reaches the top, so the caller gets the
// members read up to that point, or an empty object.
json DecodeFields(RBuffer& b, FileImpl& file, const std::string& cls) {
  json out = json::object();
  ObjectDecoder d(file.StreamerInfos(), false);
  try {
    d.ObjectInto(b, cls, out, 0);
  } catch (const FormatError&) {
    // what was read so far is shown
  }
  // the simple fields: numbers, strings, and lists of them
  auto simple = [](const json& v) { return v.is_primitive() && !v.is_null(); };
  json fields = json::object();
  // Nested objects, nulls and lists containing either are dropped. An empty list passes the test
  // and is kept.
  for (auto& [k, v] : out.items())
    if (simple(v) || (v.is_array() && std::all_of(v.begin(), v.end(), simple))) fields[k] = std::move(v);
  return fields;
}

}  // namespace rootlite::dump

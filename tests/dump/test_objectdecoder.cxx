// Objects decoded from class descriptions, on small records written here: every
// member kind a description can name, and what strict decoding refuses.
#include "dump/ObjectDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "objects/ObjectIO.h"
#include "objects/StreamerInfo.h"

using namespace rootlite;
using json = nlohmann::ordered_json;
using rootlite::dump::ObjectDecoder;

namespace {

StreamerElement Elem(ElementKind kind, const char* name, int type, const char* typeName, const char* title = "") {
  StreamerElement e;
  e.kind = kind;
  e.name = name;
  e.type = type;
  e.typeName = typeName;
  e.title = title;
  return e;
}

// Hit: TObject, Int_t n, Double32_t e //[0,1,16], Float_t* xs //[n], char* label,
//      Short_t grid[2][2], Point* p, Point at, vector<Point> v, bitset<3> flags
// Point: Float_t x, y
std::vector<StreamerInfo> Infos() {
  StreamerInfo point;
  point.name = "Point";
  point.classVersion = 2;
  point.elements = {Elem(ElementKind::kBasicType, "x", kFloat, "float"), Elem(ElementKind::kBasicType, "y", kFloat, "float")};
  StreamerInfo hit;
  hit.name = "Hit";
  hit.classVersion = 3;
  StreamerElement base = Elem(ElementKind::kBase, "TObject", kTObject, "BASE");
  StreamerElement e = Elem(ElementKind::kBasicType, "e", kDouble32, "Double32_t", "[0,1,16] energy");
  e.bits |= kHasRange;
  StreamerElement xs = Elem(ElementKind::kBasicPointer, "xs", kOffsetP + kFloat, "float*", "[n]");
  xs.countName = "n";
  StreamerElement grid = Elem(ElementKind::kBasicType, "grid", kOffsetL + kShort, "short");
  grid.arrayDim = 2;
  grid.arrayLength = 4;
  grid.maxIndex[0] = grid.maxIndex[1] = 2;
  hit.elements = {base,
                  Elem(ElementKind::kBasicType, "n", kInt, "int"),
                  e,
                  xs,
                  Elem(ElementKind::kBasicType, "label", kCharStar, "char*"),
                  grid,
                  Elem(ElementKind::kObjectPointer, "p", kAnyP, "Point*"),
                  Elem(ElementKind::kObjectAny, "at", kAny, "Point"),
                  Elem(ElementKind::kSTL, "v", kSTL, "vector<Point>"),
                  Elem(ElementKind::kSTL, "flags", kSTL, "bitset<3>")};
  return {point, hit};
}

void WritePoint(WBuffer& b, float x, float y) {
  size_t c = b.WriteVersion(2);
  b.WriteF32(x);
  b.WriteF32(y);
  b.SetByteCount(c);
}

// The record of one Hit; `tweak` may change the bytes written for a member.
std::vector<uint8_t> HitRecord(const std::function<void(WBuffer&, const std::string&)>& tweak = {}) {
  WBuffer b;
  auto member = [&](const std::string& name, const std::function<void()>& write) {
    if (tweak) tweak(b, name);
    write();
  };
  size_t c = b.WriteVersion(3);
  member("TObject", [&] {
    b.WriteI16(1);
    b.WriteU32(7);
    b.WriteU32(0x03000000);
  });
  member("n", [&] { b.WriteI32(2); });
  member("e", [&] { b.WriteU32(0x4000); });  // a quarter of the range
  member("xs", [&] {
    b.WriteU8(1);
    b.WriteF32(1.5f);
    b.WriteF32(-2.5f);
  });
  member("label", [&] {
    b.WriteI32(3);
    b.WriteBytes("abc", 3);
  });
  member("grid", [&] {
    for (int16_t v : {1, 2, 3, 4}) b.WriteI16(v);
  });
  member("p", [&] {
    size_t pc = b.pos();
    b.WriteU32(0);
    WriteClassTag(b, "Point");
    WritePoint(b, 0.5f, 0.25f);
    b.SetByteCount(pc);
  });
  member("at", [&] { WritePoint(b, 1, 2); });
  member("v", [&] {
    size_t vc = b.WriteVersion(6);
    b.WriteI32(2);
    WritePoint(b, 3, 4);
    WritePoint(b, 5, 6);
    b.SetByteCount(vc);
  });
  member("flags", [&] {
    size_t fc = b.WriteVersion(6);
    b.WriteI32(3);
    for (uint8_t v : {1, 0, 1}) b.WriteU8(v);
    b.SetByteCount(fc);
  });
  b.SetByteCount(c);
  return b.bytes();
}

json Decode(const std::vector<uint8_t>& rec, const std::vector<StreamerInfo>& infos, bool strict = true) {
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos, strict);
  json v = d.Object(r, "Hit");
  EXPECT_EQ(r.remaining(), 0u);
  return v;
}

}  // namespace

TEST(ObjectDecoder, EveryMemberKindOfADescription) {
  json got = Decode(HitRecord(), Infos());
  json want = json::parse(R"({"fUniqueID": 7, "fBits": 50331648, "n": 2, "e": 0.25, "xs": [1.5, -2.5],
      "label": "abc", "grid": [[1, 2], [3, 4]], "p": {"x": 0.5, "y": 0.25}, "at": {"x": 1.0, "y": 2.0},
      "v": [{"x": 3.0, "y": 4.0}, {"x": 5.0, "y": 6.0}], "flags": [1, 0, 1]})");
  EXPECT_EQ(got, want) << got.dump();
}

// A null pointer is null; a pointer to an object read before in the record is that object.
TEST(ObjectDecoder, PointersNullAndBackReferences) {
  std::vector<StreamerInfo> infos = Infos();
  StreamerInfo pair;
  pair.name = "Pair";
  pair.classVersion = 1;
  pair.elements = {Elem(ElementKind::kObjectPointer, "a", kAnyP, "Point*"), Elem(ElementKind::kObjectPointer, "b", kAnyP, "Point*"),
                   Elem(ElementKind::kObjectPointer, "c", kAnyP, "Point*")};
  infos.push_back(pair);
  WBuffer b;
  size_t c = b.WriteVersion(1);
  size_t pa = b.pos();
  b.WriteU32(0);
  WriteClassTag(b, "Point");
  WritePoint(b, 1, 2);
  b.SetByteCount(pa);
  b.WriteU32(static_cast<uint32_t>(pa + kMapOffset));  // b: the object a points to
  b.WriteU32(0);                                       // c: null
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos);
  json v = d.Object(r, "Pair");
  EXPECT_EQ(v["a"], v["b"]);
  EXPECT_EQ(v["a"]["y"], 2.0);
  EXPECT_TRUE(v["c"].is_null());
}

// A vector of objects streamed member-wise: the class version, then each member of all elements.
TEST(ObjectDecoder, MemberwiseVectorOfObjects) {
  std::vector<StreamerInfo> infos = Infos();
  WBuffer b;
  size_t c = b.WriteVersion(static_cast<int16_t>(6 | kStreamedMemberWise));
  b.WriteI16(2);  // Point's version
  b.WriteI32(3);
  for (float x : {1.f, 2.f, 3.f}) b.WriteF32(x);
  for (float y : {-1.f, -2.f, -3.f}) b.WriteF32(y);
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos);
  json v = d.Value(r, "vector<Point>");
  EXPECT_EQ(v, json::parse(R"([{"x": 1.0, "y": -1.0}, {"x": 2.0, "y": -2.0}, {"x": 3.0, "y": -3.0}])")) << v.dump();
}

// Strict decoding refuses what it cannot decode exactly; the lenient mode (for
// the fields of directory objects) skips such parts by their byte count.
TEST(ObjectDecoder, RefusesWhatItCannotDecodeExactly) {
  struct Case {
    const char* what;
    std::function<void(std::vector<StreamerInfo>&)> infos;
    std::function<void(WBuffer&, const std::string&)> tweak;
    const char* message;
  } cases[] = {
      {"a class without description", [](auto& i) { i.erase(i.begin()); }, {}, "no description of class Point"},
      {"a member kind not known", [](auto& i) { i[1].elements[1].type = 99; }, {}, "cannot be decoded"},
      {"an object shorter than its byte count", [](auto& i) { i[0].elements.pop_back(); }, {}, "byte count says"},
      {"an array whose count is no member read before", [](auto& i) { i[1].elements[3].countName = "m"; }, {},
       "was not read before"},
      {"a vector of more elements than bytes", {},
       [](WBuffer& b, const std::string& m) {
         if (m == "flags") {  // a bitset claiming a million elements
           size_t fc = b.WriteVersion(6);
           b.WriteI32(1000000);
           b.SetByteCount(fc);
         }
       },
       "do not fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StreamerInfo> infos = Infos();
    if (c.infos) c.infos(infos);
    std::vector<uint8_t> rec = HitRecord(c.tweak);
    RBuffer r(rec.data(), rec.size());
    ObjectDecoder strict(&infos);
    try {
      strict.Object(r, "Hit");
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // lenient: the object's own members before the problem are kept, the record is passed over
    RBuffer r2(rec.data(), rec.size());
    ObjectDecoder lenient(&infos, false);
    json out = json::object();
    EXPECT_NO_THROW(lenient.ObjectInto(r2, "Hit", out));
    EXPECT_EQ(out.value("fUniqueID", 0), 7);
  }
}

// Declared sizes are checked against the bytes there, and references cannot
// repeat objects without bound: a small damaged record never asks for much.
TEST(ObjectDecoder, BoundsWhatSmallRecordsCanDemand) {
  {
    std::vector<StreamerInfo> infos = Infos();
    infos[1].elements[5].maxIndex[0] = 1 << 30;  // grid[2^30][2]
    std::vector<uint8_t> rec = HitRecord();
    RBuffer r(rec.data(), rec.size());
    ObjectDecoder d(&infos);
    EXPECT_THROW(d.Object(r, "Hit"), FormatError);
  }
  // one object of 4 KB, then a list of 5000 references to it (20 KB)
  std::vector<StreamerInfo> infos = Infos();
  StreamerInfo blob;
  blob.name = "Blob";
  blob.classVersion = 1;
  StreamerElement data = Elem(ElementKind::kBasicType, "data", kOffsetL + kInt, "int");
  data.arrayLength = 1024;
  blob.elements = {data};
  StreamerInfo refs;
  refs.name = "Refs";
  refs.classVersion = 1;
  refs.elements = {Elem(ElementKind::kSTL, "v", kSTL, "vector<Blob*>")};
  infos.push_back(blob);
  infos.push_back(refs);
  WBuffer b;
  size_t c = b.WriteVersion(1);
  size_t vc = b.WriteVersion(6);
  const int n = 5000;
  b.WriteI32(n);
  size_t first = b.pos();
  b.WriteU32(0);
  WriteClassTag(b, "Blob");
  size_t bc = b.WriteVersion(1);
  for (int i = 0; i < 1024; ++i) b.WriteI32(i);
  b.SetByteCount(bc);
  b.SetByteCount(first);
  for (int i = 1; i < n; ++i) b.WriteU32(static_cast<uint32_t>(first + kMapOffset));
  b.SetByteCount(vc);
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos);
  try {
    d.Object(r, "Refs");
    ADD_FAILURE() << "no error";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("too many references"), std::string::npos) << e.what();
  }
}

// TMatrixTSym<T> (TMatrixDSym, TMatrixFSym) has a hand-written streamer that no class
// description gives, and files often describe neither it nor TMatrixTBase<T>: TMatrixTBase<T>'s
// class buffer (TObject, fNrows, fNcols, fRowLwb, fColLwb, fNelems, fNrowIndex, fTol), then after
// its byte count the upper triangle row by row. Read as ROOT's TMatrixTSym<T>::Streamer reads it:
// fElements is the whole symmetric matrix. Here a vector<TMatrixTSym<double>>, as a branch of
// one holds it, and a float matrix; a shape that is no symmetric matrix is refused.
TEST(ObjectDecoder, SymmetricMatricesOfTheirOwnStreamer) {
  auto matrix = [](WBuffer& b, int n, const std::vector<double>& triangle, bool single, int nelems = -1) {
    size_t c = b.WriteVersion(5);  // TMatrixTBase<T>'s version
    b.WriteI16(1);                 // TObject: version, fUniqueID, fBits
    b.WriteU32(0);
    b.WriteU32(0x03000000);
    for (int v : {n, n, 0, 0, nelems < 0 ? n * n : nelems, 0}) b.WriteI32(v);
    if (single) b.WriteF32(1e-7f);
    else b.WriteF64(2.2e-16);
    b.SetByteCount(c);
    for (double x : triangle) {
      if (single) b.WriteF32(static_cast<float>(x));
      else b.WriteF64(x);
    }
  };
  WBuffer b;
  size_t c = b.WriteVersion(6);
  b.WriteI32(2);
  matrix(b, 3, {1, 2, 3, 4, 5, 6}, false);  // rows (1 2 3), (4 5), (6)
  matrix(b, 1, {-7.5}, false);
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(nullptr);
  json v = d.Value(r, "vector<TMatrixTSym<double> >");
  ASSERT_EQ(v.size(), 2u) << v.dump();
  EXPECT_EQ(v[0]["fNrows"], 3);
  EXPECT_EQ(v[0]["fNelems"], 9);
  EXPECT_EQ(v[0]["fTol"], 2.2e-16);
  EXPECT_EQ(v[0]["fElements"], json::parse("[1.0, 2.0, 3.0, 2.0, 4.0, 5.0, 3.0, 5.0, 6.0]")) << v.dump();
  EXPECT_EQ(v[1]["fElements"], json::parse("[-7.5]"));
  EXPECT_EQ(r.remaining(), 0u);

  WBuffer f;
  matrix(f, 2, {0.5, 0.25, 0.125}, true);
  rec = f.bytes();
  RBuffer rf(rec.data(), rec.size());
  json m = d.Object(rf, "TMatrixFSym");
  EXPECT_EQ(m["fElements"], json::parse("[0.5, 0.25, 0.25, 0.125]")) << m.dump();
  EXPECT_EQ(m["fTol"], static_cast<double>(1e-7f));

  WBuffer bad;
  matrix(bad, 2, {1, 2, 3}, false, 3);  // fNelems 3 for 2 x 2
  rec = bad.bytes();
  RBuffer rb(rec.data(), rec.size());
  try {
    d.Object(rb, "TMatrixTSym<double>");
    ADD_FAILURE() << "no exception";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("is not a symmetric matrix"), std::string::npos) << e.what();
  }
}

// Member-wise sequences of pairs (vector<pair<TLorentzVector,int>> in uproot-issue-643) and maps
// of objects: the value class's version, the count, then all firsts and all seconds. A column of
// objects has each object's own header (their streamer's), one of strings a header for the
// column, one of numbers none.
TEST(ObjectDecoder, MemberwisePairsOfObjectsAndStrings) {
  std::vector<StreamerInfo> infos = Infos();
  ObjectDecoder d(&infos);
  auto point = [](WBuffer& b, float x, float y) {
    size_t c = b.WriteVersion(2);
    b.WriteF32(x);
    b.WriteF32(y);
    b.SetByteCount(c);
  };
  {
    WBuffer b;
    size_t c = b.WriteVersion(static_cast<int16_t>(6 | kStreamedMemberWise));
    b.WriteI16(1);  // pair<Point,int>'s version
    b.WriteI32(2);
    point(b, 1, 2);
    point(b, 3, 4);
    b.WriteI32(22);
    b.WriteI32(-5);
    b.SetByteCount(c);
    std::vector<uint8_t> rec = b.bytes();
    RBuffer r(rec.data(), rec.size());
    json v = d.Value(r, "vector<pair<Point,int> >");
    EXPECT_EQ(v, json::parse(R"([[{"x": 1.0, "y": 2.0}, 22], [{"x": 3.0, "y": 4.0}, -5]])")) << v.dump();
    EXPECT_EQ(r.remaining(), 0u);
  }
  {
    WBuffer b;
    size_t c = b.WriteVersion(static_cast<int16_t>(6 | kStreamedMemberWise));
    b.WriteI16(1);
    b.WriteI32(2);
    size_t col = b.WriteVersion(9);  // the strings' column
    for (const char* s : {"run", "detector"}) {
      b.WriteU8(static_cast<uint8_t>(std::strlen(s)));
      for (const char* p = s; *p; ++p) b.WriteU8(static_cast<uint8_t>(*p));
    }
    b.SetByteCount(col);
    b.WriteF64(0.5);
    b.WriteF64(-1.25);
    b.SetByteCount(c);
    std::vector<uint8_t> rec = b.bytes();
    RBuffer r(rec.data(), rec.size());
    json v = d.Value(r, "vector<pair<string,double> >");
    EXPECT_EQ(v, json::parse(R"([["run", 0.5], ["detector", -1.25]])")) << v.dump();
  }
  {
    WBuffer b;
    size_t c = b.WriteVersion(static_cast<int16_t>(6 | kStreamedMemberWise));
    b.WriteI16(1);
    b.WriteI32(1);
    b.WriteI32(7);
    point(b, -1, 0.5f);
    b.SetByteCount(c);
    std::vector<uint8_t> rec = b.bytes();
    RBuffer r(rec.data(), rec.size());
    json v = d.Value(r, "map<int,Point>");
    EXPECT_EQ(v, json::parse(R"([[7, {"x": -1.0, "y": 0.5}]])")) << v.dump();
  }
}

// An event class written whole, as the groot-written uproot-small-evnt-tree-nosplit and
// uproot-issue46 hold one per entry: a fixed bool array, a counted array (its flag byte, then N
// values), std::string and STL members as ROOT's descriptions give them (fType 500: each its
// byte count and version), vector<bool> among them.
TEST(ObjectDecoder, EventWithArraysStringsAndVectorsOfBool) {
  StreamerInfo ev;
  ev.name = "Event";
  ev.classVersion = 1;
  StreamerElement arr = Elem(ElementKind::kBasicType, "ArrayBool", kOffsetL + kBool, "bool");
  arr.arrayDim = 1;
  arr.arrayLength = 3;
  arr.maxIndex[0] = 3;
  StreamerElement slice = Elem(ElementKind::kBasicPointer, "SliceI64", kOffsetP + kLong64, "Long64_t*", "[N]");
  slice.countName = "N";
  StreamerElement str = Elem(ElementKind::kSTLstring, "StdStr", kStreamer, "string");
  StreamerElement vb = Elem(ElementKind::kSTL, "StlVecBool", kStreamer, "vector<bool>");
  StreamerElement vs = Elem(ElementKind::kSTL, "StlVecStr", kStreamer, "vector<string>");
  ev.elements = {arr, Elem(ElementKind::kBasicType, "N", kInt, "int"), slice, str, vb, vs};
  std::vector<StreamerInfo> infos = {ev};

  WBuffer b;
  size_t c = b.WriteVersion(1);
  for (uint8_t v : {1, 0, 1}) b.WriteU8(v);
  b.WriteI32(2);
  b.WriteU8(1);  // the counted array's flag
  b.WriteI64(-3);
  b.WriteI64(1LL << 40);
  auto text = [&](const std::string& s) {
    b.WriteU8(static_cast<uint8_t>(s.size()));
    b.WriteBytes(s.data(), s.size());
  };
  size_t sc = b.WriteVersion(9);
  text("evt-001");
  b.SetByteCount(sc);
  const int nbool = 300;  // more than fits a byte count of one
  size_t bc = b.WriteVersion(9);
  b.WriteI32(nbool);
  for (int i = 0; i < nbool; ++i) b.WriteU8(i % 3 == 0);
  b.SetByteCount(bc);
  size_t vc = b.WriteVersion(9);
  b.WriteI32(2);
  text("vec-1");
  text("");
  b.SetByteCount(vc);
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos);
  json v = d.Object(r, "Event");
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(v["ArrayBool"], json::parse("[1, 0, 1]")) << v.dump();
  EXPECT_EQ(v["SliceI64"], json::parse(R"(["-3", "1099511627776"])")) << v.dump();
  EXPECT_EQ(v["StdStr"], "evt-001") << v.dump();
  ASSERT_EQ(v["StlVecBool"].size(), static_cast<size_t>(nbool)) << v.dump();
  for (int i = 0; i < nbool; ++i) EXPECT_EQ(v["StlVecBool"][i], i % 3 == 0 ? 1 : 0) << i;
  EXPECT_EQ(v["StlVecStr"], json::parse(R"(["vec-1", ""])")) << v.dump();
}

// A class without ClassDef (ROOT::Math's vectors, uproot-issue-513's XYZVectorF members): ROOT
// writes version 0 and the class's checksum after each byte count, so an entry of one is 20 bytes
// of headers (the vector's and its fCoordinates') and then fX, fY, fZ. The checksums pick the
// descriptions.
TEST(ObjectDecoder, ForeignClassesWithChecksumHeaders) {
  const std::string vec = "ROOT::Math::DisplacementVector3D<ROOT::Math::Cartesian3D<float>,ROOT::Math::DefaultCoordinateSystemTag>";
  const std::string cart = "ROOT::Math::Cartesian3D<float>";
  StreamerInfo c;
  c.name = cart;
  c.classVersion = 1;
  c.checksum = 0x11223344;
  c.elements = {Elem(ElementKind::kBasicType, "fX", kFloat, "float"), Elem(ElementKind::kBasicType, "fY", kFloat, "float"),
                Elem(ElementKind::kBasicType, "fZ", kFloat, "float")};
  StreamerInfo other = c;  // another version of it, which the checksum rules out
  other.checksum = 0x55667788;
  other.elements.pop_back();
  StreamerInfo v;
  v.name = vec;
  v.classVersion = 1;
  v.checksum = 0x01020304;
  v.elements = {Elem(ElementKind::kObjectAny, "fCoordinates", kAny, cart.c_str())};
  std::vector<StreamerInfo> infos = {other, c, v};
  WBuffer b;
  size_t outer = b.WriteVersion(0);
  b.WriteU32(v.checksum);
  size_t inner = b.WriteVersion(0);
  b.WriteU32(c.checksum);
  const float xyz[3] = {-11.16814136505127f, 85.2090835571289f, 57.95511245727539f};
  for (float x : xyz) b.WriteF32(x);
  b.SetByteCount(inner);
  b.SetByteCount(outer);
  std::vector<uint8_t> rec = b.bytes();
  ASSERT_EQ(rec.size(), 32u);  // 20 bytes of headers, 12 of values
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos);
  json o = d.Object(r, vec);
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(o["fCoordinates"]["fX"], static_cast<double>(xyz[0])) << o.dump();
  EXPECT_EQ(o["fCoordinates"]["fY"], static_cast<double>(xyz[1])) << o.dump();
  EXPECT_EQ(o["fCoordinates"]["fZ"], static_cast<double>(xyz[2])) << o.dump();
}

// The member of type vector<T> of all objects of a split collection, as its member branch holds
// an entry (ROOT's TStreamerInfo::ReadBuffer for kSTL over n objects): one byte count and version
// for the column; member-wise, one version of the value class, then each object's count and
// member-wise body; object-wise, each object's count and items.
TEST(ObjectDecoder, CollectionColumnsOfSplitCollections) {
  std::vector<StreamerInfo> infos = Infos();
  ObjectDecoder d(&infos);
  const std::vector<std::vector<std::pair<float, float>>> points = {{{1, 2}, {3, 4}}, {}, {{5, 6}}};
  WBuffer b;
  size_t c = b.WriteVersion(static_cast<int16_t>(9 | kStreamedMemberWise));
  b.WriteI16(2);  // Point's version, once
  for (const auto& p : points) {
    b.WriteI32(static_cast<int32_t>(p.size()));
    for (const auto& xy : p) b.WriteF32(xy.first);
    for (const auto& xy : p) b.WriteF32(xy.second);
  }
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  json col = d.CollectionColumn(r, "vector<Point>", 3);
  EXPECT_EQ(r.remaining(), 0u);
  json want = json::array();
  for (const auto& p : points) {
    json items = json::array();
    for (const auto& xy : p) items.push_back({{"x", xy.first}, {"y", xy.second}});
    want.push_back(items);
  }
  EXPECT_EQ(col, want) << col.dump();

  WBuffer s;
  c = s.WriteVersion(9);
  for (int n : {2, 0}) {
    s.WriteI32(n);
    for (int k = 0; k < n; ++k) {
      s.WriteU8(1);
      s.WriteU8(static_cast<uint8_t>('a' + k));
    }
  }
  s.SetByteCount(c);
  rec = s.bytes();
  RBuffer rs(rec.data(), rec.size());
  EXPECT_EQ(d.CollectionColumn(rs, "vector<string>", 2), json::parse(R"([["a", "b"], []])"));
  // a std::string member of 56 objects, all empty: the frame and 56 bare strings, 62 bytes (an
  // entry of uproot-issue-214)
  WBuffer e;
  c = e.WriteVersion(9);
  for (int k = 0; k < 56; ++k) e.WriteU8(0);
  e.SetByteCount(c);
  rec = e.bytes();
  ASSERT_EQ(rec.size(), 62u);
  RBuffer re(rec.data(), rec.size());
  EXPECT_EQ(d.CollectionColumn(re, "string", 56), json(std::vector<std::string>(56)));
  // an entry with no objects may hold no bytes at all
  RBuffer empty(rec.data(), 0);
  EXPECT_EQ(d.CollectionColumn(empty, "vector<string>", 0), json::array());
}

// A reference wrapped in a byte count (40 00 00 04, then the tag), as groot writes the leaves of
// uproot-issue-413: ROOT's reader (TBufferFile::ReadObjectAny) takes it as the reference it holds.
TEST(ObjectDecoder, ReferencesWrappedInAByteCount) {
  std::vector<StreamerInfo> infos = Infos();
  StreamerInfo pair;
  pair.name = "Pair";
  pair.classVersion = 1;
  pair.elements = {Elem(ElementKind::kObjectPointer, "a", kAnyP, "Point*"), Elem(ElementKind::kObjectPointer, "b", kAnyP, "Point*")};
  infos.push_back(pair);
  WBuffer b;
  size_t c = b.WriteVersion(1);
  size_t pa = b.pos();
  b.WriteU32(0);
  WriteClassTag(b, "Point");
  WritePoint(b, 3, -4);
  b.SetByteCount(pa);
  b.WriteU32(0x40000004);
  b.WriteU32(static_cast<uint32_t>(pa + kMapOffset));
  b.SetByteCount(c);
  std::vector<uint8_t> rec = b.bytes();
  RBuffer r(rec.data(), rec.size());
  ObjectDecoder d(&infos);
  json v = d.Object(r, "Pair");
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(v["b"], v["a"]) << v.dump();
  EXPECT_EQ(v["b"]["y"], -4.0) << v.dump();
}

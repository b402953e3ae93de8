// Histograms of classes the library does not model (TH3*, TProfile3D) are described from their
// members as the file's class descriptions decode them. The same description of the modeled
// classes must come out either way, and the members of 3-D histograms and profiles land where
// the JSON dump shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TKey.h"
#include "dump/JsonDump.h"
#include "dump/ObjectDecoder.h"
#include "io/FileImpl.h"
#include "objects/StreamerInfo.h"
#include "Testing.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace rootlite;

// Every histogram of the real fixture files, in every directory: the description from its
// decoded members equals the one from the modeled class.
TEST(DecodedHistogram, DescribesModeledHistogramsAsTheirClassesDo) {
  fs::path root(testing_rl::FixturesDir());
  if (!fs::is_directory(root / "rootfiles")) GTEST_SKIP() << "fixtures not found at " << root << " (set ROOTLITE_FIXTURES)";
  int compared = 0;
  for (const char* sub : {"rootfiles", "wide/rootfiles"}) {
    if (!fs::is_directory(root / sub)) continue;
    for (const auto& e : fs::directory_iterator(root / sub)) {
      if (e.path().extension() != ".root") continue;
      TFile f(e.path().c_str());
      if (!f.IsOpen()) continue;
      std::function<void(TDirectoryFile*)> walk = [&](TDirectoryFile* d) {
        for (TObject* o : *d->GetListOfKeys()) {
          auto* k = static_cast<TKey*>(o);
          std::string cls = k->GetClassName();
          if (cls == "TDirectory" || cls == "TDirectoryFile") {
            if (auto* s = dynamic_cast<TDirectoryFile*>(d->Get(k->GetName()))) walk(s);
            continue;
          }
          if (!dump::InheritsFromTH1(f.Impl(), cls)) continue;
          SCOPED_TRACE(e.path().filename().string() + ": " + k->GetName());
          TObject* obj = k->ReadObj();
          ASSERT_NE(obj, nullptr);
          json modeled, decoded;
          std::string why;
          dump::DescribeHistogram(obj, modeled);
          ASSERT_TRUE(dump::DescribeHistogramRecord(k, f.Impl(), decoded, why)) << why;
          EXPECT_EQ(decoded.dump(1), modeled.dump(1));
          ++compared;
        }
      };
      walk(&f);
    }
  }
  EXPECT_GT(compared, 20);
}

namespace {

StreamerElement Element(ElementKind kind, const char* name, int type, const char* typeName, int baseVersion = 0) {
  StreamerElement e;
  e.kind = kind;
  e.name = name;
  e.type = type;
  e.typeName = typeName;
  e.baseVersion = baseVersion;
  return e;
}

StreamerInfo Info(const char* name, int version, std::vector<StreamerElement> elements) {
  StreamerInfo i;
  i.name = name;
  i.classVersion = version;
  i.elements = std::move(elements);
  return i;
}

}  // namespace

// A TProfile3D record: its TH1 part written by the library (a TH2D's, whose axes are all
// there), the TH3, TH3D and TProfile3D members after it as ROOT's descriptions lay them out.
TEST(DecodedHistogram, ThreeDimensionalProfileFromItsMembers) {
  std::vector<StreamerInfo> infos;
  for (const StreamerInfo* i : StreamerInfoClosure({"TH1D"})) infos.push_back(*i);
  const StreamerInfo* th1 = BuiltinStreamerInfo("TH1");
  ASSERT_NE(th1, nullptr);
  StreamerElement arrayD;  // a TArrayD member, as TH1 describes fSumw2
  for (const auto& e : th1->elements)
    if (e.name == "fSumw2") arrayD = e;
  auto arrayMember = [&](const char* name) {
    StreamerElement e = arrayD;
    e.name = name;
    return e;
  };
  std::vector<StreamerElement> th3 = {Element(ElementKind::kBase, "TH1", 0, "BASE", th1->classVersion),
                                      Element(ElementKind::kBase, "TAtt3D", 0, "BASE", 1)};
  for (const char* m : {"fTsumwy", "fTsumwy2", "fTsumwxy", "fTsumwz", "fTsumwz2", "fTsumwxz", "fTsumwyz"})
    th3.push_back(Element(ElementKind::kBasicType, m, kDouble, "double"));
  infos.push_back(Info("TAtt3D", 1, {}));
  infos.push_back(Info("TH3", 6, th3));
  infos.push_back(Info("TH3D", 4, {Element(ElementKind::kBase, "TH3", 0, "BASE", 6),
                                   Element(ElementKind::kBase, "TArrayD", 0, "BASE", 1)}));
  infos.push_back(Info("TProfile3D", 8,
                       {Element(ElementKind::kBase, "TH3D", 0, "BASE", 4), arrayMember("fBinEntries"),
                        Element(ElementKind::kBasicType, "fErrorMode", kInt, "EErrorType"),
                        Element(ElementKind::kBasicType, "fTmin", kDouble, "double"),
                        Element(ElementKind::kBasicType, "fTmax", kDouble, "double"),
                        Element(ElementKind::kBasicType, "fTsumwt", kDouble, "double"),
                        Element(ElementKind::kBasicType, "fTsumwt2", kDouble, "double"), arrayMember("fBinSumw2")}));

  TH2D h("p3", "profile", 2, 0., 2., 3, 0., 3.);
  h.GetZaxis()->Set(4, -1., 1.);
  h.GetZaxis()->SetTitle("z");
  const int ncells = 4 * 5 * 6;
  auto arrayBody = [](WBuffer& b, int n, double scale) {
    b.WriteI32(n);
    for (int i = 0; i < n; ++i) b.WriteF64(scale * i);
  };
  WBuffer b;
  size_t p3 = b.WriteVersion(8), d3 = b.WriteVersion(4), t3 = b.WriteVersion(6);
  h.TH1::WriteStreamer(b);
  b.SetByteCount(b.WriteVersion(1));  // TAtt3D: no members
  for (int i = 1; i <= 7; ++i) b.WriteF64(10. * i);  // fTsumwy ... fTsumwyz
  b.SetByteCount(t3);
  arrayBody(b, ncells, 1.);  // contents
  b.SetByteCount(d3);
  arrayBody(b, ncells, 0.5);  // fBinEntries
  b.WriteI32(1);
  for (double v : {-5., 5., 7., 8.}) b.WriteF64(v);
  arrayBody(b, 0, 0.);  // fBinSumw2, empty
  b.SetByteCount(p3);

  RBuffer r(b.data(), b.pos());
  dump::ObjectDecoder d(&infos, true);
  d.TagClasses(true);
  json f = d.Object(r, "TProfile3D");
  EXPECT_EQ(r.remaining(), 0u);
  json o;
  dump::DescribeDecodedHistogram(f, "TProfile3D", o);
  EXPECT_EQ(o["dim"], 3);
  EXPECT_EQ(o["zaxis"]["nbins"], 4);
  EXPECT_EQ(o["zaxis"]["min"], -1.);
  EXPECT_EQ(o["zaxis"]["title"], "z");
  EXPECT_EQ(o["yaxis"]["nbins"], 3);
  ASSERT_EQ(o["contents"].size(), static_cast<size_t>(ncells));
  EXPECT_EQ(o["contents"][7], 7.);
  EXPECT_EQ(o["stats"]["tsumwxz"], 60.);
  EXPECT_EQ(o["stats"]["tsumwyz"], 70.);
  EXPECT_FALSE(o["stats"].contains("tsumwt"));  // as JSROOT's dump: the sums over the axes only
  EXPECT_EQ(o["profile"]["binentries"][2], 1.);
  EXPECT_EQ(o["profile"]["binsumw2"], nullptr);
  EXPECT_EQ(o["profile"]["errormode"], 1);
  EXPECT_EQ(o["profile"]["tmin"], -5.);
  EXPECT_EQ(o["profile"]["tmax"], 5.);
  EXPECT_EQ(o["functions"], json::array());
}

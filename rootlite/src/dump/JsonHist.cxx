/*
 * Turns histograms and functions into JSON by two routes that use the same keys. DescribeHistogram
 * takes an object already read and asks its accessors; DescribeHistogramRecord decodes a key's raw
 * record with the file's class descriptions and hands the resulting member tree to
 * DescribeDecodedHistogram. Axis and Function serve the first route, DecodedAxis and
 * DecodedFunction the second, so a key changed in one of a pair has to change in the other too.
 * Decoded members are looked up through Member, so a class that lacks one mostly shows null there
 * instead of failing.
 */
#include <cmath>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "JsonDump.h"
#include "TAxis.h"
#include "TF1.h"
#include "TH1.h"
#include "TH2.h"
#include "TH3.h"
#include "THashList.h"
#include "TObjString.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TKey.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "bytes/Buffer.h"
#include "io/FileImpl.h"
#include "objects/ObjectIO.h"
#include "ObjectDecoder.h"
#include "TypeDecode.h"

namespace rootlite::dump {

namespace {

using json = nlohmann::ordered_json;

json Doubles(const TArrayD& a) {
  json v = json::array();
  for (Int_t i = 0; i < a.GetSize(); ++i) v.push_back(Number(a.At(i)));
  return v;
}

// "edges" is present only for variable bins, while "labels" is there in either case: null for an
// axis without labels, else one entry per bin from 1 to nbins. With three bins and only bin 2
// labelled "b" it is [null, "b", null].
json Axis(const TAxis* a) {
  json o;
  o["nbins"] = a->GetNbins();
  o["min"] = Number(a->GetXmin());
  o["max"] = Number(a->GetXmax());
  o["title"] = Text(a->GetTitle());
  if (a->IsVariableBinSize()) o["edges"] = Doubles(*a->GetXbins());
  if (a->GetLabels() && a->GetLabels()->GetSize() > 0) {
    json l = json::array();
    for (Int_t i = 1; i <= a->GetNbins(); ++i) {
      const char* s = a->GetBinLabel(i);
      l.push_back(s && *s ? json(Text(s)) : json(nullptr));
    }
    o["labels"] = l;
  } else {
    o["labels"] = nullptr;
  }
  return o;
}

// Describes an entry of a histogram's function list. `file` is needed only for a TUnknownObject,
// whose raw body is decoded with the file's class descriptions to find its name and title; without
// a file both are null. Objects that are not a TF1 stop after class, name and title.
json Function(const TObject* o, TFile* file) {
  json f;
  if (auto* u = dynamic_cast<const rootlite::TUnknownObject*>(o)) {
    // name and title where the class has them
    f["class"] = Text(u->StoredClassName());
    json fields;
    if (file) {
      rootlite::RBuffer b(u->Body().data(), u->Body().size());
      fields = DecodeFields(b, file->Impl(), u->StoredClassName());
    }
    // `fields` is still a null value when there was no file; contains() is false for that as well,
    // so the lookup is not reached.
    f["name"] = fields.contains("fName") ? fields["fName"] : json(nullptr);
    f["title"] = fields.contains("fTitle") ? fields["fTitle"] : json(nullptr);
    return f;
  }
  f["class"] = Text(o->ClassName());
  f["name"] = Text(o->GetName());
  f["title"] = Text(o->GetTitle());
  auto* tf = dynamic_cast<const TF1*>(o);
  if (!tf) return f;
  f["xmin"] = Number(tf->GetXmin());
  f["xmax"] = Number(tf->GetXmax());
  f["npar"] = tf->GetNpar();
  json p = json::array(), e = json::array();
  for (Int_t i = 0; i < tf->GetNpar(); ++i) {
    p.push_back(Number(tf->GetParameter(i)));
    e.push_back(Number(tf->GetParError(i)));
  }
  f["params"] = p;
  f["errors"] = e;
  f["chisquare"] = Number(tf->GetChisquare());
  f["ndf"] = tf->GetNDF();
  f["formula"] = Text(tf->GetTitle());
  return f;
}

// Histograms of classes this library does not model (TH3L, TProfile3D, ...) are described from
// their members as the file's descriptions decode them, member by member as for the others.

// A member's name without its "f", in lower case: fTsumwx2 -> tsumwx2.
std::string LowerName(const char* member) {
  // Drops the first character whatever it is, so the name must not be empty. The cast to unsigned
  // char matters because tolower is undefined for negative values.
  std::string n = member + 1;
  for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// Gives null both for a missing key and for an `f` that is not an object, so calls can be nested,
// as in Member(Member(f, "fFormula"), "fFormula"), without testing each level.
json Member(const json& f, const char* k) { return f.is_object() && f.contains(k) ? f[k] : json(nullptr); }

// A list member (TArray, fXbins) with elements, else null.
json NonEmpty(const json& v) { return v.is_array() && !v.empty() ? v : json(nullptr); }

// The counterpart of Axis for a decoded TAxis. The label list holds only the bins that have a
// label, in the list's own order, so a row of nulls is made first and each label is put at its
// bin: id 2 of three bins goes to index 1.
json DecodedAxis(const json& a) {
  json o;
  o["nbins"] = Member(a, "fNbins");
  o["min"] = Member(a, "fXmin");
  o["max"] = Member(a, "fXmax");
  o["title"] = Member(a, "fTitle");
  if (json e = NonEmpty(Member(a, "fXbins")); !e.is_null()) o["edges"] = e;
  // a label's TObjString carries the number of its bin as its unique id
  json labels = nullptr;
  json list = Member(Member(a, "fLabels"), "arr");
  if (list.is_array()) {
    long long n = o["nbins"].is_number_integer() ? o["nbins"].get<long long>() : 0;
    labels = json::array();
    for (long long i = 0; i < n; ++i) labels.push_back(nullptr);
    for (const auto& s : list) {
      json id = Member(s, "fUniqueID");
      // The id comes from the file and becomes an index, so ids below 1 or above the number of
      // bins are passed over. If two labels carry the same id, the later one stays.
      if (id.is_number_integer() && id.get<long long>() >= 1 && id.get<long long>() <= n)
        labels[static_cast<size_t>(id.get<long long>() - 1)] = Member(s, "fString");
    }
  }
  o["labels"] = labels;
  return o;
}

// Relies on the "_typename" tags that DescribeHistogramRecord switches on; without a tag the class
// is empty and only class, name and title are given.
json DecodedFunction(const json& f) {
  std::string cls = Member(f, "_typename").is_string() ? Member(f, "_typename").get<std::string>() : "";
  json r;
  r["class"] = cls;
  r["name"] = Member(f, "fName");
  r["title"] = Member(f, "fTitle");
  static const std::regex tf1("^(TF1|TF2|TF3|TF12)");
  if (!std::regex_search(cls, tf1) || !f.contains("fNpar")) return r;
  r["xmin"] = Member(f, "fXmin");
  r["xmax"] = Member(f, "fXmax");
  r["npar"] = Member(f, "fNpar");
  json params = Member(f, "fParams");
  if (params.is_object()) params = Member(params, "fParameters");  // ROOT 6: TF1Parameters
  // Parameters are looked for in up to three places: fParams as a list, the fParameters inside it
  // when it is an object, and last the formula's own fClingParameters.
  if (!params.is_array()) params = Member(Member(f, "fFormula"), "fClingParameters");
  r["params"] = params.is_array() ? params : json(nullptr);
  r["errors"] = Member(f, "fParErrors").is_array() ? Member(f, "fParErrors") : json(nullptr);
  r["chisquare"] = Member(f, "fChisquare");
  r["ndf"] = Member(f, "fNDF");
  json formula = Member(Member(f, "fFormula"), "fFormula");  // ROOT 6: the TF1's TFormula
  if (!formula.is_string()) formula = f.contains("fExpr") ? Member(f, "fTitle") : json(nullptr);  // ROOT 5
  r["formula"] = formula;
  return r;
}

}  // namespace

// Walks the base classes depth first, for example TProfile3D, TH3D, TH3, TH1. A class without a
// description ends its branch with false, and the depth limit stops descriptions that name each
// other as bases.
bool InheritsFromTH1(FileImpl& file, const std::string& cls, int depth) {
  if (cls == "TH1") return true;
  const StreamerInfo* info = depth < 16 ? file.FindStreamerInfo(cls) : nullptr;
  if (!info) return false;
  for (const auto& e : info->elements)
    if (e.kind == ElementKind::kBase && InheritsFromTH1(file, e.name, depth + 1)) return true;
  return false;
}

// The dimension comes from the start of the class name: TProfile3D gives 3, TH2F gives 2, and a
// name matching neither pattern gives 1. The bin contents are under "fArray" because the decoder
// stores a TArray base class under that name.
void DescribeDecodedHistogram(const json& f, const std::string& cls, json& o) {
  static const std::regex dim3("^(TH3|TProfile3D)"), dim2("^(TH2|TProfile2D)");
  int dim = std::regex_search(cls, dim3) ? 3 : std::regex_search(cls, dim2) ? 2 : 1;
  o["dim"] = dim;
  o["entries"] = Member(f, "fEntries");
  o["xaxis"] = DecodedAxis(Member(f, "fXaxis"));
  if (dim >= 2) o["yaxis"] = DecodedAxis(Member(f, "fYaxis"));
  if (dim >= 3) o["zaxis"] = DecodedAxis(Member(f, "fZaxis"));
  o["contents"] = Member(f, "fArray").is_array() ? Member(f, "fArray") : json(nullptr);
  o["sumw2"] = NonEmpty(Member(f, "fSumw2"));
  json stats = json::object();
  // Only the sums the class has are copied, so a one-dimensional histogram has no y or z keys
  // here.
  for (const char* k : {"fTsumw", "fTsumw2", "fTsumwx", "fTsumwx2", "fTsumwy", "fTsumwy2", "fTsumwxy", "fTsumwz",
                        "fTsumwz2", "fTsumwxz", "fTsumwyz"})
    if (f.contains(k)) stats[LowerName(k)] = f[k];
  o["stats"] = stats;
  o["minimum"] = Member(f, "fMinimum");
  o["maximum"] = Member(f, "fMaximum");
  // The presence of fBinEntries, not the class name, is what marks a profile.
  if (f.contains("fBinEntries")) {
    json p;
    p["binentries"] = Member(f, "fBinEntries").is_array() ? Member(f, "fBinEntries") : json::array();
    p["binsumw2"] = NonEmpty(Member(f, "fBinSumw2"));
    p["errormode"] = Member(f, "fErrorMode");
    for (const char* k : {"fYmin", "fYmax", "fZmin", "fZmax", "fTmin", "fTmax"})
      if (f.contains(k)) p[LowerName(k)] = f[k];
    o["profile"] = p;
  }
  json fs = json::array();
  json list = Member(Member(f, "fFunctions"), "arr");
  if (list.is_array())
    for (const auto& fn : list) fs.push_back(DecodedFunction(fn));
  o["functions"] = fs;
}

// `o` is filled only after the whole record has been decoded, so a false return leaves it as it
// was.
bool DescribeHistogramRecord(TKey* key, FileImpl& file, json& o, std::string& why) {
  std::vector<uint8_t> rec;
  if (!key->ReadRecord(rec)) {
    why = "its record cannot be read";
    return false;
  }
  try {
    RBuffer b(rec.data(), rec.size());
    // The buffer holds the record from its key header on and decoding starts behind that header,
    // because back references in ROOT records count their offsets from the start of the key.
    b.SetPos(static_cast<size_t>(key->GetKeylen()));
    // Strict decoding: a member that cannot be read raises a FormatError, which becomes `why`,
    // instead of giving a histogram with parts left out.
    ObjectDecoder d(file.StreamerInfos(), true);
    d.TagClasses(true);
    json f = d.Object(b, key->GetClassName());
    DescribeDecodedHistogram(f, key->GetClassName(), o);
    return true;
  } catch (const FormatError& e) {
    why = e.what();
    return false;
  }
}

// Leaves `o` untouched for an object that is neither a TF1 nor a TH1.
void DescribeHistogram(TObject* obj, json& o) {
  auto* h = dynamic_cast<TH1*>(obj);
  if (auto* f = dynamic_cast<TF1*>(obj)) {
    o["function"] = Function(f, nullptr);
    return;
  }
  if (!h) return;
  int dim = h->GetDimension();
  o["dim"] = dim;
  o["entries"] = Number(h->GetEntries());
  o["xaxis"] = Axis(h->GetXaxis());
  if (dim >= 2) o["yaxis"] = Axis(h->GetYaxis());
  if (dim >= 3) o["zaxis"] = Axis(h->GetZaxis());
  json c = json::array();
  // a profile's stored contents (the sums of w*y), not its means
  const TArrayD* raw = nullptr;
  if (auto* p1 = dynamic_cast<const TProfile*>(h)) raw = p1;
  if (auto* p2 = dynamic_cast<const TProfile2D*>(h)) raw = p2;
  // The cells include underflow and overflow, so ten bins in one dimension give twelve values. For
  // a profile the array is read directly: fills of y = 2 and y = 4 in one bin with weight 1 give 6
  // here, where GetBinContent would give 3.
  for (Int_t i = 0; i < h->GetNcells(); ++i) c.push_back(Number(raw ? raw->At(i) : h->GetBinContent(i)));
  o["contents"] = c;
  o["sumw2"] = h->GetSumw2N() > 0 ? Doubles(*h->GetSumw2()) : json(nullptr);
  Double_t st[4];
  h->GetStoredStats(st);
  json stats = {{"tsumw", Number(st[0])}, {"tsumw2", Number(st[1])}, {"tsumwx", Number(st[2])}, {"tsumwx2", Number(st[3])}};
  if (auto* h2 = dynamic_cast<TH2*>(h)) {
    Double_t y[3];
    h2->GetStoredStatsY(y);
    stats["tsumwy"] = Number(y[0]);
    stats["tsumwy2"] = Number(y[1]);
    stats["tsumwxy"] = Number(y[2]);
  }
  if (auto* h3 = dynamic_cast<TH3*>(h)) {
    Double_t y[7];
    h3->GetStoredStatsYZ(y);
    // The names have to stay in the order in which GetStoredStatsYZ fills the array.
    const char* keys[7] = {"tsumwy", "tsumwy2", "tsumwxy", "tsumwz", "tsumwz2", "tsumwxz", "tsumwyz"};
    for (int i = 0; i < 7; ++i) stats[keys[i]] = Number(y[i]);
  }
  auto* prof = dynamic_cast<TProfile*>(h);
  if (prof) {
    stats["tsumwy"] = Number(prof->GetTsumwy());
    stats["tsumwy2"] = Number(prof->GetTsumwy2());
  }
  auto* prof2 = dynamic_cast<TProfile2D*>(h);
  if (prof2) {
    // A TProfile2D is also a TH2, so its y sums are already in place and only the z sums are
    // added.
    stats["tsumwz"] = Number(prof2->GetTsumwz());
    stats["tsumwz2"] = Number(prof2->GetTsumwz2());
  }
  o["stats"] = stats;
  o["minimum"] = Number(h->GetMinimumStored());
  o["maximum"] = Number(h->GetMaximumStored());
  // as rootdump: the bin entries always a list, their sums of squares null when absent
  auto profile = [](const TArrayD& entries, const TArrayD& sumw2, Int_t mode) {
    // nlohmann reads a list of pairs that each begin with a string as an object, which is why the
    // limits can be added to it by key afterwards.
    return json{{"binentries", Doubles(entries)},
                {"binsumw2", sumw2.GetSize() == 0 ? json(nullptr) : Doubles(sumw2)},
                {"errormode", mode}};
  };
  if (prof) {
    o["profile"] = profile(prof->GetBinEntriesArray(), prof->GetBinSumw2Array(), prof->GetErrorMode());
    o["profile"]["ymin"] = Number(prof->GetYmin());
    o["profile"]["ymax"] = Number(prof->GetYmax());
  }
  if (prof2) {
    o["profile"] = profile(prof2->GetBinEntriesArray(), prof2->GetBinSumw2Array(), prof2->GetErrorMode());
    o["profile"]["zmin"] = Number(prof2->GetZmin());
    o["profile"]["zmax"] = Number(prof2->GetZmax());
  }
  json fs = json::array();
  // The file is reached through the histogram's directory. A histogram without one passes null,
  // and functions of unknown classes then have no name or title.
  if (TList* l = h->GetListOfFunctions())
    for (TObject* f : *l) fs.push_back(Function(f, h->GetDirectory() ? h->GetDirectory()->GetFile() : nullptr));
  o["functions"] = fs;
}

}  // namespace rootlite::dump

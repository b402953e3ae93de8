#include <cmath>

#include "JsonDump.h"
#include "TAxis.h"
#include "TF1.h"
#include "TH1.h"
#include "TH2.h"
#include "THashList.h"
#include "TObjString.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "bytes/Buffer.h"
#include "io/FileImpl.h"
#include "objects/ObjectIO.h"
#include "TypeDecode.h"

namespace rootlite::dump {

namespace {

using json = nlohmann::ordered_json;

json Axis(const TAxis* a) {
  json o;
  o["nbins"] = a->GetNbins();
  o["min"] = Number(a->GetXmin());
  o["max"] = Number(a->GetXmax());
  o["title"] = Text(a->GetTitle());
  if (a->IsVariableBinSize()) {
    json e = json::array();
    const TArrayD* b = a->GetXbins();
    for (Int_t i = 0; i < b->GetSize(); ++i) e.push_back(Number(b->At(i)));
    o["edges"] = e;
  }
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

}  // namespace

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
  for (Int_t i = 0; i < h->GetNcells(); ++i) c.push_back(Number(h->GetBinContent(i)));
  o["contents"] = c;
  if (h->GetSumw2N() > 0) {
    json s = json::array();
    const TArrayD* w = h->GetSumw2();
    for (Int_t i = 0; i < w->GetSize(); ++i) s.push_back(Number(w->At(i)));
    o["sumw2"] = s;
  } else {
    o["sumw2"] = nullptr;
  }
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
  auto* prof = dynamic_cast<TProfile*>(h);
  if (prof) {
    stats["tsumwy"] = Number(prof->GetTsumwy());
    stats["tsumwy2"] = Number(prof->GetTsumwy2());
  }
  auto* prof2 = dynamic_cast<TProfile2D*>(h);
  if (prof2) {
    stats["tsumwz"] = Number(prof2->GetTsumwz());
    stats["tsumwz2"] = Number(prof2->GetTsumwz2());
  }
  o["stats"] = stats;
  o["minimum"] = Number(h->GetMinimumStored());
  o["maximum"] = Number(h->GetMaximumStored());
  if (prof) {
    auto arr = [](const TArrayD& a) {
      json v = json::array();
      for (Int_t i = 0; i < a.GetSize(); ++i) v.push_back(Number(a.At(i)));
      return v;
    };
    o["profile"] = {{"binentries", arr(prof->GetBinEntriesArray())},
                    {"binsumw2", arr(prof->GetBinSumw2Array())},
                    {"errormode", prof->GetErrorMode()},
                    {"ymin", Number(prof->GetYmin())},
                    {"ymax", Number(prof->GetYmax())}};
  }
  if (prof2) {
    auto arr = [](const TArrayD& a) -> json {
      if (a.GetSize() == 0) return nullptr;
      json v = json::array();
      for (Int_t i = 0; i < a.GetSize(); ++i) v.push_back(Number(a.At(i)));
      return v;
    };
    o["profile"] = {{"binentries", arr(prof2->GetBinEntriesArray())},
                    {"binsumw2", arr(prof2->GetBinSumw2Array())},
                    {"errormode", prof2->GetErrorMode()},
                    {"zmin", Number(prof2->GetZmin())},
                    {"zmax", Number(prof2->GetZmax())}};
  }
  json fs = json::array();
  if (TList* l = h->GetListOfFunctions())
    for (TObject* f : *l) fs.push_back(Function(f, h->GetDirectory() ? h->GetDirectory()->GetFile() : nullptr));
  o["functions"] = fs;
}

}  // namespace rootlite::dump

/*
 * Evaluates text expressions over a tree's entries to fill histograms, print tables, count, find
 * extremes and copy selected entries. Wherever an expression is evaluated, Range first fixes the
 * half-open entry range, the tree of the first entry is loaded, and Build compiles the texts into
 * programs over one set of bindings; the loop then evaluates each entry instance by instance. A
 * selection's text follows the columns' texts, so its index equals the number of columns.
 * DrawSelect leaves its rows, weights and histogram in the player for the getters, and a watcher
 * clears the histogram pointer when that object is deleted.
 */
#include "treeplayer/TTreePlayer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "TBranch.h"
#include "TBranchElement.h"
#include "TChain.h"
#include "TDirectory.h"
#include "TError.h"
#include "TH1.h"
#include "TH2.h"
#include "TH3.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "TCollection.h"
#include "TLeaf.h"
#include "TROOT.h"
#include "TTree.h"
#include "TVirtualPad.h"
#include "expr/Expression.h"
#include "treeplayer/AxisLimits.h"
#include "treeplayer/TreeBindings.h"

namespace {

std::string Lower(const char* s) {
  std::string r = s ? s : "";
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
  // which a plain char may hold.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\n");
  return s.substr(b, e - b + 1);
}

// The expressions of one loop: the columns and the selection compiled into one
// program over the tree's bindings. Null, with one diagnostic, for a bad expression.
struct Formulas {
  std::unique_ptr<rootlite::TreeBindings> bind;
  std::vector<rootlite::expr::Program> progs;  // one per group
  // Node i belongs to text i. The nodes are kept after Build because DrawSelect and Scan compile
  // them again in other groupings.
  std::vector<std::unique_ptr<rootlite::expr::Node>> nodes;
};

// Parses each expression; errors name the expression. Returns false after one diagnostic.
bool ParseAll(const std::vector<std::string>& texts, std::vector<std::unique_ptr<rootlite::expr::Node>>& out,
              const char* where) {
  for (const std::string& t : texts) {
    try {
      out.push_back(rootlite::expr::Parse(t));
    } catch (const rootlite::expr::Error& e) {
      ::Error(where, "%s", e.what());
      return false;
    }
  }
  return true;
}

// Compiles roots (grouped: each group one program with its own loop) over fresh bindings of `tree`.
bool Build(TTree* tree, const std::vector<std::string>& texts, const std::vector<std::vector<size_t>>& groups,
           Formulas& f, const char* where) {
  if (!ParseAll(texts, f.nodes, where)) return false;
  f.bind = std::make_unique<rootlite::TreeBindings>(tree);
  // This pass compiles each expression alone and discards the result; it exists so that an error
  // can name the expression at fault. The group compile that follows has no try block and relies
  // on every root having passed here.
  for (size_t i = 0; i < texts.size(); ++i) {
    try {
      rootlite::expr::Compile({f.nodes[i].get()}, *f.bind);
    } catch (const rootlite::expr::Error& e) {
      ::Error(where, "%s in \"%s\" (tree %s)", e.what(), texts[i].c_str(), tree->GetName());
      return false;
    }
  }
  for (const auto& g : groups) {
    std::vector<const rootlite::expr::Node*> roots;
    for (size_t i : g) roots.push_back(f.nodes[i].get());
    f.progs.push_back(rootlite::expr::Compile(roots, *f.bind));
  }
  return true;
}

// A watcher of the histogram last drawn: forgets it when it is deleted.
struct HistWatch : TObject {
  // Address of the player's fHistogram member, so clearing through it changes what GetHistogram
  // returns.
  TH1** target = nullptr;
  void RecursiveRemove(TObject* obj) override {
    if (target && obj == *target) *target = nullptr;
  }
};

}  // namespace

namespace {
TVirtualTreePlayer* MakePlayer(TTree* tree) { return new TTreePlayer(tree); }
struct InstallPlayer {
  // Runs as a static constructor while the library is being loaded, which is why
  // TVirtualTreePlayer::TreePlayer can test for a maker again right after LoadPlayer.
  InstallPlayer() { TVirtualTreePlayer::SetMaker(&MakePlayer); }
} gInstallPlayer;
}  // namespace

TTreePlayer::TTreePlayer(TTree* tree) : fTree(tree) {
  auto* w = new HistWatch;
  w->target = &fHistogram;
  fWatch = w;
  // The cleanup list is what calls RecursiveRemove on the watcher when an object in its care is
  // deleted.
  gROOT->GetListOfCleanups()->Add(w);
}

TTreePlayer::~TTreePlayer() {
  // The list must drop the watcher before it is freed, or a later cleanup would call into dead
  // memory. The histogram itself is not deleted here.
  if (gROOT) gROOT->GetListOfCleanups()->Remove(fWatch);
  delete fWatch;
}

// Column i of the last DrawSelect, in the order written, or null for an index out of range. The
// pointer goes into fVal, so the next DrawSelect invalidates it. At most `estimate` rows are
// stored, which can be fewer than the number of selected rows.
Double_t* TTreePlayer::GetVal(Int_t i) const {
  if (i < 0 || i >= static_cast<Int_t>(fVal.size())) return nullptr;
  return fVal[i].data();
}

Double_t* TTreePlayer::GetW() const { return fW.data(); }

TH1* TTreePlayer::GetHistogram() const { return fHistogram; }

// Gives the half-open range [first, last); a negative nentries means all entries. With 10 entries
// in the tree, firstentry 8 and nentries 5 give 8 to 10, so entries 8 and 9 are read. A firstentry
// of 20 gives first 20 and last 10, which is why callers test first < last before loading a tree.
void TTreePlayer::Range(Long64_t nentries, Long64_t firstentry, Long64_t& first, Long64_t& last) const {
  Long64_t total = fTree->GetEntries();
  first = std::max<Long64_t>(firstentry, 0);
  if (nentries < 0 || nentries > TTree::kMaxEntries) nentries = TTree::kMaxEntries;
  last = first + nentries > total || first + nentries < first ? total : first + nentries;
}

// Splits at each colon outside brackets that is neither part of "::" nor the second half of a
// "?:". For "a>0?b:c:d" the '?' records depth 0, the first colon consumes it and stays in the
// text, and the second one splits, giving "a>0?b:c" and "d". The result has at least one element,
// and a trailing colon yields an empty last column.
std::vector<std::string> TTreePlayer::SplitColumns(const std::string& varexp) {
  std::vector<std::string> cols;
  std::string cur;
  int depth = 0;
  std::vector<int> ternary;  // depths of the '?' waiting for their ':'
  for (size_t i = 0; i < varexp.size(); ++i) {
    char c = varexp[i];
    if (c == '(' || c == '[') ++depth;
    else if (c == ')' || c == ']') --depth;
    else if (c == '?') ternary.push_back(depth);
    else if (c == ':') {
      bool dbl = (i + 1 < varexp.size() && varexp[i + 1] == ':') || (i > 0 && varexp[i - 1] == ':');
      if (dbl) {
        cur += c;
        continue;
      }
      // The depth must match too, so that a colon inside brackets does not close a '?' that stands
      // outside them.
      if (!ternary.empty() && ternary.back() == depth) {
        ternary.pop_back();
      } else if (depth == 0) {
        cols.push_back(Trim(cur));
        cur.clear();
        continue;
      }
    }
    cur += c;
  }
  cols.push_back(Trim(cur));
  return cols;
}

namespace {

// What follows ">>": the histogram's name, "+" (append), and the binning "(nx,x0,x1,ny,...)".
struct Target {
  std::string name;
  bool append = false;
  std::vector<double> binning;  // as given: nx, xmin, xmax, ny, ...
  bool given = false;
};

// Splits "+h(10,0,5)" into append, the name "h" and the binning {10, 0, 5}. It fails on an empty
// name, a missing closing bracket, an empty or non-numeric argument, or more than nine numbers,
// that is three axes of three. So "h()" is refused, while a plain "h" leaves the binning empty.
bool ParseTarget(std::string s, Target& t) {
  s = Trim(s);
  if (!s.empty() && s[0] == '+') {
    t.append = true;
    s = Trim(s.substr(1));
  }
  auto open = s.find('(');
  if (open != std::string::npos) {
    auto close = s.rfind(')');
    if (close == std::string::npos || close < open) return false;
    std::string args = s.substr(open + 1, close - open - 1);
    s = Trim(s.substr(0, open));
    size_t p = 0;
    while (p <= args.size()) {
      size_t q = args.find(',', p);
      std::string a = Trim(args.substr(p, q == std::string::npos ? std::string::npos : q - p));
      char* end = nullptr;
      double v = std::strtod(a.c_str(), &end);
      // strtod stops at the first character it can't use, so anything left at end means the
      // argument is not a plain number.
      if (a.empty() || *end) return false;
      t.binning.push_back(v);
      if (q == std::string::npos) break;
      p = q + 1;
    }
    if (t.binning.size() > 9) return false;
  }
  t.name = s;
  t.given = true;
  return !s.empty();
}

}  // namespace

// Returns the number of selected rows, or -1 on a bad request or a read failure. The histogram is
// booked as soon as its limits are known: before the loop if they are given, else from the first
// `estimate` rows, or from all rows if there are fewer. Rows kept until then are replayed into it.
Long64_t TTreePlayer::DrawSelect(const char* varexp0, const char* selection, Option_t* option, Long64_t nentries,
                                 Long64_t firstentry) {
  using rootlite::expr::Slot;
  fSelectedRows = 0;
  fDimension = 0;
  std::string opt = Lower(option);
  const bool goff = opt.find("goff") != std::string::npos;
  const bool prof = opt.find("prof") != std::string::npos;
  const bool same = opt.find("same") != std::string::npos;
  std::string drawOpt = opt;
  for (const char* word : {"goff"}) {
    auto at = drawOpt.find(word);
    if (at != std::string::npos) drawOpt.erase(at, std::strlen(word));
  }
  drawOpt = Trim(drawOpt);

  std::string varexp = varexp0 ? varexp0 : "";
  Target target;
  // The last ">>" is the redirection, so in "x>>2>>h" the first one stays in the expression.
  auto redirect = varexp.rfind(">>");
  if (redirect != std::string::npos) {
    if (!ParseTarget(varexp.substr(redirect + 2), target)) {
      Error("TTreePlayer::DrawSelect", "bad histogram after \">>\" in \"%s\"", varexp.c_str());
      return -1;
    }
    varexp = varexp.substr(0, redirect);
  }
  varexp = Trim(varexp);
  if (varexp.empty()) {
    Error("TTreePlayer::DrawSelect", "nothing to draw%s", target.given ? " (only a target histogram)" : "");
    return -1;
  }
  std::vector<std::string> cols = SplitColumns(varexp);
  for (const auto& c : cols)
    if (c.empty()) {
      Error("TTreePlayer::DrawSelect", "empty column in \"%s\"", varexp.c_str());
      return -1;
    }
  const int dim = static_cast<int>(cols.size());
  if (dim > 4) {
    Error("TTreePlayer::DrawSelect", "too many variables (%d) in \"%s\": at most 4", dim, varexp.c_str());
    return -1;
  }
  if (dim == 4) {
    Error("TTreePlayer::DrawSelect", "four variables need a 3D histogram with colours, not available yet");
    return -1;
  }
  std::string sel = Trim(selection ? selection : "");
  // The selection goes last, so f.nodes[dim] and out[dim] belong to it throughout this method.
  std::vector<std::string> texts = cols;
  if (!sel.empty()) texts.push_back(sel);
  std::vector<size_t> all;
  for (size_t i = 0; i < texts.size(); ++i) all.push_back(i);
  Long64_t first, last;
  Range(nentries, firstentry, first, last);
  // Comes before Build, so that the expressions are bound while the tree of the first entry is
  // loaded.
  if (first < last) fTree->LoadTree(first);
  Formulas f;
  if (!Build(fTree, texts, {all}, f, "TTreeFormula::Compile")) return -1;
  f.progs.reserve(3);  // references to the programs stay valid
  rootlite::expr::Program& prog = f.progs[0];
  // without arrays, the selection first: the columns' branches are read only for the rows it keeps
  std::vector<size_t> colIdx;
  for (int k = 0; k < dim; ++k) colIdx.push_back(static_cast<size_t>(k));
  // Only possible without loops: each entry then has a single instance, and the selection's one
  // value decides the whole entry.
  bool twoStep = !sel.empty() && !prog.HasLoop();
  if (twoStep) {
    std::vector<const rootlite::expr::Node*> colRoots;
    for (size_t k : colIdx) colRoots.push_back(f.nodes[k].get());
    // From here on progs[1] is the selection and progs[2] the columns. progs[0] still holds
    // everything and answers IsInteger when the histogram is booked.
    f.progs.push_back(rootlite::expr::Compile({f.nodes[dim].get()}, *f.bind));
    f.progs.push_back(rootlite::expr::Compile(colRoots, *f.bind));
  }
  const rootlite::TreeBindings::ReadPlan selPlan = twoStep ? f.bind->Plan(f.progs[1].UsedSlots())
                                                           : rootlite::TreeBindings::ReadPlan{};
  const rootlite::TreeBindings::ReadPlan colPlan = twoStep ? f.bind->Plan(f.progs[2].UsedSlots())
                                                           : rootlite::TreeBindings::ReadPlan{};

  const std::string title = sel.size() > 1 ? varexp + " {" + sel + "}" : varexp;
  const bool keep = target.given;
  std::string hname = keep ? target.name : "htemp";
  TH1* hist = nullptr;
  bool limitsGiven = false;
  std::vector<double> bins = target.binning;
  TObject* old = gDirectory ? gDirectory->Get(hname.c_str()) : nullptr;
  // Any histogram of this name may be reused or deleted below, but an object of another class is
  // left alone and the call fails.
  if (old && !dynamic_cast<TH1*>(old)) {
    Error("TTreePlayer::DrawSelect", "an object of class %s has the same name as the requested histogram (%s)",
          old->ClassName(), hname.c_str());
    return -1;
  }
  // the histogram: TH1F, TH2F, TH3F, or with "prof" a TProfile (y:x) or TProfile2D (z:y:x);
  // a profile already booked under the target's name is filled as one, as ROOT does
  const bool intoProfile = keep && bins.empty() && old &&
                           ((dim == 2 && old->InheritsFrom("TProfile")) || (dim == 3 && old->InheritsFrom("TProfile2D")));
  enum Kind { k1D, k2D, k3D, kProfile, kProfile2D };
  const bool asProfile = prof || intoProfile;
  const Kind kind = dim == 1 ? k1D : dim == 2 ? (asProfile ? kProfile : k2D) : (asProfile ? kProfile2D : k3D);
  const int hdim = kind == kProfile ? 1 : kind == kProfile2D ? 2 : dim;  // the histogram's axes
  const bool isProfile = kind == kProfile || kind == kProfile2D;
  // the profile's error option: "profs", "profi", "profg"
  std::string profOption;
  if (prof) {
    auto at = opt.find("prof");
    // The letter must follow "prof" directly: "profs" gives "s", while in "prof same" a blank
    // follows and the option stays empty. The length test is needed because strchr also matches
    // the terminating null.
    if (at + 4 < opt.size() && std::strchr("sig", opt[at + 4])) profOption = opt.substr(at + 4, 1);
  }
  TH1* oldHist = static_cast<TH1*>(old);
  auto sameKind = [&](const TH1* h) {
    const bool p = h->InheritsFrom("TProfile") || h->InheritsFrom("TProfile2D");
    return h->GetDimension() == hdim && p == isProfile;
  };
  // Reuse needs a named target, no new binning and the same kind and dimension. In all other cases
  // the old histogram goes, even when "+" asked to append, and a new one is booked under its name.
  if (oldHist && (!keep || !bins.empty() || !sameKind(oldHist))) {
    delete oldHist;
    oldHist = nullptr;
  }
  if (oldHist) {
    hist = oldHist;
    // Reset empties the contents but keeps the axes, so the limits count as given with or without
    // "+".
    if (!target.append) hist->Reset();
    limitsGiven = true;
  }
  // the binning: ROOT's defaults (100 bins in 1D, 40 x 40 in 2D, 20 x 20 x 20 in 3D, 100
  // for a profile, 20 x 20 for a 2-D profile) and, without limits, the range of the
  // values (THLimitsFinder). A profile's last triplet gives the range of its values.
  const int defaultBins = kind == k1D || kind == kProfile ? 100 : kind == k2D ? 40 : 20;
  int nb[3] = {defaultBins, defaultBins, defaultBins};
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool need[3] = {true, true, true};
  // Each axis has a triplet of count, low and high, and each part falls back on its own. "h(50)"
  // sets 50 bins and takes the limits from the values, and so does "h(50,0,0)" because low is not
  // below high. For two axes, "h(50,0,10,20)" fixes x fully but only the number of bins in y.
  for (int a = 0; a < hdim; ++a) {
    size_t k = static_cast<size_t>(a) * 3;
    if (bins.size() > k && bins[k] > 0) nb[a] = static_cast<int>(bins[k]);
    if (bins.size() > k + 2 && bins[k + 1] < bins[k + 2]) {
      lo[a] = bins[k + 1];
      hi[a] = bins[k + 2];
      need[a] = false;
    }
  }
  double vlo = 0, vhi = 0;  // a profile's value range (none when vlo == vhi)
  if (isProfile) {
    // The triplet after the axes' own: for a TProfile, "h(10,0,5,100,-1,1)" limits the averaged
    // values to -1 to 1. Its count, here 100, is not used.
    size_t k = static_cast<size_t>(hdim) * 3;
    if (bins.size() > k + 2 && bins[k + 1] < bins[k + 2]) {
      vlo = bins[k + 1];
      vhi = bins[k + 2];
    }
  }
  // "same" without a binning: the axes of the histogram already in the pad, as ROOT
  if (!hist && same && gPad && bins.empty()) {
    TH1* shown = nullptr;
    if (TList* prims = gPad->GetListOfPrimitives())
      for (TObject* o : *prims)
        if (auto* h = dynamic_cast<TH1*>(o)) {
          // In one dimension the first histogram of the same kind sets the axis; in two or three
          // only one named "htemp" does.
          if (sameKind(h) && (dim == 1 || std::strcmp(h->GetName(), "htemp") == 0)) {
            shown = h;
            break;
          }
        }
    if (shown) {
      const TAxis* axes[3] = {shown->GetXaxis(), shown->GetYaxis(), shown->GetZaxis()};
      for (int a = 0; a < hdim; ++a) {
        nb[a] = axes[a]->GetNbins();
        lo[a] = axes[a]->GetXmin();
        hi[a] = axes[a]->GetXmax();
        need[a] = false;
      }
    }
  }
  // With every axis fixed no rows need to wait, so the histogram is booked ahead of the loop.
  if (!hist && !need[0] && (hdim < 2 || !need[1]) && (hdim < 3 || !need[2])) limitsGiven = true;

  // values: the columns in the tree's order (y:x gives v1 = y)
  const Long64_t estimate = std::max<Long64_t>(fTree->GetEstimate(), 1);
  fVal.assign(static_cast<size_t>(dim), {});
  fW.clear();
  // Never reserves more than the entries in range could need at one row each; arrays may yield
  // more rows, and the vectors then grow.
  const size_t reserve = static_cast<size_t>(std::min<Long64_t>(estimate, std::max<Long64_t>(last - first, 0)));
  for (auto& v : fVal) v.reserve(reserve);
  fW.reserve(reserve);
  std::vector<double> out(texts.size());
  const bool hasSel = !sel.empty();
  const double treeWeight = fTree->GetWeight();
  // until the histogram is booked, its rows wait in fVal and fW (at most `estimate` of them)
  const std::vector<std::vector<double>>& pending = fVal;
  const std::vector<double>& pendingW = fW;
  // one row (columns in the tree's order) into the histogram
  auto fill = [&](const double* v, double w) {
    // The columns run opposite to the axes: for "z:y:x" v[0] is z and v[2] is x, hence the
    // reversed arguments.
    switch (kind) {
      case k1D:
        if (w == 1) hist->Fill(v[0]);
        else hist->Fill(v[0], w);
        break;
      case k2D: static_cast<TH2*>(hist)->Fill(v[1], v[0], w); break;
      case k3D: static_cast<TH3*>(hist)->Fill(v[2], v[1], v[0], w); break;
      case kProfile: static_cast<TProfile*>(hist)->Fill(v[1], v[0], w); break;
      case kProfile2D: static_cast<TProfile2D*>(hist)->Fill(v[2], v[1], v[0], w); break;
    }
  };
  // Books the histogram if there is none, then replays the waiting rows. It may run only once per
  // call, as a second run would fill those rows twice; the callers ensure this by testing hist
  // first.
  auto makeHist = [&]() {
    // limits from the rows so far
    for (int a = 0; a < hdim; ++a) {
      int col = dim - 1 - a;  // axis a (x first) is the last column
      if (!need[a] || hist) continue;
      double mn = 0, mx = 0;
      bool any = false;
      for (double v : pending[col]) {
        // Infinities and NaN would ruin the range, so they don't count for the limits, though
        // their rows are still filled. With no finite value both ends stay 0, and 100 bins of a
        // non-integer column then span about -1.2 to 1.2.
        if (!std::isfinite(v)) continue;
        if (!any) mn = mx = v, any = true;
        else mn = std::min(mn, v), mx = std::max(mx, v);
      }
      // The bin count is both input and result, since integer columns can end up with a different
      // number of bins than asked for.
      rootlite::NiceAxisLimits(nb[a], mn, mx, prog.IsInteger(col), nb[a], lo[a], hi[a]);
    }
    if (!hist) {
      switch (kind) {
        case k1D: hist = new TH1F(hname.c_str(), title.c_str(), nb[0], lo[0], hi[0]); break;
        case k2D: hist = new TH2F(hname.c_str(), title.c_str(), nb[0], lo[0], hi[0], nb[1], lo[1], hi[1]); break;
        case k3D:
          hist = new TH3F(hname.c_str(), title.c_str(), nb[0], lo[0], hi[0], nb[1], lo[1], hi[1], nb[2], lo[2], hi[2]);
          break;
        case kProfile:
          hist = new TProfile(hname.c_str(), title.c_str(), nb[0], lo[0], hi[0], vlo, vhi, profOption.c_str());
          break;
        case kProfile2D:
          hist = new TProfile2D(hname.c_str(), title.c_str(), nb[0], lo[0], hi[0], nb[1], lo[1], hi[1], vlo, vhi,
                                profOption.c_str());
          break;
      }
      hist->SetLineColor(fTree->GetLineColor());
      hist->SetLineWidth(fTree->GetLineWidth());
      hist->SetLineStyle(fTree->GetLineStyle());
      hist->SetFillColor(fTree->GetFillColor());
      hist->SetFillStyle(fTree->GetFillStyle());
      hist->SetMarkerStyle(fTree->GetMarkerStyle());
      hist->SetMarkerColor(fTree->GetMarkerColor());
      hist->SetMarkerSize(fTree->GetMarkerSize());
      if (!keep) {
        hist->GetXaxis()->SetTitle(cols[dim - 1].c_str());
        if (dim >= 2) hist->GetYaxis()->SetTitle(cols[dim - 2].c_str());
        if (dim == 3) hist->GetZaxis()->SetTitle(cols[0].c_str());
        if (kind == k2D || kind == k3D) hist->SetBit(TH1::kNoStats);
        // A temporary histogram that is drawn belongs to the pad: the bit lets the pad delete it,
        // and leaving the directory avoids a second owner. With "goff" it stays in the directory,
        // where the next call finds it as `old` and deletes it.
        hist->SetBit(TObject::kCanDelete);
        if (!goff) hist->SetDirectory(nullptr);
      }
      if (!isProfile && opt.find('e') != std::string::npos && hist->GetSumw2N() == 0) hist->Sumw2();
    }
    for (size_t r = 0; r < pendingW.size(); ++r) {
      const double row[3] = {pending[0][r], dim > 1 ? pending[1][r] : 0, dim > 2 ? pending[2][r] : 0};
      fill(row, pendingW[r]);
    }
  };
  // Nothing is waiting yet, so this call only books.
  if (limitsGiven && !hist) makeHist();

  Long64_t rows = 0;
  bool failed = false;
  const Slot* slots = f.bind->Slots();
  for (Long64_t e = first; e < last; ++e) {
    int rc;
    int64_t n;
    if (twoStep) {
      // Return codes as handled here: 1 means the entry can be evaluated, 2 skips it, 0 ends the
      // loop and a negative value is a failure.
      rc = f.bind->Prepare(e);
      if (rc == 1) {
        double s;
        if (!f.bind->Read(selPlan)) rc = -1;
        else if (!f.progs[1].Eval(slots, 0, &s) || s == 0) continue;
        else if (!f.bind->Read(colPlan)) rc = -1;
        // Puts the selection's value where the single program would have left it, so the weight is
        // taken the same way on both paths.
        out[dim] = s;
      }
    } else {
      rc = f.bind->Load(e);
    }
    if (rc == 0) break;
    if (rc < 0) {
      failed = true;
      break;
    }
    if (rc == 2) continue;
    n = twoStep ? 1 : prog.Instances(slots);
    for (int64_t i = 0; i < n; ++i) {
      // A false result means that this instance has no value, and it is dropped without ending the
      // entry.
      if (twoStep ? !f.progs[2].Eval(slots, 0, out.data()) : !prog.Eval(slots, i, out.data())) continue;
      // The selection is also the weight: "2*(x>0)" drops rows with x at or below 0 and fills the
      // others with weight 2. The tree's weight is multiplied in after the zero test, so it
      // doesn't decide which rows are selected.
      double w = hasSel ? out[dim] : 1;
      if (w == 0) continue;
      if (treeWeight != 1) w *= treeWeight;
      // Storage stops at `estimate` rows, but the count and the filling go on.
      if (rows < estimate) {
        for (int k = 0; k < dim; ++k) fVal[k].push_back(out[k]);
        fW.push_back(w);
      }
      ++rows;
      if (hist) {
        fill(out.data(), w);
      } else {
        // The row just stored is among the waiting ones and is filled by the replay, which is why
        // this branch does not call fill itself. Later rows take the direct branch.
        if (rows >= estimate) makeHist();
      }
    }
  }
  // Reached without a histogram when fewer than `estimate` rows were selected, possibly none; an
  // empty one is still booked.
  if (!hist) makeHist();
  fSelectedRows = rows;
  fDimension = dim;
  fHistogram = hist;
  // After a read failure the rows and the histogram so far stay available through the getters, but
  // nothing is drawn.
  if (failed) return -1;
  if (!goff) {
    std::string o = drawOpt;
    // Without a pad there is nothing to draw over, so the word is removed before Draw sees it.
    if (same && !gPad) {
      auto at = o.find("same");
      if (at != std::string::npos) o.erase(at, 4);
    }
    hist->Draw(o.c_str());
  }
  return rows;
}

// Counts entries, not rows: an entry counts once as soon as one instance is nonzero, so one with
// three passing array elements adds 1 here but three rows in DrawSelect. An empty selection takes
// the tree's own count without a loop. Returns -1 for a bad selection or a failed read.
Long64_t TTreePlayer::GetEntries(const char* selection) {
  std::string sel = Trim(selection ? selection : "");
  if (sel.empty()) return fTree->GetEntries();
  Long64_t first, last;
  Range(TTree::kMaxEntries, 0, first, last);
  if (first < last) fTree->LoadTree(first);
  Formulas f;
  if (!Build(fTree, {sel}, {{0}}, f, "TTreeFormula::Compile")) return -1;
  auto& prog = f.progs[0];
  Long64_t count = 0;
  double v;
  for (Long64_t e = first; e < last; ++e) {
    int rc = f.bind->Load(e);
    if (rc == 0) break;
    if (rc < 0) return -1;
    if (rc == 2) continue;
    int64_t n = prog.Instances(f.bind->Slots());
    for (int64_t i = 0; i < n; ++i)
      if (prog.Eval(f.bind->Slots(), i, &v) && v != 0) {
        ++count;
        break;
      }
  }
  return count;
}

// Returns 0 if the expression doesn't compile. If no instance has a value, the starting bound
// comes back: the lowest double for a maximum, the highest for a minimum. A failed read ends the
// search with the best value so far.
Double_t TTreePlayer::GetExtremum(const char* expression, Bool_t maximum) {
  std::string ex = Trim(expression ? expression : "");
  Long64_t first, last;
  Range(TTree::kMaxEntries, 0, first, last);
  if (first < last) fTree->LoadTree(first);
  Formulas f;
  if (!Build(fTree, {ex}, {{0}}, f, maximum ? "TTree::GetMaximum" : "TTree::GetMinimum")) return 0;
  auto& prog = f.progs[0];
  double best = maximum ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  double v;
  for (Long64_t e = first; e < last; ++e) {
    int rc = f.bind->Load(e);
    if (rc == 0 || rc < 0) break;
    if (rc == 2) continue;
    int64_t n = prog.Instances(f.bind->Slots());
    // The order of arguments matters for NaN: max and min return their first argument when the
    // comparison is false, so a NaN never replaces best.
    for (int64_t i = 0; i < n; ++i)
      if (prog.Eval(f.bind->Slots(), i, &v)) best = maximum ? std::max(best, v) : std::min(best, v);
  }
  return best;
}

// Returns null if the selection doesn't compile or the tree can't be cloned. If a read or a fill
// fails midway, the copy holds the entries written up to then.
TTree* TTreePlayer::CopyTree(const char* selection, Option_t* option, Long64_t nentries, Long64_t firstentry) {
  std::string sel = Trim(selection ? selection : "");
  Long64_t first, last;
  Range(nentries, firstentry, first, last);
  if (first < last) fTree->LoadTree(first);
  Formulas f;
  // With an empty selection nothing is built and f.bind stays null, so the loop must not touch f
  // in that case.
  if (!sel.empty() && !Build(fTree, {sel}, {{0}}, f, "TTreeFormula::Compile")) return nullptr;
  // Zero entries: this clones the structure only, and the loop adds the entries that are kept.
  TTree* copy = fTree->CloneTree(0);
  if (!copy) return nullptr;
  double v;
  for (Long64_t e = first; e < last; ++e) {
    if (!sel.empty()) {
      int rc = f.bind->Load(e);
      if (rc == 0 || rc < 0) break;
      if (rc == 2) continue;
      auto& prog = f.progs[0];
      int64_t n = prog.Instances(f.bind->Slots());
      bool keepIt = false;
      // One nonzero instance is enough to keep the entry, and the whole entry is copied, not just
      // the matching elements.
      for (int64_t i = 0; i < n && !keepIt; ++i) keepIt = prog.Eval(f.bind->Slots(), i, &v) && v != 0;
      if (!keepIt) continue;
    }
    // Fill writes what the branch buffers hold, so the full entry has to be read first.
    if (fTree->GetEntry(e) < 0) break;
    if (copy->Fill() < 0) break;
  }
  return copy;
}

namespace {

// The text of one Scan cell: the value with ROOT's "%W.Pg" (the exponent kept
// when the value is too wide: precision is dropped before it), or blanks.
std::string ScanCell(double v, int width, int precision) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*.*g", width, precision, v);
  std::string s = buf;
  auto e = s.find('e');
  if (e != std::string::npos && s.size() > static_cast<size_t>(width)) {
    // For width 9 and precision 9, 1.23456789e-10 prints as 14 characters. The 5 in excess are cut
    // just before the 'e', leaving "1.234e-10"; the digits are cut off, not rounded. If the excess
    // reaches past the mantissa the text stays as it is, and Fit shortens it.
    size_t off = s.size() - width;
    if (off <= e) s.erase(e - off, off);
  }
  return s;
}

// "%W.Ws": right-aligned, cut to W characters.
std::string Fit(const std::string& s, int w) {
  std::string t = s.substr(0, static_cast<size_t>(w));
  if (static_cast<int>(t.size()) < w) t.insert(0, w - t.size(), ' ');
  return t;
}

// Reads the digits after key and removes both from opt, so a later search doesn't see them. Gives
// def if the key is absent or has no digits after it.
int OptionNumber(std::string& opt, const char* key, int def) {
  auto at = opt.find(key);
  if (at == std::string::npos) return def;
  size_t p = at + std::strlen(key);
  size_t q = p;
  while (q < opt.size() && std::isdigit(static_cast<unsigned char>(opt[q]))) ++q;
  int v = q > p ? std::atoi(opt.substr(p, q - p).c_str()) : def;
  opt.erase(at, q - at);
  return v;
}

}  // namespace

// Prints one table line per selected row and returns the number of lines, or -1 if an expression
// doesn't compile. A failed read ends the table early, still with its closing border and the count
// so far.
Long64_t TTreePlayer::Scan(const char* varexp, const char* selection, Option_t* option, Long64_t nentries,
                           Long64_t firstentry) {
  std::string opt = Lower(option);
  int lenmax = OptionNumber(opt, "lenmax=", 0);
  int colsize = 9, precision = 9;
  if (opt.find("colsize=") != std::string::npos) {
    colsize = OptionNumber(opt, "colsize=", 9);
    // A column width also sets the precision, up to 18; an explicit "precision=" then overrides
    // it. So "colsize=12 precision=5" gives 12 and 5, and "colsize=30" alone gives 30 and 18.
    precision = std::min(colsize, 18);
  }
  precision = OptionNumber(opt, "precision=", precision);
  fSelectedRows = 0;

  Long64_t first, last;
  Range(nentries, firstentry, first, last);
  if (first < last) fTree->LoadTree(first);
  // the columns: as given, or the first 8 leaves ("*": all of them)
  std::vector<std::string> cols;
  std::string ve = Trim(varexp ? varexp : "");
  if (ve.empty() || ve == "*") {
    TObjArray* leaves = fTree->GetListOfLeaves();
    size_t n = leaves ? static_cast<size_t>(leaves->GetEntriesFast()) : 0;
    size_t limit = ve == "*" ? n : std::min<size_t>(n, 8);
    for (size_t i = 0; i < limit; ++i) {
      auto* l = static_cast<TLeaf*>(leaves->At(static_cast<Int_t>(i)));
      TBranch* b = l->GetBranch();
      // Branches with sub-branches are passed over but still use up the limit of 8, so fewer
      // columns may appear.
      if (b->GetListOfBranches()->GetEntriesFast() > 0) continue;
      std::string name = b->GetName();
      // A branch with several leaves needs the leaf's name as well, or its columns could not be
      // told apart.
      if (name != l->GetName() && b->GetListOfLeaves()->GetEntriesFast() > 1) name += std::string(".") + l->GetName();
      cols.push_back(name);
    }
  } else {
    cols = SplitColumns(ve);
  }
  std::string sel = Trim(selection ? selection : "");
  std::vector<std::string> texts = cols;
  // a column naming a string leaf ("name/C") shows the string
  std::vector<bool> isString(cols.size(), false);
  for (size_t c = 0; c < cols.size(); ++c)
    if (TTree* cur = fTree->GetTree())
      if (dynamic_cast<TLeafC*>(cur->GetLeaf(cols[c].c_str()))) {
        isString[c] = true;
        // The constant keeps the expression compilable and its index equal to the column's; the
        // text itself is read when the cell is printed.
        texts[c] = "0";
      }
  if (!sel.empty()) texts.push_back(sel);
  // each column loops on its own; a selection with arrays drives them all together
  std::vector<std::vector<size_t>> groups;
  // One group per text makes progs[i] the program of texts[i], with the selection at progs[nc].
  for (size_t i = 0; i < texts.size(); ++i) groups.push_back({i});
  Formulas f;
  if (!Build(fTree, texts, groups, f, "TTreeFormula::Compile")) return -1;
  const size_t nc = cols.size();
  const bool selArray = !sel.empty() && f.progs[nc].HasLoop();
  if (selArray) {
    // synchronised with the selection: one program
    std::vector<size_t> all;
    for (size_t i = 0; i < texts.size(); ++i) all.push_back(i);
    std::vector<const rootlite::expr::Node*> roots;
    for (size_t i : all) roots.push_back(f.nodes[i].get());
    // Instance i now means the same element in the selection and in all columns. This replaces the
    // program list, so progs no longer matches the columns by index, and the code below must check
    // selArray before using it that way.
    f.progs.assign(1, rootlite::expr::Compile(roots, *f.bind));
  }
  bool hasArray = false;
  for (auto& p : f.progs) hasArray = hasArray || p.HasLoop();

  // A cell takes a star, a blank, colsize characters and a blank; these stars cover all but the
  // first.
  const std::string stars(static_cast<size_t>(colsize + 2), '*');
  std::string border = "***********";
  if (hasArray) border += "***********";
  for (size_t c = 0; c < nc; ++c) border += "*" + stars;
  border += "*";
  std::printf("%s\n", border.c_str());
  std::string head = "*    Row   ";
  if (hasArray) head += "* Instance ";
  for (size_t c = 0; c < nc; ++c) head += "* " + Fit(cols[c], colsize) + " ";
  std::printf("%s*\n", head.c_str());
  std::printf("%s\n", border.c_str());

  // Prompts only if standard input is a terminal, so a script is never left waiting.
  const bool pause = fTree->GetScanField() > 0 && isatty(0);
  const rootlite::expr::Slot* slots = f.bind->Slots();
  std::vector<double> vals(texts.size());
  std::vector<int64_t> counts(f.progs.size());
  bool stop = false;
  for (Long64_t e = first; e < last && !stop; ++e) {
    int rc = f.bind->Load(e);
    if (rc == 0 || rc < 0) break;
    int64_t ndata = 1;
    // An entry gets as many lines as its longest column has instances, but at least one. With a
    // scalar and arrays of 3 and 2 elements it gets three lines: the scalar repeats, and the
    // shorter array is blank on the third.
    for (size_t g = 0; g < f.progs.size(); ++g) {
      counts[g] = rc == 2 ? 0 : f.progs[g].Instances(slots);
      if (!selArray && g < nc) ndata = std::max(ndata, counts[g]);
    }
    if (selArray) ndata = counts[0];
    else if (!sel.empty() && counts[nc] == 0) ndata = 0;
    if (lenmax > 0 && ndata > lenmax) ndata = lenmax;
    for (int64_t inst = 0; inst < ndata && !stop; ++inst) {
      std::vector<bool> have(texts.size(), false);
      if (selArray) {
        bool ok = f.progs[0].Eval(slots, inst, vals.data());
        for (size_t k = 0; k < texts.size(); ++k) have[k] = ok;
      } else {
        for (size_t g = 0; g < f.progs.size(); ++g) {
          int64_t i = f.progs[g].HasLoop() ? inst : 0;  // scalars repeat on every instance
          if (i < counts[g]) have[g] = f.progs[g].Eval(slots, i, &vals[g]);
        }
      }
      // A selection that has no value for this instance counts as not passed.
      if (!sel.empty() && (!have[nc] || vals[nc] == 0)) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "* %8lld ", static_cast<long long>(e));
      std::string row = buf;
      if (hasArray) {
        std::snprintf(buf, sizeof buf, "* %8lld ", static_cast<long long>(inst));
        row += buf;
      }
      for (size_t c = 0; c < nc; ++c) {
        std::string cell;
        if (isString[c] && inst == 0) {
          // The leaf is looked up again for each entry, because in a chain the current tree may
          // have changed. LoadTree turns the entry number into the one local to that tree, which
          // the branch needs.
          Long64_t local = fTree->LoadTree(e);
          TTree* cur = fTree->GetTree();
          auto* leaf = cur ? dynamic_cast<TLeafC*>(cur->GetLeaf(cols[c].c_str())) : nullptr;
          if (leaf && local >= 0 && leaf->GetBranch()->GetEntry(local) >= 0 && leaf->GetValueString())
            cell = Fit(leaf->GetValueString(), colsize);
          else
            cell = std::string(colsize, ' ');
        } else if (isString[c]) {
          // A string belongs to the whole entry, so it shows on instance 0 only.
          cell = std::string(colsize, ' ');
        } else {
          cell = have[c] ? Fit(ScanCell(vals[c], colsize, precision), colsize) : std::string(colsize, ' ');
        }
        row += "* " + cell + " ";
      }
      std::printf("%s*\n", row.c_str());
      // Counts printed lines, so an entry with arrays can add several.
      ++fSelectedRows;
      if (pause && fSelectedRows % fTree->GetScanField() == 0) {
        std::fprintf(stderr, "Type <CR> to continue or q to quit ==> ");
        // Only the first character decides. The rest of the line is drained so that it doesn't
        // answer the next prompt, and end of input continues without stopping.
        int answer = std::getchar(), ch = answer;
        while (ch != '\n' && ch != EOF) ch = std::getchar();
        if (answer == 'q' || answer == 'Q') stop = true;
      }
    }
  }
  std::printf("%s\n", border.c_str());
  if (!sel.empty())
    std::printf("==> %lld selected %s\n", static_cast<long long>(fSelectedRows), fSelectedRows == 1 ? "entry" : "entries");
  std::fflush(stdout);
  return fSelectedRows;
}

// Inputs and outputs that cannot be used: status 1, one "beamjoin: <role> <file>:
// <problem>" line on standard error, and every file in the folder (an existing
// output file above all) left byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "BeamjoinTesting.h"
#include "TBranch.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TTree.h"

namespace fs = std::filesystem;

namespace {

// Written as outputfile.root before the runs below, so that a failing run has something it could
// destroy. The cases that expect failure need these exact bytes to survive, while
// TheUnspoiledInputsRun reads the same path back as a ROOT file after success.
const std::string kOldOutput = "an output file from before; not a ROOT file\n";

// Timestamps run from 100000 to 100000 + 3000 * 9999 = 30097000, strictly rising. The count
// matters as well as the values: TruncateInBasket needs a branch with at least two written
// baskets, which a much shorter list would not give.
std::vector<ULong64_t> Triggers() {
  std::vector<ULong64_t> v;
  for (int k = 0; k < 10000; ++k) v.push_back(100000 + 3000ull * k);  // several baskets per branch
  return v;
}
// One track per trigger, one unit before it: trigger 103000 gets a track at 102999, and the next
// track is at 105999. With that spacing TheUnspoiledInputsRun can expect exactly one track per
// entry. The index passed to TrackAt is the size before the push, so it runs from 0.
std::vector<bjt::Track> Tracks() {
  std::vector<bjt::Track> v;
  for (ULong64_t t : Triggers()) v.push_back(bjt::TrackAt(t - 1, static_cast<int>(v.size())));
  return v;
}

// A scalar of the type of a leaf code, set from a double.
struct Scalar {
  // The address of mem is handed to Branch once and must stay put while the tree is filled; Set
  // only changes the bytes behind it. Eight aligned bytes fit the widest type here, and narrower
  // types use the first bytes, which is where the tree reads them.
  alignas(8) unsigned char mem[8] = {};
  // The code has to be the letter used in the leaf list of the branch, or the tree would read the
  // bytes as another type. Each case converts first and then stores in that type's own layout.
  void Set(char code, double v) {
    switch (code) {
      case 'l': *reinterpret_cast<ULong64_t*>(mem) = static_cast<ULong64_t>(v); break;
      case 'L': *reinterpret_cast<Long64_t*>(mem) = static_cast<Long64_t>(v); break;
      case 'i': *reinterpret_cast<UInt_t*>(mem) = static_cast<UInt_t>(v); break;
      case 'I': *reinterpret_cast<Int_t*>(mem) = static_cast<Int_t>(v); break;
      case 'F': *reinterpret_cast<Float_t*>(mem) = static_cast<Float_t>(v); break;
      case 'D': *reinterpret_cast<Double_t*>(mem) = v; break;
      // This failure is not fatal: the caller goes on and mem keeps its previous value.
      default: ADD_FAILURE() << "leaf code " << code;
    }
  }
};

// A DUT file with the cluster tree at dir/tree and a timestamps leaf of type tsCode.
void WriteDutVariant(const std::string& path, const std::string& dir, const std::string& tree,
                     const std::string& tsName, char tsCode) {
  // Replaces the good file of the same name that the test wrote beforehand. The tree attaches to
  // the current directory, so mkdir and cd must come before the tree is made; an empty dir leaves
  // it at the top of the file. The file owns the tree from then on, hence no delete.
  TFile f(path.c_str(), "recreate");
  if (!dir.empty()) {
    f.mkdir(dir.c_str());
    f.cd(dir.c_str());
  }
  auto* t = new TTree(tree.c_str(), "clusters");
  Scalar ts;
  Int_t trigger = 0;
  // Name and code form the leaf list, for example "timestamps" and 'L' give "timestamps/L". The
  // branch name and the leaf name are therefore the same here; WriteDutShaped is the one that can
  // make them differ.
  t->Branch(tsName.c_str(), ts.mem, (tsName + "/" + tsCode).c_str());
  t->Branch("trigger", &trigger, "trigger/I");
  for (ULong64_t v : Triggers()) {
    // Passing through double loses nothing: the largest trigger, 30097000, is far below 2^53 and
    // also fits 32 bits. A case with another leaf code thus differs from the good file in the type
    // alone, not in the numbers.
    ts.Set(tsCode, static_cast<double>(v));
    t->Fill();
    ++trigger;
  }
  t->Write();
}

// A telescope file; the branch `odd` is left out (code 0) or written with leaf code `code`.
void WriteTracksVariant(const std::string& path, const std::string& dir, const std::string& tree,
                        const std::string& odd, char code) {
  // An empty `odd` matches no column, so all seven branches are written with their normal types.
  // The cases with a wrong folder or tree name use that to spoil nothing else.
  TFile f(path.c_str(), "recreate");
  if (!dir.empty()) {
    f.mkdir(dir.c_str());
    f.cd(dir.c_str());
  }
  auto* t = new TTree(tree.c_str(), "tracks");
  struct Column {
    const char* name;
    char code;
    Scalar value;
  };
  // The order must match the values array in the fill loop below, which is paired with it by
  // index. The vector must not grow once branches exist, since they hold addresses inside its
  // elements.
  std::vector<Column> cols = {{"TkTime", 'l', {}}, {"TkHTime", 'D', {}}, {"TkX", 'D', {}},           {"TkY", 'D', {}},
                              {"TkTx", 'D', {}},   {"TkTy", 'D', {}},    {"TkChi2PerNdof", 'D', {}}};
  // The reference is essential: it makes Branch take the address of the element in the vector and
  // lets the changed code be seen again when the values are set. A copy would leave the branch
  // pointing at a dead local.
  for (auto& c : cols) {
    if (c.name == odd) {
      // The column is skipped but stays in the vector, so the indices still line up with the
      // values; its scalar is set for each track and simply not written.
      if (!code) continue;
      c.code = code;
    }
    t->Branch(c.name, c.value.mem, (std::string(c.name) + "/" + c.code).c_str());
  }
  for (const auto& tr : Tracks()) {
    // Time goes through double like the other columns, so that a single Set call serves whichever
    // type the column has.
    const double values[] = {static_cast<double>(tr.tkTime), tr.hTime, tr.x, tr.y, tr.tx, tr.ty, tr.chi2};
    for (size_t i = 0; i < cols.size(); ++i) cols[i].value.Set(cols[i].code, values[i]);
    t->Fill();
  }
  t->Write();
}

// A DUT file whose branch timestamps has the leaf list `tsList` (up to four values
// per entry; a count leaf is branch n, 2), plus branch `extra`: a std::vector<double>
// when `extraList` is empty, else with that leaf list (one Double_t or Int_t).
void WriteDutShaped(const std::string& path, const std::string& tsList, const std::string& extra = "",
                    const std::string& extraList = "") {
  TFile f(path.c_str(), "recreate");
  f.mkdir("Sarn");
  f.cd("Sarn");
  auto* t = new TTree("Clusters", "clusters");
  // Four slots cover the longest shape asked for: timestamps[3] reads three of them, timestamps[n]
  // with n = 2 reads two, and the two-leaf list timestamps/l:later/l reads two. A longer leaf list
  // would read past the array.
  ULong64_t ts[4] = {};
  Int_t n = 2;
  alignas(8) unsigned char extraValue[8] = {};
  // Remains null unless the vector branch is made below. Branch receives the address of this
  // pointer and can put an object there, which is why the fill loop tests it before use.
  std::vector<double>* v = nullptr;
  // Must come before timestamps: a leaf list such as timestamps[n]/l looks up its count leaf among
  // those the tree already has.
  t->Branch("n", &n, "n/I");
  // A fatal assertion only leaves this helper, not the test. The test has to ask HasFatalFailure
  // afterwards, as StatusOneOneLineNothingTouched does.
  ASSERT_TRUE(t->Branch("timestamps", ts, tsList.c_str()));
  if (!extra.empty()) {
    // With a leaf list the leaf may be named differently from its branch: branch "extra" with
    // "dtime/D" gives a clash that shows in the leaf name alone.
    ASSERT_TRUE(extraList.empty() ? t->Branch(extra.c_str(), &v) : t->Branch(extra.c_str(), extraValue, extraList.c_str()));
  }
  for (ULong64_t x : Triggers()) {
    // All slots get the same timestamp, so whichever number of values the leaf list takes, each
    // one is a plausible time and only the shape is wrong.
    for (auto& e : ts) e = x;
    if (v) v->assign(1, 0.5);
    t->Fill();
  }
  t->Write();
}

// A telescope file whose branch `odd` has the leaf list `oddList` (up to four values per entry).
void WriteTracksShaped(const std::string& path, const std::string& odd, const std::string& oddList) {
  TFile f(path.c_str(), "recreate");
  f.mkdir("Vellum");
  f.cd("Vellum");
  auto* t = new TTree("Tracks", "tracks");
  const char* names[] = {"TkTime", "TkHTime", "TkX", "TkY", "TkTx", "TkTy", "TkChi2PerNdof"};
  // Seven branches, four slots each, eight bytes per slot. Branch i gets the 32 contiguous bytes
  // of values[i]: TkX[4]/D uses all of them, TkTime[2]/l the first 16, an ordinary scalar the
  // first 8. `oddList` must keep eight-byte types, because the fill below stores in those.
  alignas(8) unsigned char values[7][4][8] = {};
  for (int i = 0; i < 7; ++i) {
    // TkTime is the one unsigned 64-bit column, the rest are doubles; the default for index 2 is
    // "TkX/D". The list of the odd branch replaces the default completely, so it has to carry the
    // leaf name itself.
    std::string list = names[i] == odd ? oddList : std::string(names[i]) + (i == 0 ? "/l" : "/D");
    ASSERT_TRUE(t->Branch(names[i], values[i], list.c_str()));
  }
  for (const auto& tr : Tracks()) {
    for (auto& v : values[0]) *reinterpret_cast<ULong64_t*>(v) = tr.tkTime;
    // Holds the columns from index 1 on, in the order of names, hence d[i - 1] in the loop.
    const double d[] = {tr.hTime, tr.x, tr.y, tr.tx, tr.ty, tr.chi2};
    for (int i = 1; i < 7; ++i)
      for (auto& v : values[i]) *reinterpret_cast<double*>(v) = d[i - 1];
    t->Fill();
  }
  t->Write();
}

// A noise file holding `kind` ("TH2F", "TH2D", "TH1F", "TH1D", "TTree") at dir/name.
void WriteNoiseVariant(const std::string& path, const std::string& dir, const std::string& name,
                       const std::string& kind) {
  // Not limited to noise files: the cases also use it to put a histogram where the DUT or
  // telescope tree is expected, or where the folder Sarn should be.
  TFile f(path.c_str(), "recreate");
  if (!dir.empty()) {
    f.mkdir(dir.c_str());
    f.cd(dir.c_str());
  }
  // Stays null when `kind` is none of the five names, and the assertion before Write then reports
  // it. The file would otherwise be left without the object the case is about.
  TObject* o = nullptr;
  if (kind == "TH2F") o = new TH2F(name.c_str(), "", 512, 0, 512, 8, -200, 200);
  if (kind == "TH2D") o = new TH2D(name.c_str(), "", 512, 0, 512, 8, -200, 200);
  if (kind == "TH1F") o = new TH1F(name.c_str(), "", 400, -200, 200);
  if (kind == "TH1D") o = new TH1D(name.c_str(), "", 400, -200, 200);
  if (kind == "TTree") {
    auto* t = new TTree(name.c_str(), "");
    Double_t v = 1;
    t->Branch("v", &v, "v/D");
    t->Fill();
    o = t;
  }
  ASSERT_TRUE(o) << kind;
  o->Write();
}

// ---- byte-level damage ------------------------------------------------------------

uint64_t BigEndian(const std::string& b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
  return v;
}

// Offset and length of the top directory's keys list, from the file header and the
// top directory record.
std::pair<uint64_t, uint64_t> KeysList(const std::string& b) {
  // A file version of 1000000 or more marks a header with 8-byte file positions. Two positions
  // come before the wanted field, so it moves from byte 28 to byte 36.
  const bool big = BigEndian(b, 4, 4) >= 1000000;
  const uint64_t begin = BigEndian(b, 8, 4);
  const size_t nbytesNameAt = big ? 4 + 4 + 4 + 8 + 8 + 4 + 4 : 4 + 4 + 4 + 4 + 4 + 4 + 4;
  const uint64_t nbytesName = BigEndian(b, nbytesNameAt, 4);
  const size_t dir = begin + nbytesName;
  // The directory record has its own mark for 8-byte positions, a version above 1000, independent
  // of the one in the file header. The position of the keys list follows two others and so lies at
  // dir + 26 in the short form and dir + 34 in the long one.
  const bool bigDir = BigEndian(b, dir, 2) > 1000;
  const uint64_t nbytesKeys = BigEndian(b, dir + 2 + 4 + 4, 4);
  const size_t seekAt = dir + 2 + 4 + 4 + 4 + 4 + (bigDir ? 16 : 8);
  return {BigEndian(b, seekAt, bigDir ? 8 : 4), nbytesKeys};
}

// The strict comparison makes sure that at least one byte goes; a size at or beyond the end would
// leave the good file as it is, and the case would test nothing.
void Truncate(const std::string& path, size_t size) {
  std::string b = testing_rl::ReadFile(path);
  ASSERT_LT(size, b.size());
  testing_rl::WriteFile(path, b.substr(0, size));
}

// The list starts inside the remaining file but its second half is gone: at 5000 with length 200,
// the file ends at 5100. The lower bound on the length rejects a list that is absent or was
// misread.
void TruncateInKeysList(const std::string& path) {
  auto [seek, n] = KeysList(testing_rl::ReadFile(path));
  ASSERT_GT(n, 20u);
  Truncate(path, seek + n / 2);
}

// Unlike a truncation this keeps the file size, so a check of the length alone cannot notice it.
// The first four bytes, the length of the record, stay intact and the rest becomes 0xEE. The bound
// is asserted first because the loop indexes without a check.
void OverwriteKeysList(const std::string& path) {
  std::string b = testing_rl::ReadFile(path);
  auto [seek, n] = KeysList(b);
  ASSERT_LE(seek + n, b.size());
  for (uint64_t i = seek + 4; i < seek + n; ++i) b[i] = '\xee';
  testing_rl::WriteFile(path, b);
}

// Cuts the file in the middle of the second basket of a branch.
void TruncateInBasket(const std::string& path, const char* tree, const char* branch) {
  // Declared outside the block because the file must be closed again before Truncate rewrites it,
  // while these two values are still needed.
  Long64_t seek = 0;
  Int_t bytes = 0;
  {
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    TTree* t = nullptr;
    if (f) f->GetObject(tree, t);
    TBranch* b = t ? t->GetBranch(branch) : nullptr;
    // A write basket index of 2 means that baskets 0 and 1 are on disk, so index 1 below is valid.
    // A tree or branch that is not found ends up here too, through the null pointer.
    ASSERT_TRUE(b && b->GetWriteBasket() >= 2) << "a branch with two baskets";
    seek = b->GetBasketSeek()[1];
    bytes = b->GetBasketBytes()[1];
  }
  // Half of the basket remains: with seek 40000 and 8000 bytes the file ends at 44000. Everything
  // stored after that point is lost as well.
  Truncate(path, static_cast<size_t>(seek + bytes / 2));
}

// ---- the cases --------------------------------------------------------------------

struct BadCase {
  // Also becomes the test's name, so it has to be unique and made of letters, digits and
  // underscores only, as GoogleTest demands.
  std::string name;
  // Runs after the good inputs and the old output are written and before the snapshot, so what it
  // does counts as the state to be preserved.
  std::function<void(const std::string& dir)> prepare;  // spoils the good inputs in dir
  // Added to the command line; when empty, the program uses its default file names.
  std::string args;
  // The file is spelled as given on the command line, not normalised: "./dut.root" is expected
  // back as "./dut.root".
  std::string role, file;  // the message names them: "beamjoin: <role> <file>: ..."
  std::string problemHas;  // a word the problem names
};
// GoogleTest prints a failing parameter with this; without it the struct would appear as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.name; }

void Remove(const std::string& path) { fs::remove(path); }
// mkfifo fails if the path exists, so a regular input file has to go first. For a new name such as
// "pipe" the removal does nothing.
void MakeFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path << ": " << std::strerror(errno);
}
void NotRoot(const std::string& path) { testing_rl::WriteFile(path, "this is a text file, not a ROOT file\n"); }

// Called while the tests are being registered, so it only builds the table; the lambdas touch the
// disk later, each in the folder of its own test. The groups run from missing and damaged files,
// through readable files with the wrong content, to unusable outputs. A new case should spoil one
// thing only, as the test accepts a single line from the program.
std::vector<BadCase> BadCases() {
  const std::string dut = "DUT file", tp3 = "telescope file", noise = "noise file", out = "output file";
  std::vector<BadCase> v = {
      {"dut_missing", [](auto d) { Remove(d + "/dut.root"); }, "", dut, "dut.root", "open"},
      {"telescope_missing", [](auto d) { Remove(d + "/tp3.root"); }, "", tp3, "tp3.root", "open"},
      {"noise_missing", [](auto d) { Remove(d + "/noise.root"); }, "", noise, "noise.root", "open"},
      {"dut_named_missing", [](auto) {}, "-i absent.root", dut, "absent.root", "open"},
      {"dut_not_root", [](auto d) { NotRoot(d + "/dut.root"); }, "", dut, "dut.root", "ROOT"},
      {"telescope_not_root", [](auto d) { NotRoot(d + "/tp3.root"); }, "", tp3, "tp3.root", "ROOT"},
      {"noise_not_root", [](auto d) { NotRoot(d + "/noise.root"); }, "", noise, "noise.root", "ROOT"},
      {"dut_empty_file", [](auto d) { testing_rl::WriteFile(d + "/dut.root", ""); }, "", dut, "dut.root", "ROOT"},
      {"dut_truncated_in_header", [](auto d) { Truncate(d + "/dut.root", 40); }, "", dut, "dut.root", "ROOT"},
      {"telescope_truncated_in_header", [](auto d) { Truncate(d + "/tp3.root", 60); }, "", tp3, "tp3.root", "ROOT"},
      {"noise_truncated_in_header", [](auto d) { Truncate(d + "/noise.root", 20); }, "", noise, "noise.root",
       "ROOT"},
      {"dut_truncated_in_keys_list", [](auto d) { TruncateInKeysList(d + "/dut.root"); }, "", dut, "dut.root",
       "ROOT"},
      {"telescope_truncated_in_keys_list", [](auto d) { TruncateInKeysList(d + "/tp3.root"); }, "", tp3, "tp3.root",
       "ROOT"},
      {"noise_truncated_in_keys_list", [](auto d) { TruncateInKeysList(d + "/noise.root"); }, "", noise,
       "noise.root", "ROOT"},
      {"dut_keys_list_overwritten", [](auto d) { OverwriteKeysList(d + "/dut.root"); }, "", dut, "dut.root", "ROOT"},
      {"noise_keys_list_overwritten", [](auto d) { OverwriteKeysList(d + "/noise.root"); }, "", noise, "noise.root",
       "ROOT"},
      {"dut_truncated_in_baskets", [](auto d) { TruncateInBasket(d + "/dut.root", "Sarn/Clusters", "timestamps"); },
       "", dut, "dut.root", "ROOT"},
      {"telescope_truncated_in_baskets", [](auto d) { TruncateInBasket(d + "/tp3.root", "Vellum/Tracks", "TkX"); },
       "", tp3, "tp3.root", "ROOT"},

      {"dut_without_Sarn", [](auto d) { WriteDutVariant(d + "/dut.root", "", "Clusters", "timestamps", 'l'); }, "",
       dut, "dut.root", "Sarn/Clusters"},
      {"dut_without_Clusters", [](auto d) { WriteDutVariant(d + "/dut.root", "Sarn", "Cluster", "timestamps", 'l'); },
       "", dut, "dut.root", "Sarn/Clusters"},
      {"dut_Clusters_is_a_histogram", [](auto d) { WriteNoiseVariant(d + "/dut.root", "Sarn", "Clusters", "TH1F"); },
       "", dut, "dut.root", "Sarn/Clusters"},
      {"dut_without_timestamps", [](auto d) { WriteDutVariant(d + "/dut.root", "Sarn", "Clusters", "timestamp", 'l'); },
       "", dut, "dut.root", "timestamps"},
      {"dut_timestamps_Long64", [](auto d) { WriteDutVariant(d + "/dut.root", "Sarn", "Clusters", "timestamps", 'L'); },
       "", dut, "dut.root", "timestamps"},
      {"dut_timestamps_UInt", [](auto d) { WriteDutVariant(d + "/dut.root", "Sarn", "Clusters", "timestamps", 'i'); },
       "", dut, "dut.root", "timestamps"},
      {"dut_timestamps_Double", [](auto d) { WriteDutVariant(d + "/dut.root", "Sarn", "Clusters", "timestamps", 'D'); },
       "", dut, "dut.root", "timestamps"},

      {"dut_timestamps_array", [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps[3]/l"); }, "", dut,
       "dut.root", "array"},
      {"dut_timestamps_variable_array", [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps[n]/l"); }, "", dut,
       "dut.root", "variable-size array"},
      {"dut_timestamps_two_leaves", [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps/l:later/l"); }, "",
       dut, "dut.root", "2 leaves"},
      {"dut_has_vec_trk_x", [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps/l", "vec_trk_x"); }, "", dut,
       "dut.root", "vec_trk_x"},
      {"dut_has_vec_trk_chi2ndf",
       [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps/l", "vec_trk_chi2ndf"); }, "", dut, "dut.root",
       "vec_trk_chi2ndf"},
      {"dut_has_dtime", [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps/l", "dtime", "dtime/D"); }, "", dut,
       "dut.root", "dtime"},
      {"dut_has_n_tp3_tracks",
       [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps/l", "n_tp3_tracks", "n_tp3_tracks/I"); }, "", dut,
       "dut.root", "n_tp3_tracks"},
      {"dut_has_a_leaf_named_dtime",
       [](auto d) { WriteDutShaped(d + "/dut.root", "timestamps/l", "extra", "dtime/D"); }, "", dut, "dut.root",
       "dtime"},
      {"telescope_TkTime_array", [](auto d) { WriteTracksShaped(d + "/tp3.root", "TkTime", "TkTime[2]/l"); }, "",
       tp3, "tp3.root", "TkTime"},
      {"telescope_TkX_array", [](auto d) { WriteTracksShaped(d + "/tp3.root", "TkX", "TkX[4]/D"); }, "", tp3,
       "tp3.root", "array"},
      {"telescope_TkChi2PerNdof_two_leaves",
       [](auto d) { WriteTracksShaped(d + "/tp3.root", "TkChi2PerNdof", "TkChi2PerNdof/D:ndof/D"); }, "", tp3,
       "tp3.root", "2 leaves"},

      {"telescope_without_Vellum", [](auto d) { WriteTracksVariant(d + "/tp3.root", "", "Tracks", "", 0); }, "", tp3,
       "tp3.root", "Vellum/Tracks"},
      {"telescope_without_Tracks", [](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Track", "", 0); }, "",
       tp3, "tp3.root", "Vellum/Tracks"},
      {"telescope_Tracks_is_a_histogram",
       [](auto d) { WriteNoiseVariant(d + "/tp3.root", "Vellum", "Tracks", "TH2F"); }, "", tp3, "tp3.root",
       "Vellum/Tracks"},
      {"telescope_TkTime_Long64",
       [](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Tracks", "TkTime", 'L'); }, "", tp3, "tp3.root",
       "TkTime"},
      {"telescope_TkTime_Double",
       [](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Tracks", "TkTime", 'D'); }, "", tp3, "tp3.root",
       "TkTime"},
      {"telescope_TkX_Float", [](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Tracks", "TkX", 'F'); }, "",
       tp3, "tp3.root", "TkX"},
      {"telescope_TkChi2PerNdof_Float",
       [](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Tracks", "TkChi2PerNdof", 'F'); }, "", tp3,
       "tp3.root", "TkChi2PerNdof"},
      {"telescope_TkHTime_Int", [](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Tracks", "TkHTime", 'I'); },
       "", tp3, "tp3.root", "TkHTime"},

      {"noise_without_Sarn", [](auto d) { WriteNoiseVariant(d + "/noise.root", "", "CMSData_vs_channel", "TH2F"); },
       "", noise, "noise.root", "Sarn"},
      {"noise_Sarn_is_a_histogram", [](auto d) { WriteNoiseVariant(d + "/noise.root", "", "Sarn", "TH2F"); }, "",
       noise, "noise.root", "Sarn"},
      {"noise_without_histogram", [](auto d) { WriteNoiseVariant(d + "/noise.root", "Sarn", "CMSData", "TH2F"); },
       "", noise, "noise.root", "CMSData_vs_channel"},
      {"noise_TH1F", [](auto d) { WriteNoiseVariant(d + "/noise.root", "Sarn", "CMSData_vs_channel", "TH1F"); }, "",
       noise, "noise.root", "TH1F"},
      {"noise_TH1D", [](auto d) { WriteNoiseVariant(d + "/noise.root", "Sarn", "CMSData_vs_channel", "TH1D"); }, "",
       noise, "noise.root", "TH1D"},
      {"noise_tree", [](auto d) { WriteNoiseVariant(d + "/noise.root", "Sarn", "CMSData_vs_channel", "TTree"); }, "",
       noise, "noise.root", "TTree"},

      {"output_in_missing_folder", [](auto) {}, "-o nowhere/out.root", out, "nowhere/out.root", "created"},
      {"output_is_a_folder", [](auto d) { fs::create_directory(d + "/outdir"); }, "-o outdir", out, "outdir",
       "directory"},
      // a FIFO as input would block the opening forever; as output it would be replaced by a file
      {"dut_is_a_fifo", [](auto d) { MakeFifo(d + "/dut.root"); }, "", dut, "dut.root", "FIFO"},
      {"telescope_is_a_fifo", [](auto d) { MakeFifo(d + "/tp3.root"); }, "", tp3, "tp3.root", "FIFO"},
      {"noise_is_a_fifo", [](auto d) { MakeFifo(d + "/noise.root"); }, "", noise, "noise.root", "FIFO"},
      {"output_is_a_fifo", [](auto d) { MakeFifo(d + "/pipe"); }, "-o pipe", out, "pipe", "FIFO"},
      {"output_is_a_link_to_a_fifo", [](auto d) { MakeFifo(d + "/pipe"); fs::create_symlink("pipe", d + "/link"); },
       "-o link", out, "link", "FIFO"},
      {"output_is_a_dut_file_reached_through_a_linked_folder",
       [](auto d) { fs::create_directory_symlink(".", d + "/same"); }, "-o same/same/dut.root", out,
       "same/same/dut.root", "input"},
      {"output_is_the_dut_file", [](auto) {}, "-o dut.root", out, "dut.root", "input"},
      {"output_is_the_telescope_file", [](auto) {}, "-o tp3.root", out, "tp3.root", "input"},
      {"output_is_the_noise_file", [](auto) {}, "-o noise.root", out, "noise.root", "input"},
      {"output_is_the_dut_file_spelled_otherwise", [](auto) {}, "-o ./dut.root", out, "./dut.root", "input"},
      {"output_is_a_link_to_the_noise_file", [](auto d) { fs::create_symlink("noise.root", d + "/link.root"); },
       "-o link.root", out, "link.root", "input"},
      {"output_is_the_renamed_dut_file", [](auto d) { fs::rename(d + "/dut.root", d + "/mine.root"); },
       "-i mine.root -o mine.root", out, "mine.root", "input"},
  };
  // Leaf code 0 makes WriteTracksVariant leave the branch out. The lambda captures the pointer by
  // value, since it runs long after the loop variable is gone; the string literal it points to
  // lives on.
  for (const char* branch : {"TkTime", "TkHTime", "TkX", "TkY", "TkTx", "TkTy", "TkChi2PerNdof"})
    v.push_back({std::string("telescope_without_") + branch,
                 [branch](auto d) { WriteTracksVariant(d + "/tp3.root", "Vellum", "Tracks", branch, 0); }, "", tp3,
                 "tp3.root", branch});
  return v;
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Order matters here: good inputs, old output, spoiling, snapshot, run. Each case has a fresh
// folder, so no damage carries over to the next.
TEST_P(BadInput, StatusOneOneLineNothingTouched) {
  const BadCase& c = GetParam();
  testing_rl::ScratchDir dir("badinput");
  bjt::WriteInputs(dir.path(), Triggers(), Tracks());
  testing_rl::WriteFile(dir / "outputfile.root", kOldOutput);
  c.prepare(dir.path());
  // A failed assertion inside prepare only returns from the helper. Without this check beamjoin
  // would run on inputs that were not spoiled as intended, and the reports below would mislead.
  if (::testing::Test::HasFatalFailure()) return;
  const auto before = bjt::Snapshot(dir.path());

  bjt::Run r = bjt::RunBeamjoin(dir.path(), c.args);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  auto own = bjt::LinesStartingWith(r.err, "beamjoin:");
  // Fatal, because own[0] is used from here on. It also guarantees that errLines below is not
  // empty.
  ASSERT_EQ(own.size(), 1u) << r.err;
  const std::string prefix = "beamjoin: " + c.role + " " + c.file + ": ";
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(own[0].rfind(prefix, 0), 0u) << own[0];
  // The search starts behind the prefix, so a word in the role or file name cannot satisfy it. For
  // dut_missing the prefix "beamjoin: DUT file dut.root: " has 29 characters and "open" must
  // appear from index 29 on.
  EXPECT_NE(own[0].find(c.problemHas, prefix.size()), std::string::npos) << own[0];
  auto errLines = bjt::Lines(r.err);
  EXPECT_EQ(errLines.back(), own[0]) << "the program's line comes after the library's diagnostics";
  EXPECT_TRUE(bjt::Snapshot(dir.path()) == before) << "a file was created, replaced or changed";
  // Matters for output_in_missing_folder, where the program must refuse rather than create the
  // folder; the other cases do not mention this name.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(r.out.find("Resetting time offset"), std::string::npos) << "a pass ran";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

// An output folder without write permission (meaningless for root, who may write anyway).
TEST(BadOutput, ReadOnlyFolder) {
  // Checked before anything is set up, as a run by root would succeed and the expected status 1
  // would be wrong.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop writing";
  testing_rl::ScratchDir dir("badinput");
  bjt::WriteInputs(dir.path(), Triggers(), Tracks());
  fs::create_directory(dir / "ro");
  testing_rl::WriteFile(dir / "ro/out.root", kOldOutput);
  // Read and search remain, so the old output can still be seen, but no entry can be created,
  // renamed or removed in the folder. The file itself keeps its own permissions.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  bjt::Run r = bjt::RunBeamjoin(dir.path(), "-o ro/out.root");
  // Restored straight after the run and before the first assertion that can return, so that the
  // scratch folder can be emptied on every path.
  fs::permissions(dir / "ro", fs::perms::owner_all);
  EXPECT_EQ(r.status, 1) << r.err;
  auto own = bjt::LinesStartingWith(r.err, "beamjoin:");
  ASSERT_EQ(own.size(), 1u) << r.err;
  EXPECT_EQ(own[0].rfind("beamjoin: output file ro/out.root: ", 0), 0u) << own[0];
  EXPECT_EQ(testing_rl::ReadFile(dir / "ro/out.root"), kOldOutput);
}

// The same good inputs run: the cases above fail only for what they spoil.
TEST(BadOutput, TheUnspoiledInputsRun) {
  testing_rl::ScratchDir dir("badinput");
  bjt::WriteInputs(dir.path(), Triggers(), Tracks());
  testing_rl::WriteFile(dir / "outputfile.root", kOldOutput);
  bjt::Run r = bjt::RunBeamjoin(dir.path(), "");
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard error must stay empty, so a warning about good inputs fails the test even when the
  // status is 0.
  EXPECT_EQ(r.err, "");
  std::string error;
  auto out = bjt::ReadJoin(dir / "outputfile.root", &error);
  ASSERT_TRUE(error.empty()) << error;
  // One output entry per trigger, 10000 in all; joining must neither drop nor add entries.
  ASSERT_EQ(out.size(), Triggers().size());
  // Each trigger has its own track one unit earlier, and the next track comes 2999 units later.
  // The fatal form stops at the first wrong entry instead of reporting up to 10000 of them.
  for (const auto& e : out) ASSERT_EQ(e.n, 1);
}

}  // namespace

// ROOT::RDataFrame over trees written here, against numpy over the same generated
// numbers (rdf_expected.py); the same booked results on 1, 2 and 8 threads; the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ROOT/RDataFrame.hxx"
#include "TChain.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"

namespace {

// Also passed to the Python script, so the trees and the expected numbers cover the same k, from 0
// to 999.
constexpr int kEntries = 1000;

// The branches are bound to these members, so one Row has to stay in place while its tree is
// filled. n is at most 4, which fits in a[8]; vd points at a vector the caller owns and must be
// set before Make runs.
struct Row {
  double x;
  float y;
  int i, n;
  float a[8];
  std::vector<double>* vd = nullptr;
};

// Every value depends on k alone, so an entry is the same whichever file it lands in. For k = 4: i
// = 4 % 7 - 3 = 1, n = 4, a = 0.2, 1.2, 2.2, 3.2, and vd is empty because 4 % 4 = 0. When k is a
// multiple of 5, a is empty instead.
void Make(Row& r, int k) {
  r.x = 3 * std::sin(k * 1.3);
  r.y = static_cast<float>(2 * std::cos(k * 0.7));
  r.i = k % 7 - 3;
  r.n = k % 5;
  for (int j = 0; j < r.n; ++j) r.a[j] = static_cast<float>(0.5 * k / 10 + j);
  r.vd->assign(k % 4, 0);
  for (size_t j = 0; j < r.vd->size(); ++j) (*r.vd)[j] = k * 0.1 - static_cast<double>(j);
}

// Entries [from, to) of "T", flushed every 37 entries (many clusters, so many tasks).
void Write(const std::string& path, int from, int to) {
  TFile f(path.c_str(), "recreate");
  // The file just opened is the current directory, so the tree attaches to it and is deleted with
  // it; a delete here would free it twice.
  auto* t = new TTree("T", "dataframe input");
  Row r;
  std::vector<double> vd;
  r.vd = &vd;
  t->Branch("x", &r.x, "x/D");
  t->Branch("y", &r.y, "y/F");
  t->Branch("i", &r.i, "i/I");
  t->Branch("n", &r.n, "n/I");
  // The leaf list refers to n, so the branch n has to be booked before this one.
  t->Branch("a", r.a, "a[n]/F");
  // Takes the address of the pointer, so r.vd must be set by now and stay valid until the last
  // Fill.
  t->Branch("vd", &r.vd);
  // With 1000 entries this gives 27 full clusters of 37 and a last one holding a single entry.
  t->SetAutoFlush(37);
  for (int k = from; k < to; ++k) {
    Make(r, k);
    t->Fill();
  }
  t->Write();
}

class DataFrame : public ::testing::Test {
 protected:
  // Runs once for the whole suite; the tests share the three input files and the parsed numbers
  // and only read them.
  static void SetUpTestSuite() {
    dir_ = new testing_rl::ScratchDir("dataframe");
    Write(*dir_ / "main.root", 0, kEntries);
    // The two parts hold the entries of main.root, split at 400 and in the same order, so one set
    // of expected values serves for all the inputs.
    Write(*dir_ / "part1.root", 0, 400);
    Write(*dir_ / "part2.root", 400, kEntries);
    std::string out;
    // The script prints its results as JSON on standard output; a non-zero exit ends the setup
    // before anything is parsed.
    ASSERT_EQ(testing_rl::RunCommand(std::string("/usr/bin/python3 '") + RDF_EXPECTED_PY + "' " +
                                         std::to_string(kEntries),
                                     &out),
              0);
    expected_ = new nlohmann::json(nlohmann::json::parse(out));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete expected_;
    dir_ = nullptr;
    expected_ = nullptr;
  }
  // An ASSERT that fails leaves the test body before its own DisableImplicitMT, so this keeps the
  // threads of one test from reaching the next.
  void TearDown() override { ROOT::DisableImplicitMT(); }
  static const nlohmann::json& E() { return *expected_; }
  static testing_rl::ScratchDir* dir_;
  static nlohmann::json* expected_;
};
testing_rl::ScratchDir* DataFrame::dir_ = nullptr;
nlohmann::json* DataFrame::expected_ = nullptr;

// GetNcells counts the underflow and overflow cells too: 22 values for a histogram of 20 bins, and
// (6 + 2) * (4 + 2) = 48 for the 6 by 4 one, with x varying fastest.
std::vector<double> Bins(const TH1& h) {
  std::vector<double> v;
  for (int b = 0; b < h.GetNcells(); ++b) v.push_back(h.GetBinContent(b));
  return v;
}

// Every result the tests compare, booked on one data frame and read after one loop.
struct Results {
  ULong64_t count = 0, countXPos = 0, countIPos = 0, countASize = 0;
  double sumX = 0, sumY = 0, meanX = 0, stddevX = 0, minY = 0, sumR = 0, meanRXPos = 0, sumXY = 0, sumA = 0,
         sumSumA = 0, sumA2 = 0, sumMasked = 0, meanVd = 0, maxVd = 0, hxMean = 0, hxwMean = 0;
  int sumI = 0, maxI = 0;
  std::vector<double> hx, hxw, ha, h2;
  std::vector<double> takeX;
  // Filter name, entries passed and entries seen, in the order the filters were booked.
  std::vector<std::tuple<std::string, ULong64_t, ULong64_t>> report;
  double hxEntries = 0;
  // Event loops the data frame had run once all the results were read.
  unsigned runs = 0;
};

// Books everything first and reads afterwards, because the first result read runs the loop for all
// the actions booked so far. Reading one in the middle of the bookings would force a second loop
// and make runs 2. RNode is the common node type, so any of the data frames can be passed.
Results Book(ROOT::RDF::RNode df) {
  using ROOT::RVecF;
  auto count = df.Count();
  auto countXPos = df.Filter("x > 0").Count();
  // i is above 0 when k % 7 is 4, 5 or 6: 142 full rounds give 426 entries and the last six
  // entries add 2, so 428.
  auto countIPos = df.Filter([](int i) { return i > 0; }, {"i"}).Count();
  auto sumX = df.Sum("x");
  // Sum<float> accumulates in float, while the untyped Sum of the same column below yields a
  // double; the two are compared with a wide tolerance once the loop has run.
  auto sumY = df.Sum<float>("y", 0.f);
  auto sumYd = df.Sum("y");
  auto sumI = df.Sum<int>("i");
  auto meanX = df.Mean("x");
  auto stddevX = df.StdDev<double>("x");
  auto minY = df.Min("y");
  auto maxI = df.Max<int>("i");
  auto dr = df.Define("r", "sqrt(x*x + y*y)");
  auto sumR = dr.Sum("r");
  auto meanRXPos = dr.Filter([](double x) { return x > 0; }, {"x"}).Mean<double>("r");
  auto sumXY = df.Define("xy", [](double x, float y) { return x * y; }, {"x", "y"}).Sum<double>("xy");
  // Summing a collection column adds up all its elements; the sa column below reaches that total
  // by reducing each entry to one number first.
  auto sumA = df.Sum("a");
  auto sumSumA = df.Define("sa", "Sum(a)").Sum("sa");
  auto sumA2 = df.Define("a2", "a*2").Sum<ROOT::RVecD>("a2");
  // The size of a is k % 5, so sizes 3 and 4 pass: 400 of the 1000 entries.
  auto countASize = df.Filter("a.size() > 2").Count();
  // a > 1 gives a mask and a[mask] keeps the elements where it is set. Entry 4 contributes 1.2 +
  // 2.2 + 3.2 = 6.6.
  auto sumMasked = df.Define("ma", [](const RVecF& a) { return Sum(a[a > 1]); }, {"a"}).Sum<float>("ma");
  // The mean is over the elements, not over the entries, so entries with an empty vd add nothing
  // to it.
  auto meanVd = df.Mean<ROOT::RVecD>("vd");
  auto maxVd = df.Max("vd");
  auto hx = df.Histo1D({"hx", "x", 20, -3, 3}, "x");
  auto hxw = df.Histo1D<double, float>({"hxw", "x weighted", 20, -3, 3}, "x", "y");
  auto ha = df.Histo1D(ROOT::RDF::TH1DModel("ha", "a", 10, 0, 60), "a");
  auto h2 = df.Histo2D({"h2", "y:x", 6, -3, 3, 4, -2, 2}, "x", "y");
  auto takeX = df.Filter("i > 0").Take<double>("x");
  // Only named filters show up in a report, hence the names. ci sits behind cx, so the entries it
  // sees are those cx passed.
  auto cut = df.Filter("x > 0", "cx").Filter([](int i) { return i > 0; }, {"i"}, "ci");
  auto report = cut.Report();

  Results r;
  // This first dereference runs the event loop; the reads that follow find their results already
  // filled.
  r.count = *count;
  r.countXPos = *countXPos;
  r.countIPos = *countIPos;
  r.sumX = *sumX;
  r.sumY = *sumYd;
  EXPECT_NEAR(*sumY, *sumYd, 1e-3);
  r.sumI = *sumI;
  r.meanX = *meanX;
  r.stddevX = *stddevX;
  r.minY = *minY;
  r.maxI = *maxI;
  r.sumR = *sumR;
  r.meanRXPos = *meanRXPos;
  r.sumXY = *sumXY;
  r.sumA = *sumA;
  r.sumSumA = *sumSumA;
  r.sumA2 = *sumA2;
  r.countASize = *countASize;
  r.sumMasked = *sumMasked;
  r.meanVd = *meanVd;
  r.maxVd = *maxVd;
  r.hx = Bins(*hx);
  r.hxMean = hx->GetMean();
  r.hxwMean = hxw->GetMean();
  r.hxEntries = hx->GetEntries();
  r.hxw = Bins(*hxw);
  r.ha = Bins(*ha);
  r.h2 = Bins(*h2);
  r.takeX = *takeX;
  for (auto& ci : *report) r.report.emplace_back(ci.GetName(), ci.GetPass(), ci.GetAll());
  // Has to be read last, so that a result which needed another loop would show in the count.
  r.runs = df.GetNRuns();
  return r;
}

// The tolerance is relative for large values and absolute below 1: it is 5e-7 for a wanted 500,
// and 1e-9 for a wanted 0.01.
void ExpectClose(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

// Counts, integers and unweighted bins must match exactly, since they hold whole numbers; sums of
// floating-point values get a tolerance. The sizes are checked with ASSERT because the loops after
// them index both sides.
void ExpectAgainst(const Results& r, const nlohmann::json& e) {
  EXPECT_EQ(r.runs, 1u) << "one event loop for every result booked";
  EXPECT_EQ(r.count, e["count"].get<ULong64_t>());
  EXPECT_EQ(r.countXPos, e["count_x_pos"].get<ULong64_t>());
  EXPECT_EQ(r.countIPos, e["count_i_pos"].get<ULong64_t>());
  EXPECT_EQ(r.countASize, e["count_asize_gt2"].get<ULong64_t>());
  EXPECT_EQ(r.sumI, e["sum_i"].get<int>());
  EXPECT_EQ(r.maxI, e["max_i"].get<int>());
  const std::pair<double, const char*> scalars[] = {
      {r.sumX, "sum_x"},       {r.sumY, "sum_y"},         {r.meanX, "mean_x"},     {r.stddevX, "stddev_x"},
      {r.minY, "min_y"},       {r.sumR, "sum_r"},         {r.meanRXPos, "mean_r_x_pos"}, {r.sumXY, "sum_xy"},
      {r.sumA, "sum_a"},       {r.sumSumA, "sum_suma"},   {r.sumA2, "sum_a2"},     {r.meanVd, "mean_vd"},
      {r.maxVd, "max_vd"},     {r.hxMean, "h_x_mean"}};
  for (auto& [got, key] : scalars) ExpectClose(got, e[key].get<double>(), key);
  // summed in float, as Sum<float> does
  EXPECT_NEAR(r.sumMasked, e["sum_masked_a"].get<double>(), 1e-6 * e["sum_masked_a"].get<double>());
  EXPECT_EQ(r.hx, e["h_x"].get<std::vector<double>>());
  EXPECT_EQ(r.hxEntries, kEntries);
  // These bins add up the float weights y, so they are compared one by one with a tolerance
  // instead of as whole vectors.
  const auto hxw = e["h_x_w"].get<std::vector<double>>();
  ASSERT_EQ(r.hxw.size(), hxw.size());
  for (size_t b = 0; b < hxw.size(); ++b) ExpectClose(r.hxw[b], hxw[b], "h_x_w");
  EXPECT_EQ(r.ha, e["h_a"].get<std::vector<double>>());
  EXPECT_EQ(r.h2, e["h2_xy"].get<std::vector<double>>());
  const auto take = e["take_x_i_pos"].get<std::vector<double>>();
  ASSERT_EQ(r.takeX.size(), take.size());
  // Compared position by position, so values that are right but out of entry order fail here.
  for (size_t k = 0; k < take.size(); ++k) ExpectClose(r.takeX[k], take[k], "take (entry order)");
  ASSERT_EQ(r.report.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(std::get<0>(r.report[k]), e["report"][k][0].get<std::string>());
    EXPECT_EQ(std::get<1>(r.report[k]), e["report"][k][1].get<ULong64_t>());
    EXPECT_EQ(std::get<2>(r.report[k]), e["report"][k][2].get<ULong64_t>());
  }
}

// Bit for bit: what implicit MT must not change.
void ExpectIdentical(const Results& a, const Results& b) {
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.countXPos, b.countXPos);
  EXPECT_EQ(a.sumX, b.sumX);
  EXPECT_EQ(a.sumY, b.sumY);
  EXPECT_EQ(a.meanX, b.meanX);
  EXPECT_EQ(a.stddevX, b.stddevX);
  EXPECT_EQ(a.sumR, b.sumR);
  EXPECT_EQ(a.meanRXPos, b.meanRXPos);
  EXPECT_EQ(a.sumXY, b.sumXY);
  EXPECT_EQ(a.sumA, b.sumA);
  EXPECT_EQ(a.sumA2, b.sumA2);
  EXPECT_EQ(a.meanVd, b.meanVd);
  EXPECT_EQ(a.hx, b.hx);
  EXPECT_EQ(a.hxMean, b.hxMean);
  EXPECT_EQ(a.hxwMean, b.hxwMean);
  EXPECT_EQ(a.ha, b.ha);
  EXPECT_EQ(a.h2, b.h2);
  EXPECT_EQ(a.takeX, b.takeX);
  EXPECT_EQ(a.report, b.report);
  // The exception to exact equality: adding the same weights in another grouping can round
  // differently. The loop stops at the shorter vector; ExpectAgainst is what checks the size.
  for (size_t k = 0; k < a.hxw.size() && k < b.hxw.size(); ++k)
    EXPECT_NEAR(a.hxw[k], b.hxw[k], 1e-12 * std::max(1.0, std::abs(a.hxw[k])));
}

TEST_F(DataFrame, ActionsAndTransformationsAgainstNumpy) {
  // one file, a chain of two, a glob, and a TTree of the caller's: the same results
  ROOT::RDataFrame one("T", *dir_ / "main.root");
  ExpectAgainst(Book(one), E());
  ROOT::RDataFrame two("T", {*dir_ / "part1.root", *dir_ / "part2.root"});
  ExpectAgainst(Book(two), E());
  // The values taken are compared by position, so the glob has to deliver part1 before part2.
  ROOT::RDataFrame glob("T", *dir_ / "part*.root");
  ExpectAgainst(Book(glob), E());
  TFile f((*dir_ / "main.root").c_str());
  TTree* t = f.Get<TTree>("T");
  ASSERT_TRUE(t);
  // The tree belongs to f and the data frame only refers to it, so f has to stay open until the
  // results are read.
  ROOT::RDataFrame fromTree(*t);
  ExpectAgainst(Book(fromTree), E());
  TChain chain("T");
  chain.Add((*dir_ / "part*.root").c_str());
  ROOT::RDataFrame fromChain(chain);
  ExpectAgainst(Book(fromChain), E());
}

TEST_F(DataFrame, ImplicitMTGivesTheResultsOfOneThread) {
  ROOT::RDataFrame serial("T", {*dir_ / "part1.root", *dir_ / "part2.root"});
  // Run before implicit MT is switched on, which makes it the single-threaded reference for both
  // thread counts.
  const Results one = Book(serial);
  ExpectAgainst(one, E());
  for (unsigned threads : {2u, 8u}) {
    SCOPED_TRACE(threads);
    // Must come before the data frame is constructed, because the number of slots is settled then.
    ROOT::EnableImplicitMT(threads);
    ROOT::RDataFrame df("T", {*dir_ / "part1.root", *dir_ / "part2.root"});
    EXPECT_EQ(df.GetNSlots(), ROOT::GetThreadPoolSize());
    const Results mt = Book(df);
    ExpectIdentical(one, mt);
    ExpectAgainst(mt, E());
    // every entry once, each call on its slot
    std::vector<double> perSlot(df.GetNSlots());
    std::vector<ULong64_t> calls(df.GetNSlots());
    // ForeachSlot runs its loop at once. A slot is used by one thread at a time, so the per-slot
    // elements need no lock, and at() throws if a slot number lies outside the range.
    df.ForeachSlot(
        [&](unsigned slot, double x) {
          perSlot.at(slot) += x;
          ++calls.at(slot);
        },
        {"x"});
    ULong64_t total = 0;
    double sum = 0;
    for (unsigned s = 0; s < perSlot.size(); ++s) {
      total += calls[s];
      sum += perSlot[s];
    }
    EXPECT_EQ(total, static_cast<ULong64_t>(kEntries));
    // How the entries fall on the slots varies between runs, and the rounding of the sum with it,
    // hence the tolerance.
    EXPECT_NEAR(sum, E()["sum_x"].get<double>(), 1e-9);
    // DefineSlot: the slot of the thread computing the value
    auto bad = df.DefineSlot("s", [&](unsigned slot) { return slot < df.GetNSlots() ? 0 : 1; }).Sum<int>("s");
    EXPECT_EQ(*bad, 0);
    // Switched off inside the loop so that the next round starts a pool with its own thread count.
    ROOT::DisableImplicitMT();
  }
}

TEST_F(DataFrame, RangeDefaultColumnsEmptySourceAndInformation) {
  ROOT::RDataFrame df("T", *dir_ / "main.root", {"x"});
  // The end is excluded: entries 10, 13, up to 97, 30 in all. The first values of i are 10 % 7 - 3
  // = 0 and 13 % 7 - 3 = 3.
  auto range = df.Range(10, 100, 3).Take<int>("i");
  EXPECT_EQ(*range, E()["range_i"].get<std::vector<int>>());
  auto firstTen = df.Range(10).Count();
  EXPECT_EQ(*firstTen, 10u);
  // the default column
  EXPECT_NEAR(*df.Sum(), E()["sum_x"].get<double>(), 1e-9);
  EXPECT_EQ(*df.Filter([](double x) { return x > 0; }).Count(), E()["count_x_pos"].get<ULong64_t>());
  // names and types
  auto names = df.Define("z", "x + 1").Alias("xx", "x").GetColumnNames();
  for (const char* c : {"z", "xx", "x", "y", "i", "n", "a", "vd"})
    EXPECT_NE(std::find(names.begin(), names.end(), c), names.end()) << c;
  EXPECT_EQ(df.GetColumnType("x"), "double");
  EXPECT_EQ(df.GetColumnType("y"), "float");
  // The C array a[n] and the std::vector vd are both presented as RVec, whatever their type in the
  // file.
  EXPECT_EQ(df.GetColumnType("a"), "ROOT::VecOps::RVec<float>");
  EXPECT_EQ(df.GetColumnType("vd"), "ROOT::VecOps::RVec<double>");
  EXPECT_EQ(df.Define("z", "x + 1").GetColumnType("z"), "double");
  EXPECT_EQ(*df.Alias("xx", "x").Sum<double>("xx"), *df.Sum<double>("x"));
  EXPECT_NE(df.Describe().find("Columns in total"), std::string::npos);
  // RDataFrame(n): Define'd columns and rdfentry_, on one thread and on four
  for (unsigned threads : {1u, 4u}) {
    if (threads > 1) ROOT::EnableImplicitMT(threads);
    ROOT::RDataFrame empty(250000);
    auto e = empty.Define("e", [](ULong64_t e) { return double(e); }, {"rdfentry_"});
    // The sum is 31249875000. It and all partial sums are whole numbers a double holds exactly, so
    // equality holds however the entries are shared among threads.
    EXPECT_EQ(*e.Sum("e"), 249999.0 * 250000 / 2);
    auto evens = e.Filter("e % 2 == 0").Take<double>("e");
    ASSERT_EQ(evens->size(), 125000u);
    for (size_t k = 0; k < evens->size(); ++k) ASSERT_EQ((*evens)[k], 2.0 * k) << "entry order";
    ROOT::DisableImplicitMT();
  }
  // Reduce and Aggregate
  auto reduced = df.Reduce([](int a, int b) { return a + b; }, "i", 0);
  EXPECT_EQ(*reduced, E()["sum_i"].get<int>());
  // The first function folds one value into an accumulator and the second merges two accumulators.
  // The start value 0 is neutral for both.
  auto agg = df.Aggregate([](double acc, double x) { return acc + x * x; }, [](double a, double b) { return a + b; },
                          "x", 0.);
  double sx2 = 0;
  auto allX = df.Take<double>("x");
  EXPECT_EQ(allX->size(), static_cast<size_t>(kEntries));
  for (double v : *allX) sx2 += v * v;
  EXPECT_NEAR(*agg, sx2, 1e-9);
}

TEST_F(DataFrame, LazyResultsAndReport) {
  ROOT::RDataFrame df("T", *dir_ / "main.root");
  auto cut = df.Filter("x > 0", "cx").Filter("i > 0", "ci");
  auto n = cut.Count();
  // Booked on the head node, the report still covers the named filters further down.
  auto report = df.Report();
  EXPECT_FALSE(n.IsReady());
  EXPECT_EQ(df.GetNRuns(), 0u);
  testing::internal::CaptureStdout();
  // Reading the report runs the loop, so it happens while standard output is captured; n was
  // booked earlier and is filled by that same loop.
  report->Print();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(n.IsReady());
  EXPECT_EQ(df.GetNRuns(), 1u);
  const auto& rep = E()["report"];
  char want[256];
  // Repeats the layout and the float arithmetic of Print so the text matches exactly. cx is the
  // first filter, so its own and its cumulative efficiency are the same ratio.
  std::snprintf(want, sizeof want, "%-10s: pass=%-10llu all=%-10llu -- eff=%3.2f %% cumulative eff=%3.2f %%\n", "cx",
                rep[0][1].get<unsigned long long>(), rep[0][2].get<unsigned long long>(),
                100.f * (rep[0][1].get<float>() / rep[0][2].get<float>()),
                100.f * rep[0][1].get<float>() / rep[0][2].get<float>());
  EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), want);
  EXPECT_NE(printed.find("ci        : pass="), std::string::npos) << printed;
  EXPECT_EQ(*n, rep[1][1].get<ULong64_t>());
  EXPECT_EQ((*report)["ci"].GetAll(), rep[1][2].get<ULong64_t>());
  // a second loop for results booked after the first
  auto again = df.Filter("x <= 0").Count();
  EXPECT_EQ(*again, static_cast<ULong64_t>(kEntries) - rep[0][1].get<ULong64_t>());
  EXPECT_EQ(df.GetNRuns(), 2u);
}

TEST_F(DataFrame, ErrorsBeforeTheLoop) {
  ROOT::RDataFrame df("T", *dir_ / "main.root");
  struct Case {
    const char* what;
    std::function<void()> book;
    std::vector<std::string> message;  // parts the error names
  };
  // Each book function only books and never reads a result, so the exception has to come from the
  // booking itself; the run count checked after the loop confirms that no entry was read.
  const std::vector<Case> cases = {
      {"unknown column in a string", [&] { df.Filter("nosuch > 1"); }, {"nosuch"}},
      {"unknown column of a callable", [&] { df.Filter([](double v) { return v > 0; }, {"nosuch"}); }, {"nosuch"}},
      {"unknown column of an action", [&] { df.Histo1D({"h", "", 10, 0, 1}, "nosuch"); }, {"nosuch"}},
      {"callable of another type", [&] { df.Filter([](int v) { return v > 0; }, {"x"}); }, {"x", "double", "int"}},
      {"Take of another type", [&] { df.Take<float>("x"); }, {"x", "double", "float"}},
      {"defined column of another type",
       [&] { df.Define("d", "x*2").Define("e", [](float v) { return v; }, {"d"}); },
       {"d", "double", "float"}},
      {"bad expression", [&] { df.Define("z", "x >"); }, {"x >"}},
      {"unknown function", [&] { df.Filter("nofunc(x) > 0"); }, {"nofunc"}},
      {"existing column", [&] { df.Define("x", "y"); }, {"x", "Redefine"}},
      {"Redefine of nothing", [&] { df.Redefine("nosuch", "y"); }, {"nosuch"}},
      {"array Filter", [&] { df.Filter("a > 1"); }, {"a > 1"}},
      {"wrong number of columns", [&] { df.Filter([](double a, double b) { return a > b; }, {"x"}); }, {"2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.book();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // All the parts must occur in the message, in any order.
      for (const auto& part : c.message) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(df.GetNRuns(), 0u);
  EXPECT_THROW(ROOT::RDataFrame("T", *dir_ / "nosuch*.root"), std::runtime_error);
  EXPECT_THROW(ROOT::RDataFrame("NoTree", *dir_ / "main.root"), std::runtime_error);
  // Range with implicit MT, as ROOT refuses it
  ROOT::EnableImplicitMT(2);
  ROOT::RDataFrame mt("T", *dir_ / "main.root");
  // Range is refused only when there are several slots, so the check is left out if the pool
  // provides just one.
  if (mt.GetNSlots() > 1) {
    EXPECT_THROW(mt.Range(10), std::runtime_error);
  }
  ROOT::DisableImplicitMT();
  // Redefine replaces the column for the nodes after it
  auto doubled = df.Redefine("x", "x * 2").Sum("x");
  EXPECT_NEAR(*doubled, 2 * E()["sum_x"].get<double>(), 1e-9);
}

// rootdump's JSON of one tree: entries and the values of each branch, entry by entry.
nlohmann::json Dump(const std::string& file, const std::string& tree) {
  std::string out;
  EXPECT_EQ(testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "' --path " + tree, &out), 0);
  return nlohmann::json::parse(out)["objects"][0];
}

TEST_F(DataFrame, SnapshotWritesTheEntriesInOrder) {
  const auto& take = E()["take_x_i_pos"];
  std::vector<std::string> files;
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    if (threads > 1) ROOT::EnableImplicitMT(threads);
    ROOT::RDataFrame df("T", {*dir_ / "part1.root", *dir_ / "part2.root"});
    const std::string out = *dir_ / ("snap" + std::to_string(threads) + ".root");
    // This Snapshot is not lazy: the file is written here, and snap is a data frame over the new
    // file.
    auto snap = df.Filter("i > 0").Define("r", "sqrt(x*x + y*y)").Snapshot("S", out, {"x", "y", "i", "a", "vd", "r"});
    EXPECT_EQ(snap->GetColumnType("a"), "ROOT::VecOps::RVec<float>");
    EXPECT_EQ(snap->GetColumnType("y"), "float");
    auto x = snap->Take<double>("x");
    auto sumA = snap->Sum("a");
    auto n = snap->Count();
    ASSERT_EQ(x->size(), take.size());
    for (size_t k = 0; k < take.size(); ++k) ASSERT_NEAR((*x)[k], take[k].get<double>(), 1e-12) << "entry order";
    EXPECT_EQ(*n, take.size());
    auto sumAIn = df.Filter("i > 0").Sum("a");
    // Exact equality is wanted: the floats of a must survive the write and the read unchanged.
    EXPECT_EQ(*sumA, *sumAIn);
    files.push_back(out);
    ROOT::DisableImplicitMT();
  }
  // read back by JSROOT: the same entries, and the files of 1 and 4 threads hold the same data
  if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump not found";
  const auto one = Dump(files[0], "S"), four = Dump(files[1], "S");
  EXPECT_EQ(one["entries"].get<size_t>(), take.size());
  EXPECT_EQ(one["data"], four["data"]);
  const auto& xs = one["data"]["x"];
  ASSERT_EQ(xs.size(), take.size());
  for (size_t k = 0; k < take.size(); ++k) EXPECT_NEAR(xs[k].get<double>(), take[k].get<double>(), 1e-12);
  // the first entry kept is entry 4: a holds 0.2, 1.2, 2.2, 3.2 (a vector<float> branch)
  ASSERT_EQ(one["data"]["a"][0].size(), 4u);
  EXPECT_NEAR(one["data"]["a"][0][3].get<double>(), 3.2, 1e-6);
}

TEST_F(DataFrame, SnapshotThatFailsLeavesTheFileThatWasThere) {
  const std::string out = *dir_ / "kept.root";
  testing_rl::WriteFile(out, "what the user had");
  ROOT::RDataFrame df("T", *dir_ / "main.root");
  // Throws halfway through the loop, after 500 entries have been processed, so the failure comes
  // once writing is under way.
  auto failing = df.Define("boom", [](ULong64_t e) {
    if (e == 500) throw std::runtime_error("no value for entry 500");
    return 1.0;
  }, {"rdfentry_"});
  EXPECT_THROW(failing.Snapshot("S", out, {"x", "boom"}), std::runtime_error);
  EXPECT_EQ(testing_rl::ReadFile(out), "what the user had");
  EXPECT_THROW(df.Snapshot("S", out, {"x", "nosuch"}), std::runtime_error);
  EXPECT_THROW(df.Snapshot("S", *dir_ / "main.root", {"x"}), std::runtime_error) << "an input is never overwritten";
  EXPECT_EQ(testing_rl::ReadFile(out), "what the user had");
  // lazy: nothing written until a result of the new data frame is read
  ROOT::RDF::RSnapshotOptions lazy;
  lazy.fLazy = true;
  // The string is a regular expression over the column names; it keeps x and i, the two columns
  // counted at the end.
  auto snap = df.Filter("x > 0").Snapshot("S", out, "^(x|i)$", lazy);
  EXPECT_EQ(testing_rl::ReadFile(out), "what the user had");
  EXPECT_EQ(*snap->Count(), E()["count_x_pos"].get<ULong64_t>());
  EXPECT_EQ(snap->GetColumnNames().size(), 2u);
}

}  // namespace

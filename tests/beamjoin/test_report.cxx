// beamjoin-summary --report on generated runs: the drift check finds a generated clock
// drift and flags one that kills the matching, stays quiet without one; every figure
// holds its histograms; bad command lines and inputs are reported.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>

#include "BeamjoinTesting.h"
#include "RJsroot.h"
#include "TFile.h"
#include "TKey.h"
#include "TH2F.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be a macro expanded in the
// test body: from a helper function it would leave only the helper and the test would run on. The
// do/while makes it one statement that takes a semicolon.
#define SKIP_WITHOUT_RENDERER()                                                                          \
  do {                                                                                                    \
    if (rootlite::RJsroot::Node().empty()) GTEST_SKIP() << "node not found: the report is not tested";   \
    if (rootlite::RJsroot::Dir().empty()) GTEST_SKIP() << "jsroot not set up (npm): report not tested"; \
  } while (0)

// What one run of beamjoin-summary left behind. The run member holds the status, stdout and stderr
// of the summary command, not of the join before it. The summary stays a null json and the page an
// empty string if the command did not write the file, so tests check the status or is_null()
// before they read figures.
struct Report {
  bjt::Run run;
  std::string dir;
  json summary;
  std::string page;
};

// Quotes a path for the shell that RunCommand's command lines are written for. Spaces are fine; a
// single quote inside s would end the quoting early.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Generates a run in dir, joins it and writes its report into dir/report.
Report MakeReport(const std::string& dir, const std::string& mkrunArgs, const std::string& reportArgs = "",
                  bool inputs = true) {
  Report r;
  bjt::MakeRun(dir, mkrunArgs);
  bjt::Run join = bjt::RunBeamjoin(dir, "-i dut.root -t tp3.root -n noise.root -o joined.root");
  // An ASSERT needs a function that returns void, so a failed join is only recorded here and the
  // summary is still run on whatever file there is.
  EXPECT_EQ(join.status, 0) << join.err;
  r.dir = dir + "/report";
  std::string cmd = Quote(BEAMJOIN_SUMMARY_BIN) + " --report " + Quote(r.dir) + " " + Quote(dir + "/joined.root");
  // Without the two inputs the summary has the joined file alone, which the output-only test asks
  // for with inputs = false.
  if (inputs) cmd += " -i " + Quote(dir + "/dut.root") + " -t " + Quote(dir + "/tp3.root");
  if (!reportArgs.empty()) cmd += " " + reportArgs;
  r.run.status = testing_rl::RunCommand(cmd, &r.run.out, &r.run.err);
  // A command that stopped early may have written neither file; reading them only if they exist
  // leaves the decision to the calling test, which knows what status it expects.
  if (fs::exists(r.dir + "/summary.json")) r.summary = json::parse(testing_rl::ReadFile(r.dir + "/summary.json"));
  if (fs::exists(r.dir + "/index.html")) r.page = testing_rl::ReadFile(r.dir + "/index.html");
  return r;
}

// Counts the places where the text starts. The search resumes one character after each hit, so
// overlapping ones count too: "aa" occurs twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// 20000 triggers; 500 dead channels keep the noise figures small (12 fits).
const char* kRun = "--seed 11 --triggers 20000 --noise-entries 200 --dead-channels 500";

TEST(Report, DriftIsMeasuredAndFlagged) {
  SKIP_WITHOUT_RENDERER();
  // Over the 20000 triggers of kRun a drift moves the residual by drift * 20000 / 10^6 counts: 3
  // for 150, 2.4 for -120 and 12 for -600, which is three times the window of 4.
  struct Case {
    double drift;     // generated, counts per 10^6 triggers
    bool flagged;     // both warnings expected
    double tolerance; // on the measured drift
  } cases[] = {
      {0, false, 3},        // no drift: none found (within ~3 standard errors), no warning
      {150, false, 0.10 * 150},  // residual moves by 3 of the window's 4: found within 10%, still no warning
      {-120, false, 0.10 * 120},
      {-600, true, 0.25 * 600},  // carried out of the window: matching dies, both warnings
  };
  for (const Case& c : cases) {
    // Names the case in each failure message, since all cases share the same checks below. An
    // ASSERT that fails ends the whole test, so the cases after it are not run.
    SCOPED_TRACE("drift " + std::to_string(c.drift));
    testing_rl::ScratchDir dir("report-drift");
    Report r = MakeReport(dir.path(), std::string(kRun) + " --drift " + std::to_string(c.drift));
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_FALSE(r.summary.is_null());
    EXPECT_NE(r.run.out.find("index.html"), std::string::npos) << r.run.out;
    // The measured offset may lie up to 6 counts from the generated 301, but must be an odd whole
    // number: 295, 297 and so on up to 307. An even value gives fmod 0 and a half count leaves a
    // fraction, and both fail.
    const double offset = r.summary["offset"].get<double>();  // the drift moves it during the calibration
    EXPECT_NEAR(offset, 301, 6);
    EXPECT_EQ(std::fmod(offset, 2), 1);
    const double found = r.summary["drift_per_million_triggers"].get<double>();
    EXPECT_NEAR(found, c.drift, c.tolerance);
    // The same warnings go to three places: stderr, the page and summary.json. Counting them in
    // each shows that none is dropped or doubled on the way.
    const size_t stderrWarnings = Count(r.run.err, "warning:");
    const size_t pageWarnings = Count(r.page, "class=\"warning\"");
    if (c.flagged) {
      // the match fraction falls, and the drift is fitted only before matching dies: its
      // size is then a lower bound
      EXPECT_GE(r.summary["warnings"].size(), 2u) << r.summary.dump();
      // The number itself is not fixed, only that it is at least two and the same in all three
      // places.
      EXPECT_EQ(stderrWarnings, r.summary["warnings"].size()) << r.run.err;
      EXPECT_EQ(pageWarnings, r.summary["warnings"].size());
      EXPECT_NE(r.run.err.find("matching dies near trigger"), std::string::npos) << r.run.err;
      EXPECT_NE(r.run.err.find("is a lower bound on its size"), std::string::npos) << r.run.err;
      EXPECT_NE(r.run.err.find("in the last tenth"), std::string::npos) << r.run.err;
      EXPECT_TRUE(r.summary["drift_is_lower_bound"].get<bool>());
      // A lower bound may exceed the true size only by the error of the fit, hence three standard
      // errors on top of 600. The tolerance above limits it from the other side: the size found
      // must be at least 450.
      EXPECT_LE(std::fabs(found), std::fabs(c.drift) + 3 * r.summary["drift_error"].get<double>());
      // A fit over all 20000 triggers would include the part where only chance matches are left,
      // so the range must have been cut.
      EXPECT_LT(r.summary["drift_fit_triggers"].get<long long>(), 20000);
      EXPECT_LT(r.summary["match_fraction_last_tenth"].get<double>(),
                0.5 * r.summary["match_fraction_first_tenth"].get<double>());
    } else {
      EXPECT_TRUE(r.summary["warnings"].empty()) << r.summary.dump();
      EXPECT_EQ(stderrWarnings, 0u) << r.run.err;
      EXPECT_EQ(pageWarnings, 0u);
      // The page says explicitly that there are no warnings, so an empty list can be told from a
      // section that was not written.
      EXPECT_NE(r.page.find("id=\"no-warnings\""), std::string::npos);
      // The residual has moved by at most 3 counts by the end of these runs, which leaves 2 for
      // the fit's error and the rounding of the offset.
      EXPECT_LT(std::fabs(r.summary["residual_at_end"].get<double>()), 5);
    }
  }
}

// A clock offset outside the calibration window: no coincidence peak, chance matches only.
TEST(Report, AFailedOffsetIsFlagged) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("report-offset");
  // The run is valid and the join succeeds; only the offset found is meaningless. The report is
  // therefore still written in full, and --strict alone turns its warnings into a failing status.
  Report r = MakeReport(dir.path(), std::string(kRun) + " --offset 1234567", "--strict");
  EXPECT_EQ(r.run.status, 1) << r.run.err;  // --strict: warnings give status 1
  ASSERT_FALSE(r.summary.is_null());
  EXPECT_LT(r.summary["calibration_significance"].get<double>(), 5);
  EXPECT_NE(r.run.err.find("is not a real coincidence peak"), std::string::npos) << r.run.err;
  EXPECT_NE(r.run.err.find("the time offset is wrong"), std::string::npos) << r.run.err;
  // With a wrong offset a track matches only by accident, so a few matches remain and the fraction
  // is small rather than exactly 0.
  EXPECT_LT(r.summary["match_fraction"].get<double>(), 0.05);
  EXPECT_EQ(Count(r.page, "class=\"warning\""), r.summary["warnings"].size());
  EXPECT_EQ(r.page.find("id=\"no-warnings\""), std::string::npos);
}

TEST(Report, EveryFigureHoldsItsHistograms) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("report-figures");
  // 430 dead channels: 82 fits, so the worst twelve, a full page of 64 and a last page of 6
  Report r = MakeReport(dir.path(), "--seed 5 --triggers 5000 --noise-entries 200 --dead-channels 430");
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  // The order counts: the loop below compares the summary's list with this one entry by entry. The
  // counts follow from 512 - 430 = 82 fits: 12 go to fits-worst, and the other 70 fill fits-1 with
  // 64 and fits-2 with 6.
  const std::vector<std::string> expected = {"tracks", "dtime", "drift", "calibration", "residual",
                                             "noise", "fits-worst", "fits-1", "fits-2"};
  std::vector<std::string> listed;
  for (const auto& f : r.summary["figures"]) listed.push_back(f.get<std::string>());
  ASSERT_EQ(listed.size(), expected.size()) << r.summary.dump();
  // what each figure must show: its title, and texts of what is drawn in it
  const std::map<std::string, std::vector<std::string>> texts = {
      {"tracks", {"Matched tracks per trigger", "matched tracks"}},
      {"dtime", {"dtime of triggers with a match"}},
      {"drift", {"Fraction of triggers with a matched track", "trigger number"}},
      {"calibration", {"Time-offset calibration", "track-trigger pairs"}},
      {"residual", {"Residual of matched tracks"}},
      {"noise", {"Noise mean per channel", "Noise width per channel", "channel"}},
      {"fits-worst", {"chi2/ndf"}},
  };
  // Matches a path whose drawing commands are at least 100 characters long, so short strokes do
  // not count as a drawn histogram. The space before d= keeps an id attribute from matching.
  const std::regex drawn("<path[^>]* d=\"[^\"]{100,}\"");
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(listed[i], expected[i] + ".svg");
    std::string svg = testing_rl::ReadFile(r.dir + "/" + expected[i] + ".svg");
    ASSERT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_GE(std::distance(std::sregex_iterator(svg.begin(), svg.end(), drawn), std::sregex_iterator()), 1);
    // The pages fits-1 and fits-2 have no entry in texts; their channel titles are counted further
    // down.
    if (auto t = texts.find(expected[i]); t != texts.end()) {
      for (const std::string& text : t->second) EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // inline in the page, in its own figure
    EXPECT_NE(r.page.find("<figure class=\"plot\" id=\"" + expected[i] + "\">"), std::string::npos);
  }
  // Each expected figure was found above, so an equal count means that the page holds no other and
  // none twice.
  EXPECT_EQ(Count(r.page, "<figure class=\"plot\""), expected.size());
  // An XML declaration is allowed only at the start of a document, so it has to be taken off an
  // SVG before the SVG is put inside the page.
  EXPECT_EQ(Count(r.page, "<?xml"), 0u);

  // the fit grid: worst first, in decreasing order; 12 + 64 + 6 channels
  std::string worst = testing_rl::ReadFile(r.dir + "/fits-worst.svg");
  // A fit that failed has no such text in its title, so finding twelve values also shows that each
  // of the twelve worst fits here succeeded.
  std::regex chi2("chi2/ndf = ([0-9.]+)");
  std::vector<double> values;
  for (auto it = std::sregex_iterator(worst.begin(), worst.end(), chi2); it != std::sregex_iterator(); ++it)
    values.push_back(std::stod((*it)[1]));
  ASSERT_EQ(values.size(), 12u);
  // Ascending order read from the back is descending order from the front; equal neighbours are
  // allowed.
  EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
  EXPECT_EQ(Count(testing_rl::ReadFile(r.dir + "/fits-1.svg"), ">Channel "), 64u);
  EXPECT_EQ(Count(testing_rl::ReadFile(r.dir + "/fits-2.svg"), ">Channel "), 6u);
  // This depends on the seed. Strip 511 would be channel 512, past the last one, so it can never
  // be fitted: with the same number of dead strips but strip 511 alive, the count would be 81.
  EXPECT_EQ(r.summary["channels_fitted"].get<int>(), 82);

  // the dead channels are the generated ones, named in the noise figure's caption; beamjoin's
  // channel l is X bin l of the noise histogram, where the generator filled channel l - 1, and
  // channel 0 is the (empty) underflow bin
  std::string truth = testing_rl::ReadFile(dir / "truth.txt");
  // The match keeps iterators into truth, so truth must stay alive and unchanged until m[1] has
  // been copied into the stream.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(truth, m, std::regex("dead_channels ([0-9 ]+)")));
  std::vector<int> dead;
  std::istringstream in(m[1].str());
  // Builds the expected list in beamjoin's numbering: "dead_channels 3 29" becomes 0, 4, 30. A
  // dead strip 511 is left out because channel 512 does not exist. The lists are compared in
  // order, so the strips in truth.txt must be ascending.
  dead.push_back(0);
  for (int d; in >> d;)
    if (d + 1 < 512) dead.push_back(d + 1);
  std::vector<int> reported = r.summary["dead_channels"].get<std::vector<int>>();
  EXPECT_EQ(reported, dead);
  EXPECT_NE(r.page.find("Red triangles: dead channels"), std::string::npos);
}

TEST(Report, MarksDeadFailedAndOutlierChannels) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("report-channels");
  bjt::MakeRun(dir.path(), "--seed 8 --triggers 1000");
  {  // a noise file of our own: 40 live channels 60..99 (the rest with 5 entries, too few to fit),
     // of which 77 is three times as wide and 80 has all its values in one bin
    TFile f((dir / "noise.root").c_str(), "recreate");
    // beamjoin is given this file in place of the generated noise.root, so the histogram needs the
    // folder and name that it looks for. The surrounding block closes the file before the join
    // opens it.
    f.mkdir("Sarn");
    f.cd("Sarn");
    TH2F h("CMSData_vs_channel", "noise", 512, 0, 512, 800, -400, 400);
    std::mt19937 rng(3);
    std::normal_distribution<double> gauss(0, 1);
    // Fill takes an x value, and with bins of width 1 from 0 the value ch falls into bin ch + 1.
    // The live strips 60..99 are therefore channels 61..100, the wide strip 77 is channel 78, and
    // strip 80 is channel 81.
    for (int ch = 0; ch < 512; ++ch) {
      const int n = ch >= 60 && ch < 100 ? 400 : 5;
      // The ordinary widths run from 12 to 16, so that the normal spread between channels is not
      // zero and must not be taken for outliers. Strip 77 would have 14 and gets 45.
      const double width = ch == 77 ? 45 : 12 + (ch % 5);
      for (int i = 0; i < n; ++i) h.Fill(ch, ch == 80 ? 5.0 : width * gauss(rng));
    }
    h.Write();
  }
  ASSERT_EQ(bjt::RunBeamjoin(dir.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand(Quote(BEAMJOIN_SUMMARY_BIN) + " --report " + Quote(dir / "report") + " " +
                                       Quote(dir / "joined.root"),
                                   &out, &err),
            0)
      << err;
  json summary = json::parse(testing_rl::ReadFile(dir / "report/summary.json"));
  // beamjoin's channel l is X bin l, filled by the generator's channel l - 1
  std::vector<int> dead;
  // 61 channels below the live ones (0..60) and 411 above (101..511) make the 472 that the page
  // gives as its total.
  for (int l = 0; l < 512; ++l)
    if (l < 61 || l > 100) dead.push_back(l);
  EXPECT_EQ(summary["dead_channels"].get<std::vector<int>>(), dead) << summary.dump();
  EXPECT_EQ(summary["outlier_channels"].get<std::vector<int>>(), (std::vector<int>{78})) << summary.dump();
  EXPECT_EQ(summary["unfitted_channels"].get<std::vector<int>>(), (std::vector<int>{81})) << summary.dump();
  // 40 live channels less the failed fit of channel 81. The outlier 78 is counted, since its fit
  // did succeed.
  EXPECT_EQ(summary["channels_fitted"].get<int>(), 39);
  std::string page = testing_rl::ReadFile(dir / "report/index.html");
  // channels as bin (strip): the generator's channel l - 1 is strip l - 1
  EXPECT_NE(page.find("dead channels (fewer than 10 entries, not fitted): 0 (underflow), 1 (strip 0), 2 (strip 1),"),
            std::string::npos);
  EXPECT_NE(page.find("... (472 in all)"), std::string::npos);
  EXPECT_NE(page.find("fits that failed: 81 (strip 80)."), std::string::npos);
  EXPECT_NE(page.find("from the median: 78 (strip 77)."), std::string::npos);
  // Channel 0 is the underflow bin and has no strip, so the strip list is one shorter than the
  // channel list and each entry is lower by one.
  std::vector<int> deadStrips;
  for (int l : dead)
    if (l > 0) deadStrips.push_back(l - 1);
  EXPECT_EQ(summary["dead_strips"].get<std::vector<int>>(), deadStrips);
  // the channel table: one row per bin, flags as the lists
  json table = json::parse(testing_rl::ReadFile(dir / "report/channels.json"));
  ASSERT_EQ(table["channels"].size(), 512u);
  EXPECT_EQ(table["channels"][78]["flag"], "outlier");
  EXPECT_EQ(table["channels"][78]["strip"], 77);
  EXPECT_EQ(table["channels"][81]["flag"], "unfitted");
  EXPECT_EQ(table["channels"][0]["flag"], "dead");
  // Null rather than -1, so that a reader of the table cannot take the underflow bin for a strip.
  EXPECT_TRUE(table["channels"][0]["strip"].is_null());
  EXPECT_TRUE(table["channels"][70]["flag"].is_null());
  // Channel 70 is strip 69, filled with a width of 12 + 69 % 5 = 16; above 10 is a loose check
  // that the width column holds the fitted width.
  EXPECT_GT(table["channels"][70]["width"].get<double>(), 10);
  const std::string csv = testing_rl::ReadFile(dir / "report/channels.csv");
  // rfind with position 0 can match only at the very start, so this tests that the header is the
  // first line.
  EXPECT_EQ(csv.rfind("bin,strip,mean,mean_error,width,width_error,chi2ndf,flag\n", 0), 0u);
  // The header and 512 rows, each ended by a newline, the last one too.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 513);
  // The leading newline ties the match to the start of a row; otherwise 78,77 could be found
  // inside other numbers.
  EXPECT_NE(csv.find("\n78,77,"), std::string::npos);
  // the failed fit leads the grid of the worst fits
  const std::string worst = testing_rl::ReadFile(dir / "report/fits-worst.svg");
  EXPECT_NE(worst.find("Channel bin 81 (strip 80), fit failed"), std::string::npos);
  EXPECT_LT(worst.find("Channel bin 81 (strip 80), fit failed"), worst.find("chi2/ndf"));
  // the marks are drawn: the outlier's open circle and the triangles at the foot
  const std::string noise = testing_rl::ReadFile(dir / "report/noise.svg");
  EXPECT_NE(noise.find("stroke: magenta"), std::string::npos);
  EXPECT_NE(noise.find("fill: red"), std::string::npos);
}

TEST(Report, WithoutInputsTheOutputAloneIsShown) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("report-output-only");
  // 506 dead channels leave few fits to draw, which keeps the test short.
  Report r = MakeReport(dir.path(), "--seed 3 --triggers 3000 --dead-channels 506", "", false);
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_TRUE(r.summary["warnings"].empty());
  EXPECT_FALSE(fs::exists(r.dir + "/calibration.svg"));
  EXPECT_FALSE(fs::exists(r.dir + "/residual.svg"));
  // The drift figure can be made from the joined file, while the calibration and the residual need
  // the track and trigger times of the inputs.
  EXPECT_TRUE(fs::exists(r.dir + "/drift.svg"));
  EXPECT_NE(r.page.find("needs the inputs"), std::string::npos);
}

TEST(Report, BadArgumentsAndInputsAreReported) {
  testing_rl::ScratchDir dir("report-errors");
  // There is no renderer check in this test: each case below must fail before anything is drawn,
  // so it also runs where node or jsroot is absent.
  bjt::MakeRun(dir.path(), "--seed 2 --triggers 500 --dead-channels 510");
  ASSERT_EQ(bjt::RunBeamjoin(dir.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  // Status 2 stands for a wrong command line, reported with the usage or the option at fault, and
  // status 1 for files that are missing or hold the wrong tree.
  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"--report", 2, "usage"},
      {"--report out", 2, "usage"},
      {"--report out joined.root -i dut.root", 2, "-i with -t"},
      {"--report out joined.root -x", 2, "unknown option -x"},
      {"--report out missing.root", 1, "missing.root"},
      {"--report out dut.root", 1, "has no tree Clusters"},
      {"--report out joined.root -i tp3.root -t tp3.root", 1, "has no tree Sarn/Clusters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    // The cd lets the cases use bare file names and keeps the folder out inside the scratch
    // directory.
    int rc = testing_rl::RunCommand("cd " + Quote(dir.path()) + " && " + Quote(BEAMJOIN_SUMMARY_BIN) + " " + c.args,
                                    &out, &err);
    EXPECT_EQ(rc, c.status) << out << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The cases share the folder out, so a page written by one of them would show up here in the
    // later ones too.
    EXPECT_FALSE(fs::exists(dir / "out/index.html"));
  }
}

TEST(Report, ARunWithoutTriggersIsFlaggedNotBroken) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("report-empty");
  Report r = MakeReport(dir.path(), "--triggers 0 --dead-channels 510");
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_EQ(r.summary["triggers"].get<int>(), 0);
  // -999 is what the joined file carries when there was nothing to calibrate on. The report must
  // pass it on with a warning and not treat it as a measured offset.
  EXPECT_EQ(r.summary["offset"].get<double>(), -999);
  // Null, not 0: a drift of 0 would read as a measurement that found none.
  EXPECT_TRUE(r.summary["drift_per_million_triggers"].is_null());
  EXPECT_NE(r.run.err.find("the time offset is -999"), std::string::npos) << r.run.err;
  EXPECT_NE(r.page.find("Too few matched tracks (0) for a drift fit"), std::string::npos);
}

TEST(Report, InputsOfAnotherRunAreFlagged) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir a("report-run-a"), b("report-run-b");
  bjt::MakeRun(a.path(), "--seed 1 --triggers 2000 --dead-channels 510");
  // Run b differs in seed, trigger count and offset, so its clusters and tracks cannot give the
  // matches stored in a's output.
  bjt::MakeRun(b.path(), "--seed 2 --triggers 2500 --dead-channels 510 --offset 101");
  ASSERT_EQ(bjt::RunBeamjoin(a.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  std::string out, err;
  int rc = testing_rl::RunCommand(Quote(BEAMJOIN_SUMMARY_BIN) + " --report " + Quote(a / "report") + " " +
                                      Quote(a / "joined.root") + " -i " + Quote(b / "dut.root") + " -t " +
                                      Quote(b / "tp3.root"),
                                  &out, &err);
  // Mixed-up inputs are a warning like the others, so without --strict the status stays 0.
  EXPECT_EQ(rc, 0) << err;
  EXPECT_NE(err.find("the inputs do not reproduce the output"), std::string::npos) << err;
  EXPECT_NE(testing_rl::ReadFile(a / "report/index.html").find("do not reproduce"), std::string::npos);
}

}  // namespace

namespace {

// Overwrites the data (not the key header) of the named top-level objects of a file, so that
// their keys are listed but the objects cannot be read.
void SpoilObjects(const std::string& path, const std::vector<std::string>& names) {
  // Start and length of each object's data in the file. A key's record begins with its header:
  // with the key at 1000, a header of 60 and 260 bytes in all, the data is the 200 bytes from
  // 1060.
  std::vector<std::pair<Long64_t, Int_t>> spans;
  {
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    ASSERT_TRUE(f);
    for (TObject* o : *f->GetListOfKeys()) {
      auto* k = static_cast<TKey*>(o);
      if (std::find(names.begin(), names.end(), k->GetName()) != names.end())
        spans.emplace_back(k->GetSeekKey() + k->GetKeylen(), k->GetNbytes() - k->GetKeylen());
    }
  }
  // Fails if a name is missing, or if the file lists one name twice, as with two cycles of the
  // same object. Being an ASSERT in a helper, it leaves only this function and the calling test
  // goes on.
  ASSERT_EQ(spans.size(), names.size());
  std::string bytes = testing_rl::ReadFile(path);
  // The bytes are replaced in place and the length stays the same, so the positions in the file's
  // directory still hold for every other object.
  for (auto [at, n] : spans)
    for (Int_t i = 0; i < n; ++i) bytes[static_cast<size_t>(at + i)] = static_cast<char>(0xee);
  testing_rl::WriteFile(path, bytes);
}

// Channel histograms that cannot be read, or the noise results themselves: a warning on the
// page, in summary.json and on stderr, and status 1 (without --strict).
TEST(Report, UnreadableObjectsOfTheOutputAreWarnedAbout) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("report-damaged");
  bjt::MakeRun(dir.path(), kRun);
  ASSERT_EQ(bjt::RunBeamjoin(dir.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  // channels that were fitted: their width is set
  std::vector<int> fittedChannels;
  {
    std::unique_ptr<TFile> f(TFile::Open((dir / "joined.root").c_str()));
    TH1* width = nullptr;
    f->GetObject("hWidthNoise", width);
    ASSERT_TRUE(width);
    // A bin of hWidthNoise has the number of its channel, and a channel that was not fitted has no
    // width above 0. kRun leaves about 12 fits, enough for the five needed.
    for (int l = 0; l < 512 && fittedChannels.size() < 5; ++l)
      if (width->GetBinContent(l) > 0) fittedChannels.push_back(l);
  }
  ASSERT_EQ(fittedChannels.size(), 5u);
  std::vector<std::string> spoilt;
  for (int l : fittedChannels) spoilt.push_back("Ch" + std::to_string(l));
  // Copied before the damage, so that each file has one kind of fault and each warning can be
  // traced to its cause.
  fs::copy_file(dir / "joined.root", dir / "nohists.root");
  SpoilObjects(dir / "joined.root", spoilt);
  SpoilObjects(dir / "nohists.root", {"hWidthNoise"});

  // Runs the summary on one of the damaged files. The report folder carries the file's name, so
  // the two reports do not overwrite each other.
  auto summarize = [&](const std::string& output, const std::string& extra) {
    Report r;
    r.dir = dir / ("report-" + output);
    r.run.status = testing_rl::RunCommand(Quote(BEAMJOIN_SUMMARY_BIN) + " --report " + Quote(r.dir) + " " +
                                              Quote(dir / output) + extra,
                                          &r.run.out, &r.run.err);
    if (fs::exists(r.dir + "/summary.json")) r.summary = json::parse(testing_rl::ReadFile(r.dir + "/summary.json"));
    if (fs::exists(r.dir + "/index.html")) r.page = testing_rl::ReadFile(r.dir + "/index.html");
    return r;
  };
  {
    SCOPED_TRACE("five channel histograms");
    Report r = summarize("joined.root", "");
    EXPECT_EQ(r.run.status, 1) << r.run.err;
    const std::string warning = "5 channel histograms of the output cannot be read";
    EXPECT_NE(r.run.err.find("beamjoin-summary: warning: " + warning), std::string::npos) << r.run.err;
    EXPECT_NE(r.page.find(warning), std::string::npos);
    bool inJson = false;
    // The warning has to begin with this text; more may follow it.
    for (const auto& w : r.summary["warnings"]) inJson = inJson || w.get<std::string>().find(warning) == 0;
    EXPECT_TRUE(inJson) << r.summary["warnings"];
    json table = json::parse(testing_rl::ReadFile(r.dir + "/channels.json"));
    // These channels have their own flag, so they are not mistaken for dead ones or for fits that
    // failed.
    for (int l : fittedChannels) EXPECT_EQ(table["channels"][l]["flag"], "unreadable") << l;
  }
  {
    SCOPED_TRACE("the noise widths");
    Report r = summarize("nohists.root", "");
    EXPECT_EQ(r.run.status, 1) << r.run.err;
    EXPECT_NE(r.run.err.find("warning: the output's hWidthNoise cannot be read"), std::string::npos) << r.run.err;
    EXPECT_NE(r.page.find("hWidthNoise cannot be read"), std::string::npos);
  }
  {
    SCOPED_TRACE("the plain summary");
    std::string out, err;
    // Without --report the widths are needed as well, so the same damage must give status 1 there
    // too.
    int rc = testing_rl::RunCommand(Quote(BEAMJOIN_SUMMARY_BIN) + " " + Quote(dir / "nohists.root"), &out, &err);
    EXPECT_EQ(rc, 1) << err;
    EXPECT_NE(err.find("hWidthNoise cannot be read"), std::string::npos) << err;
  }
}

// The report's files replace nothing it reads, no ROOT file, no FIFO.
TEST(Report, ReportFilesReplaceNoInput) {
  testing_rl::ScratchDir dir("report-guard");
  bjt::MakeRun(dir.path(), "--seed 2 --triggers 500 --dead-channels 510");
  ASSERT_EQ(bjt::RunBeamjoin(dir.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  // Kept to compare with the file after the runs, since writing through the link would change
  // joined.root itself.
  const std::string joined = testing_rl::ReadFile(dir / "joined.root");
  fs::create_directory(dir / "links");
  // A relative link target is resolved from the folder of the link, so this points to the
  // joined.root of the scratch directory.
  fs::create_symlink("../joined.root", dir / "links/summary.json");
  fs::create_directory(dir / "pipes");
  // Opening a FIFO for writing waits until someone reads from it, so without the check the command
  // would hang instead of failing.
  ASSERT_EQ(::mkfifo((dir / "pipes/index.html").c_str(), 0644), 0);
  fs::create_directory(dir / "roots");
  // A ROOT file under another name: the extension says csv, so it can be recognised only by its
  // content.
  fs::copy_file(dir / "dut.root", dir / "roots/channels.csv");
  struct Case {
    std::string folder, message;
  } cases[] = {
      {"links", "links/summary.json is also one of the input files"},
      {"pipes", "pipes/index.html exists and is a FIFO, not a regular file"},
      {"roots", "roots/channels.csv is a ROOT file, which this output would replace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string out, err;
    int rc = testing_rl::RunCommand("cd " + Quote(dir.path()) + " && " + Quote(BEAMJOIN_SUMMARY_BIN) + " --report " +
                                        c.folder + " joined.root -i dut.root -t tp3.root",
                                    &out, &err);
    EXPECT_EQ(rc, 1) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a mismatch.
  EXPECT_TRUE(testing_rl::ReadFile(dir / "joined.root") == joined);
  // A ROOT file starts with the four letters "root"; a table written over it would start with its
  // header line.
  EXPECT_EQ(testing_rl::ReadFile(dir / "roots/channels.csv").substr(0, 4), "root");
}

}  // namespace

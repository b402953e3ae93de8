// The pages in a real browser (headless Chromium, driven by check_page.mjs): the
// report's index.html draws every figure, and rootlite-browse's page (served, and
// written with --html) lists the files' keys and draws a histogram, with its stored
// function, when it is clicked. No script errors on any page. One figure is compared
// with a stored screenshot, within a tolerance.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "BeamjoinTesting.h"
#include "RJsroot.h"
#include "ServerProcess.h"
#include "Testing.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string Chromium() {
  if (const char* env = std::getenv("CHROMIUM"); env && *env) return env;
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

#define SKIP_WITHOUT_BROWSER()                                                                      \
  do {                                                                                               \
    if (rootlite::RJsroot::Node().empty()) GTEST_SKIP() << "node not found: pages not tested";       \
    if (rootlite::RJsroot::Dir().empty()) GTEST_SKIP() << "jsroot not set up (npm): pages not tested"; \
    if (Chromium().empty()) GTEST_SKIP() << "chromium not found (set CHROMIUM): pages not tested";   \
  } while (0)

// Loads url in Chromium, evaluates check there; the driver's JSON answer.
json CheckPage(const testing_rl::ScratchDir& dir, json job) {
  job["timeout"] = 150;  // generous: a loaded machine runs many browsers and builds at once
  const std::string jobFile = dir / ("job-" + std::to_string(std::rand()) + ".json");
  testing_rl::WriteFile(jobFile, job.dump());
  std::string out, err;
  int rc = testing_rl::RunCommand("CHROMIUM='" + Chromium() + "' '" + rootlite::RJsroot::Node() + "' '" +
                                      CHECK_PAGE_SCRIPT + "' '" + jobFile + "'",
                                  &out, &err);
  EXPECT_EQ(rc, 0) << err << out;
  json r = out.empty() ? json::object() : json::parse(out);
  EXPECT_TRUE(r.value("errors", json::array()).empty()) << r.dump(1);
  return r;
}

// Clicks each browser item named in `items` in turn and waits until the drawing area has
// drawn paths; returns what was drawn, the items shown, and the items of the tree
// `tree` once expanded.
const char* kClickAndDraw = R"JS((async (items, tree) => {
  const hp = await window.rootliteBrowse;
  const sleep = t => new Promise(r => setTimeout(r, t));
  const names = () => [...document.querySelectorAll('.h_item')].map(e => e.textContent);
  const listed = names(), drawn = [];
  for (const item of items) {
    const el = [...document.querySelectorAll('.h_item')].find(e => e.textContent === item);
    if (!el) { drawn.push({ item, clicked: false }); continue; }
    const area = document.querySelector('#rootlite-browser_drawing');
    area.innerHTML = '';
    el.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    for (let i = 0; i < 100 && !area.querySelector('svg path'); ++i) await sleep(100);
    await sleep(300);
    const red = [...area.querySelectorAll('path')].filter(p => getComputedStyle(p).stroke === 'rgb(255, 0, 0)');
    drawn.push({ item, clicked: true, paths: area.querySelectorAll('path').length, redPaths: red.length,
                 text: area.textContent.slice(0, 300) });
  }
  await hp.expandItem(tree);
  await sleep(300);
  return { items: listed, drawn, expanded: names() };
}))JS";

TEST(Pages, ReportDrawsEveryFigure) {
  SKIP_WITHOUT_BROWSER();
  testing_rl::ScratchDir dir("pages-report");
  bjt::MakeRun(dir.path(), "--seed 11 --triggers 20000 --noise-entries 200 --dead-channels 500");
  ASSERT_EQ(bjt::RunBeamjoin(dir.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand(std::string("cd '") + dir.path() + "' && '" + BEAMJOIN_SUMMARY_BIN +
                                       "' --report report joined.root -i dut.root -t tp3.root",
                                   &out, &err),
            0)
      << err;
  const std::string shot = dir / "tracks.png";
  json r = CheckPage(dir, {{"url", "file://" + fs::absolute(dir / "report/index.html").string()},
                           {"check", "[...document.querySelectorAll('figure.plot')].map(f => ({id: f.id, "
                                     "paths: f.querySelectorAll('svg path').length, "
                                     "frames: f.querySelectorAll('svg svg').length}))"},
                           {"screenshot", {{"selector", "#tracks svg"}, {"out", shot}}}});
  ASSERT_TRUE(r["result"].is_array()) << r.dump(1);
  std::vector<std::string> ids;
  for (const json& f : r["result"]) {
    ids.push_back(f["id"]);
    EXPECT_GE(f["paths"].get<int>(), 3) << f.dump();
    EXPECT_GE(f["frames"].get<int>(), 1) << f.dump();  // a frame was drawn (its own clipped svg)
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"tracks", "dtime", "drift", "calibration", "residual", "noise",
                                           "fits-worst"}));

  // the screenshot against the stored one: close, and farther from another figure
  const std::string reference = std::string(BROWSER_TEST_DIR) + "/reference-tracks.png";
  if (std::getenv("ROOTLITE_UPDATE_REFERENCE")) fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
  const std::string other = dir / "dtime.png";
  CheckPage(dir, {{"url", "file://" + fs::absolute(dir / "report/index.html").string()},
                  {"screenshot", {{"selector", "#dtime svg"}, {"out", other}}}});
  json same = CheckPage(dir, {{"url", "about:blank"}, {"compare", {{"a", shot}, {"b", reference}}}});
  json diff = CheckPage(dir, {{"url", "about:blank"}, {"compare", {{"a", other}, {"b", reference}}}});
  // mean difference per channel (0..255): anti-aliasing and font versions move a little
  // (the text is DejaVu Sans, fonts-dejavu-core, on the machines the reference was made on),
  // a different histogram moves much more (about 34)
  std::printf("screenshot difference: %.3f from the reference, %.3f from another figure\n",
              same["diff"].get<double>(), diff["diff"].get<double>());
  EXPECT_LT(same["diff"].get<double>(), 4.0) << "against " << reference;
  EXPECT_GT(diff["diff"].get<double>(), 6.0);
}

TEST(Pages, BrowseShowsKeysAndDrawsOnClick) {
  SKIP_WITHOUT_BROWSER();
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("pages-browse");
  // a beamjoin output: its channel projections carry their fitted Gaussians
  bjt::MakeRun(dir.path(), "--seed 4 --triggers 500 --noise-entries 300 --dead-channels 0");
  ASSERT_EQ(bjt::RunBeamjoin(dir.path(), "-i dut.root -t tp3.root -n noise.root -o joined.root").status, 0);
  const std::vector<std::string> files = {testing_rl::FixtureFile("uproot-histograms.root"),
                                          testing_rl::FixtureFile("uproot-HZZ.root"),
                                          testing_rl::FixtureFile("uproot-nesteddirs.root"), dir / "joined.root"};
  std::string out, err;
  std::string htmlCmd = std::string("'") + ROOTLITE_BROWSE_BIN + "' --html '" + (dir / "page.html") + "'";
  for (const std::string& f : files) htmlCmd += " '" + f + "'";
  ASSERT_EQ(testing_rl::RunCommand(htmlCmd, &out, &err), 0) << err;
  ServerProcess server(files, 400);  // outlives both page checks, each bounded by its own time limit
  ASSERT_FALSE(server.url().empty()) << server.output();

  for (const std::string& url : {server.url(), "file://" + fs::absolute(dir / "page.html").string()}) {
    SCOPED_TRACE(url);
    json job = {{"url", url},
                {"check", std::string(kClickAndDraw) + "(" + json({"one;1", "Ch100;1"}).dump() +
                              ", 'uproot-HZZ.root/events;1')"}};
    json r = CheckPage(dir, job);
    const json& res = r["result"];
    ASSERT_TRUE(res.is_object()) << r.dump(1);
    std::vector<std::string> items = res["items"];
    // every file with its keys: histograms, a tree, directories
    for (const char* k : {"uproot-histograms.root", "two;1", "uproot-HZZ.root", "events;1", "uproot-nesteddirs.root",
                          "one;1", "joined.root", "hMeanNoise;1", "Ch100;1"})
      EXPECT_NE(std::find(items.begin(), items.end(), k), items.end()) << k;
    // the tree, expanded, lists its branches
    std::vector<std::string> expanded = res["expanded"];
    for (const char* b : {"NJet", "Jet_Px", "MET_px"})
      EXPECT_NE(std::find(expanded.begin(), expanded.end(), b), expanded.end()) << b;
    ASSERT_EQ(res["drawn"].size(), 2u) << res.dump();
    for (const json& d : res["drawn"]) {
      SCOPED_TRACE(d.dump());
      ASSERT_TRUE(d["clicked"].get<bool>());
      EXPECT_GE(d["paths"].get<int>(), 2);
    }
    EXPECT_GE(res["drawn"][1]["redPaths"].get<int>(), 1);  // Ch100's stored fit, drawn red
  }
}

}  // namespace

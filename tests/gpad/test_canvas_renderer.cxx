// The renderer behind SaveAs stays running between pictures: one node process serves
// every SaveAs of this process, a failed picture does not end it, and one that died is
// replaced at the next SaveAs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TH1F.h"
#include "TStyle.h"
#include "Testing.h"

namespace {

// The node processes this process started (children whose command is node).
std::vector<pid_t> RendererChildren() {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    if (ppid == getpid() && comm.find("node") != std::string::npos && state != 'Z') out.push_back(std::stoi(name));
  }
  return out;
}

bool IsPng(const std::string& path) { return testing_rl::ReadFile(path).substr(0, 8) == "\x89PNG\r\n\x1a\n"; }

TEST(CanvasRenderer, OneRendererServesEverySaveAndIsReplacedWhenItDies) {
  if (rootlite::RJsroot::Node().empty() || rootlite::RJsroot::Dir().empty())
    GTEST_SKIP() << "node or jsroot not set up: drawing not tested";
  testing_rl::ScratchDir dir("renderer");
  TH1F h("hr", "served;x;n", 20, 0, 1);
  h.SetDirectory(nullptr);
  for (int i = 0; i < 100; ++i) h.Fill((i * 37 % 100) / 100.0);
  TCanvas c("cr", "cr", 400, 300);
  h.Draw();
  testing_rl::CaptureDiagnostics diag;
  c.SaveAs((dir / "a.png").c_str());
  ASSERT_TRUE(IsPng(dir / "a.png")) << diag.joined();
  std::vector<pid_t> first = RendererChildren();
  ASSERT_EQ(first.size(), 1u);
  for (int i = 0; i < 4; ++i) c.SaveAs((dir / ("b" + std::to_string(i) + ".svg")).c_str());
  EXPECT_EQ(RendererChildren(), first);  // the same process drew them all
  EXPECT_NE(testing_rl::ReadFile(dir / "b3.svg").find("served"), std::string::npos);

  // A picture that cannot be written is an error; the renderer goes on serving.
  {
    testing_rl::CaptureDiagnostics failed;
    c.SaveAs((dir / "no/such/folder/x.svg").c_str());
    EXPECT_NE(failed.joined().find("failed"), std::string::npos) << failed.joined();
  }
  c.SaveAs((dir / "c.svg").c_str());
  EXPECT_TRUE(std::filesystem::exists(dir / "c.svg"));
  EXPECT_EQ(RendererChildren(), first);

  // Killed between pictures: the next SaveAs starts another one and succeeds.
  kill(first[0], SIGKILL);
  for (int i = 0; i < 100 && !RendererChildren().empty(); ++i) usleep(10000);
  c.SaveAs((dir / "d.png").c_str());
  EXPECT_TRUE(IsPng(dir / "d.png")) << diag.joined();
  std::vector<pid_t> second = RendererChildren();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
}

}  // namespace

namespace {

// The statistics box of a fitted histogram as gStyle asks for it.
TEST(CanvasRenderer, StatisticsAndFitBoxesFollowGStyle) {
  if (rootlite::RJsroot::Node().empty() || rootlite::RJsroot::Dir().empty())
    GTEST_SKIP() << "node or jsroot not set up: drawing not tested";
  testing_rl::ScratchDir dir("style");
  TH1F h("hs", "styled;x;n", 40, -4, 4);
  h.SetDirectory(nullptr);
  for (int i = 0; i < 4000; ++i) h.Fill(((i * 7919) % 1000) / 1000.0 * 6 - 3, 1.0 / (1 + ((i * 31) % 7)));
  h.Fit("gaus", "Q");
  TCanvas c("cs", "cs", 500, 400);
  h.Draw();
  struct Case {
    Int_t stat;
    const char* statLetters;
    Int_t fit;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {1111, nullptr, 0, {"Entries", "Mean", "Std Dev"}, {"Constant"}},
      {0, nullptr, 0, {}, {"Entries", "Std Dev", "Constant"}},
      {0, "e", 0, {"Entries"}, {"Std Dev"}},
      {0, nullptr, 1, {"Constant", "Sigma"}, {"Entries"}},
  };
  int k = 0;
  for (const Case& cs : cases) {
    SCOPED_TRACE(k);
    if (cs.statLetters)
      gStyle->SetOptStat(cs.statLetters);
    else
      gStyle->SetOptStat(cs.stat);
    gStyle->SetOptFit(cs.fit);
    std::string file = dir / ("s" + std::to_string(k++) + ".svg");
    c.SaveAs(file.c_str());
    std::string svg = testing_rl::ReadFile(file);
    ASSERT_NE(svg.find("</svg>"), std::string::npos);
    for (const std::string& t : cs.shown) EXPECT_NE(svg.find(t), std::string::npos) << t;
    for (const std::string& t : cs.hidden) EXPECT_EQ(svg.find(t), std::string::npos) << t;
  }
  gStyle->Reset();
  EXPECT_EQ(gStyle->GetOptStat(), 1111);
  EXPECT_EQ(gStyle->GetOptFit(), 0);
}

}  // namespace

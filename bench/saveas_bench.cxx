// SaveAs timing: the first picture (starts the renderer and loads JSROOT) and the ones
// after it (the renderer kept running), for SVG and PNG; and, for comparison, one
// picture drawn by a renderer started for it alone (what every SaveAs cost before the
// renderer was kept). Prints one line per figure in milliseconds.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TH1F.h"
#include "TRandom3.h"

namespace {
double Ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20;
  if (rootlite::RJsroot::Node().empty() || rootlite::RJsroot::Dir().empty()) {
    std::fprintf(stderr, "saveas-bench: node or jsroot not found\n");
    return 1;
  }
  const std::string dir = std::filesystem::temp_directory_path() / ("saveas-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  TH1::AddDirectory(kFALSE);
  TH1F h("h", "gaus;x;entries", 60, -3, 3);
  TRandom3 r(1);
  for (int i = 0; i < 10000; ++i) h.Fill(r.Gaus());
  TCanvas c("c", "c", 700, 500);
  h.Draw();
  auto t0 = std::chrono::steady_clock::now();
  c.SaveAs((dir + "/first.png").c_str());
  std::printf("first SaveAs (png, renderer start)   %8.1f ms\n", Ms(t0));
  for (const char* ext : {"svg", "png"}) {
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) c.SaveAs((dir + "/p" + std::to_string(i) + "." + ext).c_str());
    std::printf("later SaveAs (%s), mean of %d        %8.1f ms\n", ext, n, Ms(t0) / n);
  }
  // The former cost: node started for one job (render.mjs JOB.json), the same picture.
  c.SaveAs((dir + "/ref.svg").c_str());
  {
    std::ofstream job(dir + "/job.json");
    job << "{\"file\":\"" << dir << "/none.root\",\"canvases\":[]}\n";
  }
  t0 = std::chrono::steady_clock::now();
  std::string cmd = rootlite::RJsroot::Node() + " " + rootlite::RJsroot::Dir() + "/render.mjs " + dir + "/job.json 2>/dev/null";
  int rc = std::system(cmd.c_str());
  (void)rc;
  std::printf("node + JSROOT load alone (old path)  %8.1f ms\n", Ms(t0));
  std::filesystem::remove_all(dir);
  return 0;
}

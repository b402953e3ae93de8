// The analysis macro of issue 25 (tests/gpad/analysis_macro.C: book, fill from gRandom, fit
// "gaus(0)+pol1(3)", a TGraphErrors with a legend, 20 PNGs) timed after a first SaveAs has
// started the renderer: the goal is under 2 s for its 20 pictures. Prints the figures in ms.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TH1F.h"

#include "analysis_macro.C"

namespace {
double Ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
  if (rootlite::RJsroot::Node().empty() || rootlite::RJsroot::Dir().empty()) {
    std::fprintf(stderr, "analysis-bench: node or jsroot not found\n");
    return 1;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("analysis-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  {
    TH1F h("warm", "warm", 10, 0, 1);
    h.SetDirectory(nullptr);
    TCanvas c("warm", "warm", 800, 600);
    h.Draw();
    auto t0 = std::chrono::steady_clock::now();
    c.SaveAs("first.png");
    std::printf("first SaveAs (renderer start)                 %8.1f ms\n", Ms(t0));
  }
  double best = 1e300;
  for (int k = 0; k < repeats; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    analysis_macro();  // its histograms and canvas replace the previous run's (same names)
    const double ms = Ms(t0);
    best = std::min(best, ms);
    std::printf("analysis macro with its 20 PNGs, run %d         %8.1f ms (%.1f ms per picture)\n", k + 1, ms, ms / 20);
  }
  std::printf("best of %d                                      %8.1f ms\n", repeats, best);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
  return 0;
}

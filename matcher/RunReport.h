// RunReport: the figures of a beamjoin output (noise, fits, matching, drift), with
// the calibration and the residual drift recomputed from the inputs when given,
// written as DIR/index.html, one SVG per figure and DIR/summary.json.
#ifndef BEAMJOIN_RUNREPORT_H
#define BEAMJOIN_RUNREPORT_H

#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TFile;
class TH1;

class RunReport {
 public:
  RunReport();
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Reads the output file (tree Clusters, hMeanNoise, hWidthNoise, Ch%d). False, with a
  // diagnostic, when it cannot be read.
  bool ReadOutput(const std::string& path);
  // Recomputes the calibration and the residuals from the DUT and telescope files.
  bool ReadInputs(const std::string& dut, const std::string& tp3);
  // Draws the figures and writes the page into dir (created when missing).
  bool Write(const std::string& dir);

  // What the report warns about (also on the page); empty when all is well.
  const std::vector<std::string>& Warnings() const { return fWarnings; }

 private:
  struct Figure {
    std::string id, title, caption;
    std::unique_ptr<TCanvas> canvas;
  };
  // Histograms drawn in the figures; they live as long as the report.
  template <class H, class... A>
  H* Book(A&&... args);
  Figure& AddFigure(const std::string& id, const std::string& title, int w, int h);
  void NoiseFigures();
  void MatchFigures();
  void InputFigures();
  void Warn(const std::string& text);
  std::string Json() const;

  std::string fOutputName;
  std::unique_ptr<TFile> fOutput;
  std::vector<std::unique_ptr<TH1>> fHists;
  std::vector<Figure> fFigures;
  std::vector<std::string> fWarnings;
  std::vector<std::pair<std::string, std::string>> fNumbers;  // name, JSON value

  // read from the output tree
  std::vector<int> fTracksPerTrigger;
  std::vector<double> fDtime;
  // recomputed from the inputs
  bool fHaveInputs = false;
  std::vector<unsigned long long> fTimestamps, fTrackTimes;
};

#endif

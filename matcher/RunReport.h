// RunReport: the figures of a beamjoin output (noise, fits, matching, drift), with
// the calibration and the residual drift recomputed from the inputs when given,
// written as DIR/index.html, one SVG per figure and DIR/summary.json.
#ifndef BEAMJOIN_RUNREPORT_H
#define BEAMJOIN_RUNREPORT_H

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TFile;
class TH1;
class TH1D;
class TH1F;

class RunReport {
 public:
  // The calibration peak against the flat background of chance pairs: the mean content of
  // the bins of differences 0 to the window but the peak's two neighbours on each side,
  // and the significance of the peak as a one-sided Gaussian z of the Poisson chance that
  // any of those bins reaches the peak's content (the look-elsewhere effect included).
  struct PeakTest {
    double background = 0;
    double significance = 0;
  };
  static constexpr double kPeakSignificance = 5;
  static PeakTest CalibrationPeak(const TH1& h1, int peakBin);

  RunReport();
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Reads the output file (tree Clusters, hMeanNoise, hWidthNoise, Ch%d). False, with a
  // diagnostic, when it cannot be read.
  bool ReadOutput(const std::string& path);
  // Recomputes the calibration and the residuals from the DUT and telescope files.
  bool ReadInputs(const std::string& dut, const std::string& tp3);
  // Draws the figures and writes the page into dir (created when missing). Refuses (false,
  // with a diagnostic) a folder whose files would replace a file it reads, a ROOT file, or
  // something that is not a regular file.
  bool Write(const std::string& dir);

  // What the report warns about (also on the page); empty when all is well.
  const std::vector<std::string>& Warnings() const { return fWarnings; }
  // Whether objects of the output could not be read or are missing (among the warnings):
  // the report is then incomplete, and the program ends with status 1.
  bool Damaged() const { return fDamaged; }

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
  struct NoiseChannels;
  struct ChannelFit {
    int channel;
    double chi2ndf;
  };
  NoiseChannels ClassifyChannels(const TH1F& mean, const TH1F& width);
  void DrawNoise(const NoiseChannels& c);
  void RecordNoiseNumbers(const NoiseChannels& c);
  void DrawChannelFit(const ChannelFit& fit);
  void DrawFitGrids(std::vector<ChannelFit> fits);
  void MatchFigures();
  void InputFigures();
  double CalibrationFigure();
  void ResidualFigure(double offset);
  void MatchFractionCheck(long long triggers, long long matchedTriggers);
  void WriteChannelTable(const std::string& dir);
  void Warn(const std::string& text);
  // A warning about objects of the output that cannot be read or are missing.
  void Damage(const std::string& text);
  std::string Json() const;

  std::string fOutputName;
  std::vector<std::string> fInputs;  // the files read, which the report may not replace
  std::unique_ptr<TFile> fOutput;
  std::vector<std::unique_ptr<TH1>> fHists;
  std::vector<Figure> fFigures;
  std::vector<std::string> fWarnings;
  bool fDamaged = false;
  std::vector<std::pair<std::string, std::string>> fNumbers;  // name, JSON value

  // the per-channel table (channels.csv, channels.json)
  struct ChannelRow {
    int bin = 0;
    double mean = 0, meanError = 0, width = 0, widthError = 0, chi2ndf = NAN;
    std::string flag;  // "", dead, unfitted, outlier
  };
  std::vector<ChannelRow> fChannels;

  // read from the output tree
  std::vector<int> fTracksPerTrigger;
  std::vector<double> fDtime;
  // recomputed from the inputs
  bool fHaveInputs = false;
  std::vector<unsigned long long> fTimestamps, fTrackTimes;
};

#endif

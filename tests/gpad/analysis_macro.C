// An analysis macro as users write them for ROOT: books histograms, fills them from
// gRandom, fits "gaus(0)+pol1(3)", draws a TGraphErrors with a legend and saves 20 PNGs
// (plot_00.png ... plot_19.png), and keeps the fitted histogram and the graph in
// analysis.root. It runs unchanged at the prompt (rootlite -b -q analysis_macro.C) and
// compiled.
#include "TCanvas.h"
#include "TF1.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1F.h"
#include "TLegend.h"
#include "TRandom.h"
#include "TString.h"
#include "TStyle.h"

void analysis_macro() {
  gStyle->SetOptFit(1);
  gRandom->SetSeed(4357);
  TH1F* mass = new TH1F("mass", "Signal and background;m [GeV];events / 0.1 GeV", 60, 0, 6);
  TH1F* times = new TH1F("times", "Decay times;t [ns];entries", 40, 0, 8);
  for (int i = 0; i < 4000; ++i) mass->Fill(gRandom->Gaus(3.1, 0.3));
  for (int i = 0; i < 6000; ++i) mass->Fill(gRandom->Uniform(0, 6));
  for (int i = 0; i < 3000; ++i) times->Fill(gRandom->Exp(1.6));

  TF1* model = new TF1("model", "gaus(0)+pol1(3)", 0, 6);
  model->SetParameters(200, 3, 0.5, 100, 0);
  mass->Fit(model, "Q");

  // the peak's position in eight runs, with its error
  const int nruns = 8;
  TGraphErrors* runs = new TGraphErrors(nruns);
  runs->SetName("runs");
  runs->SetTitle("Peak position per run;run;m [GeV]");
  for (int i = 0; i < nruns; ++i) {
    runs->SetPoint(i, i + 1, model->GetParameter(1) + gRandom->Gaus(0, 0.01));
    runs->SetPointError(i, 0, model->GetParError(1) * 2);
  }
  runs->SetMarkerStyle(20);
  runs->SetMarkerColor(kBlue + 1);
  runs->SetLineColor(kBlue + 1);

  TFile out("analysis.root", "recreate");
  mass->Write();
  runs->Write();
  out.Close();

  TCanvas* c = new TCanvas("c", "analysis", 800, 600);
  for (int i = 0; i < 20; ++i) {
    c->Clear();
    TLegend* leg = new TLegend(0.55, 0.72, 0.88, 0.88);
    if (i % 2 == 0) {
      mass->Draw("e");
      leg->AddEntry(mass, "data", "lep");
      leg->AddEntry(model, "gaus + pol1", "l");
    } else {
      runs->Draw("AP");
      leg->SetHeader(Form("%d runs", nruns));
      leg->AddEntry(runs, "peak position", "lep");
    }
    leg->SetBit(TObject::kCanDelete);  // the canvas deletes it when cleared
    leg->Draw();
    c->SaveAs(Form("plot_%02d.png", i));
  }
}

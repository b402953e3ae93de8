/*
 * Holds the drawing defaults that pads and printing consult through the global gStyle. ToJson
 * turns them into a JSON object, with text values quoted separately from the numbers. The
 * destructor clears gStyle if it points to the style being destroyed, so users of the global must
 * allow for null.
 */
#include "TStyle.h"

#include <cstdio>
#include <cstring>

#include "RJsroot.h"

RL_CLASS_IMPL(TStyle, TNamed, 0)

TStyle* gStyle = new TStyle();

TStyle::TStyle() : TNamed("Modern", "Modern Style") {}

TStyle::TStyle(const char* name, const char* title) : TNamed(name, title) {}

TStyle::~TStyle() {
  if (gStyle == this) gStyle = nullptr;
}

void TStyle::SetOptStat(Int_t stat) { fOptStat = stat; }

void TStyle::SetOptStat(Option_t* stat) {
  // Each letter sets its digit: k K s S i I o O u U r R m M e n.
  struct Letter {
    char c;
    Int_t value;
  };
  const Letter letters[] = {{'k', 100000000}, {'K', 200000000}, {'s', 10000000}, {'S', 20000000},
                            {'i', 1000000},   {'I', 2000000},   {'o', 100000},   {'O', 100000},
                            {'u', 10000},     {'U', 10000},     {'r', 1000},     {'R', 2000},
                            {'m', 100},       {'M', 200},       {'e', 10},       {'n', 1}};
  Int_t mode = 0;
  // The values of the letters found are added up: "emr" gives 10 + 100 + 1000 = 1110. The loop
  // runs over the table, so a repeated letter counts once. A null or empty string gives 0.
  for (const Letter& l : letters)
    if (stat && std::strchr(stat, l.c)) mode += l.value;
  fOptStat = mode;
}

void TStyle::SetPalette(Int_t ncolors, Int_t* colors, Float_t) {
  fPaletteColors.clear();
  // Explicit colors are copied, so the caller keeps its array; fPalette stays as it was.
  if (colors && ncolors > 0) {
    fPaletteColors.assign(colors, colors + ncolors);
    return;
  }
  // 1 is ROOT's "pretty palette" (a rainbow); JSROOT knows it as 55 (kRainBow).
  fPalette = ncolors == 1 ? 55 : (ncolors > 50 && ncolors < 114 ? ncolors : 57);
}

void TStyle::Reset(Option_t*) {
  // A new style supplies the defaults, so they are not repeated here. Name and title are kept. Its
  // destructor leaves gStyle alone, because that does not point to this local object.
  TStyle fresh;
  fOptStat = fresh.fOptStat;
  fOptFit = fresh.fOptFit;
  fOptTitle = fresh.fOptTitle;
  fOptDate = fresh.fOptDate;
  fOptLogx = fresh.fOptLogx;
  fOptLogy = fresh.fOptLogy;
  fOptLogz = fresh.fOptLogz;
  fPalette = fresh.fPalette;
  fPaletteColors.clear();
  fStatX = fresh.fStatX;
  fStatY = fresh.fStatY;
  fStatW = fresh.fStatW;
  fStatH = fresh.fStatH;
  fStatFormat = fresh.fStatFormat;
  fFitFormat = fresh.fFitFormat;
  fPadGridX = fresh.fPadGridX;
  fPadGridY = fresh.fPadGridY;
  fPadTickX = fresh.fPadTickX;
  fPadTickY = fresh.fPadTickY;
}

std::string TStyle::ToJson() const {
  char buf[512];
  // Only numbers and flags go through the fixed buffer; the format strings can have any length and
  // are appended afterwards.
  std::snprintf(buf, sizeof buf,
                "{\"fOptStat\":%d,\"fOptFit\":%d,\"fOptTitle\":%d,\"fOptDate\":%d,\"fOptLogx\":%d,\"fOptLogy\":%d,"
                "\"fOptLogz\":%d,\"fStatX\":%g,\"fStatY\":%g,\"fStatW\":%g,\"fStatH\":%g,\"fPadGridX\":%s,"
                "\"fPadGridY\":%s,\"fPadTickX\":%d,\"fPadTickY\":%d,\"fStatFormat\":",
                fOptStat, fOptFit, fOptTitle, fOptDate, fOptLogx, fOptLogy, fOptLogz, fStatX, fStatY, fStatW, fStatH,
                fPadGridX ? "true" : "false", fPadGridY ? "true" : "false", fPadTickX, fPadTickY);
  return std::string(buf) + rootlite::RJsroot::Quote(fStatFormat) + ",\"fFitFormat\":" +
         rootlite::RJsroot::Quote(fFitFormat) + ",\"palette\":" + std::to_string(fPalette) + "}";
}

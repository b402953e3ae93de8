/*
 * Implements colours that are addressed by an integer index, with a process-wide table that owns
 * the ones defined so far. A constructor that is given components passes through Define, which
 * enters the object in the table, so a bare new TColor is enough to create a colour. The GetColor
 * functions turn components or a hex string into an index and reuse a matching colour before
 * making one. Red, green and blue are the main values; SetRGB derives hue, lightness and
 * saturation from them. Copies and colours read from a buffer stay outside the table.
 */
#include "TColor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "TError.h"
#include "TString.h"
#include "TStyle.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TColor, TNamed, 2)

namespace {
rootlite::ClassRegistrar<TColor> gRegTColor("TColor");

struct Rgb {
  Int_t index;
  Float_t r, g, b;
};

// ROOT's basic colours: the ones GetColor finds before making a new one.
constexpr Rgb kBasic[] = {{0, 1, 1, 1},       {1, 0, 0, 0},       {2, 1, 0, 0},  {3, 0, 1, 0},
                          {4, 0, 0, 1},       {5, 1, 1, 0},       {6, 1, 0, 1},  {7, 0, 1, 1},
                          {8, 0.35f, 0.83f, 0.33f}, {9, 0.35f, 0.33f, 0.85f}};

// ROOT's first free index after its own table (the colour wheel and the default palette).
constexpr Int_t kFirstUserColor = 1179;

// The colours defined in this process, by index: ROOT keeps them in gROOT's list of
// colours; they live as long as the process.
std::map<Int_t, std::unique_ptr<TColor>>& UserTable() {
  // The map is never destroyed: doing so at exit would run ~TColor, which looks itself up in this
  // same map.
  static auto* table = new std::map<Int_t, std::unique_ptr<TColor>>;
  return *table;
}

Float_t Clamp01(Float_t v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Gives one component for a hue in degrees: it climbs from rn1 to rn2 up to 60, stays at rn2 up to
// 180, falls back by 240 and is rn1 for the rest. The caller shifts the hue by up to 120 either
// way, so one turn of correction is enough.
Float_t HLStoRGB1(Float_t rn1, Float_t rn2, Float_t huei) {
  Float_t hue = huei;
  if (hue > 360) hue -= 360;
  if (hue < 0) hue += 360;
  if (hue < 60) return rn1 + (rn2 - rn1) * hue / 60;
  if (hue < 180) return rn2;
  if (hue < 240) return rn1 + (rn2 - rn1) * (240 - hue) / 60;
  return rn1;
}

// Components are compared in steps of 1/255, so values that look the same on an 8-bit scale share
// an index: opaque (1, 0, 0) gives the basic colour 2. The basic colours are opaque, hence the
// test of alpha before they are searched.
Int_t FindOrMake(Float_t r, Float_t g, Float_t b, Float_t a) {
  auto same = [&](Float_t x, Float_t y) { return std::lround(x * 255) == std::lround(y * 255); };
  if (a >= 1)
    for (const Rgb& c : kBasic)
      if (same(c.r, r) && same(c.g, g) && same(c.b, b)) return c.index;
  for (auto& [index, c] : UserTable())
    if (same(c->GetRed(), r) && same(c->GetGreen(), g) && same(c->GetBlue(), b) && same(c->GetAlpha(), a))
      return index;
  Int_t index = TColor::GetFreeColorIndex();
  new TColor(index, r, g, b, "", a);  // the table keeps it
  return index;
}
}  // namespace

TColor::TColor() = default;

TColor::TColor(Int_t color, Float_t r, Float_t g, Float_t b, const char* name, Float_t a) {
  if (name && *name) SetName(name);
  Define(color, r, g, b, a);
}

TColor::TColor(Float_t r, Float_t g, Float_t b, Float_t a) { Define(GetFreeColorIndex(), r, g, b, a); }

// The copy gets number -1, which is never a key of the table, so it does not pass for the
// registered colour.
TColor::TColor(const TColor& other)
    : TNamed(other), fNumber(-1), fRed(other.fRed), fGreen(other.fGreen), fBlue(other.fBlue), fHue(other.fHue),
      fLight(other.fLight), fSaturation(other.fSaturation), fAlpha(other.fAlpha) {}

// Keeps this object's own number and place in the table; only the name and the colour values
// change.
TColor& TColor::operator=(const TColor& other) {
  if (this == &other) return *this;
  TNamed::operator=(other);
  SetRGB(other.fRed, other.fGreen, other.fBlue);
  fAlpha = other.fAlpha;
  return *this;
}

// A colour deleted directly takes itself out of the table. The pointer is released before the
// erase, which would otherwise delete the object a second time. The comparison with this protects
// the entry of another colour that has the same number.
TColor::~TColor() {
  auto& t = UserTable();
  if (auto it = t.find(fNumber); it != t.end() && it->second.get() == this) it->second.release(), t.erase(it);
}

// Hands this object over to the table under the given index and pushes out a colour already there.
// Pointers to the old colour become invalid if it was on the heap. A negative index is reported
// and leaves the object unregistered.
void TColor::Define(Int_t color, Float_t r, Float_t g, Float_t b, Float_t a) {
  if (color < 0) {
    Error("TColor", "the colour index %d is negative", color);
    return;
  }
  fNumber = color;
  if (!*GetName()) SetName(Form("Color%d", color));
  SetRGB(r, g, b);
  fAlpha = Clamp01(a);
  auto& t = UserTable();
  auto it = t.find(color);
  if (it != t.end() && it->second.get() != this) {
    TColor* old = it->second.release();
    old->fNumber = -1;  // its destructor must not touch the table
    // An object that is not on the heap is only unlinked, since its scope destroys it.
    if (old->IsOnHeap()) delete old;
  }
  t[color].reset(this);
}

void TColor::SetRGB(Float_t r, Float_t g, Float_t b) {
  fRed = Clamp01(r);
  fGreen = Clamp01(g);
  fBlue = Clamp01(b);
  RGB2HLS(fRed, fGreen, fBlue, fHue, fLight, fSaturation);
}

// The buffer is shared by the calls of one thread, so the next call overwrites the text. Alpha is
// not part of it.
const char* TColor::AsHexString() const {
  static thread_local char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(fRed * 255)),
                static_cast<int>(std::lround(fGreen * 255)), static_cast<int>(std::lround(fBlue * 255)));
  return buf;
}

void TColor::Print(Option_t*) const {
  std::printf("Color: %s number=%d red=%f green=%f blue=%f alpha=%f\n", GetName(), fNumber, fRed, fGreen, fBlue,
              fAlpha);
}

Int_t TColor::GetColor(Int_t r, Int_t g, Int_t b, Float_t a) {
  auto c = [](Int_t v) { return (v < 0 ? 0 : v > 255 ? 255 : v) / 255.0f; };
  return FindOrMake(c(r), c(g), c(b), a);
}

Int_t TColor::GetColor(Float_t r, Float_t g, Float_t b, Float_t a) {
  return FindOrMake(Clamp01(r), Clamp01(g), Clamp01(b), a);
}

// Malformed text is reported and gives index 0, which is the basic white.
Int_t TColor::GetColor(const char* hexcolor) {
  if (!hexcolor || hexcolor[0] != '#' || (std::strlen(hexcolor) != 7 && std::strlen(hexcolor) != 9)) {
    ::Error("TColor::GetColor", "incorrect color string \"%s\": expected #rrggbb or #rrggbbaa", hexcolor ? hexcolor : "");
    return 0;
  }
  for (const char* p = hexcolor + 1; *p; ++p)
    if (!std::isxdigit(static_cast<unsigned char>(*p))) {
      ::Error("TColor::GetColor", "incorrect color string \"%s\"", hexcolor);
      return 0;
    }
  // Eight digits fill 32 bits with alpha lowest: #ff000080 splits into 255, 0, 0 and an alpha of
  // 128/255, about 0.5.
  unsigned long v = std::strtoul(hexcolor + 1, nullptr, 16);
  if (std::strlen(hexcolor) == 9) return GetColor(Int_t(v >> 24 & 255), Int_t(v >> 16 & 255), Int_t(v >> 8 & 255), (v & 255) / 255.0f);
  return GetColor(Int_t(v >> 16 & 255), Int_t(v >> 8 & 255), Int_t(v & 255));
}

// The table is asked first, so a redefined basic colour wins over the built-in one. A basic colour
// becomes an object only when it is first asked for; other unknown indices give null. The table
// keeps ownership of the result.
TColor* TColor::GetColorByIndex(Int_t index) {
  auto& t = UserTable();
  if (auto it = t.find(index); it != t.end()) return it->second.get();
  for (const Rgb& c : kBasic)
    if (c.index == index) return new TColor(index, c.r, c.g, c.b);  // the table keeps it
  return nullptr;
}

// Continues after the highest index and does not fill gaps: with 1179 and 5000 in use the next is
// 5001. Nothing is reserved, so the number stays free until a colour is constructed with it.
Int_t TColor::GetFreeColorIndex() {
  auto& t = UserTable();
  Int_t next = kFirstUserColor;
  if (!t.empty()) next = std::max(next, t.rbegin()->first + 1);
  return next;
}

// Scales the components by 1.2 with a cap at 1, so black stays black. An undefined index comes
// back unchanged.
Int_t TColor::GetColorBright(Int_t n) {
  TColor* c = GetColorByIndex(n);
  if (!c) return n;
  return GetColor(std::min(1.f, c->fRed * 1.2f), std::min(1.f, c->fGreen * 1.2f), std::min(1.f, c->fBlue * 1.2f));
}

Int_t TColor::GetColorDark(Int_t n) {
  TColor* c = GetColorByIndex(n);
  if (!c) return n;
  return GetColor(c->fRed * 0.8f, c->fGreen * 0.8f, c->fBlue * 0.8f);
}

// Unlike the bright and dark variants, an undefined index is an error here and gives -1.
Int_t TColor::GetColorTransparent(Int_t n, Float_t a) {
  TColor* c = GetColorByIndex(n);
  if (!c) {
    ::Error("TColor::GetColorTransparent", "color with index %d not defined", n);
    return -1;
  }
  return FindOrMake(c->fRed, c->fGreen, c->fBlue, Clamp01(a));
}

// Inputs are first limited to 0..360 and 0..1. Hue 0, lightness 0.5 and saturation 1 give rm2 = 1
// and rm1 = 0; red is then taken at 120 degrees and is 1, while green at 0 and blue at 240 are 0.
void TColor::HLS2RGB(Float_t hue, Float_t light, Float_t satur, Float_t& r, Float_t& g, Float_t& b) {
  Float_t rh = 0, rl = 0, rs = 0;
  if (hue > 0) rh = std::clamp(hue, 0.f, 360.f);
  if (light > 0) rl = std::min(light, 1.f);
  if (satur > 0) rs = std::min(satur, 1.f);
  Float_t rm2 = rl <= 0.5f ? rl * (1 + rs) : rl + rs - rl * rs;
  Float_t rm1 = 2 * rl - rm2;
  if (!rs) {
    r = g = b = rl;
    return;
  }
  r = HLStoRGB1(rm1, rm2, rh + 120);
  g = HLStoRGB1(rm1, rm2, rh);
  b = HLStoRGB1(rm1, rm2, rh - 120);
}

void TColor::RGB2HLS(Float_t rr, Float_t gg, Float_t bb, Float_t& hue, Float_t& light, Float_t& satur) {
  Float_t rnorm, gnorm, bnorm, minval, maxval, msum, mdiff;
  minval = std::min({rr, gg, bb});
  maxval = std::max({rr, gg, bb});
  rnorm = gnorm = bnorm = 0;
  mdiff = maxval - minval;
  msum = maxval + minval;
  light = 0.5f * msum;
  // Grey has no hue, and leaving early avoids dividing by a zero difference.
  if (maxval != minval) {
    rnorm = (maxval - rr) / mdiff;
    gnorm = (maxval - gg) / mdiff;
    bnorm = (maxval - bb) / mdiff;
  } else {
    satur = hue = 0;
    return;
  }
  satur = light < 0.5f ? mdiff / msum : mdiff / (2.0f - msum);
  // The largest component picks the sector: around 360 degrees for red, 120 for green and 240 for
  // blue. Only values above 360 are folded back, so pure red gives 60 * (6 + 1 - 1) = 360, not 0.
  if (rr == maxval)
    hue = 60.0f * (6.0f + bnorm - gnorm);
  else if (gg == maxval)
    hue = 60.0f * (2.0f + rnorm - bnorm);
  else
    hue = 60.0f * (4.0f + gnorm - rnorm);
  if (hue > 360) hue = hue - 360.0f;
}

// Makes nb new colours spread evenly from the first stop to the last and sets them as the style's
// palette. They bypass the search for equal colours, so each call uses up nb consecutive indices;
// the first one is returned, or -1 for bad input.
Int_t TColor::CreateGradientColorTable(UInt_t number, Double_t* stops, Double_t* red, Double_t* green, Double_t* blue,
                                       UInt_t nb, Float_t alpha) {
  if (number < 2 || nb < 1 || !stops || !red || !green || !blue) {
    ::Error("TColor::CreateGradientColorTable", "need at least two stops and one colour");
    return -1;
  }
  for (UInt_t i = 0; i < number; ++i)
    if (stops[i] < 0 || stops[i] > 1 || (i > 0 && stops[i] < stops[i - 1])) {
      ::Error("TColor::CreateGradientColorTable", "the stops must rise from 0 to 1");
      return -1;
    }
  std::vector<Int_t> palette;
  palette.reserve(nb);
  for (UInt_t k = 0; k < nb; ++k) {
    // A single colour sits on the first stop, which also avoids dividing by nb - 1 = 0.
    double x = nb > 1 ? stops[0] + (stops[number - 1] - stops[0]) * k / (nb - 1.0) : stops[0];
    // Finds the segment that holds x; the bound keeps g + 1 a valid stop. With stops 0, 0.5 and 1
    // and five colours, x = 0.75 lies in segment 1 with w = 0.5.
    UInt_t g = 0;
    while (g + 2 < number && x > stops[g + 1]) ++g;
    // Two stops may coincide; the weight is then 0 instead of a division by zero.
    double w = stops[g + 1] > stops[g] ? (x - stops[g]) / (stops[g + 1] - stops[g]) : 0;
    w = std::clamp(w, 0.0, 1.0);
    auto mix = [&](const Double_t* c) { return static_cast<Float_t>(c[g] + (c[g + 1] - c[g]) * w); };
    Int_t index = GetFreeColorIndex();
    new TColor(index, mix(red), mix(green), mix(blue), "", alpha);
    palette.push_back(index);
  }
  if (gStyle) gStyle->SetPalette(static_cast<Int_t>(nb), palette.data(), alpha);
  return palette.front();
}

void TColor::SetPalette(Int_t ncolors, Int_t* colors, Float_t alpha) {
  if (gStyle) gStyle->SetPalette(ncolors, colors, alpha);
}

// The pointers are borrowed from the table, in order of index, and last only until a colour is
// replaced or deleted.
std::vector<const TColor*> TColor::UserColors() {
  std::vector<const TColor*> v;
  for (auto& [index, c] : UserTable()) v.push_back(c.get());
  return v;
}

void TColor::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TColor");
  TNamed::ReadStreamer(b);
  // The number is set without Define, so reading a colour does not replace the one this process
  // has under that index.
  fNumber = b.ReadI32();
  fRed = b.ReadF32();
  fGreen = b.ReadF32();
  fBlue = b.ReadF32();
  fHue = b.ReadF32();
  fLight = b.ReadF32();
  fSaturation = b.ReadF32();
  // Versions before 2 have no alpha, and such colours are read as opaque.
  fAlpha = h.version >= 2 ? b.ReadF32() : 1;
  b.CheckByteCount(h, "TColor");
}

void TColor::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TNamed::WriteStreamer(b);
  b.WriteI32(fNumber);
  b.WriteF32(fRed);
  b.WriteF32(fGreen);
  b.WriteF32(fBlue);
  b.WriteF32(fHue);
  b.WriteF32(fLight);
  b.WriteF32(fSaturation);
  b.WriteF32(fAlpha);
  b.SetByteCount(c);
}

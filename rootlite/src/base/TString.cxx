#include "TString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace {

std::string VFormat(const char* fmt, std::va_list ap) {
  std::va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string s;
  if (n > 0) {
    s.resize(n + 1);
    std::vsnprintf(s.data(), s.size(), fmt, ap);
    s.resize(n);
  }
  return s;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualChars(const char* a, const char* b, std::size_t n, TString::ECaseCompare cmp) {
  if (cmp == TString::kExact) return std::memcmp(a, b, n) == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The digits of value in base 2..36, as ROOT's Itoa family writes them.
std::string ToBase(ULong64_t value, Int_t base) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  do {
    s.insert(s.begin(), digits[value % base]);
    value /= base;
  } while (value);
  return s;
}

}  // namespace

char* Form(const char* fmt, ...) {
  static thread_local std::string ring[16];
  static thread_local unsigned next = 0;
  std::string& s = ring[next++ % 16];
  std::va_list ap;
  va_start(ap, fmt);
  s = VFormat(fmt, ap);
  va_end(ap);
  return s.data();
}

void TString::Form(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  fData = VFormat(fmt, ap);
  va_end(ap);
}

TString TString::Format(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  TString s(VFormat(fmt, ap));
  va_end(ap);
  return s;
}

TString TString::Itoa(Int_t value, Int_t base) { return LLtoa(value, base); }
TString TString::UItoa(UInt_t value, Int_t base) { return ULLtoa(value, base); }
TString TString::LLtoa(Long64_t value, Int_t base) {
  if (base < 2 || base > 36) return TString();
  ULong64_t mag = value < 0 ? 0ULL - static_cast<ULong64_t>(value) : static_cast<ULong64_t>(value);
  std::string s = ToBase(mag, base);
  if (value < 0) s.insert(s.begin(), '-');
  return TString(std::move(s));
}
TString TString::ULLtoa(ULong64_t value, Int_t base) {
  if (base < 2 || base > 36) return TString();
  return TString(ToBase(value, base));
}

TString TString::operator()(Ssiz_t start, Ssiz_t len) const {
  if (start < 0 || start >= Length() || len <= 0) return TString();
  return TString(fData.substr(start, len));
}

UInt_t TString::Hash(ECaseCompare cmp) const {
  // FNV-1a over the (lower-cased when asked) characters.
  UInt_t h = 2166136261u;
  for (char c : fData) {
    h ^= static_cast<unsigned char>(cmp == kIgnoreCase ? Lower(c) : c);
    h *= 16777619u;
  }
  return h;
}

Bool_t TString::IsWhitespace() const {
  return std::all_of(fData.begin(), fData.end(), [](char c) { return c == ' ' || c == '\t'; });
}

TString& TString::operator+=(Long64_t i) {
  fData += std::to_string(i);
  return *this;
}
TString& TString::operator+=(ULong64_t i) {
  fData += std::to_string(i);
  return *this;
}
TString& TString::operator+=(Double_t f) {
  // ROOT appends a double with "%.9g".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", f);
  fData += buf;
  return *this;
}

TString& TString::Append(const char* s, Ssiz_t n) {
  if (s && n > 0) fData.append(s, strnlen(s, n));
  return *this;
}

TString& TString::Insert(Ssiz_t pos, const char* s) {
  if (s && pos >= 0 && pos <= Length()) fData.insert(pos, s);
  return *this;
}

Ssiz_t TString::Index(const char* pat, Ssiz_t start, ECaseCompare cmp) const {
  if (!pat || start < 0) return kNPOS;
  std::size_t m = std::strlen(pat);
  if (start + m > fData.size()) return kNPOS;
  for (std::size_t i = start; i + m <= fData.size(); ++i)
    if (EqualChars(fData.data() + i, pat, m, cmp)) return static_cast<Ssiz_t>(i);
  return kNPOS;
}

Ssiz_t TString::Index(char c, Ssiz_t start) const {
  if (start < 0) return kNPOS;
  auto p = fData.find(c, start);
  return p == std::string::npos ? kNPOS : static_cast<Ssiz_t>(p);
}

Ssiz_t TString::First(char c) const { return Index(c, 0); }

Ssiz_t TString::First(const char* cs) const {
  if (!cs) return kNPOS;
  auto p = fData.find_first_of(cs);
  return p == std::string::npos ? kNPOS : static_cast<Ssiz_t>(p);
}

Ssiz_t TString::Last(char c) const {
  auto p = fData.rfind(c);
  return p == std::string::npos ? kNPOS : static_cast<Ssiz_t>(p);
}

Bool_t TString::BeginsWith(const char* s, ECaseCompare cmp) const {
  if (!s) return kFALSE;
  std::size_t m = std::strlen(s);
  return m <= fData.size() && EqualChars(fData.data(), s, m, cmp);
}

Bool_t TString::EndsWith(const char* s, ECaseCompare cmp) const {
  if (!s) return kFALSE;
  std::size_t m = std::strlen(s);
  return m <= fData.size() && EqualChars(fData.data() + fData.size() - m, s, m, cmp);
}

Int_t TString::CountChar(Int_t c) const {
  return static_cast<Int_t>(std::count(fData.begin(), fData.end(), static_cast<char>(c)));
}

Int_t TString::CompareTo(const char* s, ECaseCompare cmp) const {
  if (!s) s = "";
  if (cmp == kExact) {
    int r = std::strcmp(fData.c_str(), s);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  const char* a = fData.c_str();
  for (;; ++a, ++s) {
    char x = Lower(*a), y = Lower(*s);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (!x) return 0;
  }
}

TString& TString::ReplaceAll(const char* s1, const char* s2) {
  if (!s1 || !*s1) return *this;
  if (!s2) s2 = "";
  std::size_t n1 = std::strlen(s1), n2 = std::strlen(s2);
  std::string out;
  out.reserve(fData.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = fData.find(s1, pos, n1)) != std::string::npos; pos = hit + n1) {
    out.append(fData, pos, hit - pos);
    out.append(s2, n2);
  }
  out.append(fData, pos, std::string::npos);
  fData.swap(out);
  return *this;
}

TString& TString::Replace(Ssiz_t pos, Ssiz_t n, const char* s) {
  if (pos < 0 || pos > Length() || n < 0) return *this;
  fData.replace(pos, n, s ? s : "");
  return *this;
}

TString& TString::Remove(Ssiz_t pos) {
  if (pos >= 0 && pos < Length()) fData.erase(pos);
  return *this;
}

TString& TString::Remove(Ssiz_t pos, Ssiz_t n) {
  if (pos >= 0 && pos < Length() && n > 0) fData.erase(pos, n);
  return *this;
}

TString& TString::Remove(EStripType st, char c) {
  *this = Strip(st, c);
  return *this;
}

TString TString::Strip(EStripType st, char c) const {
  std::size_t b = 0, e = fData.size();
  if (st & kLeading)
    while (b < e && fData[b] == c) ++b;
  if (st & kTrailing)
    while (e > b && fData[e - 1] == c) --e;
  return TString(fData.substr(b, e - b));
}

void TString::ToLower() {
  for (char& c : fData) c = Lower(c);
}

void TString::ToUpper() {
  for (char& c : fData) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// ROOT's Atoi and Atof skip blanks inside the number ("1 000" is 1000).
Int_t TString::Atoi() const { return static_cast<Int_t>(Atoll()); }

Long64_t TString::Atoll() const {
  std::string s;
  for (char c : fData)
    if (c != ' ') s += c;
  return std::strtoll(s.c_str(), nullptr, 10);
}

Double_t TString::Atof() const {
  std::string s;
  for (char c : fData) {
    if (c == ' ') continue;
    s += c == ',' ? '.' : c;
  }
  return std::strtod(s.c_str(), nullptr);
}

Bool_t TString::IsDigit() const {
  bool any = false;
  for (char c : fData) {
    if (c == ' ') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return kFALSE;
    any = true;
  }
  return any;
}

Bool_t TString::IsFloat() const {
  if (IsDigit()) return kTRUE;
  std::string s;
  for (char c : fData)
    if (c != ' ') s += c;
  if (s.empty()) return kFALSE;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end && *end == '\0' && s.find_first_of("0123456789") != std::string::npos &&
         s.find_first_of("xXpP") == std::string::npos;
}

Bool_t TString::IsDec() const {
  if (fData.empty()) return kFALSE;
  std::size_t i = (fData[0] == '+' || fData[0] == '-') ? 1 : 0;
  if (i == fData.size()) return kFALSE;
  for (; i < fData.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(fData[i]))) return kFALSE;
  return kTRUE;
}

Bool_t TString::IsAlpha() const {
  return !fData.empty() && std::all_of(fData.begin(), fData.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
}

Bool_t TString::IsAlnum() const {
  return !fData.empty() && std::all_of(fData.begin(), fData.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
}

Bool_t TString::IsAscii() const {
  return std::all_of(fData.begin(), fData.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

Bool_t TString::Tokenize(TString& tok, Ssiz_t& from, const char* delim) const {
  tok.Clear();
  if (from < 0 || from >= Length()) return kFALSE;
  std::size_t end = fData.find_first_of(delim ? delim : "", from);
  if (end == std::string::npos) end = fData.size();
  tok.fData = fData.substr(from, end - from);
  from = static_cast<Ssiz_t>(end + 1);
  return kTRUE;
}

std::istream& TString::ReadLine(std::istream& is, Bool_t skipWhite) {
  if (skipWhite) is >> std::ws;
  std::getline(is, fData);
  return is;
}

std::ostream& operator<<(std::ostream& os, const TString& s) { return os << s.View(); }

std::istream& operator>>(std::istream& is, TString& s) {
  std::string w;
  is >> w;
  s = w;
  return is;
}

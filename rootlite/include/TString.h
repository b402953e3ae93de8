// TString: ROOT's string class (a std::string underneath), and Form(): printf into
// one of a ring of buffers, valid until reused, as in ROOT.
#ifndef ROOTLITE_TSTRING_H
#define ROOTLITE_TSTRING_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "RtypesCore.h"

char* Form(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

class TObjArray;

const Ssiz_t kNPOS = -1;

class TString {
 public:
  enum EStripType { kLeading = 0x1, kTrailing = 0x2, kBoth = 0x3 };
  enum ECaseCompare { kExact, kIgnoreCase };

  TString() = default;
  TString(const char* s) : fData(s ? s : "") {}
  TString(const char* s, Ssiz_t n) : fData(s ? s : "", s && n > 0 ? static_cast<std::size_t>(n) : 0) {}
  TString(const std::string& s) : fData(s) {}
  TString(std::string&& s) : fData(std::move(s)) {}
  explicit TString(std::string_view s) : fData(s) {}
  TString(char c) : fData(1, c) {}
  TString(char c, Ssiz_t n) : fData(n > 0 ? static_cast<std::size_t>(n) : 0, c) {}
  explicit TString(Ssiz_t capacity) { fData.reserve(capacity > 0 ? capacity : 0); }

  // Access
  const char* Data() const { return fData.c_str(); }
  operator const char*() const { return fData.c_str(); }
  operator std::string_view() const { return fData; }
  std::string_view View() const { return fData; }
  Ssiz_t Length() const { return static_cast<Ssiz_t>(fData.size()); }
  Ssiz_t Capacity() const { return static_cast<Ssiz_t>(fData.capacity()); }
  Bool_t IsNull() const { return fData.empty(); }
  Bool_t IsWhitespace() const;
  char& operator[](Ssiz_t i) { return fData[i]; }
  char operator[](Ssiz_t i) const { return fData[i]; }
  char& operator()(Ssiz_t i) { return fData[i]; }
  char operator()(Ssiz_t i) const { return fData[i]; }
  // The substring of len characters from start (clipped to the string).
  TString operator()(Ssiz_t start, Ssiz_t len) const;
  TString Copy() const { return *this; }
  UInt_t Hash(ECaseCompare cmp = kExact) const;

  // Assignment and appending
  TString& operator=(const char* s) { fData = s ? s : ""; return *this; }
  TString& operator=(const std::string& s) { fData = s; return *this; }
  TString& operator=(char c) { fData.assign(1, c); return *this; }
  TString& operator+=(const char* s) { return Append(s); }
  TString& operator+=(const TString& s) { return Append(s); }
  TString& operator+=(const std::string& s) { fData += s; return *this; }
  TString& operator+=(char c) { fData += c; return *this; }
  TString& operator+=(Short_t i) { return *this += static_cast<Long64_t>(i); }
  TString& operator+=(UShort_t i) { return *this += static_cast<ULong64_t>(i); }
  TString& operator+=(Int_t i) { return *this += static_cast<Long64_t>(i); }
  TString& operator+=(UInt_t i) { return *this += static_cast<ULong64_t>(i); }
  TString& operator+=(Long_t i) { return *this += static_cast<Long64_t>(i); }
  TString& operator+=(ULong_t i) { return *this += static_cast<ULong64_t>(i); }
  TString& operator+=(Long64_t i);
  TString& operator+=(ULong64_t i);
  TString& operator+=(Float_t f) { return *this += static_cast<Double_t>(f); }
  TString& operator+=(Double_t f);
  TString& Append(const char* s) { if (s) fData += s; return *this; }
  TString& Append(const char* s, Ssiz_t n);
  TString& Append(const TString& s) { fData += s.fData; return *this; }
  TString& Append(const TString& s, Ssiz_t n) { return Append(s.Data(), n); }
  TString& Append(char c, Ssiz_t rep = 1) { if (rep > 0) fData.append(rep, c); return *this; }
  TString& Prepend(const char* s) { if (s) fData.insert(0, s); return *this; }
  TString& Prepend(const TString& s) { fData.insert(0, s.fData); return *this; }
  TString& Prepend(char c, Ssiz_t rep = 1) { if (rep > 0) fData.insert(0, rep, c); return *this; }
  TString& Insert(Ssiz_t pos, const char* s);
  TString& Insert(Ssiz_t pos, const TString& s) { return Insert(pos, s.Data()); }

  // Formatting: replaces the contents (Form) or appends (Append is above).
  void Form(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static TString Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static TString Itoa(Int_t value, Int_t base);
  static TString UItoa(UInt_t value, Int_t base);
  static TString LLtoa(Long64_t value, Int_t base);
  static TString ULLtoa(ULong64_t value, Int_t base);

  // Searching
  Ssiz_t Index(const char* pat, Ssiz_t start = 0, ECaseCompare cmp = kExact) const;
  Ssiz_t Index(const TString& pat, Ssiz_t start = 0, ECaseCompare cmp = kExact) const {
    return Index(pat.Data(), start, cmp);
  }
  Ssiz_t Index(char c, Ssiz_t start = 0) const;
  Ssiz_t First(char c) const;
  Ssiz_t First(const char* cs) const;
  Ssiz_t Last(char c) const;
  Bool_t Contains(const char* pat, ECaseCompare cmp = kExact) const { return Index(pat, 0, cmp) != kNPOS; }
  Bool_t Contains(const TString& pat, ECaseCompare cmp = kExact) const { return Contains(pat.Data(), cmp); }
  Bool_t Contains(char c) const { return Index(c) != kNPOS; }
  Bool_t BeginsWith(const char* s, ECaseCompare cmp = kExact) const;
  Bool_t BeginsWith(const TString& s, ECaseCompare cmp = kExact) const { return BeginsWith(s.Data(), cmp); }
  Bool_t EndsWith(const char* s, ECaseCompare cmp = kExact) const;
  Bool_t EndsWith(const TString& s, ECaseCompare cmp = kExact) const { return EndsWith(s.Data(), cmp); }
  Int_t CountChar(Int_t c) const;
  Int_t CompareTo(const char* s, ECaseCompare cmp = kExact) const;
  Int_t CompareTo(const TString& s, ECaseCompare cmp = kExact) const { return CompareTo(s.Data(), cmp); }
  Bool_t EqualTo(const char* s, ECaseCompare cmp = kExact) const { return CompareTo(s, cmp) == 0; }
  Bool_t EqualTo(const TString& s, ECaseCompare cmp = kExact) const { return CompareTo(s, cmp) == 0; }

  // Editing
  TString& ReplaceAll(const char* s1, const char* s2);
  TString& ReplaceAll(const TString& s1, const TString& s2) { return ReplaceAll(s1.Data(), s2.Data()); }
  TString& ReplaceAll(const TString& s1, const char* s2) { return ReplaceAll(s1.Data(), s2); }
  TString& ReplaceAll(const char* s1, const TString& s2) { return ReplaceAll(s1, s2.Data()); }
  TString& Replace(Ssiz_t pos, Ssiz_t n, const char* s);
  TString& Replace(Ssiz_t pos, Ssiz_t n, const TString& s) { return Replace(pos, n, s.Data()); }
  TString& Remove(Ssiz_t pos);
  TString& Remove(Ssiz_t pos, Ssiz_t n);
  TString& Remove(EStripType s, char c);
  TString& Chop() { if (!fData.empty()) fData.pop_back(); return *this; }
  void Clear() { fData.clear(); }
  void Resize(Ssiz_t n) { fData.resize(n > 0 ? n : 0); }
  TString Strip(EStripType s = kTrailing, char c = ' ') const;
  void ToLower();
  void ToUpper();

  // Conversions and tests of the contents
  Int_t Atoi() const;
  Long64_t Atoll() const;
  Double_t Atof() const;
  Bool_t IsDigit() const;
  Bool_t IsFloat() const;
  Bool_t IsDec() const;
  Bool_t IsAlpha() const;
  Bool_t IsAlnum() const;
  Bool_t IsAscii() const;

  // Splits at any of the characters of delim; empty tokens are dropped. The caller owns
  // the array and its TObjString elements (SetOwner is set). Defined with TObjString.
  TObjArray* Tokenize(const TString& delim) const;
  // Reads the token of this string that starts at from, up to the next character of delim;
  // from moves past it. False when no token is left.
  Bool_t Tokenize(TString& tok, Ssiz_t& from, const char* delim = " ") const;

  // Reads a line (up to '\n', which is dropped); false at the end of the stream.
  std::istream& ReadLine(std::istream& is, Bool_t skipWhite = kTRUE);

 private:
  std::string fData;
};

// Comparisons (case-sensitive, as ROOT's).
inline Bool_t operator==(const TString& a, const TString& b) { return a.View() == b.View(); }
inline Bool_t operator==(const TString& a, const char* b) { return a.View() == std::string_view(b ? b : ""); }
inline Bool_t operator==(const char* a, const TString& b) { return b == a; }
inline Bool_t operator==(const TString& a, const std::string& b) { return a.View() == std::string_view(b); }
inline Bool_t operator==(const std::string& a, const TString& b) { return b == a; }
inline Bool_t operator!=(const TString& a, const TString& b) { return !(a == b); }
inline Bool_t operator!=(const TString& a, const char* b) { return !(a == b); }
inline Bool_t operator!=(const char* a, const TString& b) { return !(b == a); }
inline Bool_t operator!=(const TString& a, const std::string& b) { return !(a == b); }
inline Bool_t operator!=(const std::string& a, const TString& b) { return !(b == a); }
inline Bool_t operator<(const TString& a, const TString& b) { return a.View() < b.View(); }
inline Bool_t operator<(const TString& a, const char* b) { return a.View() < std::string_view(b ? b : ""); }
inline Bool_t operator<(const char* a, const TString& b) { return std::string_view(a ? a : "") < b.View(); }
inline Bool_t operator>(const TString& a, const TString& b) { return b < a; }
inline Bool_t operator>(const TString& a, const char* b) { return b < a; }
inline Bool_t operator>(const char* a, const TString& b) { return b < a; }
inline Bool_t operator<=(const TString& a, const TString& b) { return !(b < a); }
inline Bool_t operator<=(const TString& a, const char* b) { return !(b < a); }
inline Bool_t operator<=(const char* a, const TString& b) { return !(b < a); }
inline Bool_t operator>=(const TString& a, const TString& b) { return !(a < b); }
inline Bool_t operator>=(const TString& a, const char* b) { return !(a < b); }
inline Bool_t operator>=(const char* a, const TString& b) { return !(a < b); }

// Concatenation
inline TString operator+(const TString& a, const TString& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, const char* b) { TString r(a); r += b; return r; }
inline TString operator+(const char* a, const TString& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, const std::string& b) { TString r(a); r += b; return r; }
inline TString operator+(const std::string& a, const TString& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, char c) { TString r(a); r += c; return r; }
inline TString operator+(char c, const TString& b) { TString r(c); r += b; return r; }
inline TString operator+(const TString& a, Long64_t i) { TString r(a); r += i; return r; }
inline TString operator+(const TString& a, ULong64_t i) { TString r(a); r += i; return r; }
inline TString operator+(const TString& a, Long_t i) { TString r(a); r += i; return r; }
inline TString operator+(const TString& a, ULong_t i) { TString r(a); r += i; return r; }
inline TString operator+(const TString& a, Int_t i) { TString r(a); r += i; return r; }
inline TString operator+(const TString& a, UInt_t i) { TString r(a); r += i; return r; }
inline TString operator+(const TString& a, Double_t f) { TString r(a); r += f; return r; }
inline TString operator+(const TString& a, Float_t f) { TString r(a); r += f; return r; }

std::ostream& operator<<(std::ostream& os, const TString& s);
std::istream& operator>>(std::istream& is, TString& s);

inline TString ToLower(const TString& s) { TString r(s); r.ToLower(); return r; }
inline TString ToUpper(const TString& s) { TString r(s); r.ToUpper(); return r; }

// Hashing, so that TString works as a key of std::unordered_map.
namespace std {
template <>
struct hash<TString> {
  std::size_t operator()(const TString& s) const noexcept { return std::hash<std::string_view>()(s.View()); }
};
}  // namespace std

#endif

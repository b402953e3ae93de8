// Classes that exercise the dictionary generator: overloads, defaults,
// statics, references, arrays, comments, access, implicit and deleted members.
#ifndef DICTSAMPLE_H
#define DICTSAMPLE_H

#include <string>

#include "RtypesCore.h"

namespace sample {

enum Color { kRed = 1, kGreen = 2 };

// Counts constructions and destructions of Widget.
struct Tally {
  static int constructed;
  static int destroyed;
};

class Widget {
 public:
  Widget(int size = 3, const char* label = "w");
  Widget(const Widget& other);
  Widget(Widget&&) = delete;
  virtual ~Widget();
  Widget& operator=(const Widget& other);

  int Size() const { return fSize; }  // the size
  void Resize(int size) { fSize = size; }
  double Scale(double f, int times = 2) const { return f * times * fSize; }
  Long64_t Scale(Long64_t f) const { return f * fSize; }
  const char* Label() const { return fLabel; }
  static int Count() { return fgCount; }
  Widget* Self() { return this; }
  Int_t& SizeRef() { return fSize; }
  Widget Copy() const { return *this; }
  bool Is(Color c) const { return c == kGreen; }
  void Take(Widget& w) { w.fSize = fSize; }
  virtual int Kind() const { return 1; }
  void Hidden() = delete;
  template <class T>
  void Ignored(T) {}

  Int_t fSize;            //size in units
  Double_t fMatrix[2][3]; /* a 2x3 block */
  Widget* fNext;          //!transient link
  std::string fName;
  static int fgCount;     // objects alive
  unsigned fFlags : 4;    // bit-field
  const char* fLabel;

 protected:
  int fProtected = 7;

 private:
  int Secret() const { return fPrivate; }
  int fPrivate = 42;      // hidden
};

// Declares no special member: the implicit ones are listed.
struct Plain {
  int a = 1;
  double b[4] = {0, 1, 2, 3};
};

// Copying is deleted: neither copy constructor nor assignment is listed.
class NoCopy {
 public:
  NoCopy() = default;
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;
  int v = 0;
};

// Abstract: nothing can be created by name.
class Shape {
 public:
  virtual ~Shape() = default;
  virtual double Area() const = 0;
};

// No default constructor.
class Needs {
 public:
  explicit Needs(int x) : x(x) {}
  int x;
};

// Private members, some of private types: the dictionary reaches them without
// switching access checks off.
class Vault {
 public:
  Vault() = default;
  static int* Total() { return &fgTotal; }

 private:
  enum Mode { kShut, kOpen };
  struct Key {
    int teeth = 5;
  };
  Mode Open(Key k, const char* why, unsigned long long& n) { return k.teeth && why && ++n ? kOpen : kShut; }

  Mode fMode = kOpen;
  Key fKey;
  char fTag = 'v';
  unsigned char fByte = 200;
  short fShort = -3;
  long fLong = -40;
  unsigned long fULong = 41;
  long long fLong64 = 1LL << 40;
  float fFloat = 0.5f;
  double fGrid[3] = {1, 2, 3};
  const char* fText = "vault";
  Key* fSpare = &fKey;
  bool fFlag = true;
  static int fgTotal;
  static const int kLimit = 9;
};

}  // namespace sample

#endif

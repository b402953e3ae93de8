#include "DictSample.h"

namespace sample {

int Tally::constructed = 0;
int Tally::destroyed = 0;
int Widget::fgCount = 0;
int Vault::fgTotal = 17;

Widget::Widget(int size, const char* label) : fSize(size), fMatrix{}, fNext(nullptr), fFlags(0), fLabel(label) {
  ++Tally::constructed;
  ++fgCount;
}

Widget::Widget(const Widget& other)
    : fSize(other.fSize), fMatrix{}, fNext(nullptr), fName(other.fName), fFlags(other.fFlags), fLabel(other.fLabel) {
  ++Tally::constructed;
  ++fgCount;
}

Widget::~Widget() {
  ++Tally::destroyed;
  --fgCount;
}

Widget& Widget::operator=(const Widget& other) {
  fSize = other.fSize;
  fLabel = other.fLabel;
  return *this;
}

}  // namespace sample

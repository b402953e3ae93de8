#include "objects/PackedReal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "objects/StreamerInfo.h"

using namespace rootlite;

// Range specs as ROOT reads them from a member comment or a leaf title.
TEST(PackedReal, RangeSpecs) {
  const double pi = 3.14159265358979323846;
  struct Case {
    const char* text;
    bool float16;
    double xmin, factor;
    int mantissa;
    size_t size;
  } cases[] = {
      {"", false, 0, 0, 0, 4},                                  // Double32_t: a float
      {"", true, 0, 0, 12, 3},                                  // Float16_t: 12 bits
      {"[0,1,16]", false, 0, 65536, 0, 4},
      {"d[-2.71,10,3]", false, -2.71, 8 / 12.71, 0, 4},         // a TLeafD32 title
      {"[-pi,pi]", false, -pi, 4294967295.0 / (2 * pi), 0, 4},  // 32 bits by default
      {"[0, 2*pi, 40]", false, 0, 4294967295.0 / (2 * pi), 0, 4},  // bad bit counts mean 32
      {"[3][0,1,8]", false, 0, 256, 0, 4},                      // the first bracket is a dimension
      {"[0,0,10]", false, 10.1, 0, 10, 3},                      // truncated mantissa
      {"[0,0,20]", false, 0, 0, 0, 4},                          // 15 bits or more: a float again
      {"[0,0,20]", true, 0, 0, 12, 3},
      {"[1,1]", false, 0, 0, 0, 4},                             // xmin >= xmax, 32 bits: a float
      {"no spec [n]", false, 0, 0, 0, 4},
  };
  for (const auto& c : cases) {
    PackedReal p = PackedReal::FromSpec(c.text, c.float16);
    EXPECT_EQ(p.MantissaBits(), c.mantissa) << c.text;
    EXPECT_EQ(p.Size(), c.size) << c.text;
    EXPECT_DOUBLE_EQ(p.Factor(), c.factor) << c.text;
    if (c.factor != 0) {
      EXPECT_DOUBLE_EQ(p.Xmin(), c.xmin) << c.text;
    }
  }
}

TEST(PackedReal, DecodesEachPacking) {
  struct Case {
    PackedReal packing;
    std::vector<uint8_t> bytes;
    double value;
  } cases[] = {
      {PackedReal::FromSpec("[0,1,16]", false), {0x00, 0x00, 0x80, 0x00}, 0.5},
      {PackedReal::FromSpec("[-1,1,8]", false), {0x00, 0x00, 0x00, 0x40}, -0.5},
      // Float16_t with a range: rounded to float
      {PackedReal::FromSpec("[0,3,16]", true), {0x00, 0x00, 0x55, 0x55}, double(float(0x5555 * (3.0 / 65536)))},
      // exponent byte, then mantissa bits with the sign above them
      {PackedReal::FromSpec("[0,0,8]", false), {0x80, 0x00, 0x92}, 3.140625},
      {PackedReal::FromSpec("[0,0,8]", false), {0x80, 0x02, 0x92}, -3.140625},
      {PackedReal(true), {0x80, 0x09, 0x20}, 3.140625},  // 12 bits
      {PackedReal(false), {0x40, 0x49, 0x0f, 0xdb}, double(3.14159274f)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.bytes.size(), c.packing.Size());
    RBuffer b(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(c.packing.Read(b), c.value);
    EXPECT_EQ(b.remaining(), 0u);
  }
  uint8_t two[2] = {0x80, 0x00};
  RBuffer shortBuf(two, 2);
  EXPECT_THROW(PackedReal::FromSpec("[0,0,8]", false).Read(shortBuf), FormatError);
}

// A class description applies the comment's spec only when the element says so.
TEST(PackedReal, ElementsApplyTheirSpecWhenFlagged) {
  StreamerElement e;
  e.type = kDouble32;
  e.title = "[0,1,16] a fraction";
  EXPECT_EQ(PackedReal::OfElement(e).Factor(), 0);
  e.bits |= kHasRange;
  EXPECT_EQ(PackedReal::OfElement(e).Factor(), 65536);
  e.type = kOffsetP + kFloat16;
  e.title = "[n][0,0,10]";
  EXPECT_EQ(PackedReal::OfElement(e).MantissaBits(), 10);
  EXPECT_TRUE(PackedReal::OfElement(e).IsFloat16());
  StreamerElement old;  // version 3 elements store the numbers
  old.elementVersion = 3;
  old.type = kDouble32;
  old.xmin = -1;
  old.factor = 128;
  EXPECT_EQ(PackedReal::OfElement(old).Factor(), 128);
  EXPECT_EQ(PackedReal::OfElement(old).Xmin(), -1);
}

// Copies of class descriptions keep the range flag (or set it for version 3
// elements, which are written as version 4), so that every reader unpacks alike.
TEST(PackedReal, RangeFlagSurvivesWritingDescriptions) {
  StreamerInfo info;
  info.name = "Packed";
  info.classVersion = 1;
  StreamerElement ranged, plain, old;
  ranged.name = "a";
  ranged.type = kDouble32;
  ranged.typeName = "Double32_t";
  ranged.title = "[0,1,16]";
  ranged.bits |= kHasRange;
  plain = ranged;
  plain.name = "b";
  plain.bits &= ~kHasRange;
  old = plain;
  old.name = "c";
  old.elementVersion = 3;
  old.factor = 65536;
  info.elements = {ranged, plain, old};
  WBuffer w;
  WriteStreamerInfoList(w, {&info});
  RBuffer r(w.data(), w.pos());
  auto back = ReadStreamerInfoList(r);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].elements.size(), 3u);
  EXPECT_TRUE(back[0].elements[0].bits & kHasRange);
  EXPECT_FALSE(back[0].elements[1].bits & kHasRange);
  EXPECT_TRUE(back[0].elements[2].bits & kHasRange);
  EXPECT_EQ(PackedReal::OfElement(back[0].elements[0]).Factor(), 65536);
  EXPECT_EQ(PackedReal::OfElement(back[0].elements[2]).Factor(), 65536);
}

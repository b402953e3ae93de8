// ROOT-style diagnostics and their capture by ScopedDiagnostics.
#include <gtest/gtest.h>

#include <sstream>

#include "TError.h"

namespace {
int gOutside = 0;
void CountOutside(int, bool, const char*, const char*) { ++gOutside; }
}  // namespace

// Captures keep every level with its location, echo from their level up with
// their prefix, nest (the innermost takes the diagnostics) and put back the
// handler they found.
TEST(ScopedDiagnostics, CapturesEchoesNestsAndRestores) {
  gOutside = 0;
  ErrorHandlerFunc_t before = SetErrorHandler(CountOutside);
  {
    std::ostringstream echo;
    rootlite::ScopedDiagnostics outer(&echo, "tool");
    Info("A::f", "note %d", 1);
    Warning("A::g", "careful");
    EXPECT_FALSE(outer.HasErrors());
    {
      rootlite::ScopedDiagnostics inner;
      Error("B::h", "bad %s", "thing");
      ASSERT_EQ(inner.Diagnostics().size(), 1u);
      EXPECT_EQ(inner.Diagnostics()[0].level, kError);
      EXPECT_EQ(inner.Diagnostics()[0].location, "B::h");
      EXPECT_EQ(inner.Errors(), std::vector<std::string>{"bad thing"});
    }
    SysError("C::i", "disk");
    ASSERT_EQ(outer.Diagnostics().size(), 3u);
    EXPECT_EQ(outer.Diagnostics()[0].message, "note 1");
    EXPECT_TRUE(outer.HasErrors());
    EXPECT_EQ(outer.Errors(), std::vector<std::string>{"disk"});
    EXPECT_EQ(echo.str(), "tool: careful\ntool: disk\n");  // from kWarning up, not the inner capture's
    outer.Clear();
    EXPECT_FALSE(outer.HasErrors());
  }
  EXPECT_EQ(gOutside, 0);
  Error("D::j", "after");
  EXPECT_EQ(gOutside, 1);
  SetErrorHandler(before);
}

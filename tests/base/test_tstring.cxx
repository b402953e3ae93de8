// TString as ROOT's class (searching, editing, conversions, comparisons, formatting) and TStopwatch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>

#include "TStopwatch.h"
#include "TString.h"

TEST(TString, SearchesAndEditsAsRoot) {
  TString s("Hello, ROOT world");
  EXPECT_EQ(s.Length(), 17);
  EXPECT_STREQ(s.Data(), "Hello, ROOT world");
  EXPECT_TRUE(s.Contains("ROOT"));
  EXPECT_FALSE(s.Contains("root"));
  EXPECT_TRUE(s.Contains("root", TString::kIgnoreCase));
  EXPECT_TRUE(s.BeginsWith("Hell"));
  EXPECT_TRUE(s.EndsWith("world"));
  EXPECT_EQ(s.Index("o"), 4);
  EXPECT_EQ(s.Index("o", 5), 13);
  EXPECT_EQ(s.Index("xyz"), kNPOS);
  EXPECT_EQ(s.First('l'), 2);
  EXPECT_EQ(s.Last('l'), 15);
  EXPECT_EQ(s.CountChar('o'), 2);
  EXPECT_EQ(s.CountChar('O'), 2);
  EXPECT_EQ(s(7, 4), "ROOT");
  TString r = s;
  r.ReplaceAll("o", "0");
  EXPECT_EQ(r, "Hell0, ROOT w0rld");
  r.ReplaceAll("ROOT", "");
  EXPECT_EQ(r, "Hell0,  w0rld");
  TString pad("  padded  ");
  EXPECT_EQ(pad.Strip(), "  padded");
  EXPECT_EQ(pad.Strip(TString::kBoth), "padded");
  EXPECT_EQ(pad.Strip(TString::kLeading), "padded  ");
  TString e("abcdef");
  e.Remove(3);
  EXPECT_EQ(e, "abc");
  e.Append("XYZ").Prepend(">");
  EXPECT_EQ(e, ">abcXYZ");
  e.Insert(1, "-");
  EXPECT_EQ(e, ">-abcXYZ");
  e.Replace(0, 2, "");
  e.ToLower();
  EXPECT_EQ(e, "abcxyz");
  e.ToUpper();
  EXPECT_EQ(e, "ABCXYZ");
  EXPECT_TRUE(TString().IsNull());
}

TEST(TString, ConvertsNumbersAndStrings) {
  EXPECT_EQ(TString("42").Atoi(), 42);
  EXPECT_EQ(TString("-17xyz").Atoi(), -17);
  EXPECT_DOUBLE_EQ(TString("3.25e2").Atof(), 325.0);
  EXPECT_EQ(TString("123456789012").Atoll(), 123456789012LL);
  EXPECT_TRUE(TString("123").IsDigit());
  EXPECT_FALSE(TString("12a").IsDigit());
  EXPECT_TRUE(TString("-1.5e3").IsFloat());
  EXPECT_FALSE(TString("1.5.3").IsFloat());
  EXPECT_TRUE(TString("-12").IsDec());
  EXPECT_TRUE(TString("abc1").IsAlnum());
  EXPECT_EQ(TString::Itoa(-255, 16), "-ff");
  EXPECT_EQ(TString::UItoa(5, 2), "101");
  // To and from std::string and const char*.
  std::string stds = "from std";
  TString t = stds;
  EXPECT_EQ(t, "from std");
  std::string back(t);
  EXPECT_EQ(back, "from std");
  std::string back2 = t.Data();
  EXPECT_EQ(back2, stds);
  const char* p = t;
  EXPECT_STREQ(p, "from std");
  EXPECT_EQ(std::string(t.View()), stds);
  // Concatenation with strings, characters and numbers.
  TString c = TString("run") + 12 + "_" + 'x' + 2.5;
  EXPECT_EQ(c, "run12_x2.5");
  TString f;
  f.Form("h_%02d_%s", 7, "adc");
  EXPECT_EQ(f, "h_07_adc");
  EXPECT_EQ(TString::Format("%.3f", 1.0 / 3), "0.333");
  EXPECT_STREQ(Form("%d-%d", 1, 2), "1-2");
  std::ostringstream os;
  os << TString("streamed") << ' ' << t;
  EXPECT_EQ(os.str(), "streamed from std");
  std::istringstream is("word1 word2");
  TString w;
  is >> w;
  EXPECT_EQ(w, "word1");
}

TEST(TString, ComparesOrdersAndHashes) {
  TString a("alpha"), b("beta");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > "alpha");
  EXPECT_TRUE(a == "alpha");
  EXPECT_TRUE("alpha" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == std::string("alpha"));
  EXPECT_EQ(a.CompareTo("ALPHA", TString::kIgnoreCase), 0);
  EXPECT_LT(a.CompareTo("b"), 0);
  EXPECT_TRUE(a.EqualTo("ALPHA", TString::kIgnoreCase));
  std::map<TString, int> m{{b, 2}, {a, 1}};
  EXPECT_EQ(m.begin()->first, "alpha");
  std::unordered_set<TString> set{a, b, TString("alpha")};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(a.Hash(), TString("alpha").Hash());
  EXPECT_EQ(a.Hash(TString::kIgnoreCase), TString("ALPHA").Hash(TString::kIgnoreCase));
}

TEST(TString, TokenizesWithAPosition) {
  TString s("a,b,,c");
  TString tok;
  Ssiz_t from = 0;
  std::vector<std::string> got;
  while (s.Tokenize(tok, from, ",")) got.push_back(tok.Data());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(TStopwatch, AccumulatesOverStartStopAndContinue) {
  TStopwatch w;
  volatile double x = 0;
  for (int i = 0; i < 2000000; ++i) x = x + std::sqrt(double(i));
  w.Stop();
  double real = w.RealTime(), cpu = w.CpuTime();
  EXPECT_GT(real, 0);
  EXPECT_GE(cpu, 0);
  EXPECT_EQ(w.RealTime(), real);  // stopped: nothing more accumulates
  w.Continue();
  for (int i = 0; i < 2000000; ++i) x = x + std::sqrt(double(i));
  EXPECT_GT(w.RealTime(), real);
  w.Start();  // resets
  EXPECT_LT(w.RealTime(), real * 10 + 1);
  EXPECT_EQ(w.Counter(), 1);
}

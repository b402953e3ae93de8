// The rootlite prompt driven by piped scripts: each session is a table of
// input and the output it must produce. One process per session, since a
// clang interpreter costs a noticeable start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "CMSFiles.h"

using namespace cmstest;

namespace {

// What one finished process left behind. The streams are kept apart because most tests check the
// order of answers on standard output and the diagnostics on standard error separately; status
// stays -1 until a command has run.
struct PromptRun {
  int status = -1;
  std::string out, err;
};

// Runs one session to its end: the script becomes a file in dir and is fed to the prompt as
// standard input, so the session ends at .q or at the end of that file. The working directory is
// dir, which lets scripts use bare file names, and HOME points there too, so the user's own home
// directory plays no part. The shell sees args unquoted, so a caller must quote what the shell
// would split, as in 'add.C(2, 3)'.
PromptRun Prompt(const testing_rl::ScratchDir& dir, const std::string& script, const std::string& args = "-l") {
  testing_rl::WriteFile(dir / "script.txt", script);
  PromptRun r;
  r.status = testing_rl::RunCommand("cd '" + dir.path() + "' && HOME='" + dir.path() + "' '" ROOTLITE_PROMPT "' " +
                                        args + " < script.txt",
                                    &r.out, &r.err);
  return r;
}

// Each of `lines` appears in `text`, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  // The search resumes behind the previous match, so listing the same text twice demands two
  // occurrences. Other output may stand between the entries.
  size_t at = 0;
  for (const auto& l : lines) {
    size_t p = text.find(l, at);
    EXPECT_NE(p, std::string::npos) << "missing, or out of order: " << l << "\n--- in:\n" << text;
    // Without a match there is no position to go on from, so the remaining entries are not checked
    // and only the first missing one is reported.
    if (p == std::string::npos) return;
    at = p + l.size();
  }
}

// A session: its script, and its whole standard output as a regular
// expression ("ADDR" stands for an address).
struct Session {
  // Shown through SCOPED_TRACE when a check fails, to tell which row of a table it was.
  const char* name;
  std::string script;
  std::string out;
};

// Turns expected output into a regular expression that matches it literally except for ADDR. For
// instance "(TNamed *) ADDR" becomes "\(TNamed \*\) 0x[0-9a-f]+".
std::string Pattern(std::string s) {
  std::string p;
  for (size_t i = 0; i < s.size(); ++i) {
    // Near the end of s compare() sees fewer than four characters and reports a difference, so no
    // bounds check is needed.
    if (s.compare(i, 4, "ADDR") == 0) {
      p += "0x[0-9a-f]+";
      // Together with the loop's own ++i this steps over the four letters of ADDR.
      i += 3;
    } else if (std::strchr("\\^$.|?*+()[]{}", s[i])) {
      p += '\\';
      p += s[i];
    } else {
      p += s[i];
    }
  }
  return p;
}

// For sessions without any mistake: status 0, nothing on standard error, and the whole of standard
// output as given. Each session has its own directory and process, so names and files of one row
// cannot affect another, and two rows may both declare x.
void RunSessions(const std::vector<Session>& sessions) {
  for (const auto& s : sessions) {
    SCOPED_TRACE(s.name);
    testing_rl::ScratchDir dir("prompt");
    PromptRun r = Prompt(dir, s.script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // regex_match must cover the output from first to last character, unlike a search. An extra
    // line, such as a value printed for an input that ends in ';', therefore fails the session.
    EXPECT_TRUE(std::regex_match(r.out, std::regex(Pattern(s.out)))) << "--- expected:\n"
                                                                      << s.out << "--- got:\n"
                                                                      << r.out;
  }
}

}  // namespace

// What an expression without ';' prints, for the types ROOT users meet.
TEST(Prompt, ValuesArePrintedAsTheRootPromptPrintsThem) {
  // The type is printed as the user spelled it, so Long64_t and Int_t stay as they are. Doubles
  // show eight significant digits (4096 / 3.0 gives 1365.3333) and floats six with an f. The
  // destructor text "gone 7" of the printed temporary is absent from the expected output, and
  // since the whole output is compared it may not appear even at the end of the session. In the
  // declarations row, i * k is 3 * 7 = 21 and i & k is 3, so neither was taken for a declaration.
  RunSessions({
      {"numbers and their types as written",
       "int x = 4096;\nx\nLong64_t n = 7;\nn\nInt_t i4 = 4096; i4\n2.5\n1.5f\n1 < 2\n'F'\nx / 3.0\n"
       "unsigned long long big = 1ull << 40; big\nenum Shade { kLight, kDark }; kDark\n",  // kRed and kGreen are ROOT's colours
       "(int) 4096\n(Long64_t) 7\n(Int_t) 4096\n(double) 2.5000000\n(float) 1.50000f\n(bool) true\n(char) 'F'\n"
       "(double) 1365.3333\n(unsigned long long) 1099511627776\n(Shade) 1\n"},
      {"strings, pointers and objects",
       "\"abc\"\nconst char* s = \"tag\"; s\nTH1F* none = nullptr; none\nTNamed named(\"a\", \"b\");\nnamed\n&named\n"
       "named.GetName()\nnullptr\ndouble arr[3] = {1, 2.5, 3}; arr\n",
       "(const char *) \"abc\"\n(const char *) \"tag\"\n(TH1F *) nullptr\n(TNamed &) Name: a Title: b\n(TNamed *) ADDR\n"
       "(const char *) \"a\"\n(std::nullptr_t) nullptr\n(double [3]) { 1.0000000, 2.5000000, 3.0000000 }\n"},
      // a printed temporary stays alive (it was destroyed as it was kept, and its storage freed
      // under the Value that printed it: heap corruption, now and then)
      {"temporaries printed are kept",
       "struct Noisy { int k = 7; ~Noisy() { printf(\"gone %d\\n\", k); } };\nNoisy()\nprintf(\"next\\n\");\n"
       "double a[2] = {1, 2}; a\n\"x\"\nstd::string(\"s\")\nstd::string(\"s\") + \"t\"\n",
       "(Noisy) @ADDR\nnext\n(double [2]) { 1.0000000, 2.0000000 }\n(const char *) \"x\"\n(std::string) \"s\"\n"
       "(std::string) \"st\"\n"},
      {"declarations without ';' declare and print",
       "int i = 3\ni + 1\nTH1F h(\"h\", \"a title\", 10, 0, 1)\nTFile *f = TFile::Open(\"written.root\", \"RECREATE\")\n"
       "f == gFile\nstd::vector<int> v{1, 2, 3}\nint a[] = {4, 5}\nint twice(int x) { return 2 * x; }\ntwice(i)\n"
       // a product reads like a pointer's declaration: the compiler tells them apart
       "int k = 7;\ni * k\ni & k\nTH1F *hp\n",
       "(int) 3\n(int) 4\n(TH1F &) Name: h Title: a title\n(TFile *) ADDR\n(bool) true\n"
       "(std::vector<int> &) { 1, 2, 3 }\n(int [2]) { 4, 5 }\n(int) 6\n(int) 21\n(int) 3\n(TH1F *) nullptr\n"},
      {"containers, pairs, tuples and objects",
       "std::map<std::string, int> m{{\"a\", 1}, {\"b\", 2}}; m\nstd::pair<int, double> p{1, 2.5}; p\n"
       "std::tuple<int, std::string, char> tu{1, \"x\", 'c'}; tu\nstd::array<float, 2> ar{1.5f, 2}; ar\n"
       "std::string names[2] = {\"x\", \"y\"}; names\nstd::vector<std::vector<int>> vv{{1}, {2, 3}}; vv\n"
       "std::vector<int> none; none\nstd::set<double> s{0.5}; s\nstd::vector<TNamed> objs{TNamed(\"n\", \"t\")}; objs\n"
       "std::vector<TNamed*> ptrs{nullptr}; ptrs\nstruct Local { int a; }; Local l{1}; l\n",
       "(std::map<std::string, int> &) { \"a\" => 1, \"b\" => 2 }\n(std::pair<int, double> &) { 1, 2.5000000 }\n"
       "(std::tuple<int, std::string, char> &) { 1, \"x\", 'c' }\n(std::array<float, 2> &) { 1.50000f, 2.00000f }\n"
       "(std::string [2]) { \"x\", \"y\" }\n(std::vector<std::vector<int>> &) { { 1 }, { 2, 3 } }\n"
       "(std::vector<int> &) {}\n(std::set<double> &) { 0.50000000 }\n(std::vector<TNamed> &) { Name: n Title: t }\n"
       "(std::vector<TNamed *> &) { nullptr }\n(Local &) @ADDR\n"},
      {"statements with ';' print nothing; void calls run",
       "int y = 1;\ny = 2;\nvoid hello() { printf(\"hello\\n\"); }\nhello()\nhello();\nprintf(\"y=%d\\n\", y); hello()\n",
       "hello\nhello\ny=2\nhello\n"},
  });
}

// C++ as a physicist types it: blocks over several lines, functions, classes,
// templates, lambdas, the standard library, and the rootlite classes.
TEST(Prompt, CppAcrossLinesWithTheRootliteClasses) {
  // An input is complete only when its braces and comments are closed, so a loop or function
  // prints nothing until its last line; the line .@ drops a block that is still open. In the chain
  // session file f holds 10 * f + 0 to 4, so the sum is 10 + 60 + 110 = 180 and the last tree
  // number is 2. ProcessLine("6 * 7") answers twice: the inner line prints (int) 42, then its
  // returned value prints as (Long_t) 42.
  RunSessions({
      {"multi-line blocks, functions, classes",
       "int total = 0;\n"
       "for (int i = 0; i < 4; ++i) {\n"
       "  total += i;\n"
       "  printf(\"i=%d\\n\", i);\n"
       "}\n"
       "total\n"
       "int square(int a) {\n"
       "  return a * a;\n"
       "}\n"
       "square(12)\n"
       "auto twice = [](double d) { return 2 * d; };\n"
       "twice(1.25)\n"
       "template <class T> T biggest(T a, T b) { return a > b ? a : b; }\n"
       "biggest(3, 9)\n"
       "struct Point { double x, y; double Norm2() const { return x * x + y * y; } };\n"
       "Point pt{3, 4}; pt.Norm2()\n"
       "TNamed* keep = new TNamed(\"keep\", \"\");\n"
       "if (false) {\n"
       "  delete keep;\n"
       "  keep = nullptr;\n"
       "}\n"
       "keep != nullptr\n"
       "/* a comment\n"
       "   over lines */ int after = 3; after\n"
       "std::cout << \"cout \" << 42 << std::endl;\n"
       "std::vector<int> vec{1, 2, 3}; vec.size()\n"
       "std::vector<double> unsorted{3, 1, 2}; std::sort(unsorted.begin(), unsorted.end()); unsorted[0]\n"
       "std::string name = \"abc\"; name\n"
       "std::ostringstream os; os << 3 << 'x'; os.str()\n"
       "#include <thread>\n"
       "int hits = 0;\n"
       "std::thread worker([] { ++hits; }); worker.join();\n"
       "hits\n"
       "#include <random>\n"
       "std::mt19937 gen(1); std::uniform_real_distribution<double> uni(0, 1);\n"
       "uni(gen) < 1\n"
       "if (true) {\n"
       "  .@\n"
       "printf(\"cancelled block skipped\\n\");\n",
       "i=0\ni=1\ni=2\ni=3\n(int) 6\n(int) 144\n(double) 2.5000000\n(int) 9\n(double) 25.000000\n(bool) true\n"
       "(int) 3\ncout 42\n(size_type) 3\n(value_type) 1.0000000\n(std::string &) \"abc\"\n"
       "(std::basic_string<char>) \"3x\"\n(int) 1\n(bool) true\ncancelled block skipped\n"},
      {"files, trees, a chain over three files, a histogram",
       "for (int f = 0; f < 3; ++f) {\n"
       "  TFile out(Form(\"part%d.root\", f), \"RECREATE\");\n"
       "  TTree* t = new TTree(\"T\", \"t\");\n"
       "  Int_t v = 0;\n"
       "  t->Branch(\"v\", &v, \"v/I\");\n"
       "  for (int i = 0; i < 5; ++i) { v = 10 * f + i; t->Fill(); }\n"
       "  t->Write();\n"
       "}\n"
       "TChain ch(\"T\");\n"
       "ch.Add(\"part0.root\"); ch.Add(\"part1.root\"); ch.Add(\"part2.root\");\n"
       "ch.GetEntries()\n"
       "Int_t val = 0; ch.SetBranchAddress(\"v\", &val);\n"
       "Long64_t sum = 0;\n"
       "for (Long64_t i = 0; i < ch.GetEntries(); ++i) { ch.GetEntry(i); sum += val; }\n"
       "sum\n"
       "ch.GetTreeNumber()\n"
       "TH1F hist(\"hist\", \"values\", 30, 0, 30);\n"
       "for (int i = 0; i < 15; ++i) hist.Fill(i % 5 + 0.5);\n"
       "hist.GetMean()\n"
       "hist.GetEntries()\n"
       "gSystem->WorkingDirectory() != nullptr\n"
       "gROOT->GetListOfFiles()->GetSize()\n"
       "gDirectory == gROOT\n"
       "TFile* opened = TFile::Open(\"part1.root\"); gFile == opened\n"
       "gROOT->ProcessLine(\"6 * 7\")\n"
       "gROOT->ProcessLine(\"#include <deque>\");\n"
       "std::deque<int> dq{1, 2}; dq.size()\n",
       "(Long64_t) 15\n(Long64_t) 180\n(Int_t) 2\n(Double_t) 2.5000000\n(Double_t) 15.000000\n(bool) true\n"
       "(Int_t) 1\n(bool) true\n(bool) true\n(int) 42\n(Long_t) 42\n(size_type) 2\n"},
  });
}

// A fault in one input never ends the session, and never runs again.
TEST(Prompt, MistakesAndCrashesReturnToThePrompt) {
  // A single session takes all the faults one after another, so each printf and value behind a
  // fault shows that the process survived it. There is no .q: the end of the script closes the
  // session.
  testing_rl::ScratchDir dir("prompt");
  PromptRun r = Prompt(dir,
                       "int good = 1;\n"
                       "foo bar;\n"
                       "good + 1\n"
                       "int good = 2;\n"
                       "good\n"
                       "undeclared_thing + 1\n"
                       "int nowhere(); nowhere()\n"
                       "int nowhere() { return 3; }\n"
                       "nowhere()\n"
                       "TH1F* none = nullptr;\n"
                       "none->Fill(1);\n"
                       "printf(\"after segv\\n\");\n"
                       "abort();\n"
                       "printf(\"after abort\\n\");\n"
                       "volatile int zero = 0; int ratio = 10 / zero;\n"
                       "printf(\"after fpe\\n\");\n"
                       "throw std::runtime_error(\"boom\");\n"
                       "printf(\"after throw\\n\");\n"
                       "int counter = 0;\n"
                       "void bump() { ++counter; none->Fill(2); }\n"
                       "bump();\n"
                       "counter\n"
                       "counter\n"
                       "int deep(int n) { volatile char pad[512]; pad[0] = 1; return deep(n + 1) + pad[0]; }\n"
                       "deep(0);\n"
                       "gROOT->ProcessLine(\"none->Fill(3);\")\n"
                       "printf(\"after nested crash\\n\");\n"
                       ".T\n"
                       ".L macro.C+\n"
                       ".x nothere.C(1)\n"
                       "good\n");
  // Failed inputs do not stop the script but are remembered in its exit status.
  EXPECT_EQ(r.status, 1) << "a script whose inputs failed ends with status 1";
  // The first (int) 2 is good + 1, and the following (int) 1 shows that the refused redefinition
  // left good unchanged. nowhere() fails while it is only declared and gives 3 once defined.
  // bump() raises counter before it crashes, so the two answers of 1 prove that its input ran once
  // and was not repeated by later lines. The ProcessLine call whose inner line crashes returns 0.
  ExpectInOrder(r.out, {"(int) 2\n", "(int) 1\n", "(int) 3\n", "after segv\n", "after abort\n", "after fpe\n",
                        "after throw\n", "(int) 1\n(int) 1\n", "(Long_t) 0\n", "after nested crash\n", "(int) 1\n"});
  // There are four segmentation violations: the call through the null histogram, bump(), the
  // endless recursion of deep(), which exhausts the stack, and the line nested in ProcessLine.
  // Repeated entries each need their own report, so one crash that goes unreported fails the test.
  ExpectInOrder(r.err, {"error: unknown type name 'foo'", "error: redefinition of 'good'",
                        "error: use of undeclared identifier 'undeclared_thing'", "Symbols not found",
                        " *** Break *** segmentation violation", " *** Break *** abort",
                        " *** Break *** floating point exception",
                        "Error in <TRint::HandleTermInput()>: std::runtime_error caught: boom",
                        " *** Break *** segmentation violation", " *** Break *** segmentation violation",
                        " *** Break *** segmentation violation", "Error in <TRint>: .T is not supported",
                        "Error in <TApplication::ExecuteFile>: macro macro.C not found",
                        "Error in <TApplication::ExecuteFile>: macro nothere.C not found"});
}

// The reader class of stripview.so, used as at ROOT's prompt.
TEST(Prompt, ReadersFromTheDefaultFile) {
  testing_rl::ScratchDir dir("prompt");
  // Six entries of 512 doubles, where element i of entry n is 1000 * n + i. A value thus tells
  // which entry was read: cmsData[3] after GetEntry(5) is 5003.
  WriteCMSFile(dir / kDefaultFile, 6);
  // Two readers are opened on the same file to show which one's array the tree fills. GetEntry
  // returns bytes, 512 * 8 = 4096. After p is created, reads through r land in p's array:
  // r.cmsData[511] keeps 3511 from Show(3), while r.GetEntry(1) puts 1000 into p->cmsData[0].
  // Deleting p leaves r.fChain null, and the later r.Loop() must cope with that.
  PromptRun r = Prompt(dir,
                       ".L stripview.so\n"
                       "CMS r;\n"
                       "r.fCurrent\n"
                       "r.GetEntry(5)\n"
                       "r.cmsData[3]\n"
                       "r.Show(3);\n"
                       "CMS* p = new CMS();\n"
                       "p->GetEntry(4)\n"
                       "p->LoadTree(2)\n"
                       "p->fCurrent\n"
                       "p->Loop();\n"
                       "p->cmsData[511]\n"
                       "r.cmsData[511]\n"
                       "r.Notify()\n"
                       "r.GetEntry(1); p->cmsData[0]\n"
                       "r.fChain\n"
                       "delete p;\n"
                       "r.fChain\n"
                       "r\n"
                       "TClass::GetClass(\"CMS\")->GetListOfMethods()->GetSize()\n"
                       ".class CMS\n"
                       "r.Loop();\n"
                       ".q\n"
                       "r.fCurrent\n");
  EXPECT_EQ(r.status, 0);
  // No diagnostic is allowed, not even for r.Loop() after its tree is gone.
  EXPECT_EQ(r.err, "");
  ExpectInOrder(r.out, {"(Int_t) -1\n", "(Int_t) 4096\n", "(Double_t) 5003.0000\n", "======> EVENT:3\n",
                        " cmsData         = 3000, ", "3019\n", "(Int_t) 4096\n", "(Long64_t) 2\n", "(Int_t) 0\n",
                        "(Double_t) 5511.0000\n",
                        "(Double_t) 3511.0000\n",  // r's array: the tree now reads into p's
                        "(Bool_t) true\n", "(Double_t) 1000.0000\n", "(TTree *) 0x", "(TTree *) nullptr\n",
                        "(CMS &) @0x", "(Int_t) 11\n", "class CMS", "FILE: scripts/CMS.h LINE: 19",
                        "virtual void CMS::Loop()"});
  // Show(3) prints elements 0 to 19 of entry 3, which are 3000 to 3019, so 3020 would be the
  // twenty-first value.
  EXPECT_EQ(r.out.find("3020"), std::string::npos) << "Show printed more than 20 values";
  EXPECT_EQ(r.out.find("root ["), std::string::npos) << "prompt shown although stdin is not a terminal";
  // The session legitimately prints (Int_t) -1 near its start, so this search begins behind the
  // class listing, which is close to the end of the output.
  EXPECT_EQ(r.out.find("(Int_t) -1", r.out.find("virtual void CMS::Loop()")), std::string::npos)
      << "lines after .q were run";
}

// Loads the reader library through gSystem instead of .L, then runs the reader over a chain and
// through a derived class.
TEST(Prompt, LibraryLoadedThroughGSystemAndAChainOfReaders) {
  testing_rl::ScratchDir dir("prompt");
  // Files of 2, 3 and 4 entries, whose values start at 0, 100000 and 200000, so a value also tells
  // which file it came from.
  for (int f = 0; f < 3; ++f) WriteCMSFile(dir / ("run" + std::to_string(f) + ".root"), 2 + f, 100000.0 * f);
  // Only run0.root to run2.root exist here, so the default reader finds no file: its fChain is
  // null and LoadTree returns -5. The derived class overrides Notify(), which is how the test
  // counts the changes of tree.
  PromptRun r = Prompt(dir,
                       "gSystem->Load(\"stripview\")\n"
                       "CMS unbound;\n"
                       "unbound.fChain\n"
                       "unbound.LoadTree(1)\n"
                       "TChain* chain = new TChain(\"Sarn/CMS\");\n"
                       "for (int f = 0; f < 3; ++f) chain->Add(Form(\"run%d.root\", f));\n"
                       "CMS c(chain);\n"
                       "c.Loop();\n"
                       "c.fCurrent\n"
                       "c.cmsData[7]\n"
                       "class Counting : public CMS {\n"
                       " public:\n"
                       "  using CMS::CMS;\n"
                       "  int changes = 0;\n"
                       "  Bool_t Notify() override { ++changes; return kTRUE; }\n"
                       "};\n"
                       "Counting counted(chain);\n"
                       "counted.Loop();\n"
                       "counted.changes\n"
                       ".q\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // After Loop() the reader stands at the last entry of the last file: tree number 2, and element
  // 7 of entry 3 is 200000 + 3000 + 7 = 203007. Notify() ran three times, once for each file of
  // the chain.
  ExpectInOrder(r.out, {"(int) 0\n", "(TTree *) nullptr\n", "(Long64_t) -5\n", "(Int_t) 2\n",
                        "(Double_t) 203007.00\n",
                        "(int) 3\n"});
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;  // TFile's own diagnostic
}

// rootlite -l -b -q file.root macro.C(args), .x, .L, .U, the other commands,
// and files written at the prompt are complete after .q.
TEST(Prompt, CommandLineMacrosAndCommands) {
  testing_rl::ScratchDir dir("prompt");
  WriteCMSFile(dir / "data.root", 2);
  // The macro reaches the file named on the command line through the global _file0, so it works
  // only if that file was attached before the macro ran.
  testing_rl::WriteFile(dir / "add.C",
                        "int add(int a, int b) {\n"
                        "  printf(\"%s has %d keys\\n\", _file0->GetName(), _file0->GetListOfKeys()->GetSize());\n"
                        "  return a + b;\n"
                        "}\n");
  testing_rl::WriteFile(dir / "twice.C", "double twice(double x) { return 2 * x; }\n");
  // The script is empty, so all the output comes from the command line. The inner quotes keep the
  // shell from splitting add.C(2, 3) at the blank and from reading its parentheses.
  PromptRun args = Prompt(dir, "", "-l -b -q data.root 'add.C(2, 3)'");
  EXPECT_EQ(args.status, 0) << args.err;
  ExpectInOrder(args.out, {"Attaching file data.root as _file0...\n", "(TFile *) 0x", "data.root has 1 keys\n",
                           "(int) 5\n"});

  // The failed file is still announced and printed as a null pointer; the exit status carries the
  // failure.
  PromptRun missing = Prompt(dir, "", "-l -b -q nothere.root");
  EXPECT_EQ(missing.status, 1) << "a ROOT file that cannot be opened is a failure";
  ExpectInOrder(missing.out, {"Attaching file nothere.root as _file0...\n", "(TFile *) nullptr\n"});

  // Running a macro with .x leaves its function defined, so twice(5) works without another load.
  // The file written here is never closed by the script; only .q ends its use.
  PromptRun cmds = Prompt(dir,
                          ".x twice.C(1.5)\n"
                          ".x twice.C(4)\n"
                          "twice(5)\n"
                          ".pwd\n"
                          ".! echo from the shell\n"
                          ".help\n"
                          "TFile* w = new TFile(\"written.root\", \"RECREATE\");\n"
                          "TH1F* hw = new TH1F(\"hw\", \"written\", 4, 0, 4); hw->Fill(1); hw->Write();\n"
                          ".ls\n"
                          ".q\n");
  EXPECT_EQ(cmds.status, 0) << cmds.err;
  EXPECT_EQ(cmds.err, "");
  // The doubled arguments 1.5, 4 and 5 give 3, 8 and 10. The listing shows the histogram both as
  // part of the open file and as key hw;1, its first cycle.
  ExpectInOrder(cmds.out, {"(double) 3.0000000\n", "(double) 8.0000000\n", "(double) 10.000000\n", "Rint:/\n", "from the shell\n", ".x macro.C[+](args)",
                           "TFile*\t\twritten.root", "KEY: TH1F\thw;1\twritten"});
  std::string listing;
  // A separate program reads the file after the session has ended, so the histogram must really be
  // on disk and not just in the memory of the prompt.
  EXPECT_EQ(testing_rl::RunCommand("'" ROOTLITE_ROOTLS "' '" + dir / "written.root" + "'", &listing), 0);
  EXPECT_NE(listing.find("hw"), std::string::npos) << listing;

  // Empty args replace the default -l. Position 0 means that the banner is the very first output.
  PromptRun banner = Prompt(dir, ".q\n", "");
  EXPECT_EQ(banner.out.find("rootlite"), 0u) << "banner expected without -l";
  // Loads, unloads and loads the same macro again, then unloads it for good. The first call must
  // work and the second must not; unloading a macro that was never loaded is an error of its own.
  PromptRun unloaded =
      Prompt(dir, ".L twice.C\n.U twice.C\n.L twice.C\ntwice(1)\nint other = 1;\n.U twice.C\ntwice(2)\n"
                  ".U nothing.C\nother\n");
  EXPECT_EQ(unloaded.status, 1);
  // a macro unloads whatever came after it
  ExpectInOrder(unloaded.err, {"use of undeclared identifier 'twice'", "nothing.C was not loaded"});
  // The answer of other, which is declared after the macro was loaded and is asked for after .U
  // twice.C: it still holds 1.
  EXPECT_NE(unloaded.out.find("(int) 1\n"), std::string::npos) << unloaded.out;
  // The answer of twice(1), which shows that a macro can be loaded again after .U.
  EXPECT_NE(unloaded.out.find("(double) 2.0000000"), std::string::npos) << unloaded.out;
}

// Valid C++ and typos that once ended or wedged a session: each row is
// answered (a value, or clang's diagnostic), and the inputs after it work.
TEST(Prompt, NoInputEndsOrWedgesTheSession) {
  // One session of the table. An empty err demands status 0 and a silent standard error; otherwise
  // err must occur somewhere in standard error and the status must be 1.
  struct Row {
    const char* name;
    std::string script;
    std::vector<std::string> out;  // in this order
    std::string err;               // "" when the row is valid C++
  };
  // Appended to each script. The sum proves that the session still answers after the row's inputs,
  // and the printf behind .q must never run.
  const std::string kTail = "1+1\n.q\nprintf(\"after .q\\n\");\n";
  // Many rows repeat a name in a correct input after a failed one, for example the map m or the
  // function f. That works only if the failed input left no declaration behind. Expected values
  // such as ") 2\n" leave out the type, so the name under which the library returns a count or
  // size does not matter. In the loop row the elements 3 + 1 + 2 are added twice, which gives 12.
  std::vector<Row> rows = {
      {"a lambda in a call of std::sort",
       "std::vector<int> v{3, 1, 2};\nstd::sort(v.begin(), v.end(), [](int a, int b){ return a > b; });\n"
       "v[0]\nv[2]\n",
       {"(value_type) 3\n", "(value_type) 1\n"}, ""},
      {"a lambda in std::for_each",
       "std::vector<int> v{3, 1, 2};\nstd::for_each(v.begin(), v.end(), [](int a){ printf(\"%d\\n\", a); });\n",
       {"3\n1\n2\n"}, ""},
      {"std::count_if as the printed value",
       "std::vector<int> v{3, 1, 2};\nstd::count_if(v.begin(), v.end(), [](int a){ return a > 1; })\n",
       {") 2\n"}, ""},
      {"lambdas in declarations and in a loop",
       "std::vector<int> v{3, 1, 2};\nauto n = std::count_if(v.begin(), v.end(), [](int a){ return a > 1; }); n\n"
       "int total = 0;\nfor (int k = 0; k < 2; ++k) std::for_each(v.begin(), v.end(), [](int a){ total += a; });\n"
       "total\n",
       {") 2\n", "(int) 12\n"}, ""},
      {"a compile error in an input that holds a top-level lambda",
       "int q = [](){ return undeclared; }();\nint q = [](){ return 4; }(); q\n", {"(int) 4\n"},
       "use of undeclared identifier 'undeclared'"},
      {"struct P defined twice", "struct P { int a; };\nstruct P { int a; };\nP p{5}; p.a\n", {"(int) 5\n"},
       "redefinition of 'P'"},
      {"a header without include guards included twice",
       "#include \"unguarded.h\"\n#include \"unguarded.h\"\nUnguarded u{6}; u.a\n", {"(int) 6\n"},
       "redefinition of 'Unguarded'"},
      {"a typo in the first input that uses std::map<int, TH1F*>",
       "std::map<int, TH1F*> m; m[1] = nullptr; m.size() + undeclared\n"
       "std::map<int, TH1F*> m; m[1] = nullptr; m[2] = nullptr; m.size()\n",
       {") 2\n"}, "use of undeclared identifier 'undeclared'"},
      {"a typo in the first input with a vector initializer list",
       "std::vector<int> w = {1, 2, 3}; w.size() + undeclared\nstd::vector<int> w = {1, 2, 3, 4}; w.size()\n",
       {") 4\n"}, "use of undeclared identifier 'undeclared'"},
      {"unnamed declarations and using-directives in failed inputs",
       "enum { kA, kB }; undeclared;\nnamespace { int hidden = 1; } undeclared;\n"
       "struct { int a; } anon; undeclared;\nusing namespace std; undeclared;\n"
       "auto f = [](int a) { return a * 2; }; undeclared;\nauto f = [](int a) { return a * 3; }; f(2)\n",
       {"(int) 6\n"}, "use of undeclared identifier 'undeclared'"},
      {"a failed template instantiation",
       "template <class T> T twice(T x) { return x.bad(); }\ntwice(3)\ntemplate <class T> T thrice(T x) { return 3 * x; }\n"
       "thrice(3)\n",
       {"(int) 9\n"}, "member reference base type 'int' is not a structure or union"},
      {"a function declared, called, then defined",
       "void g(); g();\n1+1\ng();\nvoid g() { printf(\"g ran\\n\"); }\ng();\n", {"(int) 2\n", "g ran\n"},
       "You are probably missing the definition of g()"},
      {"a fault in code that holds a lambda",
       "TH1F* none = nullptr;\nauto crash = [](TH1F* h) { h->Fill(1); };\ncrash(none);\n", {}, "segmentation violation"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing_rl::ScratchDir dir("prompt");
    // Written for each row, though only the one that includes it twice needs it. The second
    // inclusion has to fail without spoiling the struct of the first.
    testing_rl::WriteFile(dir / "unguarded.h", "struct Unguarded { int a; };\n");
    PromptRun r = Prompt(dir, row.script + kTail);
    // a failed input makes a script's status 1; the session itself goes on to .q
    EXPECT_EQ(r.status, row.err.empty() ? 0 : 1) << r.err;
    std::vector<std::string> out = row.out;
    // The answer to 1+1 from kTail, required behind all of the row's own output.
    out.push_back("(int) 2\n");
    ExpectInOrder(r.out, out);
    EXPECT_EQ(r.out.find("after .q"), std::string::npos) << r.out;
    // Valid rows may not even cause a warning. For the others a substring is enough, as the
    // compiler adds positions and notes around its message.
    if (row.err.empty()) EXPECT_EQ(r.err, "");
    else EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    // These two messages are ruled out for failing rows as well: an expected diagnostic does not
    // excuse a fault reported from the interpreter's own machinery.
    EXPECT_EQ(r.err.find("interpreter itself"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Failed to materialize"), std::string::npos) << r.err;
  }
}

// An identifier C++ does not know names an object of gROOT or gDirectory (keys
// of the current file included), used with its class as type, as in ROOT.
TEST(Prompt, ObjectsByName) {
  testing_rl::ScratchDir dir("prompt");
  // A first process writes the objects and ends. The second session then has no C++ variable
  // called Clusters or hWidthNoise, so those names can only be resolved through the keys of the
  // opened file.
  PromptRun write = Prompt(dir,
                           "TFile out(\"objs.root\", \"RECREATE\");\n"
                           "TH1F* hw = new TH1F(\"hWidthNoise\", \"noise\", 10, 0, 10); hw->Fill(3); hw->Fill(4);\n"
                           "TTree* tr = new TTree(\"Clusters\", \"c\"); int x = 1; tr->Branch(\"x\", &x, \"x/I\");\n"
                           "for (int i = 0; i < 3; ++i) tr->Fill();\n"
                           "out.Write(); out.Close();\n.q\n");
  // The second session is pointless without objs.root, so a failure stops the test here.
  ASSERT_EQ(write.status, 0) << write.err;
  // The names are used as pointers without any declaration. The comparisons with FindObject check
  // that a name stands for the same object in memory as the lookup returns, not for a second copy
  // read from the file.
  PromptRun r = Prompt(dir,
                       "TFile* f = TFile::Open(\"objs.root\");\n"
                       "Clusters->GetEntries()\n"
                       "hWidthNoise->GetEntries()\n"
                       "hWidthNoise->GetMean()\n"
                       "gROOT->FindObject(\"hWidthNoise\") == hWidthNoise\n"
                       "gDirectory->FindObject(\"hWidthNoise\") == hWidthNoise\n"
                       "TNamed* mine = new TNamed(\"mine\", \"in memory\");\n"
                       "gROOT->cd(); TNamed* other = new TNamed(\"other\", \"in gROOT\"); f->cd();\n"
                       "other->GetTitle()\n"
                       "not_an_object + 1\n"
                       "1+1\n.q\n");
  // The unknown not_an_object is the one input that fails, and it alone makes the status 1.
  EXPECT_EQ(r.status, 1) << r.err;
  // Three tree entries, then two histogram entries at 3 and 4 with mean 3.5. GetEntries() differs
  // in type between a tree (Long64_t) and a histogram (Double_t).
  ExpectInOrder(r.out, {"(Long64_t) 3\n", "(Double_t) 2.0000000\n", "(Double_t) 3.5000000\n", "(bool) true\n",
                        "(bool) true\n", "(const char *) \"in gROOT\"\n", "(int) 2\n"});
  EXPECT_NE(r.err.find("use of undeclared identifier 'not_an_object'"), std::string::npos) << r.err;
  // Since Clusters is no C++ name, the compiler could complain about it before the lookup steps
  // in; such a complaint must not reach the user.
  EXPECT_EQ(r.err.find("'Clusters'"), std::string::npos) << "an object found by name was reported:\n" << r.err;
}

// `delete gROOT` and `delete gDirectory` are refused and the session goes on, its objects
// intact; what it printed reaches standard output.
TEST(Prompt, DeletingGRootOrGDirectoryIsRefused) {
  testing_rl::ScratchDir dir("prompt");
  // No file is open, so gDirectory is gROOT itself, named Rint, and both deletes aim at the same
  // object. The histogram is queried afterwards because it would not survive a deletion of the
  // directory's contents unharmed.
  PromptRun r = Prompt(dir,
                       "TH1F h(\"h\", \"h\", 10, 0, 1); h.Fill(0.5);\nprintf(\"before\\n\");\ndelete gROOT;\n"
                       "printf(\"after gROOT\\n\");\ndelete gDirectory;\nh.GetEntries()\ngDirectory->GetName()\n"
                       "printf(\"end\\n\");\n");
  // Whether a refused delete counts as a failed input is left open; a status outside 0 and 1, as
  // after a crash, is not accepted.
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
  ExpectInOrder(r.out, {"before\n", "after gROOT\n", "(Double_t) 1.0000000\n", "\"Rint\"\n", "end\n"});
  // Counts the refusals, restarting one character behind each match. Both deletes give the same
  // message, so finding it once would not show that the second was refused too.
  size_t refused = 0;
  for (size_t at = r.err.find("gROOT cannot be deleted"); at != std::string::npos;
       at = r.err.find("gROOT cannot be deleted", at + 1))
    ++refused;
  EXPECT_EQ(refused, 2u) << r.err;
  // The refusal must happen in an orderly way, not by running into a signal that the prompt then
  // catches.
  EXPECT_EQ(r.err.find("Break"), std::string::npos) << r.err;
}

// Macros as ROOT's .L and .x: a file edited on disk runs its new code, ACLiC
// builds a library (reused while the source is unchanged), and a function
// defined twice keeps its first definition.
TEST(Prompt, MacrosReloadedAndCompiled) {
  testing_rl::ScratchDir dir("prompt");
  // Both files define ana() but print and return different things. The script copies the second
  // over the first, so the output tells which source was run.
  testing_rl::WriteFile(dir / "ana.C", "int ana() { printf(\"version 1\\n\"); return 1; }\n");
  testing_rl::WriteFile(dir / "ana2.C", "int ana() { printf(\"version two\\n\"); return 2; }\n");
  // The macro tells how it was run: built(n) returns n when interpreted and 1000 + n when
  // compiled, since __ACLIC__ is defined only then. Its R__LOAD_LIBRARY line is also the only
  // thing in this session that loads stripview, which the later lookup of class CMS relies on.
  testing_rl::WriteFile(dir / "built.C",
                        "R__LOAD_LIBRARY(stripview)\n"
                        "#include \"TH1F.h\"\n"
                        "int built(int n) {\n"
                        "  TH1F h(\"hb\", \"\", 4, 0, 4);\n"
                        "  for (int i = 0; i < n; ++i) h.Fill(i % 4);\n"
                        "#ifdef __ACLIC__\n"
                        "  return 1000 + int(h.GetEntries());\n"
                        "#else\n"
                        "  return int(h.GetEntries());\n"
                        "#endif\n"
                        "}\n");
  // The int declared between the two runs of ana.C checks that reloading works with other inputs
  // in between. The plain .x of built.C comes before the compiled one, so the compiled function
  // has to take the place of the interpreted one.
  PromptRun r = Prompt(dir,
                       ".x ana.C\n"
                       "int after = 5;\n"
                       ".! cp ana2.C ana.C\n"
                       ".x ana.C\n"
                       "ana()\n"
                       ".x built.C(3)\n"
                       ".x built.C+(5)\n"
                       ".L built.C+\n"
                       "built(6)\n"
                       "TClass::GetClass(\"CMS\") != nullptr\n"
                       ".U ana.C\n"
                       "gROOT->LoadMacro(\"ana.C\")\n"
                       "gROOT->Macro(\"ana.C\")\n"
                       "std::string(gROOT->GetVersion())\n"
                       "gSystem->Getenv(\"HOME\") != nullptr\n"
                       "gSystem->Exec(\"echo from Exec\")\n"
                       "int f() { return 1; }\n"
                       "int f() { return 2; }\n"
                       "f()\n"
                       ".q\n");
  // Exactly one input is wrong, and it comes last but for the call of f(), so the steps before it
  // are meant to pass.
  EXPECT_EQ(r.status, 1) << r.err;  // the redefinition of f
  // The results 3, 1005 and 1006 trace built.C from interpreted to compiled to the reused library.
  // Macro() prints (int) 2 for the macro and then (Long_t) 2 for its own return value. The final
  // (int) 1 is f() with its first definition.
  ExpectInOrder(r.out, {"version 1\n(int) 1\n", "version two\n(int) 2\n", "version two\n(int) 2\n", "(int) 3\n",
                        "Info in <TUnixSystem::ACLiC>: creating shared library", "(int) 1005\n", "(int) 1006\n",
                        "(bool) true\n", "(Int_t) 0\n", "version two\n(int) 2\n(Long_t) 2\n",
                        "(std::string) \"5.34/36\"\n", "(bool) true\n", "from Exec\n(Int_t) 0\n", "(int) 1\n"});
  // The build message may appear once only: the later .L built.C+ finds the source unchanged and
  // must take the library that .x built.C+(5) made.
  size_t first = r.out.find("creating shared library");
  EXPECT_EQ(r.out.find("creating shared library", first + 1), std::string::npos) << "the library was built twice";
  EXPECT_NE(r.err.find("redefinition of 'f'"), std::string::npos) << r.err;
}

// .class lists any class the interpreter knows, not only those of loaded
// dictionaries; .class alone lists every class of rootlite's headers.
TEST(Prompt, ClassListingsForEveryClass) {
  testing_rl::ScratchDir dir("prompt");
  // Covers a base class, a class with a long constructor, a struct typed at the prompt, the bare
  // listing and an unknown name. The closing 1+1 shows that the unknown name did no lasting harm.
  PromptRun r = Prompt(dir,
                       ".class TNamed\n"
                       ".class TH1F\n"
                       "struct Mine { int a; double b; int Get() const { return a; } };\n"
                       ".class Mine\n"
                       ".class\n"
                       ".class NoSuchClass\n"
                       "1+1\n.q\n");
  EXPECT_EQ(r.status, 1) << r.err;
  // Sizes and offsets are real memory layout. In Mine the int sits at 0x0 and the double, aligned
  // to 8 bytes, at 0x8, which makes 16 bytes in all. The 80 bytes of TNamed change if its data
  // members or those of its base change, and this text must then follow.
  ExpectInOrder(r.out, {"class TNamed\nSIZE: 80 FILE: TNamed.h", "List of base classes", "public:    TObject\n",
                        "List of member variables", "protected: std::string fName\n",
                        "List of member functions", "virtual const char * TNamed::GetName() const\n",
                        "class TH1F\n", "TH1F::TH1F(const char * name, const char * title, Int_t nbins, Double_t xlow, "
                        "Double_t xup)\n",
                        "class Mine\nSIZE: 16 ", "0x0        public:    int a\n", "0x8        public:    double b\n",
                        "int Mine::Get() const\n", "Classes of the rootlite headers\n", "TH1F\n", "TTree\n",
                        "(int) 2\n"});
  // The unknown class is reported on standard error, and it is what makes the status 1.
  EXPECT_NE(r.err.find("class NoSuchClass is not known"), std::string::npos) << r.err;
}

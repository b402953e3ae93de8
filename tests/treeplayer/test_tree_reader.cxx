// TTreeReader, TTreeReaderValue and TTreeReaderArray against the values the tree
// was written with, over a tree and a chain; ROOT's type check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TChain.h"
#include "TFile.h"
#include "TTree.h"
#include "TTreeReader.h"
#include "TTreeReaderArray.h"
#include "TTreeReaderValue.h"
#include "Testing.h"

namespace {

// Entry k: x = 0.5 k, f = k (float), n = k % 4, a[n] = 10 k + j, fix[3] = k + j, v = k % 3 values -k.
void Write(const std::string& path, int from, int to) {
  TFile file(path.c_str(), "recreate");
  // Created while the file is the current directory, so the tree attaches to it and is deleted
  // with it; that is why the plain new has no matching delete.
  auto* t = new TTree("T", "reader");
  double x;
  float f;
  int n;
  float a[4];
  int fix[3];
  // Starts null: Branch() is given the pointer's address and allocates the vector, so v may only
  // be dereferenced after the branch has been made.
  std::vector<double>* v = nullptr;
  t->Branch("x", &x, "x/D");
  t->Branch("f", &f, "f/F");
  t->Branch("n", &n, "n/I");
  // The length is read from branch n at each Fill(), so n has to be booked first and set before
  // filling.
  t->Branch("a", a, "a[n]/F");
  t->Branch("fix", fix, "fix[3]/I");
  t->Branch("v", &v);
  for (int k = from; k < to; ++k) {
    x = 0.5 * k;
    f = static_cast<float>(k);
    // At most 3, which keeps the loop below inside a[4]; every fourth entry has an empty array.
    n = k % 4;
    for (int j = 0; j < n; ++j) a[j] = static_cast<float>(10 * k + j);
    for (int j = 0; j < 3; ++j) fix[j] = k + j;
    // Entry 5 stores {-5, -5}, while entry 3 stores an empty vector.
    v->assign(k % 3, -k);
    t->Fill();
  }
  t->Write();
}

// Checks the entry already loaded in the reader, so the caller must have moved to entry k first. v
// and va read the same branch, once as a whole vector and once element by element. A failed ASSERT
// leaves only this function, and the caller's loop goes on.
void ExpectEntry(int k, TTreeReaderValue<double>& x, TTreeReaderValue<float>& f, TTreeReaderArray<float>& a,
                 TTreeReaderArray<int>& fix, TTreeReaderValue<std::vector<double>>& v, TTreeReaderArray<double>& va) {
  SCOPED_TRACE(k);
  EXPECT_EQ(*x, 0.5 * k);
  EXPECT_EQ(*f, static_cast<float>(k));
  // Fatal on mismatch, because the loop below indexes a up to this size.
  ASSERT_EQ(a.GetSize(), static_cast<size_t>(k % 4));
  for (int j = 0; j < k % 4; ++j) EXPECT_EQ(a[j], 10 * k + j);
  ASSERT_EQ(fix.GetSize(), 3u);
  int sum = 0;
  for (int e : fix) sum += e;
  // k + (k+1) + (k+2) = 3k + 3, so entry 17 gives 54.
  EXPECT_EQ(sum, 3 * k + 3);
  EXPECT_EQ(v->size(), static_cast<size_t>(k % 3));
  ASSERT_EQ(va.GetSize(), static_cast<size_t>(k % 3));
  for (double e : va) EXPECT_EQ(e, -k);
}

TEST(TreeReader, ValuesAndArraysOverTreeAndChain) {
  testing_rl::ScratchDir dir("tree_reader");
  // The two parts split the same 50 entries at 30, so the chain must yield the same sequence as
  // the single file.
  Write(dir / "all.root", 0, 50);
  Write(dir / "p1.root", 0, 30);
  Write(dir / "p2.root", 30, 50);
  {
    TFile file((dir / "all.root").c_str());
    TTreeReader reader("T", &file);
    TTreeReaderValue<double> x(reader, "x");
    TTreeReaderValue<float> f(reader, "f");
    TTreeReaderArray<float> a(reader, "a");
    TTreeReaderArray<int> fix(reader, "fix");
    TTreeReaderValue<std::vector<double>> v(reader, "v");
    TTreeReaderArray<double> va(reader, "v");
    EXPECT_EQ(reader.GetEntries(), 50);
    int k = 0;
    while (reader.Next()) {
      EXPECT_EQ(reader.GetCurrentEntry(), k);
      ExpectEntry(k, x, f, a, fix, v, va);
      ++k;
    }
    EXPECT_EQ(k, 50);
    EXPECT_EQ(reader.GetEntryStatus(), TTreeReader::kEntryBeyondEnd);
    // random access and a range
    EXPECT_EQ(reader.SetEntry(17), TTreeReader::kEntryValid);
    // Works even though the loop above ran past the end. Here x is 8.5, a is {170} and v is {-17,
    // -17}.
    ExpectEntry(17, x, f, a, fix, v, va);
    // The end of the range is exclusive: 43 itself is not visited.
    EXPECT_EQ(reader.SetEntriesRange(40, 43), TTreeReader::kNoError);
    std::vector<Long64_t> seen;
    while (reader.Next()) seen.push_back(reader.GetCurrentEntry());
    EXPECT_EQ(seen, (std::vector<Long64_t>{40, 41, 42}));
    // Restart keeps the range, so the next entry is 40 and not 0.
    reader.Restart();
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.GetCurrentEntry(), 40);
    // The tree has 50 entries, so a range starting at 60 is refused.
    EXPECT_EQ(reader.SetEntriesRange(60, 70), TTreeReader::kWrongEntryRange);
  }
  TChain ch("T");
  ch.Add((dir / "p1.root").c_str());
  ch.Add((dir / "p2.root").c_str());
  TTreeReader reader(&ch);
  EXPECT_TRUE(reader.IsChain());
  TTreeReaderValue<double> x(reader, "x");
  TTreeReaderValue<float> f(reader, "f");
  TTreeReaderArray<float> a(reader, "a");
  TTreeReaderArray<int> fix(reader, "fix");
  TTreeReaderValue<std::vector<double>> v(reader, "v");
  TTreeReaderArray<double> va(reader, "v");
  // Runs on across the file boundary: k = 30 must match the first entry of p2.root.
  int k = 0;
  while (reader.Next()) ExpectEntry(k++, x, f, a, fix, v, va);
  EXPECT_EQ(k, 50);
}

TEST(TreeReader, WrongTypesAreErrorsNamingBoth) {
  testing_rl::ScratchDir dir("tree_reader");
  Write(dir / "all.root", 0, 5);
  TFile file((dir / "all.root").c_str());
  struct C {
    // Attaches one mismatched reader to the given TTreeReader. Each lambda holds it in a static
    // pointer so that it is still registered when Next() runs after the lambda has returned.
    std::function<void(TTreeReader&)> make;
    // Looked up as a substring, so surrounding text in the diagnostic does not matter.
    const char* message;
  } cases[] = {
      {[](TTreeReader& r) { static std::unique_ptr<TTreeReaderValue<double>> p; p = std::make_unique<TTreeReaderValue<double>>(r, "f"); },
       "The branch f contains data of type float. It cannot be accessed by a TTreeReaderValue<double>"},
      {[](TTreeReader& r) { static std::unique_ptr<TTreeReaderValue<int>> p; p = std::make_unique<TTreeReaderValue<int>>(r, "x"); },
       "The branch x contains data of type double. It cannot be accessed by a TTreeReaderValue<int>"},
      {[](TTreeReader& r) { static std::unique_ptr<TTreeReaderValue<float>> p; p = std::make_unique<TTreeReaderValue<float>>(r, "a"); },
       "The branch a contains data of type float[]. It cannot be accessed by a TTreeReaderValue<float>"},
      {[](TTreeReader& r) { static std::unique_ptr<TTreeReaderArray<double>> p; p = std::make_unique<TTreeReaderArray<double>>(r, "a"); },
       "The branch a contains data of type float[]. It cannot be accessed by a TTreeReaderArray<double>"},
      {[](TTreeReader& r) { static std::unique_ptr<TTreeReaderValue<std::vector<float>>> p; p = std::make_unique<TTreeReaderValue<std::vector<float>>>(r, "v"); },
       "The branch v contains data of type vector<double>. It cannot be accessed by a TTreeReaderValue<vector<float>>"},
      {[](TTreeReader& r) { static std::unique_ptr<TTreeReaderValue<double>> p; p = std::make_unique<TTreeReaderValue<double>>(r, "nosuch"); },
       "The tree does not have a branch called nosuch"},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.message);
    TTreeReader reader("T", &file);
    // A valid reader beside the bad one: a single mismatch must be enough to make Next() fail.
    TTreeReaderValue<double> good(reader, "x");
    c.make(reader);
    // Capturing starts after both readers are constructed, so the one expected message has to be
    // raised from Next() onwards.
    testing_rl::CaptureDiagnostics d;
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.GetEntryStatus(), TTreeReader::kEntryBadReader);
    // Fatal, since the next check reads element 0.
    ASSERT_EQ(d.messages().size(), 1u) << d.joined();
    EXPECT_NE(d.messages()[0].find(c.message), std::string::npos) << d.joined();
  }
}

}  // namespace

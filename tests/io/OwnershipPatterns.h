// Who deletes what: everyday patterns of ROOT programs, each kept as C++ code that
// runs both compiled (test_ownership, also under ASan, whose leak check proves that
// what should be deleted is) and typed at the prompt (test_prompt_ownership, where
// the objects of the session are globals alive until .q).
//
// The code writes files in the working directory and states what it expects with
// CHECK(condition). `watch.Deleted(p)` tells whether the object at p was deleted
// (gROOT tells its cleanups about every histogram, tree and directory it forgets).
#ifndef ROOTLITE_TESTS_OWNERSHIPPATTERNS_H
#define ROOTLITE_TESTS_OWNERSHIPPATTERNS_H

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TFile.h"
#include "TH1F.h"
#include "TList.h"
#include "TNamed.h"
#include "TObjArray.h"
#include "TROOT.h"
#include "TTree.h"

#ifndef CHECK
#error "define CHECK(condition) before including OwnershipPatterns.h"
#endif

namespace ownership {

struct Pattern {
  const char* name;
  const char* code;  // as typed at the prompt
  std::function<void()> run;
  // the keys each file must hold afterwards ("h;1", "sub/h;1"), file by file
  std::vector<std::pair<std::string, std::vector<std::string>>> files;
};

// The watch, declared before the patterns (compiled) or typed first (prompt).
#define OWNERSHIP_WATCH                                                                      \
  struct OwnershipWatch : public TObject {                                                   \
    std::vector<const void*> gone;                                                           \
    void RecursiveRemove(TObject* o) override { gone.push_back(o); }                         \
    bool Deleted(const void* p) const { return std::find(gone.begin(), gone.end(), p) != gone.end(); } \
  }
#define OWNERSHIP_STR2(...) #__VA_ARGS__
#define OWNERSHIP_STR(...) OWNERSHIP_STR2(__VA_ARGS__)
OWNERSHIP_WATCH;
// Registered in gROOT's cleanups by the compiled test.
inline OwnershipWatch watch;

#define OWNERSHIP_PATTERN(name, files, ...) \
  Pattern { name, #__VA_ARGS__, [] { __VA_ARGS__ }, files }

using Keys = std::vector<std::pair<std::string, std::vector<std::string>>>;

inline std::vector<Pattern> Patterns() {
  return {
      OWNERSHIP_PATTERN(
          "stack histogram, file closed while it lives", (Keys{{"o.root", {"h;1"}}}),
          TFile f("o.root", "RECREATE"); TH1F h("h", "h", 10, 0, 1); h.Fill(0.5); h.Write(); f.Close();
          CHECK(h.GetDirectory() == nullptr); h.Fill(0.7); CHECK(h.GetEntries() == 2);),
      OWNERSHIP_PATTERN(
          "stack histogram, gone before its file closes", (Keys{{"o.root", {"h;1"}}}),
          TFile f("o.root", "RECREATE"); {
            TH1F h("h", "h", 10, 0, 1);
            h.Fill(0.5);
            h.Write();
          } CHECK(f.GetList()->GetSize() == 0);
          f.Close();),
      OWNERSHIP_PATTERN(
          "heap histogram deleted by Close", (Keys{{"o.root", {"h;1"}}}),
          TFile f("o.root", "RECREATE"); TH1F* h = new TH1F("h", "h", 10, 0, 1); h->Fill(0.5); h->Write();
          f.Close(); CHECK(watch.Deleted(h));),
      OWNERSHIP_PATTERN(
          "heap histogram and tree deleted with their file", (Keys{{"o.root", {"h;1", "t;1"}}}),
          TFile* f = TFile::Open("o.root", "RECREATE"); TH1F* h = new TH1F("h", "h", 10, 0, 1);
          TTree* t = new TTree("t", "t"); Int_t x = 0; t->Branch("x", &x); for (x = 0; x < 5; ++x) t->Fill();
          f->Write(); delete f; CHECK(watch.Deleted(h)); CHECK(watch.Deleted(t));),
      OWNERSHIP_PATTERN(
          "stack tree, file closed while it lives", (Keys{{"o.root", {"t;1"}}}),
          TFile f("o.root", "RECREATE"); TTree t("t", "t"); Int_t x = 0; t.Branch("x", &x);
          for (x = 0; x < 1000; ++x) t.Fill(); t.Write(); f.Close(); CHECK(t.GetDirectory() == nullptr);
          CHECK(t.GetEntries() == 1000);),
      OWNERSHIP_PATTERN(
          "stack tree, gone before its file closes", (Keys{{"o.root", {"t;1"}}}),
          TFile f("o.root", "RECREATE"); {
            TTree t("t", "t");
            Int_t x = 0;
            t.Branch("x", &x);
            for (x = 0; x < 1000; ++x) t.Fill();
            t.Write();
          } CHECK(f.GetList()->GetSize() == 0);
          f.Close();),
      OWNERSHIP_PATTERN(
          "subdirectory: heap objects deleted, stack ones released", (Keys{{"o.root", {"sub;1", "top;1", "sub/h;1", "sub/g;1"}}}),
          TFile f("o.root", "RECREATE"); TDirectory* sub = f.mkdir("sub"); sub->cd();
          TH1F h("h", "h", 10, 0, 1); TH1F* g = new TH1F("g", "g", 10, 0, 1); f.cd();
          TH1F top("top", "top", 10, 0, 1); f.Write(); f.Close(); CHECK(watch.Deleted(g));
          CHECK(watch.Deleted(sub)); CHECK(h.GetDirectory() == nullptr); CHECK(top.GetDirectory() == nullptr);),
      OWNERSHIP_PATTERN(
          "AddDirectory(kFALSE): the histogram stays the program's", (Keys{{"o.root", {"h;1"}}}),
          TH1::AddDirectory(kFALSE); TFile f("o.root", "RECREATE"); TH1F* h = new TH1F("h", "h", 10, 0, 1);
          TH1::AddDirectory(kTRUE); CHECK(h->GetDirectory() == nullptr); h->Write(); f.Close();
          CHECK(!watch.Deleted(h)); h->Fill(0.5); CHECK(h->GetEntries() == 1); delete h;),
      OWNERSHIP_PATTERN(
          "SetDirectory(nullptr): the histogram stays the program's", (Keys{{"o.root", {"h;1"}}}),
          TFile f("o.root", "RECREATE"); TH1F* h = new TH1F("h", "h", 10, 0, 1); h->SetDirectory(nullptr);
          CHECK(f.GetList()->GetSize() == 0); h->Write(); f.Close(); CHECK(!watch.Deleted(h)); delete h;),
      OWNERSHIP_PATTERN(
          "deleted by the program first", (Keys{{"o.root", {"h;1", "t;1", "sub;1"}}}),
          TFile f("o.root", "RECREATE"); TH1F* h = new TH1F("h", "h", 10, 0, 1); h->Write(); delete h;
          TTree* t = new TTree("t", "t"); t->Write(); delete t; TDirectory* sub = f.mkdir("sub");
          delete sub; CHECK(f.GetList()->GetSize() == 0); f.Close();),
      OWNERSHIP_PATTERN(
          "a clone belongs to the current directory", (Keys{{"o.root", {"h;1", "c;1"}}}),
          TFile f("o.root", "RECREATE"); TH1F h("h", "h", 10, 0, 1); h.Fill(0.5);
          TH1F* c = static_cast<TH1F*>(h.Clone("c")); CHECK(c->GetDirectory() == &f);
          CHECK(c->GetEntries() == 1); f.Write(); f.Close(); CHECK(watch.Deleted(c));),
      OWNERSHIP_PATTERN(
          "files closed twice", (Keys{{"o.root", {"h;1"}}, {"p.root", {}}}),
          TFile f("o.root", "RECREATE"); TH1F h("h", "h", 10, 0, 1); h.Write(); f.Close(); f.Close();
          CHECK(!f.IsOpen()); TFile* g = new TFile("p.root", "RECREATE"); TH1F* k = new TH1F("k", "k", 10, 0, 1);
          g->Close(); CHECK(watch.Deleted(k)); g->Close(); delete g;),
      OWNERSHIP_PATTERN(
          "moved to another file", (Keys{{"a.root", {}}, {"b.root", {"h;1"}}}),
          TFile a("a.root", "RECREATE"); TH1F* h = new TH1F("h", "h", 10, 0, 1); TFile b("b.root", "RECREATE");
          h->SetDirectory(&b); CHECK(a.GetList()->GetSize() == 0); a.Close(); CHECK(!watch.Deleted(h));
          b.Write(); b.Close(); CHECK(watch.Deleted(h));),
      OWNERSHIP_PATTERN(
          "objects read belong to their file", (Keys{{"o.root", {"h;1", "t;1"}}}),
          {
            TFile w("o.root", "RECREATE");
            TH1F h("h", "h", 10, 0, 1);
            h.Fill(0.5);
            TTree t("t", "t");
            Int_t x = 1;
            t.Branch("x", &x);
            t.Fill();
            w.Write();
          } TFile f("o.root");
          TH1F* rh = static_cast<TH1F*>(f.Get("h")); TTree* rt = static_cast<TTree*>(f.Get("t"));
          CHECK(rh && rh->GetEntries() == 1); CHECK(rt && rt->GetEntries() == 1); f.Close();
          CHECK(watch.Deleted(rh)); CHECK(watch.Deleted(rt));),
      OWNERSHIP_PATTERN(
          "members, elements and placement new are never deleted by a directory", (Keys{{"o.root", {"a;1", "b;1", "m;1", "p;1"}}}),
          struct Box : public TNamed { TH1F m{"m", "m", 10, 0, 1}; }; TFile f("o.root", "RECREATE");
          TH1F v[2] = {TH1F("a", "a", 10, 0, 1), TH1F("b", "b", 10, 0, 1)};
          Box* box = new Box; TH1F* arr = new TH1F[2]; alignas(TH1F) unsigned char buf[sizeof(TH1F)];
          TH1F* p = new (buf) TH1F("p", "p", 10, 0, 1); CHECK(box->IsOnHeap()); CHECK(!box->m.IsOnHeap());
          CHECK(!v[0].IsOnHeap()); CHECK(!arr[0].IsOnHeap()); CHECK(!p->IsOnHeap()); f.Write(); f.Close();
          CHECK(v[0].GetDirectory() == nullptr); CHECK(box->m.GetDirectory() == nullptr);
          CHECK(p->GetDirectory() == nullptr); delete box; delete[] arr; p->~TH1F();),
      OWNERSHIP_PATTERN(
          "lists delete what new made and release the rest", (Keys{}),
          TList l; TH1F s("s", "s", 10, 0, 1); TH1F* h = new TH1F("h", "h", 10, 0, 1); l.Add(&s); l.Add(h);
          l.Delete(); CHECK(l.GetSize() == 0); CHECK(watch.Deleted(h)); CHECK(!watch.Deleted(&s));
          TNamed n("n", "n"); TObjArray a; a.SetOwner(kTRUE); a.Add(&n); a.Add(new TNamed("m", "m"));),
      OWNERSHIP_PATTERN(
          "any object appended to a directory leaves it when destroyed", (Keys{{"o.root", {"n;1"}}}),
          TFile f("o.root", "RECREATE"); TNamed* n = new TNamed("n", "t"); f.Append(n); {
            TNamed inner("i", "t");
            f.Append(&inner);
          } CHECK(f.GetList()->GetSize() == 1);
          f.Write(); f.Close(); CHECK(watch.Deleted(n));),
  };
}

}  // namespace ownership

#endif

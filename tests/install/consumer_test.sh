#!/usr/bin/env bash
# consumer_test.sh BUILD_DIR SOURCE_DIR FIXTURES_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
fixtures=${ROOTLITE_FIXTURES:-$3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
config="$prefix/bin/rootlite-config"
[ -x "$config" ] || fail "rootlite-config not installed"

# 1. rootlite-config answers as root-config does.
[ "$("$config" --version)" = "$(sed -n 's/^set(ROOTLITE_VERSION \(.*\))$/\1/p' "$src/rootlite/CMakeLists.txt")" ] \
  || fail "rootlite-config --version"
[ "$("$config" --incdir)" = "$prefix/include/rootlite" ] || fail "rootlite-config --incdir: $("$config" --incdir)"
[ "$("$config" --libdir)" = "$prefix/lib" ] || fail "rootlite-config --libdir"
if "$config" --bogus > /dev/null 2>&1; then fail "rootlite-config accepts an unknown option"; fi
"$config" > /dev/null 2>&1 && fail "rootlite-config without options"
# root-config's flags: each answer as written from the installation's layout
libs=$("$config" --libs); glibs=$("$config" --glibs)
case " $libs " in *" -lrootlite-gpad "*) fail "--libs holds the drawing library: $libs" ;; esac
case " $glibs " in *" -lrootlite-gpad "*) ;; *) fail "--glibs lacks the drawing library: $glibs" ;; esac
case " $glibs " in *" -lrootlite-hist "*) ;; *) fail "--glibs lacks what --libs gives: $glibs" ;; esac
[ "$("$config" --prefix)" = "$prefix" ] || fail "rootlite-config --prefix"
[ "$("$config" --bindir)" = "$prefix/bin" ] || fail "rootlite-config --bindir"
[ "$("$config" --ldflags)" = "-pthread" ] || fail "rootlite-config --ldflags"
[ -x "$("$config" --cxx)" ] || fail "rootlite-config --cxx: $("$config" --cxx)"
[ "$("$config" --has-zstd --has-gpad --has-xrootd)" = "yes yes no" ] || fail "rootlite-config --has-..."
case " $("$config" --features) " in *" rntuple "*) ;; *) fail "rootlite-config --features" ;; esac
[ "$("$config" --cflags --libdir)" = "-std=c++20 -pthread -I$prefix/include/rootlite $prefix/lib" ] \
  || fail "rootlite-config --cflags --libdir: $("$config" --cflags --libdir)"
"$config" --help | grep -q -- "--glibs" || fail "rootlite-config --help"

# The notebook kernel's kernelspec names the installed kernel, with JSROOT's bundle beside it.
spec="$prefix/share/jupyter/kernels/rootlite"
grep -q "\"$prefix/bin/rootlite-kernel\"" "$spec/kernel.json" || fail "kernel.json: $(cat "$spec/kernel.json")"
[ -x "$prefix/bin/rootlite-kernel" ] || fail "rootlite-kernel not installed"
[ -s "$spec/jsroot.min.js" ] || fail "JSROOT's bundle not beside kernel.json"
"$prefix/bin/rootlite-kernel" --version | grep -q "rootlite-kernel" || fail "rootlite-kernel --version"

# A ROOT user's Makefile: $(shell rootlite-config --cflags --glibs) builds a program that
# draws a canvas (a histogram saved as SVG).
mkdir -p "$work/make" && cd "$work/make"
cat > draw.cxx <<'CXX'
#include "TCanvas.h"
#include "TH1F.h"

int main() {
  TH1F h("h", "a Gaussian;x;entries", 40, -4, 4);
  h.FillRandom("gaus", 5000);
  TCanvas c("c", "c", 600, 400);
  h.Draw("hist");
  c.SaveAs("draw.svg");
  return 0;
}
CXX
printf 'CXXFLAGS = $(shell %s --cflags --glibs)\ndraw: draw.cxx\n\t$(CXX) -O1 $< -o $@ $(CXXFLAGS)\n' "$config" > Makefile
make -s draw > make.log 2>&1 || { cat make.log; fail "a Makefile with rootlite-config --cflags --glibs"; }
env -u LD_LIBRARY_PATH ./draw > draw.log 2>&1 || { cat draw.log; fail "the program drawing a canvas"; }
grep -q "<svg" draw.svg || fail "the canvas drawn is no SVG"

# 2. Every installed header compiles on its own, with only the installed include folder.
bash "$src/tests/headers/check_headers.sh" c++ "$prefix/include/rootlite" || fail "an installed header is not self-contained"

# 3. The guide's examples, built with rootlite-config outside the source tree and run in order.
mkdir -p "$work/guide" && cd "$work/guide"
python3 - "$src/docs/using-rootlite.md" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
found = re.findall(r"<!-- example: (\w+) -->\s*```cpp\n(.*?)```", text, re.S)
if not found:
    sys.exit("no examples found in the guide")
for name, code in found:
    open(name + ".cxx", "w").write(code)
open("examples.txt", "w").write("\n".join(n for n, _ in found) + "\n")
PY
while read -r ex; do
  c++ -O1 "$ex.cxx" -o "$ex" $("$config" --cflags --libs) || fail "guide example $ex does not compile"
  env -u LD_LIBRARY_PATH "./$ex" > "$ex.out" || { cat "$ex.out"; fail "guide example $ex failed"; }
  echo "example $ex: $(tail -n 1 "$ex.out")"
done < examples.txt
grep -q "wrote 1000 entries" write_tree.out || fail "write_tree output"
grep -q "1000 entries, 5000 hits, 5000 x values" read_tree.out || fail "read_tree output: $(cat read_tree.out)"
grep -Eq "mean 1\.0[0-9] .* sigma (1\.9[0-9]|2\.0[0-9])" fit_histogram.out || fail "fit_histogram output: $(cat fit_histogram.out)"

# 4. pkg-config gives the same program.
if command -v pkg-config > /dev/null; then
  c++ read_tree.cxx -o read_tree_pc $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs rootlite) \
    || fail "pkg-config build"
  ./read_tree_pc | grep -q "1000 entries" || fail "pkg-config build does not run"
fi

# 5. A CMake project with find_package(rootlite), using the guide's CMake lines.
mkdir -p "$work/cmakeproj" && cd "$work/cmakeproj"
cp "$work/guide/read_tree.cxx" .
python3 - "$src/docs/using-rootlite.md" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"```cmake\n(.*?)```", text, re.S)
if not m:
    sys.exit("no CMake example in the guide")
open("CMakeLists.txt", "w").write(m.group(1) + """
add_executable(show_fixture show_fixture.cxx)
target_link_libraries(show_fixture PRIVATE rootlite::rootlite)
""")
PY
cat > show_fixture.cxx <<'CXX'
// Prints the number of entries of a tree of a real ROOT file.
#include <cstdio>

#include "TFile.h"
#include "TTree.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  TFile* f = TFile::Open(argv[1]);
  if (!f || !f->IsOpen()) return 1;
  TTree* t = nullptr;
  f->GetObject(argv[2], t);
  if (!t) return 1;
  Int_t one = 0;
  t->SetBranchAddress("one", &one);
  long sum = 0;
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    if (t->GetEntry(i) <= 0) return 1;
    sum += one;
  }
  std::printf("%lld entries, sum %ld\n", t->GetEntries(), sum);
  delete f;
  return 0;
}
CXX
cmake -S . -B build -DCMAKE_PREFIX_PATH="$prefix" > cmake.log 2>&1 || { cat cmake.log; fail "find_package(rootlite)"; }
cmake --build build > build.log 2>&1 || { cat build.log; fail "CMake consumer build"; }
(cd "$work/guide" && env -u LD_LIBRARY_PATH "$work/cmakeproj/build/read_tree") | grep -q "1000 entries" \
  || fail "CMake consumer read_tree"
if [ -f "$fixtures/rootfiles/uproot-simple.root" ]; then
  out=$(env -u LD_LIBRARY_PATH build/show_fixture "$fixtures/rootfiles/uproot-simple.root" tree)
  [ "$out" = "4 entries, sum 10" ] || fail "CMake consumer on uproot-simple.root: $out"
else
  echo "SKIP: fixtures not found at $fixtures; the fixture run is left out"
fi

# 6. Classes found whatever the program links: a reader that reaches TTree, TH1F, TH2D and
# TProfile only through Get and a cast keeps none of their libraries under the linker's
# --as-needed (Debian's default); they are loaded when a file first holds their class.
mkdir -p "$work/autoload" && cd "$work/autoload"
cat > write_all.cxx <<'CXX'
#include "TFile.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TTree.h"

int main() {
  TFile f("all.root", "RECREATE");
  TTree t("t", "tree");
  Int_t x = 0;
  t.Branch("x", &x);
  for (x = 0; x < 7; ++x) t.Fill();
  TH1F h1("h1", "1d", 10, 0, 10);
  TH2D h2("h2", "2d", 4, 0, 4, 5, 0, 5);
  for (int i = 0; i < 3; ++i) {
    h1.Fill(i);
    h2.Fill(i, i);
  }
  f.Write();
  return 0;
}
CXX
cat > read_all.cxx <<'CXX'
// Reaches the classes through Get and a cast only (inline and virtual calls).
#include <cstdio>

#include "TFile.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TProfile.h"
#include "TTree.h"

int main(int argc, char** argv) {
  TFile* f = TFile::Open("all.root");
  if (!f || !f->IsOpen()) return 1;
  auto* t = (TTree*)f->Get("t");
  auto* h1 = (TH1F*)f->Get("h1");
  auto* h2 = (TH2D*)f->Get("h2");
  if (!t || !h1 || !h2) return 1;
  std::printf("%s %lld, %s %g %d, %s %g %dx%d", t->ClassName(), t->GetEntries(), h1->ClassName(), h1->GetEntries(),
              h1->GetNbinsX(), h2->ClassName(), h2->GetEntries(), h2->GetNbinsX(), h2->GetNbinsY());
  delete f;
  // a TProfile that ROOT wrote
  if (argc > 1) {
    TFile* g = TFile::Open(argv[1]);
    auto* p = g ? (TProfile*)g->Get("meanetruevseest") : nullptr;
    if (!p) return 1;
    std::printf(", %s %g %d", p->ClassName(), p->GetEntries(), p->GetNbinsX());
    delete g;
  }
  std::printf("\n");
  return 0;
}
CXX
expected="TTree 7, TH1F 3 10, TH2D 3 4x5"
profile=""
for d in "$fixtures/../tools/rootdump/test/samples" "$src/../shared/tools/rootdump/test/samples"; do
  if [ -f "$d/uproot-issue-181.root" ]; then profile="$d/uproot-issue-181.root"; break; fi
done
if [ -n "$profile" ]; then
  expected="$expected, TProfile 583603 420"  # entries and bins as JSROOT reads them
else
  echo "SKIP: uproot-issue-181.root (a TProfile) not found; the reader reads no TProfile"
fi
c++ write_all.cxx -o write_all $("$config" --cflags --libs) || fail "autoload writer does not compile"
env -u LD_LIBRARY_PATH ./write_all || fail "autoload writer failed"
c++ read_all.cxx -o read_all $("$config" --cflags --libs) || fail "autoload reader does not compile (rootlite-config)"
c++ read_all.cxx -o read_all_pc $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs rootlite) \
  || fail "autoload reader does not compile (pkg-config)"
c++ read_all.cxx -o read_all_nan $("$config" --cflags --libs) -Wl,--as-needed || fail "autoload reader (--as-needed)"
cat > CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(autoload CXX)
find_package(rootlite REQUIRED)
add_executable(read_all_cmake read_all.cxx)
target_link_libraries(read_all_cmake PRIVATE rootlite::rootlite)
CMAKE
cmake -S . -B build -DCMAKE_PREFIX_PATH="$prefix" > cmake.log 2>&1 || { cat cmake.log; fail "autoload find_package"; }
cmake --build build > build.log 2>&1 || { cat build.log; fail "autoload CMake build"; }
for exe in read_all read_all_pc read_all_nan build/read_all_cmake; do
  out=$(env -u LD_LIBRARY_PATH "./$exe" $profile 2>&1) || fail "$exe: $out"
  [ "$out" = "$expected" ] || fail "$exe read: $out"
done
# the check means something only where the linker dropped the libraries
if readelf -d read_all_nan | grep -q "librootlite-tree\|librootlite-hist"; then
  fail "the reader linked with --as-needed still needs the tree or hist library: the autoload check is void"
fi
echo "autoload: $expected (read_all needs: $(readelf -d read_all | sed -n 's/.*\[\(librootlite-[a-z]*\).*/\1/p' | tr '\n' ' '))"
# a module that is missing is reported by the class and its library
cp -a "$prefix" "$work/partial"
c++ read_all.cxx -o read_partial $("$work/partial/bin/rootlite-config" --cflags --libs) -Wl,--as-needed \
  || fail "reader on the partial prefix"
rm -f "$work/partial/lib/librootlite-tree.so"*
if env -u LD_LIBRARY_PATH ./read_partial > partial.out 2>&1; then fail "a reader without the tree library succeeded"; fi
grep -q "class TTree, whose library cannot be loaded: .*librootlite-tree.so" partial.out \
  || fail "missing library not reported: $(cat partial.out)"

# 7. The installed tools run from their own rpath.
env -u LD_LIBRARY_PATH "$prefix/bin/rootls" "$work/guide/tracks.root" | grep -q tracks || fail "installed rootls"
[ -f "$prefix/lib/stripview.so" ] || fail "stripview.so not installed"
echo "install_consumer: all checks passed"

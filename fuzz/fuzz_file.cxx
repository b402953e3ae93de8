// Fuzz target: a whole file image read from memory. Every key and directory is
// walked, every tree read entry by entry (into the branches' own memory, and
// through the JSON dump), every histogram read; then the image is copied with
// rootcp, which clones every tree and writes every object again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dump/JsonDump.h"
#include "Rootcp.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TTree.h"

namespace {

void Quiet(int, bool, const char*, const char*) {}

void ReadTrees(TDirectoryFile* dir, int depth) {
  if (depth > 8) return;
  std::vector<TKey*> keys;
  for (TObject* k : *dir->GetListOfKeys()) keys.push_back(static_cast<TKey*>(k));
  for (TKey* k : keys) {
    TObject* o = k->ReadObj();
    if (!o) continue;
    if (auto* sub = dynamic_cast<TDirectoryFile*>(o)) {
      ReadTrees(sub, depth + 1);
    } else if (auto* t = dynamic_cast<TTree*>(o)) {
      Long64_t n = std::min<Long64_t>(t->GetEntries(), 100);
      for (Long64_t i = 0; i < n; ++i)
        if (t->GetEntry(i, 1) < 0) break;
      t->Show(0, 3);
    } else if (!dir->FindObject(o)) {
      delete o;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = [] {
    SetErrorHandler(Quiet);
    std::fclose(stdout);  // TTree::Show prints
    return true;
  }();
  (void)init;
  TFile* f = TFile::OpenFromMemory("fuzz.root", data, size);
  if (!f) return 0;
  ReadTrees(f, 0);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  std::vector<std::string> errors;
  rootlite::dump::Options opt;
  opt.entries = 100;
  rootlite::dump::DumpDirectory(f, "", opt, out, errors, rootlite::dump::DescribeHistogram);
  delete f;

  static const std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/fuzz_file-" + std::to_string(getpid());
  }();
  std::string src = dir + "-in.root", dst = dir + "-out.root";
  if (FILE* fp = std::fopen(src.c_str(), "wb")) {
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    std::vector<const char*> argv = {"rootcp", "-f", src.c_str(), dst.c_str()};
    std::ostringstream o, e;
    rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), o, e);
    std::remove(src.c_str());
    std::remove(dst.c_str());
  }
  return 0;
}

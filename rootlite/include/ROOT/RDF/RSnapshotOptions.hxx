// ROOT::RDF::RSnapshotOptions: how Snapshot writes its tree.
#ifndef ROOT_RSNAPSHOTOPTIONS
#define ROOT_RSNAPSHOTOPTIONS

#include <string>
#include <string_view>

namespace ROOT {
namespace RDF {

struct RSnapshotOptions {
  RSnapshotOptions() = default;
  RSnapshotOptions(std::string_view mode, int comprAlgo, int comprLevel, int autoFlush, int splitLevel, bool lazy,
                   bool overwriteIfExists = false)
      : fMode(mode), fCompressionAlgorithm(comprAlgo), fCompressionLevel(comprLevel), fAutoFlush(autoFlush),
        fSplitLevel(splitLevel), fLazy(lazy), fOverwriteIfExists(overwriteIfExists) {}
  std::string fMode = "RECREATE";   // a new file (the only mode: "UPDATE" is refused)
  int fCompressionAlgorithm = 1;    // ROOT's algorithm codes (1 zlib, 2 lzma, 4 lz4, 5 zstd)
  int fCompressionLevel = 1;
  int fAutoFlush = 0;               // the tree's auto-flush (0: the default)
  int fSplitLevel = 99;
  bool fLazy = false;               // book the snapshot without running the loop now
  bool fOverwriteIfExists = false;  // in "UPDATE", replace a tree of the same name
};

}  // namespace RDF
}  // namespace ROOT

#endif

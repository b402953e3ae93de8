// ROOT::RDataFrame: declarative analysis of a tree, a chain or a number of entries.
//
//   ROOT::RDataFrame df("Clusters", {"run1/joined.root", "run2/joined.root"});
//   auto h = df.Filter("n_tp3_tracks == 1").Histo1D({"h", "dt", 100, -5, 5}, "dtime");
//   h->GetMean();  // the loop runs here, once, for every result booked
//
// With ROOT::EnableImplicitMT() on when the RDataFrame is made, the loop runs over
// the tree's clusters on the implicit-MT pool. Counts, sums, means, minima, maxima,
// Take, Reduce, Report, Snapshot and the histograms' entries, unweighted contents
// and statistics are the same as with one thread (partial results are merged in
// entry order); weighted histogram contents may differ in the last bits. Foreach's
// calls run in no defined order. Range runs on one thread only, as in ROOT.
#ifndef ROOT_RDATAFRAME
#define ROOT_RDATAFRAME

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ROOT/RDF/RInterface.hxx"
#include "ROOT/RVec.hxx"

class TDirectory;
class TTree;

namespace ROOT {

class RDataFrame : public ROOT::RDF::RInterface<ROOT::Detail::RDF::RLoopManager> {
 public:
  using ColumnNames_t = ROOT::RDF::ColumnNames_t;
  // The tree `treeName` in a file, or in the files a shell pattern ("run*/joined.root") matches.
  template <typename S, std::enable_if_t<std::is_convertible_v<const S&, std::string_view>, int> = 0>
  RDataFrame(std::string_view treeName, const S& fileNameGlob, const ColumnNames_t& defaultColumns = {})
      : RDataFrame(treeName, std::vector<std::string>{std::string(std::string_view(fileNameGlob))},
                   defaultColumns) {}
  // The tree `treeName` in each file (names or shell patterns), as one chain.
  RDataFrame(std::string_view treeName, const std::vector<std::string>& fileNameGlobs,
             const ColumnNames_t& defaultColumns = {});
  // The tree `treeName` of a directory (a file opened by the caller).
  RDataFrame(std::string_view treeName, TDirectory* dirPtr, const ColumnNames_t& defaultColumns = {});
  // A tree or chain of the caller's (which must outlive the RDataFrame's loops).
  RDataFrame(TTree& tree, const ColumnNames_t& defaultColumns = {});
  // numEntries entries with no columns but those Define makes (and rdfentry_, rdfslot_).
  explicit RDataFrame(ULong64_t numEntries);
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, ULong64_t>, int> = 0>
  explicit RDataFrame(T numEntries) : RDataFrame(static_cast<ULong64_t>(numEntries)) {}
};

}  // namespace ROOT

#endif

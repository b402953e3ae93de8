/*
 * Builds data frames from files, from a tree or from a bare entry count, and writes the text that
 * describes one. Each constructor makes a loop manager and hands it to RInterface with no previous
 * node and an empty column register. The description reads the same loop manager and register to
 * list the source, the columns and their types.
 */
#include "ROOT/RDataFrame.hxx"

#include <cstdio>
#include <stdexcept>

#include "TChain.h"
#include "TChainElement.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TTree.h"

namespace ROOT {

namespace {
using LM = ROOT::Detail::RDF::RLoopManager;
// Lets the default columns be set inside an initialiser list, before RInterface receives the loop
// manager.
std::shared_ptr<LM> WithDefaults(std::shared_ptr<LM> lm, const RDataFrame::ColumnNames_t& c) {
  lm->SetDefaultColumns(c);
  return lm;
}
// A null directory and a missing tree both throw. The name is copied because a string_view need
// not end in a null character.
TTree& TreeIn(std::string_view name, TDirectory* dir) {
  TTree* t = dir ? dir->Get<TTree>(std::string(name).c_str()) : nullptr;
  if (!t)
    throw std::runtime_error("RDataFrame: there is no tree \"" + std::string(name) + "\" in " +
                             (dir ? dir->GetName() : "a null directory"));
  return *t;
}
}  // namespace

RDataFrame::RDataFrame(std::string_view treeName, const std::vector<std::string>& fileNameGlobs,
                       const ColumnNames_t& defaultColumns)
    : RInterface(WithDefaults(std::make_shared<LM>(treeName, fileNameGlobs), defaultColumns), nullptr, {}) {}

// TreeIn runs before the delegated constructor, so a failed lookup throws before a loop manager is
// made.
RDataFrame::RDataFrame(std::string_view treeName, TDirectory* dirPtr, const ColumnNames_t& defaultColumns)
    : RDataFrame(TreeIn(treeName, dirPtr), defaultColumns) {}

RDataFrame::RDataFrame(TTree& tree, const ColumnNames_t& defaultColumns)
    : RInterface(WithDefaults(std::make_shared<LM>(&tree), defaultColumns), nullptr, {}) {}

RDataFrame::RDataFrame(ULong64_t numEntries)
    : RInterface(std::make_shared<LM>(numEntries), nullptr, {}) {}

namespace Internal {
namespace RDF {

std::string DescribeText(const LM& lm, const ROOT::Detail::RDF::RColumnRegister& reg) {
  std::string out;
  const std::string label = lm.GetDataSourceLabel();
  if (label == "EmptyDS") {
    out += "Empty dataframe filling " + std::to_string(lm.GetNEmptyEntries()) + " rows\n";
  } else {
    TTree* t = lm.GetTree();
    out += "Dataframe from " + label + " " + lm.GetTreeName();
    // A single file goes on the same line; several are listed below it, indented. The element's
    // title holds the file name.
    if (auto* chain = dynamic_cast<TChain*>(t)) {
      out += chain->GetNtrees() == 1 ? " in file " : " in files\n";
      for (int i = 0; i < chain->GetNtrees(); ++i) {
        auto* el = static_cast<TChainElement*>(chain->GetListOfFiles()->At(i));
        out += (chain->GetNtrees() == 1 ? "" : "  ") + std::string(el->GetTitle()) + "\n";
      }
    } else {
      out += t && t->GetCurrentFile() ? std::string(" in file ") + t->GetCurrentFile()->GetName() + "\n" : "\n";
    }
  }
  const auto defined = reg.Names();
  auto branches = lm.GetBranchNames();
  // Defines come first, and a branch with the same name as a Define is listed once, as the Define.
  ColumnNames_t all = defined;
  for (auto& b : branches)
    if (std::find(all.begin(), all.end(), b) == all.end()) all.push_back(b);
  char line[256];
  out += "\nProperty                Value\n--------                -----\n";
  std::snprintf(line, sizeof line, "Columns in total        %zu\n", all.size());
  out += line;
  std::snprintf(line, sizeof line, "Columns from defines    %zu\n", defined.size());
  out += line;
  std::snprintf(line, sizeof line, "Event loops run         %u\n", lm.GetNRuns());
  out += line;
  std::snprintf(line, sizeof line, "Processing slots        %u\n", lm.GetNSlots());
  out += line;
  // The starting widths are the lengths of "Column" and "Type", so the headers fit even with no
  // columns.
  size_t w = 6, wt = 4;
  std::vector<std::string> types;
  for (auto& c : all) {
    std::string t;
    // A column whose type cannot be found shows "?" and does not spoil the whole description.
    try {
      t = lm.GetColumnType(c, reg).name;
    } catch (const std::exception&) {
      t = "?";
    }
    types.push_back(t);
    w = std::max(w, c.size());
    wt = std::max(wt, t.size());
  }
  // Text longer than n stays whole; the test keeps the unsigned subtraction from wrapping.
  auto pad = [](std::string s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); };
  out += "\n" + pad("Column", w + 2) + pad("Type", wt + 2) + "Origin\n" + pad("------", w + 2) + pad("----", wt + 2) +
         "------\n";
  for (size_t i = 0; i < all.size(); ++i) {
    const bool def = std::find(defined.begin(), defined.end(), all[i]) != defined.end();
    out += pad(all[i], w + 2) + pad(types[i], wt + 2) + (def ? "Define" : "Dataset") + "\n";
  }
  return out;
}

}  // namespace RDF
}  // namespace Internal

}  // namespace ROOT

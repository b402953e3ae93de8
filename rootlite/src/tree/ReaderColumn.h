// How TTreeReader would read a branch: for code that picks the reader's type at run
// time (RDataFrame's columns) instead of naming it in a template.
#ifndef ROOTLITE_TREE_READERCOLUMN_H
#define ROOTLITE_TREE_READERCOLUMN_H

#include <string>

class TTree;

namespace rootlite {

struct ReaderColumn {
  int dataType = 0;   // EDataType of the value or of the elements, as they are in memory
  bool array = false;  // read with a TTreeReaderArray (leaf arrays, vector<T>, split collections' members)
};

// `name` ("x", "branch.leaf", "vec") in `tree`: false when there is no such branch, or
// it holds what TTreeReaderValue/TTreeReaderArray cannot read.
bool FindReaderColumn(TTree* tree, const std::string& name, ReaderColumn& out);

}  // namespace rootlite

#endif

#include <iostream>

#include "Rootcp.h"
#include "TROOT.h"

int main(int argc, char** argv) {
  ROOT::EnableImplicitMT();  // baskets unzipped and zipped on a pool; the copy is the same
  return rootlite::RunRootcp(argc, argv, std::cout, std::cerr);
}

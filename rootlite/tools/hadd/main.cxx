/*
 * Runs RunHadd on the standard streams and exits with its status.
 */
#include <iostream>

#include "Hadd.h"

int main(int argc, char** argv) { return rootlite::RunHadd(argc, argv, std::cout, std::cerr); }

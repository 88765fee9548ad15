// The hatched areas' benchmarks (each case in its own file of this folder,
// which registers itself): the run and nothing else.
#include "common/benchmain.h"

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }

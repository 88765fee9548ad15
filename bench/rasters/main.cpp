// The raster benchmarks (bench_rasters): every case of the files of this
// folder, run by the programs' common main.
#include "common/benchmain.h"

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }

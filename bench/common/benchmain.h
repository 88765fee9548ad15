// The run every benchmark program's main() makes: the offscreen platform
// and the application when the program needs them, the command line read by
// the benchmark library, the benchmarks it picks run, the library shut down.
// What a program prints after the run, and what it frees, stays in its own
// main() after RunBenchmarks returns.
//
// Main thread only, once per process. The options' reporter and register
// function stay the caller's; RunBenchmarks keeps neither after it returns.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

#include "common/fixture.h"
#include "platform/gui/app/application.h"

namespace benchmain {

// The toolkit's platform defaults to the offscreen one (a platform the
// environment names is kept), then the application is made.
inline void UseOffscreenApplication() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::EnsureApplication();
}

struct TRunOptions {
  // The offscreen platform and the application, made before the command
  // line is read; off for the programs that draw nothing on a window
  // system's behalf.
  bool Offscreen = true;
  // Registers the benchmarks made at run time, once the command line is
  // read and found sound (none: only the statically registered ones).
  std::function<void()> Register;
  // The console reporter in place of the library's own (not owned).
  benchmark::BenchmarkReporter* Display = nullptr;
};

// The run; 1 when the command line holds an argument the library does not
// know (then nothing is run), else 0: the exit code for main().
inline int RunBenchmarks(int argc, char** argv, const TRunOptions& Options = {}) {
  if (Options.Offscreen) UseOffscreenApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (Options.Register) Options.Register();
  benchmark::RunSpecifiedBenchmarks(Options.Display);
  // The last case's fixture goes while the application is still there.
  ReleaseFixture();
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchmain

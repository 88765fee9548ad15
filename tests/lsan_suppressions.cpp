// Linked into every test program. The font configuration library keeps its
// caches until the process ends; the leak checker of sanitized builds is told
// not to report them. Without the sanitizer nothing calls these.
#include <signal.h>
#include <stdlib.h>

extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

// The runtime keeps the dynamic thread-local blocks of libraries loaded at
// run time (the sound module, the toolkit's plug-ins) as extra roots of the
// leak check, and guesses their bounds from an old C library's block layout
// whenever a block's address lies 16 bytes into its page. On this C library
// that guess is wrong: the leak check at exit then scanned a range starting
// near address 0x8d00 and its tracer died of the fault after every test had
// passed (about one run in twenty of a suite that plays a sound). Without
// the interception the blocks are still found: the C library allocates them
// on the heap and keeps them reachable from the thread's static block, which
// is scanned.
extern "C" __attribute__((used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

namespace {

// The leak check at the end of a sanitized process names the frames of what
// it finds through a symbolizer process on a pipe (clang's runtime), also to
// match the suppression above. On a loaded machine that process has been seen
// to end before its answer, and the test process, writing to it, was killed
// by the broken pipe after all its tests had passed. Exit handlers run in the
// reverse order of their registration, and the sanitizer registers its leak
// check before any static initializer runs: this one runs first and ignores
// the signal, so that a failed symbolizer costs only names in a report
// (the suppression matches by library name all the same), never the process.
// Nothing is started after it, so no child inherits the ignored signal.
struct IgnoreBrokenPipeAtExit {
  IgnoreBrokenPipeAtExit() {
    atexit([] { signal(SIGPIPE, SIG_IGN); });
  }
} ignoreBrokenPipeAtExit;

}  // namespace

// The replay driver of the fuzz harnesses: a plain main() in place of
// libFuzzer's, linked with every harness and the sanitizer build's libraries
// into one program, for the short deterministic pass of scripts/test. It runs the harness over every
// file of the corpora it is given (the seeds and fuzz/regressions/<reader>/),
// in name order, then over a fixed number of inputs made from them by small
// mutations drawn from a fixed seed, so that a pass repeats exactly. An input
// that crashes, fails an oracle (abort) or outlives the timeout ends the
// process with a non-zero status, naming the input and leaving its bytes at the
// artifact prefix. Long runs use the clang build with libFuzzer (scripts/fuzz).
//
//   fuzz_replay READER [-runs=N] [-seed=S] [-timeout=SECONDS] [-max_len=BYTES]
//                      [-artifact_prefix=PATH] DIR|FILE ...
//   fuzz_replay --list   the readers, one a line
//
// READER names a harness by its file, fuzz/harness/READER.cpp. The harness
// files keep libFuzzer's names for their entry points; in this program each
// file's are renamed to TolvikaFuzzOne_READER and TolvikaFuzzInit_READER
// (fuzz/CMakeLists.txt), and the table below, written by CMake, lists them.
//
// One thread, as libFuzzer calls a harness.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sanitizer/common_interface_defs.h>

#define TOLVIKA_FUZZ_HARNESS(name)                                                     \
  extern "C" int TolvikaFuzzOne_##name(const std::uint8_t* data, std::size_t size); \
  extern "C" __attribute__((weak)) int TolvikaFuzzInit_##name(int* argc, char*** argv);
#include "harnesses.inc"
#undef TOLVIKA_FUZZ_HARNESS

namespace {

// A harness: its reader's name, its entry and its optional initialisation
// (absent where the harness defines none).
struct Harness {
  const char* Name;
  int (*TestOneInput)(const std::uint8_t* data, std::size_t size);
  int (*Initialize)(int* argc, char*** argv);
};

const Harness kHarnesses[] = {
#define TOLVIKA_FUZZ_HARNESS(name) {#name, TolvikaFuzzOne_##name, TolvikaFuzzInit_##name},
#include "harnesses.inc"
#undef TOLVIKA_FUZZ_HARNESS
};

// The harness chosen on the command line.
const Harness* g_harness = nullptr;

// What the death paths report: the input under way, by name and bytes.
std::string g_current_name;
std::vector<std::uint8_t> g_current;
std::string g_artifact_prefix;

// Writes the input under way beside the artifact prefix and names it. Called
// on the way out of a dying process, so it keeps to plain calls.
void ReportCurrent(const char* why) {
  std::fprintf(stderr, "replay: %s on input %s (%zu bytes)\n", why, g_current_name.c_str(), g_current.size());
  if (!g_artifact_prefix.empty()) {
    const std::string path = g_artifact_prefix + "crash-input";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f != nullptr;
    if (f != nullptr) {
      written = std::fwrite(g_current.data(), 1, g_current.size(), f) == g_current.size();
      written = std::fclose(f) == 0 && written;
    }
    if (written)
      std::fprintf(stderr, "replay: input written to %s\n", path.c_str());
    else
      std::fprintf(stderr, "replay: the input could not be written to %s\n", path.c_str());
  }
  std::fflush(stderr);
}

void OnSanitizerDeath() { ReportCurrent("sanitizer error"); }

void OnSignal(int sig) {
  ReportCurrent(sig == SIGALRM ? "timeout" : strsignal(sig));
  if (sig == SIGALRM) _exit(70);
  signal(sig, SIG_DFL);
  raise(sig);
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One small change to an input, of the kinds a mutation-based fuzzer makes:
// bits flipped, bytes set to edge values or random ones, bytes inserted or
// erased, a run copied from elsewhere in it or from another input, the end
// cut off.
void Mutate(std::vector<std::uint8_t>& data, const std::vector<std::vector<std::uint8_t>>& corpus,
            std::mt19937_64& rng, std::size_t max_len) {
  auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : static_cast<std::size_t>(rng() % n); };
  static const std::uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x20, 0x0A};
  switch (rng() % 8) {
    case 0:
      if (!data.empty()) data[pick(data.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      break;
    case 1:
      if (!data.empty()) data[pick(data.size())] = kEdges[rng() % std::size(kEdges)];
      break;
    case 2:
      if (!data.empty()) data[pick(data.size())] = static_cast<std::uint8_t>(rng());
      break;
    case 3:
      if (data.size() < max_len) data.insert(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size() + 1)),
                                             static_cast<std::uint8_t>(rng()));
      break;
    case 4:
      if (!data.empty()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size())));
      break;
    case 5:
      if (!data.empty()) data.resize(pick(data.size()));
      break;
    case 6: {  // a run of the input copied over another place of it
      if (data.size() < 2) break;
      const std::size_t from = pick(data.size()), to = pick(data.size());
      const std::size_t len = 1 + pick(std::min<std::size_t>(data.size() - std::max(from, to), 64));
      std::memmove(data.data() + to, data.data() + from, len);
      break;
    }
    default: {  // a run of another input inserted
      const auto& other = corpus[pick(corpus.size())];
      if (other.empty() || data.size() >= max_len) break;
      const std::size_t from = pick(other.size());
      const std::size_t len = std::min({1 + pick(std::min<std::size_t>(other.size() - from, 64)),
                                        max_len - data.size()});
      data.insert(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size() + 1)), other.begin() + from,
                  other.begin() + from + len);
      break;
    }
  }
  if (data.size() > max_len) data.resize(max_len);
}

void RunOne(const std::string& name, std::vector<std::uint8_t> bytes, unsigned timeout) {
  g_current_name = name;
  g_current = std::move(bytes);
  // The harness gets a copy of its own, as libFuzzer gives: the report keeps
  // the input as it came even where the harness goes wrong.
  std::vector<std::uint8_t> copy = g_current;
  alarm(timeout);
  g_harness->TestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
  alarm(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Harness& h : kHarnesses) std::printf("%s\n", h.Name);
    return 0;
  }
  if (argc >= 2) {
    for (const Harness& h : kHarnesses)
      if (std::strcmp(argv[1], h.Name) == 0) g_harness = &h;
  }
  if (g_harness == nullptr) {
    std::fprintf(stderr, "replay: usage: %s READER [options] DIR|FILE ... (%s --list names the readers)\n",
                 argv[0], argv[0]);
    return 2;
  }
  // The harness sees its options as libFuzzer's programs do: the program's
  // name, then the options.
  argv[1] = argv[0];
  ++argv;
  --argc;
  long runs = 0;
  unsigned long long seed = 1;
  unsigned timeout = 10;
  std::size_t max_len = 0;
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      const std::size_t n = std::strlen(flag);
      return arg.compare(0, n, flag) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* v = value("-runs=")) runs = std::strtol(v, nullptr, 10);
    else if (const char* v = value("-seed=")) seed = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-timeout=")) timeout = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    else if (const char* v = value("-max_len=")) max_len = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-artifact_prefix=")) g_artifact_prefix = v;
    else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "replay: unknown option %s\n", arg.c_str());
      return 2;
    } else inputs.emplace_back(arg);
  }

  __sanitizer_set_death_callback(OnSanitizerDeath);
  for (int sig : {SIGABRT, SIGALRM, SIGBUS, SIGFPE, SIGILL}) signal(sig, OnSignal);
  if (g_harness->Initialize != nullptr) g_harness->Initialize(&argc, &argv);

  // The corpus in name order, each folder's files and each file named alone.
  std::vector<std::filesystem::path> files;
  for (const auto& input : inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec)) {
      std::vector<std::filesystem::path> here;
      for (const auto& entry : std::filesystem::directory_iterator(input, ec))
        if (entry.is_regular_file()) here.push_back(entry.path());
      std::sort(here.begin(), here.end());
      files.insert(files.end(), here.begin(), here.end());
    } else if (std::filesystem::is_regular_file(input, ec)) {
      files.push_back(input);
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", input.c_str());
      return 2;
    }
  }

  std::vector<std::vector<std::uint8_t>> corpus;
  std::size_t longest = 0;
  for (const auto& file : files) {
    corpus.push_back(ReadAll(file));
    longest = std::max(longest, corpus.back().size());
    RunOne(file.string(), corpus.back(), timeout);
  }
  if (max_len == 0) max_len = std::max<std::size_t>(longest, 4096);
  if (corpus.empty()) corpus.emplace_back();

  std::mt19937_64 rng(seed);
  for (long run = 0; run < runs; ++run) {
    std::vector<std::uint8_t> data = corpus[rng() % corpus.size()];
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) Mutate(data, corpus, rng, max_len);
    RunOne("generated #" + std::to_string(run) + " (seed " + std::to_string(seed) + ")", std::move(data), timeout);
  }
  std::printf("Done %zu inputs and %ld generated in %s %s\n", files.size(), runs, argv[0], g_harness->Name);
  return 0;
}

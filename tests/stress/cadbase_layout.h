// The multi-process stress run of a parcel base (stress_cadbase): what the
// driver, the workers and the end check share. One thread per process uses
// all of it.
//
// Numbers. Points are "1-<n>" for n in 1 .. kPointNames, parcels "2-<n>" for
// n in 1 .. kLotNames; a name is known by its kind and n. The base starts
// with a grid of points and square parcels and, in one corner, fans of
// triangles around hub points shared by more than five parcels (their links
// in PunktDz.dat chains); the numbers above the starting ones are free for
// the workers' additions.
//
// Shared memory (a file in the run's folder, mapped by every process):
//   - a claim per name: the incarnation + 1 of the worker that holds its
//     name lock (0 none) and the generation, raised by every claimant;
//   - a state per incarnation: 0 alive, 1 stopped and about to be killed,
//     2 killed and reaped (its locks gone);
//   - a status slot per worker place: pid, incarnation, phase, counters.
// A worker marks its claims after each successful lock and clears them
// before each unlock; a claim found held by a live worker is a name held
// twice.
//
// Log of one incarnation (clog-<inc>.txt), one line per event, each written
// with one write() and closed by " *<checksum>" (see LogLine):
//   I <seq> <op> <name>@<gen> [<name>@<gen>] <content>   before the change
//   C <seq> <result>                                       after it returned
//   A <what>                                               an odd sight
// Ops and their content: pa (add point), pm (minor change), ps (significant
// change), pd (delete point): "P <name> <x> <y> <nx> <ny> <stab> <feat>
// <doc>" for pa, pm, ps; "-" for pd. la (add parcel), lm (change of parcel):
// "L <name> <x> <y> <doc> <ring names ...>"; ld (delete parcel): "-". lm
// names the old number first and, when renumbered, the new one second.
// The starting base is logged by the driver as incarnation "base" (clog-base.txt)
// with generation 0 and result 0 lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cadstress {

inline constexpr int kPointNames = 1200;
inline constexpr int kLotNames = 900;
inline constexpr int kMaxIncarnations = 4096;
inline constexpr int kMaxWorkers = 64;

inline constexpr const char* kSharedName = "claims.bin";

enum Kind : int { kPoint = 0, kLot = 1 };

inline std::string NameText(Kind k, int n) {
  return std::string(k == kPoint ? "1-" : "2-") + std::to_string(n);
}

// n of a name text of the kind, 0 when it is none.
inline int NameIndex(Kind k, const std::string& text) {
  const char* prefix = k == kPoint ? "1-" : "2-";
  if (text.size() < 3 || text.compare(0, 2, prefix) != 0) return 0;
  int n = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    n = n * 10 + (text[i] - '0');
    if (n > 1000000) return 0;
  }
  const int limit = k == kPoint ? kPointNames : kLotNames;
  return n >= 1 && n <= limit ? n : 0;
}

enum Phase : std::int32_t {
  kStarting = 0,    // opening the base, not registered yet
  kIdle = 1,        // registered, holding no name, between edits
  kLocking = 2,     // inside a name-lock call (the guard)
  kHolding = 3,     // holding names, between the steps of an edit
  kChanging = 4,    // inside a change (the guard and the write transaction)
  kUnlocking = 5,   // inside an unlock call
  kReading = 6,     // inside a read transaction
};

inline const char* PhaseName(std::int32_t p) {
  switch (p) {
    case kStarting: return "starting";
    case kIdle: return "registered, between edits";
    case kLocking: return "inside a name-lock call";
    case kHolding: return "holding names between the steps of an edit";
    case kChanging: return "inside a change";
    case kUnlocking: return "inside an unlock";
    case kReading: return "inside a read transaction";
  }
  return "?";
}

struct Claim {
  std::int32_t Holder;      // incarnation + 1, 0 none (atomic access)
  std::int32_t Generation;  // raised by every claimant
};

struct WorkerStatus {
  volatile std::int32_t Pid;
  volatile std::int32_t Inc;
  volatile std::int32_t Phase;
  volatile std::int32_t Pad;
  volatile std::int64_t Changes;  // change calls that returned
  volatile std::int64_t Reads;    // read transactions ended
};

struct Shared {
  Claim Points[kPointNames + 1];
  Claim Lots[kLotNames + 1];
  std::int32_t IncState[kMaxIncarnations];  // 0 alive, 1 stopped for a kill, 2 killed
  WorkerStatus Workers[kMaxWorkers];
};

inline std::uint32_t Fnv(const void* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

inline std::string LogLine(const std::string& text) {
  char sum[16];
  std::snprintf(sum, sizeof sum, " *%08x\n", Fnv(text.data(), text.size()));
  return text + sum;
}

// Milliseconds of the system-wide monotonic clock.
std::int64_t NowMs();

}  // namespace cadstress

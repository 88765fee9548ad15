// Shared by the objects-database benchmark's two sides: the generated
// database (objects, their element records and the probes looked up), the
// scratch folder, the rounds, and the workloads of each side by name.
// Everything runs on the benchmark's single thread.
//
// The database of N objects (object i is object number i + 1, added in that
// order): codes "KOD00" to "KOD19" in turn, the first ten sharing five base
// types ("~B0" to "~B4", two codes each), the others none; identifiers
// "N" + i. Every tenth object is complex: one element list holding the two
// objects after it as sub-objects (their parent is it) and six elements.
// The others are polylines (odd i) or areas (even i), each one chain of four
// full element records (32 elements), five for i a multiple of 3. For N =
// 100,000 that is 400,000 element records. Element (layer, identifier)
// pairs are unique: layer 1 + i % 8, identifiers counted up over the whole
// database.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "topo/store/objrecords.h"

namespace topobench {

inline constexpr int kCodes = 20;
inline constexpr int kProbes = 10000;
// The codes the selection walk takes, one after the other.
inline const char* const kWalkCodes[] = {"KOD03", "KOD17"};

class TTopoData {
public:
  explicit TTopoData(int Objects);

  int Objects = 0;
  std::int64_t ElementRecords = 0;

  std::string Code(int i) const;
  std::string BaseType(int i) const;
  std::string Id(int i) const { return "N" + std::to_string(i); }
  bool Complex(int i) const { return i % 10 == 0; }
  // The object record as added (dates and values fixed).
  TObjectRecord Record(int i) const;
  // The element records' kind (1, 2 or 3) and entries of object i.
  std::uint8_t ElementKind(int i) const;
  std::vector<TElementEntry> Entries(int i) const;
  // How many element records object i has.
  int RecordsOf(int i) const { return RecordCount[static_cast<std::size_t>(i)]; }
  // The first element record number of object i (records are numbered
  // from 1 in the order they are added).
  std::int32_t FirstRecord(int i) const { return FirstRec[static_cast<std::size_t>(i)]; }

  // Random objects (0-based) for the identifier lookups and the reads.
  std::vector<int> ObjectProbes;
  // Random element entries of layer elements: (layer, identifier) and the
  // object (0-based) that holds them.
  struct TElementProbe {
    std::uint16_t Layer;
    std::uint32_t Id;
    int Owner;
  };
  std::vector<TElementProbe> ElementProbes;
  // Objects of the walked codes.
  int WalkCount = 0;

private:
  std::vector<std::uint32_t> FirstId;
  std::vector<std::int32_t> FirstRec;
  std::vector<int> RecordCount;
};

const TTopoData& Data(int Objects);

// The scratch folder (under TMPDIR or /tmp) of this run; removed at the end.
std::string ScratchPath(const std::string& Name);
void RemoveScratch();

// The workloads of each side by name: "build" (outside the timing, once),
// "find-id", "find-element", "read-objects", "select-code", "rebuild".
using TWork = std::function<void(benchmark::State&, int Objects)>;
std::map<std::string, TWork>& OurSide();
std::map<std::string, TWork>& SqliteSide();

}  // namespace topobench

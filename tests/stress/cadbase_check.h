// The end check of the parcel-base stress run (cadbase_check.cpp): the base
// against its invariants and against the workers' logs. Run by the driver
// after every worker ended; one thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cadstress {

struct BaseReport {
  std::int64_t Committed = 0;     // changes the logs call committed (result 0)
  std::int64_t Refused = 0;       // changes that answered another result
  std::int64_t ActivePoints = 0;
  std::int64_t ActiveLots = 0;
  std::int64_t Chains = 0;        // active points whose links are a chain
  std::vector<std::string> Remains;  // what killed changes explain
  std::vector<std::string> Faults;
};

// Checks the base in Dir. Incarnations: the workers started (0 ..
// Incarnations-1); Killed: those the driver killed; Workers: the most that
// ran at once.
BaseReport CheckBase(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                     int Workers);

}  // namespace cadstress

// The end check of the parcel-base stress run (cadbase_check.cpp): the base
// against its invariants and against the workers' logs. Run by the driver
// after every worker ended; one thread (the GUI thread of the driver: the
// base check shows its progress windows).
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
  // The base check's findings, each with the remain it stands for.
  std::vector<std::string> CheckFindings;
  bool BaseChecked = false;  // the base check ran
  bool Repaired = false;  // the repair of a copy kept every committed change
  // Committed changes the repair did not keep for a remain: parcels dropped,
  // another of a name's several active records keyed.
  std::int64_t Dropped = 0;
};

// Checks the base in Dir. Incarnations: the workers started (0 ..
// Incarnations-1); Killed: those the driver killed; Workers: the most that
// ran at once.
BaseReport CheckBase(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                     int Workers);

// After CheckBase, with its report: the base check (ControlAndRepair, report
// only, into kontrola.txt in Dir) over the base, each line of its report
// mapped to one of Report.Remains; then a repair of a copy of the base's
// files (the folder naprawa in Dir), held to CheckBase's standard against
// the same logs (every committed change there by its number texts, record
// numbers changed; a parcel the repair dropped for a finding that stands
// for a remain may be missing, and of a name with several active records,
// a remain, the repair may key another one than the committed, which must
// still be active), with as many active points and parcels (less the
// dropped ones), and whose own check is clean. Adds what fails to Report.Faults. Starts the windowing
// system if need be (the check's progress windows).
void CheckAndRepairCopy(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                        int Workers, BaseReport& Report);

}  // namespace cadstress

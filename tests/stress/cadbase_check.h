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
  bool Repaired = false;  // the repaired copy is the committed state, its check clean
  std::int64_t RemainsArchived = 0;  // remains of killed changes the repair archived
  std::int64_t Dropped = 0;          // records the repair dropped for damage (none committed)
};

// Checks the base in Dir. Incarnations: the workers started (0 ..
// Incarnations-1); Killed: those the driver killed; Workers: the most that
// ran at once.
BaseReport CheckBase(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                     int Workers);

// After CheckBase, with its report: the base check (ControlAndRepair, report
// only, into kontrola.txt in Dir) over the base, each line of its report
// mapped to one of Report.Remains; then a repair of a copy of the base's
// files (the folder naprawa in Dir), each line of its report one the check
// found, held to the workers' logs without exception: every name whose last
// change was committed exactly as that change left it (names compared by
// their number texts, record numbers changed), so that a remain of a killed
// change may be archived but never revived, a name a killed change found
// committed is missing only when that change could take it away (a
// deletion, a renumbering whose new name is active), and no committed
// parcel dropped;
// no more active points and parcels than the base, and its own check clean.
// PlantRevival: before that end check, a parcel the repair archived as a
// remain is made active again under its key in the copy, and the end check
// must find exactly that (for the regression of the end check itself).
// Adds what fails to Report.Faults. Starts the windowing system if need be
// (the check's progress windows).
void CheckAndRepairCopy(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                        int Workers, BaseReport& Report, bool PlantRevival = false);

}  // namespace cadstress

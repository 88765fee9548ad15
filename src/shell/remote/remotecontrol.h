// Batch control's entries: the files it watches (TRemoteControl) and the
// batch identifiers of the database sets (TDBId), as the main settings read
// them from "tolvika.ini" and "baza.ini".
//
// GUI thread only. The main form owns both lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class TIniFile;
}

// One watched batch-control file.
struct TRemoteControl {
  explicit TRemoteControl(std::string APath) : Path(std::move(APath)) {}
  std::string Path;        // as written in the settings
  std::uint32_t Time = 0;  // packed date-time of the file; 0 until recorded
  std::int64_t Size = -1;  // the file's size recorded with Time; -1 until then
  // A change seen at the last poll and not run yet: a file runs only when
  // the same time and size are seen at two polls in a row, so that a file
  // still being written is never read half.
  bool Pending = false;
  std::uint32_t PendingTime = 0;
  std::int64_t PendingSize = 0;
};

// The batch identifier of one database set.
struct TDBId {
  TDBId(std::string ABaseId, std::string ABatchId)
      : BaseId(std::move(ABaseId)), BatchId(std::move(ABatchId)) {}
  std::string BaseId;   // the set's key in section "baza"
  std::string BatchId;  // what batch-control files name it by
};

using TRemoteControls = std::vector<std::unique_ptr<TRemoteControl>>;
using TDBIds = std::vector<std::unique_ptr<TDBId>>;

// Every key of section "Sterowanie wsadowe" that reads entirely as an
// integer and has a value gives one entry, in key order; the other keys
// (the switches among them) are skipped.
TRemoteControls ReadRemoteControls(const platform::TIniFile& Ini);
// Erases the section and writes the entries as keys "0", "1", … in list
// order; the switches of the section are the caller's to write again.
void WriteRemoteControls(platform::TIniFile& Ini, const TRemoteControls& Entries);
// Replaces the entries by one per path of List, in order (the
// configuration window's batch-control page). Their times start at 0.
void LoadRemoteControls(TRemoteControls& Entries, const std::vector<std::string>& List);

// For every key K of section "baza" of BaseIni, in order: K and the value of
// "Sterowanie" in section K, else K's value in "baza", else K itself.
TDBIds ReadDBIds(const platform::TIniFile& BaseIni);
// The first entry whose batch identifier equals BatchId, both upper-cased
// by Polish rules; nullptr when none does.
const TDBId* FindDBId(const TDBIds& Ids, std::string_view BatchId);

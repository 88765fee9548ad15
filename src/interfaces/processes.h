// The interface programs the editor has started: a record per program, in
// the order they were started, by which a query for the same program and
// database identifier reaches a program that stays resident, and through
// which every program that announced itself hears that the editor's
// context changed (1108) or that the editor closes (1107).
//
// A record's program is watched through one shared platform::TProcess: the
// run windows waiting for it and the list ask the same object, so the
// program is reaped once, whoever asks first, and its end is kept. The list
// also asks every record of its own accord now and then (ReapEnded), so a
// program nobody waits for leaves no zombie; it removes a record only when a
// search for that program finds it ended.
//
// GUI thread only. The main form owns the one list; the list owns its
// records, which share their processes with the run windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/protocol.h"

namespace platform {
class TProcess;
class TTimer;
}  // namespace platform

struct TInterfaceProcess {
  // As on the command line.
  std::string Program;
  // The database identifier the program was started with.
  std::string Arguments;
  std::shared_ptr<platform::TProcess> Process;
  std::int64_t Id = 0;
  // The program's own endpoint once it announced itself (1104); empty
  // before, and then the program is neither reused nor told anything.
  std::string Window;
};

class TProcesses {
 public:
  TProcesses();
  virtual ~TProcesses();
  TProcesses(const TProcesses&) = delete;
  TProcesses& operator=(const TProcesses&) = delete;

  // Records a program just started (its window not known yet).
  TInterfaceProcess& Add(const std::string& Program, const std::string& Arguments,
                         std::shared_ptr<platform::TProcess> Process);
  // The last started program of Program and Arguments (exact comparison,
  // letter case significant) that still runs and has announced itself;
  // ended ones met on the way are removed. Null when there is none.
  TInterfaceProcess* FindRunning(const std::string& Program, const std::string& Arguments);
  // A program announced itself (message 1104): Endpoint is stored into the
  // last record started with process identifier Pid; nothing when none was.
  virtual void SetWindowOf(const std::string& Endpoint, std::int64_t Pid);
  // A line that reached an endpoint of the editor (the main window's or a
  // run window's): an announcement "1104 <endpoint> <pid>" goes to
  // SetWindowOf and gives true; any other line false.
  bool TakeAnnouncement(const std::string& Line);
  // Posts 1108 (1107) to the endpoint of every record that has one, from
  // the last to the first; an endpoint that refuses is skipped. Never waits.
  virtual void NotifyAllChanged();
  virtual void NotifyAllClosing();
  // Asks every record's process whether it ended (reaping it once).
  void ReapEnded();

  std::size_t Count() const { return records_.size(); }
  const TInterfaceProcess& Record(std::size_t Index) const { return *records_[Index]; }

 private:
  void Notify(std::uint32_t Message);

  std::vector<std::unique_ptr<TInterfaceProcess>> records_;
  // Runs ReapEnded while a record's program may still run.
  std::unique_ptr<platform::TTimer> reaper_;
};

// Reads a record line "1104 <endpoint> <pid>": the endpoint an absolute path,
// the process identifier a decimal number from 1 to 2147483647. False for
// any other line.
bool ParseInterfaceStarted(const std::string& Line, std::string& Endpoint, std::int64_t& Pid);

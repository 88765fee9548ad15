/*
 * Keeps the records of started interface programs, matches announcements to them and posts notices
 * to those that announced themselves. Add appends a record without an endpoint and starts the
 * reaping timer; TakeAnnouncement later fills the endpoint in, and only then can FindRunning or
 * Notify reach the program. Searches run from the newest record to the oldest.
 */
#include "interfaces/processes.h"

#include "platform/files/process.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/gui/app/messages.h"

namespace {

// How often the list reaps programs nobody waits for.
constexpr std::uint32_t kReapIntervalMs = 1000;

}  // namespace

TProcesses::TProcesses() = default;

TProcesses::~TProcesses() = default;

TInterfaceProcess& TProcesses::Add(const std::string& Program, const std::string& Arguments,
                                   std::shared_ptr<platform::TProcess> Process) {
  auto record = std::make_unique<TInterfaceProcess>();
  record->Program = Program;
  record->Arguments = Arguments;
  // A record without a process gets Id 0, which no parsed announcement can match, as those start
  // at 1.
  record->Id = Process != nullptr ? Process->Id() : 0;
  record->Process = std::move(Process);
  records_.push_back(std::move(record));
  if (reaper_ == nullptr) {
    reaper_ = std::make_unique<platform::TTimer>();
    reaper_->SetInterval(kReapIntervalMs);
    reaper_->OnTimer = [this] { ReapEnded(); };
  }
  // Needed on every Add, not just the first: ReapEnded switches the timer off once nothing runs.
  reaper_->SetEnabled(true);
  // The reference survives growth of the list because records are held by pointer; it ends when
  // FindRunning erases the record.
  return *records_.back();
}

TInterfaceProcess* TProcesses::FindRunning(const std::string& Program, const std::string& Arguments) {
  for (std::size_t k = records_.size(); k-- > 0;) {
    TInterfaceProcess& record = *records_[k];
    if (record.Program != Program || record.Arguments != Arguments) continue;
    if (record.Process == nullptr || record.Process->Ended()) {
      // Erasing while counting down is sound: with three records, erasing index 1 moves only index
      // 2, already visited, and the loop goes on at 0.
      records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    // A running program that has not announced itself is passed over but kept, and an older match
    // may still be returned.
    if (!record.Window.empty()) return &record;
  }
  return nullptr;
}

// Newest first matters because the system can give an ended program's identifier to a later one
// while the old record is still listed.
void TProcesses::SetWindowOf(const std::string& Endpoint, std::int64_t Pid) {
  for (std::size_t k = records_.size(); k-- > 0;) {
    if (records_[k]->Id == Pid) {
      records_[k]->Window = Endpoint;
      return;
    }
  }
}

bool TProcesses::TakeAnnouncement(const std::string& Line) {
  std::string endpoint;
  std::int64_t pid = 0;
  if (!ParseInterfaceStarted(Line, endpoint, pid)) return false;
  SetWindowOf(endpoint, pid);
  return true;
}

void TProcesses::Notify(std::uint32_t Message) {
  const std::string line = NoticeRecord(Message);
  for (std::size_t k = records_.size(); k-- > 0;) {
    if (!records_[k]->Window.empty()) platform::PostEndpointLine(records_[k]->Window, line);
  }
}

void TProcesses::NotifyAllChanged() { Notify(kMsgInterfaceChanged); }

void TProcesses::NotifyAllClosing() { Notify(kMsgInterfaceClosing); }

void TProcesses::ReapEnded() {
  bool running = false;
  for (const auto& record : records_) {
    // No early exit at the first running program: asking Ended is what reaps, so each process has
    // to be asked.
    if (record->Process != nullptr && !record->Process->Ended()) running = true;
  }
  if (reaper_ != nullptr && !running) reaper_->SetEnabled(false);
}

bool ParseInterfaceStarted(const std::string& Line, std::string& Endpoint, std::int64_t& Pid) {
  platform::TEndpointRecord record;
  if (!platform::ParseEndpointRecord(Line, record) || record.Message != kMsgInterfaceStarted) return false;
  if (record.First.front() != '/') return false;
  const std::string& number = record.Second;
  // Ten digits fit the upper limit and keep the sum far from overflowing 64 bits. An empty number
  // passes the loop as 0 and is refused by the range test.
  if (number.size() > 10) return false;
  std::int64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 2147483647) return false;
  Endpoint = record.First;
  Pid = value;
  return true;
}

// The check and the repair of a parcel base (TDataBase::ControlAndRepair,
// cadbase/maintenance/basecheck.cpp), and the archive removal (TDataBase::DeleteArchive,
// cadbase/maintenance/basearchive.cpp), over a hostile base: record files whose records
// hold any flags, coordinates, ring offsets and link counts, ring and link
// files of any bytes. Neither may crash, raise, report to a sanitizer, walk
// without end or allocate beyond the files' own sizes.
//
// Oracles: a check leaves the four files byte for byte as they were (the
// record files' engine headers aside) and
// answers false exactly when it wrote a finding; a repair leaves in the
// folder only the base's files, the report (and a backup folder when
// asked), no temporary file; its report ends with the line that the links
// were rebuilt; the base opens again, and a check of the repaired base finds
// nothing. An archive removal either leaves the four files as they were or
// puts new ones in their place, leaves no other file than the base's own
// (a backup folder when asked), and when the base passed the check before,
// the removed base passes it too.
//
// Input: one choice byte (bit 0 repair, bit 1 backup, bit 2 reindex, bit 3
// archive removal instead of the check or repair, bits 4 to 7 the top four
// bits of its limit, the rest zero), then
// four parts, each a u16 length and its bytes: Dzialki.dat, Punkty.dat,
// Polaczen.dat, PunktDz.dat. The record files get their record sizes put
// right in their headers (a wrong one only stops the opening); the indexes
// are made anew by the opening.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "store_common.h"

namespace {

constexpr std::uint16_t kClient = 3;
constexpr char kReport[] = "kontrola.rap";
const char* const kFiles[] = {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName};

std::vector<std::uint8_t> RecordFile(const std::vector<std::uint8_t>& Part, std::uint16_t RecSize) {
  std::vector<std::uint8_t> file = Part;
  if (file.size() < RecSize) file.resize(RecSize);
  PutU16(file.data() + 12, RecSize);
  return file;
}

// The four files; the record files past their engine headers, whose change
// count the reopen's index rebuild raises.
std::vector<std::vector<std::uint8_t>> Snapshot() {
  std::vector<std::vector<std::uint8_t>> files;
  for (const char* name : kFiles) {
    std::vector<std::uint8_t> bytes = fuzz::ReadFile(fuzz::PathOf(name));
    if (std::string(name) == LotsDataFileName || std::string(name) == PointsDataFileName)
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(16, bytes.size())));
    files.push_back(std::move(bytes));
  }
  return files;
}

std::set<std::string> FolderNames() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::Scratch(), ec))
    names.insert(entry.path().filename().string());
  return names;
}

std::unique_ptr<TDataBase> OpenBase(std::vector<std::string>& Messages) {
  TDataBaseNeighbours neighbours;
  neighbours.MessageBox = [&Messages](const std::string& Text, const std::string&, unsigned) {
    Messages.push_back(Text);
    return platform::IDOK;
  };
  return std::make_unique<TDataBase>(fuzz::Scratch(), kClient, true, true, false, kDefaultLotNumberFormat,
                                     kDefaultPointNumberFormat, std::move(neighbours));
}

std::string Report() {
  const std::vector<std::uint8_t> bytes = fuzz::ReadFile(fuzz::PathOf(kReport));
  return std::string(bytes.begin(), bytes.end());
}

// The archive removal with Limit over the base just opened.
void RemoveArchive(TDataBase& Base, std::vector<std::string>& Messages, TPackedDateTime Limit, bool Backup) {
  const bool sound = Base.ControlAndRepair(false, false, true, fuzz::PathOf(kReport), false);
  fuzz::Check(Base.Error == 0, "the base does not open again after the check");
  std::filesystem::remove(fuzz::PathOf(kReport));
  Messages.clear();
  const auto before = Snapshot();
  const std::set<std::string> names = FolderNames();
  const bool replaced = Base.DeleteArchive(Limit, Backup);
  fuzz::Check(Base.Error == 0, "the base does not open again: " + std::to_string(Base.Error));
  for (const std::string& name : FolderNames()) {
    const bool known = names.count(name) > 0 || name == LotsIndexFileName || name == PointsIndexFileName ||
                       (replaced && Backup && name.rfind("Kopia", 0) == 0);
    fuzz::Check(known, "an archive removal left a file in the base folder: " + name);
  }
  if (!replaced) {
    fuzz::Check(Snapshot() == before, "a failed archive removal changed the base");
    return;
  }
  // One message at most: the backup's folder.
  fuzz::Check(Messages.size() <= (Backup ? 1u : 0u),
              "an archive removal showed a message: " + (Messages.empty() ? "" : Messages[0]));
  const bool again = Base.ControlAndRepair(false, false, true, fuzz::PathOf(kReport), false);
  fuzz::Check(!sound || (again && Report().empty()), "the removed base does not pass the check: " + Report());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const bool repair = (choice & 1) != 0;
  const bool backup = (choice & 2) != 0;
  const bool reindex = (choice & 4) != 0;
  const bool archive = (choice & 8) != 0;
  const TPackedDateTime limit = static_cast<TPackedDateTime>(choice >> 4) << 28;
  const auto parts = fuzz::TakeParts<4>(in);

  fuzz::EmptyScratch();
  fuzz::ResetEngine(false);

  const auto lots = RecordFile(parts[0], LotRecSize);
  const auto points = RecordFile(parts[1], PointRecSize);
  fuzz::PutFile(LotsDataFileName, lots.data(), lots.size());
  fuzz::PutFile(PointsDataFileName, points.data(), points.size());
  fuzz::PutFile(RingFileName, parts[2].data(), parts[2].size());
  fuzz::PutFile(LinkFileName, parts[3].data(), parts[3].size());

  std::vector<std::string> messages;
  auto base = OpenBase(messages);
  if (base->Error != 0) return 0;
  if (archive) {
    RemoveArchive(*base, messages, limit, backup);
    return 0;
  }
  const auto before = Snapshot();
  const std::set<std::string> names = FolderNames();
  const bool result = base->ControlAndRepair(reindex, repair, true, fuzz::PathOf(kReport), backup);
  fuzz::Check(base->Error == 0, "the base does not open again: " + std::to_string(base->Error));
  const std::string report = Report();
  fuzz::Check(report.empty() || report.size() >= 2, "a report line without its end");
  fuzz::Check(report.size() < 2 || report.compare(report.size() - 2, 2, "\r\n") == 0, "a report line not ended by CR LF");
  if (!repair) {
    fuzz::Check(Snapshot() == before, "a check changed the base");
    fuzz::Check(result == report.empty(), "a check answered against its report");
    fuzz::Check(messages.empty(), "a check showed a message: " + (messages.empty() ? "" : messages[0]));
    std::set<std::string> expected = names;
    expected.insert(kReport);
    fuzz::Check(FolderNames() == expected, "a check left a file in the base folder");
    return 0;
  }
  fuzz::Check(!result, "a repair answered that it found nothing");
  const std::string rebuilt =
      platform::Utf8ToCp1250("Powiązania pomiędzy punktami i działkami zostały odbudowane") + "\r\n";
  fuzz::Check(report.size() >= rebuilt.size() && report.compare(report.size() - rebuilt.size(), rebuilt.size(), rebuilt) == 0,
              "a repair's report does not end with its last line");
  for (const std::string& name : FolderNames()) {
    const bool known = names.count(name) > 0 || name == kReport || name == LotsIndexFileName ||
                       name == PointsIndexFileName || (backup && name.rfind("Kopia", 0) == 0);
    fuzz::Check(known, "a repair left a file in the base folder: " + name);
  }
  // One message at most: the backup's folder.
  fuzz::Check(messages.size() <= (backup ? 1u : 0u), "a repair showed a message: " + (messages.empty() ? "" : messages[0]));
  const bool again = base->ControlAndRepair(false, false, true, fuzz::PathOf(kReport), false);
  fuzz::Check(again && Report().empty(), "the repaired base does not pass the check: " + Report());
  return 0;
}

/*
 * Loads the import's input files into memory, keeps the report file and the error state, and
 * builds the texts shown to the user. The constructor opens everything and leaves its outcome in
 * the error state, which callers must read before they go on. Messages pass through
 * LotImportMessage and EncodeExchangeLine to WriteReportBytes, which appends them at a tracked
 * offset. The error state set along the way decides in FreeTempFiles whether the report is
 * deleted, and in LotsImportEndQuestion whether it is offered. Cleanup has two steps,
 * FreeTempFiles and then DiscardTemporaryReport, and the destructor runs both.
 */
#include "parcels/text_exchange/lotsimporter.h"

#include <new>
#include <utility>

#include "cadbase/services/lotmodel.h"
#include "foundation/text/filenames.h"
#include "foundation/text/textutil.h"
#include "foundation/users/users.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/gui/forms/dialogs.h"

namespace lotsimporter {
namespace {

// Widths of the lock table's two columns, in characters.
constexpr std::size_t kNumberColumn = 20;
// The header line and the rows in ReportLocked pad with the same two widths, which is what keeps
// the columns aligned.
constexpr std::size_t kHolderColumn = 40;

// Reads the regular file at Path whole into Bytes. False when it cannot be
// opened or read, or is larger than the cap; Bytes is then empty.
bool ReadWholeFile(const std::string& Path, std::string& Bytes) {
  Bytes.clear();
  if (!platform::FileExists(Path)) return false;
  platform::File file;
  // DenyWrite keeps other programs from changing the file between the size query and the read.
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyWrite)) return false;
  const std::int64_t size = file.Size();
  // The size is tested before anything is allocated. A negative size counts as a failure, and it
  // must be ruled out first because the cast to unsigned would turn it into a huge number. A file
  // of exactly 1 << 30 bytes still passes.
  if (size < 0 || static_cast<std::uint64_t>(size) > kLotsImportMaxInputBytes) return false;
  try {
    Bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    Bytes.clear();
    return false;
  }
  // An empty file is a success with empty Bytes, so the read is skipped for it. A short read
  // counts as a failure, and the partial content is dropped so that no caller parses half a file.
  if (size > 0 && file.ReadAt(0, Bytes.data(), Bytes.size()) != size) {
    Bytes.clear();
    return false;
  }
  file.Close();
  return true;
}

}  // namespace
}  // namespace lotsimporter

std::string LotImportMessage(std::int32_t Id, std::string_view Text) {
  // The concatenations below need a std::string, since operator+ does not join a string with a
  // string_view.
  const std::string t(Text);
  switch (Id) {
    case kLotMsgNoMemory:
      return "Brak pamięci";
    case kLotMsgBadStructure:
      return "Błąd struktury importowanych danych\r\n  Linia: " + t;
    case kLotMsgTooFewPoints:
      return "Do działki " + t + " powinny należeć przynajmniej 3 punkty";
    case kLotMsgRingNotClosed:
      return "Punkt początkowy i końcowy działki " + t + " powinień być taki sam";
    case kLotMsgAngleSum:
      return "Niezgodna suma kątów w działce " + t;
    case kLotMsgPointProtected:
      return "Punkt " + t + " istnieje i nie można go zmodyfikować";
    case kLotMsgStoredRingUnreadable:
      return "Błąd podczas odczytu z bazy punktów należących do działki " + t;
    case kLotMsgUnexpectedEnd:
      return "Nieoczekiwany koniec pliku wejściowego";
    case kLotMsgChangedNotInPrimary:
      return "Niezgodny łańcuch opisu: " + t;
    case kLotMsgPrimaryNotInBase:
      return "Błąd w pliku wejściowym. Działki " + t + " aktualnie brak w bazie.";
    case kLotMsgPerimetersDiffer:
      return "Niezgodne obwodnice";
    case kLotMsgLotsLocked:
      return "Poniższe działki są zablokowane";
    case kLotMsgPointsLocked:
      return "Poniższe punkty są zablokowane";
    case kLotMsgCannotAddLot:
      return "Błąd w bazie podczas odczytu punktów należących do importowanej działki " + t +
             "\r\n  Import przerwany.";
    case kLotMsgNoTempFiles:
      return "Nie można utworzyć plików tymczasowych w aktualnym katalogu";
    case kLotMsgPointReserved:
      return "Punkt " + t + " jest zarezerwowany";
    case kLotMsgPointJustification:
      return "Niedozwolona justyfikacja lub odnośnik dla punktu " + t;
    case kLotMsgLotJustification:
      return "Niedozwolona justyfikacja lub odnośnik dla działki " + t;
    case kLotMsgBadDenominator:
      return "Niedozwolony mianownik dla działki " + t;
    case kLotMsgOutOfRange:
      return "Współrzędna poza dopuszczalnym zakresem\r\n  Linia: " + t;
    case kLotMsgRingCountDiffers:
      return "Niezgodna ilość połączeń w działce " + t;
    case kLotMsgRingChainDiffers:
      return "Niezgodny łańcuch połączeń w działce " + t + " ";
    case kLotMsgCheckNumberPoint:
      return "Proszę sprawdzić punkt wstawienia numeru działki " + t;
    default:
      return "Nieznany błąd";
  }
}

// --- TLotsImporter ---------------------------------------------------------------------

TLotsImporter::TLotsImporter(TLotsImportOptions Options, TLotsDB& Group)
    : options_(std::move(Options)), group_(Group) {
  resolution_ = PointLineResolution(options_.Decimals);
  hasPrimary_ = !options_.PrimaryName.empty();
  // Both early returns leave a fully constructed object, so the destructor still runs and the
  // failure shows in ErrorState alone. The missing name is tested before any file is touched.
  if (options_.SecondaryName.empty()) {
    errorState_ = kLotsImportNoInput;
    return;
  }
  if (!OpenFiles()) {
    errorState_ = kLotsImportCannotOpen;
    return;
  }
  LotBatch.reserve(kLockBatchSize);
  PointBatch.reserve(kLockBatchSize);
  PrimaryLotBatch.reserve(kLockBatchSize);
  Conflicts.GrowStep = 1000;
}

TLotsImporter::~TLotsImporter() {
  FreeTempFiles();
  DiscardTemporaryReport();
}

bool TLotsImporter::OpenFiles() {
  // The inputs first, the report last: a failure leaves nothing open and
  // no report made.
  if (!lotsimporter::ReadWholeFile(options_.SecondaryName, secondary_)) return false;
  // The primary file is read after the secondary one, so its failure also has to drop the bytes
  // already loaded.
  if (hasPrimary_ && !lotsimporter::ReadWholeFile(options_.PrimaryName, primary_)) {
    secondary_.clear();
    return false;
  }
  std::string path;
  bool opened = false;
  if (options_.ReportName.empty()) {
    // The report dialog was cancelled: a report of a unique name, made
    // exclusively, which nobody else writes into.
    if (CreateTempFile(kLotsImportTempReportPrefix, kLotsImportTempReportExt, path)) {
      // Both flags are set before the open: the file already exists on disk at this point, and if
      // opening it fails, DiscardTemporaryReport below deletes it only when they are set.
      reportTemporary_ = true;
      reportCreated_ = true;
      // OpenExisting, because CreateTempFile has already made the file.
      opened = report_.Open(path, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                            platform::FileCreation::OpenExisting);
    }
  } else if (platform::SameFile(options_.ReportName, options_.SecondaryName) ||
             (hasPrimary_ && platform::SameFile(options_.ReportName, options_.PrimaryName))) {
    // A report chosen over an input file would empty it: the user's file
    // is kept and the import refused.
    platform::SetLastError(platform::kErrorSharingViolation);
  } else {
    path = options_.ReportName;
    // CreateAlways empties a file that already has this name, which is why the comparison with the
    // input files has to come before it.
    opened = report_.Open(path, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                          platform::FileCreation::CreateAlways);
    reportCreated_ = opened;
  }
  if (!opened) {
    // Nothing of an empty temporary report is worth keeping (the destructor
    // tries again when it cannot be deleted now).
    reportPath_ = reportTemporary_ ? path : std::string();
    // Deletes the file at reportPath_, so the path must be stored first. For a report the user
    // named it does nothing.
    DiscardTemporaryReport();
    secondary_.clear();
    primary_.clear();
    return false;
  }
  reportPath_ = std::move(path);
  return true;
}

void TLotsImporter::NoteReportFailure() {
  // Reads the platform's last error, so it must be called straight after the failing operation.
  // Later failures keep the first code.
  if (!reportFailed_) reportError_ = platform::LastError();
  reportFailed_ = true;
}

void TLotsImporter::WriteReportBytes(const std::string& Bytes) {
  // After a failure the lines would land after a gap or out of order: the
  // report ends at the last whole write.
  if (!report_.IsOpen() || reportFailed_) {
    if (!reportFailed_) {
      platform::SetLastError(platform::kErrorInvalidHandle);
      NoteReportFailure();
    }
    return;
  }
  // The offset is the sum of the whole writes so far: after lines of 30 and 50 bytes the next one
  // goes to offset 80. It advances only when every byte was written.
  const std::int64_t written = report_.WriteAt(reportSize_, Bytes.data(), Bytes.size());
  if (written != static_cast<std::int64_t>(Bytes.size())) {
    NoteReportFailure();
    return;
  }
  reportSize_ += Bytes.size();
}

void TLotsImporter::ReportError(std::int32_t Id, std::string_view Text) {
  // An error sets 11999 whatever the state was, while the warning -11002 only moves 0 to -11999. A
  // warning followed by an error therefore ends at 11999, and a warning after an error changes
  // nothing. The state is set before the write, so a failing report file cannot hide an error.
  if (Id != kLotMsgCheckNumberPoint)
    errorState_ = kLotsImportErrors;
  else if (errorState_ == kLotsImportOk)
    errorState_ = kLotsImportWarnings;
  WriteReportBytes(EncodeExchangeLine(LotImportMessage(Id, Text)));
}

// Leaves the error state alone. A line written while the state is still 0 would be lost, because
// FreeTempFiles deletes the report at that state; a message that sets the state has to accompany
// it.
void TLotsImporter::WriteReportLine(std::string_view Text) { WriteReportBytes(EncodeExchangeLine(Text)); }

void TLotsImporter::ReportFailureLine(std::string_view Text) {
  errorState_ = kLotsImportErrors;
  WriteReportBytes(EncodeExchangeLine(Text));
}

void TLotsImporter::ReportLocked(TLockTableKind Kind, const std::vector<std::string>& Batch,
                                 const TObjList& Found) {
  const bool points = Kind == TLockTableKind::Points;
  // Sets the error state and writes the heading before the table.
  ReportError(points ? kLotMsgPointsLocked : kLotMsgLotsLocked, "");
  // The table goes out in one write: a failure leaves no half of it.
  std::string table = EncodeExchangeLine(
      PadLeft(points ? "Punkt" : "Działka", lotsimporter::kNumberColumn) +
      PadLeft(points ? "Użytkownik blokujący punkt" : "Użytkownik blokujący działkę", lotsimporter::kHolderColumn));
  for (std::int32_t i = 0; i < Found.Count(); ++i) {
    const auto* conflict = dynamic_cast<const TErrorElem*>(Found.Items(i));
    if (conflict == nullptr) continue;
    // Batch must still hold the numbers in the order in which they were tested. With three
    // numbers, Index 2 gives the third; Index 3 or -1 gives a blank number, but the row still
    // names the holder.
    const bool inBatch = conflict->Index >= 0 && static_cast<std::size_t>(conflict->Index) < Batch.size();
    const std::string number = inBatch ? Batch[static_cast<std::size_t>(conflict->Index)] : std::string();
    table += EncodeExchangeLine(PadLeft(number, lotsimporter::kNumberColumn) +
                                PadLeft(UserManager().GetUserName(conflict->ClientId), lotsimporter::kHolderColumn));
  }
  WriteReportBytes(table);
}

bool TLotsImporter::FreeTempFiles() {
  if (freed_) return true;
  // Set before the work, so a second call returns true at once, even if the first one failed.
  freed_ = true;
  bool ok = true;
  // Views obtained earlier from SecondaryBytes and PrimaryBytes must not be used after this.
  secondary_ = std::string();
  primary_ = std::string();
  // The report is closed before the deletion below. A failed close is recorded as a report failure
  // but does not change the error state.
  if (report_.IsOpen() && !report_.Close()) {
    NoteReportFailure();
    ok = false;
  }
  // Only the state 0 deletes the report, including one the user named; warnings (-11999) keep it.
  // If the deletion fails, reportDeleted_ stays false, so DiscardTemporaryReport can try again for
  // a temporary report.
  if (errorState_ == kLotsImportOk && reportCreated_ && !reportDeleted_) {
    if (platform::DeleteFile(reportPath_))
      reportDeleted_ = true;
    else
      ok = false;
  }
  // --- The passes' temporary files -----------------------------------------------------
  // Every temporary record file and index made (".im1" to ".im6") is closed
  // and deleted, and the perimeter lists and the stored ring freed.
  if (!Temp.Free()) ok = false;
  SecondaryPerimeter = std::vector<TRingElem>();
  PrimaryPerimeter = std::vector<TRingElem>();
  BaseRing = std::vector<TRingEntry>();
  return ok;
}

bool TLotsImporter::DiscardTemporaryReport() {
  // Nothing to do for a named report, one that was not created or one already deleted, so repeated
  // calls do no harm.
  if (!reportTemporary_ || !reportCreated_ || reportDeleted_) return true;
  if (report_.IsOpen() && !report_.Close()) NoteReportFailure();
  // On failure the flag stays unset, and a later call, at the latest the destructor's, tries
  // again.
  if (!platform::DeleteFile(reportPath_)) return false;
  reportDeleted_ = true;
  return true;
}

// --- The command's messages ----------------------------------------------------------

std::optional<TLotsImportNotice> LotsImportCreateNotice(std::int32_t State) {
  constexpr unsigned kStop = platform::MB_OK | platform::MB_ICONERROR;
  switch (State) {
    case kLotsImportCannotOpen:
      return TLotsImportNotice{"Błąd podczas otwierania pliku(ów)", "Nie można dokonać importu", kStop};
    case kLotsImportNoInput:
      return TLotsImportNotice{"Nie podano pliku wejściowego", "Nie można dokonać importu", kStop};
    default:
      return std::nullopt;
  }
}

std::optional<TLotsImportNotice> LotsImportEndQuestion(std::int32_t State, bool ReportWriteFailed) {
  constexpr unsigned kAsk = platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION;
  // A report that lacks lines is said so before it is offered.
  const std::string lacking = ReportWriteFailed ? "Nie wszystkie komunikaty zapisano w pliku z raportem.\r\n" : "";
  switch (State) {
    case kLotsImportErrors:
      return TLotsImportNotice{lacking + "Wykryto błędy. Wyświetlić plik z raportem ?",
                               "Import nie może zostać przeprowadzony", kAsk};
    case kLotsImportWarnings:
      return TLotsImportNotice{lacking + "Wyświetlić plik z raportem ?", "Import został przeprowadzony", kAsk};
    default:
      // The state 0 gives no question even when a report write failed. The creation states 10002
      // and 11000 also end here; LotsImportCreateNotice has their texts.
      return std::nullopt;
  }
}

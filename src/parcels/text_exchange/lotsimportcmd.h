// "Import działek" (TLotsDB.ImportLots): the command that brings parcels and
// their boundary points from a parcel text file into the view's main base.
//
// In order: the user's rights (import, modification of the base) and a
// base open for writing; the import window (TLotsImportWnd); the report
// dialog (cancelled: the importer makes a temporary report, offered as
// usual and removed afterwards); the special right when existing points
// may move; the land-use code file when numbers come in the old contour
// notation; the active survey document unless the files carry their own;
// the importer (lotsimporter.h) with its creation notices. Then the lock
// manager's guard, the base's write transaction and, when documents are
// imported, the survey documents' sequence are taken (in that order, as
// the point import takes them, so that the two commands never wait for
// each other crosswise), the stages run in order while each answers true
// and the error state is 0, the importer's temporary files are freed, and
// the locks are released in reverse order on every path, an exception
// included. The end of the write transaction writes what it kept back: its
// failure is said. Last, by the error state, the report is offered; when a
// change failed after the base was changed in part, the question says so
// and names the report.
//
// The core (RunLotsImport) shows the import window, the report dialog and
// the land-use code dialog as forms (tests answer them with a scripted
// responder); message boxes, the report viewer, the progress window and the
// hourglass go through TLotsImportUi, so no test needs a screen.
//
// GUI thread only, as the base and its services. The caller owns the
// group, the survey documents and the sink, which must outlive the call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "parcels/text_exchange/lotsimporter.h"

class TLotsDB;
class TNTvView;
class TOperatService;

// The right of a user to import into the base.
inline constexpr std::uint32_t kRightImportLots = 0x0200;

inline constexpr char kLotsImportEndFailed[] =
    "Nie można dokończyć zapisu do bazy. Zaimportowane działki i punkty mogą nie zostać zapisane.";
inline constexpr char kLotsImportUnlockFailed[] = "Nie można zwolnić blokad bazy po imporcie działek.";
inline constexpr char kLotsImportErrorCaption[] = "Błąd";
inline constexpr char kLotsImportChangedCaption[] = "Import przerwany";

// What the command shows besides its forms.
class TLotsImportUi : public TLotsImportProgress {
 public:
  // A message box with platform::MB_* flags; the button pressed (IDOK,
  // IDYES, IDNO, IDCANCEL).
  virtual int Message(const std::string& Text, const std::string& Caption, unsigned Flags) = 0;
  // The report in the plain-text editor window, modally.
  virtual void ViewReport(const std::string& Path) = 0;
  // The hourglass cursor while the stages run. Must not raise.
  virtual void Hourglass(bool On) = 0;
};

// The sink over the screen: platform message boxes, TkbeditForm, a
// TProgressWnd and the application's cursor.
std::unique_ptr<TLotsImportUi> MakeScreenLotsImportUi();

// The question that offers the report after a change failed with the base
// changed in part (the parcels archived, the points and parcels written
// before the failure stay, and the report lists them): yes, no and cancel,
// question icon.
TLotsImportNotice LotsImportChangedInPartQuestion(const std::string& ReportPath, bool ReportWriteFailed);

// How a run of the command ended.
struct TLotsImportRun {
  // The stages were run (the importer was made and the locks taken).
  bool Ran = false;
  // The importer's error state at the end (0 when it was not made).
  std::int32_t State = kLotsImportOk;
  // A change failed after the base was changed in part.
  bool ChangedInPart = false;
  // Releasing the locks reported a failure (the base's write transaction
  // could not write what it kept back, or the guard or the documents).
  bool ReleaseFailed = false;
  // A stage raised; its text.
  std::optional<std::string> Raised;
  // The report as the importer named it (empty when none was made).
  std::string ReportPath;
  bool ReportWasTemporary = false;
};

// The command over Group with the survey documents Operats.
TLotsImportRun RunLotsImport(TLotsDB& Group, TOperatService& Operats, TLotsImportUi& Ui);

// TLotsDB.ImportLots: the menu command on the view's main group, with the
// view's survey documents, on screen.
void ImportLotsCommand(TNTvView& View, TLotsDB& Group);

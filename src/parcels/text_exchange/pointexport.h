// "Eksport punktów": the chosen points of the main parcels base written as a
// point text file (pointlines.h), with the fields ticked in TPointFields.
//
// The command (ExportPointsCommand): the export right, the selection window
// (point choice), the save dialog "Eksport punktów" ("Punkty", in the
// exchange directory, asking before it overwrites), a check that the file
// can be made there, TPointFields, then the core (ExportPointsToFile).
//
// The core writes the whole file under a temporary name beside the target
// and renames it over the target only when every line is written and
// flushed; a cancel before it, or any failure, leaves the file the user had
// (or none) and no temporary file. A point whose record cannot be read, or
// whose line could not be read back (a coordinate that is not finite), is
// left out and named in a message after the export.
//
// GUI thread only, as the base services behind the sources; the core itself
// touches no window and runs in tests over fakes. Sources, sinks and the
// services behind the adapters are the caller's and must outlive the call;
// the windows belong to the command that shows them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/gui/forms/forms.h"

class TLotsDB;
class TNTvView;
class TOperatService;
class TPointsService;

namespace platform {
class TButton;
class TCheckBox;
class TGroupBox;
}  // namespace platform

// --- Shared by the point and the parcel export ---------------------------------------

// What the exports show: messages and the progress window. The command's
// sink shows them on screen; tests record them.
class TExportUi {
 public:
  virtual ~TExportUi() = default;
  // A message box (platform::MB_* flags).
  virtual void Message(const std::string& Text, const std::string& Caption, unsigned Flags) = 0;
  // The progress window with Caption and the bar 0..Maximum; its position
  // set; gone again (also when the export fails).
  virtual void ProgressShow(const std::string& Caption, std::int32_t Maximum) = 0;
  virtual void ProgressPosition(std::int32_t Position) = 0;
  virtual void ProgressHide() = 0;
};

// How an export ended.
enum class TExportOutcome {
  Written,      // the file replaced by the new one
  WriteFailed,  // the new file could not be written or put in place: the
                // old file stays, no temporary file is left (message shown)
};

struct TExportResult {
  TExportOutcome Outcome = TExportOutcome::WriteFailed;
  // The platform error of a failed write.
  std::uint32_t Code = 0;
  // Records written (points, or parcel blocks).
  std::int32_t Written = 0;
  // What was left out, as the message after the export names it: point or
  // parcel numbers, or "rekord N" for a record that could not be read.
  std::vector<std::string> LeftOut;
  // The bytes of the file as written (CP1250, CR LF).
  std::uint64_t Bytes = 0;
};

// The prefix of the temporary file an export writes beside its target
// (<prefix><4 hex digits>.tmp).
inline constexpr char kExportTempPrefix[] = "tvexp";

inline constexpr char kExportNoRightText[] = "Użytkownik nie posiada prawa eksportu";
inline constexpr char kExportCannotOpenText[] = "Nie można otworzyć zbioru";
inline constexpr char kExportErrorCaption[] = "Błąd";

// Whether an export file can be made at Path: an existing file must open for
// writing (it is not changed), else a new file must be creatable in its
// folder (a probe file made and removed). False with the platform error in
// Code.
bool CanWriteExportFile(const std::string& Path, std::uint32_t& Code);

// The progress window of one export run by a core: Caption over the bar
// 0..Maximum from construction, gone again on every way out. Step(i) moves
// the bar to i at every hundredth record i (0, 100, 200, ...). Lives on the
// core's stack; Ui is the core's and outlives it.
class TExportProgress {
 public:
  TExportProgress(TExportUi& Ui, const char* Caption, std::int32_t Maximum);
  ~TExportProgress();
  TExportProgress(const TExportProgress&) = delete;
  TExportProgress& operator=(const TExportProgress&) = delete;
  void Step(std::int32_t I);

 private:
  TExportUi& ui_;
};

// The end of a core's export, after its read locks are released (Released:
// every release went well, else "Nie udało się zwolnić blokady plików
// bazy", "Błąd", stop icon). Bytes are written over Path through a
// temporary file beside it (platform::ReplaceSharedFile); on failure
// "Nie można zapisać zbioru <Path>" with the system's reason ("Błąd", stop
// icon) is shown. Fills Result's Outcome, Code and Bytes. After a written
// export with something left out: the message naming it (at most 30
// entries, then how many more), LeftOutIntro first.
void FinishExport(bool Released, const std::string& Path, const std::string& Bytes, const char* LeftOutIntro,
                  TExportUi& Ui, TExportResult& Result);

// The commands' steps on screen. The sink of message boxes and the progress
// window (TProgressWnd).
std::unique_ptr<TExportUi> MakeScreenExportUi();
// The selection window of Group's base service in Mode (kModePointChoice or
// kModeLotChoice); false when not confirmed or when the load reports an
// error above 0. RecNos: the chosen record numbers in the group's order.
bool ChooseExportRecords(TLotsDB& Group, std::int32_t Mode, std::vector<std::int32_t>& RecNos);
// The save dialog Title proposing Name in the exchange directory, asking
// before it overwrites; the exchange directory follows the chosen file.
// Then the check that the file can be written there, else "Nie można
// otworzyć zbioru" ("Błąd", stop icon). False: the command ends.
bool AskExportFile(const char* Title, const char* Name, bool PathMustExist, TExportUi& Ui, std::string& Path);
// The first steps of both commands: the export right of Group's base
// (else kExportNoRightText, stop icon), ChooseExportRecords in Mode, then
// AskExportFile. False: the command ends.
bool StartExportCommand(TLotsDB& Group, std::int32_t Mode, const char* Title, const char* Name, bool PathMustExist,
                        TExportUi& Ui, std::vector<std::int32_t>& RecNos, std::string& Path);
// The buttons at the foot of both field windows, made on Form in this (tab)
// order: OK (default, mrOk) at Left, Top; "Pomoc" (help HelpContext) and
// "Anuluj" (cancel, mrCancel) to its right. Form owns them.
void AddExportButtons(platform::TForm& Form, int Left, int Top, int HelpContext, platform::TButton*& Ok,
                      platform::TButton*& Help, platform::TButton*& Cancel);
// The document rule of a field window's point boxes (TPointFields,
// TLotFields): the seven field boxes Fields, in the window's tab order, are
// enabled exactly while Operat is unticked, and Operat ticked ticks them
// all; while OldVer (null before it is made) is ticked, Reference and Align
// stay disabled.
void FollowPointOperat(const platform::TCheckBox& Operat, std::initializer_list<platform::TCheckBox*> Fields,
                       const platform::TCheckBox* OldVer, platform::TCheckBox& Reference, platform::TCheckBox& Align);
inline constexpr int kExportButtonWidth = 86;
inline constexpr int kExportButtonHeight = 25;

// --- Point export ------------------------------------------------------------------------

// Where the point export reads.
class TPointExportSource {
 public:
  virtual ~TPointExportSource() = default;
  // The read transaction of the point files (TPointsService.LockFiles);
  // Unlock answers false when a release reported a failure.
  virtual void LockPointFiles() = 0;
  virtual bool UnlockPointFiles() = 0;
  virtual bool ReadPoint(std::int32_t RecNo, TPointRecord& Point) = 0;
  // The survey documents; null when the document base is closed.
  virtual TOperatRefs* Documents() = 0;
  // The document files' read sequence (only asked when Documents is set).
  virtual void LockDocumentFiles() = 0;
  virtual bool UnlockDocumentFiles() = 0;
};

// The source over an open base: its points service and the view's
// survey-document service (null or closed: no documents).
class TBasePointExportSource : public TPointExportSource {
 public:
  TBasePointExportSource(TPointsService& Points, TOperatService* Operats);
  void LockPointFiles() override;
  bool UnlockPointFiles() override;
  bool ReadPoint(std::int32_t RecNo, TPointRecord& Point) override;
  TOperatRefs* Documents() override;
  void LockDocumentFiles() override;
  bool UnlockDocumentFiles() override;

 private:
  TPointsService& points_;
  TOperatService* operats_;
  std::unique_ptr<TOperatRefs> refs_;
};

struct TPointExportOptions {
  // The ticked boxes of TPointFields. With Operat ticked the document
  // files are locked and the references written (when the document base
  // is open).
  TPointLineFields Fields;
  // "Ilość cyfr po przecinku" as stored (PointLineDecimals applies).
  int Decimals = 2;
};

inline constexpr char kPointExportProgress[] = "Eksport punktów trwa...";
inline constexpr char kPointsLeftOutIntro[] = "Nie wyeksportowano punktów, których nie można odczytać:";

// The export itself: the lines of the points RecNos (in that order) into
// Path. The progress bar (maximum RecNos.size()) is set to i at every
// hundredth point i (0, 100, 200, ...). With no box ticked an empty file is
// written. The locks are released, and the progress window goes, on every
// way out. After a written export what was left out is reported.
TExportResult ExportPointsToFile(TPointExportSource& Source, const std::vector<std::int32_t>& RecNos,
                                 const TPointExportOptions& Options, const std::string& Path, TExportUi& Ui);

// "Eksport punktów" (help context 3210): which fields the point lines
// carry. All ticked at the start, the seven field boxes disabled while
// "Operat" is ticked; "Operat" unticked and disabled when the document base
// is closed; the DOS-compatible format unticks and disables "Operat",
// "Odnośnik" and "Jusyfikacja". OK (Enter), "Pomoc", "Anuluj" (Escape).
class TPointFields : public platform::TForm {
 public:
  static constexpr int kHelpContext = 3210;
  explicit TPointFields(bool DocumentsOpen);

  // The ticked boxes.
  TPointLineFields Fields() const;

  // The seven field boxes are enabled exactly while Operat is unticked;
  // ticking Operat ticks them all.
  void OperatClick();
  // Ticking OldVerBtn unticks Operat, Reference and Align; these three are
  // enabled exactly while OldVerBtn is unticked.
  void OldVerBtnClick();

  platform::TGroupBox* FieldsBox = nullptr;
  platform::TCheckBox* Number = nullptr;
  platform::TCheckBox* Coordinates = nullptr;
  platform::TCheckBox* NCoordinates = nullptr;
  platform::TCheckBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* Reference = nullptr;
  platform::TCheckBox* Align = nullptr;
  platform::TCheckBox* Operat = nullptr;
  platform::TCheckBox* OldVerBtn = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  bool documentsOpen_;
};

// The command over Group with the survey documents Operats, its messages
// and progress through Ui (the export right, the selection window, the save
// dialog, TPointFields, the core).
void RunPointExport(TLotsDB& Group, TOperatService& Operats, TExportUi& Ui);
// TLotsDB.ExportPoints: the menu command on the view's main group, with the
// view's survey documents, on screen.
void ExportPointsCommand(TNTvView& View, TLotsDB& Group);

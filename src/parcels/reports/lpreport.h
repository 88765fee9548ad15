// "Wydruk działek, punktów i czołówek": the chosen parcels of the main
// parcels base, sorted by number, each with its parcel line (number, area,
// survey document), a column header and its boundary points in ring order
// (number, coordinates, feature, stabilisation, survey document and the
// length of the side from the previous point, the "czołówka", with its
// length corrected for the view's projection zone when that differs). On
// paper the parcels are separated by blank lines or a drawn line, put on
// pages of their own, or kept whole on one page.
//
// Locks. The parcels and points files are read-locked twice: for the
// gathering of the chosen parcels, and again for the output once the text
// file is open or the print job has begun (the output reads every parcel
// and its ring again). Both are released on every way out, an exception of
// the base included, and before any message, question or file dialog that
// waits for the user. A chosen parcel that cannot be read, whose number
// does not fit the parcel number format or whose ring cannot be read makes
// the report ask once, after the gathering, whether to go on; a parcel
// whose ring cannot be read is then listed with its parcel line and
// header only.
//
// GUI thread only (the base services, the windows and the printer live
// there). The source reads through services the caller owns; the gathered
// list owns its entries; the options window keeps references to the
// records it was given (not owned).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "parcels/reports/reportlayout.h"
#include "shell/config/config.h"

class TDataBase;
class TLotsDB;
class TLotsService;
class TOperatService;

namespace platform {
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPrinter;
class TRadioButton;
}  // namespace platform

// The window's caption and the print job's title.
inline constexpr char kLotsPointsJobTitle[] = "Wydruk działek, punktów i czołówek";
inline constexpr char kLotsPointsUnlockFailed[] = "Nie udało się zwolnić blokady plików bazy";

// --- Reading -------------------------------------------------------------------------------

// Where the report reads.
class TLotsPointsSource {
 public:
  virtual ~TLotsPointsSource() = default;
  // The read transaction of the parcels and points files; Unlock answers
  // false when a release reported a failure.
  virtual void LockFiles() = 0;
  virtual bool UnlockFiles() = 0;
  virtual bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) = 0;
  // The ring of Lot in ring order, the first point repeated at the end, as
  // TPointGClass items (the list emptied first); false when it cannot be
  // read whole.
  virtual bool ReadRing(const TLotRecord& Lot, TObjList& Ring) = 0;
  // The plane area and the area corrected for the view's zone; false when
  // the ring cannot be read.
  virtual bool LotArea(const TLotRecord& Lot, double& Area, double& TerrainArea) = 0;
  // The designation of survey document Document; false when the
  // survey-document base is closed or the document cannot be read.
  virtual bool Designation(std::uint32_t Document, std::string& Text) = 0;
  virtual const TNumberFormat& LotFormat() const = 0;
};

// The source over an open base, its parcels service (whose Zone gives the
// area correction) and the view's survey-document service (null: none).
class TBaseLotsPointsSource : public TLotsPointsSource {
 public:
  TBaseLotsPointsSource(TDataBase& Base, TLotsService& Lots, TOperatService* Operats);
  void LockFiles() override;
  bool UnlockFiles() override;
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override;
  bool ReadRing(const TLotRecord& Lot, TObjList& Ring) override;
  bool LotArea(const TLotRecord& Lot, double& Area, double& TerrainArea) override;
  bool Designation(std::uint32_t Document, std::string& Text) override;
  const TNumberFormat& LotFormat() const override;

 private:
  TDataBase& base_;
  TLotsService& lots_;
  TOperatService* operats_;
};

// One entry of the gathered list: the key of the parcel number in the
// parcel number format, and the parcel's record number.
class TLotsPointsItem : public TSObject {
 public:
  TLotsPointsItem(std::string Key, std::int32_t RecNo) : TSObject(std::move(Key)), RecNo(RecNo) {}
  std::int32_t RecNo = 0;
};

// What the gathering gives.
struct TLotsPointsList {
  // TLotsPointsItem, sorted by key.
  TStrSOList Items;
  // The longest point number (characters) and the largest absolute X or Y
  // over the ring points of every parcel read, its number fitting or not.
  int LongestPoint = 0;
  double LargestCoordinate = 0;
  // Chosen parcels that could not be read, whose number does not fit the
  // format, or whose ring could not be read.
  std::int32_t Errors = 0;
  // Every release of the read lock went well.
  bool Unlocked = true;
};

// Reads the parcels RecNos (in that order) under the source's read lock,
// with the hourglass shown, and fills List (emptied first), then sorts it
// by key. The lock is released and the hourglass ended on every way out,
// an exception included.
void GatherLotsPoints(TLotsPointsSource& Source, const std::vector<std::int32_t>& RecNos, TReportUi& Ui,
                      TLotsPointsList& List);

// --- Output --------------------------------------------------------------------------------

// The options of one output: the document's record after the window.
struct TLotsPointsShape {
  TLPPrnConfig Options;
  int Decimals = 2;
  std::int32_t Zone = 0;        // of the side lengths' correction; 0: none
  int NumberWidth = 9;          // max(longest point number + 3, 9)
  int CoordinateWidth = 7;      // coordinate length + 3
};
TLotsPointsShape LotsPointsShape(const TLotsPointsList& List, const TLPPrnConfig& Options, int Decimals,
                                 std::int32_t Zone);

// The text-file form of List into an opened File, each parcel read again
// (one that cannot be read is left out); the progress window "Druk do
// pliku trwa..." meanwhile. The caller holds the read lock.
void WriteLotsPointsText(TLotsPointsSource& Source, const TLotsPointsList& List, const TLotsPointsShape& Shape,
                         TReportTextFile& File, TReportUi& Ui);
// The printed form of List on Report (Begin included), each parcel read
// again; stops when the job is aborted or fails. The caller holds the read
// lock.
void PrintLotsPoints(TLotsPointsSource& Source, const TLotsPointsList& List, const TLotsPointsShape& Shape,
                     TPrintedReport& Report);

// --- The run after the window --------------------------------------------------------------

struct TLotsPointsJob {
  TLPPrnConfig Options;    // the document's record
  std::int32_t Zone = 0;   // the view's projection zone
  int Decimals = 2;        // the document's decimals
  bool ToFile = false;     // "Drukuj do pliku"
  std::string FileName;    // "Nazwa pliku"
};

enum class TLotsPointsOutcome {
  Stopped,       // not gone on after the read errors: no output
  Done,          // the output is complete
  Cancelled,     // the print job's start was cancelled, or the job aborted
  OutputFailed,  // the file or the printout failed (said)
};

// Gathers, asks "Wystąpiły błędy przy odczytywaniu działek z bazy.
// Kontynuować ?" once (Yes and No, stop icon, empty caption) when a chosen
// parcel could not be read whole, then writes the text file or the
// printout under a new read lock. Settings: the document's (page layout and
// font). The printout goes to Device when given (no print job), else to
// Printer, else to the program's printer. Every message comes after the
// read lock is released.
TLotsPointsOutcome RunLotsPoints(TLotsPointsSource& Source, const std::vector<std::int32_t>& RecNos,
                                 const TLotsPointsJob& Job, const TConfig& Settings, TReportUi& Ui,
                                 TReportDevice* Device = nullptr, platform::TPrinter* Printer = nullptr);

// TLotsDB.PrintLotsPoints over Group: the printing right, the selection
// window (parcels), TPrnLPWnd with Records (a record of the call's own when
// the view has no document window; the survey-document check boxes off
// unless Operats is open); any result but OK ends the command; then
// RunLotsPoints with the group's zone, settings and base.
void LotsPointsCommand(TLotsDB& Group, TOperatService* Operats, TReportRecords<TLPPrnConfig> Records,
                       TReportUi& Ui, TReportDevice* Device = nullptr, platform::TPrinter* Printer = nullptr);

// --- The options window --------------------------------------------------------------------

// "Wydruk działek, punktów i czołówek" (help topic 33112): "Tytuł:"
// (Title), "Obcinanie numerów punktów" (Cut), the group "Drukuj dla
// punktów" with "Współrzędne" (Coord), "Cechę" (Feature), "Stabilizację"
// (Stabilization), "Operat" (POperat) and "Czołówki" (Distance), then
// "Wydruk operatów dla działek" (LOperat), "Każda działka na oddzielnej
// stronie" (SeparateLot), the group "Oddzielanie działek na stronie" with
// "pustą linią" (SpaceSeparator) and "linią" (LineSeparator), "Nie dziel
// jednej działki na dwie strony" (ProtectLot), then the buttons of every
// report window. Without an open survey-document base POperat and LOperat
// are cleared and disabled. Closed with OK it writes the controls into
// Options and copies Options over Default (when given).
class TPrnLPWnd : public TReportOptionsWnd {
 public:
  static constexpr int kHelpContext = 33112;
  TPrnLPWnd(TLPPrnConfig& Options, TLPPrnConfig* Default, bool OperatsOpen);

  platform::TLabel* TitleLabel = nullptr;
  platform::TEdit* Title = nullptr;
  platform::TCheckBox* Cut = nullptr;
  platform::TGroupBox* PointsBox = nullptr;
  platform::TCheckBox* Coord = nullptr;
  platform::TCheckBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* POperat = nullptr;
  platform::TCheckBox* Distance = nullptr;
  platform::TCheckBox* LOperat = nullptr;
  platform::TCheckBox* SeparateLot = nullptr;
  platform::TGroupBox* SeparatorBox = nullptr;
  platform::TRadioButton* SpaceSeparator = nullptr;
  platform::TRadioButton* LineSeparator = nullptr;
  platform::TCheckBox* ProtectLot = nullptr;

 protected:
  void StoreOptions() override;

 private:
  TLPPrnConfig& options_;
  TLPPrnConfig* default_;
};

// The areas of the chosen parcels of the main parcels base, sorted by
// number: "Wydruk pól działek" (the report, printed or as a text file, with
// the plane area "zred.", the terrain area "rzecz." when the view has a
// projection zone, and optional totals) and "Przenoszenie pól" (the transfer
// file: the numbers with their areas in decimals). Both end with the message
// of the total areas.
//
// The areas are collected under a read lock of the parcels and points files
// that covers the collection only; the output works on the collected list.
// A parcel that cannot be read, whose number does not fit the parcel number
// format or whose ring cannot be read is left out, and one question after
// the collection asks whether to go on. The lock is released on every path
// (an exception of the base included) and before that question.
//
// GUI thread only (the base services, the windows and the printer live
// there). The sources read through services the caller owns; a collected
// list owns its entries; the options window keeps references to the
// records it was given (not owned).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "foundation/containers/sortedlist.h"
#include "parcels/reports/reportlayout.h"
#include "shell/config/config.h"

class TDataBase;
class TLotsDB;
class TLotsService;

namespace platform {
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform

inline constexpr char kAreaReportJobTitle[] = "Wydruk pól działek";
inline constexpr char kAreaReportTotalsCaption[] = "Wydruk pól działek";
inline constexpr char kAreaTransferTotalsCaption[] = "Przenoszenie pól działek";
inline constexpr char kAreaTransferOpenCaption[] = "Export pól niemożliwy";
inline constexpr char kAreaTransferProgressCaption[] = "Export pól trwa...";
inline constexpr char kAreaUnlockFailed[] = "Nie udało się zwolnić blokady plików bazy";

// --- Collecting ----------------------------------------------------------------------------

// Where the areas are read.
class TLotAreaSource {
 public:
  virtual ~TLotAreaSource() = default;
  // The read transaction of the parcels and points files; Unlock answers
  // false when a release reported a failure.
  virtual void LockFiles() = 0;
  virtual bool UnlockFiles() = 0;
  virtual bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) = 0;
  // The plane area and the area corrected for the view's zone; false when
  // the ring cannot be read.
  virtual bool LotArea(const TLotRecord& Lot, double& Area, double& TerrainArea) = 0;
  virtual const TNumberFormat& LotFormat() const = 0;
};

// The source over an open base and its parcels service (whose Zone gives
// the correction).
class TBaseLotAreaSource : public TLotAreaSource {
 public:
  TBaseLotAreaSource(TDataBase& Base, TLotsService& Lots);
  void LockFiles() override;
  bool UnlockFiles() override;
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override;
  bool LotArea(const TLotRecord& Lot, double& Area, double& TerrainArea) override;
  const TNumberFormat& LotFormat() const override;

 private:
  TDataBase& base_;
  TLotsService& lots_;
};

// What the collection gives: the entries (TLotAreas: the key of the
// parcel number in the parcel number format, the plane area, the terrain
// area) and the totals.
struct TLotAreaList {
  TStrSOList Items;
  double PlaneSum = 0;
  double TerrainSum = 0;
  // The sums of the per-parcel whole areas (halves to even).
  std::int64_t WholePlaneSum = 0;
  std::int64_t WholeTerrainSum = 0;
  // The longest parcel number, in characters as stored.
  int LongestNumber = 0;
  // The largest per-parcel whole area (plane or terrain), when asked for.
  std::int64_t LargestWhole = 0;
  // A parcel was left out.
  bool Errors = false;
  // Every release of the read lock went well.
  bool Unlocked = true;
};

// Reads the parcels RecNos (in that order) under the source's read lock,
// with the hourglass shown, and fills List (emptied first); the entries are
// then sorted by key. TrackLargest: keep LargestWhole (the report without
// totals). The lock is released and the hourglass ended on every way out,
// an exception included.
void CollectLotAreas(TLotAreaSource& Source, const std::vector<std::int32_t>& RecNos, bool TrackLargest,
                     TReportUi& Ui, TLotAreaList& List);

// The number of decimal digits of a whole area (1 for 0 and below).
int AreaDigits(std::int64_t Whole);

// --- The report ----------------------------------------------------------------------------

// The columns of the report: Zoned adds the "rzecz." column.
struct TAreaReportShape {
  std::string Title;
  bool Cut = false;
  bool Sum = true;
  bool Zoned = false;
  int NumberWidth = 10;  // max(longest number + 3, 10)
  int AreaWidth = 8;     // max(area length + 3, 8)
};

// The shape of the report of List with Options: the area length follows the
// larger whole sum with Sum, else the largest whole area.
TAreaReportShape AreaReportShape(const TLotAreaList& List, const TAreaPrnConfig& Options, bool Zoned);

// The text-file form into an opened File (the title, "pole (m^2)", the
// header, the rows, the totals without a line end after them); the progress
// window "Druk do pliku trwa..." meanwhile.
void WriteAreaReportText(const TLotAreaList& List, const TAreaReportShape& Shape, TReportTextFile& File,
                         TReportUi& Ui);
// The printed form on Report (Begin included): the title, "pole (m^2)",
// the header, the rows with page breaks, the totals never starting on a
// page's last line.
void PrintAreaReport(const TLotAreaList& List, const TAreaReportShape& Shape, TPrintedReport& Report);

// --- The transfer file ---------------------------------------------------------------------

struct TAreaTransferOptions {
  std::string FileName;
  bool Area = true;   // the plane area
  bool AreaP = true;  // the terrain area
  int Decimals = 2;
};

enum class TAreaTransferOutcome { Written, OpenFailed, WriteFailed };

// The transfer file: one line per entry, the number right-aligned in 24,
// the ticked areas with Decimals right-aligned in 14 each, CR LF; no title.
// An unopened file says "Nie można otworzyć pliku: <name>" ("Export pól
// niemożliwy", stop icon); a failed write says what failed ("Błąd", stop
// icon). The progress window "Export pól trwa..." meanwhile.
TAreaTransferOutcome WriteAreaTransfer(const TLotAreaList& List, const TAreaTransferOptions& Options,
                                       TReportUi& Ui);

// --- The run after the windows -------------------------------------------------------------

// The message of the totals: "Sumaryczna powierzchnia: " with the exact
// plane sum in Decimals, " Z sumy: " and the whole sum; with Zoned a CR LF
// and the same for the terrain ("Sumaryczna powierzchnia terenu: ").
std::string AreaTotalsText(const TLotAreaList& List, int Decimals, bool Zoned);

// One run of either command once its window was confirmed.
struct TLotAreaJob {
  bool Print = true;       // the report; false: the transfer
  std::int32_t Zone = 0;   // the view's projection zone; above 0: the terrain column
  int Decimals = 2;        // the document's decimals
  // The report.
  TAreaPrnConfig Options;
  bool ToFile = false;     // "Drukuj do pliku"
  std::string FileName;    // "Nazwa pliku"
  // The transfer.
  TAreaTransferOptions Transfer;
};

enum class TLotAreaRunOutcome {
  Stopped,    // not gone on after the read errors: no output, no totals
  Done,       // the output made, the totals shown
  OutputFailed,  // the output failed (said), the totals shown all the same
};

// Collects, asks "Wystąpiły błędy przy odczytywaniu działek z bazy.
// Kontynuować ?" once (Yes and No, stop icon, empty caption) when a parcel
// was left out, writes the output (the report's text file or printout on
// the device, or the transfer file) and shows the totals (information
// icon). Every message comes after the read lock is released.
// Settings: the document's (the page layout and the font of the printout);
// the printout goes to Device, or to the program's printer when null.
TLotAreaRunOutcome RunLotAreas(TLotAreaSource& Source, const std::vector<std::int32_t>& RecNos,
                               const TLotAreaJob& Job, const TConfig& Settings, TReportUi& Ui,
                               TReportDevice* Device = nullptr);

// TLotsDB.PrintLotAreas over Group: the printing right, the selection
// window (parcels), then for the report TPrnAreaWnd with Records (a record
// of the call's own when the view has no document window), for the
// transfer TExportLotAreaWnd (AreaP unticked and disabled at zone 0); any
// result but OK ends the command; then RunLotAreas with the group's zone,
// settings and base.
void LotAreasCommand(TLotsDB& Group, bool Print, TReportRecords<TAreaPrnConfig> Records, TReportUi& Ui,
                     TReportDevice* Device = nullptr);

// --- The options window --------------------------------------------------------------------

// "Wydruk pól powierzchni" (help topic 33111): "Tytuł:" (Title), "Obcinanie
// numerów działek" (Cut), "Sumować pola na końcu wydruku" (Sum), then the
// buttons of every report window. Closed with OK it writes the controls into
// Options and copies Options over Default (when given).
class TPrnAreaWnd : public TReportOptionsWnd {
 public:
  static constexpr int kHelpContext = 33111;
  TPrnAreaWnd(TAreaPrnConfig& Options, TAreaPrnConfig* Default);

  platform::TLabel* TitleLabel = nullptr;
  platform::TEdit* Title = nullptr;
  platform::TCheckBox* Cut = nullptr;
  platform::TCheckBox* Sum = nullptr;

 protected:
  void StoreOptions() override;

 private:
  TAreaPrnConfig& options_;
  TAreaPrnConfig* default_;
};

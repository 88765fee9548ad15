// The coordinate report of the chosen points of a parcels base ("Wydruk
// współrzędnych"): number, X and Y, feature code, stabilisation mark and
// the survey document of each point, sorted by number, on the printer or
// in a text file by the active document's settings. Its options window
// TPrintCoordWnd edits the document's TCoordPrnConfig.
//
// The points files are read-locked from before the first point is read
// until the output is complete, and released on every path and before any
// message that waits for the user. A point that cannot be read is not
// listed; when any could not be read the user is asked once whether to go
// on, so that a damaged base never gives a list that only looks complete.
//
// GUI thread only. Nothing here owns the base, its services, the survey
// documents or the options records it is given; the window owns its
// controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cadbase/files/numbers.h"
#include "parcels/reports/reportlayout.h"
#include "shell/config/config.h"

namespace platform {
class TCheckBox;
class TComboBox;
class TGroupBox;
}  // namespace platform

class TLotsDB;
class TOperatService;
class TPointsService;

inline constexpr char kCoordReportJobTitle[] = "Wydruk współrzędnych punktów";
inline constexpr int kCoordReportHelpTopic = 3212;
// The titles the window offers.
inline constexpr char kCoordTitleBoundary[] = "Wykaz współrzędnych punktów granicznych";
inline constexpr char kCoordTitleControl[] = "Wykaz współrzędnych osnowy geodezyjnej";

// "Wydruk współrzędnych punktów": the title (an editable list of the two
// titles above), "Obcinanie numerów punktów" and, in the group "Drukuj",
// the columns. OperatsOpen false: "Operat" cleared and disabled (and so
// stored with OK). Closed with OK the controls go into Options and Options
// over Default (when not null).
class TPrintCoordWnd : public TReportOptionsWnd {
 public:
  TPrintCoordWnd(TCoordPrnConfig& Options, TCoordPrnConfig* Default, bool OperatsOpen);

  platform::TComboBox* Title = nullptr;
  platform::TCheckBox* Cut = nullptr;
  platform::TGroupBox* PrintBox = nullptr;
  platform::TCheckBox* Coord = nullptr;
  platform::TCheckBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* Operat = nullptr;

 protected:
  void StoreOptions() override;

 private:
  TCoordPrnConfig& options_;
  TCoordPrnConfig* default_;
};

// Where the report reads: the points service of the base, the base's point
// number format and the survey documents (null or closed: none).
struct TCoordReportSource {
  TPointsService& Points;
  const TNumberFormat& PointFormat;
  TOperatService* Operats = nullptr;
};

// What a run did, for the caller and the tests.
struct TCoordReportRun {
  TReportResult Result;
  bool Output = false;   // the text file or the printout was begun
  int Listed = 0;        // points in the sorted list
  int Unreadable = 0;    // chosen points that could not be read
};

// The report over the chosen point records RecNos with the options of the
// document (Options) and its settings (decimals, "Drukuj do pliku", "Nazwa
// pliku", page numbering, margin, font). The printed form goes to Device,
// or to the program's printer when it is null. Failures are shown through
// Ui after the lock is released.
TCoordReportRun WriteCoordReport(TCoordReportSource& Source, const std::vector<std::int32_t>& RecNos,
                                 const TCoordPrnConfig& Options, const TConfig& Settings, TReportUi& Ui,
                                 TReportDevice* Device = nullptr);

// The whole command on Group: the printing right, the selection window in
// points mode, the load error, the window over Records (a record of its
// own when Records has none), then the report.
void RunCoordReportCommand(TLotsDB& Group, TOperatService* Operats, TReportRecords<TCoordPrnConfig> Records,
                           TReportUi& Ui, TReportDevice* Device = nullptr);

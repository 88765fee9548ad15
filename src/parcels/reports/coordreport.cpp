/*
 * Lists the chosen points in number order, in a text file or page by page on a printing device.
 * RunCoordReportCommand collects the record numbers, lets the window change the options and hands
 * both to WriteCoordReport. There the points are read twice: TCoordReport::Gather builds the
 * sorted list and measures the columns, then WriteFile or Print reads each point again for its
 * row. Gather must run before either output, since order and widths come from it. Between the
 * passes the read lock is dropped if the user has to be asked about unreadable points.
 */
#include "parcels/reports/coordreport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "parcels/reports/reportcmds.h"
#include "parcels/reports/reportlayout.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"

using namespace platform;

// --- The options window ------------------------------------------------------------------

TPrintCoordWnd::TPrintCoordWnd(TCoordPrnConfig& Options, TCoordPrnConfig* Default, bool OperatsOpen)
    : TReportOptionsWnd("Wydruk współrzędnych punktów", kCoordReportHelpTopic, 430, 200),
      options_(Options),
      default_(Default) {
  // The options stand on a panel of their own, so that Tab walks them
  // before the column of buttons beside them.
  auto* panel = Place<TPanel>(nullptr, "OptionsPanel", nullptr, 0, 0, 330, ClientHeight());
  panel->SetBevelOuter(TBevelCut::None);
  panel->SetCaption("");
  auto* titleLabel = Place<TLabel>(panel, "TitleLabel", "&Tytuł:", 8, 12, 48, 16);
  Title = Place<TComboBox>(panel, "Title", nullptr, 60, 8, 262, 21);
  Title->SetStyle(TComboBoxStyle::DropDown);
  Title->Items().Add(kCoordTitleBoundary);
  Title->Items().Add(kCoordTitleControl);
  titleLabel->SetFocusControl(Title);
  Cut = Place<TCheckBox>(panel, "Cut", "&Obcinanie numerów punktów", 8, 40, 314, 20);
  PrintBox = Place<TGroupBox>(panel, "PrintBox", "Drukuj", 8, 68, 314, 120);
  Coord = Place<TCheckBox>(PrintBox, "Coord", "&Współrzędne", 10, 20, 290, 20);
  Feature = Place<TCheckBox>(PrintBox, "Feature", "&Cechę", 10, 44, 290, 20);
  Stabilization = Place<TCheckBox>(PrintBox, "Stabilization", "&Stabilizację", 10, 68, 290, 20);
  Operat = Place<TCheckBox>(PrintBox, "Operat", "Op&erat", 10, 92, 290, 20);
  AddButtons();

  Title->SetText(options_.Title);
  Cut->SetChecked(options_.CutNumbers);
  Coord->SetChecked(options_.Coordinates);
  Feature->SetChecked(options_.Feature);
  Stabilization->SetChecked(options_.Stabilisation);
  Operat->SetChecked(options_.Operat);
  if (!OperatsOpen) {
    Operat->SetChecked(false);
    Operat->SetEnabled(false);
  }
  SetActiveControl(Title);
}

void TPrintCoordWnd::StoreOptions() {
  options_.Title = Title->Text();
  options_.CutNumbers = Cut->Checked();
  options_.Coordinates = Coord->Checked();
  options_.Feature = Feature->Checked();
  options_.Stabilisation = Stabilization->Checked();
  options_.Operat = Operat->Checked();
  // Copied last and as a whole record, so the default ends up equal to what was just stored for
  // the document.
  if (default_ != nullptr) *default_ = options_;
}

// --- The report --------------------------------------------------------------------------

namespace coordreport {

struct TItem {
  std::string Key;
  std::int32_t RecNo = 0;
};

// The read transaction of the points files, released by Release or, at the
// latest, when it goes.
class TPointFilesRead {
 public:
  explicit TPointFilesRead(TPointsService& Points) : points_(Points) { Take(); }
  ~TPointFilesRead() { (void)Release(); }
  TPointFilesRead(const TPointFilesRead&) = delete;
  TPointFilesRead& operator=(const TPointFilesRead&) = delete;

  // Does nothing while the lock is held, so one Release is enough however often Take was called.
  void Take() {
    if (held_) return;
    points_.LockFiles(false);
    held_ = true;
  }
  // True when the release reported no failure (or nothing was held).
  bool Release() {
    if (!held_) return true;
    // Cleared before the unlock is tried, so a failed release is not repeated by the destructor.
    held_ = false;
    return points_.UnlockFiles(false);
  }

 private:
  TPointsService& points_;
  bool held_ = false;
};

// The columns shown, their widths and the texts of a point.
class TCoordReport {
 public:
  TCoordReport(TCoordReportSource& Source, const TCoordPrnConfig& Options, const TConfig& Settings)
      : source_(Source), options_(Options), decimals_(ReportDecimals(Settings)) {}

  // Reads every chosen point: the sorted list, the longest number and the
  // largest absolute coordinate. Answers how many could not be read.
  int Gather(const std::vector<std::int32_t>& RecNos) {
    // Items are appended, not replaced, so a second call on the same object would list the points
    // twice.
    int unreadable = 0;
    double largest = 0;
    TPointRecord point;
    for (const std::int32_t recNo : RecNos) {
      if (!source_.Points.ReadPoint(recNo, point)) {
        ++unreadable;
        continue;
      }
      std::string key;
      if (FormatNumberFieldEx(point.Number, source_.PointFormat, key)) items_.push_back({std::move(key), recNo});
      // A number that does not fit is not listed but still widens the columns.
      longest_ = std::max(longest_, static_cast<int>(Utf8ToCp1250(point.Number).size()));
      // Both axes feed one maximum, so the X and Y columns get the same width. Of 5432100.25 and
      // -7498765.5 the second counts, as 7498765.5.
      for (const double v : {point.X, point.Y})
        if (std::fabs(v) > largest) largest = std::fabs(v);
    }
    coordLength_ = FixedLength(largest, decimals_);
    // Stable, so points with equal keys keep the order they had in RecNos.
    std::stable_sort(items_.begin(), items_.end(), [](const TItem& A, const TItem& B) { return A.Key < B.Key; });
    return unreadable;
  }

  int Count() const { return static_cast<int>(items_.size()); }

  // Columns are padded by character count, so the headings and the rows must use the same widths
  // and test the same options in the same order.
  void WriteFile(TReportTextFile& File, TReportUi& Ui) {
    const int numberWidth = NumberWidth();
    const int coordWidth = coordLength_ + 3;
    File.Title(options_.Title);
    TReportProgress progress(Ui, Count());
    File.Left("Nr punktu", numberWidth);
    if (options_.Coordinates) {
      File.Right("wsp.X", coordWidth);
      File.Right("wsp.Y", coordWidth);
    }
    if (options_.Feature) File.Right("Cecha", 6);
    if (options_.Stabilisation) File.Right("St.", 4);
    if (options_.Operat) File.Put("  Podstawa zmian");
    File.EndLine();
    File.EndLine();
    TPointRecord point;
    // A failed write ends the loop through Ok; the caller then learns of it from Finish.
    for (int i = 0; i < Count() && File.Ok(); ++i) {
      progress.Item(i);
      // The list keeps only the record number, so the point is read anew; if that fails now, its
      // row is left out.
      if (!source_.Points.ReadPoint(items_[static_cast<std::size_t>(i)].RecNo, point)) continue;
      File.Number(point.Number, options_.CutNumbers, numberWidth);
      if (options_.Coordinates) {
        File.Right(FixedText(point.X, decimals_), coordWidth);
        File.Right(FixedText(point.Y, decimals_), coordWidth);
      }
      if (options_.Feature) File.Right(std::to_string(point.Feature), 6);
      if (options_.Stabilisation) File.Right(point.Stabilised != 0 ? "T" : "N", 4);
      std::string designation;
      if (options_.Operat && Designation(point, designation)) File.Put("  " + designation);
      File.EndLine();
    }
  }

  // Works out the right edge of each shown column first, then draws headings and rows against the
  // same edges. The variable end is the running edge: a hidden column adds nothing to it, so the
  // columns after it move left. With only the feature code shown, its edge is left plus the number
  // column plus six zeros.
  void Print(TPrintedReport& Page) {
    Page.Begin(options_.Title);
    const int left = Page.Left();
    int end = left + Page.ZerosWidth(NumberWidth());
    int xEnd = end, yEnd = end, featureEnd = end, stabilisationEnd = end;
    if (options_.Coordinates) {
      xEnd = end + Page.ZerosWidth(coordLength_ + 3);
      yEnd = xEnd + Page.ZerosWidth(coordLength_ + 3);
      end = yEnd;
    }
    if (options_.Feature) end = featureEnd = end + Page.TextWidth("000000");
    if (options_.Stabilisation) end = stabilisationEnd = end + Page.TextWidth("0000");
    const int operatStart = end + Page.TextWidth("00");

    Page.Text(left, "Nr punktu");
    if (options_.Coordinates) {
      Page.Text(xEnd, "wsp.X", TReportAlign::Right);
      Page.Text(yEnd, "wsp.Y", TReportAlign::Right);
    }
    if (options_.Feature) Page.Text(featureEnd, "Cecha", TReportAlign::Right);
    if (options_.Stabilisation) Page.Text(stabilisationEnd, "St.", TReportAlign::Right);
    if (options_.Operat) Page.Text(operatStart, "Podstawa zmian");
    Page.Skip(2);

    TPointRecord point;
    for (const TItem& item : items_) {
      if (!Page.BeginRow()) break;
      if (!source_.Points.ReadPoint(item.RecNo, point)) continue;
      Page.Number(point.Number, options_.CutNumbers);
      if (options_.Coordinates) {
        Page.Text(xEnd, FixedText(point.X, decimals_), TReportAlign::Right);
        Page.Text(yEnd, FixedText(point.Y, decimals_), TReportAlign::Right);
      }
      if (options_.Feature) Page.Text(featureEnd, std::to_string(point.Feature), TReportAlign::Right);
      if (options_.Stabilisation) Page.Text(stabilisationEnd, point.Stabilised != 0 ? "T" : "N", TReportAlign::Right);
      std::string designation;
      if (options_.Operat && Designation(point, designation)) Page.Text(operatStart, designation);
      Page.EndRow();
    }
  }

 private:
  // At least 9, the length of the heading "Nr punktu". A longest number of 4 characters gives 9,
  // since 4 + 3 is less; one of 8 gives 11.
  int NumberWidth() const { return std::max(longest_ + 3, 9); }

  bool Designation(const TPointRecord& Point, std::string& Text) {
    TOperatService* operats = source_.Operats;
    // ReadOperat takes a signed 32-bit number, so a value above 0x7FFFFFFF is refused before the
    // cast could turn it negative; 0 is taken as no document. Text stays untouched on false.
    if (operats == nullptr || !operats->Opened || Point.Document == 0 || Point.Document > 0x7FFFFFFFu) return false;
    TOperatRec record;
    if (!operats->ReadOperat(static_cast<std::int32_t>(Point.Document), record)) return false;
    Text = record.Base;
    return true;
  }

  TCoordReportSource& source_;
  const TCoordPrnConfig& options_;
  const int decimals_;
  std::vector<TItem> items_;
  // Counted in code page 1250 bytes, one for each character; in UTF-8 a Polish letter such as ż
  // would count as two.
  int longest_ = 0;
  int coordLength_ = 0;
};

// The lock's release failed after the output: said unless something else
// failed first.
void NoteRelease(bool Released, TReportResult& Result) {
  // Only an earlier failure keeps its own text; a cancelled run becomes a failed one here.
  if (Released || Result.Outcome == TReportOutcome::Failed) return;
  Result.Outcome = TReportOutcome::Failed;
  Result.Error = "Nie można zwolnić blokady plików punktów";
}

}  // namespace coordreport

TCoordReportRun WriteCoordReport(TCoordReportSource& Source, const std::vector<std::int32_t>& RecNos,
                                 const TCoordPrnConfig& Options, const TConfig& Settings, TReportUi& Ui,
                                 TReportDevice* Device) {
  using namespace coordreport;
  TCoordReportRun run;
  TCoordReport report(Source, Options, Settings);
  // Switches the hourglass on and off in pairs: Set passes on only a change, so the destructor
  // adds no second off after an explicit one. Declared before the lock, so on an exception the
  // lock is released first and the hourglass goes after it.
  struct TCursor {
    TReportUi& ui;
    bool on = false;
    void Set(bool On) {
      if (on != On) ui.Hourglass(On);
      on = On;
    }
    ~TCursor() { Set(false); }
  } cursor{Ui};
  cursor.Set(true);
  TPointFilesRead lock(Source.Points);

  run.Unreadable = report.Gather(RecNos);
  run.Listed = report.Count();
  if (run.Unreadable > 0) {
    // Asked with nothing held; the rows read each point again anyway.
    bool released = lock.Release();
    cursor.Set(false);
    if (!released) {
      run.Result.Outcome = TReportOutcome::Failed;
      run.Result.Error = "Nie można zwolnić blokady plików punktów";
      ShowReportFailure(Ui, run.Result);
      return run;
    }
    // Any answer but Yes cancels. Output is still false then, while Listed and Unreadable keep
    // their counts.
    if (Ui.Message(kReportPointsReadQuestion, "", MB_YESNO | MB_ICONERROR) != IDYES) {
      run.Result.Outcome = TReportOutcome::Cancelled;
      return run;
    }
    cursor.Set(true);
    // The files may have changed while the question stood. Order and widths stay as gathered, but
    // the rows show what is read now.
    lock.Take();
  }

  if (Settings.PrintToFile) {
    TReportTextFile file;
    // The file is opened with the lock still held, so this branch must release it before it shows
    // a message.
    if (!file.Open(Settings.PrintFileName)) {
      const bool released = lock.Release();
      cursor.Set(false);
      run.Result.Outcome = TReportOutcome::Failed;
      run.Result.Error = kReportFileOpenText + Settings.PrintFileName;
      ShowReportFileOpenFailure(Ui, Settings.PrintFileName);
      // A second failure gets a result and a message of its own, so that run.Result keeps the one
      // about the file.
      if (!released) {
        TReportResult release;
        NoteRelease(false, release);
        ShowReportFailure(Ui, release);
      }
      return run;
    }
    run.Output = true;
    report.WriteFile(file, Ui);
    if (!file.Finish()) {
      run.Result.Outcome = TReportOutcome::Failed;
      run.Result.Error = file.ErrorText();
    }
  } else {
    run.Output = true;
    run.Result = PrintReport(Device, kCoordReportJobTitle, Settings,
                             [&report](TPrintedReport& Page) { report.Print(Page); });
  }
  // The release is noted before the message below, so its failure can still be shown, with the
  // lock already gone.
  NoteRelease(lock.Release(), run.Result);
  cursor.Set(false);
  ShowReportFailure(Ui, run.Result);
  return run;
}

void RunCoordReportCommand(TLotsDB& Group, TOperatService* Operats, TReportRecords<TCoordPrnConfig> Records,
                           TReportUi& Ui, TReportDevice* Device) {
  std::vector<std::int32_t> recNos;
  if (!StartReport(Group, kModePointChoice, Ui, recNos)) return;
  // Without a document window the options live for this run only.
  TCoordPrnConfig own;
  // With a document the window writes straight into its record, so the choices last beyond this
  // run.
  TCoordPrnConfig& options = Records.Document != nullptr ? *Records.Document : own;
  {
    const std::unique_ptr<TPrintCoordWnd> window =
        MakeForm<TPrintCoordWnd>(options, Records.Default, Operats != nullptr && Operats->Opened);
    if (!ShowReportWindow(*window)) return;
  }
  TCoordReportSource source{Group.PointsService(), Group.Base().PointFormat, Operats};
  (void)WriteCoordReport(source, recNos, options, Group.Settings(), Ui, Device);
}

void PrintPointCoordsCommand(TNTvView& View, TLotsDB& Group) {
  RunCoordReportCommand(Group, &View.OperatService(), CoordPrnRecords(View), ScreenReportUi());
}

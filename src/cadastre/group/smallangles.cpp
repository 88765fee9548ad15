// Two commands of the parcels group: the check of the chosen parcels for
// sharp boundary angles, with its report and list files, and the reading of
// the control-network points of a pointed rectangle.
//
// GUI thread only: the loaded lists are changed on that thread alone, and
// the installed small-angle window maker is read and set there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "controls/edits/kbedit.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/numtext.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layernode.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"

namespace smallangles {

constexpr const char* kDefaultLimit = "0.1";
constexpr const char* kDegreesLabel = "stopni";
constexpr const char* kGradsLabel = "gradów";
constexpr const char* kReportTitle = "Plik z raportem";
constexpr const char* kReportName = "Katy";
constexpr const char* kReportExt = "rap";
constexpr const char* kListTitle = "Plik wejściowy";
constexpr const char* kListName = "Dzialki";
constexpr const char* kListExt = "txt";
constexpr const char* kReportOpenError = "Nie można otworzyć pliku z raportem";
constexpr const char* kListOpenError = "Nie można otworzyć pliku wejściowego";
constexpr const char* kProgressCaption = "Analiza małych kątów trwa...";
constexpr const char* kShowReport = "Wykryto błędy. Wyświetlić plik z raportem ?";
constexpr const char* kNoControlTable = "Niewłaściwy format lub brak pliku konfiguracyjnego osnowy";
constexpr const char* kLoadingControl = "Ładowanie osnowy";
constexpr const char* kMainBaseText = "Główna baza";
constexpr std::uint32_t kCancelDelay = 2000;
// The progress bar moves every this many parcels.
constexpr std::int32_t kProgressStep = 100;
// Field widths of a report line.
constexpr int kNumberWidth = 20;
constexpr int kCoordinateWidth = 18;
// The lines are written out in pieces of about this size.
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr unsigned kStopBox = platform::MB_OK | platform::MB_ICONERROR;

TLotsDB::TSmallAngleWndMaker& InstalledMaker() {
  static TLotsDB::TSmallAngleWndMaker maker;
  return maker;
}

// The hourglass while the group loads; the default cursor again after it.
class TAnglesHourGlass {
 public:
  TAnglesHourGlass() { platform::Application().SetScreenCursor(platform::crHourGlass); }
  ~TAnglesHourGlass() { Restore(); }
  TAnglesHourGlass(const TAnglesHourGlass&) = delete;
  TAnglesHourGlass& operator=(const TAnglesHourGlass&) = delete;
  void Restore() {
    if (shown_) platform::Application().SetScreenCursor(platform::crDefault);
    shown_ = false;
  }

 private:
  bool shown_ = true;
};

// A save dialog titled Title proposing Name.Ext; false when cancelled or
// left without a name.
bool AskFileName(const char* Title, const char* Name, const char* Ext, std::string& FileName) {
  platform::TSaveDialog dialog;
  dialog.SetTitle(Title);
  dialog.SetFileName(std::string(Name) + "." + Ext);
  dialog.SetDefaultExt(Ext);
  if (!dialog.Execute() || dialog.FileName().empty()) return false;
  FileName = dialog.FileName();
  return true;
}

// One output text file written from its start: lines gathered and written
// in pieces, every write, the flush and the close checked. The first
// failure's platform code is kept.
class TAnglesTextOut {
 public:
  bool Open(const std::string& Path) {
    path_ = Path;
    if (file_.Open(Path, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                   platform::FileCreation::CreateAlways))
      return true;
    failed_ = true;
    code_ = platform::LastError();
    return false;
  }
  void Put(const std::string& Line) {
    buffer_ += Line;
    if (buffer_.size() >= kWriteChunk) WriteBuffer();
  }
  bool Failed() const { return failed_; }
  std::uint32_t Code() const { return code_; }
  const std::string& Path() const { return path_; }
  // Writes what is gathered, flushes and closes; true when all of it went
  // well (also on an earlier failure the handle is closed).
  bool Finish() {
    WriteBuffer();
    if (!failed_ && !file_.Flush()) Fail();
    if (file_.IsOpen() && !file_.Close() && !failed_) Fail();
    return !failed_;
  }
  // Closes the handle (when open) and erases the file.
  void Erase() {
    if (file_.IsOpen()) (void)file_.Close();
    (void)platform::DeleteFile(path_);
  }

 private:
  void Fail() {
    if (!failed_) code_ = platform::LastError();
    failed_ = true;
  }
  void WriteBuffer() {
    if (buffer_.empty() || failed_) {
      buffer_.clear();
      return;
    }
    const std::int64_t written = file_.WriteAt(end_, buffer_.data(), buffer_.size());
    if (written != static_cast<std::int64_t>(buffer_.size())) {
      Fail();
    } else {
      end_ += buffer_.size();
    }
    buffer_.clear();
  }

  platform::File file_;
  std::string path_;
  std::string buffer_;
  std::uint64_t end_ = 0;
  bool failed_ = false;
  std::uint32_t code_ = 0;
};

// A report line: the number (code page 1250) right-aligned in 20, X and Y
// right-aligned in 18 with Decimals digits after the point, CR LF.
std::string ReportLine(const std::string& Number, double X, double Y, int Decimals) {
  std::string line = platform::Utf8ToCp1250(Number);
  if (line.size() < static_cast<std::size_t>(kNumberWidth))
    line.insert(0, static_cast<std::size_t>(kNumberWidth) - line.size(), ' ');
  char buffer[2 * 400];
  const int n = std::snprintf(buffer, sizeof buffer, "%*.*f%*.*f", kCoordinateWidth, Decimals, X,
                              kCoordinateWidth, Decimals, Y);
  if (n > 0) line.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
  line += "\r\n";
  return line;
}

// The inner angle at C between the directions to A and B, 0 to pi.
double VertexAngle(const TPointGCoord& A, const TPointGCoord& C, const TPointGCoord& B) {
  const double a = AngleBetween(C.X, C.Y, A.X, A.Y, B.X, B.Y);
  return std::min(std::fabs(a), std::fabs(2 * std::numbers::pi - std::fabs(a)));
}

}  // namespace smallangles

// --- Small-angle check -----------------------------------------------------------------

void TLotsDB::SetSmallAngleWindow(TSmallAngleWndMaker Maker) { smallangles::InstalledMaker() = std::move(Maker); }

bool TLotsDB::SmallAnglesOffered() { return static_cast<bool>(smallangles::InstalledMaker()); }

void TLotsDB::SmallAngles() {
  using namespace smallangles;
  if (!HasLists() || !SmallAnglesOffered()) return;
  bool analysis = analysis_;
  std::unique_ptr<TCancel> none;
  const int answer = service_->SelectAndLoad(*loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_,
                                             *chosenPoints_, kModeLotChoice, analysis, TLoadArg(), kHowWindow, none);
  if (answer != platform::mrOk || service_->ErrorCode != 0) return;

  const std::unique_ptr<TSmallAngleWndI> window = InstalledMaker()();
  if (!window) return;
  std::string limitText = kDefaultLimit;
  if (!window->Execute(settings_.Degrees ? kDegreesLabel : kGradsLabel, limitText)) return;
  double limit = 0;
  // The window takes numbers only; a text that is none stops like a cancel.
  if (!TryStrToReal(limitText, limit) || !std::isfinite(limit)) return;
  std::string reportName, listName;
  if (!AskFileName(kReportTitle, kReportName, kReportExt, reportName)) return;
  if (!AskFileName(kListTitle, kListName, kListExt, listName)) return;
  limit = settings_.Degrees ? limit * std::numbers::pi * (1.0 / 180) : limit * std::numbers::pi * 0.005;

  TAnglesTextOut report, list;
  if (!report.Open(reportName)) {
    platform::MessageBox(kReportOpenError, "", kStopBox);
    return;
  }
  if (!list.Open(listName)) {
    report.Erase();
    platform::MessageBox(kListOpenError, "", kStopBox);
    return;
  }

  const int decimals = std::clamp(static_cast<int>(settings_.Decimals), 0, 6);
  std::int32_t found = 0;
  {
    const TIntList& chosen = *chosenLots_;
    const auto progress = platform::MakeForm<TProgressWnd>(kProgressCaption, chosen.Count());
    progress->Show();
    base_->LockDataFiles(false);
    // The data files are released on every way out of the pass.
    struct TUnlock {
      TDataBase& Base;
      ~TUnlock() { (void)Base.UnlockDataFiles(false); }
    } unlock{*base_};
    TObjList ring;
    TLotRecord lot;
    for (std::int32_t i = 0; i < chosen.Count(); ++i) {
      if (i % kProgressStep == 0) progress->Bar->SetPosition(i);
      if (!lots_->ReadLot(chosen.Get(i), lot)) continue;
      if (!lots_->ReadLotRing(lot, kRingCoords, ring)) continue;
      const std::int32_t n = lot.RingCount;
      // The ring read must be the stored one: its length bounds the walk.
      if (n < 2 || ring.Count() != n) continue;
      const TPointGCoord* previous = ring.ItemAs<TPointGCoord>(0);
      const TPointGCoord* current = ring.ItemAs<TPointGCoord>(1);
      for (std::int32_t k = 2; k <= n; ++k) {
        const TPointGCoord* next = ring.ItemAs<TPointGCoord>(k < n ? k : 1);
        if (VertexAngle(*previous, *current, *next) < limit) {
          ++found;
          report.Put(ReportLine(lot.Number, current->X, current->Y, decimals));
          list.Put("d " + platform::Utf8ToCp1250(lot.Number) + "\r\n");
        }
        previous = current;
        current = next;
      }
      // A file that cannot be written ends the pass: nothing more is useful.
      if (report.Failed() || list.Failed()) break;
    }
  }

  const bool reportWritten = report.Finish();
  const bool listWritten = list.Finish();
  if (!reportWritten || !listWritten) {
    const TAnglesTextOut& failed = reportWritten ? list : report;
    const std::string text = "Nie można zapisać pliku \"" + failed.Path() + "\": " + platform::ErrorText(failed.Code());
    report.Erase();
    list.Erase();
    platform::MessageBox(text, "", kStopBox);
    return;
  }
  if (found == 0) {
    report.Erase();
    list.Erase();
    return;
  }
  if (platform::MessageBox(kShowReport, "", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(reportName, true, 0);
  editor->ShowModal();
}

// --- Control-network reading -------------------------------------------------------------

bool TLotsDB::ReadOsnowa() {
  if (!base_->ControlClasses) {
    platform::MessageBox(smallangles::kNoControlTable, "", platform::MB_OK | platform::MB_ICONINFORMATION);
    return false;
  }
  return true;
}

bool TLotsDB::ReadOsnowaPicked(const TRealRect& Rect) {
  TLoadExtent extent;
  extent.MinX = std::min(Rect.Left, Rect.Right);
  extent.MaxX = std::max(Rect.Left, Rect.Right);
  extent.MinY = std::min(Rect.Top, Rect.Bottom);
  extent.MaxY = std::max(Rect.Top, Rect.Bottom);
  smallangles::TAnglesHourGlass hourGlass;
  TCancel cancel(smallangles::kCancelDelay, smallangles::kLoadingControl);
  cancel.SetMessage(smallangles::kMainBaseText);
  LoadHow(kHowControlNetwork, &extent, &cancel);
  hourGlass.Restore();
  if (HasLists() && GetLoadError() != 0) {
    const std::int32_t error = GetLoadError();
    ReportLoadError();
    if (error > 0) LoadHow(kHowRemoveAll, nullptr, nullptr);
  }
  SetControlNetworkRead(true);
  if (Owner != nullptr) Owner->ExtendExtent(*this);
  view_.QueueRedraw(this);
  return true;
}

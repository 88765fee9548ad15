/*
 * Lays out report text in rows and columns and sends it either to a printer or to a CP1250 text
 * file. For paper, PrintReport hands a TPrintedReport to the caller's body, which must call Begin
 * first and then place its rows; that class keeps the current height on the page and reaches the
 * printer through a TReportDevice. For a file, TReportTextFile collects padded fields in a buffer
 * and remembers the first failure, so its caller can ask once, at Finish. Around these stand the
 * messages and progress window of a run, the steps that open a report command (the printing right,
 * then the choice of records), and the base of the options windows, which stores its controls only
 * after OK.
 */
#include "parcels/reports/reportlayout.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "controls/dialogbuttons.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/threads/cancel.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiprint.h"
#include "shell/config/config.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"

using namespace platform;

namespace reportlayout {

// 1 / 25.4, to the precision of a double.
constexpr double kInchesPerMm = 0.03937007874015748;
constexpr std::int32_t kBoldWeight = 700;
constexpr std::size_t kWriteChunk = 64 * 1024;

// A value to the nearest integer, halves to even, whatever rounding mode
// the caller left set.
double NearestEven(double Value) {
  // nearbyint obeys the current rounding mode, so the mode is switched for this one call and then
  // put back. With ties to even, 2.5 gives 2 and 3.5 gives 4.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(Value);
  std::fesetround(saved);
  return r;
}

// Saturates at the limits of int, because converting a double that does not fit is undefined. The
// comparisons are negated so that NaN, which fails every ordering, is caught by the first one and
// gives the smallest int.
int ToDots(double Value) {
  const double r = NearestEven(Value);
  if (!(r > static_cast<double>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  if (!(r < static_cast<double>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

}  // namespace reportlayout

using namespace reportlayout;

// --- What a report shows -----------------------------------------------------------------

TReportUi::TReportUi() = default;
TReportUi::~TReportUi() = default;

int TReportUi::Message(const std::string& Text, const std::string& Caption, unsigned Flags) {
  // A message waits for the user: the progress window goes first.
  progress_.reset();
  return MessageBox(Text, Caption, Flags);
}

void TReportUi::Hourglass(bool On) { Application().SetScreenCursor(On ? crHourGlass : crDefault); }

// Starting again replaces a progress window that is still open.
void TReportUi::ProgressStart(const std::string& Caption, std::int32_t Maximum) {
  progress_ = MakeForm<TProgressWnd>(Caption, Maximum);
  progress_->Show();
}

// Message may have closed the window in the middle of a run. Later positions are then dropped, and
// no window appears until the next ProgressStart.
void TReportUi::ProgressPosition(std::int32_t Position) {
  if (progress_) progress_->Bar->SetPosition(Position);
}

void TReportUi::ProgressEnd() { progress_.reset(); }

// One shared object, built on the first call.
TReportUi& ScreenReportUi() {
  static TReportUi ui;
  return ui;
}

// --- Number texts ------------------------------------------------------------------------

int ReportDecimals(const TConfig& Settings) { return std::min<int>(Settings.Decimals, 6); }

// Decimals outside 0..6 are brought into that range, and values that are not finite get a word
// instead of digits. The buffer is ample: the largest double has 309 digits before the point, to
// which a sign, the point and six decimals are added. With two decimals -0.004 first becomes
// "-0.00" and leaves as "0.00".
std::string FixedText(double Value, int Decimals) {
  if (std::isnan(Value)) return "nan";
  if (std::isinf(Value)) return Value < 0 ? "-inf" : "inf";
  Decimals = std::clamp(Decimals, 0, 6);
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", Decimals, Value);
  std::string text(buffer, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
  // A negative value too small to show is written as zero, without a sign.
  if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  return text;
}

// Gives 0 for NaN, infinities and anything outside the 64-bit range, so a caller cannot tell these
// from a true zero. Halves go to the even neighbour: 10.5 gives 10, 11.5 gives 12.
std::int64_t WholeArea(double Area) {
  if (!std::isfinite(Area)) return 0;
  const double r = NearestEven(Area);
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return 0;
  return static_cast<std::int64_t>(r);
}

std::string WholeAreaText(double Area) { return std::to_string(WholeArea(Area)); }

// Counts the sign and the point too: 1234.5 with two decimals is "1234.50", length 7.
int FixedLength(double Value, int Decimals) { return static_cast<int>(FixedText(Value, Decimals).size()); }

// --- Cut numbers -------------------------------------------------------------------------

std::string TFileCutNumbers::Next(const std::string& Number) {
  // Each number is compared with the one before it only. "12-5", "12-6", "13-1" come out as
  // "12-5", three blanks and "6", then "13-1" whole. The prefix is kept without its dash, so "12"
  // straight after "12-6" counts as a repeat and becomes two blanks.
  const std::size_t dash = Number.find('-');
  const std::string prefix = dash == std::string::npos ? Number : Number.substr(0, dash);
  if (prefix != prefix_) {
    prefix_ = prefix;
    return Number;
  }
  // Up to and including the "-"; the whole number when it has none.
  const std::size_t blanks = dash == std::string::npos ? Number.size() : dash + 1;
  // The blanks replace exactly the bytes left out, so the result keeps the length of Number and
  // the columns stay aligned. This needs one byte per character, which is why the text file passes
  // CP1250 text.
  return std::string(blanks, ' ') + Number.substr(blanks);
}

// --- The printer as a device -------------------------------------------------------------

TPrinterReportDevice::TPrinterReportDevice(TPrinter& Printer, TPrintingWnd* Window)
    : printer_(Printer), window_(Window), area_(Printer.TextArea()) {}

// Does nothing outside a running job. The transparent background and the clear brush keep a text's
// box from painting over what is already on the page.
void TPrinterReportDevice::SetFont(const TFontSpec& Wanted) {
  if (!printer_.Printing()) return;
  TCanvas& canvas = printer_.Canvas();
  canvas.SetBkMode(TBkMode::Transparent);
  TBrush brush;
  brush.Style = bsClear;
  canvas.SetBrush(brush);
  TFont font;
  font.Name = Wanted.Name;
  // Points are 1/72 inch. The negative sign asks for the height of the characters themselves, not
  // of the whole cell: 10 points at 600 dpi give 83.33, so -83.
  font.Height = -static_cast<std::int32_t>(std::lround(static_cast<double>(Wanted.Size) * printer_.DpiY() / 72.0));
  font.CharSet = static_cast<std::uint8_t>(Wanted.Charset & 0xFF);
  font.Weight = Wanted.Bold != 0 ? kBoldWeight : 0;
  font.Italic = Wanted.Italic != 0;
  font.Color = clBlack;
  canvas.SetFont(font);
  canvas.SetTextColor(clBlack);
}

void TPrinterReportDevice::SetPen(int Width) {
  if (!printer_.Printing()) return;
  TPen pen;
  pen.Color = clBlack;
  pen.Style = psSolid;
  pen.Width = Width;
  printer_.Canvas().SetPen(pen);
}

// Measures are 0 when no job is running, so column widths must be taken after the job has begun
// and the font is set.
int TPrinterReportDevice::TextWidth(std::string_view Text) {
  return printer_.Printing() ? printer_.Canvas().TextExtent(Text).X : 0;
}

int TPrinterReportDevice::TextHeight(std::string_view Text) {
  return printer_.Printing() ? printer_.Canvas().TextExtent(Text).Y : 0;
}

int TPrinterReportDevice::CharCSpacing(char C) {
  if (!printer_.Printing()) return 0;
  // C is the blank space after the glyph. The step through unsigned char keeps a byte above 127
  // from turning negative before it is widened.
  return printer_.Canvas().CharABCWidths(static_cast<char32_t>(static_cast<unsigned char>(C))).C;
}

int TPrinterReportDevice::PageWidth() { return area_.Width(); }
int TPrinterReportDevice::PageHeight() { return area_.Height(); }
int TPrinterReportDevice::DpiX() { return printer_.DpiX(); }
int TPrinterReportDevice::DpiY() { return printer_.DpiY(); }
// Report x 0 lies at area_.Left on the canvas, so the distance from the paper's edge must include
// it. Begin subtracts this value from the left margin.
int TPrinterReportDevice::PhysicalOffsetX() { return printer_.PhysicalOffsetX() + area_.Left; }

// X is the left edge, the centre or the right edge of the text according to Align, and Y is its
// top. False means that the job is no longer running.
bool TPrinterReportDevice::TextOut(int X, int Y, std::string_view Text, TReportAlign Align) {
  if (!printer_.Printing()) return false;
  TCanvas& canvas = printer_.Canvas();
  const std::uint32_t flag = Align == TReportAlign::Right ? TA_RIGHT : Align == TReportAlign::Center ? TA_CENTER : TA_LEFT;
  canvas.SetTextAlign(flag | TA_TOP);
  canvas.TextOut(area_.Left + X, area_.Top + Y, Text);
  return true;
}

bool TPrinterReportDevice::Line(int X1, int Y1, int X2, int Y2) {
  if (!printer_.Printing()) return false;
  TCanvas& canvas = printer_.Canvas();
  canvas.MoveTo(area_.Left + X1, area_.Top + Y1);
  canvas.LineTo(area_.Left + X2, area_.Top + Y2);
  return true;
}

bool TPrinterReportDevice::NewPage() { return printer_.Printing() && printer_.NewPage(); }
int TPrinterReportDevice::PageNumber() { return printer_.PageNumber(); }

void TPrinterReportDevice::PageBegun() {
  if (window_ != nullptr) window_->SetPage();
}

void TPrinterReportDevice::ProcessMessages() { Application().ProcessMessages(); }
// A job that is no longer printing counts as aborted; TPrintedReport::Fail relies on this to tell
// an abort from an error.
bool TPrinterReportDevice::Aborted() { return !printer_.Printing(); }

std::string TPrinterReportDevice::ErrorText() {
  return printer_.ErrorText().empty() ? std::string("Błąd podczas drukowania") : printer_.ErrorText();
}

// --- The printed form --------------------------------------------------------------------

TPrintedReport::TPrintedReport(TReportDevice& Device, const TConfig& Settings)
    : device_(Device), settings_(Settings) {}

// The font comes first, since the line height and the dash spacing are measured with it. y_ must
// be 0 before PageHeader, which moves it down when pages are numbered.
void TPrintedReport::Begin(const std::string& Title) {
  device_.SetFont(settings_.Font);
  pageWidth_ = device_.PageWidth();
  pageHeight_ = device_.PageHeight();
  const double margin = static_cast<double>(settings_.LeftMargin) * device_.DpiX() * kInchesPerMm;
  // The margin is meant from the paper's edge, while x 0 is where the text area starts. A 20 mm
  // margin at 600 dpi is 472 dots; with an offset of 100 the text starts at 372. A margin smaller
  // than the offset gives 0.
  left_ = std::max(0, ToDots(margin) - device_.PhysicalOffsetX());
  lineHeight_ = device_.TextHeight("X");
  dashC_ = device_.CharCSpacing('-');
  y_ = 0;
  PageHeader();
  if (!Title.empty()) {
    Text(pageWidth_ / 2, Title, TReportAlign::Center);
    // The title takes two of its own heights, which leaves a gap before the first row.
    y_ += 2 * device_.TextHeight(Title);
  }
}

// Width of a numeric column of Count digits, measured with zeros; a count below 1 gives 0.
int TPrintedReport::ZerosWidth(int Count) { return Count < 1 ? 0 : device_.TextWidth(std::string(Count, '0')); }

int TPrintedReport::TextWidth(std::string_view Text) { return device_.TextWidth(Text); }

int TPrintedReport::MmToDotsY(double Mm) { return ToDots(device_.DpiY() * Mm * kInchesPerMm); }

// Writes at the current height y_ and does not move it, so several calls fill one row until
// EndRow. After an abort or a failure nothing more reaches the device.
void TPrintedReport::Text(int X, std::string_view Text, TReportAlign Align) {
  if (Stopped()) return;
  if (!device_.TextOut(X, y_, Text, Align)) Fail();
}

// Takes its heights from the caller and leaves y_ alone.
void TPrintedReport::Line(int X1, int Y1, int X2, int Y2) {
  if (Stopped()) return;
  if (!device_.Line(X1, Y1, X2, Y2)) Fail();
}

// With Cut the prefix up to and including the dash is printed only when it differs from the last
// one: "12-5" then "12-6" prints "12-" and "5", then only "6" at the same x. Without Cut the
// remembered prefix is neither used nor changed.
void TPrintedReport::Number(const std::string& Number, bool Cut) {
  const std::size_t dash = Number.find('-');
  if (!Cut) {
    Text(left_, Number);
    return;
  }
  if (dash == std::string::npos) {
    Text(left_, Number);
    // A number without a dash ends the run, so a "12-7" after it shows its prefix again.
    cutPrefix_.clear();
    return;
  }
  const std::string prefix = Number.substr(0, dash + 1);
  if (prefix != cutPrefix_) {
    cutPrefix_ = prefix;
    Text(left_, prefix);
  }
  // The rests of a run line up whether or not their prefix is printed.
  Text(left_ + TextWidth(prefix) + dashC_, std::string_view(Number).substr(dash + 1));
}

// Messages are handled before each row so that a click on the cancel button can take effect during
// the layout. False tells the caller to stop writing rows.
bool TPrintedReport::BeginRow() {
  if (Stopped()) return false;
  device_.ProcessMessages();
  if (device_.Aborted()) aborted_ = true;
  return !Stopped();
}

// The page is turned right after the row that fills it, so a single next row fits without a check.
// Taller blocks need their own PageCheck beforehand.
void TPrintedReport::EndRow(bool BlankUnderNumber) {
  y_ += lineHeight_;
  PageCheck(1, BlankUnderNumber);
}

// The block must end strictly above the page height. With height 1000 and lines of 50, one line at
// y 900 stays (950), while at y 950 it would end at 1000 and a new page starts. True means that a
// page change was called for, even if the device then failed to make it.
bool TPrintedReport::PageCheck(int Lines, bool BlankUnderNumber) {
  if (Stopped() || pageHeight_ > y_ + Lines * lineHeight_) return false;
  NewPage(BlankUnderNumber);
  return true;
}

void TPrintedReport::NewPage(bool BlankUnderNumber) {
  if (Stopped()) return;
  if (!device_.NewPage()) {
    Fail();
    return;
  }
  y_ = 0;
  // The blank line separates the page number from the rows, so it is left out when no number was
  // printed.
  if (PageHeader() && BlankUnderNumber) y_ += lineHeight_;
}

// Counts the page and lets the device show it even when pages are not numbered. Returns true when
// the number line was placed and y_ moved below it.
bool TPrintedReport::PageHeader() {
  ++pages_;
  device_.PageBegun();
  if (!settings_.NumberPages) return false;
  Text(pageWidth_, settings_.PageNumberText + " " + std::to_string(device_.PageNumber()), TReportAlign::Right);
  y_ += lineHeight_;
  return true;
}

// An abort by the user is kept apart from an error, so that it brings no error message. Of several
// errors the first text is kept.
void TPrintedReport::Fail() {
  if (device_.Aborted()) {
    aborted_ = true;
    return;
  }
  if (!failed_) error_ = device_.ErrorText();
  failed_ = true;
}

// Turns an exception from Body into a failed result that has a text, so it does not reach the
// caller. An abort is looked at before a failure.
TReportResult LayOutReport(TReportDevice& Device, const TConfig& Settings,
                           const std::function<void(TPrintedReport&)>& Body) {
  TPrintedReport page(Device, Settings);
  TReportResult result;
  try {
    Body(page);
  } catch (const std::exception& e) {
    result.Outcome = TReportOutcome::Failed;
    result.Error = e.what();
    if (result.Error.empty()) result.Error = "Błąd podczas drukowania";
    return result;
  }
  if (page.Aborted()) {
    result.Outcome = TReportOutcome::Aborted;
  } else if (page.Failed()) {
    result.Outcome = TReportOutcome::Failed;
    result.Error = page.Error();
  }
  return result;
}

TReportResult RunPrintedReport(TPrinter& Printer, const std::string& JobTitle, const TConfig& Settings,
                               const std::function<void(TPrintedReport&)>& Body) {
  TReportResult result;
  // A job already under way belongs to someone else. Leaving here, before restore exists, keeps
  // its destructor from aborting that job.
  if (Printer.Printing()) {
    result.Outcome = TReportOutcome::Failed;
    result.Error = "Drukowanie już trwa";
    return result;
  }
  // The job carries the report's name; the printer's own is put back.
  TPrinterSettings job = Printer.Settings();
  // Runs on every way out once the old title is known, exceptions included: a job still open is
  // dropped first, then the title is put back. The settings are read anew, so other changes made
  // to them during the run are kept.
  struct TRestore {
    TPrinter& printer;
    std::string title;
    ~TRestore() {
      if (printer.Printing()) printer.Abort();
      TPrinterSettings settings = printer.Settings();
      settings.Title = title;
      (void)printer.SetSettings(settings);
    }
  } restore{Printer, job.Title};
  job.Title = JobTitle;
  if (!Printer.SetSettings(job)) {
    result.Outcome = TReportOutcome::Failed;
    result.Error = "Nie można ustawić drukarki";
    return result;
  }
  if (!Printer.BeginDoc()) {
    // Read straight after BeginDoc, before another call can replace the error code. A cancelled
    // start carries no error text.
    if (LastError() == kErrorCancelled) {
      result.Outcome = TReportOutcome::Cancelled;
    } else {
      result.Outcome = TReportOutcome::Failed;
      result.Error = Printer.ErrorText();
    }
    return result;
  }
  {
    // The window must outlive the device, which holds a plain pointer to it. The block closes it
    // before the job is ended and before the caller shows a message.
    std::unique_ptr<TPrintingWnd> window = MakeForm<TPrintingWnd>(Printer);
    window->Show();
    TPrinterReportDevice device(Printer, window.get());
    result = LayOutReport(device, Settings, Body);
  }
  // "Przerwij" dropped the job already.
  if (!Printer.Printing()) {
    result.Outcome = TReportOutcome::Aborted;
    // Body may have thrown because the job vanished under it; that text would be misleading after
    // the user's own abort.
    result.Error.clear();
    return result;
  }
  // A printout cut short is not sent: a list that looks complete must be.
  if (result.Outcome != TReportOutcome::Done) {
    Printer.Abort();
    return result;
  }
  if (!Printer.EndDoc()) {
    result.Outcome = TReportOutcome::Failed;
    result.Error = Printer.ErrorText();
  }
  return result;
}

// With a Device given no job is begun or ended, and JobTitle is not used.
TReportResult PrintReport(TReportDevice* Device, const std::string& JobTitle, const TConfig& Settings,
                          const std::function<void(TPrintedReport&)>& Body) {
  if (Device != nullptr) return LayOutReport(*Device, Settings, Body);
  return RunPrintedReport(Printer(), JobTitle, Settings, Body);
}

// --- The text-file form ------------------------------------------------------------------

TReportTextFile::~TReportTextFile() {
  // Only closes the file. Text still in the buffer is not written here, so a complete file needs
  // Finish.
  if (file_.IsOpen()) (void)file_.Close();
}

// Resets all state, the cut-number run included, so one object can write several files in turn. An
// existing file is replaced; others may read it meanwhile but not write to it.
bool TReportTextFile::Open(const std::string& Name) {
  name_ = Name;
  offset_ = 0;
  buffer_.clear();
  cut_.Reset();
  failed_ = false;
  code_ = 0;
  if (!Name.empty() && file_.Open(Name, FileAccess::Write, FileShare::DenyWrite, FileCreation::CreateAlways))
    return true;
  failed_ = true;
  // With an empty name nothing was tried, so the last system error would belong to some earlier
  // call.
  code_ = Name.empty() ? kErrorInvalidParameter : LastError();
  return false;
}

// One blank line follows the title; an empty title writes nothing at all.
void TReportTextFile::Title(const std::string& Title) {
  if (Title.empty()) return;
  Put(Title);
  EndLine();
  EndLine();
}

void TReportTextFile::Left(std::string_view Text, int Width) { LeftCp1250(Utf8ToCp1250(Text), Width); }

// Widths count CP1250 bytes, one per character; in UTF-8 a Polish letter would count as two.
// "12.50" in width 8 gets three blanks before it. A longer text is written whole and pushes the
// rest of the row to the right.
void TReportTextFile::Right(std::string_view Text, int Width) {
  const std::string bytes = Utf8ToCp1250(Text);
  if (static_cast<std::size_t>(std::max(Width, 0)) > bytes.size())
    Write(std::string(static_cast<std::size_t>(Width) - bytes.size(), ' '));
  Write(bytes);
}

void TReportTextFile::Put(std::string_view Text) { Write(Utf8ToCp1250(Text)); }

// Text must already be in CP1250. A negative Width counts as 0, as it would otherwise become a
// huge unsigned number in the comparison.
void TReportTextFile::LeftCp1250(const std::string& Text, int Width) {
  Write(Text);
  if (static_cast<std::size_t>(std::max(Width, 0)) > Text.size())
    Write(std::string(static_cast<std::size_t>(Width) - Text.size(), ' '));
}

void TReportTextFile::EndLine() { Write("\r\n"); }

void TReportTextFile::Number(const std::string& Number, bool Cut, int Width) {
  // Converted before the cut, so that each blank put in by Next stands for one character.
  const std::string bytes = Utf8ToCp1250(Number);
  LeftCp1250(Cut ? cut_.Next(bytes) : bytes, Width);
}

// After a failure the text is dropped without a word; callers may go on writing rows and learn of
// it from Finish.
void TReportTextFile::Write(std::string_view Bytes) {
  if (failed_) return;
  buffer_ += Bytes;
  if (buffer_.size() >= kWriteChunk) Flush();
}

void TReportTextFile::Flush() {
  if (failed_ || buffer_.empty()) return;
  const std::int64_t n = file_.WriteAt(offset_, buffer_.data(), buffer_.size());
  // A short write counts as a failure too. offset_ moves only after a full write, so it equals the
  // number of bytes stored.
  if (n != static_cast<std::int64_t>(buffer_.size())) {
    failed_ = true;
    code_ = LastError();
    return;
  }
  offset_ += static_cast<std::uint64_t>(n);
  buffer_.clear();
}

// The buffer goes first, then the system's own buffers, then the close, since a disk error may
// show up only in the last two. The file is closed even after a failure, and the code of the first
// failure is kept. After a failed Open this simply answers false.
bool TReportTextFile::Finish() {
  Flush();
  if (file_.IsOpen()) {
    if (!failed_ && !file_.Flush()) {
      failed_ = true;
      code_ = LastError();
    }
    if (!file_.Close() && !failed_) {
      failed_ = true;
      code_ = LastError();
    }
  }
  return !failed_;
}

std::string TReportTextFile::ErrorText() const {
  std::string text = "Błąd zapisu do pliku: " + name_;
  if (code_ != 0) text += " (kod " + std::to_string(code_) + ")";
  return text;
}

void ShowReportFileOpenFailure(TReportUi& Ui, const std::string& Name) {
  (void)Ui.Message(kReportFileOpenText + Name, kReportFileOpenCaption, MB_OK | MB_ICONERROR);
}

// Aborted and cancelled runs stay silent, as the user chose them.
void ShowReportFailure(TReportUi& Ui, const TReportResult& Result) {
  if (Result.Outcome != TReportOutcome::Failed) return;
  (void)Ui.Message(Result.Error.empty() ? std::string("Błąd podczas drukowania") : Result.Error, "Błąd",
                   MB_OK | MB_ICONERROR);
}

// Ties the progress window to a scope, so that an exception while the rows are written closes it
// as well.
TReportProgress::TReportProgress(TReportUi& Ui, std::int32_t Count) : ui_(Ui) {
  ui_.ProgressStart(kReportFileProgressCaption, Count);
}

TReportProgress::~TReportProgress() { ui_.ProgressEnd(); }

void TReportProgress::Item(std::int32_t Index) {
  // Moves the bar at 0, 100, 200 and so on, which spares a redraw for each item.
  if (Index % 100 == 0) ui_.ProgressPosition(Index);
}

// --- The start of a report command -------------------------------------------------------

bool ReportRightGranted(TLotsDB& Group, TReportUi& Ui) {
  if (UserManager().UserHasRight(Group.Base().ClientId, kRightPrintouts)) return true;
  (void)Ui.Message(kReportNoRightText, "", MB_OK | MB_ICONERROR);
  return false;
}

bool ChooseReportRecords(TLotsDB& Group, std::int32_t Mode, std::vector<std::int32_t>& RecNos) {
  // Cleared before anything can fail, so a false answer leaves no records from an earlier choice.
  RecNos.clear();
  if (!Group.HasLists()) return false;
  bool analysis = Group.Analysis();
  std::unique_ptr<TCancel> none;
  const int answer =
      Group.Service().SelectAndLoad(*Group.LoadedLots(), *Group.LoadedPoints(), *Group.LoadedConnections(),
                                    *Group.ChosenLots(), *Group.ChosenPoints(), Mode, analysis, TLoadArg(),
                                    kHowWindow, none);
  // Load errors end the command even after OK, so no report is made from a partly loaded choice.
  if (answer != mrOk || Group.GetLoadError() > 0) return false;
  const TIntList* chosen = Mode == kModePointChoice ? Group.ChosenPoints() : Group.ChosenLots();
  // No list means that nothing was chosen: the answer is true with RecNos empty, and callers must
  // cope with an empty choice.
  if (chosen == nullptr) return true;
  RecNos.reserve(static_cast<std::size_t>(std::max(chosen->Count(), 0)));
  for (std::int32_t i = 0; i < chosen->Count(); ++i) RecNos.push_back(chosen->Get(i));
  return true;
}

bool StartReport(TLotsDB& Group, std::int32_t Mode, TReportUi& Ui, std::vector<std::int32_t>& RecNos) {
  // The right is checked first, so a user without it never gets to the selection window.
  return ReportRightGranted(Group, Ui) && ChooseReportRecords(Group, Mode, RecNos);
}

// Gives the document window's own record together with the program-wide one. Without a document
// window the result is empty, and the caller has to supply a record. The two functions below work
// alike.
TReportRecords<TCoordPrnConfig> CoordPrnRecords(TNTvView& View) {
  TNMDIChild* window = View.Window();
  if (window == nullptr) return {};
  return {&window->CoordPrnConfig, &window->Main().Settings.CoordPrn()};
}

TReportRecords<TAreaPrnConfig> AreaPrnRecords(TNTvView& View) {
  TNMDIChild* window = View.Window();
  if (window == nullptr) return {};
  return {&window->AreaPrnConfig, &window->Main().Settings.AreaPrn()};
}

TReportRecords<TLPPrnConfig> LPPrnRecords(TNTvView& View) {
  TNMDIChild* window = View.Window();
  if (window == nullptr) return {};
  return {&window->LPPrnConfig, &window->Main().Settings.LPPrn()};
}

// --- The report windows' shape -----------------------------------------------------------

namespace reportlayout {

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;

}  // namespace reportlayout

TReportOptionsWnd::TReportOptionsWnd(const char* Caption, int HelpContext, int ClientWidth, int ClientHeight) {
  SetCaption(Caption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(ClientWidth);
  SetClientHeight(ClientHeight);
  SetHelpContext(HelpContext);
}

// Stacks the buttons at the right edge. The client width and the help topic must be set before, as
// the constructor does, because both are read here.
void TReportOptionsWnd::AddButtons() {
  const int left = ClientWidth() - kButtonGap - kButtonWidth;
  int top = kButtonGap;
  BitBtn1 = MakeOkButton(*this, left, top, kButtonWidth, "BitBtn1");
  top += kButtonHeight + kButtonGap;
  auto* help = MakeHelpButton(*this, left, top, kButtonWidth, "BitBtn3");
  help->SetHelpContext(HelpContext());
  BitBtn3 = help;
  top += kButtonHeight + kButtonGap;
  BitBtn2 = MakeCancelButton(*this, left, top, kButtonWidth, "BitBtn2");
  // A triple gap sets the printer button apart: the tops are 8, 41, 74 and then 123.
  top += kButtonHeight + 3 * kButtonGap;
  Button1 = Create<TButton>(this, "Button1");
  Button1->SetCaption("&Drukarka");
  Button1->SetBounds(left, top, kButtonWidth, kButtonHeight);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
}

// Changes the program's shared printer, the one PrintReport uses when no device is given, and does
// so whether or not the window is later closed with OK.
void TReportOptionsWnd::Button1Click() {
  TPrinterSetupDialog dialog;
  (void)dialog.ExecuteFor(Printer());
}

void TReportOptionsWnd::DoClose(TCloseAction& Action) {
  // The base comes first because it may refuse the close by setting Action to None. The options
  // are then left alone, as they are after any result other than OK.
  TForm::DoClose(Action);
  if (ModalResult() != mrOk || Action == TCloseAction::None) return;
  StoreOptions();
}

bool ShowReportWindow(TForm& Window) { return Window.ShowModal() == mrOk; }

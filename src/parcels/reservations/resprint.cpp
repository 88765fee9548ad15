/*
 * Prints the reserved point numbers of one survey job, as header lines and then rows of columns,
 * onto a page target that may be the program's printer or another implementation. The page code
 * finds the job by its key, takes its record number and walks the job-point index from the job's
 * first key until a record of another job turns up, all under one read pair. The printer entry
 * wraps this: it sets the job title, begins the document, shows the printing window, and then ends
 * or aborts the document depending on the outcome. An abort is noticed by asking the target again
 * after its messages have been processed.
 */
#include "parcels/reservations/resprint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "cadbase/services/reservationstore.h"
#include "controls/smallwnd.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

// One inch is 25.4 mm, so this is 1 / 25.4; it turns the left margin, kept in millimetres, into
// dots once multiplied by the dots per inch.
constexpr double kResInchesPerMm = 0.03937007874015748;
constexpr std::int32_t kResBoldWeight = 700;

// A code of 0 means the engine gave no reason, so the text stays as it is; code 5 would append "
// (kod 5)".
std::string PrintErrorWithCode(const std::string& Text, std::int32_t Code) {
  return Code != 0 ? Text + " (kod " + std::to_string(Code) + ")" : Text;
}

// The pages of one job's printout on one target: the margin, the font, the
// header lines, then the job's numbers in rows of columns, page by page.
class TResJobPages {
 public:
  // The object keeps references and a page count that is not reset, so it is made for a single Run
  // and its arguments must outlive that.
  TResJobPages(TReservationStore& Store, const TResJobRecord& Job, TResPrnConfig& Settings, TResPrintTarget& Target)
      : store_(Store), job_(Job), settings_(Settings), target_(Target) {}

  // Nothing below assigns Printed: a run that meets no trouble leaves the outcome the result
  // started with. Exceptions end here as a Failed result, and the page count is filled in for
  // failed and aborted runs too.
  TResPrintResult Run() {
    TResPrintResult result;
    try {
      Pages(result);
    } catch (const std::exception& e) {
      result.Outcome = TResPrintOutcome::Failed;
      result.Error = e.what();
    }
    // A failure without a text of its own, such as an empty ErrorText of the target, still needs
    // something to show.
    if (result.Outcome == TResPrintOutcome::Failed && result.Error.empty())
      result.Error = "Błąd podczas drukowania rezerwacji punktów";
    result.Pages = pages_;
    return result;
  }

 private:
  int LineHeight() { return target_.Canvas().TextExtent("X").Y; }

  // Text at X, Y of the page's area for text.
  void Out(int X, int Y, const std::string& Text) {
    target_.Canvas().TextOut(target_.AreaLeft() + X, target_.AreaTop() + Y, Text);
  }

  // The page number, right-aligned at the right edge, when numbering is on.
  void PageHeader(int& Y) {
    // Counted and announced even with numbering off; in that case Y stays put and the text starts
    // at the top of the page.
    ++pages_;
    target_.PageBegun();
    if (!settings_.NumberPages) return;
    TCanvas& canvas = target_.Canvas();
    canvas.SetTextAlign(TA_RIGHT | TA_TOP);
    Out(target_.PageWidth(), Y, settings_.PageNumberText + " " + std::to_string(target_.PageNumber()));
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    Y += LineHeight();
  }

  void Fail(TResPrintResult& Result, std::string Text) {
    Result.Outcome = TResPrintOutcome::Failed;
    Result.Error = std::move(Text);
  }

  void Pages(TResPrintResult& Result) {
    if (target_.Aborted()) {
      Result.Outcome = TResPrintOutcome::Aborted;
      return;
    }
    TCanvas& canvas = target_.Canvas();
    const int pageWidth = target_.PageWidth();
    // The margin in dots, less the edge the printer cannot reach.
    const double margin =
        std::round(static_cast<double>(settings_.LeftMargin) * target_.DpiX() * kResInchesPerMm) -
        target_.PhysicalOffsetX();
    // Example: 20 mm at 300 dpi gives 236 dots; with 60 dots out of reach the text starts at 176.
    // A margin smaller than the unreachable edge becomes 0, and one wider than the page stops at
    // its width.
    const int left = static_cast<int>(std::clamp(margin, 0.0, static_cast<double>(std::max(pageWidth, 0))));

    canvas.SetBkMode(TBkMode::Transparent);
    TBrush brush;
    brush.Style = bsClear;
    canvas.SetBrush(brush);
    TFont font;
    font.Name = settings_.Font.Name;
    // Points become dots at 72 to the inch, and the minus sign asks GDI for character height
    // rather than cell height: size 10 at 300 dpi gives -42.
    font.Height = -static_cast<std::int32_t>(
        std::lround(static_cast<double>(settings_.Font.Size) * target_.DpiY() / 72.0));
    font.CharSet = static_cast<std::uint8_t>(settings_.Font.Charset & 0xFF);
    font.Weight = settings_.Font.Bold != 0 ? kResBoldWeight : 0;
    font.Italic = settings_.Font.Italic != 0;
    font.Color = clBlack;
    canvas.SetFont(font);
    canvas.SetTextAlign(TA_LEFT | TA_TOP);

    int y = 0;
    PageHeader(y);
    if (!settings_.Title.empty()) {
      canvas.SetTextAlign(TA_CENTER | TA_TOP);
      Out(pageWidth / 2, y, settings_.Title);
      canvas.SetTextAlign(TA_LEFT | TA_TOP);
      y += 2 * canvas.TextExtent(settings_.Title).Y;
    }
    Out(left, y,
        "Nr KERG: " + job_.Sek + "-" + std::to_string(job_.Nr) + "/" + std::to_string(job_.Year) +
                       " lp " + std::to_string(job_.Lp));
    y += 2 * LineHeight();
    Out(left, y, "Numery zarezerwowanych punktów");
    y += 2 * LineHeight();

    // Tested after the header is drawn, so a failure here leaves a begun page; the printer entry
    // aborts such a document instead of sending it.
    if (!store_.IsOpen()) return Fail(Result, "Pliki rezerwacji punktów nie są otwarte");
    // The job points' read pair, held from the search of the job's first
    // point to the end of the printout and released on every path.
    TResPairHold lock(store_, TResPair::JobPoints, false);
    if (!lock.Taken()) {
      Fail(Result, PrintErrorWithCode("Nie można zablokować plików rezerwacji punktów", lock.Code()));
    } else {
      Numbers(Result, left, y);
    }
    // A failed release is reported only when nothing else went wrong, so that it does not replace
    // the first error or an abort.
    if (!lock.Release() && Result.Outcome == TResPrintOutcome::Printed)
      Fail(Result, PrintErrorWithCode("Nie można zwolnić blokady plików rezerwacji punktów", DBErrorCode));
  }

  // The job's numbers in rows of columns, inside the job points' read pair.
  void Numbers(TResPrintResult& Result, int Left, int Y) {
    const std::string readError = "Błąd odczytu plików rezerwacji punktów";
    std::string key = TReservationStore::JobKey(job_);
    std::int32_t jobRec = 0;
    // The engine reports through two globals: DBErrorCode for failures and DBOk for whether a key
    // was found. The code is cleared first so that one left by an earlier call is not taken for
    // this search's.
    DBErrorCode = DBErrNone;
    FindKey(store_.JobIndex(), jobRec, key);
    if (DBErrorCode != DBErrNone) return Fail(Result, PrintErrorWithCode(readError, DBErrorCode));
    if (!DBOk || jobRec < 1) return;  // the job is gone: the header alone
    key = TReservationStore::FirstJobPointKey(static_cast<std::uint32_t>(jobRec));
    std::int32_t pointRec = 0;
    // This search accepts the next higher key, which may belong to another job; the Job test in
    // the loop catches that before anything is printed.
    SearchKey(store_.JobPointIndex(), pointRec, key);
    if (DBErrorCode != DBErrNone) return Fail(Result, PrintErrorWithCode(readError, DBErrorCode));
    if (!DBOk) return;  // no key at or after the job's first: no points

    // Guards the division below; the correction is written to the caller's settings and stays
    // there after the printout.
    if (settings_.Columns < 1) settings_.Columns = 1;
    const int columnWidth = (target_.PageWidth() - Left) / settings_.Columns;
    const int lineHeight = LineHeight();
    // A sound index names each record once: more numbers than records means
    // a damaged one, whose walk must not run for ever.
    const std::int64_t records = FileLen(store_.PointFile());
    std::int64_t printed = 0;
    TResPointImage image{};
    TResPointRecord point;
    int y = Y;
    for (;;) {
      int x = Left;
      for (std::int32_t column = 0; column < settings_.Columns; ++column) {
        // Lets a click on the printing window arrive between two numbers; the abort test must
        // follow it, before the target is drawn on again.
        target_.ProcessMessages();
        if (target_.Aborted()) {
          Result.Outcome = TResPrintOutcome::Aborted;
          return;
        }
        DBErrorCode = DBErrNone;
        GetRec(store_.PointFile(), pointRec, image.data());
        if (DBErrorCode != DBErrNone) return Fail(Result, PrintErrorWithCode(readError, DBErrorCode));
        DecodeResPointRecord(image.data(), point);
        // Keys of one job lie together in the index, so the first record of another job ends the
        // list.
        if (point.Job != static_cast<std::uint32_t>(jobRec)) return;
        if (++printed > records)
          return Fail(Result, "Indeks " + std::string(kResJobPointIndexName) + " jest uszkodzony");
        Out(x, y, point.PointNumber);
        NextKey(store_.JobPointIndex(), pointRec, key);
        if (DBErrorCode != DBErrNone) return Fail(Result, PrintErrorWithCode(readError, DBErrorCode));
        if (!DBOk) return;
        x += columnWidth;
      }
      if (target_.Aborted()) {
        Result.Outcome = TResPrintOutcome::Aborted;
        return;
      }
      // The next row must end strictly above the page bottom. With a height of 100 and lines of
      // 20, a row at 40 is followed by one at 60, but after 60 a new page starts, since 100 > 100
      // fails.
      if (target_.PageHeight() > y + 2 * lineHeight) {
        y += lineHeight;
        continue;
      }
      if (!target_.NewPage()) return Fail(Result, target_.ErrorText());
      y = 0;
      PageHeader(y);
    }
  }

  TReservationStore& store_;
  const TResJobRecord& job_;
  TResPrnConfig& settings_;
  TResPrintTarget& target_;
  int pages_ = 0;
};

// The program's printer as a page target, with its printing window.
class TResPrinterTarget final : public TResPrintTarget {
 public:
  // The text area is read once here, so page size and offsets stay the same for the whole
  // printout.
  explicit TResPrinterTarget(TPrinter& Printer) : printer_(Printer), area_(Printer.TextArea()) {}
  void SetWindow(TPrintingWnd* Window) { window_ = Window; }

  TCanvas& Canvas() override { return printer_.Canvas(); }
  bool NewPage() override { return printer_.NewPage(); }
  int PageNumber() const override { return printer_.PageNumber(); }
  void ProcessMessages() override { Application().ProcessMessages(); }
  // A document dropped by the user or by the printer both show up as no longer printing.
  bool Aborted() const override { return !printer_.Printing(); }
  void PageBegun() override {
    if (window_ != nullptr) window_->SetPage();
  }
  int DpiX() const override { return printer_.DpiX(); }
  int DpiY() const override { return printer_.DpiY(); }
  // The printer's area for text (TPrinter::TextArea).
  int PageWidth() const override { return area_.Width(); }
  int PageHeight() const override { return area_.Height(); }
  // The area's left edge is included because drawing adds AreaLeft back; the margin thus counts
  // from the paper's edge.
  int PhysicalOffsetX() const override { return printer_.PhysicalOffsetX() + area_.Left; }
  int AreaLeft() const override { return area_.Left; }
  int AreaTop() const override { return area_.Top; }
  std::string ErrorText() const override { return printer_.ErrorText(); }

 private:
  TPrinter& printer_;
  TGdiRect area_;
  TPrintingWnd* window_ = nullptr;
};

TResPrintResult PrintFailure(std::string Text) {
  TResPrintResult result;
  result.Outcome = TResPrintOutcome::Failed;
  result.Error = std::move(Text);
  return result;
}

// An aborted printout passes through without a message, as the user already knows of it.
TResPrintResult PrintTold(TResPrintResult Result) {
  if (Result.Outcome == TResPrintOutcome::Failed) MessageBox(Result.Error, "Błąd", MB_OK | MB_ICONERROR);
  return Result;
}

}  // namespace

TResPrintResult PrintReservationPages(TReservationStore& Store, const TResJobRecord& Job, TResPrnConfig& Settings,
                                      TResPrintTarget& Target) {
  return TResJobPages(Store, Job, Settings, Target).Run();
}

// Refuses while a document is under way, before any printer setting is touched. Failures are shown
// to the user here as well as returned.
TResPrintResult PrintReservationJob(TReservationStore& Store, const TResJobRecord& Job, TResPrnConfig& Settings,
                                    TPrinter& Printer) {
  if (Printer.Printing()) return PrintTold(PrintFailure("Drukowanie już trwa"));
  // The job carries its own name; the printer's is put back afterwards.
  TPrinterSettings job = Printer.Settings();
  const std::string keptTitle = job.Title;
  job.Title = kResPrintJobTitle;
  if (!Printer.SetSettings(job)) return PrintTold(PrintFailure("Nie można ustawić drukarki"));
  struct TRestoreTitle {
    TPrinter& printer;
    std::string title;
    ~TRestoreTitle() {
      // Reached with the document still open when, for example, an exception leaves the function;
      // it is dropped before the title is changed. The settings are read afresh so that only the
      // title is put back.
      if (printer.Printing()) printer.Abort();
      TPrinterSettings settings = printer.Settings();
      settings.Title = title;
      printer.SetSettings(settings);
    }
  } restore{Printer, keptTitle};

  if (!Printer.BeginDoc()) {
    // Cancelling while the document is being started counts as an abort, not as an error to show.
    if (LastError() == kErrorCancelled) {
      TResPrintResult cancelled;
      cancelled.Outcome = TResPrintOutcome::Aborted;
      return cancelled;
    }
    return PrintTold(PrintFailure(Printer.ErrorText()));
  }
  TResPrinterTarget target(Printer);
  TResPrintResult result;
  {
    std::unique_ptr<TPrintingWnd> window = MakeForm<TPrintingWnd>(Printer);
    window->Show();
    target.SetWindow(window.get());
    result = PrintReservationPages(Store, Job, Settings, target);
    // The target outlives the window, so its pointer is cleared before the window is freed at the
    // end of this block.
    target.SetWindow(nullptr);
  }
  // "Przerwij" has dropped the document already (what failed after it
  // failed for want of the document).
  if (!Printer.Printing()) {
    result.Outcome = TResPrintOutcome::Aborted;
    result.Error.clear();
    return result;
  }
  // A printout cut short by an error is not sent: a list that looks
  // complete must be complete.
  if (result.Outcome != TResPrintOutcome::Printed) {
    Printer.Abort();
    return PrintTold(result);
  }
  if (!Printer.EndDoc()) {
    result.Outcome = TResPrintOutcome::Failed;
    result.Error = Printer.ErrorText();
  }
  return PrintTold(result);
}

// What the reports of a parcels base share: the start of a report command
// (the printing right, the selection window, the load error, the options
// window with its OK flow), the printed page laid out over a device that
// gives its font metrics (the printer, or a fake in the tests), the text-file
// form (code page 1250, CR LF, fixed-width blank-filled fields), cut numbers
// in both forms and the texts of numbers.
//
// The page layout only asks the device for measures and hands it texts at
// positions, so rows, columns and page breaks are computed the same way for
// any device; TPrinterReportDevice puts them on the program's printer.
//
// GUI thread only (the printer, the windows and the base services live
// there). Nothing here owns the group, the view, the settings or the device
// it is given; the options windows own their controls, and the text file
// owns its handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdi.h"
#include "shell/config/config.h"

namespace platform {
class TButton;
class TPrinter;
}  // namespace platform

class TLotsDB;
class TNTvView;
class TPrintingWnd;
class TProgressWnd;

// --- Texts -------------------------------------------------------------------------------

// The user's right to make printouts.
inline constexpr std::uint32_t kRightPrintouts = 0x0800;
inline constexpr char kReportNoRightText[] = "Użytkownik nie posiada prawa robienia wydruków";
inline constexpr char kReportFileOpenText[] = "Nie można otworzyć pliku: ";
inline constexpr char kReportFileOpenCaption[] = "Drukowanie do pliku niemożliwe";
inline constexpr char kReportFileProgressCaption[] = "Druk do pliku trwa...";
// Asked once after gathering when a chosen item could not be read.
inline constexpr char kReportLotsReadQuestion[] = "Wystąpiły błędy przy odczytywaniu działek z bazy. Kontynuować ?";
inline constexpr char kReportPointsReadQuestion[] = "Wystąpiły błędy przy odczytywaniu punktów z bazy. Kontynuować ?";

// --- What a report shows ----------------------------------------------------------------

// The messages, the hourglass and the progress window of a report. The
// screen's (ScreenReportUi) shows them; the tests record them.
class TReportUi {
 public:
  TReportUi();
  virtual ~TReportUi();
  // A message box; its answer (IDYES, IDOK, ...).
  virtual int Message(const std::string& Text, const std::string& Caption, unsigned Flags);
  // The hourglass cursor on or off (the default cursor).
  virtual void Hourglass(bool On);
  // The progress window (TProgressWnd) with Caption and Maximum, its bar
  // position and its end.
  virtual void ProgressStart(const std::string& Caption, std::int32_t Maximum);
  virtual void ProgressPosition(std::int32_t Position);
  virtual void ProgressEnd();

 private:
  std::unique_ptr<TProgressWnd> progress_;
};
TReportUi& ScreenReportUi();

// --- Number texts ------------------------------------------------------------------------

// The document's decimals of coordinates, distances and exact areas: its
// "Ilość cyfr po przecinku", a value above 6 taken as 6.
int ReportDecimals(const TConfig& Settings);
// Value in fixed-point notation with Decimals (0..6; outside taken to the
// nearest end) digits after ".", a leading "-" for a negative value, no
// grouping. A value that writes as zero has no minus ("0.00", not "-0.00").
// Not finite: "nan", "inf" or "-inf".
std::string FixedText(double Value, int Decimals);
// An area in whole square metres: the nearest integer, halves to even
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2); not finite or beyond 64 bits gives 0.
std::int64_t WholeArea(double Area);
std::string WholeAreaText(double Area);
// The length in characters of FixedText(Value, Decimals) (the coordinate
// length of the reports).
int FixedLength(double Value, int Decimals);

// --- Cut numbers -------------------------------------------------------------------------

// The text-file rule of "Obcinanie numerów" over a run of numbers (code
// page 1250 or plain ASCII texts; one byte a character): the prefix is the
// number before its first "-" (the whole number when it has none). A number
// whose prefix differs from the remembered one is remembered and given
// whole; otherwise the characters up to and including the "-" (all of them
// when there is none) become blanks, so the field keeps its width. Starts
// with an empty prefix.
class TFileCutNumbers {
 public:
  std::string Next(const std::string& Number);
  void Reset() { prefix_.clear(); }

 private:
  std::string prefix_;
};

// --- The device of the printed form ------------------------------------------------------

enum class TReportAlign { Left, Right, Center };

// What the printed form asks of its output. Measures are in device units
// (dots), in the font last set; the origin is the corner of the page's
// area for text (on a printer, inside the edge it reaches and the clear
// edge of text pages), and Y is the top of a text.
class TReportDevice {
 public:
  virtual ~TReportDevice() = default;

  // The report font: name, size in points, character set, bold, italic
  // (the canvas: clear brush, black text).
  virtual void SetFont(const TFontSpec& Font) = 0;
  // The pen for lines, Width dots wide, black and solid.
  virtual void SetPen(int Width) = 0;

  virtual int TextWidth(std::string_view Text) = 0;
  // The height of a text (the font's cell height; "X" gives the line height).
  virtual int TextHeight(std::string_view Text) = 0;
  // The third of the character's ABC widths: the room after its glyph.
  virtual int CharCSpacing(char C) = 0;
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  virtual int DpiX() = 0;
  virtual int DpiY() = 0;
  // The left edge of the paper left of the origin, in dots.
  virtual int PhysicalOffsetX() = 0;

  // Text at X, Y: its left end, right end or centre at X by Align. False
  // when the device failed (ErrorText says why).
  virtual bool TextOut(int X, int Y, std::string_view Text, TReportAlign Align) = 0;
  virtual bool Line(int X1, int Y1, int X2, int Y2) = 0;
  // Ends the page and starts the next; false on failure.
  virtual bool NewPage() = 0;
  // 1 on the first page.
  virtual int PageNumber() = 0;
  // A page has begun (the printing window shows "Strona: " and its number).
  virtual void PageBegun() {}
  // Runs the pending window messages (a click on "Przerwij" among them).
  virtual void ProcessMessages() {}
  // The job has been aborted: nothing more is printed.
  virtual bool Aborted() = 0;
  // Why the last call failed, in Polish.
  virtual std::string ErrorText() = 0;
};

// The program's printer with a started job as a device, laid out in the
// printer's area for text (TPrinter::TextArea); the printing window (may
// be null) is told of each page.
class TPrinterReportDevice final : public TReportDevice {
 public:
  TPrinterReportDevice(platform::TPrinter& Printer, TPrintingWnd* Window);

  void SetFont(const TFontSpec& Font) override;
  void SetPen(int Width) override;
  int TextWidth(std::string_view Text) override;
  int TextHeight(std::string_view Text) override;
  int CharCSpacing(char C) override;
  int PageWidth() override;
  int PageHeight() override;
  int DpiX() override;
  int DpiY() override;
  int PhysicalOffsetX() override;
  bool TextOut(int X, int Y, std::string_view Text, TReportAlign Align) override;
  bool Line(int X1, int Y1, int X2, int Y2) override;
  bool NewPage() override;
  int PageNumber() override;
  void PageBegun() override;
  void ProcessMessages() override;
  bool Aborted() override;
  std::string ErrorText() override;

 private:
  platform::TPrinter& printer_;
  TPrintingWnd* window_;
  platform::TGdiRect area_;
};

// --- The printed form --------------------------------------------------------------------

// One printed report on a device: the left margin, the font, the page
// header with its page-number line, the title, column measures, rows with
// page breaks and cut numbers. Every output goes at the current Y. A device
// failure or an abort stops it: Stopped() turns true and later calls print
// nothing (the caller's loops end on it).
class TPrintedReport {
 public:
  // Settings: the active document's ("Numeruj strony", "Tekst przed
  // numerem strony", "Lewy margines", "Czcionka").
  TPrintedReport(TReportDevice& Device, const TConfig& Settings);

  // The start of the printout: the font, the margin, Y 0, the first page's
  // header, then Title centred at half the page width (Y grows by twice its
  // height) when not empty. Also reads the C spacing of "-" for cut numbers.
  void Begin(const std::string& Title);

  // "Lewy margines" millimetres in dots (halves to even) less the
  // unprintable offset, at least 0.
  int Left() const { return left_; }
  // The height of "X".
  int LineHeight() const { return lineHeight_; }
  int Y() const { return y_; }
  void SetY(int Y) { y_ = Y; }
  // Y grows by Lines line heights (no page check).
  void Skip(int Lines) { y_ += Lines * lineHeight_; }
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }
  TReportDevice& Device() { return device_; }

  // The width of Count "0" characters (0 for Count < 1), of a text, and the
  // C spacing of "-".
  int ZerosWidth(int Count);
  int TextWidth(std::string_view Text);
  int DashCSpacing() const { return dashC_; }
  // Millimetres in dots down the page (for the pen), halves to even.
  int MmToDotsY(double Mm);

  // Text at X and the current Y.
  void Text(int X, std::string_view Text, TReportAlign Align = TReportAlign::Left);
  void Line(int X1, int Y1, int X2, int Y2);
  // A number at the left margin; with Cut, by the rule of cut numbers (the
  // prefix up to and including the first "-" printed only when it differs
  // from the remembered one, the rest after the prefix's width plus the C
  // spacing of "-").
  void Number(const std::string& Number, bool Cut);
  // Forgets the remembered prefix (a new parcel).
  void ResetCut() { cutPrefix_.clear(); }

  // Before a row: runs the pending messages; false when the job was aborted
  // or has failed (no further row is printed).
  bool BeginRow();
  // After a row: Y grows by one line height, then the page check.
  void EndRow(bool BlankUnderNumber = true);
  // When the page height is not greater than Y plus Lines line heights, a
  // new page (NewPage). True when it broke the page.
  bool PageCheck(int Lines = 1, bool BlankUnderNumber = true);
  // A new page now: Y 0, the page header, and when it printed a page-number
  // line and BlankUnderNumber, one more line height.
  void NewPage(bool BlankUnderNumber = true);
  // The page header at Y: the device told of the page; with "Numeruj
  // strony" "<text> <page>" right-aligned at the page width and Y grown by
  // one line height. True when the page-number line was printed.
  bool PageHeader();

  bool Stopped() const { return aborted_ || failed_; }
  bool Aborted() const { return aborted_; }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  // Pages begun.
  int Pages() const { return pages_; }

 private:
  void Fail();

  TReportDevice& device_;
  const TConfig& settings_;
  int left_ = 0;
  int lineHeight_ = 0;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  int dashC_ = 0;
  int y_ = 0;
  int pages_ = 0;
  std::string cutPrefix_;
  bool aborted_ = false;
  bool failed_ = false;
  std::string error_;
};

enum class TReportOutcome {
  Done,       // the output is complete
  Cancelled,  // nothing made: the job's start or the file's name was cancelled
  Aborted,    // "Przerwij": the printout was dropped
  Failed,     // Error says why; nothing or part of the output was made
};

struct TReportResult {
  TReportOutcome Outcome = TReportOutcome::Done;
  std::string Error;  // Polish, for Failed
};

// The printed form on Printer: the job started, JobTitle as its name (the
// printer's own name put back afterwards), the printing window shown while
// Body lays out the pages on a TPrintedReport (whose Begin is Body's to
// call), then the job ended; an abort or a failure drops the job. Nothing
// is shown to the user: the caller releases its locks first, then calls
// ShowReportFailure.
TReportResult RunPrintedReport(platform::TPrinter& Printer, const std::string& JobTitle, const TConfig& Settings,
                               const std::function<void(TPrintedReport&)>& Body);
// The laid-out pages on any device (the tests' fake), without a job.
TReportResult LayOutReport(TReportDevice& Device, const TConfig& Settings,
                           const std::function<void(TPrintedReport&)>& Body);
// The printed form: on Device when given, else on the program's printer
// (RunPrintedReport with platform::Printer()).
TReportResult PrintReport(TReportDevice* Device, const std::string& JobTitle, const TConfig& Settings,
                          const std::function<void(TPrintedReport&)>& Body);

// --- The text-file form ------------------------------------------------------------------

// A report text file: code page 1250 (the texts given are UTF-8), CR LF
// line ends, fields counted in characters. Writes are gathered and go out
// in chunks; the first failed write stops every later one, and Finish says
// whether all of it reached the file.
class TReportTextFile {
 public:
  TReportTextFile() = default;
  // An unfinished file is closed (its result lost: call Finish).
  ~TReportTextFile();
  TReportTextFile(const TReportTextFile&) = delete;
  TReportTextFile& operator=(const TReportTextFile&) = delete;

  // Creates Name, replacing a file of that name; false when it cannot be
  // opened (nothing written).
  bool Open(const std::string& Name);
  const std::string& Name() const { return name_; }

  // The title and an empty line, when Title is not empty.
  void Title(const std::string& Title);
  // Text followed by blanks to Width; written whole when longer.
  void Left(std::string_view Text, int Width);
  // Text right-aligned in Width; written whole when longer.
  void Right(std::string_view Text, int Width);
  void Put(std::string_view Text);
  // A field already in code page 1250 (a cut number), padded to Width.
  void LeftCp1250(const std::string& Text, int Width);
  void EndLine();
  // The number in a left field of Width, by the cut rule when Cut.
  void Number(const std::string& Number, bool Cut, int Width);
  void ResetCut() { cut_.Reset(); }

  bool Ok() const { return !failed_; }
  // Writes what is gathered, flushes and closes; true when everything was
  // written. ErrorText then says what failed.
  bool Finish();
  std::string ErrorText() const;

 private:
  void Write(std::string_view Bytes);
  void Flush();

  platform::File file_;
  std::string name_;
  std::uint64_t offset_ = 0;
  std::string buffer_;
  TFileCutNumbers cut_;
  bool failed_ = false;
  std::uint32_t code_ = 0;
};

// "Nie można otworzyć pliku: " + Name, caption "Drukowanie do pliku
// niemożliwe", stop icon. The caller has released its locks.
void ShowReportFileOpenFailure(TReportUi& Ui, const std::string& Name);
// A failed report's Error (caption "Błąd", stop icon); nothing for the
// other outcomes. The caller has released its locks.
void ShowReportFailure(TReportUi& Ui, const TReportResult& Result);

// The progress window of a text report: "Druk do pliku trwa...", Count
// items; Item sets the bar at every index that is a multiple of 100. Ends
// the window when it goes.
class TReportProgress {
 public:
  TReportProgress(TReportUi& Ui, std::int32_t Count);
  ~TReportProgress();
  TReportProgress(const TReportProgress&) = delete;
  TReportProgress& operator=(const TReportProgress&) = delete;
  void Item(std::int32_t Index);

 private:
  TReportUi& ui_;
};

// --- The start of a report command -------------------------------------------------------

// The printing right of the user the base was opened for; without it the
// message kReportNoRightText (stop icon, empty caption) and false.
bool ReportRightGranted(TLotsDB& Group, TReportUi& Ui);
// The selection window in Mode (kModePointChoice or kModeLotChoice); false
// for any result but OK or a positive load error (no message). RecNos :=
// the group's chosen points (point mode) or chosen parcels.
bool ChooseReportRecords(TLotsDB& Group, std::int32_t Mode, std::vector<std::int32_t>& RecNos);
// Both, in that order.
bool StartReport(TLotsDB& Group, std::int32_t Mode, TReportUi& Ui, std::vector<std::int32_t>& RecNos);

// Where a report's options live: the active document window's record and
// the main form's default (both null when the view has no window).
template <class TRecord>
struct TReportRecords {
  TRecord* Document = nullptr;
  TRecord* Default = nullptr;
};
TReportRecords<TCoordPrnConfig> CoordPrnRecords(TNTvView& View);
TReportRecords<TAreaPrnConfig> AreaPrnRecords(TNTvView& View);
TReportRecords<TLPPrnConfig> LPPrnRecords(TNTvView& View);

// The shape of the three report windows: a modal dialog centred on the
// screen with, in a column at its right edge and in this tab order, OK
// (BitBtn1, default), "Pomoc" (BitBtn3, the help topic), "Anuluj" (BitBtn2,
// cancel) and "Drukarka" (Button1, the printer setup). Closed with OK it
// calls StoreOptions, which writes the controls into the record and copies
// the record over the default; otherwise nothing changes.
class TReportOptionsWnd : public platform::TForm {
 public:
  // "Drukarka": the printer setup of the program's printer; its result is
  // not used.
  void Button1Click();

  platform::TButton* BitBtn1 = nullptr;
  platform::TButton* BitBtn3 = nullptr;
  platform::TButton* BitBtn2 = nullptr;
  platform::TButton* Button1 = nullptr;

 protected:
  // The window ClientWidth x ClientHeight; AddButtons puts the column of
  // buttons at its right edge. Tab follows the reading order of the
  // window's rows, so a report window puts its own controls on a borderless
  // panel left of the column: Tab then walks them before the buttons.
  TReportOptionsWnd(const char* Caption, int HelpContext, int ClientWidth, int ClientHeight);
  void AddButtons();
  virtual void StoreOptions() = 0;
  // A control made on Parent (the window when null) at the bounds given,
  // with Caption when not null.
  template <class T>
  T* Place(platform::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width,
           int Height) {
    T* control = Create<T>(Parent != nullptr ? Parent : this, Name);
    if (Caption != nullptr) control->SetCaption(Caption);
    control->SetBounds(Left, Top, Width, Height);
    return control;
  }
  void DoClose(platform::TCloseAction& Action) override;
};

// Shows Window modally; true for OK.
bool ShowReportWindow(platform::TForm& Window);

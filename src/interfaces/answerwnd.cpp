/*
 * Reads an interface's answer file, shows its titled blocks one at a time in a stay-on-top window
 * and prints them. The window's constructor passes the file through ReadInterfaceAnswer and
 * ParseInterfaceAnswer and hands the blocks to Out; the item index of Names then decides which
 * block is shown. Screen and printer share one routine, OutputLines, which splits each line with
 * MarkupRuns. For printing, PrintClick must set printer_ and Out->PrintTarget before PrintBlocks
 * runs, because a page break inside OutputLines calls back into the window's PrintPageHeader.
 * Print settings are kept per window, copied from one shared configuration that the setup dialog
 * writes back on OK.
 */
#include "interfaces/answerwnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "controls/smallwnd.h"
#include "foundation/text/polishletters.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

// Not owned here: whoever registers a configuration must keep it alive while windows are opened or
// the setup dialog is closed. Null means that new windows keep their own defaults and OK changes
// that one window only.
TInterPrnConfig* mainInterPrnConfig = nullptr;

// Only the start of a line is compared, so whatever follows the two stars on that line does not
// keep it from ending a block.
constexpr std::string_view kBlockEnd = "**";
constexpr std::string_view kWindowsFont = "FONT=WINDOWS";
constexpr const char* kPrintJobTitle = "Wydruk interfejsów";
// Pixels an arrow key scrolls the text.
constexpr int kScrollIncrement = 8;
// The left edge of the text in the window.
constexpr int kTextLeft = 3;

// The lines of an answer's bytes, each ended by LF, CR LF or CR, cut at
// kMaxInterfaceAnswerLine bytes.
class TLineReader {
 public:
  explicit TLineReader(std::string_view Bytes) : rest_(Bytes) {}
  bool AtEnd() const { return rest_.empty(); }
  // The view returned points into the caller's bytes and lives no longer than they do. "ab\r\ncd"
  // gives "ab" and "cd"; "ab\n" gives "ab" and is then at its end, with no empty last line. What a
  // long line has beyond the limit is dropped, not passed on as the next line, because rest_ has
  // already moved past the line's end.
  std::string_view Next() {
    const std::size_t end = rest_.find_first_of("\r\n");
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      // A CR as the very last byte ends its line alone; the size test keeps the look at the
      // following byte inside the text.
      const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (crlf ? 2 : 1));
    }
    return line.substr(0, std::min(line.size(), kMaxInterfaceAnswerLine));
  }

 private:
  std::string_view rest_;
};

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool StartsWith(std::string_view Text, std::string_view Prefix) {
  return Text.substr(0, Prefix.size()) == Prefix;
}

// The option may stand anywhere in the line and in either case; only the letters a to z are
// folded, on a copy.
bool HoldsWindowsFont(std::string_view Line) {
  std::string upper(Line);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper.find(kWindowsFont) != std::string::npos;
}

// A 32-bit integer at the start of Text after blanks, ended by a blank or
// the end of the text; Text is left after its digits.
bool TakeInteger(std::string_view& Text, std::int32_t& Value) {
  std::size_t i = 0;
  while (i < Text.size() && Blank(Text[i])) ++i;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  const std::size_t digits = i;
  std::int64_t value = 0;
  while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
    value = value * 10 + (Text[i++] - '0');
    // Testing after each digit keeps value far from 64-bit overflow however many digits follow.
    // One more than the maximum passes here so that "-2147483648" can be read; without the minus
    // the same digits are refused by the range test after the sign is applied.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
  }
  if (i == digits || (i < Text.size() && !Blank(Text[i]))) return false;
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  // Both parameters are written only once everything has passed, so a refused text leaves them
  // untouched. "12 34" gives 12 and leaves " 34", ready for the next call; "12x" and a lone "-"
  // are refused.
  Value = static_cast<std::int32_t>(value);
  Text.remove_prefix(i);
  return true;
}

// A block's heading: its number (the low byte, as a byte field keeps it)
// and its title, the rest of the line after the digits. A heading without
// digits is numbered 0 and titled by the whole line.
void ParseHeading(std::string_view Line, TInterfaceElem& Block) {
  std::size_t i = 0;
  while (i < Line.size() && Blank(Line[i])) ++i;
  bool negative = false;
  if (i < Line.size() && (Line[i] == '+' || Line[i] == '-')) negative = Line[i++] == '-';
  const std::size_t digits = i;
  // Masking at each digit gives the same low byte as masking at the end and cannot overflow: "300"
  // goes 3, 30, 44.
  unsigned number = 0;
  while (i < Line.size() && Line[i] >= '0' && Line[i] <= '9') number = (number * 10 + (Line[i++] - '0')) & 0xFFu;
  if (i == digits) {
    Block.Number = 0;
    Block.Title = Cp1250ToUtf8(Line);
    return;
  }
  // A negative number wraps as a byte would: "-1" becomes 255. The outer mask turns "-0", which
  // would be 256, back into 0.
  Block.Number = static_cast<std::uint8_t>(negative ? (0x100u - number) & 0xFFu : number);
  Block.Title = Cp1250ToUtf8(Line.substr(i));
}

// Mazovia byte -> the code page 1250 byte of the same letter; 0 for a byte
// that stays.
const std::array<unsigned char, 256>& MazoviaTable() {
  // Built once, on the first call, by pairing the two code pages' bytes of each Polish letter;
  // entries not filled stay 0, which TextLine takes as "leave the byte alone".
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int k = 0; k < kPolishLetterCount; ++k) t[PolishLetterByte(pcMazovia, k)] = PolishLetterByte(pcCp1250, k);
    return t;
  }();
  return table;
}

// Both ways end in UTF-8, which MarkupRuns relies on when it steps over a whole character. Mazovia
// bytes must be changed before that conversion, as it reads its input as code page 1250.
std::string TextLine(std::string_view Line, bool Convert) {
  if (!Convert) return Cp1250ToUtf8(Line);
  const auto& table = MazoviaTable();
  std::string bytes(Line);
  for (char& c : bytes) {
    const unsigned char to = table[static_cast<unsigned char>(c)];
    if (to != 0) c = static_cast<char>(to);
  }
  return Cp1250ToUtf8(bytes);
}

// Value * Numerator / Denominator, rounded.
int ScaleRound(int Value, int Numerator, int Denominator) {
  // The product is formed in floating point, so it cannot overflow an int. Halves go away from
  // zero: 9 * 15 / 10 is 13.5 and gives 14.
  return static_cast<int>(std::lround(static_cast<double>(Value) * Numerator / Denominator));
}

}  // namespace

TInterPrnConfig* MainInterPrnConfig() { return mainInterPrnConfig; }
void SetMainInterPrnConfig(TInterPrnConfig* Config) { mainInterPrnConfig = Config; }

// The first line must begin with four integers, of which the last two are the width and height in
// characters; the first two must be there but are not used. Option lines follow up to a line
// starting with "**", then the blocks, each a heading and its lines up to the next such line.
// Answer is emptied first and filled only at the end, so it is empty after a failure.
bool ParseInterfaceAnswer(std::string_view Bytes, TInterfaceAnswer& Answer) {
  Answer = {};
  TLineReader reader(Bytes.substr(0, std::min(Bytes.size(), kMaxInterfaceAnswerBytes)));
  std::string_view line = reader.Next();
  std::int32_t numbers[4];
  for (std::int32_t& n : numbers)
    if (!TakeInteger(line, n)) return false;
  TInterfaceAnswer answer;
  // Negative sizes count as 0; SizeFromAnswer later cuts large ones to the screen.
  answer.Width = std::max(0, numbers[2]);
  answer.Height = std::max(0, numbers[3]);
  // The rest of the first line is the first option line.
  for (;;) {
    // The option is looked for before the end is tested, so it also counts on the "**" line itself
    // or on the last line of an answer that has no such line.
    if (HoldsWindowsFont(line)) answer.Convert = false;
    if (StartsWith(line, kBlockEnd) || reader.AtEnd()) break;
    line = reader.Next();
  }
  // Counts text lines over all blocks together, so the limit bounds the whole answer and not each
  // block. Headings and skipped blank lines are not counted.
  std::size_t lines = 0;
  while (!reader.AtEnd() && answer.Blocks.size() < kMaxInterfaceAnswerBlocks &&
         lines < kMaxInterfaceAnswerLines) {
    line = reader.Next();
    // Blank lines, empty ones included, are skipped only where a heading is expected; inside a
    // block they are kept as text.
    if (std::all_of(line.begin(), line.end(), Blank)) continue;
    TInterfaceElem& block = answer.Blocks.emplace_back();
    ParseHeading(line, block);
    while (!reader.AtEnd() && lines < kMaxInterfaceAnswerLines) {
      line = reader.Next();
      if (StartsWith(line, kBlockEnd)) break;
      block.Lines.push_back(TextLine(line, answer.Convert));
      ++lines;
    }
  }
  Answer = std::move(answer);
  return true;
}

// The file is deleted only after it has been parsed, so one that is refused stays on disk. Bytes
// beyond kMaxInterfaceAnswerBytes are not read, but they go with the file when it is deleted.
bool ReadInterfaceAnswer(const std::string& Path, TInterfaceAnswer& Answer) {
  Answer = {};
  File file;
  if (!file.Open(Path, FileAccess::Read, FileShare::DenyNone)) return false;
  const std::int64_t size = file.Size();
  // The clamp keeps a negative size, tested only further down, from becoming a huge allocation,
  // and caps a large file.
  std::string bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kMaxInterfaceAnswerBytes)), '\0');
  const std::int64_t read = bytes.empty() ? 0 : file.ReadAt(0, bytes.data(), bytes.size());
  file.Close();
  if (size < 0 || read < 0) return false;
  // Fewer bytes than asked for may arrive; without this cut the zero bytes left in the buffer
  // would be parsed as text.
  bytes.resize(static_cast<std::size_t>(read));
  if (!ParseInterfaceAnswer(bytes, Answer)) return false;
  // The answer is the window's now; a file that cannot be deleted is left.
  DeleteFile(Path);
  return true;
}

// Each line starts plain, and "~1", "~2" and "~3" switch italic, bold and enlarged on or off from
// there on. "a~2b~2c" gives the runs "a", "b" in bold and "c"; a style left open at the end of a
// line does not reach the next one.
std::vector<TMarkupRun> MarkupRuns(std::string_view Line) {
  std::vector<TMarkupRun> runs;
  TMarkupRun style;
  auto flush = [&](std::string_view text) {
    // Codes standing side by side make no empty run: "~2~1x" gives a single run "x", bold and
    // italic.
    if (text.empty()) return;
    TMarkupRun run = style;
    run.Text.assign(text);
    runs.push_back(std::move(run));
  };
  std::size_t cut = 0;
  std::size_t i = 0;
  while (i < Line.size()) {
    if (Line[i] != '~') {
      ++i;
      continue;
    }
    flush(Line.substr(cut, i - cut));
    std::size_t next = i + 1;
    if (next < Line.size()) {
      switch (Line[next]) {
        case '1': style.Italic = !style.Italic; break;
        case '2': style.Bold = !style.Bold; break;
        case '3': style.Enlarged = !style.Enlarged; break;
        default: break;
      }
      // Any other character goes with its "~", the whole of it.
      next += Utf8CharLength(Line, next);
    }
    // The next run begins after the code, so the code itself is never drawn. A "~" that ends the
    // line is dropped alone, as next is then the line's size.
    i = cut = next;
  }
  flush(Line.substr(cut));
  return runs;
}

// Tells OutputLines the height of a line before its runs are drawn, so a line with even one
// enlarged word gets the taller spacing.
bool LineIsEnlarged(std::string_view Line) { return Line.find("~3") != std::string_view::npos; }

// --- TIOutput ---

TIOutput::TIOutput(std::string FontName, std::int32_t FontSize, std::int32_t FontCharSet)
    : FontName(std::move(FontName)), FontSize(FontSize), FontCharSet(FontCharSet) {}

// The colour is taken over from the font the canvas holds, so a caller sets it once and it
// survives the font changes of OutputLines. The negative height asks GDI for a character height
// instead of a cell height: size 10 at 96 dots per inch gives -13.
TFont TIOutput::FontFor(const TCanvas& Canvas, std::int32_t Size) const {
  TFont font;
  font.Name = FontName;
  font.CharSet = static_cast<std::uint8_t>(FontCharSet & 0xFF);
  font.Color = Canvas.Font().Color;
  font.Height = -ScaleRound(Size, Canvas.DpiY(), 72);
  return font;
}

// Y goes in as the baseline of the previous line and comes out as that of the last one, since each
// line adds its height before it is drawn. MaxWidth only grows, so the caller sets its start. With
// MeasureOnly nothing is drawn and no page is begun, yet Y and MaxWidth move as in a real run.
// False means that a page end was met while measuring, or that the printer gave no new page.
bool TIOutput::OutputLines(TCanvas& Canvas, const std::vector<std::string>& Lines, int X0, int& Y, int& MaxWidth,
                           bool Paginate, bool MeasureOnly) {
  const std::int32_t enlargedSize = ScaleRound(FontSize, 15, 10);
  // Runs of different sizes in one line stand on a common baseline only with this alignment.
  Canvas.SetTextAlign(TA_BASELINE | TA_LEFT);
  for (const std::string& line : Lines) {
    const std::int32_t lineSize = LineIsEnlarged(line) ? enlargedSize : FontSize;
    Canvas.SetFont(FontFor(Canvas, lineSize));
    const int height = Canvas.TextExtent("X").Y;
    // A line whose baseline would reach the page height goes to the next page: with height 1000
    // and lines of 40, a Y of 950 still takes one, a Y of 960 does not.
    if (Paginate && PrintTarget != nullptr && Y + height >= PrintTarget->PageHeight()) {
      if (MeasureOnly) return false;
      if (!PrintTarget->NewPage()) return false;
      Y = 0;
      // The header may move Y below the page number, so it has to come before this line's height
      // is added.
      NewPageHeader(Y);
      Canvas.SetTextAlign(TA_BASELINE | TA_LEFT);
    }
    Y += height;
    int x = X0;
    for (const TMarkupRun& run : MarkupRuns(line)) {
      TFont font = FontFor(Canvas, run.Enlarged ? enlargedSize : FontSize);
      font.Italic = run.Italic;
      font.Weight = run.Bold ? 700 : 0;
      Canvas.SetFont(font);
      if (!MeasureOnly) Canvas.TextOut(x, Y, run.Text);
      // The extent is measured in the run's own font, which therefore has to be selected first,
      // also when only measuring.
      x += Canvas.TextExtent(run.Text).X;
    }
    MaxWidth = std::max(MaxWidth, x);
  }
  return true;
}

// --- TInterfaceOut ---

TInterfaceOut::TInterfaceOut(TInterfaceWnd& Window, std::string FontName, std::int32_t FontSize,
                             std::int32_t FontCharSet)
    : TIOutput(std::move(FontName), FontSize, FontCharSet), window_(Window) {
  // A copy: later changes to the shared configuration do not reach a window that is already open.
  if (const TInterPrnConfig* main = MainInterPrnConfig()) Settings = *main;
  SetColor(clWhite);
}

void TInterfaceOut::Paint() {
  TIOutput::Paint();
  const int shown = window_.Shown();
  if (shown < 0) return;
  int y = 0;
  int width = 0;
  {
    TSurfaceCanvas surface(Surface());
    TCanvas& canvas = surface.Canvas();
    canvas.SetBkMode(TBkMode::Transparent);
    TBrush brush;
    brush.Style = bsClear;
    canvas.SetBrush(brush);
    OutputLines(canvas, Blocks[static_cast<std::size_t>(shown)].Lines, kTextLeft, y, width, false, false);
  }
  // The size of the text is known only after drawing it, so the scrolled area is corrected from
  // here. FitView may resize this control and so cause another paint; acting only on a changed
  // range lets that come to rest. The 10 pixels leave room below the last baseline for descending
  // letters.
  if (width != rangeWidth_ || y + 10 != rangeHeight_) {
    rangeWidth_ = width;
    rangeHeight_ = y + 10;
    window_.FitView();
  }
}

void TInterfaceOut::NewPageHeader(int& Y) { window_.PrintPageHeader(Y); }

// --- TInterfaceWnd ---

namespace {

TSpeedButton* PanelButton(TForm& Form, TPanel& Panel, const char* Name, const char* Caption, int Left,
                          int Width) {
  TSpeedButton* button = Form.Create<TSpeedButton>(&Panel, Name);
  button->SetCaption(Caption);
  button->SetBounds(Left, 3, Width, 23);
  return button;
}

// The top of a remembered place: below the caption, back to the screen's
// top when that passes its bottom.
int PlaceTop(int Top) {
  const int top = Top + SystemMetric(TSystemMetric::CaptionHeight);
  return top > SystemMetric(TSystemMetric::ScreenHeight) ? 0 : top;
}

}  // namespace

// One place shared by all windows of this kind for as long as the program runs; -1 in both fields
// means that none has been remembered yet.
TInterfaceWnd::TPlace& TInterfaceWnd::RememberedPlace() {
  static TPlace place;
  return place;
}

TInterfaceWnd::TInterfaceWnd(const std::string& AnswerFile, const std::string& FontName, std::int32_t FontSize,
                             std::int32_t FontCharSet) {
  SetCaption("Informacja");
  SetFormStyle(TFormStyle::StayOnTop);
  SetKeyPreview(true);
  SetBounds(0, 0, 480, 320);

  Panel = Create<TPanel>(this, "Panel");
  Panel->SetAlign(TAlign::Bottom);
  Panel->SetHeight(29);
  Panel->SetBevelOuter(TBevelCut::None);
  First = PanelButton(*this, *Panel, "First", "|<", 2, 25);
  Prev = PanelButton(*this, *Panel, "Prev", "<", 27, 25);
  Next = PanelButton(*this, *Panel, "Next", ">", 52, 25);
  Last = PanelButton(*this, *Panel, "Last", ">|", 77, 25);
  Names = Create<TComboBox>(Panel, "Names");
  Names->SetStyle(TComboBoxStyle::DropDownList);
  Names->SetBounds(108, 4, 220, 21);
  Print = PanelButton(*this, *Panel, "Print", "&Drukuj", 334, 60);
  Print->SetHint("Drukuj zgodnie z aktualnymi ustawieniami");
  Print->SetShowHint(true);
  PrintSetup = PanelButton(*this, *Panel, "PrintSetup", "&Ustawienia", 395, 70);
  PrintSetup->SetHint("Zmień ustawienia drukowania");
  PrintSetup->SetShowHint(true);

  Box = Create<TScrollBox>(this, "Box");
  Box->SetAlign(TAlign::Client);
  Out = Create<TInterfaceOut>(Box, "Out", *this, FontName, FontSize, FontCharSet);
  // The first size fills the box; FitView enlarges it once a paint has measured the block.
  Out->SetBounds(0, 0, Box->VisibleWidth(), Box->VisibleHeight());

  First->OnClick = [this](TComponent&) { FirstClick(); };
  Prev->OnClick = [this](TComponent&) { PrevClick(); };
  Next->OnClick = [this](TComponent&) { NextClick(); };
  Last->OnClick = [this](TComponent&) { LastClick(); };
  Names->OnChange = [this](TComponent&) { NamesChange(); };
  Print->OnClick = [this](TComponent&) { PrintClick(); };
  PrintSetup->OnClick = [this](TComponent&) { PrintSetupClick(); };
  OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnResize = [this](TComponent&) { FitView(); };

  TInterfaceAnswer answer;
  // When the file cannot be read or parsed, the window still opens, without blocks: Shown() then
  // answers -1 and the page buttons do nothing.
  if (ReadInterfaceAnswer(AnswerFile, answer)) {
    SizeFromAnswer(answer.Width, answer.Height);
    Out->Blocks = std::move(answer.Blocks);
    // Items are added in the order of the blocks, so an item's index is its block's index; Shown
    // and Select depend on that.
    for (const TInterfaceElem& block : Out->Blocks) Names->Items().Add(block.Title);
    if (!Out->Blocks.empty()) Names->SetItemIndex(0);
  }

  // Places are the client area's corner, which is what SetBounds places
  // (the frame's corner would move each window by its frame).
  TPlace& place = RememberedPlace();
  if (place.Left != -1 || place.Top != -1) {
    SetBounds(place.Left, place.Top, Width(), Height());
  } else {
    // The first window stays where it is and leaves the next one a place one caption lower, so
    // that its own caption remains visible.
    const TGdiPoint corner = ClientToScreen(*this, 0, 0);
    place = {corner.X, PlaceTop(corner.Y)};
  }
  // Set after the window has been placed: otherwise the constructor's own SetBounds would count as
  // a move and push the remembered place a caption further down for each new window.
  OnMove = [this](TComponent&) { Moved(); };
}

TInterfaceWnd::~TInterfaceWnd() {
  // Both handlers hold this; without them, a move or resize while the base class is torn down
  // cannot reach members that are already gone.
  OnMove = nullptr;
  OnResize = nullptr;
}

// Width and Height count characters, taken as the size of an "x" in the answer's font. With an "x"
// of 7 by 16 pixels and a scroll bar of 17, an answer of 80 by 25 asks for 560 + 17 + 10 = 587 by
// 400 + 29 + 10 = 439. The panel and Out must already exist.
void TInterfaceWnd::SizeFromAnswer(std::int32_t Width, std::int32_t Height) {
  TBitmap scratch(1, 1);
  TCanvas& canvas = scratch.Canvas();
  TFont font;
  font.Name = Out->FontName;
  font.CharSet = static_cast<std::uint8_t>(Out->FontCharSet & 0xFF);
  font.Height = -ScaleRound(Out->FontSize, canvas.DpiY(), 72);
  canvas.SetFont(font);
  const TGdiPoint x = canvas.TextExtent("x");
  const std::int64_t screenWidth = SystemMetric(TSystemMetric::ScreenWidth);
  const std::int64_t screenHeight = SystemMetric(TSystemMetric::ScreenHeight);
  // Measured in 64 bits and cut to the screen before the window takes it.
  // Never narrower than the panel's buttons, so that a narrow answer can
  // still be printed.
  const std::int64_t panelWidth = PrintSetup->Left() + PrintSetup->Width() + 4;
  const std::int64_t clientWidth =
      std::max(std::int64_t{x.X} * Width + VerticalScrollBarWidth() + 10, panelWidth);
  const std::int64_t clientHeight = std::int64_t{x.Y} * Height + Panel->Height() + 10;
  SetClientWidth(static_cast<int>(std::min(clientWidth, screenWidth)));
  SetClientHeight(static_cast<int>(std::min(clientHeight, screenHeight)));
  // The client area was cut to the screen, but the frame comes on top of it, so the outer size is
  // cut once more.
  if (this->Width() > screenWidth) SetWidth(static_cast<int>(screenWidth));
  if (this->Height() > screenHeight) SetHeight(static_cast<int>(screenHeight));
}

void TInterfaceWnd::Moved() {
  const TGdiPoint corner = ClientToScreen(*this, 0, 0);
  RememberedPlace() = {corner.X, PlaceTop(corner.Y)};
}

void TInterfaceWnd::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  const TGdiPoint corner = ClientToScreen(*this, 0, 0);
  // Stored without the caption offset that Moved adds: the closing window frees its place, so the
  // next one may open exactly there. The move handler is then dropped so that a late move cannot
  // overwrite it.
  RememberedPlace() = {corner.X, corner.Y};
  OnMove = nullptr;
  // The form is freed after closing, so a pointer got from ShowInterfaceWnd must not be used after
  // that.
  Action = TCloseAction::Free;
}

// The index of the shown block, or -1 when nothing is selected or the index has no block; callers
// must test for -1 before indexing Blocks.
int TInterfaceWnd::Shown() const {
  const int index = Names->ItemIndex();
  return index >= 0 && static_cast<std::size_t>(index) < Out->Blocks.size() ? index : -1;
}

// The index must be that of an existing block; the callers check it. The new block is drawn by the
// paint that Invalidate asks for, which reads the index back through Shown().
void TInterfaceWnd::Select(int Index) {
  Names->SetItemIndex(Index);
  Box->ScrollTo(0, 0);
  Out->Invalidate();
}

void TInterfaceWnd::FirstClick() {
  if (!Out->Blocks.empty()) Select(0);
}

void TInterfaceWnd::PrevClick() {
  if (Shown() > 0) Select(Shown() - 1);
}

void TInterfaceWnd::NextClick() {
  const int shown = Shown();
  if (shown >= 0 && static_cast<std::size_t>(shown) + 1 < Out->Blocks.size()) Select(shown + 1);
}

void TInterfaceWnd::LastClick() {
  if (!Out->Blocks.empty()) Select(static_cast<int>(Out->Blocks.size()) - 1);
}

void TInterfaceWnd::NamesChange() { Out->Invalidate(); }

// With key preview on, the form gets the keys before the focused control. Setting Key to 0 ends
// their handling, so the arrows scroll the text and do not also change the choice in Names. Home
// and End are swallowed without effect; other keys pass on.
void TInterfaceWnd::FormKeyDown(std::uint16_t& Key, TShiftState /*Shift*/) {
  const int x = Box->HorzPosition();
  const int y = Box->VertPosition();
  switch (Key) {
    case VK_PRIOR: PrevClick(); break;
    case VK_NEXT: NextClick(); break;
    case VK_LEFT: Box->ScrollTo(std::max(0, x - kScrollIncrement), y); break;
    case VK_RIGHT: Box->ScrollTo(x + kScrollIncrement, y); break;
    case VK_UP: Box->ScrollTo(x, std::max(0, y - kScrollIncrement)); break;
    case VK_DOWN: Box->ScrollTo(x, y + kScrollIncrement); break;
    case VK_HOME:
    case VK_END: break;
    default: return;
  }
  Key = 0;
}

// Out is kept at least as large as the visible part of the box and grows with the text, which is
// what gives the box something to scroll. The early return stops a resize that changes nothing
// from setting off another one.
void TInterfaceWnd::FitView() {
  if (Out == nullptr || Box == nullptr) return;
  const int width = std::max(Out->RangeWidth(), Box->VisibleWidth());
  const int height = std::max(Out->RangeHeight(), Box->VisibleHeight());
  if (Out->Width() == width && Out->Height() == height) return;
  Out->SetBounds(0, 0, width, height);
  Box->ScrollTo(Box->HorzPosition(), Box->VertPosition());
}

void TInterfaceWnd::PrintSetupClick() {
  auto dialog = MakeForm<TInterPrintSetup>(Out->Settings);
  dialog->ShowModal();
}

// Runs once for each page, the first included, and moves the progress window on even when pages
// are not numbered. Y goes down only when a number is printed.
void TInterfaceWnd::PrintPageHeader(int& Y) {
  if (progress_ != nullptr) progress_->SetPage();
  if (!Out->Settings.NumberPages || printer_ == nullptr) return;
  TCanvas& canvas = printer_->Canvas();
  const TFont kept = canvas.Font();
  const std::uint32_t align = canvas.TextAlign();
  // The last block may have ended in a bold or italic run whose font is still selected, so the
  // number gets a plain variant; font and alignment are put back afterwards.
  TFont plain = kept;
  plain.Weight = 0;
  plain.Italic = false;
  canvas.SetFont(plain);
  canvas.SetTextAlign(TA_RIGHT | TA_TOP);
  canvas.TextOut(printer_->PageWidth(), Y,
                 Out->Settings.PageNumberText + " " + std::to_string(printer_->PageNumber()));
  Y += canvas.TextExtent("X").Y;
  canvas.SetFont(kept);
  canvas.SetTextAlign(align);
}

bool TInterfaceWnd::NewPrinterPage(int& Y) {
  if (!printer_->NewPage()) {
    // The first error is kept, as it names the cause; PrintClick shows it after the job has been
    // aborted.
    if (printError_.empty()) printError_ = printer_->ErrorText();
    return false;
  }
  Y = 0;
  PrintPageHeader(Y);
  return true;
}

// True means that printing goes on on the same page, with a separator or with none wanted. False
// means that a new page took the separator's place or that it could not be begun; the caller tells
// the two apart by printError_.
bool TInterfaceWnd::PrintSeparator(int X, int& Y) {
  const TInterPrnConfig& settings = Out->Settings;
  if (!settings.SeparateByLine && !settings.SeparateByEmptyLine) return true;
  TCanvas& canvas = printer_->Canvas();
  const int h = canvas.TextExtent("X").Y;
  // Two line heights are for the separator and the third for at least one line after it. On a page
  // of 1000 with h = 40, a Y of 879 still fits and a Y of 880 starts a new page.
  if (printer_->PageHeight() > Y + 3 * h) {
    if (settings.SeparateByLine) {
      canvas.MoveTo(X, Y + h);
      canvas.LineTo(printer_->PageWidth(), Y + h);
    }
    Y += 2 * h;
    return true;
  }
  NewPrinterPage(Y);
  return false;
}

bool TInterfaceWnd::PrintBlocks(TPrinter& Printer) {
  const TInterPrnConfig& settings = Out->Settings;
  TCanvas& canvas = Printer.Canvas();
  // The margin is in millimetres from the paper's edge, while the canvas begins at the printable
  // area, hence the subtraction. At 600 dots per inch, 20 mm is 472 dots; with an offset of 100
  // the text starts at 372. A margin inside the unprintable strip gives 0.
  const int left = std::max(
      0, static_cast<int>(std::lround(Printer.DpiX() * settings.LeftMargin / 25.4)) - Printer.PhysicalOffsetX());
  canvas.SetBkMode(TBkMode::Transparent);
  TBrush brush;
  brush.Style = bsClear;
  canvas.SetBrush(brush);
  TPen pen;
  pen.Color = clBlack;
  pen.Style = psSolid;
  pen.Width = static_cast<int>(std::lround(Printer.DpiY() * 0.4 / 25.4));
  canvas.SetPen(pen);
  TFont font;
  font.Name = Out->FontName;
  font.CharSet = static_cast<std::uint8_t>(Out->FontCharSet & 0xFF);
  font.Height = -ScaleRound(Out->FontSize, canvas.DpiY(), 72);
  font.Color = clBlack;
  canvas.SetFont(font);
  canvas.SetTextAlign(TA_LEFT | TA_TOP);

  int y = 0;
  int width = 0;
  PrintPageHeader(y);
  if (!settings.Title.empty()) {
    canvas.SetTextAlign(TA_CENTER | TA_TOP);
    canvas.TextOut(Printer.PageWidth() / 2, y, settings.Title);
    y += canvas.TextExtent(settings.Title).Y;
  }
  // With a single block, separators and KeepTogether have no part; having no block to show counts
  // as success.
  if (!settings.Whole) {
    const int shown = Shown();
    return shown < 0 || Out->OutputLines(canvas, Out->Blocks[static_cast<std::size_t>(shown)].Lines, left, y,
                                         width, true, false);
  }
  for (std::size_t i = 0; i < Out->Blocks.size(); ++i) {
    // A click on "Przerwij" ends the job between two blocks.
    Application().ProcessMessages();
    // The job may have been aborted while messages were handled; PrintClick recognises this by the
    // same test and then shows no error.
    if (!Printer.Printing()) return false;
    TCanvas& page = Printer.Canvas();
    if (!Out->OutputLines(page, Out->Blocks[i].Lines, left, y, width, true, false)) return false;
    if (i + 1 == Out->Blocks.size()) break;
    if (settings.SeparatePages) {
      if (!NewPrinterPage(y)) return false;
      continue;
    }
    if (!PrintSeparator(left, y)) {
      if (!printError_.empty()) return false;
      // The block starts at the top of a fresh page, so there is nothing to measure for
      // KeepTogether.
      continue;
    }
    if (settings.KeepTogether) {
      // The next block is measured on a copy, so y stays where printing goes on. On a page of 1000
      // with y at 600 and lines of 40, the tenth line would reach 1000, so a block of 12 lines
      // gets a new page. One longer than a page starts on a new page and is then split by
      // OutputLines.
      int measured = y;
      int measuredWidth = 0;
      if (!Out->OutputLines(page, Out->Blocks[i + 1].Lines, left, measured, measuredWidth, true, true) &&
          !NewPrinterPage(y)) {
        return false;
      }
    }
  }
  return true;
}

bool TInterfaceWnd::CloseQuery() {
  // PrintBlocks handles messages while it runs, so a close can arrive in the middle of it; freeing
  // the window then would pull it away from under the running job. The wish is noted and carried
  // out by TRestore.
  if (Printing()) {
    closeWhenPrinted_ = true;
    return false;
  }
  return TForm::CloseQuery();
}

bool TInterfaceWnd::PrintClick() {
  // A second click while the printout runs starts nothing.
  if (Printing()) return false;
  TPrinter& printer = Printer();
  TPrinterSettings job = printer.Settings();
  const std::string keptTitle = job.Title;
  job.Title = kPrintJobTitle;
  if (!printer.SetSettings(job)) return false;
  // Its destructor undoes the job's state on every return below, errors and aborts included. It is
  // declared only after the settings were accepted, so the return above has nothing to undo.
  struct TRestore {
    TInterfaceWnd& window;
    TPrinter& printer;
    std::string title;
    ~TRestore() {
      window.progress_.reset();
      window.printer_ = nullptr;
      window.Out->PrintTarget = nullptr;
      TPrinterSettings settings = printer.Settings();
      settings.Title = title;
      printer.SetSettings(settings);
      // A close asked for while printing: the window goes now (freed
      // after this click's handling, not under it).
      if (window.closeWhenPrinted_) {
        window.closeWhenPrinted_ = false;
        window.Close();
      }
    }
  } restore{*this, printer, keptTitle};
  if (!printer.BeginDoc()) {
    // A start that the user cancelled himself is no error and brings no message.
    if (LastError() != kErrorCancelled) MessageBox(printer.ErrorText(), "Błąd", MB_OK | MB_ICONERROR);
    return false;
  }
  printError_.clear();
  printer_ = &printer;
  Out->PrintTarget = &printer;
  progress_ = MakeForm<TPrintingWnd>(printer);
  progress_->Show();
  const bool printed = PrintBlocks(printer);
  progress_.reset();
  if (!printer.Printing()) return false;  // aborted with "Przerwij"
  if (!printed) {
    // The text is fetched before Abort, which could replace the printer's last error.
    const std::string why = printError_.empty() ? printer.ErrorText() : printError_;
    printer.Abort();
    MessageBox(why, "Błąd", MB_OK | MB_ICONERROR);
    return false;
  }
  // Ending the document can still fail, so success is reported only after it.
  if (!printer.EndDoc()) {
    MessageBox(printer.ErrorText(), "Błąd", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// Owner takes over the new form, which frees itself when closed; the pointer returned is good only
// until then. A window comes back even when the answer could not be read.
TInterfaceWnd* ShowInterfaceWnd(TComponent& Owner, const std::string& AnswerFile, const std::string& FontName,
                                std::int32_t FontSize, std::int32_t FontCharSet) {
  TInterfaceWnd* window =
      Owner.InsertComponent(MakeForm<TInterfaceWnd>(AnswerFile, FontName, FontSize, FontCharSet));
  // An answer that comes while a window is shown modally (the object
  // information window asking its query program) belongs to that window, so
  // that it takes the mouse and keys at once rather than after the modal
  // window has closed.
  if (TForm* modal = ActiveModalForm()) window->SetPopupParent(modal);
  window->Show();
  return window;
}

// --- TInterPrintSetup ---

namespace {

template <class T>
T* Placed(TForm& Form, TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width,
          int Height) {
  T* control = Form.Create<T>(Parent, Name);
  if (Caption != nullptr) control->SetCaption(Caption);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

}  // namespace

// Config is held by reference and written back by DoClose, so it must outlive the dialog.
TInterPrintSetup::TInterPrintSetup(TInterPrnConfig& Config) : config_(Config) {
  SetCaption("Ustawienia drukowania");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(392);
  SetClientHeight(330);

  auto* titleLabel = Placed<TLabel>(*this, this, "TitleLabel", "&Tytuł:", 8, 10, 60, 16);
  Title = Placed<TEdit>(*this, this, "Title", nullptr, 70, 6, 314, 21);
  titleLabel->SetFocusControl(Title);

  auto* what = Placed<TGroupBox>(*this, this, "WhatBox", "Drukuj", 8, 36, 180, 68);
  Info = Placed<TRadioButton>(*this, what, "Info", "&pokazywaną informację", 10, 18, 164, 20);
  All = Placed<TRadioButton>(*this, what, "All", "&całość", 10, 42, 164, 20);

  auto* separate = Placed<TGroupBox>(*this, this, "SeparateBox", "Oddzielaj informacje", 196, 36, 188, 92);
  SepLine = Placed<TRadioButton>(*this, separate, "SepLine", "&linią", 10, 18, 170, 20);
  SepEmptyLine = Placed<TRadioButton>(*this, separate, "SepEmptyLine", "p&ustą linią", 10, 42, 170, 20);
  SepNone = Placed<TRadioButton>(*this, separate, "SepNone", "nie &oddzielaj", 10, 66, 170, 20);

  SeparateInter = Placed<TCheckBox>(*this, this, "SeparateInter", "&Każda informacja na oddzielnej stronie", 8, 136,
                                    376, 20);
  KeepTogether = Placed<TCheckBox>(*this, this, "KeepTogether", "&Nie dziel jednej informacji na dwie strony", 8,
                                   160, 376, 20);
  NumberPages = Placed<TCheckBox>(*this, this, "NumberPages", "Numeruj &strony", 8, 188, 376, 20);
  auto* pageLabel =
      Placed<TLabel>(*this, this, "PageTextLabel", "T&ext poprzedzający numer strony:", 8, 216, 220, 16);
  PageText = Placed<TEdit>(*this, this, "PageText", nullptr, 230, 212, 154, 21);
  pageLabel->SetFocusControl(PageText);
  auto* marginLabel = Placed<TLabel>(*this, this, "MarginLabel", "&Margines:", 8, 246, 80, 16);
  Margin = Placed<TEdit>(*this, this, "Margin", nullptr, 90, 242, 60, 21);
  marginLabel->SetFocusControl(Margin);

  Button1 = Placed<TButton>(*this, this, "Button1", "&Drukarka", 8, 292, 90, 25);
  OkBtn = Placed<TButton>(*this, this, "OkBtn", "OK", 214, 292, 80, 25);
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = Placed<TButton>(*this, this, "CancelBtn", "Anuluj", 304, 292, 80, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  Info->OnClick = [this](TComponent&) { InfoClick(); };
  All->OnClick = [this](TComponent&) { AllClick(); };
  SeparateInter->OnClick = [this](TComponent&) { SeparateInterClick(); };
  Button1->OnClick = [this](TComponent&) { Button1Click(); };

  Title->SetText(config_.Title);
  (config_.Whole ? All : Info)->SetChecked(true);
  SeparateInter->SetChecked(config_.SeparatePages);
  (config_.SeparateByEmptyLine ? SepEmptyLine : config_.SeparateByLine ? SepLine : SepNone)->SetChecked(true);
  NumberPages->SetChecked(config_.NumberPages);
  PageText->SetText(config_.PageNumberText);
  Margin->SetText(std::to_string(config_.LeftMargin));
  KeepTogether->SetChecked(config_.KeepTogether);
  // The enabling follows the choices shown, whether or not setting them
  // changed a state (and so fired its handler).
  if (config_.Whole) {
    AllClick();
  } else {
    InfoClick();
  }
  // Has to come last: AllClick may enable KeepTogether but never disables it, and this call
  // settles its state from both choices.
  SeparateInterClick();
  SetActiveControl(Title);
}

void TInterPrintSetup::InfoClick() {
  // The controls are only disabled and keep their checks, so OK still stores them and a return to
  // "całość" brings them back.
  for (TWinControl* control : std::initializer_list<TWinControl*>{SeparateInter, SepLine, SepEmptyLine, SepNone,
                                                                  KeepTogether})
    control->SetEnabled(false);
}

void TInterPrintSetup::AllClick() {
  for (TWinControl* control : std::initializer_list<TWinControl*>{SeparateInter, SepLine, SepEmptyLine, SepNone})
    control->SetEnabled(true);
  if (!SeparateInter->Checked()) KeepTogether->SetEnabled(true);
}

void TInterPrintSetup::SeparateInterClick() {
  // Keeping a block on one page matters only when several blocks can share a page: the whole
  // answer is printed and each block does not already get its own.
  KeepTogether->SetEnabled(!SeparateInter->Checked() && All->Checked());
}

void TInterPrintSetup::Button1Click() {
  TPrinterSetupDialog dialog;
  dialog.ExecuteFor(Printer());
}

void TInterPrintSetup::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Only OK stores anything, and not when the base class has already refused the close.
  if (ModalResult() != mrOk || Action == TCloseAction::None) return;
  config_.Title = Title->Text();
  config_.Whole = All->Checked();
  config_.SeparatePages = SeparateInter->Checked();
  config_.SeparateByEmptyLine = SepEmptyLine->Checked();
  config_.SeparateByLine = SepLine->Checked();
  config_.NumberPages = NumberPages->Checked();
  config_.PageNumberText = PageText->Text();
  config_.KeepTogether = KeepTogether->Checked();
  const std::string text = Margin->Text();
  std::string_view margin = text;
  std::int32_t value = 0;
  // The margin must be one whole number, with blanks allowed around it: "20 " passes, while an
  // empty text, "2.5" and "20 5" are refused. The dialog then stays open with the cursor in the
  // field.
  if (!TakeInteger(margin, value) || !std::all_of(margin.begin(), margin.end(), Blank)) {
    Action = TCloseAction::None;
    Margin->SetFocus();
    return;
  }
  config_.LeftMargin = value;
  // Makes the choice the default for windows opened later, besides changing the one that opened
  // the dialog.
  if (TInterPrnConfig* main = MainInterPrnConfig()) *main = config_;
}

// The answer of an information query: its reading, the markup drawn by the
// text view, the window "Informacja" with its paging, keys, size and place,
// the print settings dialog and printing into a PDF file.
#include "interfaces/answerwnd.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

// The windows under test and the canvases measured by hand share this face, so sizes and pictures
// worked out here can be compared with what the program draws.
const char* const kFont = "Liberation Mono";

// The bytes of an answer file: UTF-8 lines into code page 1250, CR LF.
std::string Cp(const std::vector<std::string>& Lines) {
  std::string bytes;
  // Each line gets its CR LF, the last one too, and an empty string becomes an empty line of the
  // file. The lines must be valid for code page 1250.
  for (const std::string& line : Lines) bytes += Utf8ToCp1250(line) + "\r\n";
  return bytes;
}

// --- Reading ---

struct TReadCase {
  const char* Name;
  // The raw bytes as they would stand in the file. They do not go through Cp, so a case can mix
  // line ends and hold letters of either code page.
  std::string Bytes;
  std::int32_t Width, Height;
  // True when text lines are to be recoded from Mazovia. The font option turns it off, in any
  // letter case and even when no "**" closes the options.
  bool Convert;
  std::vector<TInterfaceElem> Blocks;
};

// Titles keep the blank after the number, and the number is cut to a byte: 300 gives 300 - 256 =
// 44 and -1 gives 255. A heading without a number gets 0 and keeps its whole text. A negative
// width becomes 0. Blank lines are skipped before a heading but kept inside a block, so "300 B",
// an empty line and "y" give the lines "" and "y".
TEST(InterfaceAnswerTest, ReadsOptionsAndBlocksAsTheProgramWroteThem) {
  // 0x9C is "ś" in code page 1250 and "Ł" in Mazovia; 0x86 is "†" and "ą".
  const std::vector<TReadCase> cases = {
      {"Mazovia recoded in text lines, never in titles",
       "0 0 40 10\r\nOPCJA\r\n**\r\n1 Dzia\x86ka\r\n\x9C\x86ka ~2x~2\r\n**\r\n", 40, 10, true,
       {{" Dzia†ka", 1, {"Łąka ~2x~2"}}}},
      {"the option in lower case", "0 0 40 10\r\nfont=windows\r\n**\r\n1 Dzia\x86ka\r\n\x9C\x86ka\r\n**\r\n", 40, 10,
       false, {{" Dzia†ka", 1, {"ś†ka"}}}},
      {"the option on the rest of the first line", "5 6 7 8 Font=Windows\r\n**\r\n2 A\r\n\x9C\r\n", 7, 8, false,
       {{" A", 2, {"ś"}}}},
      {"no blocks", "0 0 40 10\r\n**\r\n", 40, 10, true, {}},
      {"options never closed", "0 0 40 10\r\nFONT=WINDOWS\r\n1 A\r\n", 40, 10, false, {}},
      {"LF and CR ends, blank lines before headings, no closing mark, numbers as bytes",
       "0 0 1 2\n**\n\n  \n3 A\rx\r\n**\n300 B\n\ny", 1, 2, true, {{" A", 3, {"x"}}, {" B", 44, {"", "y"}}}},
      {"a heading without a number, an empty block, a negative number",
       "0 0 -5 3\r\n**\r\nbez numeru\r\n**\r\n-1\r\n**\r\n", 0, 3, true, {{"bez numeru", 0, {}}, {"", 255, {}}}},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new answer for each case, so nothing read by the case before can satisfy the checks.
    TInterfaceAnswer answer;
    ASSERT_TRUE(ParseInterfaceAnswer(c.Bytes, answer));
    EXPECT_EQ(answer.Width, c.Width);
    EXPECT_EQ(answer.Height, c.Height);
    EXPECT_EQ(answer.Convert, c.Convert);
    EXPECT_EQ(answer.Blocks, c.Blocks);
  }
}

// The four numbers must stand on the first line with nothing stuck to them: "10x" fails, and so
// does a line broken after two numbers. 2147483648 is one more than a signed 32-bit integer holds,
// so it is refused rather than wrapped.
TEST(InterfaceAnswerTest, AFirstLineThatIsNotFourIntegersIsRefused) {
  for (const char* bytes : {"", "\r\n**\r\n1 A\r\n", "0 0 40\r\n**\r\n", "a 0 40 10\r\n", "0 0 40 10x\r\n",
                            "0 0 40 2147483648\r\n", "0 0\r\n40 10\r\n"}) {
    SCOPED_TRACE(bytes);
    TInterfaceAnswer answer;
    // A value left from before shows that a refused answer is also reset: the width must come back
    // as 0, not stay 5.
    answer.Width = 5;
    EXPECT_FALSE(ParseInterfaceAnswer(bytes, answer));
    EXPECT_EQ(answer.Width, 0);
    EXPECT_TRUE(answer.Blocks.empty());
  }
}

TEST(InterfaceAnswerTest, AHostileAnswerIsReadWithinItsBounds) {
  // Huge sizes, no "**" ever, an endless line and more lines than allowed.
  std::string bytes = "0 0 2147483647 2147483647\n**\n1 A\n" + std::string(3 * kMaxInterfaceAnswerLine, 'x') + "\n";
  // With the long line before them these make eleven lines more than the limit. The reading still
  // succeeds; what exceeds a limit is dropped, and the long line is cut to its first
  // kMaxInterfaceAnswerLine characters.
  for (std::size_t i = 0; i < kMaxInterfaceAnswerLines + 10; ++i) bytes += "y\n";
  TInterfaceAnswer answer;
  ASSERT_TRUE(ParseInterfaceAnswer(bytes, answer));
  ASSERT_EQ(answer.Blocks.size(), 1u);
  EXPECT_EQ(answer.Blocks[0].Lines.size(), kMaxInterfaceAnswerLines);
  EXPECT_EQ(answer.Blocks[0].Lines[0], std::string(kMaxInterfaceAnswerLine, 'x'));

  std::string blocks = "0 0 1 1\n**\n";
  // Blocks without a line count towards the limit too, so the last five headings are left out.
  for (std::size_t i = 0; i < kMaxInterfaceAnswerBlocks + 5; ++i) blocks += "1 B\n**\n";
  ASSERT_TRUE(ParseInterfaceAnswer(blocks, answer));
  EXPECT_EQ(answer.Blocks.size(), kMaxInterfaceAnswerBlocks);
}

// Reading a good answer consumes its file, so a caller cannot read it twice. A refused file stays
// on the disk, and a missing one is just a refusal.
TEST(InterfaceAnswerTest, TheFileIsDeletedWhenReadAndKeptWhenNot) {
  ScratchFolder folder;
  TInterfaceAnswer answer;
  const std::string good = folder.Put("tv_a1.n", Cp({"0 0 10 4", "**", "1 A", "tekst", "**"}));
  ASSERT_TRUE(ReadInterfaceAnswer(good, answer));
  EXPECT_EQ(answer.Blocks.at(0).Lines, std::vector<std::string>{"tekst"});
  EXPECT_FALSE(FileExists(good));

  // The first line is words instead of four integers, which is enough for a refusal, whatever
  // follows it.
  const std::string bad = folder.Put("tv_a2.n", "zła odpowiedź\r\n1 A\r\n");
  EXPECT_FALSE(ReadInterfaceAnswer(bad, answer));
  EXPECT_TRUE(FileExists(bad));
  EXPECT_FALSE(ReadInterfaceAnswer(folder / "brak.n", answer));
}

// --- Markup ---

TEST(InterfaceMarkupTest, MarksSwitchStylesAndOtherMarksAreDropped) {
  using R = TMarkupRun;
  const struct {
    // A mark is "~" with the one character after it, and it toggles its style. In "~1~2x~1y~3z" x
    // has the first two flags, the second "~1" takes the first away for y, and z adds the third
    // while "~2" still holds. An unknown mark vanishes but still ends the run, "~~" is no written
    // tilde, and "~ą" goes as a whole although ą takes two bytes in UTF-8.
    const char* Line;
    std::vector<TMarkupRun> Runs;
  } cases[] = {
      {"ab~2CD~2ef", {R{"ab"}, R{"CD", false, true}, R{"ef"}}},
      {"~1~2x~1y~3z", {R{"x", true, true}, R{"y", false, true}, R{"z", false, true, true}}},
      {"a~xb~~c", {R{"a"}, R{"b"}, R{"c"}}},
      {"koniec~", {R{"koniec"}}},
      {"~ąb", {R{"b"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(MarkupRuns(c.Line), c.Runs);
  }
  // One "~3" anywhere enlarges the whole line, even when text stands before it.
  EXPECT_TRUE(LineIsEnlarged("x ~3y"));
  EXPECT_FALSE(LineIsEnlarged("x ~2y~1"));
}

// Holds a text view's output at size 12 and builds the fonts for the pictures drawn by hand, which
// must match it to the pixel.
class InterfaceOutputTest : public ::testing::Test {
 protected:
  TIOutput out{kFont, 12, EASTEUROPE_CHARSET};

  TFont Font(int Size, bool Bold = false, const TCanvas* On = nullptr) const {
    TFont font;
    font.Name = kFont;
    // Points into pixels, rounded to the nearest by adding half of 72. The minus asks for a
    // character height, not a cell height. At 96 dots per inch size 12 gives (12 * 96 + 36) / 72 =
    // 16, so -16, and size 18 gives -24. Without a canvas 96 is assumed.
    font.Height = -(Size * (On != nullptr ? On->DpiY() : 96) + 36) / 72;
    font.Weight = Bold ? 700 : 0;
    return font;
  }
};

// The word between two "~2" is bold, the text around it plain, and no mark
// shows: the drawing is the one of the three stretches drawn by hand.
TEST_F(InterfaceOutputTest, AWordBetweenTwoBoldMarksIsDrawnBoldAndTheMarksNot) {
  TBitmap drawn(400, 40);
  int y = 0;
  int width = 0;
  // y and width are both read back afterwards: y moves down by the line's height and width tells
  // how far right the text reached. The lone "~" at the end must leave no trace.
  ASSERT_TRUE(out.OutputLines(drawn.Canvas(), {"ab ~2WORD~2 cd~"}, 3, y, width, false, false));

  TBitmap expected(400, 40);
  TCanvas& canvas = expected.Canvas();
  canvas.SetTextAlign(TA_BASELINE);
  canvas.SetFont(Font(12, false, &canvas));
  // The text stands on a baseline one full height of the plain font below the top, and the bold
  // word uses that same baseline. Taking the height from the bold font could shift the picture.
  const int baseline = canvas.TextExtent("X").Y;
  int x = 3;
  for (const auto& [text, bold] : {std::pair{"ab ", false}, std::pair{"WORD", true}, std::pair{" cd", false}}) {
    canvas.SetFont(Font(12, bold, &canvas));
    canvas.TextOut(x, baseline, text);
    x += canvas.TextExtent(text).X;
  }
  EXPECT_EQ(y, baseline);
  // The width is the right edge of the text, with the starting 3 pixels in it, not the bare sum of
  // the three stretches.
  EXPECT_EQ(width, x);
  EXPECT_TRUE(drawn.SameAs(expected));

  // Drawn plain throughout, the same text gives another picture.
  TBitmap plain(400, 40);
  int plainY = 0;
  int plainWidth = 0;
  out.OutputLines(plain.Canvas(), {"ab WORD cd"}, 3, plainY, plainWidth, false, false);
  EXPECT_FALSE(drawn.SameAs(plain));
}

TEST_F(InterfaceOutputTest, ALineWithTheEnlargingMarkAnywhereIsSpacedAsEnlarged) {
  TBitmap bitmap(400, 200);
  TCanvas& canvas = bitmap.Canvas();
  canvas.SetFont(Font(12, false, &canvas));
  const int normal = canvas.TextExtent("X").Y;
  // Enlarged text is one and a half times the base size: 18 for 12.
  canvas.SetFont(Font(18, false, &canvas));
  const int enlarged = canvas.TextExtent("X").Y;
  // If both heights were equal, the sum checked below would hold whichever spacing the lines got.
  ASSERT_GT(enlarged, normal);
  int y = 0;
  int width = 0;
  // With both flags true the lines are only measured. "~3~3" shows no text and ends with the style
  // off, yet it takes an enlarged line, so the four lines add up to two normal and two enlarged
  // heights.
  ASSERT_TRUE(out.OutputLines(canvas, {"zwykły", "tylko koniec ~3duży", "~3~3", "zwykły"}, 0, y, width, true, true));
  EXPECT_EQ(y, normal + enlarged + enlarged + normal);
  // Measuring draws nothing.
  for (int py = 0; py < 200; py += 2)
    for (int px = 0; px < 400; px += 2) ASSERT_EQ(bitmap.Pixel(px, py), clWhite) << px << "," << py;
}

// --- The window ---

class InterfaceWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The place is shared by all answer windows and outlives them, so a place left by one test
    // would move the windows of the next. It is cleared on both sides of a test.
    TInterfaceWnd::RememberedPlace() = {};
    SetMainInterPrnConfig(&main);
  }
  void TearDown() override {
    // The registered record is a member of this fixture, so the pointer has to be withdrawn before
    // the fixture goes.
    SetMainInterPrnConfig(nullptr);
    TInterfaceWnd::RememberedPlace() = {};
  }

  std::unique_ptr<TInterfaceWnd> Open(const std::vector<std::string>& Lines, const char* Name = "tv_a1.n") {
    // Lines come in UTF-8 and are written in code page 1250. Lines with Polish letters therefore
    // need "FONT=WINDOWS" before the first "**", or the window would recode them as Mazovia.
    return MakeForm<TInterfaceWnd>(folder.Put(Name, Cp(Lines)), kFont, 10, 238);
  }

  // Three blocks; the second is long enough to scroll.
  std::vector<std::string> ThreeBlocks() const {
    std::vector<std::string> lines{"0 0 40 10", "FONT=WINDOWS", "**", "1 Pierwsza", "alfa", "**", "2 Druga"};
    // Eighty lines of over sixty characters against a window asked for as 40 by 10, so the block
    // exceeds the box both ways.
    for (int i = 1; i <= 80; ++i)
      lines.push_back("wiersz drugiej informacji " + std::to_string(i) + " z tekstem, który wychodzi poza okno");
    lines.insert(lines.end(), {"**", "3 Trzecia", "gamma", "**"});
    return lines;
  }

  ScratchFolder folder;
  // The program's main print settings while a test runs: a new window starts with a copy of them,
  // and settings confirmed in the dialog are written back here.
  TInterPrnConfig main;
};

TEST_F(InterfaceWndTest, AMissingOrBadAnswerGivesAnEmptyWindowAndABadFileStays) {
  const std::string bad = folder.Put("tv_a9.n", "0 0 x\r\n**\r\n1 A\r\nb\r\n");
  for (const std::string& path : {folder / "brak.n", bad}) {
    SCOPED_TRACE(path);
    auto window = MakeForm<TInterfaceWnd>(path, kFont, 10, 238);
    EXPECT_EQ(window->Caption(), "Informacja");
    EXPECT_EQ(window->Names->Items().Count(), 0);
    // -1 means that no block is shown. Paging and painting must cope with it, as the calls below
    // do, and leave it as it is.
    EXPECT_EQ(window->Shown(), -1);
    window->NextClick();
    window->LastClick();
    window->Show();
    window->Out->PaintNow();
    EXPECT_EQ(window->Shown(), -1);
  }
  EXPECT_TRUE(FileExists(bad));
}

TEST_F(InterfaceWndTest, AnAnswerWithoutBlocksShowsAnEmptyListAndDrawsNothing) {
  auto window = Open({"0 0 40 10", "**"});
  window->Show();
  window->Out->PaintNow();
  EXPECT_EQ(window->Names->Items().Count(), 0);
  EXPECT_EQ(window->Out->RangeWidth(), 0);
  EXPECT_EQ(window->Out->PixelAt(5, 5), clWhite);
}

TEST_F(InterfaceWndTest, ButtonsAndKeysPageThroughTheBlocksAndArrowsScroll) {
  auto window = Open(ThreeBlocks());
  const std::vector<std::string> titles{" Pierwsza", " Druga", " Trzecia"};
  ASSERT_EQ(window->Names->Items().Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->Names->Items()[i], titles[static_cast<std::size_t>(i)]);
  EXPECT_EQ(window->Shown(), 0);
  // Printing and its settings have letters of their own (Alt+D, Alt+U).
  EXPECT_EQ(Accelerator(window->Print->Caption()), "d");
  EXPECT_EQ(Accelerator(window->PrintSetup->Caption()), "u");
  EXPECT_EQ(ControlAcceleratorClashes(*window), std::vector<std::string>{});
  window->Show();
  // Each step starts from the block the step before left. Paging stops at both ends instead of
  // going round, and Home and End in the list do not change the block. The last step leaves block
  // 1, the long one, which the scrolling below needs.
  const struct {
    std::function<void()> Act;
    int Shown;
  } steps[] = {
      {[&] { window->PrevClick(); }, 0},           {[&] { window->NextClick(); }, 1},
      {[&] { window->LastClick(); }, 2},           {[&] { window->NextClick(); }, 2},
      {[&] { window->FirstClick(); }, 0},          {[&] { window->Names->SendKey(VK_NEXT); }, 1},
      {[&] { window->Names->SendKey(VK_NEXT); }, 2}, {[&] { window->Names->SendKey(VK_PRIOR); }, 1},
      {[&] { window->Names->SendKey(VK_HOME); }, 1}, {[&] { window->Names->SendKey(VK_END); }, 1},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Act();
    EXPECT_EQ(window->Shown(), steps[i].Shown) << "step " << i;
  }
  // The long block reaches past the box; the arrows scroll it by their
  // increment and leave the block chosen.
  window->Out->PaintNow();
  Application().ProcessMessages();
  ASSERT_GT(window->Out->RangeHeight(), window->Box->VisibleHeight());
  ASSERT_GT(window->Out->RangeWidth(), window->Box->VisibleWidth());
  EXPECT_EQ(window->Out->Height(), window->Out->RangeHeight());
  window->Names->SendKey(VK_DOWN);
  window->Names->SendKey(VK_DOWN);
  window->Names->SendKey(VK_RIGHT);
  // One press of an arrow scrolls by 8: two down give 16, one right gives 8.
  EXPECT_EQ(window->Box->VertPosition(), 16);
  EXPECT_EQ(window->Box->HorzPosition(), 8);
  window->Names->SendKey(VK_UP);
  window->Names->SendKey(VK_LEFT);
  window->Names->SendKey(VK_LEFT);
  EXPECT_EQ(window->Box->VertPosition(), 8);
  // The first press to the left goes from 8 to 0 and the second has nowhere to go, so the position
  // stays at 0.
  EXPECT_EQ(window->Box->HorzPosition(), 0);
  EXPECT_EQ(window->Shown(), 1);
  // Paging goes back to the top left corner.
  window->PrevClick();
  EXPECT_EQ(window->Box->VertPosition(), 0);
  // The user's choice in the list shows that block.
  window->Names->UserSelect(2);
  EXPECT_EQ(window->Shown(), 2);
}

TEST_F(InterfaceWndTest, TheWindowIsSizedInCharactersAndCutToTheScreen) {
  auto small = Open({"0 0 90 4", "**", "1 A", "x", "**"}, "tv_a1.n");
  TBitmap scratch(1, 1);
  TCanvas& canvas = scratch.Canvas();
  TFont font;
  font.Name = kFont;
  font.Height = -(10 * canvas.DpiY() + 36) / 72;
  canvas.SetFont(font);
  const TGdiPoint x = canvas.TextExtent("x");
  // Ninety widths of "x", the vertical scroll bar and 10 pixels more. The height is made the same
  // way from four lines and the button panel, so the answer's numbers count characters and not
  // pixels.
  EXPECT_EQ(small->ClientWidth(), x.X * 90 + VerticalScrollBarWidth() + 10);
  EXPECT_EQ(small->ClientHeight(), x.Y * 4 + small->Panel->Height() + 10);

  // A narrow answer keeps the panel's buttons in the window.
  auto narrow = Open({"0 0 5 4", "**", "1 A", "x", "**"}, "tv_a3.n");
  EXPECT_GE(narrow->ClientWidth(), narrow->PrintSetup->Left() + narrow->PrintSetup->Width());

  // The second size times the width of a character does not fit 32 bits. A wrapped product could
  // give a tiny or negative window, so besides the screen's limits the width is also compared with
  // the window of ninety characters.
  for (const char* first : {"0 0 500 10", "0 0 2147483647 2147483647"}) {
    SCOPED_TRACE(first);
    auto wide = Open({first, "**", "1 A", "x", "**"}, "tv_a2.n");
    EXPECT_LE(wide->Width(), SystemMetric(TSystemMetric::ScreenWidth));
    EXPECT_LE(wide->Height(), SystemMetric(TSystemMetric::ScreenHeight));
    EXPECT_GT(wide->Width(), small->Width());
  }
}

TEST_F(InterfaceWndTest, AllAnswerWindowsShareOnePlace) {
  // Places are the corner of a window's client area.
  const int caption = SystemMetric(TSystemMetric::CaptionHeight);
  auto first = Open({"0 0 10 4", "**"}, "tv_a1.n");
  first->SetBounds(40, 50, first->Width(), first->Height());
  first->Show();
  Application().ProcessMessages();
  const TGdiPoint corner = ClientToScreen(*first, 0, 0);
  EXPECT_EQ(TInterfaceWnd::RememberedPlace().Left, corner.X);
  // What is remembered is already the place for the next window: the corner moved down by a
  // caption, so that the title of the first one stays in view.
  EXPECT_EQ(TInterfaceWnd::RememberedPlace().Top, corner.Y + caption);
  // The next window opens there, a caption below the first one.
  auto second = Open({"0 0 10 4", "**"}, "tv_a2.n");
  second->Show();
  Application().ProcessMessages();
  EXPECT_EQ(ClientToScreen(*second, 0, 0).X, corner.X);
  EXPECT_EQ(ClientToScreen(*second, 0, 0).Y, corner.Y + caption);
  // Closing remembers the window's own place, where the next one opens.
  second->SetBounds(70, 90, second->Width(), second->Height());
  Application().ProcessMessages();
  // Closing stores the window's own corner with no caption added, so the third window opens
  // exactly where the second stood. The closed window is still held by its pointer, and its corner
  // can be read below.
  second->Close();
  EXPECT_EQ(TInterfaceWnd::RememberedPlace().Left, ClientToScreen(*second, 0, 0).X);
  EXPECT_EQ(TInterfaceWnd::RememberedPlace().Top, ClientToScreen(*second, 0, 0).Y);
  auto third = Open({"0 0 10 4", "**"}, "tv_a3.n");
  third->Show();
  Application().ProcessMessages();
  EXPECT_EQ(ClientToScreen(*third, 0, 0).X, ClientToScreen(*second, 0, 0).X);
  EXPECT_EQ(ClientToScreen(*third, 0, 0).Y, ClientToScreen(*second, 0, 0).Y);
}

// --- The print settings dialog ---

struct TEnabling {
  // The three groups that change together: the option of own pages, the three separator buttons,
  // and the option of keeping a block whole.
  bool Page, Separators, KeepTogether;
  friend bool operator==(const TEnabling&, const TEnabling&) = default;
};

// Reduces the three separator buttons to one flag and reports a failure when they disagree, so
// each comparison of the result checks them too.
TEnabling Enabling(const TInterPrintSetup& D) {
  const bool separators = D.SepLine->Enabled();
  EXPECT_EQ(D.SepEmptyLine->Enabled(), separators);
  EXPECT_EQ(D.SepNone->Enabled(), separators);
  return {D.SeparateInter->Enabled(), separators, D.KeepTogether->Enabled()};
}

TEST(InterPrintSetupTest, OpensWithTheRecordAndEnablesByItsChoices) {
  TInterPrnConfig config;
  config.Title = "Wykaz";
  config.SeparateByEmptyLine = false;
  config.SeparateByLine = true;
  config.PageNumberText = "Str.";
  config.LeftMargin = 15;
  {
    auto dialog = MakeForm<TInterPrintSetup>(config);
    EXPECT_EQ(dialog->Caption(), "Ustawienia drukowania");
    EXPECT_EQ(dialog->Title->Text(), "Wykaz");
    EXPECT_TRUE(dialog->Info->Checked());
    EXPECT_TRUE(dialog->SepLine->Checked());
    EXPECT_EQ(dialog->PageText->Text(), "Str.");
    EXPECT_EQ(dialog->Margin->Text(), "15");
    // With only the shown block printed there is nothing to separate, so all three groups are off.
    // With everything printed the first two come on, and keeping blocks together comes on only
    // while each block does not get its own page.
    EXPECT_EQ(Enabling(*dialog), (TEnabling{false, false, false}));
  }
  config.Whole = true;
  config.SeparatePages = true;
  auto dialog = MakeForm<TInterPrintSetup>(config);
  EXPECT_EQ(Enabling(*dialog), (TEnabling{true, true, false}));
  // The steps build on each other. In the third the page option is disabled but the click still
  // turns it on, which shows only in the fourth: everything is printed, yet KeepTogether stays
  // off.
  const struct {
    const char* Step;
    std::function<void()> Act;
    TEnabling Then;
  } steps[] = {
      {"page option off", [&] { dialog->SeparateInter->Click(); }, {true, true, true}},
      {"the shown block", [&] { dialog->Info->Click(); }, {false, false, false}},
      {"page option on, shown block", [&] { dialog->SeparateInter->Click(); }, {false, false, false}},
      {"everything, page option on", [&] { dialog->All->Click(); }, {true, true, false}},
      {"page option off again", [&] { dialog->SeparateInter->Click(); }, {true, true, true}},
  };
  for (const auto& step : steps) {
    step.Act();
    EXPECT_EQ(Enabling(*dialog), step.Then) << step.Step;
  }

  // "Drukarka" chooses the program's printer: landscape confirmed there is
  // what the next print takes.
  const TPrinterSettings kept = Printer().Settings();
  ASSERT_TRUE(Printer().SetSettings(PrinterDefaults("")));
  TScriptedResponder responder(Fail);
  // The answer must be queued before the click, because the click returns only when the dialog has
  // closed. The cast to a reference throws if another dialog comes up.
  responder.AnswerDialog([](TCommonDialog& d) {
    auto& setup = dynamic_cast<TPrinterSetupDialog&>(d);
    setup.SetOrientation(TPrinterOrientation::Landscape);
    return true;
  });
  dialog->Button1->Click();
  // Nothing pending proves that the button really opened the dialog.
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(Printer().Settings().Landscape);
  Printer().SetSettings(kept);
}

// From the keyboard: every label of an edit, option and button but OK and
// "Anuluj" (Enter and Escape) has a letter of its own, and Tab walks the
// controls top to bottom, left to right (with everything printed, all of
// them are enabled), stopping in a group of options at the chosen one.
TEST(InterPrintSetupTest, EachControlHasALetterOfItsOwnAndTabGoesAsOnTheScreen) {
  TInterPrnConfig config;
  config.Whole = true;
  auto dialog = MakeForm<TInterPrintSetup>(config);
  EXPECT_EQ(ControlAcceleratorClashes(*dialog), std::vector<std::string>{});
  for (int i = 0; i < dialog->ComponentCount(); ++i) {
    // A component that is no control gives null here. The casts below then give null as well, so
    // it is passed over without its caption being touched.
    const auto* control = dynamic_cast<const TControl*>(dialog->Components(i));
    const bool keyed = (dynamic_cast<const TLabel*>(control) != nullptr ||
                        dynamic_cast<const TCheckBox*>(control) != nullptr ||
                        dynamic_cast<const TRadioButton*>(control) != nullptr ||
                        dynamic_cast<const TButton*>(control) != nullptr) &&
                       control != dialog->OkBtn && control != dialog->CancelBtn;
    if (keyed) {
      EXPECT_NE(Accelerator(control->Caption()), "") << control->Name();
    }
  }
  EXPECT_EQ(Accelerator(dialog->OkBtn->Caption()), "");
  EXPECT_EQ(Accelerator(dialog->CancelBtn->Caption()), "");

  dialog->Show();
  std::vector<std::string> order{dialog->ActiveControl()->Name()};
  // Eleven controls take the focus, so eleven presses come back to "Title" and show that the round
  // is closed.
  for (int i = 0; i < 11; ++i) {
    dialog->ActiveControl()->SendKey(VK_TAB);
    order.push_back(dialog->ActiveControl()->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Title", "All", "SepEmptyLine", "SeparateInter", "KeepTogether",
                                             "NumberPages", "PageText", "Margin", "Button1", "OkBtn", "CancelBtn",
                                             "Title"}));
}

TEST_F(InterfaceWndTest, SettingsConfirmedGoToTheViewAndTheMainRecordAndAnUnevenMarginKeepsTheDialogOpen) {
  // Set before the window opens, because the window takes its copy of the main record when it is
  // made.
  main.Title = "Z głównego";
  auto window = Open({"0 0 10 4", "**", "1 A", "x", "**"});
  EXPECT_EQ(window->Out->Settings, main);
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& dialog = dynamic_cast<TInterPrintSetup&>(form);
        dialog.Title->SetText("Nowy");
        dialog.All->Click();
        dialog.SepNone->Click();
        dialog.KeepTogether->Click();
        // Not a whole number, so OK is refused and the dialog asks for another answer, which the
        // second script below gives.
        dialog.Margin->SetText("1,5");
        dialog.OkBtn->Click();
      },
      "Ustawienia drukowania");
  responder.AnswerForm([](TForm& form) {
    auto& dialog = dynamic_cast<TInterPrintSetup&>(form);
    EXPECT_EQ(dialog.ActiveControl(), dialog.Margin);
    // Only the margin is mended here. The title and the options set in the first answer must still
    // be there at the end, which shows that the same dialog stayed open. The blanks around 12 are
    // ignored.
    dialog.Margin->SetText(" 12 ");
    dialog.OkBtn->Click();
  });
  window->PrintSetupClick();
  EXPECT_EQ(responder.Pending(), 0);
  // The refused margin is shown by moving the focus alone; a message box would appear in this list
  // as another kind.
  for (const auto& shown : responder.Shown()) EXPECT_EQ(shown.kind, TModalKind::Form) << shown.caption;
  TInterPrnConfig expected;
  expected.Title = "Nowy";
  expected.Whole = true;
  expected.SeparateByEmptyLine = false;
  expected.KeepTogether = true;
  expected.LeftMargin = 12;
  EXPECT_EQ(window->Out->Settings, expected);
  EXPECT_EQ(main, expected);

  // Cancelled, nothing changes anywhere.
  responder.AnswerForm([](TForm& form) {
    auto& dialog = dynamic_cast<TInterPrintSetup&>(form);
    dialog.Title->SetText("Porzucony");
    dialog.CancelBtn->Click();
  });
  window->PrintSetupClick();
  EXPECT_EQ(window->Out->Settings, expected);
  EXPECT_EQ(main, expected);
}

// --- Printing ---

class InterfacePrintTest : public InterfaceWndTest {
 protected:
  void SetUp() override {
    InterfaceWndTest::SetUp();
    kept = Printer().Settings();
    TPrinterSettings pdf = PrinterDefaults("");
    // With an output file set the printer writes a PDF there, and the scratch folder holds it for
    // the test.
    pdf.OutputFile = folder / "wydruk.pdf";
    // A title that the print job does not use: Print checks that it is back in the settings after
    // the job, while the PDF has the job's own title.
    pdf.Title = "poprzedni";
    ASSERT_TRUE(Printer().SetSettings(pdf));
  }
  void TearDown() override {
    Printer().SetSettings(kept);
    InterfaceWndTest::TearDown();
  }

  // Blocks "<name>" of Counts[i] lines "<name>-<n>".
  static std::vector<std::string> Answer(const std::vector<std::pair<std::string, int>>& Blocks) {
    std::vector<std::string> lines{"0 0 40 10", "FONT=WINDOWS", "**"};
    int number = 1;
    for (const auto& [name, count] : Blocks) {
      // Blocks are numbered from 1, so {"alfa", 2} gives "1 alfa", "alfa-1", "alfa-2" and "**".
      lines.push_back(std::to_string(number++) + " " + name);
      for (int i = 1; i <= count; ++i) lines.push_back(name + "-" + std::to_string(i));
      lines.push_back("**");
    }
    return lines;
  }

  // Prints Blocks with Settings; the pages' texts.
  std::vector<std::string> Print(const std::vector<std::pair<std::string, int>>& Blocks,
                                 const TInterPrnConfig& Settings) {
    auto window = Open(Answer(Blocks));
    window->Out->Settings = Settings;
    TScriptedResponder responder(Fail);
    EXPECT_TRUE(window->PrintClick());
    EXPECT_EQ(Printer().Settings().Title, "poprzedni");
    // The same file for every call, so a page rendered after a second Print shows the second
    // printout.
    const std::string pdf = Printer().Settings().OutputFile;
    EXPECT_EQ(pdftest::Info(pdf, "Title"), "Wydruk interfejsów");
    std::vector<std::string> pages;
    for (int page = 1, count = pdftest::Pages(pdf); page <= count; ++page) pages.push_back(pdftest::Text(pdf, page));
    return pages;
  }

  static bool Holds(const std::string& Text, const std::string& Word) {
    return Text.find(Word) != std::string::npos;
  }

  TPrinterSettings kept;
};

TEST_F(InterfacePrintTest, EverythingWithTitleNumbersAndSeparatorsOrTheShownBlockOnly) {
  TInterPrnConfig settings;
  settings.Whole = true;
  settings.Title = "Raport działek";
  settings.PageNumberText = "Str.";
  std::vector<std::string> pages = Print({{"alfa", 2}, {"beta", 2}, {"gamma", 2}}, settings);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* word : {"Raport działek", "Str. 1", "alfa-2", "beta-1", "gamma-2"})
    EXPECT_TRUE(Holds(pages[0], word)) << word;
  EXPECT_LT(pages[0].find("alfa-2"), pages[0].find("beta-1"));

  // The window opens with its first block shown, so "alfa" is what gets printed.
  settings.Whole = false;
  settings.NumberPages = false;
  pages = Print({{"alfa", 2}, {"beta", 2}}, settings);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Holds(pages[0], "alfa-1"));
  EXPECT_FALSE(Holds(pages[0], "beta-1"));
  EXPECT_FALSE(Holds(pages[0], "Str."));
}

TEST_F(InterfacePrintTest, EachBlockOnItsOwnPageUsesNoSeparator) {
  TInterPrnConfig settings;
  settings.Whole = true;
  settings.SeparatePages = true;
  // Asked for together with own pages, where it must have no effect. The same setting draws the
  // line once own pages are turned off below.
  settings.SeparateByLine = true;
  const std::vector<std::string> pages = Print({{"alfa", 3}, {"beta", 3}, {"gamma", 3}}, settings);
  ASSERT_EQ(pages.size(), 3u);
  const char* names[] = {"alfa", "beta", "gamma"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Holds(pages[i], std::string(names[i]) + "-3")) << i;
    EXPECT_TRUE(Holds(pages[i], "Strona " + std::to_string(i + 1))) << i;
    EXPECT_EQ(Holds(pages[i], "alfa-1"), i == 0) << i;
  }
  // No line drawn anywhere: no row of the first page is dark across.
  const std::string pdf = Printer().Settings().OutputFile;
  const pdftest::TGreyPage page = pdftest::Render(pdf, 1, 100, folder / "strona");
  for (int y = 0; y < page.Height; ++y) {
    int dark = 0;
    for (int x = 0; x < page.Width; ++x) dark += page.Dark(x, y) ? 1 : 0;
    // The short lines of text darken only a small part of a row, while a separator would darken
    // nearly all of it.
    EXPECT_LT(dark, page.Width / 2) << "row " << y;
  }

  // Without own pages the line separates the blocks across the page.
  settings.SeparatePages = false;
  EXPECT_EQ(Print({{"alfa", 3}, {"beta", 3}}, settings).size(), 1u);
  const pdftest::TGreyPage lined = pdftest::Render(pdf, 1, 100, folder / "linia");
  int longest = 0;
  for (int y = 0; y < lined.Height; ++y) {
    int dark = 0;
    for (int x = 0; x < lined.Width; ++x) dark += lined.Dark(x, y) ? 1 : 0;
    longest = std::max(longest, dark);
  }
  // The longest dark row must span over nine tenths of the page, which no row of this text could
  // do.
  EXPECT_GT(longest, lined.Width * 9 / 10);
}

TEST_F(InterfacePrintTest, ABlockThatDoesNotFitStartsANewPageOnlyWhenItMayNotBeSplit) {
  // About seventy lines fit a page: fifty and thirty do not fit together.
  TInterPrnConfig settings;
  settings.Whole = true;
  std::vector<std::string> pages = Print({{"alfa", 50}, {"beta", 30}}, settings);
  ASSERT_EQ(pages.size(), 2u);
  // Splitting is allowed, so the second block begins in the room left under the fifty lines and
  // only its rest goes to page two.
  EXPECT_TRUE(Holds(pages[0], "beta-1"));

  settings.KeepTogether = true;
  pages = Print({{"alfa", 50}, {"beta", 30}}, settings);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_FALSE(Holds(pages[0], "beta-1"));
  EXPECT_TRUE(Holds(pages[1], "beta-1"));
  EXPECT_TRUE(Holds(pages[1], "beta-30"));
  EXPECT_TRUE(Holds(pages[1], "Strona 2"));

  // A block longer than a page is split all the same.
  pages = Print({{"alfa", 5}, {"beta", 200}}, settings);
  // The long block first moves to a new page, as one that does not fit, and is split from there.
  // At about seventy lines a page, 200 lines take three pages, with the first page four.
  ASSERT_GE(pages.size(), 4u);
  EXPECT_FALSE(Holds(pages[0], "beta-1"));
  EXPECT_TRUE(Holds(pages[1], "beta-1"));
  EXPECT_TRUE(Holds(pages.back(), "beta-200"));
}

// Events run between the printed blocks: a close asked for meanwhile waits
// for the printout's end (the window is freed afterwards, not under its own
// print loop), a second "Drukuj" starts nothing, and "Przerwij" ends the job
// before the next block, leaving no file.
TEST_F(InterfacePrintTest, ACloseWaitsForThePrintoutAndAnAbortLeavesNoFile) {
  TInterPrnConfig settings;
  settings.Whole = true;
  settings.SeparatePages = true;
  const auto blocks = Answer({{"alfa", 3}, {"beta", 3}, {"gamma", 3}});
  const std::string pdf = Printer().Settings().OutputFile;
  TScriptedResponder responder(Fail);

  auto owner = MakeForm<TForm>();
  // The owner takes the window over, so its count of components tells when the closed window has
  // been freed. After that the plain pointer must not be used.
  TInterfaceWnd* window = owner->InsertComponent(Open(blocks));
  window->Out->Settings = settings;
  window->Show();
  // Starts as true, so false below means both that the queued call ran and that the second print
  // was refused.
  bool secondPrinted = true;
  // Queued before printing starts and run by the print loop itself, between blocks. Called
  // directly, it would not meet a printout in progress.
  QueueCall([&] {
    window->Close();
    secondPrinted = window->PrintClick();
  });
  EXPECT_TRUE(window->PrintClick());
  EXPECT_FALSE(secondPrinted);
  EXPECT_EQ(pdftest::Pages(pdf), 3);
  // The window still exists right after the printout. Only the messages pumped next free it.
  EXPECT_EQ(owner->ComponentCount(), 1);
  PumpPostedMessages();
  Application().ProcessMessages();
  EXPECT_EQ(owner->ComponentCount(), 0);

  // The finished printout has to go first, or its file would be taken for one left by the aborted
  // job.
  DeleteFile(pdf);
  auto aborted = Open(blocks);
  aborted->Out->Settings = settings;
  QueueCall([] { Printer().Abort(); });
  EXPECT_FALSE(aborted->PrintClick());
  EXPECT_FALSE(FileExists(pdf));
  // Neither the refused second print nor the abort shows the user a message.
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace

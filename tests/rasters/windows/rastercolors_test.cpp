// The palette windows of the 256-colour raster, the descriptive raster's
// description and the tiled rasters' generalization windows offscreen,
// driven through the raster operations that open them (with the program's
// forms installed) and the scripted responder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/form_focus.h"
#include "controls/smallwnd.h"
#include "foundation/text/datetime.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/controls/trackbar.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/colorgeneralizationwnd.h"
#include "rasters/windows/descriptivedescrwnd.h"
#include "rasters/windows/rastercolorswnd.h"
#include "rasters/windows/rasterwindowforms.h"

namespace rastercolors_test {
namespace {

using namespace platform;

// The five colours keep their channels well apart, so a mixed-up row or column shows as a wrong
// value. Grey at 128 also lies one step nearer to white than to black, which the nearest-colour
// test relies on.
constexpr TColor kRed = RGB(200, 0, 0);
constexpr TColor kGreen = RGB(0, 160, 0);
constexpr TColor kBlue = RGB(0, 0, 220);
constexpr TColor kGrey = RGB(128, 128, 128);
constexpr TColor kWhite = RGB(255, 255, 255);

// A transparent entry gets 0 as the colour it draws with and keeps Colour as its entry colour.
// Entry(kBlue, 25, "woda", true) therefore gives {0, kBlue, "woda", 1, 25}, and making it opaque
// again can bring the blue back.
tvn::TColorEntry Entry(TColor Colour, std::uint32_t Count, const std::string& Description, bool Transparent = false) {
  return tvn::TColorEntry{Transparent ? 0 : Colour, Colour, Description, Transparent ? std::uint8_t(1) : std::uint8_t(0),
                          Count};
}

// Text repeated Count times.
std::string Times(const std::string& Text, int Count) {
  // Text is a string and not a char because a letter such as "ż" takes two bytes in UTF-8, which
  // std::string(n, c) could not repeat. A Count of zero or less gives an empty string.
  std::string out;
  for (int i = 0; i < Count; ++i) out += Text;
  return out;
}

// The pixel in the middle of cell (Col, Row) of a grid drawn into Image.
TColor CellCentre(const TBitmap& Image, const TStringGrid& Grid, int Col, int Row) {
  // Sums the sizes of the columns and rows before the cell, then adds half of the cell's own. With
  // the colour list's widths 56, 64, 63, column 2 is read at x = 56 + 64 + 31 = 151. The header
  // counts as row 0, and the sum takes the grid as drawn from its top left corner.
  int x = 0, y = 0;
  for (int c = 0; c < Col; ++c) x += Grid.ColWidths(c);
  for (int r = 0; r < Row; ++r) y += Grid.RowHeights(r);
  return Image.Pixel(x + Grid.ColWidths(Col) / 2, y + Grid.RowHeights(Row) / 2);
}

// Holds one raster with five entries and the scripted responder that answers the windows it opens.
// A test queues its answers first and then calls the raster, since the window runs and closes
// inside that call.
struct RasterColors : ::testing::Test {
  RasterColors() {
    // The forms table and the redraw callback are set globally, outside the fixture, so the
    // destructor has to take both back.
    SetRasterForms(&RasterWindowForms());
    SetRasterColorsRedraw([this] { ++redraws; });
    // 10 x 30 = 300 pixels; equal counts keep the palette's order.
    raster.Palette.Entries = {Entry(kRed, 0, "nic"), Entry(kGreen, 50, "las"), Entry(kBlue, 25, "woda", true),
                              Entry(kGrey, 50, "droga"), Entry(kWhite, 1, "tło")};
    // The entries were assigned directly, so the raster's transparency state has to be worked out
    // again from them. Changed is cleared last, so that a test sees only what its own windows set.
    raster.UpdateTransparency();
    raster.Changed = false;
  }
  ~RasterColors() override {
    // The callback captures this fixture; left installed, it would count into a destroyed object
    // when a later test redraws.
    SetRasterColorsRedraw(nullptr);
    SetRasterForms(nullptr);
  }
  // The colour window answered by Fill, as the raster window opens it.
  bool ChangeColors(std::function<void(TRasterColorsWnd&)> Fill) {
    // The answer is queued before ChangeColors opens the window. Fill must end by clicking a
    // button that closes it, and the result is true for OK and false for Cancel. A window of
    // another type makes the reference cast throw.
    responder.AnswerForm([Fill](TForm& f) { Fill(dynamic_cast<TRasterColorsWnd&>(f)); }, kRasterColorsCaption);
    return raster.ChangeColors();
  }
  // The row of the list showing palette entry Index.
  static int RowOf(const TRasterColorsWnd& w, std::int32_t Index) {
    // Grid row 0 is the header, so position r in the list is row r + 1. Entry 2 stands third by
    // pixel count and gives row 3; an index that isn't listed gives -1.
    for (std::size_t r = 0; r < w.Entries().size(); ++r)
      if (w.Entries()[r].Index == Index) return static_cast<int>(r) + 1;
    return -1;
  }
  // Queues the answer to one colour dialog, so it has to come before the click that opens it, and
  // once for each such click. Returning true accepts the dialog.
  void AnswerColour(TColor Colour) {
    responder.AnswerDialog([Colour](TCommonDialog& d) {
      auto& colour = dynamic_cast<TColorDialog&>(d);
      EXPECT_TRUE(colour.FullOpen());
      colour.SetColor(Colour);
      return true;
    });
  }

  // What the responder reports becomes a test failure through this callback. The reader is
  // declared before the raster because members are built in that order and the raster's
  // constructor takes the reader.
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TRasterReader reader;
  TColorRaster raster{"a.tvn", 0, SmallHeader(8, 10, 30), reader};
  int redraws = 0;
};

// The list is sorted by falling pixel count, with the unused entry last. Entries 1 and 3 both have
// 50 pixels and stay in palette order, which gives 1, 3, 2, 4, 0.
TEST_F(RasterColors, TheListShowsTheEntriesByPixelCountWithADashForNone) {
  auto w = MakeForm<TRasterColorsWnd>(raster);
  EXPECT_EQ(w->Caption(), "Wybór kolorów");
  EXPECT_EQ(w->Viewer->Rows(0), (std::vector<std::string>{"%", "Kolor", "Nowy", "Opis", "Przeźr."}));
  std::vector<int> widths;
  for (int c = 0; c < 5; ++c) widths.push_back(w->Viewer->ColWidths(c));
  EXPECT_EQ(widths, (std::vector<int>{56, 64, 63, 169, 64}));
  ASSERT_EQ(w->Viewer->RowCount(), 6);
  // Percentages are of the 300 pixels: 50 / 300 is 16.667, 25 / 300 is 8.333 and 1 / 300 is 0.333.
  // The colour cells hold no text, only a brush.
  const std::vector<std::vector<std::string>> rows = {{"16.667", "", "", "las", "nie"},
                                                      {"16.667", "", "", "droga", "nie"},
                                                      {"8.333", "", "", "woda", "tak"},
                                                      {"0.333", "", "", "tło", "nie"},
                                                      {"-", "", "", "nic", "nie"}};
  // Index is the place in the palette, not in the list. Edits go back to the raster through it, so
  // it must survive the sorting.
  const std::int32_t indexes[] = {1, 3, 2, 4, 0};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(w->Viewer->Rows(r + 1), rows[r]) << r;
    EXPECT_EQ(w->Entries()[r].Index, indexes[r]) << r;
  }
  // "Kolor" and "Nowy" are swatches; the transparent entry's colour is its
  // own, not the black it draws with.
  EXPECT_EQ(w->Viewer->CellLook(1, 3).Brush, kBlue);
  EXPECT_EQ(w->Viewer->CellLook(2, 1).Brush, kGreen);
  EXPECT_FALSE(w->Viewer->CellLook(3, 1).HasBrush);
  // The points read below lie far outside 1 x 1, so the test counts on RenderGrid to give the
  // image the grid's size.
  TBitmap image(1, 1);
  RenderGrid(*w->Viewer, image);
  // Row 3 is the transparent blue entry, read at x = 56 + 32 = 88. Row 4 is the white one. This
  // checks that the brushes reported by CellLook are really painted.
  EXPECT_EQ(CellCentre(image, *w->Viewer, 1, 3), kBlue);
  EXPECT_EQ(CellCentre(image, *w->Viewer, 2, 4), kWhite);
  // The user palette starts as one empty row.
  EXPECT_EQ(w->UserPalette->Rows(0), std::vector<std::string>{"Kolor"});
  // Two rows are the header and the one empty row.
  EXPECT_EQ(w->UserPalette->RowCount(), 2);
  EXPECT_FALSE(w->UserPalette->CellLook(0, 1).HasBrush);

  EXPECT_EQ(w->Refresh->Hint(), "Zastosuj zmiany i odśwież zawartość mapy");
  EXPECT_EQ(w->PrimaryColorBtn->Hint(), "Przywróć pierwotny kolor dla wybranej pozycji");
  EXPECT_EQ(w->PrimaryColorsBtn->Hint(), "Przywróć pierwotny kolor dla wszystkich pozycji");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "Viewer");
  // The walk starts from the focused Viewer. There are fifteen stops, so the sixteenth step lands
  // on Color again and shows that the circle closes.
  EXPECT_EQ(TabThrough(*w, 16),
            (std::vector<std::string>{"Color", "EditDescr", "TransparentBtn", "PrimaryColorBtn", "PrimaryColorsBtn",
                                      "Refresh", "UserPalette", "Add", "Delete", "ToUserPalette", "ToPalette",
                                      "SetPaletteBtn", "OkBtn", "CancelBtn", "Viewer", "Color"}));

  // A raster without entries: one empty row, and the row buttons do nothing.
  TColorRaster empty("b.tvn", 0, SmallHeader(8, 0, 0), reader);
  auto e = MakeForm<TRasterColorsWnd>(empty);
  EXPECT_EQ(e->Viewer->RowCount(), 2);
  // The grid still has a row 1 to stand on, but no entry lies behind it. The -1 is what tells the
  // two apart.
  EXPECT_EQ(e->SelectedRow(), -1);
  for (TButton* b : {e->Color, e->EditDescr, e->TransparentBtn, e->PrimaryColorBtn, e->PrimaryColorsBtn,
                     e->ToUserPalette, e->SetPaletteBtn, e->Refresh})
    b->Click();
  EXPECT_FALSE(e->Changed());
  EXPECT_TRUE(e->UserColors().empty());
}

// The chosen colour and the transparency are kept apart in the window, so either can change
// without losing the other. The test runs two windows in turn, the second on what the first one
// applied.
TEST_F(RasterColors, ATransparentRowKeepsItsNewColourAndDrawsNothing) {
  EXPECT_TRUE(ChangeColors([this](TRasterColorsWnd& w) {
    w.Viewer->UserSelectCell(0, RowOf(w, 1));
    AnswerColour(kWhite);
    w.Color->Click();
    w.TransparentBtn->Click();
    EXPECT_EQ(w.Viewer->Rows(RowOf(w, 1))[4], "tak");
    // The description: the input window, cut to 82 characters on applying.
    w.Viewer->UserSelectCell(0, RowOf(w, 3));
    // The input window opens from inside the colour window, so its answer is queued here, before
    // the click on EditDescr.
    responder.AnswerForm(
        [](TForm& f) {
          EXPECT_EQ(f.Caption(), "Zmiana opisu koloru");
          auto& input = dynamic_cast<TInputWnd&>(f);
          EXPECT_EQ(input.LabelText->Caption(), "Podaj nowy opis");
          EXPECT_EQ(input.Value->Text(), "droga");
          // The text has 84 characters, and the cut at 82 leaves "żó" of the last four. The
          // two-byte letters show that characters are counted: 82 bytes would have room for "ż"
          // alone.
          input.Value->SetText(std::string(80, 'x') + "żółć");
          input.OKBtn->Click();
        },
        "Zmiana opisu koloru");
    w.EditDescr->Click();
    // The entry transparent before becomes opaque again.
    w.Viewer->UserSelectCell(0, RowOf(w, 2));
    w.TransparentBtn->Click();
    EXPECT_EQ(raster.Palette.Entries[1].EntryColor, kGreen) << "nothing applied before OK";
    w.OkBtn->Click();
  }));
  // The reference is to the vector, not to an element, so it shows the new values after the second
  // window as well.
  const auto& p = raster.Palette.Entries;
  // The draw colour is 0 because the entry is now transparent, while the white chosen before that
  // stays as its entry colour.
  EXPECT_EQ(p[1], (tvn::TColorEntry{0, kWhite, "las", 1, 50}));
  EXPECT_EQ(p[2], (tvn::TColorEntry{kBlue, kBlue, "woda", 0, 25}));
  EXPECT_EQ(p[3].Description, std::string(80, 'x') + "żó");
  // Entry 2 became opaque, but entry 1 became transparent in the same window, so the raster still
  // has a transparent entry.
  EXPECT_TRUE(raster.HasTransparent);
  EXPECT_TRUE(raster.Changed);
  EXPECT_EQ(redraws, 0) << "OK leaves the redraw to the raster window";

  // Made opaque again the entry draws with the colour it kept; the colour
  // at opening comes back for one row or for all.
  raster.Changed = false;
  EXPECT_TRUE(ChangeColors([this](TRasterColorsWnd& w) {
    // The first window's white is now the colour at opening, even though the entry draws with 0.
    EXPECT_EQ(w.Viewer->CellLook(1, RowOf(w, 1)).Brush, kWhite);
    w.Viewer->UserSelectCell(0, RowOf(w, 1));
    w.TransparentBtn->Click();
    AnswerColour(kRed);
    w.Viewer->UserSelectCell(0, RowOf(w, 4));
    w.Color->Click();
    AnswerColour(kWhite);
    w.Viewer->UserSelectCell(0, RowOf(w, 0));
    w.Color->Click();
    EXPECT_EQ(w.Entries()[RowOf(w, 0) - 1].NewColor, kWhite);
    // Restores the selected row alone: entry 0 goes from white back to red, while entry 4 keeps
    // the red it was just given.
    w.PrimaryColorBtn->Click();
    EXPECT_EQ(w.Entries()[RowOf(w, 0) - 1].NewColor, kRed);
    EXPECT_EQ(w.Entries()[RowOf(w, 4) - 1].NewColor, kRed);
    // Now entry 4 returns to white, its colour at opening.
    w.PrimaryColorsBtn->Click();
    EXPECT_EQ(w.Entries()[RowOf(w, 4) - 1].NewColor, kWhite);
    w.OkBtn->Click();
  }));
  // Restoring the colours did not undo the switch to opaque. The entry also comes back as white
  // and not as the fixture's green, since the colours are taken anew each time the window opens.
  EXPECT_EQ(p[1], (tvn::TColorEntry{kWhite, kWhite, "las", 0, 50}));
  EXPECT_EQ(p[4].EntryColor, kWhite);
  // Entry 2 has been opaque since the first window and entry 1 is now opaque too, so no
  // transparent entry is left.
  EXPECT_FALSE(raster.HasTransparent);
  EXPECT_TRUE(raster.Changed);
}

TEST_F(RasterColors, TheUserPaletteRecoloursByTheNearestColour) {
  // After is in palette order, not in the order of the rows. With black and white to choose from,
  // grey goes to white, being 127 from 255 but 128 from 0 on each channel; red, green and blue go
  // to black. An empty user palette leaves the colours as they were.
  struct {
    std::vector<TColor> User;
    std::vector<TColor> After;  // entries 0 to 4
  } cases[] = {
      {{kGrey}, {kGrey, kGrey, kGrey, kGrey, kGrey}},
      {{RGB(0, 0, 0), kWhite}, {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), kWhite, kWhite}},
      {{}, {kRed, kGreen, kBlue, kGrey, kWhite}},
  };
  for (const auto& c : cases) {
    // OK in the round before rewrote the colours, so each case starts from a fresh palette. All
    // five entries are opaque here, so the colour drawn is the colour assigned.
    raster.Palette.Entries = {Entry(kRed, 0, "nic"), Entry(kGreen, 50, "las"), Entry(kBlue, 25, "woda"),
                              Entry(kGrey, 50, "droga"), Entry(kWhite, 1, "tło")};
    EXPECT_TRUE(ChangeColors([&](TRasterColorsWnd& w) {
      // Each click on Add opens a colour dialog of its own and needs its own answer.
      for (const TColor colour : c.User) {
        AnswerColour(colour);
        w.Add->Click();
      }
      w.SetPaletteBtn->Click();
      // With no user colours the button has nothing to recolour by and must not mark the window as
      // changed. OK still returns true.
      EXPECT_EQ(w.Changed(), !c.User.empty());
      w.OkBtn->Click();
    }));
    std::vector<TColor> after;
    for (const auto& e : raster.Palette.Entries) after.push_back(e.DisplayColor);
    EXPECT_EQ(after, c.After) << c.User.size();
  }

  // ">" takes the row's new colour, "<" gives the selected one back, and
  // "Usuń" takes it off; an empty palette keeps one empty row.
  EXPECT_FALSE(ChangeColors([](TRasterColorsWnd& w) {
    // The user palette has only its empty row here, so neither button has a colour to give or to
    // remove.
    w.ToPalette->Click();
    w.Delete->Click();
    EXPECT_FALSE(w.Changed());
    w.Viewer->UserSelectCell(0, RowOf(w, 2));
    w.ToUserPalette->Click();
    w.Viewer->UserSelectCell(0, RowOf(w, 4));
    w.ToUserPalette->Click();
    // Colours are kept in the order they were added, so blue is in row 1 and white in row 2, below
    // the header.
    EXPECT_EQ(w.UserColors(), (std::vector<std::uint32_t>{kBlue, kWhite}));
    EXPECT_EQ(w.UserPalette->RowCount(), 3);
    EXPECT_EQ(w.UserPalette->CellLook(0, 2).Brush, kWhite);
    // The two grids keep separate selections. White is picked here and entry 0 in the list, and
    // "<" joins the two.
    w.UserPalette->UserSelectCell(0, 2);
    w.Viewer->UserSelectCell(0, RowOf(w, 0));
    w.ToPalette->Click();
    EXPECT_EQ(w.Entries()[RowOf(w, 0) - 1].NewColor, kWhite);
    // The second click needs no new selection: once white in row 2 is gone, the next one removes
    // the remaining blue.
    w.Delete->Click();
    w.Delete->Click();
    EXPECT_TRUE(w.UserColors().empty());
    EXPECT_EQ(w.UserPalette->RowCount(), 2);
    w.CancelBtn->Click();
  }));
  EXPECT_EQ(raster.Palette.Entries[0].EntryColor, kRed) << "Cancel applies nothing";
}

// Refresh applies the changes while the window stays open, and Cancel drops only what came after
// it. The window can therefore answer false although the raster has changed.
TEST_F(RasterColors, ApplyingBeforeCancelKeepsWhatWasApplied) {
  EXPECT_FALSE(ChangeColors([this](TRasterColorsWnd& w) {
    w.Refresh->Click();
    EXPECT_EQ(redraws, 0) << "nothing changed, nothing redrawn";
    w.Viewer->UserSelectCell(0, RowOf(w, 3));
    AnswerColour(kRed);
    w.Color->Click();
    w.Refresh->Click();
    EXPECT_EQ(redraws, 1);
    // Applying makes the current state the new starting point, so the window counts as unchanged
    // until the next edit.
    EXPECT_FALSE(w.Changed());
    EXPECT_EQ(raster.Palette.Entries[3].DisplayColor, kRed);
    EXPECT_TRUE(raster.Changed);
    // Changed after applying: lost on Cancel.
    w.Viewer->UserSelectCell(0, RowOf(w, 4));
    w.TransparentBtn->Click();
    w.CancelBtn->Click();
  }));
  EXPECT_EQ(raster.Palette.Entries[3], (tvn::TColorEntry{kRed, kRed, "droga", 0, 50}));
  EXPECT_EQ(raster.Palette.Entries[4].Transparent, 0);
  // The count is still the one from Refresh: Cancel asks for no redraw.
  EXPECT_EQ(redraws, 1);

  // Enter is OK, Escape Cancel.
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, kRasterColorsCaption);
  // The key is sent to the active control and not to a button, so the form has to turn it into OK
  // itself. Confirming without any change still returns true.
  EXPECT_TRUE(raster.ChangeColors());
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_ESCAPE); }, kRasterColorsCaption);
  EXPECT_FALSE(raster.ChangeColors());
}

TEST_F(RasterColors, TheBackgroundChoiceAnswersThePaletteIndex) {
  // Row is the grid row clicked and Value the palette index expected. Rows 1, 3 and 5 stand for
  // entries 1, 2 and 0 in the sorted list. On Cancel the caller's 99 must stay.
  struct {
    int Row;
    bool Ok;
    std::uint32_t Value;
  } cases[] = {{1, true, 1}, {3, true, 2}, {5, true, 0}, {4, false, 99}};
  for (const auto& c : cases) {
    responder.AnswerForm(
        [&](TForm& f) {
          auto& w = dynamic_cast<TSelectRasterColorWnd&>(f);
          EXPECT_FALSE(w.EditPanel->Visible());
          EXPECT_FALSE(w.UserPanel->Visible());
          EXPECT_EQ(w.Viewer->RowCount(), 6);
          w.Viewer->UserSelectCell(0, c.Row);
          (c.Ok ? w.OkBtn : w.CancelBtn)->Click();
        },
        kSelectRasterColorCaption);
    // 99 is no index in a palette of five, so a value that was not written can be told from an
    // answer.
    std::uint32_t value = 99;
    EXPECT_EQ(raster.PickColor(value), c.Ok);
    EXPECT_EQ(value, c.Value) << c.Row;
  }
  auto w = MakeForm<TSelectRasterColorWnd>(raster);
  EXPECT_EQ(w->Caption(), "Wybierz kolor dla tła skręconego rastra");
  // The hidden panels drop out of the Tab order, which leaves two buttons and the list.
  EXPECT_EQ(TabThrough(*w, 3), (std::vector<std::string>{"OkBtn", "CancelBtn", "Viewer"}));
  EXPECT_EQ(w->SelectedIndex(), 1) << "the first row at opening";
  // Enter chooses the row at opening.
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, kSelectRasterColorCaption);
  std::uint32_t value = 99;
  EXPECT_TRUE(raster.PickColor(value));
  EXPECT_EQ(value, 1u);
  // Nothing to choose in an empty palette.
  raster.Palette.Entries.clear();
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, kSelectRasterColorCaption);
  // Enter confirms the window, but with no row selected PickColor still answers false.
  EXPECT_FALSE(raster.PickColor(value));
  // Changed has been false since the fixture set it, so none of the choices above marked the
  // raster as modified.
  EXPECT_FALSE(raster.Changed);
}

// Holds a descriptive raster whose header and palette fields are filled in, for the window that
// edits them. The raster is built in the constructor body because its header has to be completed
// first.
struct DescriptiveDescription : ::testing::Test {
  DescriptiveDescription() {
    SetRasterForms(&RasterWindowForms());
    tvn::TTvnHeader h = SmallHeader(8, 40, 20, 16);
    h.Compression = tvn::kCompressValues;
    h.Name = "7.125.30.01  Wysokości";
    h.Remarks = "Uwagi";
    TPackedDateTime date = 0;
    PackDateTime(date, TDateTimeRec{2003, 5, 7, 0, 0, 0});
    h.Date = date;
    raster = std::make_unique<TDescriptiveRaster>("d.tvn", 0, h, reader);
    raster->Block.PaletteFile = "w.rcd";
    raster->Block.PaletteName = "P";
    raster->Changed = false;
  }
  ~DescriptiveDescription() override { SetRasterForms(nullptr); }

  // The reader is declared before the raster, so it is built first and destroyed last.
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TRasterReader reader;
  std::unique_ptr<TDescriptiveRaster> raster;
};

// The window splits the header's name into two titles and OK joins them again, padding the first
// to 13 characters. The window is first inspected without running it, then run once for each case.
TEST_F(DescriptiveDescription, OkWritesTheTitlePaddedAndTheFieldsCut) {
  auto w = MakeForm<TDescriptiveDescrWnd>(*raster);
  EXPECT_EQ(w->Caption(), "Modyfikacja opisu");
  EXPECT_EQ(w->Fmt->Caption(), "TVN opisowy");
  EXPECT_EQ(w->PicWidth->Caption(), "40");
  EXPECT_EQ(w->PicHeight->Caption(), "20");
  EXPECT_EQ(w->Title1->Text(), "7.125.30.01");
  EXPECT_EQ(w->Title2->Text(), "Wysokości");
  EXPECT_EQ(w->Descr->Text(), "Uwagi");
  EXPECT_EQ(w->Date->Caption(), "2003.05.07");
  EXPECT_EQ(w->PaletteFile->Text(), "w.rcd");
  EXPECT_EQ(w->DefaultPalette->Text(), "P");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "Title1");
  EXPECT_EQ(TabThrough(*w, 9), (std::vector<std::string>{"Title2", "Descr", "PaletteFile", "Browse", "DefaultPalette",
                                                         "OkBtn", "CancelBtn", "HelpBtn", "Title1"}));

  // The first five texts are typed in, the last four are expected in the raster. "AB" gets 11
  // blanks to reach column 13. In the second case 13 blanks and 37 "ż" make 50 characters, so the
  // name is cut by characters and not by bytes; the other fields are cut to 70, 149 and 29.
  struct {
    std::string Title1, Title2, Descr, File, Palette;
    std::string Name, Remarks, PaletteFile, PaletteName;
  } cases[] = {
      {"AB", "opis", "u", "x.rcd", "Q", "AB" + std::string(11, ' ') + "opis", "u", "x.rcd", "Q"},
      {"", Times("ż", 45), std::string(80, 'u'), std::string(160, 'f'), std::string(40, 'p'),
       std::string(13, ' ') + Times("ż", 37), std::string(70, 'u'), std::string(149, 'f'), std::string(29, 'p')},
  };
  for (const auto& c : cases) {
    responder.AnswerForm(
        [&](TForm& f) {
          auto& d = dynamic_cast<TDescriptiveDescrWnd&>(f);
          d.Title1->SetText(c.Title1);
          d.Title2->SetText(c.Title2);
          d.Descr->SetText(c.Descr);
          d.PaletteFile->SetText(c.File);
          d.DefaultPalette->SetText(c.Palette);
          d.OkBtn->Click();
        },
        kDescriptiveDescrCaption);
    EXPECT_TRUE(RunDescriptiveDescrWnd(reader.DescriptivePalettes(), *raster));
    EXPECT_EQ(raster->Header.Name, c.Name);
    EXPECT_EQ(raster->Header.Remarks, c.Remarks);
    EXPECT_EQ(raster->Block.PaletteFile, c.PaletteFile);
    EXPECT_EQ(raster->Block.PaletteName, c.PaletteName);
  }
}

TEST_F(DescriptiveDescription, CancelWritesNothingAndTheChosenFolderIsKept) {
  raster->Block.PaletteFile = "w.rcd";
  // A copy and not a reference, since the header itself is what must be shown not to change.
  const tvn::TTvnHeader before = raster->Header;
  responder.AnswerForm(
      [this](TForm& f) {
        auto& d = dynamic_cast<TDescriptiveDescrWnd&>(f);
        d.Title1->SetText("INNE");
        // The file dialog opens from within the window, so its answer is queued inside the
        // window's own answer, before the click on Browse.
        responder.AnswerDialog([](TCommonDialog& dialog) {
          auto& open = dynamic_cast<TOpenDialog&>(dialog);
          EXPECT_EQ(open.Filter(), "Opis kolorów (*.rcd)|*.rcd|Wszystkie pliki (*.*)|*.*");
          EXPECT_EQ(open.Title(), "Podaj plik z opisem palety kolorów");
          // The mask picks out the two flags that matter here, so other options may be set without
          // failing the test.
          EXPECT_EQ(open.Options() & (ofHideReadOnly | ofPathMustExist), ofHideReadOnly | ofPathMustExist);
          open.SetFileName("/palety/teren/h.rcd");
          return true;
        });
        d.Browse->Click();
        EXPECT_EQ(d.PaletteFile->Text(), "/palety/teren/h.rcd");
        d.CancelBtn->Click();
      },
      kDescriptiveDescrCaption);
  EXPECT_FALSE(raster->EditDescription());
  EXPECT_EQ(raster->Header.Name, before.Name);
  EXPECT_EQ(raster->Block.PaletteFile, "w.rcd");
  EXPECT_FALSE(raster->Changed);
  // The folder is taken from the chosen file's path and remembered outside the window, so
  // cancelling the window does not undo it.
  EXPECT_EQ(LastPaletteDirectory(), "/palety/teren") << "kept whatever the answer";

  // The next dialog starts there; Escape cancels, Enter confirms and the
  // raster is changed.
  responder.AnswerForm(
      [this](TForm& f) {
        auto& d = dynamic_cast<TDescriptiveDescrWnd&>(f);
        responder.AnswerDialog([](TCommonDialog& dialog) {
          // Returning false cancels the dialog, which must leave the remembered folder alone.
          EXPECT_EQ(dynamic_cast<TOpenDialog&>(dialog).InitialDir(), "/palety/teren");
          return false;
        });
        d.Browse->Click();
        d.ActiveControl()->SendKey(VK_ESCAPE);
      },
      kDescriptiveDescrCaption);
  EXPECT_FALSE(raster->EditDescription());
  EXPECT_EQ(LastPaletteDirectory(), "/palety/teren");
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, kDescriptiveDescrCaption);
  EXPECT_TRUE(raster->EditDescription());
  // Nothing was edited, yet confirming marks the raster as changed.
  EXPECT_TRUE(raster->Changed);
  // Splitting the name and joining it again gives the same text, with the two blanks between the
  // titles restored by the padding.
  EXPECT_EQ(raster->Header.Name, before.Name);
}

// Takes over the colour raster with its transparent entry 2, which decides whether the window
// offers to find a transparent colour.
struct Generalization : RasterColors {};

TEST_F(Generalization, TheColourWindowShowsTheStoredCoefficientAndAnswersIt) {
  auto w = MakeForm<TColorGeneralizationWnd>();
  EXPECT_EQ(w->Caption(), "Generalizacja");
  EXPECT_EQ(w->TrackLabel->Caption(), "Współczynnik &kwantowania:");
  // The bar counts in hundredths of the coefficient, so 25 to 100 stands for 0.25 to 1.
  EXPECT_EQ(w->TrackBar->Min(), 25);
  EXPECT_EQ(w->TrackBar->Max(), 100);
  EXPECT_EQ(w->TrackBar->Frequency(), 5);
  EXPECT_EQ(w->TrackBar->Position(), 50);
  std::vector<std::string> scale;
  // The labels are found by the name "Scale" and their position, and their texts are the position
  // divided by 100: 30 gives "0.3" and 100 gives "1".
  for (const int p : {25, 30, 40, 50, 60, 70, 80, 90, 100})
    scale.push_back(dynamic_cast<TLabel&>(*w->FindComponent("Scale" + std::to_string(p))).Caption());
  EXPECT_EQ(scale, (std::vector<std::string>{"0.25", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}));
  EXPECT_EQ(dynamic_cast<TLabel&>(*w->FindComponent("DarkEnd")).Caption(), "zaczerniony");
  EXPECT_EQ(dynamic_cast<TLabel&>(*w->FindComponent("ClearEnd")).Caption(), "przezroczysty");
  EXPECT_EQ(w->GenerType->Caption(), "&Sposób generalizacji");
  EXPECT_EQ(w->GenerType->Items().ToVector(), (std::vector<std::string>{"&losowa", "k&wantowana"}));
  EXPECT_EQ(w->GenerType->ItemIndex(), 1);
  EXPECT_TRUE(w->PreferDark->Checked());
  EXPECT_FALSE(w->FindTransparent->Checked());
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "TrackBar");
  // Tab goes by the order on the screen, not the order the controls were
  // made in (the buttons come from the two-colour window).
  w->Show();
  EXPECT_EQ(TabThrough(*w, 6),
            (std::vector<std::string>{"GenerType", "PreferDark", "FindTransparent", "OkBtn", "CancelBtn", "HelpBtn"}));

  // One stored number carries three settings. -1 means "losowa", with the bar resting at 50.
  // Otherwise it is the position divided by 100, plus 1 when dark is preferred: 1.75 is position
  // 75 with the box checked. OK without edits must write the same number back.
  struct {
    float Stored;
    int Type, Position;
    bool Dark;
    float Again;  // OK unchanged
  } cases[] = {{-1.0f, 0, 50, false, -1.0f}, {0.5f, 1, 50, false, 0.5f}, {1.75f, 1, 75, true, 1.75f}};
  for (const auto& c : cases) {
    raster.Header.Generalization = c.Stored;
    responder.AnswerForm(
        [&](TForm& f) {
          auto& g = dynamic_cast<TColorGeneralizationWnd&>(f);
          EXPECT_EQ(g.GenerType->ItemIndex(), c.Type);
          EXPECT_EQ(g.TrackBar->Position(), c.Position);
          EXPECT_EQ(g.TrackBar->Enabled(), c.Type == 1);
          EXPECT_EQ(g.PreferDark->Enabled(), c.Type == 1);
          EXPECT_EQ(g.PreferDark->Checked(), c.Dark);
          EXPECT_FALSE(g.FindTransparent->Enabled()) << "an entry is transparent already";
          g.OkBtn->Click();
        },
        "Generalizacja");
    EXPECT_TRUE(raster.AskGeneralizationParams(0)) << c.Stored;
    EXPECT_FLOAT_EQ(raster.Header.Generalization, c.Again);
  }

  // "losowa" turns the bar and the dark preference off, "kwantowana" on
  // again with the preference left unchecked.
  raster.Header.Generalization = 1.75f;
  responder.AnswerForm(
      [](TForm& f) {
        auto& g = dynamic_cast<TColorGeneralizationWnd&>(f);
        // Item 0 is "losowa". Choosing it also clears the dark preference that the stored 1.75 had
        // set.
        g.GenerType->UserSelect(0);
        EXPECT_FALSE(g.TrackBar->Enabled());
        EXPECT_FALSE(g.PreferDark->Enabled());
        EXPECT_FALSE(g.PreferDark->Checked());
        g.GenerType->UserSelect(1);
        EXPECT_TRUE(g.TrackBar->Enabled());
        EXPECT_TRUE(g.PreferDark->Enabled());
        EXPECT_FALSE(g.PreferDark->Checked());
        g.TrackBar->UserMove(90);
        g.OkBtn->Click();
      },
      "Generalizacja");
  EXPECT_TRUE(raster.AskGeneralizationParams(0));
  // Position 90 gives 0.9. Had the dark preference come back on, the result would be 1.9.
  EXPECT_FLOAT_EQ(raster.Header.Generalization, 0.9f);
  // Cancel stores nothing; Escape cancels, Enter confirms.
  responder.AnswerForm(
      [](TForm& f) {
        auto& g = dynamic_cast<TColorGeneralizationWnd&>(f);
        // Confirmed, this choice would store -1, so the 0.9 found afterwards shows that Cancel
        // wrote nothing.
        g.GenerType->UserSelect(0);
        g.CancelBtn->Click();
      },
      "Generalizacja");
  EXPECT_FALSE(raster.AskGeneralizationParams(0));
  EXPECT_FLOAT_EQ(raster.Header.Generalization, 0.9f);
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_ESCAPE); }, "Generalizacja");
  EXPECT_FALSE(raster.AskGeneralizationParams(0));
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, "Generalizacja");
  EXPECT_TRUE(raster.AskGeneralizationParams(0));
  EXPECT_FLOAT_EQ(raster.Header.Generalization, 0.9f);

  // Without a transparent entry the most frequent one can be made so.
  raster.Palette.Entries[2].Transparent = 0;
  raster.Palette.Entries[2].DisplayColor = kBlue;
  raster.UpdateTransparency();
  responder.AnswerForm(
      [](TForm& f) {
        auto& g = dynamic_cast<TColorGeneralizationWnd&>(f);
        EXPECT_TRUE(g.FindTransparent->Enabled());
        g.FindTransparent->SetChecked(true);
        g.OkBtn->Click();
      },
      "Generalizacja");
  EXPECT_TRUE(raster.AskGeneralizationParams(0));
  // Entries 1 and 3 tie at 50 pixels and the first one is taken. It draws with 0 but keeps green
  // as its own colour.
  EXPECT_EQ(raster.Palette.Entries[1], (tvn::TColorEntry{0, kGreen, "las", 1, 50}));
  EXPECT_TRUE(raster.HasTransparent);
}

// The window for two colours has just the bar, so its answer is the position divided by 100 with
// nothing added: 80 gives 0.8 and 25 gives 0.25. The cancelled case keeps its 0.6 although the bar
// was moved to 100.
TEST_F(Generalization, TheTwoColourWindowAnswersTheCoefficient) {
  TMonoRaster mono("m.tvn", 0, SmallHeader(1, 32, 32), reader);
  struct {
    float Stored;
    int Shown, Move;
    bool Ok;
    float After;
  } cases[] = {{0.3f, 30, 80, true, 0.8f}, {1.5f, 50, 25, true, 0.25f}, {0.6f, 60, 100, false, 0.6f}};
  for (const auto& c : cases) {
    mono.Header.Generalization = c.Stored;
    responder.AnswerForm(
        [&](TForm& f) {
          auto& g = dynamic_cast<TNewGeneralizationWnd&>(f);
          // The colour window is built on this one, so the cast above would accept it too. The
          // pointer cast gives null instead of throwing and shows that the plain window was
          // opened.
          EXPECT_EQ(dynamic_cast<TColorGeneralizationWnd*>(&g), nullptr);
          EXPECT_EQ(g.TrackBar->Position(), c.Shown);
          g.TrackBar->UserMove(c.Move);
          (c.Ok ? g.OkBtn : g.CancelBtn)->Click();
        },
        "Generalizacja");
    EXPECT_EQ(mono.AskGeneralizationParams(0), c.Ok);
    EXPECT_FLOAT_EQ(mono.Header.Generalization, c.After);
  }
  auto w = MakeForm<TNewGeneralizationWnd>();
  // The walk starts at the focused bar and returns to it on the fourth step, so the bar and three
  // buttons are the only stops.
  EXPECT_EQ(TabThrough(*w, 4), (std::vector<std::string>{"OkBtn", "CancelBtn", "HelpBtn", "TrackBar"}));
}

}  // namespace
}  // namespace rastercolors_test

// The palettes window "Wybór kolorów" of a descriptive raster, offscreen on
// palette files written by hand: what it reads (and drops), what OK writes
// back and Cancel leaves, the palette commands and their refusals, the row
// commands through the colour dialog and a fake style picker, faulty rows,
// a palette file that cannot be written, and the raster's colour change
// over the real window.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/accelerators.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "controls/grid/gridedit.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/descriptivefile.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/rasterdscrcolorswnd.h"
#include "rasters/windows/stylepicker.h"

namespace rasterdscrcolorswndtest {
namespace {

using namespace platform;
using TPairs = std::vector<std::pair<std::string, std::string>>;
using TRows = std::vector<std::vector<std::string>>;

// Picks the style it is told and records what it was asked; paints every
// style as a black sample.
class TFakeStylePicker : public TFillStylePickerI {
public:
  // The request is recorded before the answer is looked at, so a cancelled pick also appears in
  // Asked. On a cancel Style stays as it came in, and the caller can rely on that.
  bool PickStyle(std::int32_t& Style, std::int32_t Count) override {
    Asked.emplace_back(Style, Count);
    if (!Answer) return false;
    Style = *Answer;
    return true;
  }
  // The style is recorded and the whole rectangle filled, whatever the style is. Returning true
  // tells the caller that a sample was painted, so the cell shows a picture instead of a number.
  bool PaintStyle(TCanvas& Canvas, std::int32_t Style, const TGdiRect& Rect, bool) override {
    Painted.push_back(Style);
    TBrush black;
    black.Color = clBlack;
    Canvas.FillRect(Rect, black);
    return true;
  }
  // Empty means that the user cancels the picker.
  std::optional<std::int32_t> Answer;
  std::vector<std::pair<std::int32_t, std::int32_t>> Asked;
  std::vector<std::int32_t> Painted;
};

class DscrColorsWnd : public ::testing::Test {
protected:
  DscrColorsWnd() {
    raster = std::make_unique<TDescriptiveRaster>(dir / "d.tvn", 0, SmallHeader(8), reader);
    // The block holds the bare file name; Rcd() is the same file with the folder in front.
    raster->Block.PaletteFile = "d.rcd";
    SetFillStylePicker(&picker);
  }
  ~DscrColorsWnd() override {
    // Both registrations are plain pointers kept outside the fixture. The picker is a member, so
    // it must be withdrawn before the members are destroyed; the forms object is one that the last
    // test installs.
    SetFillStylePicker(nullptr);
    SetRasterForms(nullptr);
  }
  std::string Rcd() const { return dir / "d.rcd"; }
  void PutRcd(const std::string& Text) { dir.Put("d.rcd", Text); }
  // The data rows of the grid.
  static TRows Rows(const TRasterDscrColorsWnd& W) {
    TRows rows;
    // The title rows are skipped. What is compared is the cell text itself, not what the grid
    // paints: colours appear as decimal numbers even though the user sees them as coloured cells.
    for (int r = W.Grid->FixedRows(); r < W.Grid->RowCount(); ++r) rows.push_back(W.Grid->Rows(r));
    return rows;
  }
  static std::vector<std::string> Listed(TRasterDscrColorsWnd& W) { return W.PalettesCombo->Items().ToVector(); }
  // The sections of the palette file, each with its keys and values.
  std::vector<std::pair<std::string, TPairs>> FileSections() const {
    // The file is opened anew at each call, so the result is what is on the disk and not what the
    // window holds. The sections keep the file's order, which the tests compare too.
    const TIniFile ini(Rcd());
    std::vector<std::pair<std::string, TPairs>> sections;
    for (const std::string& s : ini.ReadSections()) sections.emplace_back(s, ini.ReadSectionKeyValues(s));
    return sections;
  }
  // The texts of the message boxes shown.
  std::vector<std::string> Messages() const {
    // The list covers the whole test so far. A test with several cases has to note its size first
    // and look at what was added.
    std::vector<std::string> texts;
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) texts.push_back(m.text);
    return texts;
  }

  // The order of the members matters: the raster is built on the reader and lies in the folder, so
  // it is declared after both and destroyed before them.
  ScratchFolder dir;
  TRasterReader reader;
  std::unique_ptr<TDescriptiveRaster> raster;
  TFakeStylePicker picker;
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
};

TEST_F(DscrColorsWnd, WithoutPalettesStartsWithOneDefaultPaletteAndWritesItBack) {
  // An empty palette name becomes "1", and blanks around a name are dropped. In the last case A
  // fails because 5 is above 1, and B has no key that counts as an interval, so no palette is left
  // and the default one takes the raster's name.
  struct {
    const char* Label;
    std::optional<std::string> File;
    std::string RasterPalette;
    std::string Name;
  } const cases[] = {
      {"no file", std::nullopt, "", "1"},
      {"no section", "; uwagi\r\n", "  Wysokości ", "Wysokości"},
      {"every palette faulty", "[A]\r\nPaleta0=5,1,000000,000000,1\r\n[B]\r\nInne=1,2,0,0,1\r\n", "A", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // The cases share one folder, and Apply in the previous case has written a palette file. It is
    // replaced or removed here so that each case starts from its own contents.
    if (c.File)
      PutRcd(*c.File);
    else
      std::remove(Rcd().c_str());
    raster->PaletteName = c.RasterPalette;
    auto w = MakeForm<TRasterDscrColorsWnd>(*raster);
    EXPECT_EQ(w->Caption(), "Wybór kolorów");
    EXPECT_EQ(Listed(*w), std::vector<std::string>{c.Name});
    EXPECT_EQ(w->PalettesCombo->Text(), c.Name);
    // No limits, black to white, style 1. White is 16777215 in the grid and FFFFFF in the file.
    EXPECT_EQ(Rows(*w), (TRows{{"", "", "0", "16777215", "1"}}));
    ASSERT_TRUE(w->Apply());
    EXPECT_EQ(raster->PaletteName, c.Name);
    // The file is written from the window's palettes alone, so the faulty contents of section A
    // and the whole of section B are gone afterwards.
    EXPECT_EQ(FileSections(), (std::vector<std::pair<std::string, TPairs>>{{c.Name, {{"Paleta0", ",,000000,FFFFFF,1"}}}}));
  }
  // Faulty palettes are dropped without telling the user.
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(DscrColorsWnd, ReadsPaletteKeysInFileOrderAndRenumbersThemOnOk) {
  PutRcd(
      "[B]\r\nPaleta0=0,10,FF0000,00FF00,3\r\nInne=1,2,000000,000000,1\r\nPALETA7=10,20.5,0000FF,0000FF,30\r\n"
      "Paleta9=\r\n[Zla]\r\nPaleta0=x,5,000000,000000,1\r\n[a]\r\nPaleta0=,5,000000,FFFFFF,\r\n");
  // The name is matched without regard to case, so "b" finds the section "B".
  raster->PaletteName = "b";
  auto w = MakeForm<TRasterDscrColorsWnd>(*raster);
  // The list is sorted without regard to case, "a" before "B", while the file keeps its own order.
  // Zla is missing because its first value is not a number.
  EXPECT_EQ(Listed(*w), (std::vector<std::string>{"a", "B"}));
  EXPECT_EQ(w->PalettesCombo->Text(), "B");
  // The colours as decimal values (0x00BBGGRR); style 30 read as 1.
  EXPECT_EQ(Rows(*w), (TRows{{"0", "10", "16711680", "65280", "3"}, {"10", "20.5", "255", "255", "1"}}));
  w->PalettesCombo->UserSelect(0);
  // An empty limit stays empty, and an empty style is read as 1.
  EXPECT_EQ(Rows(*w), (TRows{{"", "5", "0", "16777215", "1"}}));
  w->PalettesCombo->UserSelect(1);

  responder.AnswerForm(mrOk);
  raster->PaletteName = "b";
  EXPECT_TRUE(RunDescriptiveColorsWnd(*raster));
  // The raster takes over the spelling used in the file.
  EXPECT_EQ(raster->PaletteName, "B");
  // B comes before "a" as in the file read. PALETA7 was the second interval found and becomes
  // Paleta1; Inne, the empty Paleta9 and the section Zla are not written back. The style 30,
  // outside the 25 known ones, is saved as 1.
  EXPECT_EQ(FileSections(), (std::vector<std::pair<std::string, TPairs>>{
                                {"B", {{"Paleta0", "0,10,FF0000,00FF00,3"}, {"Paleta1", "10,20.5,0000FF,0000FF,1"}}},
                                {"a", {{"Paleta0", ",5,000000,FFFFFF,1"}}}}));
}

TEST_F(DscrColorsWnd, KeepsOnePaletteAndOneOfEachName) {
  raster->PaletteName = "";
  auto w = MakeForm<TRasterDscrColorsWnd>(*raster);
  responder.AnswerMessageBox(IDOK);
  // The handler is called directly, without showing the window. One palette has to remain, so the
  // deletion is refused with the message box answered above.
  w->DelPaletteBtnClick();
  EXPECT_EQ(Listed(*w), std::vector<std::string>{"1"});

  // A new palette is listed and shown; the rows typed into the one shown
  // before stay with it.
  w->Grid->SetCells(0, 1, "7");
  responder.AnswerInputBox("Nowa");
  w->AddPaletteBtnClick();
  EXPECT_EQ(Listed(*w), (std::vector<std::string>{"1", "Nowa"}));
  EXPECT_EQ(w->PalettesCombo->Text(), "Nowa");
  EXPECT_EQ(Rows(*w), (TRows{{"", "", "0", "16777215", "1"}}));
  // Refused: a name listed (any case, blanks around it dropped), longer
  // than the raster's block keeps, or not a section name of the file.
  for (const char* refused : {"NOWA", " 1 ", "Ąbcdefghijklmnopqrstuvwxyz0123", "a]b"}) {
    // The third name has 26 letters and 4 digits, 30 characters, one above the 29 allowed. The
    // length counts characters, not bytes.
    responder.AnswerInputBox(refused);
    responder.AnswerMessageBox(IDOK);
    w->AddPaletteBtnClick();
  }
  // Cancelled, or only blanks: nothing.
  responder.AnswerInputBox(std::nullopt);
  w->AddPaletteBtnClick();
  responder.AnswerInputBox("   ");
  w->AddPaletteBtnClick();
  EXPECT_EQ(Listed(*w), (std::vector<std::string>{"1", "Nowa"}));
  EXPECT_EQ(w->PalettesCombo->Text(), "Nowa");

  // Deleting drops the palette shown and shows the first listed.
  w->DelPaletteBtnClick();
  EXPECT_EQ(Listed(*w), std::vector<std::string>{"1"});
  // The 7 typed earlier is back, so switching to another palette had stored the rows of this one.
  EXPECT_EQ(Rows(*w), (TRows{{"7", "", "0", "16777215", "1"}}));
  ASSERT_EQ(w->Palettes.size(), 1u);

  const auto& shown = responder.Shown();
  // The message boxes are collected and the input boxes checked on the way. The expected list has
  // five texts: the refused deletion and the four refused names. The two names that were cancelled
  // or blank add none.
  std::vector<std::string> boxes;
  for (const TShownModal& m : shown)
    if (m.kind == TModalKind::MessageBox) {
      boxes.push_back(m.text);
      EXPECT_EQ(m.caption, "");
      EXPECT_NE(m.flags & MB_ICONERROR, 0u);
    } else {
      EXPECT_EQ(m.caption, "Dodawanie nowej palety");
      EXPECT_EQ(m.text, "Podaj nazwe nowej palety");
    }
  EXPECT_EQ(boxes, (std::vector<std::string>{"Nie można usunąć wszystkich palet", "Paleta o podanej nazwie już istnieje",
                                             "Paleta o podanej nazwie już istnieje",
                                             "Nazwa palety może mieć najwyżej 29 znaków",
                                             "Nieprawidłowa nazwa sekcji: \"a]b\""}));
}

TEST_F(DscrColorsWnd, CancelLeavesTheFileAndTheRasterAsTheyWere) {
  const std::string text = "[P]\r\nPaleta0=0,10,FF0000,FF0000,1\r\n[Q]\r\nPaleta0=1,2,000000,000000,4\r\n";
  PutRcd(text);
  raster->PaletteName = "Q";
  for (const bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape);
    // The callback adds a palette, deletes another and edits a cell, so a change that was saved
    // too early would show in the file. It opens the input box itself, which is why the answer "R"
    // is queued after the window's.
    responder.AnswerForm([byEscape](TForm& f) {
      auto& w = dynamic_cast<TRasterDscrColorsWnd&>(f);
      w.AddPaletteBtn->Click();
      w.PalettesCombo->UserSelect(w.PalettesCombo->Items().IndexOf("P"));
      w.DelPaletteBtn->Click();
      w.Grid->SetCells(1, 1, "99");
      if (byEscape)
        w.Grid->SendKey(VK_ESCAPE);
      else
        w.CancelBtn->Click();
    });
    responder.AnswerInputBox("R");
    EXPECT_FALSE(RunDescriptiveColorsWnd(*raster));
    // The text is compared whole, so even a rewrite with the same palettes in another layout would
    // fail. The second pass also needs the file untouched, since it looks for P again.
    EXPECT_EQ(ScratchFolder::Get(Rcd()), text);
    EXPECT_EQ(raster->PaletteName, "Q");
  }
}

TEST_F(DscrColorsWnd, FaultyRowsRefuseOkAndKeepThePaletteShown) {
  // Start above end, a decimal comma and plain text. The comma separates the fields in the file,
  // so decimals need a point, as in 20.5. The first message quotes the row in the file's own form.
  struct {
    const char* Start;
    const char* End;
    std::string Message;
  } const cases[] = {
      {"10", "5", "Wartość minimalna większa od maksymalnej: 10,5,000000,FFFFFF,1"},
      {"1,5", "", "Błąd konwersji: 1,5"},
      {"", "abc", "Błąd konwersji: abc"},
  };
  PutRcd("[P]\r\nPaleta0=0,10,FF0000,FF0000,1\r\n[Q]\r\nPaleta0=1,2,000000,000000,4\r\n");
  const std::string before = ScratchFolder::Get(Rcd());
  raster->PaletteName = "P";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    // OK refused: the window stays open until Anuluj.
    responder.AnswerForm([&c](TForm& f) {
      auto& w = dynamic_cast<TRasterDscrColorsWnd&>(f);
      w.Grid->InsertRow(1);
      w.Grid->SetCells(0, 1, c.Start);
      w.Grid->SetCells(1, 1, c.End);
      // An inserted row has two black colours. Setting the second to white gives the FFFFFF quoted
      // in the first message.
      w.Grid->SetCells(3, 1, "16777215");
      w.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&c](TForm& f) {
      auto& w = dynamic_cast<TRasterDscrColorsWnd&>(f);
      // The refusal moves the grid to the faulty row, so the user sees which one is meant.
      EXPECT_EQ(w.Grid->Row(), 1);
      // Another palette cannot be shown either: the list stays on P.
      w.PalettesCombo->UserSelect(w.PalettesCombo->Items().IndexOf("Q"));
      EXPECT_EQ(w.PalettesCombo->Text(), "P");
      EXPECT_EQ(w.Grid->Cells(0, 1), c.Start);
      w.CancelBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    const std::size_t shown = Messages().size();
    EXPECT_FALSE(RunDescriptiveColorsWnd(*raster));
    const std::vector<std::string> messages = Messages();
    // Two boxes for each case, with the same text: one from OK and one from the attempt to show Q.
    // Both go through the check of the rows, since leaving a palette has to store them.
    ASSERT_EQ(messages.size(), shown + 2);
    EXPECT_EQ(messages[shown], c.Message);
    EXPECT_EQ(messages[shown + 1], c.Message);
    EXPECT_EQ(ScratchFolder::Get(Rcd()), before);
    EXPECT_EQ(raster->PaletteName, "P");
  }
}

TEST_F(DscrColorsWnd, APaletteOfMoreIntervalsThanTheRasterReadsIsNotWritten) {
  raster->PaletteName = "P";
  auto w = MakeForm<TRasterDscrColorsWnd>(*raster);
  // The title row and 256 intervals, one more than the 255 accepted. A refused Apply writes
  // nothing, and the same window can be corrected and applied again, as the next lines do.
  w->Grid->SetRowCount(1 + 256);
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(w->Apply());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Za dużo przedziałów w palecie"});
  EXPECT_FALSE(FileExists(Rcd()));
  w->Grid->SetRowCount(1 + 255);
  EXPECT_TRUE(w->Apply());
  // The rows left blank count as intervals too, and each gets a key.
  EXPECT_EQ(FileSections().at(0).second.size(), 255u);
}

TEST_F(DscrColorsWnd, RowCommandsChangeTheCurrentRow) {
  PutRcd("[P]\r\nPaleta0=0,10,FF0000,00FF00,3\r\n");
  raster->PaletteName = "P";
  auto w = MakeForm<TRasterDscrColorsWnd>(*raster);
  // A row inserted by the button or by Ctrl+Ins shows black, black, style 1.
  w->Add->Click();
  w->Grid->SendKey(VK_INSERT, ssCtrl);
  EXPECT_EQ(Rows(*w), (TRows{{"", "", "0", "0", "1"}, {"", "", "0", "0", "1"}, {"0", "10", "16711680", "65280", "3"}}));
  w->Grid->SendKey(VK_DELETE, ssCtrl);
  w->Delete->Click();
  EXPECT_EQ(Rows(*w).size(), 1u);
  w->Delete->Click();  // the last row is only emptied
  EXPECT_EQ(Rows(*w), (TRows{{"", "", "", "", ""}}));
  // An empty colour shows black, an empty style style 1.
  TGridCellLook look = w->Grid->CellLook(2, 1);
  // The cell's text is still empty, but the look has a black brush and no text, so the colour
  // fills the cell and no number is drawn over it.
  EXPECT_TRUE(look.HasBrush);
  EXPECT_EQ(look.Brush, 0u);
  EXPECT_EQ(look.Text, "");

  // The colour dialog, fully open, starts at the cell's colour.
  responder.AnswerDialog([](TCommonDialog& d) {
    auto& c = dynamic_cast<TColorDialog&>(d);
    EXPECT_TRUE(c.FullOpen());
    EXPECT_EQ(c.Color(), 0u);
    c.SetColor(0x123456);
    return true;
  });
  // The first answer sets the colour of column 2. The second dialog is cancelled, and column 3
  // keeps its empty text.
  w->Color1->Click();
  responder.AnswerCancel();
  w->Color2->Click();
  // 0x123456 written as a decimal number.
  EXPECT_EQ(w->Grid->Cells(2, 1), "1193046");
  EXPECT_EQ(w->Grid->Cells(3, 1), "");
  EXPECT_EQ(w->Grid->CellLook(2, 1).Brush, 0x123456u);

  // The style picker over the 25 styles, from the row's style.
  picker.Answer = 7;
  w->Style->Click();
  picker.Answer.reset();
  w->Style->Click();
  // The empty style cell asks from 1. The second pick starts from the 7 just chosen and is
  // cancelled, so the cell keeps 7.
  EXPECT_EQ(picker.Asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 25}, {7, 25}}));
  EXPECT_EQ(w->Grid->Cells(4, 1), "7");
  look = w->Grid->CellLook(4, 1);
  EXPECT_NE(look.Picture, nullptr);
  EXPECT_EQ(look.Text, "");
  EXPECT_EQ(picker.Painted, std::vector<std::int32_t>{7});
  // Without a picker the style shows as its number.
  SetFillStylePicker(nullptr);
  w->Grid->SetCells(4, 1, "x");
  look = w->Grid->CellLook(4, 1);
  EXPECT_EQ(look.Picture, nullptr);
  EXPECT_EQ(look.Text, "1");

  // Only the value columns are selected.
  w->Grid->UserSelectCell(3, 1);
  EXPECT_EQ(w->Grid->Col(), 0);
  w->Grid->UserSelectCell(1, 1);
  EXPECT_EQ(w->Grid->Col(), 1);

  ASSERT_TRUE(w->Apply());
  // What the user left empty or wrong is written as it was shown: the empty second colour as
  // 000000 and the style "x" as 1.
  EXPECT_EQ(FileSections(), (std::vector<std::pair<std::string, TPairs>>{{"P", {{"Paleta0", ",,123456,000000,1"}}}}));
}

TEST_F(DscrColorsWnd, IsDrivenFromTheKeyboard) {
  raster->PaletteName = "";
  auto w = MakeForm<TRasterDscrColorsWnd>(*raster);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(w->PalettesLabel->FocusControl(), w->PalettesCombo);
  EXPECT_EQ(Focused(*w), "Grid");
  // The focus starts in the grid, so the eleventh Tab has to return there. The palette commands
  // come after OK and Cancel.
  EXPECT_EQ(TabThrough(*w, 11), (std::vector<std::string>{"Add", "Delete", "Color1", "Color2", "Style", "OkBtn",
                                                          "CancelBtn", "PalettesCombo", "AddPaletteBtn",
                                                          "DelPaletteBtn", "Grid"}));
  for (TButton* b : {w->Add, w->Delete, w->Color1, w->Color2, w->Style, w->AddPaletteBtn, w->DelPaletteBtn})
    EXPECT_NE(Accelerator(b->Caption()), "") << b->Name();
  EXPECT_EQ(w->Add->Hint(), "Dodaj nowy przedział (Ctrl-Ins)");
  EXPECT_EQ(w->Delete->Hint(), "Usuń przedział (Ctrl-Del)");
  EXPECT_EQ(w->Color1->Hint(), "Zmień kolor początkowy");
  EXPECT_EQ(w->Color2->Hint(), "Zmień kolor końcowy");
  EXPECT_EQ(w->Style->Hint(), "Zmień rodzaj wypełnienia");
  EXPECT_EQ(w->AddPaletteBtn->Hint(), "Dodaj nową palete kolorów");
  EXPECT_EQ(w->DelPaletteBtn->Hint(), "Usuń palete kolorów");
  std::vector<std::string> titles;
  for (int c = 0; c < 5; ++c) titles.push_back(w->Grid->CellLook(c, 0).Text);
  EXPECT_EQ(titles, (std::vector<std::string>{"Wartość pocz.", "Wartość koń.", "Kolor pocz.", "Kolor koń.", "Wypełnienie"}));

  // Enter in the cell being typed, or on the grid, is OK: the file is
  // written with the text typed.
  for (const bool inEditor : {true, false}) {
    // The second pass reads the file that the first one wrote, so its cell already holds 2.5.
    // Typing replaces the text; if it were appended, the value would no longer be a number.
    SCOPED_TRACE(inEditor);
    responder.AnswerForm([inEditor](TForm& f) {
      auto& w = dynamic_cast<TRasterDscrColorsWnd&>(f);
      w.Grid->UserSelectCell(1, 1);
      // The first character opens the cell editor, which takes the rest.
      w.Grid->SendChar('2');
      ASSERT_TRUE(w.Grid->EditorShown());
      for (const char c : std::string(".50")) w.Grid->InplaceEditor().SendChar(static_cast<char32_t>(c));
      if (inEditor)
        w.Grid->InplaceEditor().SendKey(VK_RETURN);
      else
        w.Grid->SendKey(VK_RETURN);
    });
    EXPECT_TRUE(RunDescriptiveColorsWnd(*raster));
    // "2.50" was typed and 2.5 is written: the limit is stored as a number, not as the text of the
    // cell.
    EXPECT_EQ(FileSections(), (std::vector<std::pair<std::string, TPairs>>{{"1", {{"Paleta0", ",2.5,000000,FFFFFF,1"}}}}));
  }
}

TEST_F(DscrColorsWnd, AFileThatCannotBeWrittenKeepsTheRasterAsItWas) {
  const std::string text = "[P]\r\nPaleta0=0,10,FF0000,FF0000,1\r\n";
  PutRcd(text);
  // Lower case on purpose for the check at the end: a successful OK would change the name to "P",
  // as the file spells it.
  raster->PaletteName = "p";
  {
    // Renaming fails inside the scratch folder until the block ends. FaultStruck() below confirms
    // that saving really reached a rename, so the test cannot pass because the fault was missed.
    FaultScope fault(FaultPlan{FaultOp::Rename, 1, true, dir.Path()});
    responder.AnswerForm([](TForm& f) {
      auto& w = dynamic_cast<TRasterDscrColorsWnd&>(f);
      w.Grid->SetCells(1, 1, "20");
      w.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    // The failed save leaves the window open, so after the message box it needs a second answer,
    // here a cancel.
    responder.AnswerForm(mrCancel);
    EXPECT_FALSE(RunDescriptiveColorsWnd(*raster));
    EXPECT_TRUE(FaultStruck());
  }
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 tests that the message starts with this text. What follows the path is
  // left open.
  EXPECT_EQ(messages[0].rfind("Nie można zapisać pliku z paletą: " + Rcd(), 0), 0u) << messages[0];
  EXPECT_EQ(ScratchFolder::Get(Rcd()), text);
  EXPECT_EQ(raster->PaletteName, "p");
}

TEST_F(DscrColorsWnd, TheRastersColourChangeRunsTheWindowAndLoadsThePaletteChosen) {
  descrtest::TDescriptiveForms forms;
  // The raster asks for its colours through the registered forms. This hook passes the request to
  // the real window instead of a made-up answer.
  forms.OnColors = [](TDescriptiveRaster& R) { return RunDescriptiveColorsWnd(R); };
  SetRasterForms(&forms);
  // The fixture names a palette file, but this test needs a raster that has none yet.
  raster->Block.PaletteFile.clear();
  raster->PaletteName.clear();
  // Cancel: the raster keeps no palette file and nothing is written.
  responder.AnswerCancel();
  EXPECT_FALSE(raster->ChangeColors());
  EXPECT_EQ(raster->Block.PaletteFile, "");
  EXPECT_FALSE(FileExists(Rcd()));
  // OK: the palette file beside the raster, its palette in use.
  responder.AnswerForm(mrOk);
  EXPECT_TRUE(raster->ChangeColors());
  // The raster had no palette file, so the name comes from its own: d.tvn gives d.rcd in the same
  // folder.
  EXPECT_EQ(raster->FullRcdPath(), Rcd());
  EXPECT_EQ(FileSections(), (std::vector<std::pair<std::string, TPairs>>{{"1", {{"Paleta0", ",,000000,FFFFFF,1"}}}}));
  ASSERT_NE(raster->DescrPalette(), nullptr);
  EXPECT_EQ(raster->DescrPalette()->PaletteName, "1");
  EXPECT_EQ(raster->PaletteName, "1");
  // Once for the cancelled change and once for the accepted one.
  EXPECT_EQ(forms.ColorsShown, 2);
}

}  // namespace
}  // namespace rasterdscrcolorswndtest

// The colour window and legend of a hatched-area set, its style window and
// the style picker: the rows of the slots in use, colour, description and
// style changes marking the set, the legend's interface controls, what a
// pick on a polygon shows, and the interface queries a pick writes and the
// test interface program reads.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fail.h"
#include "controls/smallwnd.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/changecolor.h"
#include "fills/windows/changestyle.h"
#include "fills/windows/polygonparamwnd.h"
#include "fills/windows/styledialog.h"
#include "interfaces/answerwnd.h"
#include "interfaces/run_fixture.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "ui/viewer.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace colorwindows_test {

using namespace platform;

// A square of side 10 with its lower left corner at easting Y, northing X.
void AddSquare(TFilledArea& Set, std::uint16_t Slot, double Y, double X, const std::string& Description) {
  Set.AddPolygon(Slot, 0, TPolygonExtent{Y, Y + 10, X, X + 10},
                 {{Y, X}, {Y + 10, X}, {Y + 10, X + 10}, {Y, X + 10}, {Y, X}}, {}, Description);
}

// A set with colour slots 3 (red, "czerwony") and 700 (green), style slots
// 0 (solid) and 4 (hatch 25), and four squares along the easting: a parcel,
// an object, another text and an object without identifier.
std::unique_ptr<TFilledArea> SampleSet(const std::string& FileName = {}) {
  auto set = std::make_unique<TFilledArea>("Próba");
  set->SetColor(3, 0x0000FF);
  set->SetColorDescription(3, "czerwony");
  set->SetColor(700, 0x00FF00);
  set->SetStyleSlot(0, 1);
  set->SetStyleSlot(4, 25);
  AddSquare(*set, 3, 0, 0, "12/3");
  AddSquare(*set, 700, 20, 0, std::string("BUD\x01") + "1234");
  AddSquare(*set, 3, 40, 0, " droga");
  AddSquare(*set, 700, 60, 0, std::string("BUD\x01"));
  set->Loaded = true;
  set->FileName = FileName;
  set->HasFile = !FileName.empty();
  return set;
}

// The lines of a file as written by the exchange (CR LF).
std::vector<std::string> CrLfLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class ColorWindows : public ::testing::Test {
 protected:
  // Set under a group layer (as the manager leaves it), with its legend.
  TChangeColor& Legend(const std::string& FileName = {}) {
    auto set = SampleSet(FileName);
    set_ = set.get();
    objects_.AddArea(std::move(set), objects_);
    TChangeColor* w = OpenLegend(nullptr, *set_);
    EXPECT_NE(w, nullptr);
    return *w;
  }

  TFilledObjects objects_;
  TFilledArea* set_ = nullptr;
};

// Slots 3 and 700 show as rows 1 and 2, in that order, with their colours
// and descriptions; a colour chosen for row 2 goes to slot 700 and marks the
// set; a cancelled dialog changes nothing; a new description goes to its
// slot and marks the set too.
TEST_F(ColorWindows, RowsShowTheSlotsInUseAndChangesMarkTheSet) {
  auto set = SampleSet();
  auto w = MakeForm<TChangeColor>(nullptr, false, *set);
  EXPECT_EQ(w->Caption(), "Kolory szrafury Próba");
  ASSERT_EQ(w->RowCount(), 2);
  EXPECT_EQ(w->SlotOfRow(1), 3);
  EXPECT_EQ(w->SlotOfRow(2), 700);
  EXPECT_EQ(w->Viewer->RowCount(), 3);
  EXPECT_EQ(w->Viewer->Cells(0, 0), "Kolor");
  EXPECT_EQ(w->Viewer->Cells(1, 0), "Opis");
  EXPECT_EQ(w->Viewer->Cells(1, 1), "czerwony");
  EXPECT_EQ(w->Viewer->Cells(1, 2), "");
  const TGridCellLook look = w->Viewer->CellLook(0, 2);
  EXPECT_TRUE(look.HasBrush);
  EXPECT_EQ(look.Brush, 0x00FF00u);

  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& Dialog) {
    auto& colour = dynamic_cast<TColorDialog&>(Dialog);
    EXPECT_TRUE(colour.FullOpen());
    EXPECT_EQ(colour.Color(), 0x00FF00u) << "preset with the slot's colour";
    colour.SetColor(0x123456);
    return true;
  });
  w->Viewer->UserSelectCell(0, 2);
  w->ColorClick();
  EXPECT_EQ(set->ColourSlots[700].Colour, 0x123456);
  EXPECT_EQ(set->ColourSlots[3].Colour, 0x0000FF);
  EXPECT_TRUE(set->Modified);
  EXPECT_TRUE(w->ColoursChanged());
  EXPECT_EQ(w->Viewer->CellLook(0, 2).Brush, 0x123456u);

  set->Modified = false;
  responder.AnswerCancel();
  w->ColorClick();
  EXPECT_EQ(set->ColourSlots[700].Colour, 0x123456);
  EXPECT_FALSE(set->Modified);

  responder.AnswerForm(
      [](TForm& Form) {
        auto& input = dynamic_cast<TInputWnd&>(Form);
        EXPECT_EQ(input.LabelText->Caption(), "Podaj nowy opis");
        EXPECT_EQ(input.Value->Text(), "") << "slot 700 has no description";
        input.Value->SetText("zielony");
        input.OKBtn->Click();
      },
      "Zmiana opisu");
  w->DescrClick();
  EXPECT_EQ(set->ColourSlots[700].Description, "zielony");
  EXPECT_EQ(w->Viewer->Cells(1, 2), "zielony");
  EXPECT_TRUE(set->Modified);
  ASSERT_EQ(responder.Shown().size(), 3u);
}

// With no colour slot in use the grid shows one empty row and the colour
// and description buttons ask nothing (the responder has no answer).
TEST_F(ColorWindows, AnEmptyPaletteShowsOneEmptyRow) {
  TFilledArea set("Pusta");
  auto w = MakeForm<TChangeColor>(nullptr, false, set);
  EXPECT_EQ(w->RowCount(), 0);
  EXPECT_EQ(w->Viewer->RowCount(), 2);
  EXPECT_EQ(w->Viewer->Cells(1, 1), "");
  EXPECT_FALSE(w->Viewer->CellLook(0, 1).HasBrush);
  TScriptedResponder responder(Fail);
  w->ColorClick();
  w->DescrClick();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_FALSE(set.Modified);
}

// The controls by mode: the colour window has OK and no interface
// controls; a legend has Find; its interface controls are disabled for a
// set without a file, and only the configuration for a file under the
// account mark.
TEST_F(ColorWindows, TheLegendsInterfaceControlsFollowTheSetsFile) {
  {
    auto set = SampleSet();
    auto w = MakeForm<TChangeColor>(nullptr, false, *set);
    EXPECT_TRUE(w->OK->Visible());
    EXPECT_FALSE(w->Find->Visible());
    EXPECT_FALSE(w->CanRunInterface->Visible());
    EXPECT_FALSE(w->InterfaceList->Visible());
    EXPECT_FALSE(w->ConfigureInterf->Visible());
  }
  const struct {
    const char* FileName;
    bool Run, List, Configure;
  } cases[] = {
      {"", false, false, false},
      {"/dane/szrafury/a.tvs", true, true, true},
      {"*/dane/szrafury/a.tvs", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    TFilledArea set("S");
    set.FileName = c.FileName;
    set.HasFile = *c.FileName != 0;
    set.Interfaces.push_back(TFilledInterface::FromLine("1,Działki,prog,0"));
    auto w = MakeForm<TChangeColor>(nullptr, true, set);
    EXPECT_FALSE(w->OK->Visible());
    EXPECT_TRUE(w->Find->Visible());
    EXPECT_EQ(w->CanRunInterface->Enabled(), c.Run);
    EXPECT_EQ(w->InterfaceList->Enabled(), c.List);
    EXPECT_EQ(w->ConfigureInterf->Enabled(), c.Configure);
    EXPECT_EQ(w->InterfaceList->Items().Count(), set.HasFile ? 1 : 0);
  }
}

// A pick selects the row of the polygon's colour and says what the polygon
// is; a pick outside every polygon changes nothing; picking goes on.
TEST_F(ColorWindows, APickShowsWhatThePolygonIs) {
  TChangeColor& w = Legend();
  const struct {
    double Y;
    const char* Hint;
    int Row;
  } cases[] = {
      {5, "Działka: 12/3", 1},
      {25, "Obiekt: BUD   nr: 1234", 2},
      {45, "Szrafura: droga", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hint);
    TWskPunktKrzyz tool(0, nullptr);
    tool.X = 5;
    tool.Y = c.Y;
    // Nothing may run: CanRunInterface is up.
    EXPECT_FALSE(w.PointPicked(&tool));
    EXPECT_EQ(tool.Hint(), c.Hint);
    EXPECT_EQ(w.SelectedRow(), c.Row);
  }
  TWskPunktKrzyz outside(0, nullptr, "poprzednia");
  outside.X = 5;
  outside.Y = 15;
  EXPECT_FALSE(w.PointPicked(&outside));
  EXPECT_EQ(outside.Hint(), "poprzednia");
  EXPECT_EQ(w.SelectedRow(), 1);
}

// The legend belongs to the set's group layer: closing it takes its record
// out and frees it; freeing the set's legends frees the window. Activated,
// it reads the set again.
TEST_F(ColorWindows, TheLegendLivesInItsGroupLayer) {
  TChangeColor& w = Legend();
  ASSERT_EQ(objects_.Legends.size(), 1u);
  EXPECT_EQ(objects_.Legends[0]->Set, set_);
  EXPECT_EQ(objects_.Legends[0]->Window.get(), &w);
  EXPECT_EQ(w.FormStyle(), TFormStyle::StayOnTop);
  // Activated again, it shows the set as it is now, on the row it was on.
  w.SelectRow(2);
  set_->SetColor(1, 0xFF0000);
  w.FormActivate();
  ASSERT_EQ(w.RowCount(), 3);
  EXPECT_EQ(w.SlotOfRow(1), 1);
  EXPECT_EQ(w.SelectedRow(), 2);
  w.Close();
  EXPECT_TRUE(objects_.Legends.empty());
  runfixture::PumpFor(20);

  TChangeColor& second = Legend();
  (void)second;
  ASSERT_EQ(objects_.Legends.size(), 1u);
  objects_.CloseLegends(*set_);
  EXPECT_TRUE(objects_.Legends.empty());
}

// "Zmień styl" changes the selected slot's style through the picker and
// marks the set modified, so closing the set asks before the change is
// lost; a cancelled picker changes nothing.
TEST_F(ColorWindows, AStyleChangeMarksTheSet) {
  auto set = SampleSet();
  auto w = MakeForm<TChangeStyle>(*set);
  EXPECT_EQ(w->Caption(), "Style wypełniania szrafury");
  ASSERT_EQ(w->RowCount(), 2);
  EXPECT_EQ(w->SlotOfRow(1), 0);
  EXPECT_EQ(w->SlotOfRow(2), 4);
  EXPECT_EQ(w->Viewer->Cells(0, 0), "Styl wypełniania");
  ASSERT_NE(w->Viewer->SampleOf(2, false), nullptr);

  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& Form) {
        auto& picker = dynamic_cast<TStyleDialog&>(Form);
        EXPECT_EQ(picker.ChosenStyle(), 25) << "preset with the slot's style";
        picker.Viewer->UserSelectCell(0, 8);
        picker.BitBtn1->Click();
      },
      "Wybierz styl");
  w->SelectRow(2);
  w->BitBtn2Click();
  EXPECT_EQ(set->StyleSlots[4], 7);
  EXPECT_EQ(set->StyleSlots[0], 1);
  EXPECT_TRUE(set->Modified);
  EXPECT_TRUE(w->Changed());

  set->Modified = false;
  responder.AnswerCancel();
  w->BitBtn2Click();
  EXPECT_EQ(set->StyleSlots[4], 7);
  EXPECT_FALSE(set->Modified);

  TFilledArea none("Bez stylów");
  auto empty = MakeForm<TChangeStyle>(none);
  EXPECT_EQ(empty->RowCount(), 0);
  empty->BitBtn2Click();
  EXPECT_EQ(responder.Pending(), 0);
}

// The picker's 31 rows under the header: opened on style 0 it selects row
// 1; row 31 gives style 30. Each row is painted as its style's sample: a
// solid sample in green, the selected one in blue, a hatch in red.
TEST_F(ColorWindows, ThePickerRowsAreTheStylesFromZero) {
  auto d = MakeForm<TStyleDialog>(0);
  EXPECT_EQ(d->Caption(), "Wybierz styl");
  EXPECT_EQ(d->Viewer->RowCount(), 32);
  EXPECT_EQ(d->Viewer->Row(), 1);
  EXPECT_EQ(d->ChosenStyle(), 0);
  d->Viewer->UserSelectCell(0, 31);
  EXPECT_EQ(d->ChosenStyle(), 30);
  const TBitmap* solid = d->Viewer->SampleOf(2, false);
  const TBitmap* selected = d->Viewer->SampleOf(2, true);
  ASSERT_TRUE(solid != nullptr && selected != nullptr);
  EXPECT_EQ(solid->Pixel(solid->Width() / 2, solid->Height() / 2), clLime);
  EXPECT_EQ(selected->Pixel(selected->Width() / 2, selected->Height() / 2), clBlue);
  EXPECT_EQ(d->Viewer->CellLook(0, 2).Picture, solid);
  // The grid paints the sample over the cell: the solid row is green
  // through, the selected one blue.
  {
    TBitmap shown(1, 1);
    RenderGrid(*d->Viewer, shown);
    const int middle = 2 * d->Viewer->RowHeights(0) + d->Viewer->RowHeights(0) / 2;
    EXPECT_EQ(shown.Pixel(70, middle), clLime);
    d->Viewer->UserSelectCell(0, 2);
    RenderGrid(*d->Viewer, shown);
    EXPECT_EQ(shown.Pixel(70, middle), clBlue);
  }

  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& Form) {
    auto& picker = dynamic_cast<TStyleDialog&>(Form);
    EXPECT_EQ(picker.ChosenStyle(), 12);
    picker.Viewer->UserSelectCell(0, 31);
    picker.BitBtn1->Click();
  });
  EXPECT_EQ(ChooseFillStyle(12), 30);
  responder.AnswerCancel();
  EXPECT_EQ(ChooseFillStyle(12), std::nullopt);
  // A style outside 0..30 opens on style 0.
  EXPECT_EQ(MakeForm<TStyleDialog>(44)->ChosenStyle(), 0);
}

// The manager's entry points show the colour and style windows modally;
// OK closes them, the style window telling whether a slot changed.
TEST_F(ColorWindows, TheManagersEntryPointsShowTheWindowsModally) {
  auto set = SampleSet();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& Form) { dynamic_cast<TChangeColor&>(Form).OK->Click(); }, "Kolory szrafury Próba");
  ShowColorWindow(nullptr, *set);
  responder.AnswerForm([](TForm& Form) { dynamic_cast<TChangeStyle&>(Form).BitBtn1->Click(); },
                       "Style wypełniania szrafury");
  EXPECT_FALSE(ShowStyleWindow(*set));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_FALSE(set->Modified);
}

// The colour window closes by the keys in its list: Enter as OK (the
// changed colour kept), Escape as the close box.
TEST_F(ColorWindows, EnterAndEscapeCloseTheColourWindow) {
  auto set = SampleSet();
  for (const std::uint16_t key : {platform::VK_RETURN, platform::VK_ESCAPE}) {
    SCOPED_TRACE(key);
    TScriptedResponder responder(Fail);
    platform::TModalResult result = platform::mrNone;
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& w = dynamic_cast<TChangeColor&>(Form);
          w.Viewer->SendKey(key);
          platform::Application().ProcessMessages();
          result = w.ModalResult();
        },
        "Kolory szrafury Próba");
    ShowColorWindow(nullptr, *set);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(result, key == platform::VK_RETURN ? platform::mrOk : platform::mrCancel);
  }
}

// The legend stays on top of the map: the interface configuration it opens
// must stay on top too, or the legend covers the modal dialog.
TEST_F(ColorWindows, TheInterfaceConfigurationShowsAboveTheLegend) {
  TChangeColor& w = Legend("/dane/szrafury/a.tvs");
  ASSERT_TRUE(w.ConfigureInterf->Enabled());
  TScriptedResponder responder(Fail);
  platform::TFormStyle style = platform::TFormStyle::Normal;
  responder.AnswerForm(
      [&](TForm& Form) {
        style = Form.FormStyle();
        Form.Close();
      },
      "Konfiguracja interfejsów dla szrafury");
  w.ConfigureInterf->Click();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(style, platform::TFormStyle::StayOnTop);
}

// --- The interface runs --------------------------------------------------

class LegendRuns : public ColorWindows, public runfixture::TRunEnvironment {
 protected:
  void SetUp() override {
    SetUpRun();
    copy_ = scratch / "query.copy";
    Keep("FAKEINTERF_QUERY_COPY", copy_);
  }
  void TearDown() override { TearDownRun(); }

  // The legend of the sample set with Entry as its only interface, chosen,
  // and CanRunInterface down.
  TChangeColor& RunningLegend(const TFilledInterface& Entry) {
    TChangeColor& w = Legend("/dane/szrafury/a.tvs");
    set_->Interfaces = {Entry};
    w.FillInterfaceList();
    w.InterfaceList->SetItemIndex(0);
    w.CanRunInterface->Click();
    EXPECT_TRUE(w.CanRunInterface->Down());
    return w;
  }
  static TFilledInterface Entry(std::uint8_t Origin, const std::string& DataDirectory) {
    TFilledInterface e;
    e.OriginKind = Origin;
    e.Name = "Test";
    e.Program = HELPER_FAKEINTERF;
    e.ReturnsInfo = 0;
    e.DataDirectory = DataDirectory;
    e.Identifier = "BAZA1";
    return e;
  }
  // Picks the square at easting Y; the hint.
  static std::string Pick(TChangeColor& W, double Y) {
    TWskPunktKrzyz tool(0, nullptr);
    tool.X = 5;
    tool.Y = Y;
    W.PointPicked(&tool);
    return tool.Hint();
  }
  // The query the program read, line by line (empty when it never ran).
  std::vector<std::string> QueryRead() {
    runfixture::PumpUntil([&] { return host.List.Count() > 0 && host.List.Record(0).Process->Ended(); });
    return CrLfLines(runfixture::FileText(copy_));
  }

  std::string copy_;
};

// A parcel pick with a parcel entry writes the answered query: header
// "1 0 50 1", the answer file, the data directory ("xxx" when empty), "**"
// and the number; the program starts with the entry's identifier.
TEST_F(LegendRuns, AParcelPickAsksTheParcelInterface) {
  TChangeColor& w = RunningLegend(Entry(1, ""));
  EXPECT_EQ(Pick(w, 5), "Działka: 12/3");
  const std::vector<std::string> lines = QueryRead();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "1 0 50 1");
  EXPECT_TRUE(lines[1].find("tv_a") != std::string::npos && lines[1].ends_with(".n")) << lines[1];
  EXPECT_EQ(lines[2], "xxx");
  EXPECT_EQ(lines[3], "**");
  EXPECT_EQ(lines[4], "12/3");
  ASSERT_EQ(host.List.Count(), 1u);
  EXPECT_EQ(host.List.Record(0).Arguments, "BAZA1");
}

// An object entry that returns no information is told the object in the
// eight-line ".ip" query, without an answer file.
TEST_F(LegendRuns, AnObjectPickTellsTheObjectInterface) {
  TChangeColor& w = RunningLegend(Entry(0, "/dane/interf\\"));
  EXPECT_EQ(Pick(w, 25), "Obiekt: BUD   nr: 1234");
  const std::vector<std::string> lines = QueryRead();
  const std::vector<std::string> expected{"0 3 0", "nul", "/dane/interf\\", "**", " 2 BUD", " 5 1234", "99 0", "**"};
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(LogLines()[0].find(".ip ") != std::string::npos) << LogLines()[0];
}

// An object entry that returns information is asked: the answered query
// with header "4 0 50 1" and the code and identifier; the answer is shown
// in a window of the legend.
TEST_F(LegendRuns, AnObjectEntryThatAnswersIsAsked) {
  TFilledInterface entry = Entry(0, "/dane/interf\\");
  entry.ReturnsInfo = 1;
  TChangeColor& w = RunningLegend(entry);
  Pick(w, 25);
  const std::vector<std::string> lines = QueryRead();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "4 0 50 1");
  EXPECT_EQ(lines[2], "/dane/interf\\");
  EXPECT_EQ(lines[4], "BUD 1234");
  const auto answerShown = [&] {
    for (int i = 0; i < w.ComponentCount(); ++i)
      if (dynamic_cast<TInterfaceWnd*>(w.Components(i)) != nullptr) return true;
    return false;
  };
  EXPECT_TRUE(runfixture::PumpUntil(answerShown));
}

// Nothing runs for an object without identifier (it says so), for a kind
// the entry does not serve, or with CanRunInterface released.
TEST_F(LegendRuns, NothingRunsWhenThePickDoesNotFitTheEntry) {
  TChangeColor& w = RunningLegend(Entry(0, ""));
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  Pick(w, 65);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Obiekt nie posiada identyfikatora");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  Pick(w, 5);  // a parcel, an object entry
  w.CanRunInterface->Click();
  EXPECT_FALSE(w.CanRunInterface->Down());
  Pick(w, 25);
  runfixture::PumpFor(50);
  EXPECT_EQ(host.List.Count(), 0u);
  EXPECT_FALSE(runfixture::Exists(copy_));
}

// A query that cannot be made says so under "Błąd" and runs nothing.
TEST_F(LegendRuns, AQueryThatCannotBeMadeSaysSo) {
  // No private runtime folder, and the temporary folder lies under a file:
  // nothing can be made there.
  Keep("XDG_RUNTIME_DIR", "");
  Keep("TMPDIR", scratch.Put("plik", "") + "/tmp");
  const struct {
    std::uint8_t Origin;
    double Y;
    const char* Text;
  } cases[] = {
      {1, 5, "Nie można utworzyć pliku - zapytania lub odpowiedzi"},
      {0, 25, "Nie można utworzyć pliku zapytania"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TChangeColor& w = RunningLegend(Entry(c.Origin, ""));
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    Pick(w, c.Y);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, c.Text);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    w.Close();
  }
  runfixture::PumpFor(50);
  EXPECT_EQ(host.List.Count(), 0u);
}

}  // namespace colorwindows_test

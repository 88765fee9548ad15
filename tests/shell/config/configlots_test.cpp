/*
 * Sends a settings record through the eight pages of parcels and points and checks each field that
 * returns. DistinctConfig supplies the values, LoadAll puts them into the controls, and SaveAll
 * collects them into another record. Further tests cover the justification picker, the way colours
 * reach the settings file, substitutes for unknown line styles, half-typed numbers, and keyboard
 * order. Line styles come from the program's library, which the pages and the expectations share.
 */
#include "shell/config/configlots.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/config_pages.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "platform/files/inifile.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "shell/config/configdialog.h"

// The pages of parcels and points: every control moves its own field of the
// settings record there and back, the justification permission drives the
// picker, and the colours of contour and extra-base points reach the keys
// the settings file keeps them under.

namespace {

using namespace platform;

// Three different styles of the program's line-style library.
std::vector<TLineRef> ThreeLines() {
  // Numbers may have gaps, so the scan goes from 1 to 999, skips those without a style and stops
  // at the third hit. A library with fewer styles yields a shorter list, which the caller has to
  // check.
  const TConfigLibraries& libraries = ProgramLibraries();
  std::vector<TLineRef> lines;
  for (std::uint16_t number = 1; number < 1000 && lines.size() < 3; ++number) {
    const TLine* line = libraries.LineByNumber(number);
    if (line != nullptr) lines.push_back(TLineRef{line, libraries.LineName(*line)});
  }
  return lines;
}

// A record whose every field these pages show differs from every other one
// of its kind and from the default.
TConfig DistinctConfig() {
  TConfig c;
  // Each of the 21 fields gets the previous colour plus 0x010203: 0x102030, then 0x112233, up to
  // 0x24486C for the last. No byte overflows into its neighbour, and every byte changes at each
  // step, so two fields bound to the wrong panels cannot agree. A new colour field of these pages
  // belongs in this list.
  std::uint32_t colour = 0x102030;
  for (std::uint32_t TConfig::*field :
       {&TConfig::ConnectionColour, &TConfig::ParcelNumberColour, &TConfig::AdjacencyOutlineColour,
        &TConfig::PointColour, &TConfig::PointNumberColour, &TConfig::EditedConnectionColour,
        &TConfig::BoundaryConnectionColour, &TConfig::EditedPointColour, &TConfig::LonePointColour,
        &TConfig::EditedParcelNumberColour, &TConfig::EditedPointNumberColour, &TConfig::NewParcelNumberColour,
        &TConfig::NewConnectionColour, &TConfig::ContourConnectionColour, &TConfig::ContourNumberColour,
        &TConfig::ContourPointColour, &TConfig::ContourPointNumberColour, &TConfig::ExtraConnectionColour,
        &TConfig::ExtraParcelNumberColour, &TConfig::ExtraPointColour, &TConfig::ExtraPointNumberColour}) {
    c.*field = colour;
    colour += 0x010203;
  }
  c.AllowJustificationChange = true;
  c.DefaultJustification = 3;
  // The double values have six decimals and the float values below have three at most. The latter
  // are multiples of 1/8, exact in binary, so a trip through a text control gives back the same
  // number.
  c.LineScale = 1.234567;
  c.ItalicNumbers = true;
  c.ParcelNumberHeight = 3.141593;
  c.PointNumberHeight = 2.718282;
  c.ParcelNumberCondition = 0.125f;
  c.ConnectionCondition = 0.25f;
  c.PointNumberCondition = 0.375f;
  c.PointCondition = 0.5f;
  c.ContourNumberCondition = 0.625f;
  c.ContourConnectionCondition = 0.75f;
  c.ContourPointNumberCondition = 0.875f;
  c.ContourPointCondition = 1.125f;
  c.HatchChosenOnly = false;
  c.PointSize = 7;
  c.EditedPointSize = 9;
  // Within a row the four numbers are not in rising order, and each row has its own whole part.
  // Exchanged columns and exchanged rows are therefore both visible.
  c.StabilisedRadii = {1.5f, 1.25f, 1.125f, 1.75f};
  c.ParcelNumberFactors = {2.5f, 2.25f, 2.125f, 2.75f};
  c.PointNumberFactors = {3.5f, 3.25f, 3.125f, 3.75f};
  c.ContourNumberFactors = {4.5f, 4.25f, 4.125f, 4.75f};
  c.ContourPointNumberFactors = {5.5f, 5.25f, 5.125f, 5.75f};
  c.ControlRadius1 = 4.111111;
  c.ControlRadius2 = 3.222222;
  c.ControlRadius3 = 2.333333;
  c.ControlRadiusSurvey = 1.444444;
  c.UnderlineControlNames = false;
  c.ControlSymbolHeight = 1.555555;
  std::vector<TLineRef> lines = ThreeLines();
  // ASSERT cannot be used in a function that returns a value, so the shortage is reported by
  // EXPECT and the size is tested again before indexing.
  EXPECT_EQ(lines.size(), 3u) << "the program's line-style library has fewer than three styles";
  if (lines.size() == 3) {
    c.ParcelLine = lines[0];
    c.ContourLine = lines[1];
    c.ExtraParcelLine = lines[2];
  }
  return c;
}

// The kit and form come from the ConfigPageHost base and exist before pages is constructed. Each
// page has its own pair of load and save calls, and a page added to one list here has to be added
// to the other.
class ConfigLotsTest : public ::testing::Test, public ConfigPageHost {
 protected:
  void LoadAll(const TConfig& c) {
    pages.LoadLotsGeneral(c);
    pages.LoadLotsEdit(c);
    pages.LoadLotsLot(c);
    pages.LoadLotsPoint(c);
    pages.LoadLotsOsnowa(c);
    pages.LoadLotsLandL(c);
    pages.LoadLotsLandP(c);
    pages.LoadLotsExtra(c);
  }
  void SaveAll(TConfig& c) {
    pages.SaveLotsGeneral(c);
    pages.SaveLotsEdit(c);
    pages.SaveLotsLot(c);
    pages.SaveLotsPoint(c);
    pages.SaveLotsOsnowa(c);
    pages.SaveLotsLandL(c);
    pages.SaveLotsLandP(c);
    pages.SaveLotsExtra(c);
  }

  TConfigLotsPages pages{kit, *form};
};

// Relies on the local names saved, loaded and defaults, so a test that uses it has to declare all
// three. It is undefined again after the one test that does.
#define EXPECT_FIELD(field) EXPECT_CONFIG_FIELD(saved, loaded, defaults, field)

// The target record is fresh, so a field that no saver writes keeps its default. Since
// DistinctConfig moves the fields away from their defaults, such a gap shows as a difference.
TEST_F(ConfigLotsTest, EveryPageGivesBackTheFieldsItWasLoadedWith) {
  const TConfig loaded = DistinctConfig();
  const TConfig defaults;
  LoadAll(loaded);
  TConfig saved;
  SaveAll(saved);

  // "Ustawienia ogólne"
  EXPECT_FIELD(AllowJustificationChange);
  EXPECT_FIELD(DefaultJustification);
  EXPECT_FIELD(LineScale);
  EXPECT_FIELD(ItalicNumbers);
  // "Działki"
  EXPECT_FIELD(ConnectionColour);
  EXPECT_FIELD(ParcelNumberColour);
  EXPECT_FIELD(AdjacencyOutlineColour);
  EXPECT_FIELD(ParcelNumberHeight);
  EXPECT_FIELD(ParcelNumberCondition);
  EXPECT_FIELD(ConnectionCondition);
  EXPECT_FIELD(HatchChosenOnly);
  EXPECT_FIELD(ParcelNumberFactors);
  // "Punkty"
  EXPECT_FIELD(PointColour);
  EXPECT_FIELD(PointNumberColour);
  EXPECT_FIELD(PointNumberHeight);
  EXPECT_FIELD(PointSize);
  EXPECT_FIELD(StabilisedRadii);
  EXPECT_FIELD(PointNumberCondition);
  EXPECT_FIELD(PointCondition);
  EXPECT_FIELD(PointNumberFactors);
  // "Osnowa"
  EXPECT_FIELD(ControlRadius1);
  EXPECT_FIELD(ControlRadius2);
  EXPECT_FIELD(ControlRadius3);
  EXPECT_FIELD(ControlRadiusSurvey);
  EXPECT_FIELD(UnderlineControlNames);
  EXPECT_FIELD(ControlSymbolHeight);
  // "Edycja"
  EXPECT_FIELD(EditedConnectionColour);
  EXPECT_FIELD(BoundaryConnectionColour);
  EXPECT_FIELD(EditedPointColour);
  EXPECT_FIELD(LonePointColour);
  EXPECT_FIELD(EditedParcelNumberColour);
  EXPECT_FIELD(EditedPointNumberColour);
  EXPECT_FIELD(NewParcelNumberColour);
  EXPECT_FIELD(NewConnectionColour);
  EXPECT_FIELD(EditedPointSize);
  // "Kontury - połączenia, numery"
  EXPECT_FIELD(ContourConnectionColour);
  EXPECT_FIELD(ContourNumberColour);
  EXPECT_FIELD(ContourNumberCondition);
  EXPECT_FIELD(ContourConnectionCondition);
  EXPECT_FIELD(ContourNumberFactors);
  // "Kontury - punkty"
  EXPECT_FIELD(ContourPointColour);
  EXPECT_FIELD(ContourPointNumberColour);
  EXPECT_FIELD(ContourPointNumberCondition);
  EXPECT_FIELD(ContourPointCondition);
  EXPECT_FIELD(ContourPointNumberFactors);
  // "Dodatkowe bazy działek"
  EXPECT_FIELD(ExtraConnectionColour);
  EXPECT_FIELD(ExtraParcelNumberColour);
  EXPECT_FIELD(ExtraPointColour);
  EXPECT_FIELD(ExtraPointNumberColour);
  // The three line styles.
  for (auto [name, field] : {std::pair{"ParcelLine", &TConfig::ParcelLine},
                             std::pair{"ContourLine", &TConfig::ContourLine},
                             std::pair{"ExtraParcelLine", &TConfig::ExtraParcelLine}}) {
    // Pointer and name are compared separately: a saver could keep the text yet resolve it to
    // another style, or the other way round.
    EXPECT_EQ((saved.*field).Line, (loaded.*field).Line) << name;
    EXPECT_EQ((saved.*field).Name, (loaded.*field).Name) << name;
  }
  // The controls show what they hold.
  EXPECT_EQ(pages.LotsLotFontH->Text(), "3.141593");
  EXPECT_EQ(pages.LotsPointShow->Text(), "0.500");
  EXPECT_EQ(pages.LotsLotLine.Preview->Nazwa(), loaded.ParcelLine.Name);
}

#undef EXPECT_FIELD

// Pins how a stored code is taken over. Codes 1, 3 and 9 are shown as they are, while 0, 10 and -1
// turn into 7, the value that is then saved as well. The permission only decides whether the
// picker is enabled: with it off, a stored 1 still shows as 1.
TEST_F(ConfigLotsTest, StoredJustificationShowsInThePickerOnlyAsAValidCodeAndOnlyWithPermission) {
  struct Case {
    bool Permission;
    int Stored;
    int Shown;  // and saved
  };
  for (const Case& k : {Case{true, 3, 3}, Case{true, 9, 9}, Case{false, 1, 1}, Case{true, 0, 7},
                        Case{false, 10, 7}, Case{true, -1, 7}}) {
    SCOPED_TRACE(testing::Message() << "permission " << k.Permission << ", code " << k.Stored);
    // Each case gets its own form, kit and pages, so no picker state carries over from the case
    // before. The form is declared first and therefore outlives the objects that refer to it.
    auto f = MakeForm<TConfigDialogI>();
    auto* a = f->Create<TPanel>(f.get(), "MainPanel");
    TConfigPageKit k2(*f, *a);
    TConfigLotsPages p(k2, *f);
    TConfig c;
    c.AllowJustificationChange = k.Permission;
    // The field is an std::int8_t, while the table uses int so that its numbers print as numbers;
    // every code listed fits the narrower type.
    c.DefaultJustification = static_cast<std::int8_t>(k.Stored);
    p.LoadLotsGeneral(c);
    EXPECT_EQ(p.LotsGeneralAlign->Justyfikacja(), k.Shown);
    EXPECT_EQ(p.LotsGeneralAlign->Enabled(), k.Permission);
    TConfig saved;
    p.SaveLotsGeneral(saved);
    EXPECT_EQ(saved.DefaultJustification, k.Shown);
    EXPECT_EQ(saved.AllowJustificationChange, k.Permission);
  }
}

// Loading without permission leaves a valid code alone, but unticking the box by hand discards it.
// The code 2 becomes 7 and is not remembered, so ticking again enables the picker with 7, and 7 is
// what gets saved.
TEST_F(ConfigLotsTest, UntickingThePermissionResetsThePickerToSevenForGood) {
  TConfig c;
  c.AllowJustificationChange = true;
  c.DefaultJustification = 2;
  pages.LoadLotsGeneral(c);
  ASSERT_TRUE(pages.LotsGeneralAlign->Enabled());
  ASSERT_EQ(pages.LotsGeneralAlign->Justyfikacja(), 2);

  pages.LotsGeneralAlignPerm->Click();  // untick
  EXPECT_FALSE(pages.LotsGeneralAlign->Enabled());
  EXPECT_EQ(pages.LotsGeneralAlign->Justyfikacja(), 7);
  pages.LotsGeneralAlignPerm->Click();  // tick again: the old code stays lost
  EXPECT_TRUE(pages.LotsGeneralAlign->Enabled());
  EXPECT_EQ(pages.LotsGeneralAlign->Justyfikacja(), 7);

  TConfig saved;
  pages.SaveLotsGeneral(saved);
  EXPECT_TRUE(saved.AllowJustificationChange);
  EXPECT_EQ(saved.DefaultJustification, 7);
}

// Follows four chosen colours from the panels into the record and on into the settings file. The
// keys cross over: the contour point colour 0x0000AA is expected under the key that speaks of
// point numbers, and the number colour 0x00BB00 under the one that speaks of points. The extra
// bases do the same with 0xCC0000 and 0x00DDDD. Straightening the keys in one place alone would
// swap the colours of existing files.
TEST_F(ConfigLotsTest, ContourAndExtraPointColoursReachTheKeysNamingPointNumbers) {
  TConfig c;
  LoadAll(c);
  TScriptedResponder responder(Fail);
  // A cancelled dialog leaves the colour as it was.
  const std::uint32_t before = TConfigPageKit::ColorOf(*pages.LotsLandPPoint);
  responder.AnswerDialog([](TCommonDialog&) { return false; });
  pages.LotsLandPPoint->SendKey(VK_SPACE);
  EXPECT_EQ(TConfigPageKit::ColorOf(*pages.LotsLandPPoint), before);

  // The four colours differ from one another, so every key read below points to exactly one panel.
  const std::pair<TPanel*, std::uint32_t> choices[] = {{pages.LotsLandPPoint, 0x0000AA},
                                                       {pages.LotsLandPNumber, 0x00BB00},
                                                       {pages.LotsExtraPoint, 0xCC0000},
                                                       {pages.LotsExtraPNumber, 0x00DDDD}};
  for (const auto& [panel, colour] : choices) {
    // A structured binding cannot be captured directly in C++17, hence the copy made in the
    // capture. The callback runs inside the click that follows.
    responder.AnswerDialog([colour = colour](TCommonDialog& dialog) {
      dynamic_cast<TColorDialog&>(dialog).SetColor(colour);
      return true;
    });
    panel->Click();
  }
  TMainSettings s;
  SaveAll(s.Config);
  EXPECT_EQ(s.Config.ContourPointColour, 0x0000AAu);
  EXPECT_EQ(s.Config.ExtraPointColour, 0xCC0000u);

  ScratchFolder folder;
  const std::string path = folder / "tolvika.ini";
  {
    // The writing object lives in its own block and is gone before the file is opened again, so
    // the reads below come from the file and not from values still held in memory.
    TIniFile ini(path);
    EXPECT_TRUE(WriteMainSettings(ini, s, true));
    ini.UpdateFile();
  }
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Działki", "Kolor numerów punktów dla konturów klasyfikacyjnych", ""),
            ColourToText(0x0000AA));
  EXPECT_EQ(ini.ReadString("Działki", "Kolor punktów dla konturów klasyfikacyjnych", ""), ColourToText(0x00BB00));
  EXPECT_EQ(ini.ReadString("Działki", "Kolor numerów punktów dla działek z dodatkowych baz", ""),
            ColourToText(0xCC0000));
  EXPECT_EQ(ini.ReadString("Działki", "Kolor punktów dla działek z dodatkowych baz", ""), ColourToText(0x00DDDD));
}

// The unknown text is put into all three choosers after a normal load. The record must then hold a
// usable style, "GDE" or else number 1, with the pointer and the name both taken from that
// substitute.
TEST_F(ConfigLotsTest, AStyleNameTheLibraryDoesNotHaveIsSavedAsGdeOrStyleOne) {
  const TConfig loaded = DistinctConfig();
  LoadAll(loaded);
  const TConfigLibraries& libraries = ProgramLibraries();
  const TLine* fallback = libraries.LineByName("GDE");
  if (fallback == nullptr) fallback = libraries.LineByNumber(1);
  ASSERT_NE(fallback, nullptr);
  for (TComboBox* list : {pages.LotsLotLine.List, pages.LotsLandLLine.List, pages.LotsExtraLine.List})
    list->SetText("nie ma takiej linii");
  TConfig saved;
  SaveAll(saved);
  for (const TLineRef* line : {&saved.ParcelLine, &saved.ContourLine, &saved.ExtraParcelLine}) {
    EXPECT_EQ(line->Line, fallback);
    EXPECT_EQ(line->Name, libraries.LineName(*fallback));
  }
}

// A lone "-" or "." is what a field holds while the user is still typing. Saving at that moment
// has to read it as zero, for a float, a double and an integer field alike, and must not throw.
TEST_F(ConfigLotsTest, ANumberBeingBegunIsSavedAsItsCompletionNotAnError) {
  TConfig c;
  LoadAll(c);
  pages.LotsLotShow->SetText("-");
  pages.LotsOsnowaI->SetText(".");
  pages.LotsPointSize->SetText("-");
  TConfig saved;
  EXPECT_NO_THROW(SaveAll(saved));
  EXPECT_EQ(saved.ParcelNumberCondition, 0.0f);
  EXPECT_EQ(saved.ControlRadius1, 0.0);
  EXPECT_EQ(saved.PointSize, 0);
}

// Order lists the component names as the Tab key should reach them. The form gets a fixed size and
// is shown first, because focus is moved through real controls here.
TEST_F(ConfigLotsTest, TabWalksEachPageTopToBottomLeftToRight) {
  LoadAll(DistinctConfig());
  form->SetBounds(0, 0, 420, 380);
  area->SetBounds(0, 0, 401, 346);
  form->Show();
  struct Case {
    TPanel* Page;
    std::vector<std::string> Order;
  };
  const std::vector<Case> cases = {
      {pages.LotsGeneral, {"LotsGeneralAlignPerm", "LotsGeneralAlign", "LotsGeneralRatio", "LotsGeneralItalic"}},
      {pages.LotsLot,
       {"LotsLotConnection", "LotsLotNumber", "LotsLotAnalyse", "LotsLotFontH", "LotsLotShow",
        "LotsLotConnectionShow", "LotsLotFill", "LotsLotLineList", "LotsLotRatio500", "LotsLotRatio1000",
        "LotsLotRatio2000", "LotsLotRatio5000"}},
      {pages.LotsPoint,
       {"LotsPointPoint", "LotsPointNumber", "LotsPointFont", "LotsPointSize", "LotsPointRadius500",
        "LotsPointRadius1000", "LotsPointRadius2000", "LotsPointRadius5000", "LotsPointShowNumber",
        "LotsPointShow", "LotsPointRatio500", "LotsPointRatio1000", "LotsPointRatio2000", "LotsPointRatio5000"}},
      {pages.LotsEdit,
       {"LotsEditConnection", "LotsEditBorder", "LotsEditPoint", "LotsEditSinglePoint", "LotsEditLot",
        "LotsEditPointNumber", "LotsEditAddedLot", "LotsEditAddedConnection", "LotsEditPointSize"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Page->Name());
    k.Page->Show();
    // The first name is focused directly and recorded as the starting point. A page with n names
    // then needs n - 1 Tab presses, for example 11 for the twelve controls of LotsLot.
    dynamic_cast<TWinControl*>(form->FindComponent(k.Order.front()))->SetFocus();
    std::vector<std::string> visited{Focused(*form)};
    for (std::size_t i = 1; i < k.Order.size(); ++i) {
      // The key goes to whichever control is active at that moment, so one wrong step shifts the
      // names recorded after it and the whole path appears in the failure.
      form->ActiveControl()->SendKey(VK_TAB);
      visited.push_back(Focused(*form));
    }
    EXPECT_EQ(visited, k.Order);
    // The page is hidden again before the next one is shown, so that its controls do not take part
    // in the next walk.
    k.Page->Hide();
  }
}

// An empty list of clashes is required for each of the eight pages separately; the same letter on
// two different pages does not count.
TEST_F(ConfigLotsTest, TheAcceleratorsOfAPageAreDistinct) {
  for (TPanel* page : {pages.LotsGeneral, pages.LotsLot, pages.LotsPoint, pages.LotsOsnowa, pages.LotsEdit,
                       pages.LotsLandL, pages.LotsLandP, pages.LotsExtra}) {
    EXPECT_EQ(ControlAcceleratorClashes(*page), std::vector<std::string>{});
  }
}

}  // namespace

/*
 * Exercises the print pages of the configuration dialog by passing TConfig records through them
 * and driving their controls. A test loads a record into the pages, may click boxes or answer
 * dialogs through a scripted responder, then saves into a fresh record and compares. One test goes
 * further and writes the saved record to a scratch settings file to see which key each colour
 * lands under. The last two check the keyboard: the Tab order and the accelerators. Some tests
 * build a second form with its own pages, so that what they see comes from the loaded record and
 * not from controls used earlier.
 */
#include "shell/config/configprint.h"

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

// The print pages: every control moves its own field there and back, the
// "Automat." boxes grey their thickness edits without losing the values, the
// output file comes from the save dialog and the font keeps bold, italic and
// the character set.

namespace {

using namespace platform;

// A record whose every field these pages show differs from every other one
// of its kind and from the default. Thicknesses have two decimals.
TConfig DistinctPrintConfig() {
  // The fields are set through member pointers, so a new print field takes part only once it is
  // added to the matching list here and to the checks of the round-trip test.
  TConfig c;
  // Sixteen colours in equal steps: 0x0A0B0C, 0x0D0D0D and so on up to 0x37291B. No byte carries
  // into the next, so a value that turns up in the wrong field can be traced back to its place in
  // the list.
  std::uint32_t colour = 0x0A0B0C;
  for (std::uint32_t TConfig::*field :
       {&TConfig::PrintConnectionColour, &TConfig::PrintParcelNumberColour, &TConfig::PrintPointColour,
        &TConfig::PrintPointNumberColour, &TConfig::PrintContourConnectionColour,
        &TConfig::PrintContourNumberColour, &TConfig::PrintContourPointColour,
        &TConfig::PrintContourPointNumberColour, &TConfig::PrintExtraConnectionColour,
        &TConfig::PrintExtraParcelNumberColour, &TConfig::PrintExtraPointColour,
        &TConfig::PrintExtraPointNumberColour, &TConfig::PrintGridPrimaryColour,
        &TConfig::PrintGridSecondaryColour, &TConfig::PrintGridCrossColour, &TConfig::PrintGridCodeColour}) {
    c.*field = colour;
    colour += 0x030201;
  }
  // Widths run from 0.25 to 4.00 in quarters. Quarters are exact in a float and need no more than
  // two decimals as text, so passing through an edit loses nothing and the values can be compared
  // for equality.
  float width = 0.25f;
  for (float TConfig::*field :
       {&TConfig::PrintConnectionWidth, &TConfig::PrintParcelNumberWidth, &TConfig::PrintPointWidth,
        &TConfig::PrintPointNumberWidth, &TConfig::PrintContourConnectionWidth, &TConfig::PrintContourNumberWidth,
        &TConfig::PrintContourPointWidth, &TConfig::PrintContourPointNumberWidth,
        &TConfig::PrintExtraConnectionWidth, &TConfig::PrintExtraParcelNumberWidth, &TConfig::PrintExtraPointWidth,
        &TConfig::PrintExtraPointNumberWidth, &TConfig::PrintGridPrimaryWidth, &TConfig::PrintGridSecondaryWidth,
        &TConfig::PrintGridCrossWidth, &TConfig::PrintGridCodeWidth}) {
    c.*field = width;
    width += 0.25f;
  }
  // Flags cannot differ from one another, so this record does not show two boxes exchanged on one
  // side only. The test of the automatic boxes covers that for its six flags by ticking one at a
  // time.
  for (bool TConfig::*field :
       {&TConfig::AutoParcelNumberWidth, &TConfig::AutoPointNumberWidth, &TConfig::AutoContourNumberWidth,
        &TConfig::AutoContourPointNumberWidth, &TConfig::AutoExtraParcelNumberWidth,
        &TConfig::AutoExtraPointNumberWidth, &TConfig::SnapToBoundaryPoints, &TConfig::PrintToFile})
    c.*field = true;
  c.NumberPages = false;
  // Four different radii, so a changed order shows. Eighths are exact in a float too, but 0.125
  // needs three decimals where the thicknesses need two.
  c.MaskRadii = {0.125f, 0.25f, 0.375f, 0.625f};
  c.PrintFileName = "/tmp/wydruk.txt";
  c.PageNumberText = "Str.";
  c.LeftMargin = 12;
  // The style flags are 1 because saving reduces them to one or zero; any other non-zero number
  // would not come back equal.
  c.Font = TFontSpec{"DejaVu Sans Mono", 11, 204, 1, 1};
  return c;
}

// Nothing is loaded in a SetUp: a test calls LoadAll, or the load of a single page, before it
// looks at the controls.
class ConfigPrintTest : public ::testing::Test, public ConfigPageHost {
 protected:
  void LoadAll(const TConfig& c) {
    pages.LoadLotsPrintLot(c);
    pages.LoadLotsPrintLand(c);
    pages.LoadLotsPrintExtra(c);
    pages.LoadPrintGeneral(c);
    pages.LoadGridPrn(c);
  }
  // Fills the caller's record page by page, matching LoadAll. A page added to one of the two
  // belongs in the other as well.
  void SaveAll(TConfig& c) {
    pages.SaveLotsPrintLot(c);
    pages.SaveLotsPrintLand(c);
    pages.SaveLotsPrintExtra(c);
    pages.SavePrintGeneral(c);
    pages.SaveGridPrn(c);
  }

  // Built from the host's kit and form. ConfigPageHost is a base class, so both exist before this
  // member is constructed and outlive it.
  TConfigPrintPages pages{kit, *form};
};

// Expects locals named saved, loaded and defaults in the test that uses it, hence the #undef right
// after that test.
#define EXPECT_FIELD(field) EXPECT_CONFIG_FIELD(saved, loaded, defaults, field)

TEST_F(ConfigPrintTest, EveryPageGivesBackTheFieldsItWasLoadedWith) {
  const TConfig loaded = DistinctPrintConfig();
  const TConfig defaults;
  LoadAll(loaded);
  // Starts out as the defaults, so a field that no page saves keeps its default and differs from
  // the loaded value.
  TConfig saved;
  SaveAll(saved);

  // "Wydruki - działki"
  EXPECT_FIELD(PrintConnectionColour);
  EXPECT_FIELD(PrintParcelNumberColour);
  EXPECT_FIELD(PrintPointColour);
  EXPECT_FIELD(PrintPointNumberColour);
  EXPECT_FIELD(PrintConnectionWidth);
  EXPECT_FIELD(PrintParcelNumberWidth);
  EXPECT_FIELD(AutoParcelNumberWidth);
  EXPECT_FIELD(PrintPointWidth);
  EXPECT_FIELD(PrintPointNumberWidth);
  EXPECT_FIELD(AutoPointNumberWidth);
  EXPECT_FIELD(SnapToBoundaryPoints);
  EXPECT_FIELD(MaskRadii);
  // "Wydruki - kontury"
  EXPECT_FIELD(PrintContourConnectionColour);
  EXPECT_FIELD(PrintContourNumberColour);
  EXPECT_FIELD(PrintContourPointColour);
  EXPECT_FIELD(PrintContourPointNumberColour);
  EXPECT_FIELD(PrintContourConnectionWidth);
  EXPECT_FIELD(PrintContourNumberWidth);
  EXPECT_FIELD(AutoContourNumberWidth);
  EXPECT_FIELD(PrintContourPointWidth);
  EXPECT_FIELD(PrintContourPointNumberWidth);
  EXPECT_FIELD(AutoContourPointNumberWidth);
  // "Wydruki - dodatkowe działki"
  EXPECT_FIELD(PrintExtraConnectionColour);
  EXPECT_FIELD(PrintExtraParcelNumberColour);
  EXPECT_FIELD(PrintExtraPointColour);
  EXPECT_FIELD(PrintExtraPointNumberColour);
  EXPECT_FIELD(PrintExtraConnectionWidth);
  EXPECT_FIELD(PrintExtraParcelNumberWidth);
  EXPECT_FIELD(AutoExtraParcelNumberWidth);
  EXPECT_FIELD(PrintExtraPointWidth);
  EXPECT_FIELD(PrintExtraPointNumberWidth);
  EXPECT_FIELD(AutoExtraPointNumberWidth);
  // "Podział sekcyjny - wydruki"
  EXPECT_FIELD(PrintGridPrimaryColour);
  EXPECT_FIELD(PrintGridSecondaryColour);
  EXPECT_FIELD(PrintGridCrossColour);
  EXPECT_FIELD(PrintGridCodeColour);
  EXPECT_FIELD(PrintGridPrimaryWidth);
  EXPECT_FIELD(PrintGridSecondaryWidth);
  EXPECT_FIELD(PrintGridCrossWidth);
  EXPECT_FIELD(PrintGridCodeWidth);
  // "Wydruki tekstowe"
  EXPECT_FIELD(PrintToFile);
  EXPECT_FIELD(PrintFileName);
  EXPECT_FIELD(NumberPages);
  EXPECT_FIELD(PageNumberText);
  EXPECT_FIELD(LeftMargin);
  EXPECT_FIELD(Font);
  // The round trip alone would not notice how a number is displayed; this pins the text of the
  // first width, 0.25f.
  EXPECT_EQ(pages.LotsPrintLotConnectionThick->Text(), "0.25");
}

#undef EXPECT_FIELD

// The page controls and the settings keys pair up crosswise here: the points' colour is stored
// under the key that speaks of point numbers, and the numbers' colour under the key that speaks of
// points. Changing the pairing on only one side, writing or reading, would exchange the two
// colours for the user.
TEST_F(ConfigPrintTest, ContourAndExtraPointPrintColoursReachTheKeysNamingPointNumbers) {
  TConfig loaded;
  // Four different colours, so each of the four keys read below can match only one field.
  loaded.PrintContourPointColour = 0x0000AA;
  loaded.PrintContourPointNumberColour = 0x00BB00;
  loaded.PrintExtraPointColour = 0xCC0000;
  loaded.PrintExtraPointNumberColour = 0x00DDDD;
  LoadAll(loaded);
  // What the user sees under "Kolor punktów:" is the points' colour.
  EXPECT_EQ(TConfigPageKit::ColorOf(*pages.LotsPrintLandPointColor), 0x0000AAu);
  EXPECT_EQ(TConfigPageKit::ColorOf(*pages.LotsPrintExtraPointNumberColor), 0x00DDDDu);
  TMainSettings s;
  SaveAll(s.Config);
  ScratchFolder folder;
  const std::string path = folder / "tolvika.ini";
  {
    // The writer is updated and destroyed before the file is opened again, so the checks read what
    // reached the file.
    TIniFile ini(path);
    EXPECT_TRUE(WriteMainSettings(ini, s, true));
    ini.UpdateFile();
  }
  TIniFile ini(path);
  const char* const section = "Działki";
  EXPECT_EQ(ini.ReadString(section, "Kolor numerów punktów dla konturów klasyfikacyjnych przy wydruku", ""),
            ColourToText(0x0000AA));
  EXPECT_EQ(ini.ReadString(section, "Kolor punktów dla konturów klasyfikacyjnych przy wydruku", ""),
            ColourToText(0x00BB00));
  EXPECT_EQ(ini.ReadString(section, "Kolor numerów punktów dla działek z dodatkowych baz przy wydruku", ""),
            ColourToText(0xCC0000));
  EXPECT_EQ(ini.ReadString(section, "Kolor punktów dla działek z dodatkowych baz przy wydruku", ""),
            ColourToText(0x00DDDD));
}

TEST_F(ConfigPrintTest, EachAutomaticBoxGreysItsOwnThicknessEditAndTheValueIsStillSaved) {
  // Ties a box to the edit it greys and to the two record fields behind them, so the same steps
  // can run for all six pairs.
  struct Case {
    TCheckBox* Box;
    TFloatEdit* Edit;
    bool TConfig::*Flag;
    float TConfig::*Width;
  };
  const std::vector<Case> cases = {
      {pages.LotsPrintLotNumberAutoThick, pages.LotsPrintLotNumberThick, &TConfig::AutoParcelNumberWidth,
       &TConfig::PrintParcelNumberWidth},
      {pages.LotsPrintLotPointNumberAutoThick, pages.LotsPrintLotPointNumberThick, &TConfig::AutoPointNumberWidth,
       &TConfig::PrintPointNumberWidth},
      {pages.LotsPrintLandNumberAutoThick, pages.LotsPrintLandNumberThick, &TConfig::AutoContourNumberWidth,
       &TConfig::PrintContourNumberWidth},
      {pages.LotsPrintLandPointNumberAutoThick, pages.LotsPrintLandPointNumberThick,
       &TConfig::AutoContourPointNumberWidth, &TConfig::PrintContourPointNumberWidth},
      {pages.LotsPrintExtraNumberAutoThick, pages.LotsPrintExtraNumberThick, &TConfig::AutoExtraParcelNumberWidth,
       &TConfig::PrintExtraParcelNumberWidth},
      {pages.LotsPrintExtraPointNumberAutoThick, pages.LotsPrintExtraPointNumberThick,
       &TConfig::AutoExtraPointNumberWidth, &TConfig::PrintExtraPointNumberWidth},
  };
  std::vector<TFloatEdit*> thickEdits;
  for (const Case& k : cases) thickEdits.push_back(k.Edit);

  // Loaded ticked: only its own edit starts grey.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Box->Name());
    // A fresh form for each case, so no box ticked by an earlier case can leave an edit grey.
    auto f = MakeForm<TConfigDialogI>();
    auto* a = f->Create<TPanel>(f.get(), "MainPanel");
    TConfigPageKit k2(*f, *a);
    TConfigPrintPages p(k2, *f);
    TConfig c;
    c.*cases[i].Flag = true;
    // 1.75 is exact in a float and has two decimals, so it can be compared for equality after
    // passing through the edit.
    c.*cases[i].Width = 1.75f;
    p.LoadLotsPrintLot(c);
    p.LoadLotsPrintLand(c);
    p.LoadLotsPrintExtra(c);
    // The edit in the table belongs to the fixture's pages. Only its name is borrowed, to find the
    // control of that name on the new form.
    const std::string ticked = cases[i].Edit->Name();
    // An edit must be enabled exactly when it is not the ticked one. In the first case
    // LotsPrintLotNumberThick must be grey and the other seven enabled. The last two names have no
    // automatic box and so must stay enabled in every case.
    for (const char* name :
         {"LotsPrintLotNumberThick", "LotsPrintLotPointNumberThick", "LotsPrintLandNumberThick",
          "LotsPrintLandPointNumberThick", "LotsPrintExtraNumberThick", "LotsPrintExtraPointNumberThick",
          "LotsPrintLotConnectionThick", "LotsPrintLotPointThick"})
      EXPECT_EQ(f->FindComponent(name) != nullptr && dynamic_cast<TControl*>(f->FindComponent(name))->Enabled(),
                ticked != name)
          << name;
    TConfig saved;
    p.SaveLotsPrintLot(saved);
    p.SaveLotsPrintLand(saved);
    p.SaveLotsPrintExtra(saved);
    // The width must survive although its edit is disabled: unticking the box later has to bring
    // the old thickness back.
    EXPECT_TRUE(saved.*cases[i].Flag);
    EXPECT_EQ(saved.*cases[i].Width, 1.75f);
  }

  // The user's clicks.
  LoadAll(TConfig{});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Box->Name());
    // The default record has to leave the box unticked; otherwise the two clicks below would be
    // checked the wrong way round.
    ASSERT_TRUE(k.Edit->Enabled());
    k.Box->Click();
    EXPECT_FALSE(k.Edit->Enabled());
    k.Box->Click();
    EXPECT_TRUE(k.Edit->Enabled());
  }
}

TEST_F(ConfigPrintTest, ChangeTakesTheFileFromTheSaveDialogAndKeepsItOnCancel) {
  TConfig c;
  c.PrintFileName = "/dane/stary.txt";
  LoadAll(c);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& save = dynamic_cast<TSaveDialog&>(dialog);
    EXPECT_EQ(save.Title(), "Podaj nazwę pliku");
    EXPECT_EQ(save.FileName(), "/dane/stary.txt");
    EXPECT_NE(save.Options() & ofHideReadOnly, 0u);
    EXPECT_NE(save.Options() & ofPathMustExist, 0u);
    // A name is put into the dialog before it is cancelled, to show that the page takes it only
    // when the dialog is accepted. Returning false stands for cancelling.
    save.SetFileName("/dane/inny.txt");
    return false;
  });
  pages.ChangeFile->Click();
  EXPECT_EQ(pages.PrintGeneralFileName->Text(), "/dane/stary.txt");

  responder.AnswerDialog([](TCommonDialog& dialog) {
    dynamic_cast<TSaveDialog&>(dialog).SetFileName("/dane/nowy.txt");
    return true;
  });
  pages.ChangeFile->Click();
  // Read back through the save and not from the edit, so the accepted name is followed all the way
  // into the record.
  TConfig saved;
  pages.SavePrintGeneral(saved);
  EXPECT_EQ(saved.PrintFileName, "/dane/nowy.txt");
}

TEST_F(ConfigPrintTest, TheFontChosenComesBackBoldItalicWithItsCharacterSetAndFlagsAreOneOrZero) {
  TConfig c;
  c.Font = TFontSpec{"Courier New", 10, 238, 0, 0};
  LoadAll(c);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    // The answer changes the dialog's own font through this reference and leaves the character set
    // alone. The 238 expected after saving is therefore the one loaded with Courier New.
    TFontChoice& choice = dynamic_cast<TFontDialog&>(dialog).Font();
    choice.name = "DejaVu Serif";
    choice.size = 14;
    choice.bold = true;
    choice.italic = true;
    return true;
  });
  pages.PrintGeneralFont->Click();
  TConfig saved;
  pages.SavePrintGeneral(saved);
  EXPECT_EQ(saved.Font, (TFontSpec{"DejaVu Serif", 14, 238, 1, 1}));

  // Shown again the next time: the dialog opens bold italic.
  auto f = MakeForm<TConfigDialogI>();
  auto* a = f->Create<TPanel>(f.get(), "MainPanel");
  TConfigPageKit k2(*f, *a);
  TConfigPrintPages again(k2, *f);
  again.LoadPrintGeneral(saved);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    TFontChoice& choice = dynamic_cast<TFontDialog&>(dialog).Font();
    EXPECT_EQ(choice.name, "DejaVu Serif");
    EXPECT_TRUE(choice.bold);
    EXPECT_TRUE(choice.italic);
    EXPECT_EQ(choice.charset, 238);
    // Cancelled, since this answer only looks at what the dialog was opened with.
    return false;
  });
  again.PrintGeneralFont->Click();

  // A flag read as another number than 1 is written back as 1.
  c.Font = TFontSpec{"Arial", 9, 0, 2, 5};
  again.LoadPrintGeneral(c);
  again.SavePrintGeneral(saved);
  EXPECT_EQ(saved.Font, (TFontSpec{"Arial", 9, 0, 1, 1}));
}

TEST_F(ConfigPrintTest, TabWalksThePagesTopToBottomLeftToRight) {
  TConfig c;
  // The default record matters: a ticked automatic box would disable its thickness edit, and Tab
  // would pass over it.
  LoadAll(c);
  // The form gets its size and is shown before any control is asked to take the focus.
  form->SetBounds(0, 0, 420, 380);
  area->SetBounds(0, 0, 401, 346);
  form->Show();
  struct Case {
    TPanel* Page;
    std::vector<std::string> Order;
  };
  const std::vector<Case> cases = {
      {pages.LotsPrintLot,
       {"LotsPrintLotConnectionColor", "LotsPrintLotNumberColor", "LotsPrintLotPointColor",
        "LotsPrintLotPointNumberColor", "LotsPrintLotConnectionThick", "LotsPrintLotNumberThick",
        "LotsPrintLotNumberAutoThick", "LotsPrintLotPointThick", "LotsPrintLotPointNumberThick",
        "LotsPrintLotPointNumberAutoThick", "LotsPrintConnectionExactly", "LotsPrintShadowRadius500",
        "LotsPrintShadowRadius1000", "LotsPrintShadowRadius2000", "LotsPrintShadowRadius5000"}},
      {pages.PrintGeneral,
       {"PrintGeneralToFile", "PrintGeneralFileName", "ChangeFile", "PrintGeneralNumber", "PrintGeneralNumberText",
        "PrintGeneralMarg", "PrintGeneralFont"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Page->Name());
    k.Page->Show();
    dynamic_cast<TWinControl*>(form->FindComponent(k.Order.front()))->SetFocus();
    // Begins with the control that really has the focus, so a SetFocus that did not work shows up
    // in the comparison too.
    std::vector<std::string> visited{Focused(*form)};
    // One Tab fewer than there are names: 14 for the 15 controls of the first page, 6 for the 7 of
    // the second. Where Tab goes after the last control is not checked.
    for (std::size_t i = 1; i < k.Order.size(); ++i) {
      // The active control is asked for anew each time, because the previous Tab has moved the
      // focus.
      form->ActiveControl()->SendKey(VK_TAB);
      visited.push_back(Focused(*form));
    }
    EXPECT_EQ(visited, k.Order);
    // Hidden again so that its controls do not take part in the Tab order of the next page.
    k.Page->Hide();
  }
}

TEST_F(ConfigPrintTest, TheAcceleratorsOfAPageAreDistinct) {
  // Each page is checked by itself, so the same letter may serve on two different pages.
  for (TPanel* page : {pages.LotsPrintLot, pages.LotsPrintLand, pages.LotsPrintExtra, pages.PrintGrid,
                       pages.PrintGeneral}) {
    // Compared with an empty list, not merely tested for emptiness, so a failure prints the
    // clashes found.
    EXPECT_EQ(ControlAcceleratorClashes(*page), std::vector<std::string>{});
  }
}

}  // namespace

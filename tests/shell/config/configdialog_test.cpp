/*
 * Exercises the settings dialogs by running them with no user: a scripted responder is given its
 * answers first, then ShowDialog fills a form from the configuration groups, and the queued
 * handlers type and press buttons on it. On OK the values go back into the groups, where the tests
 * read them; on Cancel the groups must be as before. Answers have to be queued before the call
 * that opens the window, because that call does not return until the window closes. Other tests
 * make a form directly and check its conversions, key filters and file and colour pickers. The
 * digitizer tests also replace a process-wide driver lister and folder, which they must put back
 * afterwards.
 */
#include "shell/config/configdialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "drawing/canvascfg.h"
#include "foundation/errors.h"
#include "foundation/settings/printcfg.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/desktop/syscolors.h"
#include "view/fit/digitizer.h"
#include "view/tools/krzyzconf.h"
#include "view/core/viewcfg.h"
#include "common/scratch_folder.h"

namespace {

using namespace platform;

// Returns a callable that builds the form, not a form, so opening the dialog twice with it gives
// two separate windows. The second one can show only what the groups stored.
TConfigDialogClass DisplayDialog() {
  return [] { return MakeForm<TConfigDialog>(); };
}
TConfigDialogClass GlobalDialog() {
  return [] { return MakeForm<TConfigDialogI>(); };
}

// A configuration with the groups that exist so far, set to known values.
class ConfigDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The configuration takes ownership of the group and hands back a plain typed pointer to it.
    // The tests keep that pointer to see what a dialog wrote, so it must not be deleted here or
    // used after konf is gone.
    canvas = konf.GetGroup(std::make_unique<TCanvasCfg>());
    canvas->Kroj = 1;
    canvas->Skala = 1000;
    canvas->SkalaFlagi = sfTexts | sfSymbols;
    canvas->HighlightColors = {0x0000FF, 0x00FFFF, 0x800080};
    // Stored as the reciprocal of what the dialog shows: 1 / 0.1 appears as "10".
    canvas->ThickLineCondition = 0.1f;
    // Dots per millimetre, while the dialog shows dots per inch: 2.9527559055 * 25.4 rounds to 75.
    canvas->DpmX = 2.9527559055;
    canvas->DpmY = 2.9527559055;
    canvas->FastDisplay = true;
    print = konf.GetGroup(std::make_unique<TPrintConf>());
    // The order matters: the tests address these frames by index, A3 as 0 and Ramka as 1, both in
    // the list box and in Formatki.
    print->Formatki.push_back({"A3", std::make_unique<TFormatkaPath>("a3.for")});
    print->Formatki.push_back({"Ramka", std::make_unique<TFormatkaPath>("ramka.exe")});
    print->DetailPreview = true;
    library = konf.GetGroup(std::make_unique<TSymbolLineManagerCfg>());
  }

  // Copies the identifiers in stored order, so a comparison catches a changed order as well as a
  // missing or extra frame.
  std::vector<std::string> FrameIds() const {
    std::vector<std::string> ids;
    for (const TFormatkaItem& item : print->Formatki) ids.push_back(item.Id);
    return ids;
  }

  // Owns the groups the three pointers below refer to. GoogleTest makes a new fixture object for
  // each test, so no test sees another's changes.
  TKonfiguracja konf;
  TCanvasCfg* canvas = nullptr;
  TPrintConf* print = nullptr;
  TSymbolLineManagerCfg* library = nullptr;
};

TEST_F(ConfigDialogTest, DisplayDialogIsFilledFromTheGroupAndReadBackOnOk) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& d = dynamic_cast<TConfigDialog&>(form);
        EXPECT_TRUE(d.WTW->Checked());
        EXPECT_FALSE(d.WTR->Checked());
        EXPECT_EQ(d.WsSkala->Text(), "1000");
        EXPECT_TRUE(d.WsText->Checked());
        EXPECT_FALSE(d.WsLine->Checked());
        // The panels count from 1 and the colours from 0, so WyrC2 shows HighlightColors[1].
        EXPECT_EQ(d.WyrC2->Color(), 0x00FFFFu);
        EXPECT_EQ(d.WarWysw->Text(), "10");
        EXPECT_EQ(d.ScreenDPMX->Text(), "75");
        // The panel is on screen although the tabbed control is hidden, so the display dialog
        // shows this one panel without any tabs.
        EXPECT_TRUE(d.WyswietlanieP->Showing());
        EXPECT_FALSE(d.Pages->Visible());

        d.WTP->Click();
        d.WsSkala->SetText("500");
        // The box was clear, so the click adds sfLines. The text and symbol flags set earlier must
        // survive, which is why three flags are expected after OK.
        d.WsLine->Click();
        // Zero has no reciprocal. It is accepted all the same and stored as 1.0.
        d.WarWysw->SetText("0");
        d.ScreenDPMX->SetText("96");
        d.ScreenDPMY->SetText("120");
        d.BitBtn1->Click();
      },
      "Ustawienia");
  EXPECT_TRUE(konf.ShowDialog(DisplayDialog()));
  EXPECT_EQ(canvas->Kroj, 2);
  EXPECT_EQ(canvas->Skala, 500);
  EXPECT_EQ(canvas->SkalaFlagi, sfTexts | sfLines | sfSymbols);
  EXPECT_EQ(canvas->ThickLineCondition, 1.0f);
  // Each axis is converted by itself; different numbers are typed for X and Y so that a swap or a
  // shared value would show.
  EXPECT_DOUBLE_EQ(canvas->DpmX, 96 / 25.4);
  EXPECT_DOUBLE_EQ(canvas->DpmY, 120 / 25.4);

  // The stored 1.0 shows as 1 the next time.
  responder.AnswerForm([](TForm& form) {
    EXPECT_EQ(form.Get<TEdit>("WarWysw").Text(), "1");
    EXPECT_EQ(form.Get<TEdit>("ScreenDPMX").Text(), "96");
    form.Get<TBitBtn>("BitBtn2").Click();
  });
  // BitBtn2 cancels, which ShowDialog reports as false.
  EXPECT_FALSE(konf.ShowDialog(DisplayDialog()));
}

TEST(ConfigDialogValues, ShownAsReciprocalAndDotsPerInchToTwoDecimals) {
  auto d = MakeForm<TConfigDialog>();
  struct Case {
    float condition;
    const char* shown;
  };
  // Covers the special and the rounded cases: 0 has no reciprocal and shows as 1, and 1 / 3 is cut
  // to "0.33".
  for (const Case& c : {Case{0.1f, "10"}, Case{0.0f, "1"}, Case{1.0f, "1"}, Case{3.0f, "0.33"},
                        Case{0.4f, "2.5"}}) {
    d->SetSingleValue(c.condition);
    EXPECT_EQ(d->WarWysw->Text(), c.shown) << c.condition;
    // The value must come back exactly, which the text alone cannot give: "0.33" would return
    // about 3.03 instead of 3, and the "1" shown for 0 would return 1. An unedited field therefore
    // has to yield the value it was set from.
    EXPECT_EQ(d->SingleValue(), c.condition);
  }
  // A tiny stored value is shown, not refused by the rounding.
  EXPECT_NO_THROW(d->SetSingleValue(1e-30f));
  EXPECT_FALSE(d->WarWysw->Text().empty());
  d->SetRealPair(TRealPoint{2.9527559055, 96 / 25.4});
  EXPECT_EQ(d->ScreenDPMX->Text(), "75");
  EXPECT_EQ(d->ScreenDPMY->Text(), "96");
}

TEST_F(ConfigDialogTest, OkWithABadNumberNamesTheFieldAndStaysOpen) {
  TScriptedResponder responder(Fail);
  // Set by the first handler and used by the later ones. It points at a form that exists only
  // while the dialog runs, so it must not be used after ShowDialog returns.
  TConfigDialog* shown = nullptr;
  responder.AnswerForm([&](TForm& form) {
    shown = &dynamic_cast<TConfigDialog&>(form);
    // A decimal comma is not accepted as part of a number, so this press is refused.
    shown->WarWysw->SetText("1,5");
    shown->BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  // The refused press left the window open, so the same form asks for its next handler once the
  // message box has been answered.
  responder.AnswerForm([&](TForm& form) {
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ActiveControl(), shown->WarWysw);
    // The group does not change before the dialog is confirmed.
    EXPECT_FLOAT_EQ(canvas->ThickLineCondition, 0.1f);
    shown->WarWysw->SetText("2");
    // The first field is now valid, so this press gets past it and is stopped by the empty
    // resolution.
    shown->ScreenDPMY->SetText("");
    shown->BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm&) {
    EXPECT_EQ(shown->ActiveControl(), shown->ScreenDPMY);
    shown->ScreenDPMY->SetText("75");
    shown->BitBtn1->Click();
  });
  EXPECT_TRUE(konf.ShowDialog(DisplayDialog()));
  // The reciprocal of the "2" typed in the second round.
  EXPECT_FLOAT_EQ(canvas->ThickLineCondition, 0.5f);
  // The form is recorded once however many handlers it used, so entry 0 is the window and entries
  // 1 and 2 are the two message boxes.
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[1].text, "Warunek wyświetlania grubych linii nie jest liczbą rzeczywistą");
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK);
  EXPECT_EQ(responder.Shown()[2].text, "Rozdzielczość ekranu nie jest liczbą rzeczywistą");
}

// One press, one box: the display check refuses the first wrong field and
// the global panels' checks wait for the next press, which finds the one
// after it; the focus is always on the field named.
TEST_F(ConfigDialogTest, GlobalDialogShowsOneFailurePerPressAndStaysOpen) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    d.WarWysw->SetText("x");
    // Wrong from the start, but not reported on the first press, since the display field above
    // fails before it is reached.
    d.AutoSaveInterval->SetText("");
    d.BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    // mrNone is what keeps the window open; a refused press must leave it so.
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(d.ActiveControl(), d.WarWysw);
    d.WarWysw->SetText("4");
    d.BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(d.ActiveControl(), d.AutoSaveInterval);
    d.AutoSaveInterval->SetText("15");
    d.CelownikWE->SetText("20");
    d.CelownikHE->SetText("30");
    d.XRealCelownikE->SetText("0.25");
    d.BitBtn1->Click();
    // A press that passes sets the result at once, while the handler is still running, so the
    // form's own getters can be checked before it closes.
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(d.AutoSave(), 15);
    EXPECT_EQ(d.CrosshairSize(), MakeIntPair(20, 30));
    // Only X was typed, as a real number, unlike the whole-number size pair above.
    EXPECT_EQ(d.DigitizerCrosshair().X, 0.25);
  });
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  std::vector<std::string> texts;
  // Picks out the message boxes, as the list of shown modals also holds the dialog itself.
  for (const TShownModal& m : responder.Shown())
    if (m.kind == TModalKind::MessageBox) texts.push_back(m.caption + ": " + m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Błąd: Warunek wyświetlania grubych linii nie jest liczbą rzeczywistą",
                       "Błąd: Niepoprawna liczba",
                   }));
  // From the "4" typed on the second round: 1 / 4.
  EXPECT_FLOAT_EQ(canvas->ThickLineCondition, 0.25f);
}

TEST_F(ConfigDialogTest, GlobalDialogFillsItsPagesAndReadsThemBack) {
  ScratchFolder folder;
  // A real file is needed because a changed definition name is opened when OK is pressed, and a
  // name that does not open is refused.
  const std::string otherSymbols = folder.Put("inne.sym", "symbole");
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TConfigDialogI&>(form);
        EXPECT_EQ(d.HelpContext(), 643);
        EXPECT_FALSE(d.HelpLocCfg->Visible());
        EXPECT_FALSE(d.PrintP->Visible());
        // The fixture sets no file names, so these are the defaults of the library group.
        EXPECT_EQ(d.SymbolDefs->Text(), "nk1.sym");
        EXPECT_EQ(d.LineDefs->Text(), "nk1l.lin");
        EXPECT_EQ(d.GeneratorFile->Text(), "k1g.gen");
        EXPECT_TRUE(d.LocalEnabledCB->Checked());
        EXPECT_EQ(d.prnFormatkaId->Items().ToVector(), (std::vector<std::string>{"A3", "Ramka"}));
        EXPECT_EQ(d.prnFormatkaId->ItemIndex(), 0);
        EXPECT_EQ(d.prnFormatkaName->Text(), "a3.for");
        EXPECT_TRUE(d.DetailPreviewCB->Checked());
        EXPECT_FALSE(d.ForceArcDACB->Checked());

        d.SymbolDefs->SetText(otherSymbols);
        d.LocalEnabledCB->Click();
        d.prnFormatkaName->SetText("a3-nowa.for");
        // Moving to another frame has to store the path just typed for A3 before showing Ramka's;
        // otherwise "a3-nowa.for" would be lost.
        d.prnFormatkaId->UserSelect(1);
        EXPECT_EQ(d.prnFormatkaName->Text(), "ramka.exe");
        // No selection change follows this edit, so OK itself has to store the path of the frame
        // still shown.
        d.prnFormatkaName->SetText("ramka.bat");
        d.ForceArcDACB->Click();
        d.BitBtn1->Click();
      },
      "Konfiguracja");
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  EXPECT_EQ(library->SymbolDefs, otherSymbols);
  // The box started checked, so one click clears it and the flag is read back as false.
  EXPECT_FALSE(library->FromBases);
  ASSERT_EQ(print->Formatki.size(), 2u);
  EXPECT_EQ(print->Formatki[0].Entry->Path, "a3-nowa.for");
  EXPECT_EQ(print->Formatki[1].Entry->Path, "ramka.bat");
  EXPECT_TRUE(print->SplitArcs);
}

// Values the map cannot be drawn with are refused in the window, each with
// its field's range, the focus left on the field and nothing stored; the
// rest of the values in range pass, the bounds included.
TEST_F(ConfigDialogTest, ScaleAndResolutionOutsideTheirRangesAreRefused) {
  const std::string badSkala = "Skala musi być liczbą całkowitą od 1 do 1000000";
  const std::string badDpi = "Rozdzielczość ekranu musi leżeć w przedziale od 1 do 25400 DPI";
  // One row for each attempt: the three typed texts, the field expected to refuse them and the
  // message. The upper bound of 25400 DPI equals 1000 dots per millimetre, and 25400.01 is just
  // past it.
  const struct {
    const char* skala;
    const char* dpiX;
    const char* dpiY;
    const char* refused;  // the field that keeps the focus, "" when accepted
    std::string message;
  } cases[] = {
      {"0", "75", "75", "WsSkala", badSkala},
      {"99999999999", "75", "75", "WsSkala", badSkala},
      {"1000001", "75", "75", "WsSkala", badSkala},
      {"", "75", "75", "WsSkala", badSkala},
      {"500", "0", "75", "ScreenDPMX", badDpi},
      {"500", "75", "0.5", "ScreenDPMY", badDpi},
      {"500", "25400.01", "75", "ScreenDPMX", badDpi},
      {"500", "75", "x", "ScreenDPMY", "Rozdzielczość ekranu nie jest liczbą rzeczywistą"},
      {"1", "1", "25400", "", ""},
      {" 1000000 ", "96", "96", "", ""},
  };
  // The first four rows fail on the scale. One has eleven digits, more than a 32-bit int can hold,
  // and must be refused as out of range rather than wrap round to some other number.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.skala) + " / " + c.dpiX + " / " + c.dpiY);
    // Put back for each row, since the configuration is shared by the whole loop and an accepted
    // row changes it. This keeps the rows independent of their order.
    canvas->Skala = 1000;
    canvas->DpmX = canvas->DpmY = 2.9527559055;
    const bool accepted = *c.refused == 0;
    TScriptedResponder responder(Fail);
    TConfigDialog* shown = nullptr;
    responder.AnswerForm([&](TForm& form) {
      shown = &dynamic_cast<TConfigDialog&>(form);
      shown->WsSkala->SetText(c.skala);
      shown->ScreenDPMX->SetText(c.dpiX);
      shown->ScreenDPMY->SetText(c.dpiY);
      shown->BitBtn1->Click();
      // An accepted press has already set the result, so the handler must stop before the cancel
      // at its end.
      if (accepted) return;
      EXPECT_EQ(shown->ModalResult(), mrNone);
      // Inside a lambda ASSERT_NE returns from the lambda only, but that is enough to avoid
      // reading the name of a null control.
      ASSERT_NE(shown->ActiveControl(), nullptr);
      EXPECT_EQ(shown->ActiveControl()->Name(), c.refused);
      shown->BitBtn2->Click();
    });
    // The box opens inside the click on OK, so its answer must be waiting before ShowDialog
    // starts. It is queued only for refused rows, as an accepted one shows no box.
    if (!accepted) responder.AnswerMessageBox(IDOK);
    EXPECT_EQ(konf.ShowDialog(DisplayDialog()), accepted);
    if (accepted) {
      // std::stoi skips the leading space of " 1000000 " and stops at the trailing one, giving the
      // same 1000000 the dialog must store.
      EXPECT_EQ(canvas->Skala, std::stoi(c.skala));
      EXPECT_DOUBLE_EQ(canvas->DpmY, std::stod(c.dpiY) / 25.4);
      continue;
    }
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[1].text, c.message);
    EXPECT_EQ(canvas->Skala, 1000);
    EXPECT_DOUBLE_EQ(canvas->DpmX, 2.9527559055);
  }
}

// A definition file named anew must open: one that does not is named in
// the libraries' own message, on its sheet, with the focus on its field. A
// name left as it was shown is not checked (it was told at start-up).
TEST_F(ConfigDialogTest, DefinitionFilesThatDoNotOpenAreRefused) {
  ScratchFolder folder;
  const std::string symbols = folder.Put("nowe.sym", "symbole");
  // Only a path is built here; no such file is put in the folder.
  const std::string missing = folder / "brak.sym";
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    // The sheets of a tabbed window: the refused field's comes to the front.
    d.Pages->Show();
    d.InneP->SetParent(d.InneS);
    d.WyswietlanieP->SetParent(d.WyswietlanieS);
    // Starts on a different sheet from the refused field's, so that the switch to InneS can be
    // seen.
    d.Pages->SetActivePage(d.WyswietlanieS);
    d.SymbolDefs->SetText(missing);
    d.BitBtn1->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(d.Pages->ActivePage(), d.InneS);
    EXPECT_EQ(d.ActiveControl(), d.SymbolDefs);
    d.SymbolDefs->SetText(symbols);
    // Differs from the "nk1l.lin" shown at the start, so it counts as a new name and is refused
    // although it is empty.
    d.LineDefs->SetText("");
    d.BitBtn1->Click();
    EXPECT_EQ(d.ActiveControl(), d.LineDefs);
    d.LineDefs->SetText("nk1l.lin");
    // The path exists but is a folder, which does not count as a definition file that opens.
    d.GeneratorFile->SetText(folder.Path());
    d.BitBtn1->Click();
    EXPECT_EQ(d.ActiveControl(), d.GeneratorFile);
    // Back as shown: "k1g.gen" is not beside the test program, and passes.
    d.GeneratorFile->SetText("k1g.gen");
    d.BitBtn1->Click();
    EXPECT_EQ(d.ModalResult(), mrOk);
  });
  // Three answers for three refused presses. Each box is answered while its click is still
  // running, so a single handler can go through all the attempts.
  responder.AnswerMessageBox(IDOK);
  responder.AnswerMessageBox(IDOK);
  responder.AnswerMessageBox(IDOK);
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  std::vector<std::string> texts;
  for (const TShownModal& m : responder.Shown())
    if (m.kind == TModalKind::MessageBox) texts.push_back(m.caption + ": " + m.text);
  // The second text ends at the colon because the refused name was empty.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Błąd: Brak pliku z symbolami:" + missing,
                       "Błąd: Brak pliku z liniami:",
                       "Błąd: Brak pliku z generatorami:" + folder.Path(),
                   }));
  EXPECT_EQ(library->SymbolDefs, symbols);
  EXPECT_EQ(library->GeneratorFile, "k1g.gen");
}

TEST_F(ConfigDialogTest, CancelChangesNothing) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    d.WTR->Click();
    // Would be refused on OK. Cancel must close the window without checking the fields, and the
    // single modal counted at the end shows that no message appeared.
    d.WarWysw->SetText("abc");
    d.WsSkala->SetText("250");
    d.LineDefs->SetText("inne.lin");
    d.prnFormatkaName->SetText("zmieniona.for");
    // Adds a frame, and Button2 below deletes the one at index 1. Both must act on the dialog's
    // own list, as the group still has A3 and Ramka afterwards.
    d.Button1->Click();
    d.prnFormatkaId->UserSelect(1);
    d.Button2->Click();
    d.DetailPreviewCB->Click();
    d.BitBtn2->Click();
  });
  EXPECT_FALSE(konf.ShowDialog(GlobalDialog()));
  EXPECT_EQ(canvas->Kroj, 1);
  EXPECT_EQ(canvas->Skala, 1000);
  EXPECT_FLOAT_EQ(canvas->ThickLineCondition, 0.1f);
  EXPECT_EQ(library->LineDefs, "nk1l.lin");
  EXPECT_EQ(FrameIds(), (std::vector<std::string>{"A3", "Ramka"}));
  EXPECT_EQ(print->Formatki[0].Entry->Path, "a3.for");
  EXPECT_TRUE(print->DetailPreview);
  EXPECT_EQ(responder.Shown().size(), 1u);
}

// "Usuń" with no identifier selected used to delete at index -1.
TEST_F(ConfigDialogTest, UsunWithNothingSelectedDoesNothing) {
  // With no frames the list opens with nothing selected, at index -1.
  print->Formatki.clear();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    ASSERT_EQ(d.prnFormatkaId->ItemIndex(), -1);
    EXPECT_NO_THROW(d.Button2->Click());
    d.Button1->Click();
    // Adding a frame fills the list; the selection is then cleared by hand to check deletion with
    // nothing selected while there is an entry to lose.
    d.prnFormatkaId->SetItemIndex(-1);
    EXPECT_NO_THROW(d.Button2->Click());
    EXPECT_EQ(d.prnFormatkaId->Items().ToVector(), std::vector<std::string>{"Formatka_1"});
    d.BitBtn1->Click();
  });
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  EXPECT_EQ(FrameIds(), std::vector<std::string>{"Formatka_1"});
}

TEST_F(ConfigDialogTest, SheetFramesAreNumberedAddedDeletedAndRenamed) {
  print->Formatki.clear();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    for (const char* path : {"jeden.for", "dwa.for", "trzy.for"}) {
      // A new frame is selected as soon as it is added and starts with an empty path. Adding the
      // next one must first store the path typed for this one.
      d.Button1->Click();
      EXPECT_EQ(d.prnFormatkaName->Text(), "");
      d.prnFormatkaName->SetText(path);
    }
    EXPECT_EQ(d.prnFormatkaId->Items().ToVector(),
              (std::vector<std::string>{"Formatka_1", "Formatka_2", "Formatka_3"}));
    d.prnFormatkaId->UserSelect(1);
    EXPECT_EQ(d.prnFormatkaName->Text(), "dwa.for");
    // Text not yet stored for the frame about to be deleted. It has to go with the frame and not
    // land on "trzy.for", which moves into its position.
    d.prnFormatkaName->SetText("nie zapisana.for");
    d.Button2->Click();
    // The entry now at the same position is shown.
    EXPECT_EQ(d.prnFormatkaId->ItemIndex(), 1);
    EXPECT_EQ(d.prnFormatkaName->Text(), "trzy.for");
    d.Button1->Click();
    // The lowest free number is used, not the count plus one: with Formatka_1 and Formatka_3 left,
    // the new frame is Formatka_2. It goes to the end of the list, at index 2.
    EXPECT_EQ(d.prnFormatkaId->Items()[2], "Formatka_2");
    d.prnFormatkaName->SetText("nowa.for");
    // Deleting the last selects the one before it.
    d.Button2->Click();
    EXPECT_EQ(d.prnFormatkaId->ItemIndex(), 1);
    d.prnFormatkaId->UserSelect(0);
    d.Button3->Click();
    EXPECT_EQ(d.prnFormatkaId->Items()[0], "A4");
    EXPECT_EQ(d.prnFormatkaId->ItemIndex(), 0);
    d.Button3->Click();
    EXPECT_EQ(d.prnFormatkaId->Items()[0], "A4");
    d.BitBtn1->Click();
  });
  // Used by the two renames in order: the first gives the new identifier, and the second is
  // cancelled and must leave "A4" in place.
  responder.AnswerInputBox("A4");
  responder.AnswerInputBox(std::nullopt);
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  EXPECT_EQ(FrameIds(), (std::vector<std::string>{"A4", "Formatka_3"}));
  EXPECT_EQ(print->Formatki[0].Entry->Path, "jeden.for");
  EXPECT_EQ(print->Formatki[1].Entry->Path, "trzy.for");
  // The window and the two input boxes; neither rename showed a message.
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[1].caption, "Zmiana identyfikatora formatki");
  EXPECT_EQ(responder.Shown()[1].text, "Podaj nowy identyfikator");
}

// Renaming used to take any text: an empty identifier cannot be stored in
// the settings file, and one another frame has overwrites that frame's path
// when the settings are saved. Both are refused; the identifier stays.
TEST_F(ConfigDialogTest, RenamingToAnEmptyOrTakenIdentifierIsRefused) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    // Four renames of the selected frame, A3 at index 0. The first three are refused and leave its
    // identifier alone, so the fourth still starts from "A3".
    for (int i = 0; i < 4; ++i) d.Button3->Click();
    EXPECT_EQ(d.prnFormatkaId->Items().ToVector(), (std::vector<std::string>{"a3", "Ramka"}));
    d.BitBtn1->Click();
  });
  responder.AnswerInputBox("  ");
  responder.AnswerMessageBox(IDOK);
  // Clashes with "Ramka" although the case differs, so identifiers are compared without regard to
  // letter case.
  responder.AnswerInputBox("RAMKA");
  responder.AnswerMessageBox(IDOK);
  // An equals sign separates key from value in an INI line, so an identifier containing one could
  // not be read back as the same key.
  responder.AnswerInputBox("klucz=x");
  responder.AnswerMessageBox(IDOK);
  // Its own name in another letter case is no clash.
  responder.AnswerInputBox(" a3 ");
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  EXPECT_EQ(FrameIds(), (std::vector<std::string>{"a3", "Ramka"}));
  EXPECT_EQ(print->Formatki[1].Entry->Path, "ramka.exe");
  std::vector<std::string> boxes;
  for (const TShownModal& m : responder.Shown())
    if (m.kind == TModalKind::MessageBox) boxes.push_back(m.caption + ": " + m.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Błąd: Niepoprawny identyfikator formatki",
                                             "Błąd: Identyfikator formatki już istnieje",
                                             "Błąd: Niepoprawny identyfikator formatki"}));
}

// The window, general and cursor controls are filled by the view and cursor
// settings and read back on OK.
TEST_F(ConfigDialogTest, ViewAndCursorSettingsFillTheirControls) {
  // Added by this test and not by the fixture, so the other tests also show that the dialogs work
  // without the view and cursor groups.
  TTvViewCfg* view = konf.GetGroup(std::make_unique<TTvViewCfg>());
  view->RozmiarX = 1024;
  view->RozmiarY = 700;
  view->AutoSize = true;
  // A system colour instead of a fixed one. It ticks the default box and locks the colour panel,
  // which shows the actual colour the system gives for it.
  view->KolorTla = clWindow;
  // Held in milliseconds and shown in minutes, so 600000 appears as "10" and a typed "3" is stored
  // as 180000.
  view->AutoSaveInterval = 10 * 60000;
  TKrzyzConf* cursor = konf.GetGroup(std::make_unique<TKrzyzConf>());
  cursor->CelownikW = 6;
  cursor->CelownikH = 4;
  cursor->CelownikWmm = 1.5;
  cursor->CelownikHmm = 2;
  // The size of a full turn selects the unit: 400 ticks KatGrady, and picking KatStopnie stores
  // 360.
  cursor->FullAngle = 400.0;
  cursor->ActivePriority = false;
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TConfigDialogI&>(form);
    EXPECT_EQ(d.WndSizeX->Text(), "1024");
    EXPECT_EQ(d.WndSizeY->Text(), "700");
    EXPECT_TRUE(d.WndSDefault->Checked());
    EXPECT_FALSE(d.WndSizeX->Enabled());
    EXPECT_FALSE(d.WndSizeY->Enabled());
    EXPECT_TRUE(d.WndKDefault->Checked());
    EXPECT_FALSE(d.WndKolor->Enabled());
    EXPECT_EQ(d.WndKolor->Color(), SystemColor(kSysColorWindow));
    EXPECT_EQ(d.AutoSaveInterval->Text(), "10");
    EXPECT_FALSE(d.AreaActPrio->Checked());
    EXPECT_EQ(d.CelownikWE->Text(), "6");
    EXPECT_EQ(d.CelownikHE->Text(), "4");
    EXPECT_EQ(d.XRealCelownikE->Text(), "1.5");
    EXPECT_EQ(d.YRealCelownikE->Text(), "2");
    EXPECT_TRUE(d.KatGrady->Checked());
    EXPECT_FALSE(d.KatStopnie->Checked());
    EXPECT_FALSE(d.ActPrio->Checked());

    // Clears the default box, which unlocks the two size fields and makes AutoSize false on OK.
    d.WndSDefault->Click();
    EXPECT_TRUE(d.WndSizeX->Enabled());
    d.WndSizeX->SetText("800");
    d.WndSizeY->SetText("600");
    d.WndKDefault->Click();
    EXPECT_TRUE(d.WndKolor->Enabled());
    d.WndKolor->SetColor(0x00FFFF);
    d.AutoSaveInterval->SetText("3");
    d.AreaActPrio->Click();
    d.CelownikWE->SetText("9");
    d.XRealCelownikE->SetText("0.5");
    d.KatStopnie->Click();
    d.ActPrio->Click();
    d.BitBtn1->Click();
  });
  EXPECT_TRUE(konf.ShowDialog(GlobalDialog()));
  EXPECT_EQ(view->RozmiarX, 800);
  EXPECT_EQ(view->RozmiarY, 600);
  EXPECT_FALSE(view->AutoSize);
  EXPECT_EQ(view->KolorTla, 0x00FFFFu);
  EXPECT_EQ(view->AutoSaveInterval, 3 * 60000);
  EXPECT_TRUE(view->AreaOnActive);
  EXPECT_EQ(cursor->CelownikW, 9);
  // Only the width was edited, so the height has to come back as it was.
  EXPECT_EQ(cursor->CelownikH, 4);
  EXPECT_EQ(cursor->CelownikWmm, 0.5);
  EXPECT_EQ(cursor->FullAngle, 360.0);
  EXPECT_TRUE(cursor->ActivePriority);
}

// The display dialog of a view has the priority check box but no cursor
// page: the box shows the group's priority, and the dialog takes nothing
// else of the cursor settings.
TEST_F(ConfigDialogTest, DisplayDialogShowsTheActiveLayerPriority) {
  TKrzyzConf* cursor = konf.GetGroup(std::make_unique<TKrzyzConf>());
  for (bool priority : {true, false}) {
    cursor->ActivePriority = priority;
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      EXPECT_EQ(form.Get<TCheckBox>("ActPrio").Checked(), priority);
      form.Get<TBitBtn>("BitBtn1").Click();
    });
    EXPECT_TRUE(konf.ShowDialog(DisplayDialog()));
    EXPECT_EQ(cursor->ActivePriority, priority);
    // Never set by this test, so 5 is the group's default. A dialog that has no cursor page must
    // not overwrite it.
    EXPECT_EQ(cursor->CelownikW, 5);
  }
}

TEST(ConfigDialogKeys, NumericEditsDropOtherKeys) {
  auto d = MakeForm<TConfigDialogI>();
  // SendText goes through the field's key filter, whereas SetText puts in any text, which is how
  // the other tests enter wrong numbers. Only digits pass here, so the letter and the comma are
  // dropped.
  d->WsSkala->SendText("5a0,0");
  EXPECT_EQ(d->WsSkala->Text(), "500");
  d->WarWysw->SendText("1x.5");
  EXPECT_EQ(d->WarWysw->Text(), "1.5");
  // Character 8 is backspace. The filter has to let it through, or typed text could not be
  // corrected.
  d->WarWysw->SendChar(8);
  EXPECT_EQ(d->WarWysw->Text(), "1.");
  d->AutoSaveInterval->SetText("");
  // This field takes whole numbers, so the point is dropped and the digits join up as 15.
  d->AutoSaveInterval->SendText("1.5");
  EXPECT_EQ(d->AutoSaveInterval->Text(), "15");
  d->XRealCelownikE->SetText("");
  // The cursor size keeps its decimal point but not the minus sign, so no negative size can be
  // typed.
  d->XRealCelownikE->SendText("-0.5");
  EXPECT_EQ(d->XRealCelownikE->Text(), "0.5");
}

TEST(ConfigDialogFiles, ChangeButtonsOpenTheFileDialogWithTheEditsFilter) {
  auto d = MakeForm<TConfigDialogI>();
  EXPECT_EQ(d->SymbolDefs->Text(), "");
  EXPECT_EQ(d->FilterOf(*d->prnFormatkaName), "Formatka (*.for)|*.for|Interfejs (*.exe, *.bat)|*.exe;*.bat");
  // An edit that holds no file name has no filter, and gets an empty string rather than an error.
  EXPECT_EQ(d->FilterOf(*d->AutoSaveInterval), "");
  d->SetSymbolDefsText("nk1.sym");
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(dialog);
    EXPECT_EQ(open.FileName(), "nk1.sym");
    EXPECT_EQ(open.Filter(), "Definicje symboli|*.sym|Wszystkie pliki|*.*");
    open.SetFileName("/dane/inne.sym");
    // True stands for the user accepting the dialog, so the chosen name is copied into the edit.
    return true;
  });
  // Answers the second picker, opened for the generator file, whose edit must keep its text.
  responder.AnswerCancel();
  d->SymbolDefsChange->Click();
  EXPECT_EQ(d->SymbolDefs->Text(), "/dane/inne.sym");
  d->GeneratorFile->SetText("k1g.gen");
  d->GenerDefsChange->Click();
  EXPECT_EQ(d->GeneratorFile->Text(), "k1g.gen");
}

TEST(ConfigDialogPanels, ColourPanelsAndDefaultSwitches) {
  auto d = MakeForm<TConfigDialogI>();
  // Panels are numbered from 1 here, so this is the colour that WyrC1 shows and passes to the
  // colour dialog.
  d->SetPanelColor(1, 0x112233);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& colour = dynamic_cast<TColorDialog&>(dialog);
    EXPECT_EQ(colour.Color(), 0x112233u);
    EXPECT_TRUE(colour.FullOpen());
    colour.SetColor(0x445566);
    return true;
  });
  responder.AnswerCancel();
  d->WyrC1->Click();
  EXPECT_EQ(d->PanelColor(1), 0x445566u);
  d->WndKolor->SetColor(0x000080);
  // This picker is cancelled, so the colour set just before has to stay.
  d->WndKolor->Click();
  EXPECT_EQ(d->WndKolor->Color(), 0x000080u);

  // Setting the box from code must lock the size fields just as a click does, since that is how
  // the dialog is filled.
  d->WndSDefault->SetChecked(true);
  EXPECT_FALSE(d->WndSizeX->Enabled());
  EXPECT_FALSE(d->WndSizeY->Enabled());
  d->WndSDefault->SetChecked(false);
  EXPECT_TRUE(d->WndSizeX->Enabled());
  d->WndKDefault->SetChecked(true);
  EXPECT_FALSE(d->WndKolor->Enabled());

  EXPECT_EQ(d->KeysD->Cells(0, 0), "Przycisk");
  EXPECT_EQ(d->KeysD->Cells(1, 0), "Akcja");
  // Row 0 holds the headings and row n stands for button n + 1, so the rows run from button 2 in
  // row 1 to button 16 in row 15.
  EXPECT_EQ(d->KeysD->Cells(0, 1), "2");
  EXPECT_EQ(d->KeysD->Cells(0, 15), "16");
  EXPECT_EQ(d->COMD->Items().ToVector(), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
}

TEST(ConfigDialogDrivers, ListingErrorKeepsTheDriversFoundSoFar) {
  // The lister fills the caller's vector directly, so the driver added before the exception is
  // still there when the form handles the error.
  SetDigitizerDriverLister([](std::vector<TDigitizerDriver>& drivers) {
    drivers.push_back({"Tablet A", "drivers/a.so"});
    throw EDriverError("Nie znaleziono driver`ów digitizera. Katalog drivers/");
  });
  auto d = MakeForm<TConfigDialogI>();
  // The lister is global and would stay in place for later tests. The form listed its drivers
  // while it was being made, so removing the lister now does not empty its list.
  SetDigitizerDriverLister({});
  EXPECT_EQ(d->DriverD->Items().ToVector(), std::vector<std::string>{"Tablet A"});
  EXPECT_EQ(d->DriverFileName(0), "drivers/a.so");
  // An index past the end gives an empty name instead of reading outside the list.
  EXPECT_EQ(d->DriverFileName(1), "");
}

// The program's own lister over the drivers' folder.
class ConfigDialogDigitizer : public ::testing::Test {
protected:
  void SetUp() override { InstallDigitizerDriverLister(); }
  // Lister and folder are both global, so both are cleared here, even after a failed test, to keep
  // them from reaching the next one.
  void TearDown() override {
    SetDigitizerDriverLister({});
    SetDigitizerDriverFolder("");
  }
  ScratchFolder folder;
};

TEST_F(ConfigDialogDigitizer, NoDriverInstalledOpensWithoutAMessage) {
  SetDigitizerDriverFolder(folder.Path());
  // Has to exist before the form, because the drivers are listed while the form is being made and
  // a message would appear then.
  TScriptedResponder responder(Fail);
  auto d = MakeForm<TConfigDialogI>();
  EXPECT_EQ(d->DriverD->Items().Count(), 0);
  EXPECT_TRUE(responder.Shown().empty());

  // The driver set in the file is kept when the list offers none.
  TDigitizerCfg cfg;
  cfg.Driver = "tablet.so";
  cfg.ToDialog(*d);
  EXPECT_EQ(d->DriverD->ItemIndex(), -1);
  // With nothing selected there is no file name to take, so the name already in the settings is
  // left alone.
  cfg.FromDialog(*d);
  EXPECT_EQ(cfg.Driver, "tablet.so");
}

// A driver the folder does not hold, written by hand into the file (here
// one leading out of the folder to a working driver): the page shows no
// driver and says nothing, OK keeps the name, and starting the digitizer
// with it names it in its error.
TEST_F(ConfigDialogDigitizer, ADriverTheFolderDoesNotHoldIsKeptAndRefusedAtStart) {
  SetDigitizerDriverFolder(TEST_DRIVER_DIR);
  const std::string name = "../testdrivers/silentdig.so";
  const std::string ini = folder / "tolvika.ini";
  {
    TIniFile file(ini);
    // Written and flushed in a scope of its own, so the file is complete on disk before a second
    // TIniFile reads it.
    file.WriteString("Digitizer", "Driver", name);
    file.UpdateFile();
  }
  TDigitizerCfg cfg;
  cfg.Read(TIniFile(ini));
  EXPECT_EQ(cfg.Driver, name);
  TScriptedResponder responder(Fail);
  auto d = MakeForm<TConfigDialogI>();
  cfg.ToDialog(*d);
  EXPECT_EQ(d->DriverD->ItemIndex(), -1);
  cfg.FromDialog(*d);
  EXPECT_EQ(cfg.Driver, name);
  EXPECT_TRUE(responder.Shown().empty());
  try {
    TDigitizer digitizer(cfg.Driver, cfg.Port, cfg.PortDevice(cfg.Port), 0, {});
    // Reached only if the constructor did not throw, which would mean that the driver outside the
    // folder was started.
    ADD_FAILURE() << "started";
  } catch (const EDriverError& e) {
    EXPECT_EQ(std::string(e.what()), "Zła nazwa drivera: " + DigitizerDriverFolder() + name);
  }
}

TEST_F(ConfigDialogDigitizer, PagesShowTheDriversAndTakeTheSettingsBack) {
  SetDigitizerDriverFolder(TEST_DRIVER_DIR);
  auto d = MakeForm<TConfigDialogI>();
  EXPECT_EQ(d->DriverD->Items().ToVector(), (std::vector<std::string>{"Tablet bez długości", "Tablet testowy",
                                                                       "Tablet bez pytań", "Tablet zablokowany"}));
  // The list shows the drivers' titles, and the file name is looked up by the same index. The
  // settings store the file name, not the title.
  EXPECT_EQ(d->DriverFileName(2), "silentdig.so");

  TDigitizerCfg cfg;
  cfg.Driver = "fakedig.so";
  // Ports count from 1 and the list from 0: port 4 selects index 3, and index 0 chosen below is
  // stored as port 1.
  cfg.Port = 4;
  cfg.ScreenSave = false;
  // Buttons is indexed by button number, so button 2 appears in row 1 and button 16 in row 15.
  cfg.Buttons[2] = "{F2}";
  cfg.Buttons[16] = "{F16}";
  cfg.ToDialog(*d);
  EXPECT_EQ(d->DriverD->ItemIndex(), 1);
  EXPECT_EQ(d->COMD->ItemIndex(), 3);
  EXPECT_FALSE(d->ScreenSaveD->Checked());
  EXPECT_TRUE(d->SoundD->Checked());
  EXPECT_EQ(d->KeysD->Cells(1, 1), "{F2}");
  EXPECT_EQ(d->KeysD->Cells(1, 15), "{F16}");
  // Row 2 is button 3, which this test did not set, so it shows the default keys.
  EXPECT_EQ(d->KeysD->Cells(1, 2), "{ESC}");

  d->DriverD->SetItemIndex(2);
  d->COMD->SetItemIndex(0);
  d->SoundD->SetChecked(false);
  // Row 4 is button 5, which is where the text is expected after reading back.
  d->KeysD->SetCells(1, 4, "abc");
  cfg.FromDialog(*d);
  EXPECT_EQ(cfg.Driver, "silentdig.so");
  EXPECT_EQ(cfg.Port, 1);
  EXPECT_FALSE(cfg.Sound);
  EXPECT_EQ(cfg.GetButtonKeys(5), "abc");
  EXPECT_EQ(cfg.GetButtonKeys(2), "{F2}");
}

}  // namespace

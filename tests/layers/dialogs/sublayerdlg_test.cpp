/*
 * Checks the common sublayer header dialog and its line and text variants. Part of the tests call
 * setters and read the controls or getters back without showing a window; the others queue answers
 * in a responder and then call ShowModal, which uses them in order. Fakes stand in for the view
 * background and the layer list. The masking tests follow a record of sublayer numbers through its
 * list of names, and the last ones cover the tab order and Enter.
 */
#include "layers/dialogs/sublayerdlg.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/form_focus.h"
#include "controls/justifypicker.h"
#include "controls/linepreview.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"

namespace {

using namespace platform;
using Texts = std::vector<std::string>;

// The view's background colour with its change notification.
class FakeBackground : public TViewBackgroundI {
public:
  std::uint32_t KolorTla() const override { return colour; }
  // The counter is raised before use, so tokens start at 1. The returned token is the map key that
  // Unsubscribe needs.
  int Subscribe(std::function<void()> Changed) override {
    handlers[++next] = std::move(Changed);
    return next;
  }
  void Unsubscribe(int Token) override { handlers.erase(Token); }
  void Change(std::uint32_t c) {
    colour = c;
    // Handlers are called while the map is being walked, so a handler must not unsubscribe itself
    // from here: erasing the current entry would invalidate the iterator.
    for (auto& [token, h] : handlers) h();
  }
  std::uint32_t colour = 0x000000;
  // Tests read this map directly to see whether a dialog is still subscribed.
  std::map<int, std::function<void()>> handlers;
  int next = 0;
};

// Two layers: "DROGI" with sublayers 1 to 12, "RZEKI" with 1 and 2.
class FakeLayers : public TLayerListI {
public:
  Texts LayerNames() const override { return {"DROGI", "RZEKI"}; }
  std::vector<TSublayerEntry> Sublayers(const std::string& Layer) const override {
    std::vector<TSublayerEntry> out;
    // Twelve is more than the ten numbers a masking record can hold, which the overflow test
    // relies on. Any name other than "DROGI" gets two.
    const int n = Layer == "DROGI" ? 12 : 2;
    for (int i = 1; i <= n; ++i)
      out.push_back({static_cast<std::uint8_t>(i), Layer + "_" + std::to_string(i)});
    return out;
  }
};

// The built-in line styles; the box about the missing style file is
// answered here.
std::unique_ptr<TLineManager> BuiltInStyles() {
  // Some tests create LineDialog after their own responder. This inner one takes the box about the
  // style file and is gone on return, so the box does not add to the windows those tests count.
  TScriptedResponder quiet([](const std::string&) {});
  quiet.AnswerMessageBox(IDOK);
  return TLineManager::CreateFromFile("");
}

// Member order matters. The dialog is declared last and so destroyed first, while the background
// it unsubscribes from, the settings and the style library it was given still exist.
struct LineDialog {
  LineDialog() : lib(BuiltInStyles()) {
    dlg = MakeForm<TChangeLiniowaPodwarstwaHeader>(&background, lib.get(), &konf);
  }
  FakeBackground background;
  TKonfiguracja konf;
  std::unique_ptr<TLineManager> lib;
  std::unique_ptr<TChangeLiniowaPodwarstwaHeader> dlg;
};

// The field shows 1 / stored with at most two decimals: 0.5 gives "2" and 3 gives "0.33". Zero has
// no inverse, and that of 1e-320 overflows a double, so both show "0". Warunek() must still return
// the exact stored value; reading "0.33" back would give about 3.03.
TEST(SublayerDialogTest, ConditionIsShownAsItsInverse) {
  auto dlg = MakeForm<TChangePodwarstwaHeader>();
  const struct {
    double stored;
    const char* shown;
  } cases[] = {{0, "0"}, {0.5, "2"}, {3, "0.33"}, {0.1, "10"}, {1e-320, "0"}};
  for (const auto& c : cases) {
    dlg->SetWarunek(c.stored);
    EXPECT_EQ(dlg->WarWysw->Text(), c.shown) << c.stored;
    EXPECT_EQ(dlg->Warunek(), c.stored);
  }
  dlg->SetGrubosc(0.126f);
  EXPECT_EQ(dlg->Grubosc1E->Text(), "0.13");
  // The inverse of 0.4 is 2.5, yet the field must show 2: the button enters a whole number, unlike
  // SetWarunek with its two decimals.
  dlg->CurrentScale = 0.4;
  dlg->BitBtn2->Click();
  EXPECT_EQ(dlg->WarWysw->Text(), "2");
}

TEST(SublayerDialogTest, CommaIsTypedAsPointAndOkStoresTheInverse) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TChangePodwarstwaHeader>();
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TChangePodwarstwaHeader&>(form);
    d.WarWysw->SetText("");
    // Typing goes through the field's filter: the comma turns into a point, and "x" and "-" are
    // dropped.
    d.WarWysw->SendText("1,5x-");
    EXPECT_EQ(d.WarWysw->Text(), "1.5");
    d.Grubosc1E->SetText("0.25");
    d.BitBtn1->Click();
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  // The typed 1.5 is stored as its inverse, about 0.667, while the thickness below is stored as
  // typed.
  EXPECT_DOUBLE_EQ(dlg->Warunek(), 1 / 1.5);
  EXPECT_FLOAT_EQ(dlg->Grubosc(), 0.25f);
}

// One bad value for one field. The title becomes the test's name, and the field is looked up by
// its name on the form.
struct WrongField {
  const char* title;
  bool text;  // text dialog, else line dialog
  const char* field;
  const char* value;
  const char* message;
};

class SublayerDialogWrongFieldTest : public ::testing::TestWithParam<WrongField> {};

TEST_P(SublayerDialogWrongFieldTest, OkNamesTheFieldFocusesItAndStaysOpen) {
  const WrongField& c = GetParam();
  TScriptedResponder responder(Fail);
  FakeLayers layers;
  LineDialog line;
  std::unique_ptr<TChangePodwarstwaHeader> textDlg;
  // Both kinds are driven through the common base class, so one test body serves them. The line
  // dialog is built for text rows too, but is not shown.
  TChangePodwarstwaHeader* dlg = line.dlg.get();
  if (c.text) {
    textDlg = MakeForm<TChangeTextowaPodwarstwaHeader>(nullptr, &layers);
    dlg = textDlg.get();
  }
  responder.AnswerForm([&](TForm& form) {
    form.Get<TEdit>(c.field).SetText(c.value);
    dlg->BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  // The dialog must still be open after the box, with the focus in the field that was wrong;
  // Cancel then ends it.
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(form.ActiveControl(), form.Find<TEdit>(c.field));
    dlg->Cancel->Click();
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
  EXPECT_EQ(responder.Shown()[1].text, c.message);
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  // These four bits of the flags hold the icon.
  EXPECT_EQ(responder.Shown()[1].flags & 0xF0u, MB_ICONERROR);
}

// The other fields keep their starting values, so these must be valid or a different message would
// come first. Empty text, a lone point and two points are not numbers. Zero is a number and is
// refused just for the line multiplier; the text dialog accepts it. A form name can differ from
// the C++ member: "Wysokosc" is the field reached elsewhere as WysokoscE.
INSTANTIATE_TEST_SUITE_P(
    Fields, SublayerDialogWrongFieldTest,
    ::testing::Values(
        WrongField{"LineCondition", false, "WarWysw", "", "Warunek nie jest liczbą rzeczywistą"},
        WrongField{"LineThickness", false, "Grubosc1E", "1..2", "Grubość nie jest liczbą rzeczywistą"},
        WrongField{"LineMultiplier", false, "mnoznik", ".", "mnożnik nie jest liczbą rzeczywistą"},
        WrongField{"LineMultiplierZero", false, "mnoznik", "0", "mnożnik nie może być zerem"},
        WrongField{"LineThin", false, "Grubosc2E", "", "Grubość nie jest liczbą rzeczywistą"},
        WrongField{"LineThick", false, "Grubosc3E", "", "Grubość nie jest liczbą rzeczywistą"},
        WrongField{"TextCondition", true, "WarWysw", "", "Warunek nie jest liczbą rzeczywistą"},
        WrongField{"TextHeight", true, "Wysokosc", "", "Wysokosc nie jest liczbą rzeczywistą"},
        WrongField{"Text500", true, "s500", "", "Mnoznik nie jest liczbą rzeczywistą"},
        WrongField{"Text5000", true, "s5000", "5.5.", "Mnoznik nie jest liczbą rzeczywistą"}),
    [](const ::testing::TestParamInfo<WrongField>& info) { return std::string(info.param.title); });

// A wrong condition and a wrong multiplier gave two error boxes for one OK:
// the line fields were read after the common check had failed.
TEST(SublayerDialogTest, LineDialogOneOkShowsOneErrorBox) {
  TScriptedResponder responder(Fail);
  LineDialog line;
  responder.AnswerForm([&](TForm&) {
    line.dlg->WarWysw->SetText("");
    line.dlg->mnoznik->SetText("0");
    line.dlg->BitBtn1->Click();
  });
  // One box is queued for two wrong fields. The condition is checked first, so its message is the
  // one expected.
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm&) { line.dlg->Cancel->Click(); });
  EXPECT_EQ(line.dlg->ShowModal(), mrCancel);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Warunek nie jest liczbą rzeczywistą");
}

TEST(SublayerDialogTest, TextDialogAcceptsZeroMultipliers) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TChangeTextowaPodwarstwaHeader>();
  EXPECT_EQ(dlg->s500->Text(), "0.5");
  EXPECT_EQ(dlg->s5000->Text(), "5");
  responder.AnswerForm([&](TForm&) {
    dlg->s1000->SetText("0");
    dlg->WysokoscE->SetText("2.5");
    dlg->BitBtn1->Click();
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  // The multipliers are ordered by scale: 500, 1000, 2000, 5000. Index 1 is the zero just entered,
  // and index 2 is the untouched default of s2000.
  EXPECT_FLOAT_EQ(dlg->Mnozniki()[1], 0.0f);
  EXPECT_FLOAT_EQ(dlg->Mnozniki()[2], 2.0f);
  EXPECT_FLOAT_EQ(dlg->Wysokosc(), 2.5f);
}

TEST(SublayerDialogTest, LineSettersAndGetters) {
  LineDialog line;
  auto& d = *line.dlg;
  EXPECT_EQ(d.Caption(), "Edycja nagłówka podwarstwy liniowej");
  EXPECT_EQ(d.HelpContext(), 417);
  EXPECT_EQ(d.TypLini->Items().Count(), line.lib->Count());
  d.SetLineType(3);
  EXPECT_EQ(d.GetSpecialLineNumber(), 3);
  EXPECT_EQ(d.TypLini->Text(), line.lib->GetLine(3)->Name);
  d.TypLini->SetText(line.lib->GetLine(5)->Name);
  // The position is looked up by name, so the test does not assume that list positions equal line
  // numbers.
  d.TypLini->UserSelect(d.TypLini->Items().IndexOf(line.lib->GetLine(5)->Name));
  EXPECT_EQ(d.GetSpecialLineNumber(), 5);
  // The codes collapse to two widths: 0 and 1 give the first entry and width 1, while 2 and -1
  // give the second and width 3. The getter returns the width, not the code that was set, so 2
  // reads back as 3.
  const struct {
    int code, index, width;
  } widths[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 3}, {-1, 1, 3}};
  for (const auto& w : widths) {
    d.SetScreenWidth(w.code);
    EXPECT_EQ(d.GruboscCB->ItemIndex(), w.index);
    EXPECT_EQ(d.GetScreenWidth(), w.width);
    EXPECT_EQ(d.Linia->LineWidth(), w.width);
  }
  d.SetJakZ(2);
  EXPECT_EQ(d.GetJakZ(), 2);
  d.SetMnoznik(1.25f);
  EXPECT_EQ(d.mnoznik->Text(), "1.25");
  // Thickness is shown with at most two decimals and no trailing zeros: 0.254 becomes "0.25" and
  // 1.0 becomes "1".
  d.SetGruboscCienka(0.254f);
  d.SetGruboscGruba(1.0f);
  EXPECT_EQ(d.Grubosc2E->Text(), "0.25");
  EXPECT_EQ(d.Grubosc3E->Text(), "1");
  d.SetKolor(0x0000FF);
  EXPECT_EQ(d.Linia->Kolor(), 0x0000FFu);
}

TEST(SublayerDialogTest, SampleFollowsTheViewBackgroundUntilTheDialogIsFreed) {
  LineDialog line;
  line.background.Change(0x00FF00);
  EXPECT_EQ(line.dlg->Preview->Color(), 0x00FF00u);
  EXPECT_EQ(line.background.handlers.size(), 1u);
  // The dialog is freed by hand while the background lives on. A handler left behind would point
  // into a destroyed dialog and be called at the next colour change.
  line.dlg.reset();
  EXPECT_TRUE(line.background.handlers.empty());
}

// The two panels edit separate colours: Preview sets Kolor and PrintKolorE sets PrintKolor. The
// colour dialog opens with the current value, and cancelling it leaves the print colour at 0.
TEST(SublayerDialogTest, ColourPanelsOpenTheColourDialog) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TChangePodwarstwaHeader>();
  dlg->SetKolor(0x112233);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& colour = dynamic_cast<TColorDialog&>(dialog);
    EXPECT_EQ(colour.Color(), 0x112233u);
    colour.SetColor(0x445566);
    return true;
  });
  dlg->Preview->Click();
  EXPECT_EQ(dlg->Kolor(), 0x445566u);
  responder.AnswerCancel();
  dlg->PrintKolorE->Click();
  EXPECT_EQ(dlg->PrintKolor(), 0u);
  // From the keyboard.
  responder.AnswerDialog([](TCommonDialog& dialog) {
    dynamic_cast<TColorDialog&>(dialog).SetColor(0x778899);
    return true;
  });
  // Space on the focused panel must open the same dialog as a click.
  dlg->PrintKolorE->SendKey(VK_SPACE);
  EXPECT_EQ(dlg->PrintKolor(), 0x778899u);
  EXPECT_EQ(dlg->PrintKolorE->Color(), 0x778899u);
}

TEST(SublayerDialogTest, CancelIsRefusedWhileTheCancelButtonIsDisabled) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TChangePodwarstwaHeader>();
  dlg->Cancel->SetEnabled(false);
  // This close is refused, so the window stays up and the next answer, a click on BitBtn4, is what
  // ends the first ShowModal. Disabling Cancel blocks leaving without a choice but not the action
  // buttons.
  responder.AnswerForm([](TForm& form) { form.Close(); });
  responder.AnswerForm([](TForm& form) { dynamic_cast<TChangePodwarstwaHeader&>(form).BitBtn4->Click(); });
  EXPECT_EQ(dlg->ShowModal(), TChangePodwarstwaHeader::kDeleteContent);
  dlg->Cancel->SetEnabled(true);
  responder.AnswerForm([](TForm& form) { form.Close(); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  responder.AnswerForm([](TForm& form) {
    dynamic_cast<TChangePodwarstwaHeader&>(form).MovePodwarstwaBtn->Click();
  });
  EXPECT_EQ(dlg->ShowModal(), TChangePodwarstwaHeader::kMoveContent);
}

TEST(SublayerDialogTest, NumberGoesIntoTheCaption) {
  auto dlg = MakeForm<TChangePodwarstwaHeader>();
  TChangePodwarstwaHeader::AppendNumberToCaption(*dlg, 4);
  EXPECT_EQ(dlg->Caption(), "Edycja nagłówka podwarstwy - 4");
  // A second call replaces the earlier number: the caption ends in "- 12", not in "- 4 - 12".
  TChangePodwarstwaHeader::AppendNumberToCaption(*dlg, 12);
  EXPECT_EQ(dlg->Caption(), "Edycja nagłówka podwarstwy - 12");
}

// The dialog is given a pointer to the fake layers, so they are declared before it and outlive it.
// It has no view background, which the text dialog must accept.
struct MaskingFixture : ::testing::Test {
  MaskingFixture() { dlg = MakeForm<TChangeTextowaPodwarstwaHeader>(nullptr, &layers); }
  // Picks sublayer Number of the chosen layer and adds it.
  void Add(int Number) {
    // Entry 0 of the list is "Wszystkie", so entry n is sublayer n, and Add(0) chooses all
    // sublayers.
    dlg->ZasPodwL->UserSelect(Number);
    dlg->ZasAdd->Click();
  }
  // Gives the numbers in the record's own order, which can differ from the order of the names on
  // screen.
  std::vector<int> Record() const {
    const auto& r = dlg->ZasloniecieRecord();
    return std::vector<int>(r.Numbers, r.Numbers + r.Count);
  }
  FakeLayers layers;
  std::unique_ptr<TChangeTextowaPodwarstwaHeader> dlg;
};

TEST_F(MaskingFixture, NothingAndEverythingDisableTheLists) {
  EXPECT_EQ(dlg->ZasWarstwa->Items().ToVector(), (Texts{"Nic", "Wszystkie", "DROGI", "RZEKI"}));
  // The empty name stands for "Nic" and "*" for "Wszystkie". Neither names a single layer, so
  // there are no sublayers to choose from.
  for (const char* layer : {"", "*"}) {
    dlg->SetZasWarstwa(layer);
    EXPECT_EQ(dlg->GetZasWarstwa(), layer);
    EXPECT_FALSE(dlg->ZasPodwL->Enabled());
    EXPECT_FALSE(dlg->ZasAdd->Enabled());
    EXPECT_FALSE(dlg->ZasDel->Enabled());
    EXPECT_FALSE(dlg->ZasPodwarstwa->Enabled());
  }
  // A layer the list does not know stays named.
  dlg->SetZasWarstwa("STARA");
  EXPECT_EQ(dlg->GetZasWarstwa(), "STARA");
}

TEST_F(MaskingFixture, EleventhSublayerIsNotAddedAndRemovalMovesTheLast) {
  // The layer is set before the record because the numbers are displayed under that layer's
  // sublayer names.
  dlg->SetZasWarstwa("DROGI");
  TZasloniecieRecord record;
  record.Count = 3;
  record.Numbers[0] = 4;
  record.Numbers[1] = 5;
  record.Numbers[2] = 6;
  dlg->SetZasPodwarstwy(record);
  EXPECT_EQ(dlg->ZasPodwarstwa->Items().ToVector(), (Texts{"DROGI_4", "DROGI_5", "DROGI_6"}));
  dlg->ZasPodwarstwa->UserSelect(0);
  dlg->ZasDel->Click();
  // Removing 4 from {4, 5, 6} moves the last number into the gap, giving {6, 5}. The visible list
  // stays sorted, so its positions do not match those of the record, and a removal must find the
  // number by the entry and not by the index.
  EXPECT_EQ(Record(), (std::vector<int>{6, 5}));
  EXPECT_EQ(dlg->ZasPodwarstwa->Items().ToVector(), (Texts{"DROGI_5", "DROGI_6"}));
  Add(5);  // already there
  EXPECT_EQ(Record(), (std::vector<int>{6, 5}));
  // Two numbers are held already, so the first eight of these nine fill the record to ten, and 11
  // is dropped.
  for (int n : {1, 2, 3, 4, 7, 8, 9, 10, 11}) Add(n);
  EXPECT_EQ(Record(), (std::vector<int>{6, 5, 1, 2, 3, 4, 7, 8, 9, 10}));
  EXPECT_EQ(dlg->ZasPodwarstwa->Items().Count(), 10);
}

TEST_F(MaskingFixture, AllSublayersStateAndBack) {
  dlg->SetZasWarstwa("RZEKI");
  // A record with no numbers set means the whole layer is masked, shown as the single entry
  // "Wszystko". Adding is then disabled until that entry is removed.
  TZasloniecieRecord all;
  dlg->SetZasPodwarstwy(all);
  EXPECT_EQ(dlg->ZasPodwarstwa->Items().ToVector(), Texts{"Wszystko"});
  EXPECT_FALSE(dlg->ZasAdd->Enabled());
  EXPECT_FALSE(dlg->ZasPodwL->Enabled());
  dlg->ZasPodwarstwa->UserSelect(0);
  dlg->ZasDel->Click();
  EXPECT_TRUE(dlg->ZasAdd->Enabled());
  EXPECT_TRUE(dlg->ZasPodwarstwa->Items().ToVector().empty());
  Add(2);
  EXPECT_EQ(Record(), std::vector<int>{2});
  Add(0);  // "Wszystkie"
  // Count is checked directly because 0 means all sublayers here, not none.
  EXPECT_EQ(dlg->ZasloniecieRecord().Count, 0);
  EXPECT_EQ(dlg->ZasPodwarstwa->Items().ToVector(), Texts{"Wszystko"});
  // A record that claims more than ten numbers is read as ten.
  TZasloniecieRecord bad;
  bad.Count = 200;
  dlg->SetZasPodwarstwy(bad);
  EXPECT_EQ(dlg->ZasloniecieRecord().Count, 10);
}

TEST(TextSublayerDialogTest, SettersAndGetters) {
  auto dlg = MakeForm<TChangeTextowaPodwarstwaHeader>();
  EXPECT_EQ(dlg->HelpContext(), 418);
  EXPECT_EQ(dlg->NotClipCB->Caption(), "Nie podlega obcinaniu");
  dlg->SetJustyfikacja(3);
  EXPECT_EQ(dlg->Justyfikacja(), 3);
  EXPECT_EQ(dlg->Justyfikacja1->Justyfikacja(), 3);
  dlg->SetWysokosc(2.75f);
  EXPECT_EQ(dlg->WysokoscE->Text(), "2.75");
  // Multipliers keep three decimals, as 7.125 shows, while thickness is rounded to two.
  dlg->SetMnozniki({0.25f, 1.5f, 3.0f, 7.125f});
  EXPECT_EQ(dlg->s500->Text(), "0.25");
  EXPECT_EQ(dlg->s5000->Text(), "7.125");
  dlg->SetItalic(true);
  dlg->SetCzyKat(true);
  dlg->SetZatrzask(2);
  EXPECT_TRUE(dlg->GetItalic());
  EXPECT_TRUE(dlg->GetCzyKat());
  EXPECT_EQ(dlg->GetZatrzask(), 2);
  // Automatic width locks the thickness field; the click below switches it off and unlocks the
  // field again.
  dlg->SetAutoWidth(true);
  EXPECT_TRUE(dlg->GetAutoWidth());
  EXPECT_FALSE(dlg->Grubosc1E->Enabled());
  dlg->AutoWidth->Click();
  EXPECT_TRUE(dlg->Grubosc1E->Enabled());
  // The numbers lie as on a numeric keypad: this point gives 3, and the one near the top left
  // corner gives 7.
  dlg->Justyfikacja1->ClickAt(95, 45);
  EXPECT_EQ(dlg->Justyfikacja(), 3);
  dlg->Justyfikacja1->ClickAt(5, 5);
  EXPECT_EQ(dlg->Justyfikacja(), 7);
}

}  // namespace

namespace {

// The list of available sublayers is replaced while the dialog is shown.
TEST_F(MaskingFixture, ChoosingALayerInTheShownDialogRefillsTheLists) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    // "Nic" and "Wszystkie" take positions 0 and 1, so the layers start at 2 and position 3 is
    // "RZEKI".
    dlg->ZasWarstwa->UserSelect(3);
    EXPECT_EQ(dlg->ZasPodwL->Items().ToVector(), (Texts{"Wszystkie", "RZEKI_1", "RZEKI_2"}));
    EXPECT_TRUE(dlg->ZasDel->Enabled());
    dlg->ZasWarstwa->UserSelect(2);
    // Twelve sublayers and the leading "Wszystkie" make 13 entries, so index 12 is the last
    // sublayer. Nothing of "RZEKI" may remain.
    EXPECT_EQ(dlg->ZasPodwL->Items().Count(), 13);
    EXPECT_EQ(dlg->ZasPodwL->Items()[12], "DROGI_12");
    dlg->ZasPodwL->UserSelect(0);
    dlg->ZasAdd->Click();
    dlg->BitBtn1->Click();
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->GetZasWarstwa(), "DROGI");
  EXPECT_EQ(dlg->ZasloniecieRecord().Count, 0);
}

}  // namespace

namespace {

// The common fields first, then the kind's own, then the button row; the
// panels of the sample and the print colour are reached too.
TEST(SublayerDialogKeysTest, TabFollowsTheScreenEnterAcceptsEscapeCancels) {
  const Texts common = {"DlugaNazwa", "Visible",  "NotClipCB", "Preview",
                        "WarWysw",    "BitBtn2",  "Grubosc1E", "PrintKolorE"};
  // Nazwa stands last because the focus starts there and the ring returns to it.
  const Texts buttons = {"MovePodwarstwaBtn", "BitBtn4", "BitBtn1", "Cancel", "BitBtn3", "Nazwa"};
  auto expected = [&](const Texts& own) {
    Texts all = common;
    all.insert(all.end(), own.begin(), own.end());
    all.insert(all.end(), buttons.begin(), buttons.end());
    return all;
  };
  FakeLayers layers;
  LineDialog line;
  auto text = MakeForm<TChangeTextowaPodwarstwaHeader>(nullptr, &layers);
  // A named layer enables ZasPodwarstwa and ZasDel, which disabled could not take the focus.
  // ZasPodwL and ZasAdd are absent from the order below: they are disabled while all sublayers are
  // masked.
  text->SetZasWarstwa("RZEKI");
  const struct {
    TChangePodwarstwaHeader* dlg;
    Texts order;
  } cases[] = {
      {line.dlg.get(), expected({"TypLini", "mnoznik", "Grubosc", "JakZ", "Grubosc2E", "Grubosc3E"})},
      {text.get(), expected({"Italic", "CzyKat", "Wysokosc", "Justyfikacja1", "Zatrzask", "s500",
                             "s1000", "s2000", "s5000", "HeightCantChange", "JustCantChange",
                             "AutoWidth", "ZasWarstwa", "ZasPodwarstwa", "ZasDel"})},
  };
  for (const auto& c : cases) {
    // Each dialog gets its own responder, so answers left over from one cannot reach the next.
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      EXPECT_EQ(Focused(form), "Nazwa");
      // The step count is the length of the expected order, so the walk ends where it began, and
      // Enter is then sent from Nazwa.
      EXPECT_EQ(TabThrough(form, static_cast<int>(c.order.size())), c.order) << form.Caption();
      c.dlg->Nazwa->SendKey(VK_RETURN);
    });
    EXPECT_EQ(c.dlg->ShowModal(), mrOk) << c.dlg->Caption();
    responder.AnswerForm([&](TForm&) { c.dlg->WarWysw->SendKey(VK_ESCAPE); });
    EXPECT_EQ(c.dlg->ShowModal(), mrCancel) << c.dlg->Caption();
  }
}

// Enter on a wrong field shows the message and leaves the dialog open, as
// the OK button does.
TEST(SublayerDialogKeysTest, EnterOnAWrongFieldKeepsTheDialogOpen) {
  TScriptedResponder responder(Fail);
  LineDialog line;
  responder.AnswerForm([&](TForm&) {
    line.dlg->mnoznik->SetText("0");
    line.dlg->mnoznik->SendKey(VK_RETURN);
  });
  responder.AnswerMessageBox(IDOK);
  // The same ShowModal goes on after the box. The field is corrected in place and Enter is pressed
  // again, which now closes the dialog with mrOk.
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(Focused(form), "mnoznik");
    line.dlg->mnoznik->SetText("2");
    line.dlg->mnoznik->SendKey(VK_RETURN);
  });
  EXPECT_EQ(line.dlg->ShowModal(), mrOk);
  EXPECT_FLOAT_EQ(line.dlg->Mnoznik(), 2.0f);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "mnożnik nie może być zerem");
}

}  // namespace

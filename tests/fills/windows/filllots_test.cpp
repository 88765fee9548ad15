// The dialogs of the fills from the databases and the filter choice window:
// the filter lists by kind and right, the values remembered for the run
// (also after "Anuluj"), the base choice of the extra-parcel dialog, and
// what the keyboard reaches (Enter, Escape, one Alt letter per control).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/view/ntvview.h"
#include "common/fail.h"
#include "fills/layers/styles.h"
#include "fills/windows/fillkeys.h"
#include "fills/windows/filllots.h"
#include "fills/windows/filterlotswnd.h"
#include "fills/windows/styledialog.h"
#include "interfaces/plugins.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace filllots_test {

using namespace platform;

// The texts of a combo box's items.
std::vector<std::string> Texts(TComboBox& Box) {
  std::vector<std::string> r;
  for (int i = 0; i < Box.Items().Count(); ++i) r.push_back(Box.Items()[i]);
  return r;
}

class FillDbDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    libs_ = LoadPluginLibraries(TEST_FILTER_PLUGIN_DIR);
    InstallFilterDescrs(libs_.FilterDlls);
  }
  void TearDown() override {
    FreeApplicationForms();
    FillDialogMemory() = {};
    LastFilterLotsIndex() = 0;
    ReleaseFilterDescrs();
    libs_ = {};
  }
  TPluginLibraries libs_;
};

// Without the right only "Bez filtru"; with it the plug-ins of the list's
// kind by their descriptions (fill filters of parcels for the parcel
// dialogs, record filters of parcels or of objects for the choice window).
TEST_F(FillDbDialogs, TheFilterListsHoldThePluginsOfTheirKindOnlyWithTheRight) {
  const std::vector<std::string> none{"Bez filtru"};
  EXPECT_EQ(Texts(*MakeForm<TFillLots>(false)->Part.Filters), none);
  EXPECT_EQ(Texts(*MakeForm<TFilterLotsWnd>(true, false)->Filters), none);
  EXPECT_EQ(Texts(*MakeForm<TFilterLotsWnd>(false, false)->Filters), none);

  EXPECT_EQ(Texts(*MakeForm<TFillLots>(true)->Part.Filters),
            (std::vector<std::string>{"Bez filtru", "Wypełnienie testowe"}));
  auto lots = MakeForm<TFilterLotsWnd>(true, true);
  EXPECT_EQ(lots->Caption(), "Filtrowanie działek");
  std::vector<std::string> expected{"Bez filtru"};
  for (TFilterDescr* d : FiltersOfKind(TOLVIKA_FILTER_LOTS)) expected.push_back(d->Description());
  EXPECT_EQ(Texts(*lots->Filters), expected);
  EXPECT_NE(std::find(expected.begin(), expected.end(), "Filtr działek testowy"), expected.end());
  lots->Filters->SetItemIndex(1);
  EXPECT_EQ(lots->SelectedFilter(), FiltersOfKind(TOLVIKA_FILTER_LOTS)[0]);
  lots->Filters->SetItemIndex(0);
  EXPECT_EQ(lots->SelectedFilter(), nullptr);

  auto objects = MakeForm<TFilterLotsWnd>(false, true);
  EXPECT_EQ(objects->Caption(), "Filtrowanie obiektów");
  EXPECT_EQ(Texts(*objects->Filters), (std::vector<std::string>{"Bez filtru", "Filtr obiektów testowy"}));
}

// A dialog remembers its colour and filter entry when it goes, confirmed or
// cancelled; the next one (of any of the fill dialogs for the colour)
// starts with them; the choice window keeps its own entry. A remembered
// entry beyond a shorter list (no right) starts on "Bez filtru".
TEST_F(FillDbDialogs, CancelledDialogsStillRememberTheirValues) {
  EXPECT_EQ(FillDialogMemory().Colour, 0x0000FFu) << "red at start";
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& Form) {
        auto& d = dynamic_cast<TFillLots&>(Form);
        EXPECT_EQ(d.Part.ColorPanel->Color(), 0x0000FFu);
        EXPECT_EQ(d.Part.Filters->ItemIndex(), 0);
        EXPECT_EQ(d.Part.Style(), 1);
        d.Part.ColorPanel->SetColor(0x123456);
        d.Part.Filters->SetItemIndex(1);
        d.Part.BitBtn2->Click();
      },
      "Szrafura działek");
  EXPECT_NE(MakeForm<TFillLots>(true)->ShowModal(), mrOk);

  auto again = MakeForm<TFillExtraLots>(true, std::vector<TExtraLotsDB>{}, false);
  EXPECT_EQ(again->Part.ColorPanel->Color(), 0x123456u);
  EXPECT_EQ(again->Part.Filters->ItemIndex(), 1);
  again.reset();
  EXPECT_EQ(MakeForm<TFillLots>(false)->Part.Filters->ItemIndex(), 0);

  auto choice = MakeForm<TFilterLotsWnd>(false, true);
  EXPECT_EQ(choice->Filters->ItemIndex(), 0);
  choice->Filters->SetItemIndex(1);
  choice.reset();
  EXPECT_EQ(LastFilterLotsIndex(), 1);
  EXPECT_EQ(MakeForm<TFilterLotsWnd>(true, true)->Filters->ItemIndex(), 1);
}

// "Dotyczy wszystkich baz" starts checked and disabled with no base chosen;
// a chosen base enables and unchecks it; checking it again disables it and
// clears the choice. Contours give the dialog its other caption.
TEST_F(FillDbDialogs, TheExtraDialogMeansAllBasesOrTheOneChosen) {
  std::vector<TExtraLotsDB> bases{{"Pierwsza", nullptr}, {"Druga", nullptr}};
  auto d = MakeForm<TFillExtraLots>(true, bases, false);
  EXPECT_EQ(d->Caption(), "Szrafura dodatkowych działek");
  EXPECT_EQ(Texts(*d->List), (std::vector<std::string>{"Pierwsza", "Druga"}));
  EXPECT_TRUE(d->FillAll->Checked());
  EXPECT_FALSE(d->FillAll->Enabled());
  EXPECT_EQ(d->List->ItemIndex(), -1);

  d->List->SetItemIndex(1);
  d->ListChange();
  EXPECT_FALSE(d->FillAll->Checked());
  EXPECT_TRUE(d->FillAll->Enabled());
  d->FillAll->Click();
  EXPECT_TRUE(d->FillAll->Checked());
  EXPECT_FALSE(d->FillAll->Enabled());
  EXPECT_EQ(d->List->ItemIndex(), -1);
  EXPECT_EQ(MakeForm<TFillExtraLots>(true, bases, true)->Caption(), "Szrafura konturów klasyfikacyjnych");
}

// Enter confirms and Escape cancels every dialog; the controls reached by
// Alt letters have one letter each (the objects dialog: fillobjects_test).
TEST_F(FillDbDialogs, TheKeyboardReachesEveryDialog) {
  auto lots = MakeForm<TFillLots>(true);
  auto extra = MakeForm<TFillExtraLots>(true, std::vector<TExtraLotsDB>{}, false);
  auto choice = MakeForm<TFilterLotsWnd>(true, true);
  for (TFillDialogPart* part : {&lots->Part, &extra->Part}) {
    EXPECT_TRUE(part->BitBtn1->Default());
    EXPECT_TRUE(part->BitBtn2->Cancel());
  }
  EXPECT_TRUE(choice->BitBtn1->Default());
  EXPECT_TRUE(choice->BitBtn2->Cancel());
  for (TForm* form : std::vector<TForm*>{lots.get(), extra.get(), choice.get()}) fillkeys::ExpectDistinctLetters(*form);
}

// "Zmień kolor" and "Zmień styl" take what their dialogs chose; a
// cancelled one changes nothing.
TEST_F(FillDbDialogs, TheColourAndStyleButtonsTakeTheirDialogsChoice) {
  auto d = MakeForm<TFillLots>(true);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& Dialog) {
    EXPECT_EQ(dynamic_cast<TColorDialog&>(Dialog).Color(), 0x0000FFu);
    dynamic_cast<TColorDialog&>(Dialog).SetColor(0x00FF00);
    return true;
  });
  d->Part.ChangeColor->Click();
  EXPECT_EQ(d->Part.Colour(), 0x00FF00u);
  responder.AnswerDialog([](TCommonDialog&) { return false; });
  d->Part.ChangeColor->Click();
  EXPECT_EQ(d->Part.Colour(), 0x00FF00u);
  responder.AnswerForm([](TForm& Form) {
    Form.Get<TStyleGrid>("Viewer").SetRow(26);
    Form.SetModalResult(mrOk);
  });
  d->Part.ChangeStyle->Click();
  EXPECT_EQ(d->Part.Style(), 25);
  EXPECT_EQ(d->Part.StyleSample->Style(), 25);
}

}  // namespace filllots_test

// The objects fill dialog "Szrafura obiektów" over an objects manager
// without databases: its picker's fields first, the fill's fields under
// them, the picker's buttons last (its help button hidden), one Alt letter
// per control, the fill filters of objects offered with the right, and its
// own filter entry remembered beside the colour the fill dialogs share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "fills/windows/fillkeys.h"
#include "fills/windows/fillobjects.h"
#include "interfaces/plugins.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "topo/manager/objects.h"

namespace fillobjects_test {

using namespace platform;

class FillObjectsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    PickerChoices() = {};
  }
  void TearDown() override {
    FreeApplicationForms();
    FillDialogMemory() = {};
    PickerChoices() = {};
  }
  TObjects objects{1};
};

TEST_F(FillObjectsDialog, ThePickerComesFirstAndEveryControlHasItsLetter) {
  auto d = MakeForm<TFillObjects>(objects, true);
  EXPECT_EQ(d->Caption(), "Szrafura obiektów");
  EXPECT_FALSE(d->HelpBtn->Visible());
  EXPECT_TRUE(d->OkBtn->Default());
  EXPECT_TRUE(d->CancelBtn->Cancel());
  EXPECT_GT(d->Part.Filters->Top(), d->ID->Top());
  EXPECT_GT(d->OkBtn->Top(), d->Part.StylePanel->Top());
  EXPECT_EQ(d->Part.BitBtn1, nullptr) << "the picker's own buttons serve";
  fillkeys::ExpectDistinctLetters(*d);
}

TEST_F(FillObjectsDialog, ItsFilterEntryIsItsOwnAndTheColourShared) {
  TPluginLibraries libs = LoadPluginLibraries(TEST_FILTER_PLUGIN_DIR);
  InstallFilterDescrs(libs.FilterDlls);
  FillDialogMemory().LotsFilter = 1;
  {
    auto d = MakeForm<TFillObjects>(objects, true);
    // The test plug-ins have no fill filter of objects.
    EXPECT_EQ(d->Part.Filters->Items().Count(), static_cast<int>(FiltersOfKind(TOLVIKA_FILL_OBJECTS).size()) + 1);
    EXPECT_EQ(d->Part.Filters->ItemIndex(), 0);
    d->Part.ColorPanel->SetColor(0x00AA00);
  }
  EXPECT_EQ(FillDialogMemory().Colour, 0x00AA00u);
  EXPECT_EQ(FillDialogMemory().ObjectsFilter, 0);
  EXPECT_EQ(FillDialogMemory().LotsFilter, 1);
  ReleaseFilterDescrs();
}

}  // namespace fillobjects_test

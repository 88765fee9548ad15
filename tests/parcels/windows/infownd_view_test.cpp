// The information windows in the program's cadastral view of the example
// set: the context a tool gives them (base name, the view's survey-document
// service, the document's decimals), the short parcel window drawing its
// outline through the real map view and closing, and the element
// information maker giving a cadastral view the window with the survey-
// document buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "parcels/tools/grobjinfooperat.h"
#include "parcels/windows/infownd.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/config.h"
#include "view/tools/eleminfo.h"

namespace infownd_view_test {

using namespace platform;

class InfoViewTest : public ExampleWindowTest {
 protected:
  void SetUp() override {
    ExampleWindowTest::SetUp();
    LotAreaSum() = TLotAreaSum{};
  }
  void TearDown() override {
    LotAreaSum() = TLotAreaSum{};
    ExampleWindowTest::TearDown();
  }
};

TEST_F(InfoViewTest, WindowsOfTheExampleSetsMainBase) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  const TInfoWindowContext context = InfoContextOf(*group);
  EXPECT_EQ(context.BaseName, "Główna baza");
  EXPECT_EQ(context.Operats, &view.OperatService());
  EXPECT_EQ(context.Decimals, group->Settings().Decimals);

  TLotClass lot;
  ASSERT_TRUE(group->LotsService().FirstLot(lot));
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& form) {
          auto& w = static_cast<TLotShortInfo&>(form);
          EXPECT_EQ(w.NumberLab->Caption(), lot.Rec.Number);
          EXPECT_GE(w.Ring().size(), 4u);
          EXPECT_TRUE(w.OutlineDrawn());
          w.Sum->Click();
          w.BitBtn1->Click();
        },
        "Podstawowe informacje o działce");
    ShowLotShortInfo(lot.Rec, *group, context);
  }
  EXPECT_GT(LotAreaSum().Plane, 0);

  const TElementInfoMaker& maker = ElementInfoMaker();
  ASSERT_TRUE(static_cast<bool>(maker));
  std::unique_ptr<TGrObjInfo> info = maker(view, 0);
  auto* withOperat = dynamic_cast<TGrObjInfoOperat*>(info.get());
  ASSERT_NE(withOperat, nullptr);
  EXPECT_FALSE(withOperat->OperatInfo->Enabled());
  EXPECT_FALSE(withOperat->OperatSet->Enabled());
}

}  // namespace infownd_view_test

// "Konfiguracja obiektów" of the objects manager on the example set: a code
// added to the catalogue "Sytuacja" and saved reopens the open databases
// with it, and the object active before is gone; cancelled, nothing
// changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cadastre/view/example_window.h"
#include "common/fail.h"
#include "controls/grid/datagrid.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/objectdb.h"
#include "topo/install.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"
#include "topo/windows/objconfigwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace configure_test {

using namespace platform;

class ConfigureTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallTopoObjects();
    window = OpenExample();
    ASSERT_NE(window, nullptr);
    objects = dynamic_cast<TObjects*>(&ViewOf(*window).Objects());
    ASSERT_NE(objects, nullptr);
  }
  void TearDown() override { TearDownFrame(); }

  bool HasCode(const std::string& Code) {
    TObjects::TNamedList codes;
    objects->ForEachCodeDescr(nullptr, codes);
    for (const auto& [name, database] : codes)
      if (name.rfind(Code, 0) == 0 && database->Catalogue().Name == "Sytuacja")
        return true;
    return false;
  }
  // "Sytuacja" chosen in the catalogue chooser.
  static void ChooseSytuacja(TForm& Form) {
    auto& chooser = dynamic_cast<TSelectObjCatWnd&>(Form);
    chooser.List->SetItemIndex(chooser.List->Items().IndexOf("Sytuacja"));
    chooser.OkBtn->Click();
  }

  TNMDIChild* window = nullptr;
  TObjects* objects = nullptr;
};

TEST_F(ConfigureTest, ACodeAddedReopensTheDatabasesWithoutAnActiveObject) {
  TScriptedResponder responder(Fail);
  frame->ObjectButton(kOpenObjectsButton)->SetDown(true);
  frame->ButtonClick(*frame->ObjectButton(kOpenObjectsButton));
  ASSERT_EQ(objects->Databases.size(), 2u);
  TObjectDatabase* sytuacja = objects->Databases[1].get();
  ASSERT_EQ(sytuacja->Catalogue().Name, "Sytuacja");
  ASSERT_TRUE(sytuacja->FindAndShowObject("STAW", "", "1"));
  ASSERT_NE(objects->ActiveObject, -1);
  EXPECT_FALSE(HasCode("NOWY"));

  // Cancelled in the configuration window: the databases stay as they were.
  responder.AnswerForm(ChooseSytuacja, kSelectObjCatCaption);
  responder.AnswerForm([](TForm& Form) { dynamic_cast<TObjConfigWnd&>(Form).CancelBtn->Click(); },
                       "Konfiguracja obiektów w katalogu Sytuacja");
  objects->ConfigureDatabase();
  EXPECT_NE(objects->ActiveObject, -1);

  responder.AnswerForm(ChooseSytuacja, kSelectObjCatCaption);
  responder.AnswerForm(
      [](TForm& Form) {
        auto& w = dynamic_cast<TObjConfigWnd&>(Form);
        w.AddClick();
        w.Grid->SetCells(kCfgCode, w.Grid->RowCount() - 1, "NOWY");
        w.GridUserChanged();
        w.OkBtn->Click();
      },
      "Konfiguracja obiektów w katalogu Sytuacja");
  objects->ConfigureDatabase();
  EXPECT_TRUE(objects->DatabasesOpen());
  EXPECT_EQ(objects->Databases.size(), 2u);
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_EQ(objects->CurrentDatabase, nullptr);
  EXPECT_TRUE(HasCode("NOWY"));
}

}  // namespace configure_test

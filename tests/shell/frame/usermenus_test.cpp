// The user menus of the profile shown as toolbars in the main form's bottom
// dock: a good menu gets a toolbar named by its key, a broken one is told
// ("Błąd w menu: " with its file) and left out.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "controls/toolbars/toolbarpos.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainform.h"

namespace {

TEST(UserMenus, GoodMenusBecomeBottomToolbarsAndABrokenOneIsTold) {
  platform::EnsureApplication();
  ScratchFolder folder;
  namespace fs = std::filesystem;
  const std::string menus = TOLVIKA_EXAMPLE_MENUS;
  const std::string broken = folder / "zly.mnu";
  {
    std::ofstream out(broken);
    out << "to nie jest menu\r\n";
  }
  const std::string ini = folder / "tolvika.ini";
  {
    platform::TIniFile file(ini);
    file.WriteString(kActivityMenus, "1", "Pierwsze," + menus + "/aktywn.mnu");
    file.WriteString(kActivityMenus, "2", "Zepsute," + broken);
    file.WriteString(kActivityMenus, "3", "Drugie," + menus + "/aktywn.mnu");
    file.WriteString(kActivityMenus, "4", "Bez pliku,");
    file.UpdateFile();
  }
  auto form = platform::MakeForm<TMainForm>();
  form->ProfileIni = ini;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  form->LoadUserMenu(kActivityMenus, form->AMenus);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd w menu: " + broken);
  ASSERT_EQ(form->AMenus.size(), 2u);
  EXPECT_EQ(form->AMenus[0]->MenuBar().Name(), "AMenuToolbar1");
  EXPECT_EQ(form->AMenus[1]->MenuBar().Name(), "AMenuToolbar3");
  for (const auto& menu : form->AMenus) {
    EXPECT_EQ(menu->MenuBar().DockedTo(), form->DockBottom);
    EXPECT_EQ(menu->MenuBar().Caption(), &menu == &form->AMenus[0] ? "Pierwsze" : "Drugie");
    ASSERT_GT(menu->MenuBar().OrderList().size(), 0u);
    // No document is open: the buttons wait for one.
    for (platform::TControl* button : menu->MenuBar().OrderList()) EXPECT_FALSE(button->Enabled());
  }
  // Positions saved and restored by the toolbar's name.
  form->AMenus[1]->MenuBar().SetDockedTo(form->DockTop);
  SaveToolbarPositionsToIni(*form, ini);
  form->AMenus[1]->MenuBar().SetDockedTo(form->DockBottom);
  LoadToolbarPositionsFromIni(*form, ini);
  EXPECT_EQ(form->AMenus[1]->MenuBar().DockedTo(), form->DockTop);
  // Freeing a menu frees its toolbar.
  form->AMenus.pop_back();
  EXPECT_EQ(form->FindComponent("AMenuToolbar3"), nullptr);
}

}  // namespace

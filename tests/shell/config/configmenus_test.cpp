#include "shell/config/configmenus.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/config_pages.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "controls/toolbars/toolbar.h"
#include "layerui/menueditor.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "shell/config/configdialog.h"
#include "shell/frame/mainform.h"

// The menu and users pages over a scratch settings file: what the lists
// load, which changes mark the menus changed, what OK writes (and what a
// failed write leaves), the rename refusing a comma, and the users key.

namespace {

using namespace platform;

using TPairs = std::vector<std::pair<std::string, std::string>>;

class ConfigMenusTest : public ::testing::Test, public ConfigPageHost {
 protected:
  void SetUp() override {
    EnsureApplication();
    if (const char* old = ::getenv("TOLVIKA_SYSDIR")) oldSysDir_ = old;
    ::setenv("TOLVIKA_SYSDIR", (folder / "sys").c_str(), 1);
    pages.IniFile = ini;
  }
  void TearDown() override {
    if (oldSysDir_) ::setenv("TOLVIKA_SYSDIR", oldSysDir_->c_str(), 1);
    else ::unsetenv("TOLVIKA_SYSDIR");
  }

  void Write(const std::string& Section, const TPairs& Keys) {
    TIniFile file(ini);
    for (const auto& [key, value] : Keys) file.WriteString(Section, key, value);
    file.UpdateFile();
  }
  // Key and value of every key of a section, in file order.
  TPairs Section(const std::string& Name) const {
    TPairs keys;
    const TIniFile file(ini);
    for (const std::string& key : file.ReadSection(Name)) keys.emplace_back(key, file.ReadString(Name, key, ""));
    return keys;
  }
  void LoadAll() {
    pages.LoadVMenu(config);
    pages.LoadAMenu(config);
    pages.LoadUsers(config);
    pages.ClearMenusChanged();
  }
  // What OK does with these pages.
  void SaveAll() {
    pages.CommitEdits();
    pages.SaveVMenu(config);
    pages.SaveAMenu(config);
    pages.SaveUsers(config);
  }
  static std::vector<std::string> Names(const TConfigMenuPages::TMenuPage& P) {
    return P.List->Items().ToVector();
  }

  ScratchFolder folder;
  std::string ini = folder / "tolvika.ini";
  TConfigMenuPages pages{kit, *form};
  TConfig config;

 private:
  std::optional<std::string> oldSysDir_;
};

TEST_F(ConfigMenusTest, ListLoadsTwoPartsSkipsEmptyValuesAndIsWrittenBackNumbered) {
  Write(kVisibilityMenus, {{"a", "Pierwsze,/m/p.mnu"}, {"b", ""}, {"c", "Trzy,/m/t.mnu,reszta"}, {"d", "Bez pliku"}});
  Write(kActivityMenus, {{"7", "Aktywne,/m/a.mnu"}});
  LoadAll();
  EXPECT_EQ(Names(pages.V), (std::vector<std::string>{"Pierwsze", "Trzy", "Bez pliku"}));
  EXPECT_EQ(pages.V.Files, (std::vector<std::string>{"/m/p.mnu", "/m/t.mnu", ""}));
  EXPECT_EQ(pages.V.List->ItemIndex(), 0);
  EXPECT_EQ(pages.V.File->Text(), "/m/p.mnu");
  EXPECT_FALSE(pages.MenusChanged());

  // Nothing changed: OK leaves both sections as they are.
  SaveAll();
  EXPECT_EQ(Section(kVisibilityMenus).size(), 4u);

  // Merely choosing another menu marks the menus changed: OK rewrites both.
  pages.V.List->UserSelect(1);
  EXPECT_EQ(pages.V.File->Text(), "/m/t.mnu");
  EXPECT_TRUE(pages.MenusChanged());
  SaveAll();
  EXPECT_EQ(Section(kVisibilityMenus),
            (TPairs{{"1", "Pierwsze,/m/p.mnu"}, {"2", "Trzy,/m/t.mnu"}, {"3", "Bez pliku,"}}));
  EXPECT_EQ(Section(kActivityMenus), (TPairs{{"1", "Aktywne,/m/a.mnu"}}));
}

TEST_F(ConfigMenusTest, TypedFileGoesToItsMenuAndWithNoMenuNothingIsWritten) {
  Write(kActivityMenus, {{"1", "A,/a.mnu"}, {"2", "B,/b.mnu"}});
  LoadAll();
  TConfigMenuPages::TMenuPage& a = pages.A;
  a.File->SetText("/inny.mnu");
  EXPECT_TRUE(pages.MenusChanged());
  a.List->UserSelect(1);
  EXPECT_EQ(a.Files, (std::vector<std::string>{"/inny.mnu", "/b.mnu"}));
  // Removing the chosen menu writes nothing into the slot that goes.
  a.File->SetText("/zgubiony.mnu");
  a.RemoveBtn->Click();
  EXPECT_EQ(Names(a), (std::vector<std::string>{"A"}));
  EXPECT_EQ(a.Files, (std::vector<std::string>{"/inny.mnu"}));
  EXPECT_EQ(a.List->ItemIndex(), 0);
  EXPECT_EQ(a.File->Text(), "/inny.mnu");
  // The last one removed: no menu chosen; the edit keeps its text and no
  // list entry takes it.
  a.RemoveBtn->Click();
  EXPECT_EQ(a.List->ItemIndex(), -1);
  a.File->SetText("/sierota.mnu");
  pages.MenuListChange(a);
  EXPECT_TRUE(a.Files.empty());
  EXPECT_EQ(a.File->Text(), "/sierota.mnu");
  a.RemoveBtn->Click();  // nothing chosen: nothing happens
  SaveAll();
  EXPECT_TRUE(Section(kActivityMenus).empty());
}

TEST_F(ConfigMenusTest, AddedMenusAreWrittenOnOkAndCancelLeavesBothSections) {
  Write(kVisibilityMenus, {{"1", "W,/w.mnu"}});
  Write(kActivityMenus, {{"1", "A,/a.mnu"}});
  const std::string before = ScratchFolder::Get(ini);
  LoadAll();
  pages.V.AddBtn->Click();
  pages.A.AddBtn->Click();
  EXPECT_EQ(Names(pages.V), (std::vector<std::string>{"W", "Nowe menu widoczności"}));
  EXPECT_EQ(Names(pages.A), (std::vector<std::string>{"A", "Nowe menu aktywności"}));
  EXPECT_EQ(pages.A.List->ItemIndex(), 1);
  EXPECT_EQ(pages.A.File->Text(), "");
  EXPECT_TRUE(pages.MenusChanged());
  // "Anuluj": the window closes without saving.
  EXPECT_EQ(ScratchFolder::Get(ini), before);

  pages.V.File->SetText("/nowe.mnu");
  SaveAll();
  EXPECT_EQ(Section(kVisibilityMenus), (TPairs{{"1", "W,/w.mnu"}, {"2", "Nowe menu widoczności,/nowe.mnu"}}));
  EXPECT_EQ(Section(kActivityMenus), (TPairs{{"1", "A,/a.mnu"}, {"2", "Nowe menu aktywności,"}}));
}

TEST_F(ConfigMenusTest, RenameRefusesACommaAndTakesTheNextName) {
  Write(kVisibilityMenus, {{"1", "Stara,/s.mnu"}});
  LoadAll();
  TScriptedResponder responder(Fail);
  auto type = [](const std::string& text) {
    return [text](TForm& form) {
      auto& input = dynamic_cast<TInputWnd&>(form);
      EXPECT_EQ(input.LabelText->Caption(), "Podaj nową nazwę");
      input.Value->SetText(text);
      input.OKBtn->Click();
    };
  };
  responder.AnswerForm(type("Zła,nazwa"), "Zmiana nazwy menu widoczności");
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm(type("Dobra"), "Zmiana nazwy menu widoczności");
  pages.V.ChangeBtn->Click();
  EXPECT_EQ(responder.Shown()[1].text, "Nazwa menu nie może zawierać przecinka.");
  EXPECT_EQ(Names(pages.V), (std::vector<std::string>{"Dobra"}));
  EXPECT_TRUE(pages.MenusChanged());
  // Cancelled: the name stays.
  responder.AnswerCancel();
  pages.V.ChangeBtn->Click();
  EXPECT_EQ(Names(pages.V), (std::vector<std::string>{"Dobra"}));
  SaveAll();
  EXPECT_EQ(Section(kVisibilityMenus), (TPairs{{"1", "Dobra,/s.mnu"}}));
}

TEST_F(ConfigMenusTest, AFailedWriteIsSaidAndLeavesTheOldSectionWhole) {
  Write(kVisibilityMenus, {{"1", "A,/a.mnu"}, {"2", "B,/b.mnu"}, {"3", "C,/c.mnu"}});
  const std::string before = ScratchFolder::Get(ini);
  LoadAll();
  pages.V.AddBtn->Click();
  TScriptedResponder responder(Fail);
  {
    FaultScope fault({FaultOp::Rename, 1, true, folder.Path()});
    responder.AnswerMessageBox(IDOK);
    responder.AnswerMessageBox(IDOK);
    SaveAll();
  }
  // The visibility menus and the users key; the activity list, empty and
  // absent before, changes nothing in the file.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[0].text.rfind("Błąd podczas zapisu konfiguracji", 0), 0u);
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(ScratchFolder::Get(ini), before);
  // Written once the file can be replaced again.
  SaveAll();
  EXPECT_EQ(Section(kVisibilityMenus).size(), 4u);
}

TEST_F(ConfigMenusTest, EditingTheMenuFileMarksTheMenusChangedOnlyWhenSaved) {
  const std::string menu = folder.Put("m.mnu", "x\r\n");
  Write(kActivityMenus, {{"1", "A," + menu}});
  LoadAll();
  EXPECT_TRUE(pages.V.EditMenuBtn->Enabled());
  EXPECT_EQ(pages.V.EditMenuBtn->Tag(), 0);
  EXPECT_EQ(pages.A.EditMenuBtn->Tag(), 1);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) { dynamic_cast<TkbeditForm&>(form).CancelBtn->Click(); }, "m.mnu");
  pages.A.EditFileBtn->Click();
  EXPECT_FALSE(pages.MenusChanged());
  responder.AnswerForm([](TForm& form) { dynamic_cast<TkbeditForm&>(form).SaveBtn->Click(); }, "m.mnu");
  pages.A.EditFileBtn->Click();
  EXPECT_TRUE(pages.MenusChanged());

  // "Zmień" puts the chosen file into the edit.
  pages.ClearMenusChanged();
  responder.AnswerFileName("/inne/b.mnu");
  pages.A.ChangeFileBtn->ChangeBtn->Click();
  EXPECT_EQ(pages.A.File->Text(), "/inne/b.mnu");
  EXPECT_TRUE(pages.MenusChanged());
}

TEST_F(ConfigMenusTest, UsersKeyIsWrittenOnEveryOkUnlessNamedMachineWide) {
  Write("Różności", {{"Użytkownicy", "/u/users.dat"}});
  LoadAll();
  EXPECT_EQ(pages.UsersFile->Text(), "/u/users.dat");
  {
    TIniFile file(ini);
    file.DeleteKey("Różności", "Użytkownicy");
    file.UpdateFile();
  }
  SaveAll();  // unchanged, written all the same
  EXPECT_EQ(Section("Różności"), (TPairs{{"Użytkownicy", "/u/users.dat"}}));
  pages.UsersFile->SetText("/u/inni.dat");
  SaveAll();
  EXPECT_EQ(Section("Różności"), (TPairs{{"Użytkownicy", "/u/inni.dat"}}));

  // Named in TvUsr.ini: the profile's key is left alone.
  ::mkdir((folder / "sys").c_str(), 0755);
  {
    TIniFile sys(folder / "sys/TvUsr.ini");
    sys.WriteString("Logowanie", "Użytkownicy", "/etc/users.dat");
    sys.UpdateFile();
  }
  LoadAll();
  pages.UsersFile->SetText("/u/trzeci.dat");
  SaveAll();
  EXPECT_EQ(Section("Różności"), (TPairs{{"Użytkownicy", "/u/inni.dat"}}));
}

TEST_F(ConfigMenusTest, CaptionsAndShortcutsOfThePages) {
  struct Case {
    TPanel* page;
    std::vector<std::string> captions;
  };
  for (const Case& c : {Case{pages.VMenu, {"&Nazwa menu:", "&Dodaj", "&Usuń", "Z&mień", "&Plik z menu:", "&Edytuj plik", "Edy&tuj menu"}},
                        Case{pages.AMenu, {"&Nazwa menu:", "&Dodaj", "&Usuń", "Z&mień", "&Plik z menu:", "&Edytuj plik", "Edy&tuj menu"}},
                        Case{pages.Users, {"&Nazwa pliku z użytkownikami:"}}}) {
    std::vector<std::string> found;
    for (int i = 0; i < c.page->ControlCount(); ++i) {
      const std::string& caption = c.page->Controls(i)->Caption();
      if (caption.find('&') != std::string::npos) found.push_back(caption);
    }
    for (const std::string& caption : c.captions)
      EXPECT_NE(std::find(found.begin(), found.end(), caption), found.end()) << caption;
  }
  EXPECT_EQ(pages.V.ChangeFileBtn->ChangeBtn->Caption(), "Zm&ień");
  EXPECT_EQ(pages.UsersChangeFileBtn->ChangeBtn->Caption(), "&Zmień");
  EXPECT_FALSE(pages.V.ChangeFileBtn->EditBtn->Visible());
}

TEST_F(ConfigMenusTest, EditMenuOpensTheMenuEditorOnTheChosenMenu) {
  const std::string vmenu = folder.Put("v.mnu", "1\r\n****\r\nPrzycisk,,\r\n**\r\nPozycja,,,\r\nW * KAT\\A\r\n");
  const std::string amenu = folder.Put("a.mnu", "7\r\n");
  Write(kVisibilityMenus, {{"1", "Widoczność," + vmenu}});
  Write(kActivityMenus, {{"1", "Aktywność," + amenu}});
  LoadAll();
  // The editor fills its pick lists from the symbol and line-style
  // libraries, made (and their missing files said) once, as at start-up,
  // and released after the test, before the settings they follow go.
  struct ReleaseLibraries {
    ~ReleaseLibraries() {
      ReleaseSymbolManager();
      ReleaseLineManager();
    }
  } release;
  SymbolManager();
  LineManager();
  TScriptedResponder responder(Fail);
  // Cancel: nothing changed.
  responder.AnswerForm(
      [](TForm& form) {
        auto& editor = dynamic_cast<TAVMenuEditor&>(form);
        EXPECT_EQ(editor.MenuKind, 1);
        EXPECT_EQ(editor.Toolbar->Caption(), "Widoczność");
        editor.CancelBtn->Click();
      },
      "Edycja menu: " + vmenu);
  pages.V.EditMenuBtn->Click();
  EXPECT_FALSE(pages.MenusChanged());
  // OK writes the file and marks the menus changed (the main form reloads
  // them when the configuration is accepted).
  responder.AnswerForm(
      [](TForm& form) {
        auto& editor = dynamic_cast<TAVMenuEditor&>(form);
        editor.Margin->SetText("6");
        editor.OKBtn->Click();
      },
      "Edycja menu: " + vmenu);
  pages.V.EditMenuBtn->Click();
  EXPECT_TRUE(pages.MenusChanged());
  EXPECT_NE(ScratchFolder::Get(vmenu).find("Margines=6\r\n"), std::string::npos);

  // A menu file with an error: a message box, no editor.
  pages.ClearMenusChanged();
  responder.AnswerMessageBox(IDOK);
  pages.A.EditMenuBtn->Click();
  ASSERT_FALSE(responder.Shown().empty());
  EXPECT_EQ(responder.Shown().back().kind, TModalKind::MessageBox);
  EXPECT_EQ(responder.Shown().back().text.rfind("Błąd w menu: ", 0), 0u);
  EXPECT_EQ(responder.Shown().back().flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_FALSE(pages.MenusChanged());
  EXPECT_EQ(ScratchFolder::Get(amenu), "7\r\n");

  // A menu without a file: said, no editor.
  pages.A.File->SetText("");
  pages.ClearMenusChanged();
  responder.AnswerMessageBox(IDOK);
  pages.A.EditMenuBtn->Click();
  EXPECT_EQ(responder.Shown().back().text, "Nie podano pliku z menu.");
  EXPECT_FALSE(pages.MenusChanged());
}

}  // namespace

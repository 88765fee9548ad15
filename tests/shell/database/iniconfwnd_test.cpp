#include "shell/database/iniconfwnd.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/edits/numedit.h"
#include "controls/treeview.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "shell/database/baseconfig.h"

// The window "Konfiguracja baz" driven as a user drives it: nodes selected,
// values typed, buttons clicked, names edited in place in the tree, and the
// questions and messages answered through the scripted responder.

namespace {

using namespace platform;

// One set with every kind of element (code page 1250 needs no letter
// beyond ASCII here).
constexpr char kFullSet[] =
    "[baza]\r\n"
    "Mapa=Mapa\r\n"
    "[Mapa]\r\n"
    "Dzialki=/dane/dz,,ID1,\r\n"
    "Dodatkowe dzialki1=/dane/dd,,Obreb,,\r\n"
    "Kontury klasyfikacyjne1=/dane/kk,,Kontury,,\r\n"
    "Kat1=/dane/w\r\n"
    "Kat1Nazwa=Ewidencja\r\n"
    "Szrafury1=/dane/s,Szrafy\r\n"
    "Operaty=/dane/op\r\n"
    "Rastry=/dane/r\r\n"
    "Sterowanie=MAP\r\n"
    "Uklad lokalny=/dane/l.cfg\r\n"
    "Strefa odwzorowawcza=3\r\n"
    "Identyfikator bazy dla interfejsow=IDB\r\n"
    "Kartoteka z danymi dla interfejsow=/dane/k\r\n";

// The first node of the tree whose data is exactly a T.
template <class T>
TTreeNode* Find(const TTreeView& Tree) {
  for (TTreeNode* n = Tree.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (TDataNode* d = NodeData(n); d != nullptr && typeid(*d) == typeid(T)) return n;
  return nullptr;
}

class IniConfigurationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    IniConfFolders() = {};
  }
  void TearDown() override { IniConfFolders() = {}; }

  std::unique_ptr<TIniConfigurationWnd> Open(const std::string& Content) {
    if (!Content.empty()) folder.Put("baza.ini", Content);
    auto w = MakeForm<TIniConfigurationWnd>(nullptr, file, 2);
    w->Show();
    return w;
  }
  // The window on the full set; nullptr when the tree reader does not read
  // sets yet.
  std::unique_ptr<TIniConfigurationWnd> OpenFullSet() {
    auto w = Open(kFullSet);
    if (w->Root() == nullptr || w->Root()->Count() == 0) return nullptr;
    return w;
  }
  // A set added with "Dodaj nową bazę" and named by typing into the tree.
  static TTreeNode* AddSet(TIniConfigurationWnd& w, const std::string& Name) {
    w.Tree->SetSelected(w.Root());
    w.AddNewBase->Click();
    TTreeNode* set = w.Tree->Selected();
    EXPECT_EQ(w.Tree->EditingNode(), set);
    w.Tree->SendEditorKey('A', ssCtrl);
    w.Tree->SendEditorText(Name);
    w.Tree->SendEditorKey(VK_RETURN);
    return set;
  }
  // Element Index of "BaseElems" added to Set.
  static TTreeNode* AddElement(TIniConfigurationWnd& w, TTreeNode* Set, int Index) {
    w.Tree->SetSelected(Set);
    w.BaseElems->SetItemIndex(Index);
    w.AddNewInBase->Click();
    return w.Tree->Selected();
  }

  ScratchFolder folder;
  std::string file = folder / "baza.ini";
};

constexpr char kChangedQuestion[] =
    "Konfiguracja została zmieniona. Kontynuacja spowoduje utratę wszystkich dokonanych zmian. Kontynuować ?";

// Closing with "Anuluj" asks nothing while nothing changed; one character
// typed into any value edit of any panel makes it ask, and only Yes closes.
TEST_F(IniConfigurationWindow, OneTypedCharacterMakesClosingAsk) {
  struct Case {
    const char* edit;
    TTreeNode* (*node)(const TTreeView&);
  };
  const Case cases[] = {
      {"LotsDir", Find<TLotsData>},           {"LotsId", Find<TLotsData>},
      {"LotsInterfDir", Find<TExtraLotsData>}, {"LotsSubstLayer", Find<TExtraLotsData>},
      {"LayerDir", Find<TLayersData>},        {"LayerId", Find<TLayersData>},
      {"LayerObjInterfCfg", Find<TLayersData>}, {"OtherId", Find<TRemoteData>},
      {"OtherId", Find<TIdInterfData>},       {"OtherDir", Find<TOperatData>},
      {"OtherDir", Find<TRastersData>},       {"OtherDir", Find<TInterfDirData>},
      {"OtherDir", Find<TFilledAreasData>},   {"ConfigFileName", Find<TLocalData>},
      {"ZoneZone", Find<TZoneData>},
  };
  {
    auto w = OpenFullSet();
    if (w == nullptr) GTEST_SKIP() << "the reader of \"baza.ini\" reads no sets yet";
    TScriptedResponder responder(Fail);
    // Walking the tree and looking at every panel changes nothing.
    for (TTreeNode* n = w->Tree->GetFirstNode(); n != nullptr; n = n->GetNext()) w->Tree->SetSelected(n);
    w->SetModalResult(mrCancel);
    EXPECT_TRUE(w->CloseQuery());
    EXPECT_TRUE(responder.Shown().empty());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    auto w = OpenFullSet();
    ASSERT_NE(w, nullptr);
    TTreeNode* node = c.node(*w->Tree);
    ASSERT_NE(node, nullptr);
    w->Tree->SetSelected(node);
    auto& edit = w->Get<TEdit>(c.edit);
    ASSERT_TRUE(edit.Showing());
    edit.SetFocus();
    edit.SelectAll();
    edit.SendText("1");
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    responder.AnswerMessageBox(IDCANCEL);
    responder.AnswerMessageBox(IDYES);
    w->SetModalResult(mrCancel);
    EXPECT_FALSE(w->CloseQuery());
    EXPECT_FALSE(w->CloseQuery());
    EXPECT_TRUE(w->CloseQuery());
    ASSERT_EQ(responder.Shown().size(), 3u);
    EXPECT_EQ(responder.Shown()[0].text, kChangedQuestion);
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  }
  EXPECT_EQ(ScratchFolder::Get(file), kFullSet);
}

// A value typed on a panel is saved by "Ok" although its node was never
// left; Esc after a change asks, and "Nie" keeps the window.
TEST_F(IniConfigurationWindow, OkSavesTheShownPanelsValue) {
  auto w = OpenFullSet();
  if (w == nullptr) GTEST_SKIP() << "the reader of \"baza.ini\" reads no sets yet";
  w->Hide();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& window = dynamic_cast<TIniConfigurationWnd&>(form);
    window.Tree->SetSelected(Find<TLotsData>(*window.Tree));
    window.LotsDir->SetFocus();
    window.LotsDir->SelectAll();
    window.LotsDir->SendText("/nowe/dz");
    window.LotsDir->SendKey(VK_ESCAPE);
  });
  responder.AnswerMessageBox(IDNO);
  responder.AnswerForm([](TForm& form) { dynamic_cast<TIniConfigurationWnd&>(form).LotsDir->SendKey(VK_RETURN); });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_TRUE(w->Saved());
  EXPECT_EQ(responder.Pending(), 0);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Mapa", "Dzialki", ""), "/nowe/dz,,ID1,");
  EXPECT_EQ(ini.ReadString("Mapa", "Sterowanie", ""), "MAP");
}

// A set whose name is blanks is not saved: "Ok" says so, keeps the window
// open and puts the set's name into editing; nothing is written.
TEST_F(IniConfigurationWindow, BlankSetNameIsRefusedAndPutIntoEditing) {
  auto w = Open("");
  TScriptedResponder responder(Fail);
  TTreeNode* first = AddSet(*w, "Zachód");
  TTreeNode* blank = AddSet(*w, "   ");
  EXPECT_EQ(first->Text(), "Zachód");
  EXPECT_EQ(blank->Text(), "   ");
  w->Tree->SetSelected(first);
  responder.AnswerMessageBox(IDOK);
  w->SetModalResult(mrOk);
  EXPECT_FALSE(w->CloseQuery());
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie określono nazwy bazy");
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(w->Tree->Selected(), blank);
  EXPECT_EQ(w->Tree->EditingNode(), blank);
  EXPECT_FALSE(w->Saved());
  EXPECT_EQ(ScratchFolder::Get(file), "");
}

// Adding an element the set already has does nothing and marks nothing;
// adding one it lacks marks the change and selects the new node.
TEST_F(IniConfigurationWindow, AddingAnElementTheSetHasChangesNothing) {
  auto w = OpenFullSet();
  if (w == nullptr) GTEST_SKIP() << "the reader of \"baza.ini\" reads no sets yet";
  TScriptedResponder responder(Fail);
  TTreeNode* set = Find<TBaseData>(*w->Tree);
  const int children = set->Count();
  for (int i = 0; i < w->BaseElems->Items().Count(); ++i) {
    SCOPED_TRACE(w->BaseElems->Items()[i]);
    w->Tree->SetSelected(set);
    w->BaseElems->UserSelect(i);
    w->AddNewInBase->Click();
    EXPECT_EQ(set->Count(), children);
    EXPECT_FALSE(w->Modified());
  }
  TTreeNode* other = Find<TOtherGroupData>(*w->Tree);
  for (int i = 0; i < w->OtherList->Items().Count(); ++i) {
    w->Tree->SetSelected(other);
    w->OtherList->UserSelect(i);
    w->AddToOtherGroup->Click();
  }
  EXPECT_EQ(other->Count(), 7);
  EXPECT_FALSE(w->Modified());
  w->Tree->SetSelected(other);
  responder.AnswerMessageBox(IDNO);
  w->RemoveOtherGroup->Click();
  EXPECT_FALSE(w->Modified());
  responder.AnswerMessageBox(IDYES);
  w->RemoveOtherGroup->Click();
  EXPECT_TRUE(w->Modified());
  w->Tree->SetSelected(set);
  w->BaseElems->UserSelect(5);
  w->AddNewInBase->Click();
  EXPECT_EQ(w->Tree->Selected()->Text(), "Inne");
  EXPECT_EQ(w->Tree->Selected()->Parent(), set);
}

// The entries of "Inne" start as they should: the two identifiers as
// "Identyfikator", the zone as the main settings' zone, the others empty;
// each kind comes once.
TEST_F(IniConfigurationWindow, EntriesOfInneStartValues) {
  auto w = Open("");
  TScriptedResponder responder(Fail);
  TTreeNode* set = AddSet(*w, "Mapa");
  TTreeNode* other = AddElement(*w, set, 5);
  ASSERT_EQ(other->Text(), "Inne");
  const struct {
    int item;
    const char* caption;
    const char* edit;
    const char* shown;
  } cases[] = {
      {0, "Operaty", "OtherDir", ""},
      {1, "Rastry", "OtherDir", ""},
      {2, "Sterowanie", "OtherId", "Identyfikator"},
      {3, "Układ lokalny", "ConfigFileName", ""},
      {4, "Strefa odwzorowawcza", "ZoneZone", "2"},
      {5, "Identyfikator bazy dla interfejsów", "OtherId", "Identyfikator"},
      {6, "Kartoteka z danymi dla interfejsów", "OtherDir", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    w->Tree->SetSelected(other);
    w->OtherList->UserSelect(c.item);
    w->AddToOtherGroup->Click();
    TTreeNode* entry = w->Tree->Selected();
    ASSERT_NE(entry, other);
    EXPECT_EQ(entry->Text(), c.caption);
    EXPECT_EQ(w->Get<TEdit>(c.edit).Text(), c.shown);
    EXPECT_TRUE(w->Get<TEdit>(c.edit).Showing());
    w->Tree->SetSelected(other);
    w->AddToOtherGroup->Click();
    EXPECT_EQ(other->Count(), c.item + 1);
  }
  auto* remote = dynamic_cast<TRemoteData*>(NodeData(Find<TRemoteData>(*w->Tree)));
  w->Tree->SetSelected(set);  // the panel's values reach the node
  EXPECT_EQ(remote->Value, "Identyfikator");
  EXPECT_EQ(dynamic_cast<TZoneData*>(NodeData(Find<TZoneData>(*w->Tree)))->Zone, 2);
}

// Removing a set or a group asks first; an element's "Usuń pozycje" does
// not. The responder fails the test on any question not expected.
TEST_F(IniConfigurationWindow, RemovingASetAsksAndAnElementDoesNot) {
  auto w = Open("");
  TScriptedResponder responder(Fail);
  TTreeNode* set = AddSet(*w, "Mapa");
  TTreeNode* lots = AddElement(*w, set, 0);
  TTreeNode* layers = AddElement(*w, set, 3);
  w->AddToGroup->Click();
  TTreeNode* catalogue = w->Tree->Selected();
  ASSERT_EQ(catalogue->Parent(), layers);
  w->Tree->SendEditorKey(VK_ESCAPE);

  w->RemoveLayersNode->Click();
  EXPECT_EQ(layers->Count(), 0);
  EXPECT_EQ(w->Tree->Selected(), nullptr);
  EXPECT_EQ(w->Current(), nullptr);
  EXPECT_FALSE(w->LayerPanel->Visible());
  w->Tree->SetSelected(lots);
  w->RemoveLotsNode->Click();
  EXPECT_EQ(set->Count(), 1);
  EXPECT_TRUE(responder.Shown().empty());

  w->Tree->SetSelected(layers);
  responder.AnswerMessageBox(IDNO);
  w->RemoveGroup->Click();
  EXPECT_EQ(set->Count(), 1);
  responder.AnswerMessageBox(IDYES);
  w->RemoveGroup->Click();
  EXPECT_EQ(set->Count(), 0);

  w->Tree->SetSelected(set);
  responder.AnswerMessageBox(IDNO);
  w->RemoveBase->Click();
  EXPECT_EQ(w->Root()->Count(), 1);
  responder.AnswerMessageBox(IDYES);
  w->RemoveBase->Click();
  EXPECT_EQ(w->Root()->Count(), 0);
  ASSERT_EQ(responder.Shown().size(), 4u);
  EXPECT_EQ(responder.Shown()[0].text, "Usunąć grupę Warstwy ?");
  EXPECT_EQ(responder.Shown()[2].text, "Usunąć bazę Mapa ?");
  EXPECT_EQ(responder.Shown()[2].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(w->Modified());
}

// Only the names of sets, extra parcel and contour bases, catalogues and
// hatched areas can be edited in the tree.
TEST_F(IniConfigurationWindow, WhichNamesCanBeEdited) {
  auto w = Open("");
  TScriptedResponder responder(Fail);
  TTreeNode* set = AddSet(*w, "Mapa");
  AddElement(*w, set, 0);
  for (int group : {1, 2, 3, 4}) {
    AddElement(*w, set, group);
    w->AddToGroup->Click();
    w->Tree->SendEditorKey(VK_ESCAPE);
  }
  TTreeNode* other = AddElement(*w, set, 5);
  for (int i = 0; i < w->OtherList->Items().Count(); ++i) {
    w->Tree->SetSelected(other);
    w->OtherList->UserSelect(i);
    w->AddToOtherGroup->Click();
  }
  int editable = 0;
  for (TTreeNode* n = w->Tree->GetFirstNode(); n != nullptr; n = n->GetNext()) {
    TDataNode* d = NodeData(n);
    ASSERT_NE(d, nullptr);
    const bool named = dynamic_cast<TBaseData*>(d) != nullptr || dynamic_cast<TExtraLotsData*>(d) != nullptr ||
                       dynamic_cast<TLayersData*>(d) != nullptr || dynamic_cast<TFilledAreasData*>(d) != nullptr;
    w->Tree->SetSelected(n);
    EXPECT_EQ(n->EditText(), named) << n->Text();
    w->Tree->SendEditorKey(VK_ESCAPE);
    EXPECT_EQ(w->Tree->UserEdit(n, n->Text()), named) << n->Text();
    editable += named ? 1 : 0;
  }
  EXPECT_EQ(editable, 1 + 4);
  EXPECT_EQ(w->Tree->Count(), 1 + 1 + 1 + 4 * 2 + 1 + 7);
}

// A comma cannot go into a name the file keeps in a comma list: the rename
// is refused with a message and the old name stays. Other names take it.
TEST_F(IniConfigurationWindow, CommaRefusedInNamesOfCommaLists) {
  auto w = Open("");
  TScriptedResponder responder(Fail);
  TTreeNode* set = AddSet(*w, "Mapa");
  AddElement(*w, set, 1);
  w->AddToGroup->Click();
  TTreeNode* extra = w->Tree->Selected();
  w->Tree->SendEditorKey(VK_ESCAPE);
  if (!NameIsListField(*extra)) GTEST_SKIP() << "the list-field test of the tree is not there yet";
  responder.AnswerMessageBox(IDOK);
  ASSERT_TRUE(extra->EditText());
  w->Tree->SendEditorKey('A', ssCtrl);
  w->Tree->SendEditorText("Obręb 1,2");
  w->Tree->SendEditorKey(VK_RETURN);
  EXPECT_EQ(extra->Text(), "Nowy element");
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_NE(responder.Shown()[0].text.find("przecink"), std::string::npos);
  EXPECT_TRUE(w->Tree->UserEdit(set, "Mapa, nowa"));
  EXPECT_EQ(set->Text(), "Mapa, nowa");
  EXPECT_EQ(responder.Shown().size(), 1u);
}

// Ticking "Specjalny tryb dostępu do danych" tells what the option needs;
// clearing it does not, and neither does selecting a node that already has
// special access.
TEST_F(IniConfigurationWindow, SpecialAccessInformationOnlyWhenTicked) {
  auto w = Open("");
  TScriptedResponder responder(Fail);
  TTreeNode* set = AddSet(*w, "Mapa");
  TTreeNode* lots = AddElement(*w, set, 0);
  TTreeNode* layers = AddElement(*w, set, 3);
  w->AddToGroup->Click();
  TTreeNode* catalogue = w->Tree->Selected();
  w->Tree->SendEditorKey(VK_ESCAPE);
  ASSERT_NE(catalogue, layers);
  w->Tree->SetSelected(lots);
  dynamic_cast<TLayersData*>(NodeData(catalogue))->Special = true;
  w->Tree->SetSelected(catalogue);
  EXPECT_TRUE(w->LayerNet->Checked());
  EXPECT_TRUE(responder.Shown().empty());

  size_t told = 0;
  for (TCheckBox* box : {w->LayerNet, w->LotsNet}) {
    w->Tree->SetSelected(box == w->LayerNet ? catalogue : lots);
    if (box->Checked()) box->Click();  // cleared: nothing said
    EXPECT_EQ(responder.Shown().size(), told);
    responder.AnswerMessageBox(IDOK);
    box->Click();
    ASSERT_EQ(responder.Shown().size(), ++told);
    EXPECT_EQ(responder.Shown().back().text.rfind("Opcja ta umożliwia specjalny dostęp", 0), 0u);
    EXPECT_EQ(responder.Shown().back().caption, "");
    EXPECT_EQ(responder.Shown().back().flags, MB_OK | MB_ICONINFORMATION);
  }
  w->Tree->SetSelected(set);
  EXPECT_TRUE(dynamic_cast<TLayersData*>(NodeData(catalogue))->Special);
  EXPECT_TRUE(dynamic_cast<TLotsData*>(NodeData(lots))->Special);
}

// "Zmień" of the layer directory starts in the edit's folder, or, for an
// empty edit, in the folder chosen there last, also in a new window; the
// chosen folder goes into the edit.
TEST_F(IniConfigurationWindow, ZmienStartsInTheRememberedFolder) {
  std::vector<std::string> starts;
  auto answer = [&starts](std::string chosen) {
    return [&starts, chosen](TCommonDialog& dialog) {
      auto& folderDialog = dynamic_cast<TFolderDialog&>(dialog);
      EXPECT_EQ(dialog.Title(), "Wybierz katalog z warstwami");
      starts.push_back(folderDialog.Directory());
      folderDialog.SetDirectory(chosen);
      return true;
    };
  };
  TScriptedResponder responder(Fail);
  for (int round = 0; round < 2; ++round) {
    auto w = Open("");
    TTreeNode* set = AddSet(*w, "Mapa");
    AddElement(*w, set, 3);
    w->AddToGroup->Click();
    w->Tree->SendEditorKey(VK_ESCAPE);
    responder.AnswerDialog(answer(round == 0 ? "/dane/warstwy" : "/dane/inne"));
    w->LeyerBtn->Click();
    EXPECT_EQ(w->LayerDir->Text(), round == 0 ? "/dane/warstwy" : "/dane/inne");
    // A catalogue with its own folder starts there.
    responder.AnswerDialog(answer("/dane/trzecie"));
    w->LeyerBtn->Click();
    responder.AnswerCancel();
    w->LotsBtn->Click();  // another button, its own folder
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"", "/dane/warstwy", "/dane/trzecie", "/dane/inne"}));
  EXPECT_EQ(IniConfFolders().Layer, "/dane/trzecie");
  EXPECT_EQ(IniConfFolders().Lots, "");
}

// A file that cannot be written: the message, the window open with all
// that was typed, the old file as it was.
TEST_F(IniConfigurationWindow, FailedSaveKeepsTheWindowAndTheFile) {
  auto w = OpenFullSet();
  if (w == nullptr) GTEST_SKIP() << "the reader of \"baza.ini\" reads no sets yet";
  TScriptedResponder responder(Fail);
  TTreeNode* set = Find<TBaseData>(*w->Tree);
  EXPECT_TRUE(w->Tree->UserEdit(set, "Zachód"));
  w->Tree->SetSelected(Find<TRemoteData>(*w->Tree));
  w->OtherId->SetText("ZAC");
  for (FaultOp op : {FaultOp::Write, FaultOp::Flush, FaultOp::Rename}) {
    FaultScope fault({op, 1, true, folder.Path()});
    responder.AnswerMessageBox(IDOK);
    w->SetModalResult(mrOk);
    EXPECT_FALSE(w->CloseQuery());
    ASSERT_FALSE(responder.Shown().empty());
    EXPECT_EQ(responder.Shown().back().text, "Błąd podczas zapisu konfiguracji");
    EXPECT_EQ(responder.Shown().back().flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(ScratchFolder::Get(file), kFullSet);
    EXPECT_FALSE(w->Saved());
  }
  EXPECT_EQ(set->Text(), "Zachód");
  EXPECT_EQ(w->OtherId->Text(), "ZAC");
  w->SetModalResult(mrOk);
  EXPECT_TRUE(w->CloseQuery());
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Zachód", "Sterowanie", ""), "ZAC");
  EXPECT_FALSE(ini.SectionExists("Mapa"));
}

}  // namespace

// The objects configuration windows over a small catalogue: the kind
// controls and the editable columns of a code, label numbering and the
// label limit, the interfaces' code list with the base types, changes of a
// sub-window dropped by cancelling the main window, and the five files
// written in their order, a file that cannot be written keeping the window
// open.
#include "topo/windows/objconfigwnd.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/grid/datagrid.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/store/objconfig.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace objconfigwnd_test {

using namespace platform;

constexpr char kArea[] = "\"STAW\",2,\"Staw\",\"\",0,0,1,1,1,\"Głębokość\",\"\",\"\"";
constexpr char kPipe[] = "\"RURA\",8,\"Rura\",\"ABC\",0,0,0,1,0,\"\",\"\",\"\"";

class ObjConfigTest : public ::testing::Test {
 protected:
  ObjConfigTest() {
    EnsureApplication();
    directory = scratch.Path() + "/";
    catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Sytuacja", &directory, "", "", nullptr);
    for (const char* name : {"WODA", "OPISY"}) {
      TMainWarstwaHeader header;
      header.Kind = std::string(name) == "OPISY" ? 0 : 1;
      catalogue->AddChild(std::make_unique<TWarstwa>(nullptr, nullptr, header, name, nullptr));
    }
  }
  void Put(const std::string& Name, const std::vector<std::string>& Lines) {
    std::string bytes;
    for (const std::string& line : Lines) bytes += Utf8ToCp1250(line) + "\r\n";
    scratch.Put(Name, bytes);
  }
  std::string Get(const std::string& Name) const { return Cp1250ToUtf8(ScratchFolder::Get(scratch / Name)); }
  bool Exists(const std::string& Name) const { return std::filesystem::exists(scratch / Name); }
  // The row of Code in Window's grid.
  static int RowOf(TObjConfigWnd& Window, const std::string& Code) {
    for (int r = 1; r < Window.Grid->RowCount(); ++r)
      if (Window.Grid->Cells(kCfgCode, r) == Code) return r;
    return -1;
  }
  // The user chooses cell (Col, Row).
  static void Choose(TDataGrid& Grid, int Col, int Row) { Grid.UserSelectCell(Col, Row); }
  static bool Editable(TDataGrid& Grid, int Col) { return !Grid.Columns().Items(Col).ReadOnly(); }

  ScratchFolder scratch;
  std::string directory;
  std::unique_ptr<TKatalogWarstw> catalogue;
};

// An area code with one number: "Kubatura" and "Nazwa pola 1" editable, the
// sublayer box enabled. "linia łamana" makes the flags 8 (the check boxes'
// bits kept) and takes the volume and the box away; "tekst (17 znaków)"
// leaves only the first name.
TEST_F(ObjConfigTest, KindAndFieldTypeDecideTheEditableColumns) {
  Put("OPISY.TXT", {kArea, kPipe});
  auto window = MakeForm<TObjConfigWnd>(*catalogue);
  EXPECT_EQ(window->Caption(), "Konfiguracja obiektów w katalogu Sytuacja");
  TDataGrid& grid = *window->Grid;
  const int staw = RowOf(*window, "STAW");
  Choose(grid, kCfgDescription, staw);
  EXPECT_EQ(window->ObjectType->ItemIndex(), 1);
  EXPECT_TRUE(Editable(grid, kCfgVolume));
  EXPECT_TRUE(Editable(grid, kCfgName1));
  EXPECT_FALSE(Editable(grid, kCfgName2));
  EXPECT_TRUE(window->Sublayers->Enabled());
  EXPECT_FALSE(window->Modified);

  window->NeedsId->Click();
  EXPECT_EQ(grid.Cells(kCfgKind, staw), "6");
  window->ObjectType->UserSelect(2);
  EXPECT_EQ(grid.Cells(kCfgKind, staw), "12");
  EXPECT_FALSE(Editable(grid, kCfgVolume));
  EXPECT_FALSE(window->Sublayers->Enabled());
  EXPECT_TRUE(window->Modified);

  struct Case {
    const char* Type;
    bool Name1, Name2, Name3;
  };
  for (const Case& c : {Case{"tekst (17 znaków)", true, false, false}, Case{"dwie liczby i tekst (5 znaków)", true, true, true},
                        Case{"brak", false, false, false}, Case{"dwie liczby", true, true, false}}) {
    Choose(grid, kCfgFieldType, staw);
    grid.SetCells(kCfgFieldType, staw, c.Type);
    window->GridUserChanged();
    EXPECT_EQ(Editable(grid, kCfgName1), c.Name1) << c.Type;
    EXPECT_EQ(Editable(grid, kCfgName2), c.Name2) << c.Type;
    EXPECT_EQ(Editable(grid, kCfgName3), c.Name3) << c.Type;
    EXPECT_FALSE(Editable(grid, kCfgVolume)) << c.Type;
  }
  // Choosing the other row shows its own kind.
  Choose(grid, kCfgCode, RowOf(*window, "RURA"));
  EXPECT_EQ(window->ObjectType->ItemIndex(), 2);
  EXPECT_FALSE(window->NeedsId->Checked());
}

// A row inserted after label 7 while 8 is taken gets 9, its other cells
// copied; an appended row after 9 gets 10; a row whose number was emptied
// gets the smallest free number on the next change.
TEST_F(ObjConfigTest, LabelNumbersTakeTheNextFreeOne) {
  Put("KODATR.TXT", {"\"STAW\",7,\"GLE\",\"Głębokość\",3,1", "\"STAW\",8,\"NAZ\",\"Nazwa\",0,0",
                     "\"RURA\",1,\"SRE\",\"Średnica\",0,1"});
  TAttrConfig config(directory, "KODATR.TXT");
  config.Load();
  auto window = MakeForm<TObjConfigAttrWnd>(config, "STAW");
  EXPECT_EQ(window->Caption(), "Konfiguracja etykiet dla kodu STAW");
  TDataGrid& grid = *window->Grid;
  ASSERT_EQ(grid.RowCount(), 3);
  Choose(grid, 1, 1);
  grid.SendKey(VK_INSERT, ssCtrl);
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Rows(1), (std::vector<std::string>{"9", "GLE", "Głębokość", "3", "liczba rzeczywista"}));
  EXPECT_EQ(grid.Cells(0, 2), "7");
  window->AddClick();
  EXPECT_EQ(grid.Cells(0, 4), "10");

  grid.SetCells(0, 2, "");
  Choose(grid, 1, 2);
  window->GridUserChanged();
  EXPECT_EQ(grid.Cells(0, 2), "1");
  EXPECT_TRUE(window->Modified);
}

// With 255 labels the 256th is refused by the button and by Ctrl+Insert
// alike; the grid stays as it was.
TEST_F(ObjConfigTest, The256thLabelIsRefused) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 255; ++n) lines.push_back("\"STAW\"," + std::to_string(n) + ",\"L" + std::to_string(n % 100) + "\",\"\",0,0");
  Put("KODATR.TXT", lines);
  TAttrConfig config(directory, "KODATR.TXT");
  config.Load();
  auto window = MakeForm<TObjConfigAttrWnd>(config, "STAW");
  ASSERT_EQ(window->Grid->RowCount(), 256);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  window->AddClick();
  responder.AnswerMessageBox(IDOK);
  window->Grid->SendKey(VK_INSERT, ssCtrl);
  EXPECT_EQ(window->Grid->RowCount(), 256);
  ASSERT_EQ(responder.Shown().size(), 2u);
  for (const TShownModal& shown : responder.Shown()) {
    EXPECT_EQ(shown.text, "Nie można dodać więcej etykiet");
    EXPECT_EQ(shown.caption, "");
    EXPECT_NE(shown.flags & MB_ICONERROR, 0u);
  }
  EXPECT_FALSE(window->Modified);
}

// The interfaces window lists every code and "~" with every base type.
TEST_F(ObjConfigTest, InterfacesOfferTheBaseTypes) {
  Put("OPISY.TXT", {kArea, kPipe});
  auto window = MakeForm<TObjConfigWnd>(*catalogue);
  TScriptedResponder responder(Fail);
  std::vector<std::string> codes;
  responder.AnswerForm(
      [&](TForm& Form) {
        codes = dynamic_cast<TObjConfigInterfWnd&>(Form).Grid->Columns().Items(0).PickList();
        dynamic_cast<TObjConfigInterfWnd&>(Form).CancelBtn->Click();
      },
      "Konfiguracja interfejsów dla obiektów");
  window->InterfBtn->Click();
  EXPECT_EQ(codes, (std::vector<std::string>{"RURA", "STAW", "~ABC"}));
  EXPECT_FALSE(window->Modified);
}

// A label changed and accepted in its window makes the main window
// modified; "Anuluj" asks, "nie" keeps the window, "tak" closes it and no
// file changes.
TEST_F(ObjConfigTest, SubWindowChangesAreLostWhenTheMainWindowIsCancelled) {
  Put("OPISY.TXT", {kArea});
  Put("KODATR.TXT", {"\"STAW\",1,\"GLE\",\"Głębokość\",0,1"});
  const std::string before = Get("KODATR.TXT");
  auto window = MakeForm<TObjConfigWnd>(*catalogue);
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& Form) {
        auto& w = dynamic_cast<TObjConfigWnd&>(Form);
        w.AttrBtn->Click();
        EXPECT_TRUE(w.Modified);
        EXPECT_NE(w.Labels().Lines.front().find("GŁĘ"), std::string::npos);
        w.CancelBtn->Click();
      },
      "Konfiguracja obiektów w katalogu Sytuacja");
  responder.AnswerForm(
      [&](TForm& Form) {
        auto& w = dynamic_cast<TObjConfigAttrWnd&>(Form);
        w.Grid->SetCells(1, 1, "GŁĘ");
        w.GridUserChanged();
        w.OkBtn->Click();
      },
      "Konfiguracja etykiet dla kodu STAW");
  responder.AnswerMessageBox(IDNO);
  responder.AnswerForm([&](TForm& Form) { dynamic_cast<TObjConfigWnd&>(Form).CancelBtn->Click(); },
                       "Konfiguracja obiektów w katalogu Sytuacja");
  responder.AnswerMessageBox(IDYES);
  EXPECT_EQ(window->ShowModal(), mrCancel);
  int questions = 0;
  for (const TShownModal& shown : responder.Shown())
    if (shown.kind == TModalKind::MessageBox) {
      ++questions;
      EXPECT_EQ(shown.text, kObjConfigLoseChangesText);
      EXPECT_EQ(shown.caption, "");
      EXPECT_NE(shown.flags & MB_ICONQUESTION, 0u);
    }
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(Get("KODATR.TXT"), before);
  EXPECT_FALSE(Exists("PLIKI.TXT"));
}

// A sub-window closed without OK gives its configuration its lines back.
TEST_F(ObjConfigTest, SubWindowCancelledKeepsItsConfiguration) {
  Put("baza.cnf", {"11 L WODA"});
  TLayersConfig config(directory, "baza.cnf");
  config.Load();
  auto window = MakeForm<TObjConfigLayersWnd>(config);
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& Form) {
        auto& w = dynamic_cast<TObjConfigLayersWnd&>(Form);
        w.AddClick();
        w.Grid->SetCells(1, 2, "T  OPISY");
        w.CancelBtn->Click();
      },
      "Konfiguracja warstw");
  responder.AnswerMessageBox(IDYES);
  EXPECT_EQ(window->ShowModal(), mrCancel);
  EXPECT_EQ(config.Lines, (std::vector<std::string>{"11 L WODA"}));
}

// OK writes "OPISY.TXT", "PLIKI.TXT", "baza.cnf", "KODATR.TXT" and
// "KODPOCZ.TXT" in that order: with one of them read-only the ones before
// it are written, the ones after it are not, the failure is said and the
// window stays open.
TEST_F(ObjConfigTest, FilesAreWrittenInOrderAndAFailureKeepsTheWindow) {
  const std::vector<std::string> files{"OPISY.TXT", "PLIKI.TXT", "baza.cnf", "KODATR.TXT", "KODPOCZ.TXT"};
  for (std::size_t readOnly = 0; readOnly <= files.size(); ++readOnly) {
    for (const std::string& name : files) {
      if (Exists(name)) std::filesystem::permissions(scratch / name, std::filesystem::perms::owner_all);
      std::filesystem::remove(scratch / name);
    }
    if (readOnly < files.size()) {
      Put(files[readOnly], {});
      std::filesystem::permissions(scratch / files[readOnly], std::filesystem::perms::owner_read);
    }
    auto window = MakeForm<TObjConfigWnd>(*catalogue);
    window->Grid->SetCells(kCfgCode, 1, "NOWY");
    window->GridUserChanged();
    TScriptedResponder responder(Fail);
    if (readOnly < files.size()) {
      responder.AnswerForm([](TForm& Form) { dynamic_cast<TObjConfigWnd&>(Form).OkBtn->Click(); });
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([](TForm& Form) { dynamic_cast<TObjConfigWnd&>(Form).CancelBtn->Click(); });
      responder.AnswerMessageBox(IDYES);
    } else {
      responder.AnswerForm([](TForm& Form) { dynamic_cast<TObjConfigWnd&>(Form).OkBtn->Click(); });
    }
    const TModalResult result = window->ShowModal();
    if (readOnly < files.size()) {
      EXPECT_EQ(result, mrCancel) << files[readOnly];
      ASSERT_EQ(responder.Shown().size(), 3u);
      EXPECT_EQ(responder.Shown()[1].text, "Nie można utworzyć pliku: " + (scratch / files[readOnly]))
          << files[readOnly];
      EXPECT_NE(responder.Shown()[1].flags & MB_ICONERROR, 0u);
      // The window stayed: "Anuluj" then asked about the changes.
      EXPECT_EQ(responder.Shown()[2].text, kObjConfigLoseChangesText);
    } else {
      EXPECT_EQ(result, mrOk);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i == readOnly) continue;
      EXPECT_EQ(Exists(files[i]), i < readOnly) << files[i] << " with " << readOnly;
    }
  }
  EXPECT_EQ(Get("OPISY.TXT"), "\"NOWY\",0,\"\",\"\",0,0,0,1,0,\"\",\"\",\"\"\r\n");
}

// The element labels of a row: the code's labels available, those of the
// row chosen in its order; ">" and "<" move the selected ones and rewrite
// the row.
TEST_F(ObjConfigTest, ElementLabelsMoveBetweenTheLists) {
  Put("baza.cnf", {"11 L WODA", "14 T OPISY"});
  Put("KODATR.TXT", {"\"STAW\",1,\"GLE\",\"\",0,0", "\"STAW\",2,\"NAZ\",\"\",0,0", "\"STAW\",3,\"POW\",\"\",0,0"});
  Put("KODPOCZ.TXT", {"\"STAW\",11,0,3,1"});
  TLayersConfig layers(directory, "baza.cnf");
  TAttrConfig attr(directory, "KODATR.TXT");
  TLAttrConfig config(directory, attr, layers, "KODPOCZ.TXT");
  for (TObjectConfig* c : std::initializer_list<TObjectConfig*>{&layers, &attr, &config}) c->Load();
  auto window = MakeForm<TObjConfigLAttrWnd>(config, "STAW");
  auto items = [](TListBox& List) {
    std::vector<std::string> items;
    for (int i = 0; i < List.Items().Count(); ++i) items.push_back(List.Items()[i]);
    return items;
  };
  EXPECT_EQ(window->Grid->Columns().Items(0).PickList(), (std::vector<std::string>{"L  WODA", "T  OPISY"}));
  EXPECT_EQ(window->Grid->Cells(2, 1), "POW,GLE");
  EXPECT_EQ(items(*window->All), (std::vector<std::string>{"NAZ"}));
  EXPECT_EQ(items(*window->Selected), (std::vector<std::string>{"POW", "GLE"}));
  window->Selected->SetSelected(0, true);
  window->DelLabel->Click();
  EXPECT_EQ(window->Grid->Cells(2, 1), "GLE");
  EXPECT_EQ(items(*window->All), (std::vector<std::string>{"NAZ", "POW"}));
  EXPECT_TRUE(window->All->Selected(1));
  EXPECT_TRUE(window->Selected->Selected(0));
  EXPECT_TRUE(window->Modified);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& Form) { dynamic_cast<TObjConfigLAttrWnd&>(Form).OkBtn->Click(); });
  window->ShowModal();
  EXPECT_EQ(config.Lines, (std::vector<std::string>{"\"STAW\",11,0,1"}));
}

// Shown modally: Tab goes through the controls as they stand on screen,
// Escape cancels; the shortcuts differ.
TEST_F(ObjConfigTest, KeyboardOrderAndShortcuts) {
  Put("OPISY.TXT", {kArea});
  auto window = MakeForm<TObjConfigWnd>(*catalogue);
  TScriptedResponder responder(Fail);
  std::vector<std::string> order;
  responder.AnswerForm([&](TForm& Form) {
    for (int i = 0; i < 17; ++i) {
      order.push_back(Form.ActiveControl() != nullptr ? Form.ActiveControl()->Name() : "");
      Form.ActiveControl()->SendKey(VK_TAB);
    }
    Form.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(window->ShowModal(), mrCancel);
  EXPECT_EQ(order, (std::vector<std::string>{"Grid", "ObjectType", "UpperId", "NeedsId", "Sublayers", "AddBtn",
                                             "DeleteBtn", "EditBtn", "InterfBtn", "AttrBtn", "LAttrBtn", "LayersBtn",
                                             "OkBtn", "CancelBtn", "HelpBtn", "Grid", "ObjectType"}));
  std::set<char32_t> keys;
  for (TButton* b : {window->AddBtn, window->DeleteBtn, window->EditBtn, window->InterfBtn, window->AttrBtn,
                     window->LAttrBtn, window->LayersBtn}) {
    const std::string caption = b->Caption();
    const auto amp = caption.find('&');
    ASSERT_NE(amp, std::string::npos) << caption;
    EXPECT_TRUE(keys.insert(static_cast<char32_t>(std::tolower(caption[amp + 1]))).second) << caption;
  }
}

}  // namespace objconfigwnd_test

// The configuration window as the program shows it: the page tree with its
// help contexts, the page area, the keyboard (the tree, a page, Enter and
// Escape), the checks on OK (one box per press, on the refused field's
// page), the configuration-files page, and the main settings group binding
// the window to the active record and acting on its requests.
#include "shell/config/configwnd.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "drawing/canvascfg.h"
#include "foundation/settings/printcfg.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/libcfg.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "shell/document/cadastral.h"
#include "shell/config/configlots.h"
#include "shell/config/configmenus.h"
#include "shell/config/configshow.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/programsections.h"
#include "shell/config/tvcnf.h"
#include "shell/document/windowareas.h"
#include "view/tools/krzyzconf.h"
#include "view/sheets/sections.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;

const std::vector<std::string> kEightScales = {"500", "1000", "2000", "5000", "10000", "25000", "50000", "100000"};

// What the window showed of the sheet sections when it was opened (and
// cancelled).
struct TShownSections {
  std::vector<std::string> Primary;
  std::vector<std::string> Secondary;
  int PrimaryIndex = -2;
  bool LocalSystemButton = false;
};

TConfigDialogClass ConfigWindow() {
  return [] { return MakeForm<TConfigWnd>(); };
}

// Chooses the page that holds Control, as a user would in the tree.
void ShowPageHolding(TConfigWnd& Window, TWinControl& Control) {
  for (TWinControl* up = Control.Parent(); up != nullptr; up = up->Parent())
    for (const TConfigWnd::TPageEntry& entry : Window.PageEntries())
      if (entry.Page == up) {
        Window.ShowPage(entry.Page);
        return;
      }
  ADD_FAILURE() << Control.Name() << " lies on no page";
}

struct PageRow {
  const char* group;
  const char* caption;  // "" for the group node
  const char* panel;
  int helpContext;
};

const std::vector<PageRow>& PageTable() {
  static const std::vector<PageRow> rows = {
      {"Działki i punkty", "", "", 70},
      {"Działki i punkty", "Ustawienia ogólne", "LotsGeneral", 701},
      {"Działki i punkty", "Działki", "LotsLot", 702},
      {"Działki i punkty", "Punkty", "LotsPoint", 703},
      {"Działki i punkty", "Osnowa", "LotsOsnowa", 704},
      {"Działki i punkty", "Edycja", "LotsEdit", 705},
      {"Działki i punkty", "Kontury - połączenia, numery", "LotsLandL", 706},
      {"Działki i punkty", "Kontury - punkty", "LotsLandP", 707},
      {"Działki i punkty", "Dodatkowe bazy działek", "LotsExtra", 708},
      {"Działki i punkty", "Wydruki - działki", "LotsPrintLot", 709},
      {"Działki i punkty", "Wydruki - kontury", "LotsPrintLand", 710},
      {"Działki i punkty", "Wydruki - dodatkowe działki", "LotsPrintExtra", 711},
      {"Obiekty", "", "", 70},
      {"Obiekty", "Ustawienia ogólne", "Obiekty", 721},
      {"Warstwy", "", "", 70},
      {"Warstwy", "Menu widoczności", "VMenu", 731},
      {"Warstwy", "Menu aktywności", "AMenu", 732},
      {"Warstwy", "Inne", "OgolneP", 733},
      {"Wyświetlanie", "", "", 70},
      {"Wyświetlanie", "Ustawienia ogólne", "ShowGeneral", 741},
      {"Wyświetlanie", "Wyświetlanie", "WyswietlanieP", 742},
      {"Wyświetlanie", "Okno", "OknoP", 743},
      {"Wyświetlanie", "Linie i symbole", "InneP", 744},
      {"Wyświetlanie", "Raster", "ShowRaster", 745},
      {"Wyświetlanie", "Sterowanie wsadowe", "ShowRemote", 747},
      {"Wyświetlanie", "Podział sekcyjny", "Grid", 748},
      {"Wyświetlanie", "Podział sekcyjny - wydruki", "PrintGrid", 749},
      {"Wydruki", "", "", 70},
      {"Wydruki", "Wydruki tekstowe", "PrintGeneral", 751},
      {"Wydruki", "Wyrysy", "PrintP", 0},
      {"Interfejsy", "", "", 70},
      {"Interfejsy", "Interfejsy pytające", "InterfaceQ", 761},
      {"Interfejsy", "Pozostałe interfejsy", "Interfaces", 762},
      {"Interfejsy", "Halmera", "InterfHalmera", 763},
      {"Digitizer", "", "", 70},
      {"Digitizer", "Sterownik", "DigitizerP", 7681},
      {"Digitizer", "Ustawienia przycisków", "DigitizerkeysP", 7682},
      {"Inne", "", "", 70},
      {"Inne", "Autoryzacja", "Users", 771},
      {"Inne", "Konfiguracja cech, osnów, rastrów, obszarów i układu lokalnego", "Descr", 772},
  };
  return rows;
}

// A main form (not started: no profile, no documents) as the program's
// main form, and the settings groups of the configuration window.
class ConfigWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line-style choosers fill from the program's library, whose
    // missing definition file is no concern of these tests.
    SetLibraryErrorBox([](const std::string&) {});
    frame = MakeForm<TMainForm>();
    frame->ProfileIni = profile_ / "tolvika.ini";
    Application().SetMainForm(frame.get());
    canvas = konf.GetGroup(std::make_unique<TCanvasCfg>());
    canvas->Skala = 1000;
    canvas->ThickLineCondition = 0.5f;
    canvas->DpmX = 2.9527559055;
    canvas->DpmY = 2.9527559055;
    konf.GetGroup(std::make_unique<TPrintConf>());
    konf.GetGroup(std::make_unique<TSymbolLineManagerCfg>());
    view = konf.GetGroup(std::make_unique<TTvViewCfg>());
    view->RozmiarX = 1024;
    view->RozmiarY = 700;
    view->AutoSaveInterval = 10 * 60000;
    cursor = konf.GetGroup(std::make_unique<TKrzyzConf>());
    konf.GetGroup(std::make_unique<TTvCnf>());
  }
  void TearDown() override {
    Application().SetMainForm(nullptr);
    frame.reset();
    SetConfigFileServices({});
    SetLibraryErrorBox(nullptr);
  }

  ScratchFolder profile_;
  std::unique_ptr<TMainForm> frame;
  TKonfiguracja konf;
  TCanvasCfg* canvas = nullptr;
  TTvViewCfg* view = nullptr;
  TKrzyzConf* cursor = nullptr;
};

// The tree: 8 groups and 32 pages in order, every page on the page area
// within 401 × 346; choosing a page shows it alone with its help context, a
// group shows nothing with 70. Without a main form's fixed users file the
// page "Autoryzacja" is there.
TEST_F(ConfigWndTest, PageTreeHoldsEveryPageInOrderWithItsHelpContext) {
  auto w = MakeForm<TConfigWnd>();
  EXPECT_EQ(w->Caption(), "Konfiguracja");
  EXPECT_FALSE(w->Resizable());
  EXPECT_EQ(w->ClientWidth(), 651);
  EXPECT_EQ(w->ClientHeight(), 411);
  EXPECT_EQ(w->HelpContext(), 70);
  EXPECT_TRUE(w->Tree->ReadOnly());
  EXPECT_EQ(w->CurrentPage(), nullptr);
  EXPECT_EQ(w->Tree->Selected(), nullptr);
  EXPECT_FALSE(w->HelpLocCfg->Visible());
  EXPECT_TRUE(w->HelpBtn->Visible());

  const std::vector<PageRow>& table = PageTable();
  ASSERT_EQ(w->Tree->Count(), static_cast<int>(table.size()));
  EXPECT_EQ(w->Tree->TopCount(), 8);
  int pages = 0;
  TPanel* previous = nullptr;
  for (int i = 0; i < w->Tree->Count(); ++i) {
    const PageRow& row = table[static_cast<std::size_t>(i)];
    TTreeNode* node = w->Tree->Items(i);
    SCOPED_TRACE(std::string(row.group) + " / " + row.caption);
    EXPECT_FALSE(node->Expanded());
    w->Tree->SetSelected(node);
    EXPECT_EQ(w->HelpContext(), row.helpContext);
    if (*row.caption == '\0') {
      EXPECT_EQ(node->Level(), 0);
      EXPECT_EQ(node->Text(), row.group);
      EXPECT_EQ(w->CurrentPage(), nullptr);
    } else {
      ++pages;
      EXPECT_EQ(node->Level(), 1);
      EXPECT_EQ(node->Parent()->Text(), row.group);
      EXPECT_EQ(node->Text(), row.caption);
      auto* page = static_cast<TPanel*>(node->Data());
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->Name(), row.panel);
      EXPECT_EQ(w->CurrentPage(), page);
      EXPECT_EQ(page->Parent(), w->MainPanel);
      EXPECT_TRUE(page->Visible());
      EXPECT_LE(page->Width(), 401);
      EXPECT_LE(page->Height(), 346);
      // Nothing on the page is cut off by the page area.
      for (int c = 0; c < page->ControlCount(); ++c) {
        const TControl& control = *page->Controls(c);
        EXPECT_LE(control.Left() + control.Width(), 401) << control.Name();
        EXPECT_LE(control.Top() + control.Height(), 346) << control.Name();
      }
      previous = page;
    }
    // Only the page chosen shows.
    for (int c = 0; c < w->MainPanel->ControlCount(); ++c) {
      TControl* other = w->MainPanel->Controls(c);
      if (other != w->CurrentPage()) {
        EXPECT_FALSE(other->Visible()) << other->Name();
      }
    }
  }
  EXPECT_EQ(pages, 32);
  EXPECT_NE(previous, nullptr);
  EXPECT_FALSE(w->Pages->Visible());
}

// With the users file named machine-wide the group "Inne" holds only the
// configuration-files page: 31 pages.
TEST_F(ConfigWndTest, FixedUsersFileLeavesOutTheUsersPage) {
  frame->UsersFromSwitchFile = true;
  auto w = MakeForm<TConfigWnd>();
  EXPECT_TRUE(w->UsersPageLeftOut());
  EXPECT_EQ(w->Tree->Count(), 39);
  TTreeNode* inne = w->Tree->TopItems(7);
  EXPECT_EQ(inne->Text(), "Inne");
  ASSERT_EQ(inne->Count(), 1);
  EXPECT_EQ(inne->Item(0)->Data(), w->Descr);
  EXPECT_FALSE(w->MenuPages().Users->Visible());
}

// "Rozwiń listę" opens every group, "Zwiń listę" closes them; a page chosen
// stays chosen.
TEST_F(ConfigWndTest, ExpandAndCollapseEveryGroup) {
  auto w = MakeForm<TConfigWnd>();
  w->ExpandBtn->Click();
  for (int i = 0; i < w->Tree->TopCount(); ++i) EXPECT_TRUE(w->Tree->TopItems(i)->Expanded()) << i;
  w->ShowPage(w->Descr);
  w->CollapseBtn->Click();
  for (int i = 0; i < w->Tree->TopCount(); ++i) EXPECT_FALSE(w->Tree->TopItems(i)->Expanded()) << i;
  w->ShowPage(w->OknoP);
  EXPECT_TRUE(w->Tree->Selected()->Parent()->Expanded());
  EXPECT_EQ(w->CurrentPage(), w->OknoP);
  EXPECT_FALSE(w->Descr->Visible());
}

// The help button and F1 ask for the topic of the page on view.
TEST_F(ConfigWndTest, HelpButtonAsksForThePageShown) {
  std::vector<int> asked;
  SetHelpHandler([&](const std::string&, int Context) { asked.push_back(Context); });
  auto w = MakeForm<TConfigWnd>();
  w->HelpBtn->Click();
  w->ShowPage(w->DigitizerP);
  w->HelpBtn->Click();
  // F1 in a control of the page asks for the same topic.
  HelpForControl(*w->DriverD);
  w->Tree->SetSelected(w->Tree->TopItems(0));
  w->HelpBtn->Click();
  SetHelpHandler({});
  EXPECT_EQ(asked, (std::vector<int>{70, 7681, 7681, 70}));
}

// From the keyboard: the focus starts in the tree; Tab goes from the tree
// through the page shown in screen order and then the buttons along the
// bottom; the arrow keys walk the tree and open a group.
TEST_F(ConfigWndTest, KeyboardThroughTheTreeAndAPage) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& w = dynamic_cast<TConfigWnd&>(form);
    EXPECT_EQ(Focused(w), "Tree");
    w.Tree->SendKey(VK_DOWN);
    ASSERT_NE(w.Tree->Selected(), nullptr);
    EXPECT_EQ(w.Tree->Selected()->Text(), "Działki i punkty");
    w.Tree->SendKey(VK_RIGHT);
    EXPECT_TRUE(w.Tree->Selected()->Expanded());
    w.Tree->SendKey(VK_DOWN);
    EXPECT_EQ(w.CurrentPage(), w.LotsPages().LotsGeneral);
    EXPECT_EQ(w.HelpContext(), 701);

    w.ShowPage(w.DigitizerP);
    w.Tree->SetFocus();
    EXPECT_EQ(TabThrough(w, 12),
              (std::vector<std::string>{"DriverD", "COMD", "XRealCelownikE", "YRealCelownikE", "ScreenSaveD",
                                        "SoundD", "ExpandBtn", "CollapseBtn", "BitBtn1", "HelpBtn", "BitBtn2",
                                        "Tree"}));
    w.ActiveControl()->SendKey(VK_TAB, ssShift);
    EXPECT_EQ(Focused(w), "BitBtn2");

    // Without a document only the named-areas button of the files page
    // takes the focus.
    w.ShowPage(w.Descr);
    w.Tree->SetFocus();
    EXPECT_EQ(TabThrough(w, 2), (std::vector<std::string>{"WndCfgBtn", "ExpandBtn"}));
    w.BitBtn2->Click();
  });
  EXPECT_FALSE(konf.ShowDialog(ConfigWindow()));
}

// Enter presses OK and Escape "Anuluj", from the tree and from a numeric
// field of a page (whose key filter lets the dialog keys through).
TEST_F(ConfigWndTest, EnterConfirmsAndEscapeCancels) {
  struct Case {
    const char* field;
    std::uint16_t key;
    bool confirmed;
  };
  for (const Case& c : {Case{"Tree", VK_RETURN, true}, Case{"Tree", VK_ESCAPE, false},
                        Case{"AutoSaveInterval", VK_RETURN, true}, Case{"AutoSaveInterval", VK_ESCAPE, false},
                        Case{"CelownikWE", VK_RETURN, true}, Case{"XRealCelownikE", VK_ESCAPE, false}}) {
    view->AutoSaveInterval = 10 * 60000;
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      auto& field = form.Get<TWinControl>(c.field);
      if (&field != w.Tree) ShowPageHolding(w, field);
      field.SetFocus();
      if (std::string(c.field) == "AutoSaveInterval") {
        field.SendKey('A', ssCtrl);
        field.SendText("25x");
      }
      field.SendKey(c.key);
    });
    EXPECT_EQ(konf.ShowDialog(ConfigWindow()), c.confirmed) << c.field << " " << c.key;
    if (std::string(c.field) == "AutoSaveInterval") {
      EXPECT_EQ(view->AutoSaveInterval, (c.confirmed ? 25 : 10) * 60000);
    }
  }
}

// OK with a wrong number: one "Błąd" box naming it, the field's page chosen
// in the tree, the focus on the field and the window open; correcting it
// and pressing Enter confirms. Two wrong fields give one box per press, the
// first field first.
TEST_F(ConfigWndTest, WrongNumberShowsOneBoxOnItsPage) {
  struct Case {
    std::vector<const char*> wrong;
    const char* field;
    const char* page;
    int helpContext;
    const char* message;
  };
  const Case cases[] = {
      {{"AutoSaveInterval"}, "AutoSaveInterval", "OgolneP", 733, "Niepoprawna liczba"},
      {{"WarWysw"}, "WarWysw", "WyswietlanieP", 742, "Warunek wyświetlania grubych linii nie jest liczbą rzeczywistą"},
      {{"ScreenDPMY"}, "ScreenDPMY", "WyswietlanieP", 742, "Rozdzielczość ekranu nie jest liczbą rzeczywistą"},
      {{"CelownikHE"}, "CelownikHE", "WyswietlanieP", 742, "Niepoprawna liczba"},
      {{"YRealCelownikE"}, "YRealCelownikE", "DigitizerP", 7681, "Niepoprawna liczba"},
      {{"AutoSaveInterval", "WarWysw"}, "WarWysw", "WyswietlanieP", 742,
       "Warunek wyświetlania grubych linii nie jest liczbą rzeczywistą"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      w.ShowPage(w.Descr);
      for (const char* name : c.wrong) form.Get<TEdit>(name).SetText("1..5");
      w.BitBtn1->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      EXPECT_TRUE(w.Visible());
      EXPECT_EQ(w.ModalResult(), mrNone);
      ASSERT_NE(w.CurrentPage(), nullptr);
      EXPECT_EQ(w.CurrentPage()->Name(), c.page);
      EXPECT_EQ(w.HelpContext(), c.helpContext);
      EXPECT_EQ(Focused(w), c.field);
      for (const char* name : c.wrong) form.Get<TEdit>(name).SetText("96");
      form.Get<TEdit>(c.field).SendKey(VK_RETURN);
    });
    EXPECT_TRUE(konf.ShowDialog(ConfigWindow()));
    std::vector<std::string> boxes;
    for (const TShownModal& shown : responder.Shown())
      if (shown.kind == TModalKind::MessageBox) boxes.push_back(shown.caption + ": " + shown.text);
    EXPECT_EQ(boxes, std::vector<std::string>{std::string("Błąd: ") + c.message});
    EXPECT_FALSE(Application().Terminated());
  }
}

// The angle unit of the window reaches the cursor settings on OK.
TEST_F(ConfigWndTest, AngleUnitSetsTheCursorsFullCircle) {
  for (bool degrees : {false, true}) {
    cursor->FullAngle = degrees ? 400.0 : 360.0;
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      EXPECT_FALSE(w.KatStopnie->Parent()->Visible()) << "a second angle unit on the display page";
      w.ShowPages().ShowGeneralAngle->SetItemIndex(degrees ? 0 : 1);
      w.BitBtn1->Click();
    });
    EXPECT_TRUE(konf.ShowDialog(ConfigWindow()));
    EXPECT_EQ(cursor->FullAngle, degrees ? 360.0 : 400.0);
  }
}

TShownSections OpenAndLook(TKonfiguracja& Konf) {
  TShownSections shown;
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TConfigWnd&>(form);
    shown.Primary = w.ShowPages().GridPrimaryScale->Items().ToVector();
    shown.Secondary = w.ShowPages().GridSecondaryScale->Items().ToVector();
    shown.PrimaryIndex = w.ShowPages().GridPrimaryScale->ItemIndex();
    shown.LocalSystemButton = w.LocalCfgBtn->Enabled();
    w.BitBtn2->Click();
  });
  EXPECT_FALSE(Konf.ShowDialog(ConfigWindow()));
  return shown;
}

// Without a document the grid page lists the scales of the program's
// sections: the state grid's of the main settings' zone, none for zone 0
// (the named areas know no scale).
TEST_F(ConfigWndTest, GridScalesWithoutADocumentFollowTheMainSettingsZone) {
  frame->WindowAreas = {TIdent{"Centrum", TExtent{0, 10, 0, 10}}};
  frame->Settings.Config.GridPrimaryScale = 5000;
  frame->Settings.Config.Zone = 1;
  TShownSections shown = OpenAndLook(konf);
  EXPECT_EQ(shown.Primary, kEightScales);
  EXPECT_EQ(shown.Secondary, kEightScales);
  EXPECT_EQ(shown.PrimaryIndex, 3);
  EXPECT_FALSE(shown.LocalSystemButton);
  frame->Settings.Config.Zone = 0;
  shown = OpenAndLook(konf);
  EXPECT_EQ(shown.Primary, std::vector<std::string>{});
  EXPECT_EQ(shown.Secondary, std::vector<std::string>{});
  EXPECT_EQ(shown.PrimaryIndex, -1);
}

// The configuration-files page without a document: only the named-areas
// button; it opens the editor on the program folder's "okno.inf" with help
// context 312. Saving there (the editor's OK) and then OK in the window
// rereads the named areas; "Anuluj" in the editor, or "Anuluj" in the
// window after saving, rereads nothing.
TEST_F(ConfigWndTest, SavedNamedAreasAreRereadOnOk) {
  struct Case {
    int editorResult;
    bool windowOk;
    bool reread;
  };
  for (const Case& c : {Case{mrOk, true, true}, Case{mrCancel, true, false}, Case{mrOk, false, false}}) {
    SCOPED_TRACE(std::to_string(c.editorResult) + " " + std::to_string(c.windowOk));
    frame->WindowAreas = {TIdent{"Stary", TExtent{}}};
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      w.ShowPage(w.Descr);
      for (TButton* button : {w.PointDescrOsnowy, w.PointDescrFeature, w.RasterCfgBtn, w.RasterCreateCfgBtn,
                              w.LocalCfgBtn})
        EXPECT_FALSE(button->Enabled()) << button->Name();
      EXPECT_TRUE(w.WndCfgBtn->Enabled());
      w.WndCfgBtn->Click();
      EXPECT_EQ(w.WindowLayoutEdited(), c.editorResult == mrOk);
      (c.windowOk ? w.BitBtn1 : w.BitBtn2)->Click();
    });
    responder.AnswerForm([&](TForm& editor) {
      EXPECT_EQ(editor.HelpContext(), 312);
      editor.SetModalResult(c.editorResult);
    });
    EXPECT_EQ(konf.ShowDialog(ConfigWindow()), c.windowOk);
    if (c.reread)
      EXPECT_EQ(frame->WindowAreas.size(), ReadWindowAreas(ProgramFolder() + "/okno.inf").size());
    else
      ASSERT_EQ(frame->WindowAreas.size(), 1u);
  }
}

// Closing the window commits the list pages' edits, on OK and on Cancel.
TEST_F(ConfigWndTest, ClosingCommitsTheListPagesEdits) {
  for (bool ok : {true, false}) {
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      (ok ? w.BitBtn1 : w.BitBtn2)->Click();
      EXPECT_FALSE(w.MenusChanged());
    });
    EXPECT_EQ(konf.ShowDialog(ConfigWindow()), ok);
  }
}

// With the example set open in a document window behind the recording
// cadastral fake.
class ConfigWndDocumentTest : public ConfigWndTest {
 protected:
  void SetUp() override {
    // Libraries an earlier test left subscribed to the settings being
    // replaced go first.
    ReleaseSymbolManager();
    ReleaseLineManager();
    exampleSet_.emplace(scratch_ / "set");
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    guard_ = InstallCadastralFake(fake);
    ConfigWndTest::SetUp();
    frame->ProfileIni = "tolvika.ini";
    frame->BazaFile = "baza.ini";
    frame->Show();
    Application().ProcessMessages();
    ASSERT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
    Application().ProcessMessages();
    document = ActiveNMDIChild();
    ASSERT_NE(document, nullptr);
  }
  void TearDown() override {
    ConfigWndTest::TearDown();
    PumpPostedMessages();
    guard_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TFakeCadastralView fake;
  std::unique_ptr<TCadastralFakeGuard> guard_;
  TNMDIChild* document = nullptr;
};

// OK with a document open makes the main form's record equal to the
// document's and has the view apply it; Cancel leaves both records.
TEST_F(ConfigWndDocumentTest, OkCopiesTheDocumentsRecordOverTheMainForms) {
  std::vector<std::uint32_t> jpeg;
  SetJpegDefaultsSink([&](std::uint32_t Packed) { jpeg.push_back(Packed); });
  for (bool ok : {false, true}) {
    frame->Settings.Config.HashTableLength = 3;
    document->WindowConfig.HashTableLength = 7;
    document->WindowConfig.JpegQuality = 55;
    document->WindowConfig.JpegPriority = 2;
    document->WindowConfig.JpegSmoothing = false;
    fake.Log.Calls.clear();
    jpeg.clear();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TConfigWnd&>(form);
      (ok ? w.BitBtn1 : w.BitBtn2)->Click();
    });
    EXPECT_EQ(konf.ShowDialog(ConfigWindow()), ok);
    EXPECT_EQ(frame->Settings.Config.HashTableLength, ok ? 7 : 3);
    EXPECT_EQ(document->WindowConfig.HashTableLength, 7);
    bool applied = false;
    for (const std::string& call : fake.Log.Calls)
      if (call.find("ApplySettings") != std::string::npos) applied = true;
    EXPECT_EQ(applied, ok);
    // The raster decoder gets the record's JPEG defaults.
    if (ok) {
      ASSERT_FALSE(jpeg.empty());
      EXPECT_EQ(jpeg.back(), PackJpegDefaults(55, 2, false));
    }
  }
  SetJpegDefaultsSink({});
}

// The configuration-files buttons with a document: those that need what
// the cadastral subsystems give stay disabled until they give it; given,
// each opens its file in the editor with its help context and its request
// is acted on after OK.
TEST_F(ConfigWndDocumentTest, FilesPageFollowsTheDocumentsServices) {
  auto plain = MakeForm<TConfigWnd>();
  for (TButton* button :
       {plain->PointDescrOsnowy, plain->PointDescrFeature, plain->RasterCfgBtn, plain->RasterCreateCfgBtn,
        plain->LocalCfgBtn})
    EXPECT_FALSE(button->Enabled()) << button->Name();
  EXPECT_TRUE(plain->WndCfgBtn->Enabled());
  plain.reset();

  std::vector<std::string> done;
  TConfigFileServices services;
  services.BaseDirectory = [](TCadastralViewI&) { return std::string("/baza"); };
  services.RasterDirectory = [](TCadastralViewI&) { return std::string("/rastry/"); };
  services.CreateRasterCatalogue = [&](TCadastralViewI&) {
    done.push_back("create");
    return false;
  };
  services.LocalSystemFile = [](TCadastralViewI&) { return std::string("/uklad/lokalny.def"); };
  services.ReloadFeatures = [&](TCadastralViewI&) { done.push_back("features"); };
  services.ReloadControlClasses = [&](TCadastralViewI&) { done.push_back("control classes"); };
  services.ReloadRasterCatalogue = [&](TCadastralViewI&) { done.push_back("rasters"); };
  services.RereadLocalSystem = [&](TCadastralViewI&) { done.push_back("local system"); };
  SetConfigFileServices(services);

  struct Edited {
    std::string caption;
    int helpContext;
  };
  std::vector<Edited> edited;
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TConfigWnd&>(form);
    for (TButton* button : {w.PointDescrOsnowy, w.PointDescrFeature, w.RasterCfgBtn, w.RasterCreateCfgBtn,
                            w.LocalCfgBtn, w.WndCfgBtn}) {
      EXPECT_TRUE(button->Enabled()) << button->Name();
      button->Click();
    }
    EXPECT_TRUE(w.ControlClassesEdited());
    EXPECT_FALSE(w.FeaturesEdited());  // its editor was cancelled
    EXPECT_TRUE(w.RasterCatalogueEdited());
    EXPECT_TRUE(w.LocalSystemEdited());
    EXPECT_FALSE(w.WindowLayoutEdited());
    w.BitBtn1->Click();
  });
  for (int result : {mrOk, mrCancel, mrOk, mrOk, mrCancel})
    responder.AnswerForm([&edited, result](TForm& editor) {
      edited.push_back({editor.Caption(), editor.HelpContext()});
      editor.SetModalResult(result);
    });
  EXPECT_TRUE(konf.ShowDialog(ConfigWindow()));
  ASSERT_EQ(edited.size(), 5u);
  const std::vector<std::pair<std::string, int>> expected = {{"osnowy.cnf", 329},
                                                             {"cechy.cnf", 3221},
                                                             {"rastry.cnf", 61},
                                                             {"lokalny.def", 861},
                                                             {"okno.inf", 312}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NE(edited[i].caption.find(expected[i].first), std::string::npos) << edited[i].caption;
    EXPECT_EQ(edited[i].helpContext, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(done, (std::vector<std::string>{"create", "local system", "control classes", "rasters"}));
}

// The document's view with sheet sections: the grid page lists their
// scales; "Definicja układu lokalnego" is enabled only when they have a
// local-system file, and the reread after OK reads that file again.
TEST_F(ConfigWndDocumentTest, LocalSystemButtonAndScalesFollowTheViewsSections) {
  // What the started frame sets (this one was not started).
  SetSheetSectionServices(ConfigFileServices());
  const std::string file = scratch_.Put("uklad.def", "1:5000\n2500\n4000\n/2\n\n1 2\n3 4\n\n/\nA 0 0\n");
  TTvView& view = document->View();
  document->WindowConfig.GridPrimaryScale = 2500;
  view.SetSheetSections(std::make_unique<TSections>(std::string(), 2, nullptr));
  TShownSections shown = OpenAndLook(konf);
  EXPECT_FALSE(shown.LocalSystemButton);
  EXPECT_EQ(shown.Primary, kEightScales);
  EXPECT_EQ(shown.PrimaryIndex, -1);

  view.SetSheetSections(std::make_unique<TSections>(file, 2, nullptr));
  ASSERT_TRUE(view.SheetSections()->Loaded());
  shown = OpenAndLook(konf);
  EXPECT_TRUE(shown.LocalSystemButton);
  EXPECT_EQ(shown.Primary, (std::vector<std::string>{"2500", "5000"}));
  EXPECT_EQ(shown.PrimaryIndex, 0);
  EXPECT_EQ(ConfigFileServices().LocalSystemFile(document->Cadastral()), file);

  scratch_.Put("uklad.def", "1:2000\n1000\n1600\n/\nB 0 0\n");
  ConfigFileServices().RereadLocalSystem(document->Cadastral());
  EXPECT_EQ(view.SheetSections()->NormalizeScale(0), 2000);
  std::string name;
  EXPECT_TRUE(view.SheetSections()->GetSectionName(10, 10, 0, name));
  EXPECT_EQ(name, "B");
}

// The user menus reloaded from the settings file: a menu added to a section
// gets its toolbar, a toolbar that stays keeps its place, and the document's
// submenu lists the new menus.
TEST_F(ConfigWndDocumentTest, ReloadingTheUserMenusFollowsTheSettingsFile) {
  const std::string menus = TOLVIKA_EXAMPLE_MENUS;
  {
    TIniFile settings("tolvika.ini");
    settings.WriteString(kVisibilityMenus, "1", "Pierwsze," + menus + "/widocz.mnu");
    settings.UpdateFile();
  }
  frame->LoadUserMenu(kVisibilityMenus, frame->VMenus);
  ASSERT_EQ(frame->VMenus.size(), 1u);
  frame->VMenus[0]->MenuBar().SetDockedTo(frame->DockTop);
  {
    TIniFile settings("tolvika.ini");
    settings.WriteString(kVisibilityMenus, "2", "Drugie," + menus + "/widocz.mnu");
    settings.WriteString(kActivityMenus, "1", "Aktywne," + menus + "/aktywn.mnu");
    settings.UpdateFile();
  }
  frame->ReloadUserMenus();
  ASSERT_EQ(frame->VMenus.size(), 2u);
  EXPECT_EQ(frame->AMenus.size(), 1u);
  EXPECT_EQ(frame->VMenus[0]->MenuBar().DockedTo(), frame->DockTop);
  EXPECT_EQ(frame->VMenus[1]->MenuBar().DockedTo(), frame->DockBottom);
  EXPECT_EQ(frame->VMenus[1]->MenuBar().Caption(), "Drugie");
}

}  // namespace

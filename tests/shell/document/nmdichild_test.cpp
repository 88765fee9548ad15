// The cadastral document window against the recording cadastral fake: its
// settings copies, the button snapshot saved and restored on switching
// windows, the twin items, the user-menu toolbar submenus, message 1025,
// closing, the parcel menus, and the cadastral menu tree with every plain
// command reaching its operation.
#include "shell/document/nmdichild.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/env_value.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/settings/settings.h"
#include "interfaces/answerwnd.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/kinds/texts.h"
#include "interfaces/builders.h"
#include "interfaces/interfdescr.h"
#include "interfaces/interfindescr.h"
#include "interfaces/processes.h"
#include "interfaces/runwnd.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainform.h"
#include "shell/frame/menutoolbar.h"
#include "ui/usermenu.h"
#include "view/tools/hinttools.h"
#include "view/markers/markers.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"
#include "view/fit/pointsfit.h"

namespace {

using namespace platform;

// An entry of the fake's log that holds Call.
bool Logged(const TCadastralLog& Log, const std::string& Call) {
  for (const std::string& entry : Log.Calls)
    if (entry.find(Call) != std::string::npos) return true;
  return false;
}

class NMDIChildTest : public ::testing::Test {
protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      const std::string menus = TOLVIKA_EXAMPLE_MENUS;
      settings.WriteString(kVisibilityMenus, "1", "Pierwsze," + menus + "/widocz.mnu");
      settings.WriteString(kVisibilityMenus, "2", "Drugie," + menus + "/widocz.mnu");
      settings.WriteString(kActivityMenus, "1", "Aktywne," + menus + "/aktywn.mnu");
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    guard_ = InstallCadastralFake(fake);
    frame = MakeForm<TMainForm>();
    frame->BazaFile = "baza.ini";
    frame->ProfileIni = "tolvika.ini";
    frame->LoadUserMenu(kVisibilityMenus, frame->VMenus);
    frame->LoadUserMenu(kActivityMenus, frame->AMenus);
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().SetMainForm(nullptr);
    frame.reset();
    PumpPostedMessages();
    guard_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  TNMDIChild* Open() {
    EXPECT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
    Application().ProcessMessages();
    return ActiveNMDIChild();
  }
  // Makes Window the active document through the frame's window order.
  void Activate(TNMDIChild* Window) {
    for (int i = 0; i < 8 && frame->ActiveMDIChild() != Window; ++i) {
      frame->Next();
      Application().ProcessMessages();
    }
    ASSERT_EQ(frame->ActiveMDIChild(), Window);
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TFakeCadastralView fake;
  std::unique_ptr<TCadastralFakeGuard> guard_;
  std::unique_ptr<TMainForm> frame;
};

TEST_F(NMDIChildTest, TheFrameOpensCadastralWindowsAndActiveNMDIChildFindsThem) {
  EXPECT_EQ(ActiveNMDIChild(), nullptr);
  TNMDIChild* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CadastralWindowOf(window), window);
  EXPECT_EQ(window->AnswerWindowPos.Left, TNMDIChild::kAnswerUnplaced);
  // The snapshot starts up and disabled, but for the coordinate button.
  for (int group = 0; group < TNMDIChild::kSnapshotGroups; ++group)
    for (int index = 1; index <= TNMDIChild::kGroupSizes[static_cast<std::size_t>(group)]; ++index)
      EXPECT_EQ(window->Snapshot(group, index), (TNMDIChild::TButtonState{false, group == 5 && index == 4}))
          << group << " " << index;
}

// The fit windows' decimals are the settings' the settings window edits:
// the main form's without a document, the active document's with one.
TEST_F(NMDIChildTest, FitWindowsTakeTheDecimalsOfTheEditedSettings) {
  // The frame's services serve the views from the frame's creation on.
  frame->TMainFormImp::FormCreate();
  frame->Settings.Config.Decimals = 3;
  EXPECT_EQ(ViewServices().CoordinateDecimals(), 3);
  TNMDIChild* window = Open();
  ASSERT_EQ(frame->ActiveMDIChild(), window);
  window->WindowConfig.Decimals = 5;
  EXPECT_EQ(ViewServices().CoordinateDecimals(), 5);
  EXPECT_EQ(FitPointDecimals(), 5);
}

// An edit while A is active reaches A and the main form; B keeps its
// values and its own interface descriptors; a window opened later copies
// the edited record.
TEST_F(NMDIChildTest, SettingsCopiesAreTheWindowsOwn) {
  frame->Settings.Config.HashTableLength = 5;
  auto descriptor = std::make_unique<TInterfaceQDescr>();
  descriptor->Name = "Zapytanie";
  frame->Settings.Config.QueryInterfaceList.push_back(std::move(descriptor));
  frame->Settings.CoordPrn().Title = "Współrzędne";
  EXPECT_EQ(&EditedConfig(*frame), &frame->Settings.Config);

  TNMDIChild* b = Open();
  TNMDIChild* a = Open();
  ASSERT_EQ(frame->ActiveMDIChild(), a);
  EXPECT_EQ(a->CoordPrnConfig.Title, "Współrzędne");
  ASSERT_EQ(a->WindowConfig.QueryInterfaceList.size(), 1u);
  EXPECT_NE(a->WindowConfig.QueryInterfaceList[0].get(), frame->Settings.Config.QueryInterfaceList[0].get());
  EXPECT_NE(a->WindowConfig.QueryInterfaceList[0].get(), b->WindowConfig.QueryInterfaceList[0].get());

  TConfig& edited = EditedConfig(*frame);
  EXPECT_EQ(&edited, &a->WindowConfig);
  edited.HashTableLength = 9;
  edited.QueryInterfaceList[0]->Name = "Zmienione";
  ConfigEdited(*frame);
  EXPECT_EQ(frame->Settings.Config.HashTableLength, 9);
  EXPECT_EQ(frame->Settings.Config.QueryInterfaceList[0]->Name, "Zmienione");
  EXPECT_EQ(b->WindowConfig.HashTableLength, 5);
  EXPECT_EQ(b->WindowConfig.QueryInterfaceList[0]->Name, "Zapytanie");

  TNMDIChild* c = Open();
  EXPECT_EQ(c->WindowConfig.HashTableLength, 9);
  EXPECT_EQ(c->WindowConfig.QueryInterfaceList[0]->Name, "Zmienione");
  // Closing windows frees only their own descriptors.
  c->Close();
  Application().ProcessMessages();
  EXPECT_EQ(frame->Settings.Config.QueryInterfaceList[0]->Name, "Zmienione");
}

// Each window keeps its pressed and disabled buttons and its toolbars; the
// shared toolbars follow the window activated.
TEST_F(NMDIChildTest, SwitchingWindowsRestoresEachOnesButtonsAndToolbars) {
  TNMDIChild* a = Open();
  TToolbar* pointBar = frame->CadToolbar(TCadToolbar::Point);
  TToolbar* lotBar = frame->CadToolbar(TCadToolbar::Lot);
  // In A: the point toolbar shown, ShowPoint down, InfoLot enabled, the
  // raster values shown; the first visibility menu hidden.
  a->PointToolBar->Click();
  EXPECT_TRUE(pointBar->Visible());
  frame->PointButton(1)->SetEnabled(true);
  frame->PointButton(1)->SetDown(true);
  frame->LotButton(6)->SetEnabled(true);
  frame->LotEditButton(21)->SetEnabled(true);
  frame->DscrRasterButton()->SetDown(true);
  ASSERT_EQ(a->ViewMenu->Count(), 2);
  a->ViewMenu->Items(0)->Click();
  EXPECT_FALSE(frame->VMenus[0]->MenuBar().Visible());

  TNMDIChild* b = Open();
  // B starts from its own snapshot: everything up and disabled.
  EXPECT_FALSE(frame->PointButton(1)->Down());
  EXPECT_FALSE(frame->PointButton(1)->Enabled());
  EXPECT_FALSE(frame->LotButton(6)->Enabled());
  EXPECT_FALSE(frame->LotEditButton(21)->Enabled());
  EXPECT_TRUE(frame->CoordButton(4)->Enabled());
  EXPECT_FALSE(frame->DscrRasterButton()->Down());
  EXPECT_FALSE(frame->DscrRasterValueDiffEdit->Enabled());
  // A's choices were taken along when B was made; B changes its own.
  EXPECT_TRUE(b->PointToolBar->Checked());
  b->PointToolBar->Click();
  b->LotToolBar->Click();
  EXPECT_FALSE(pointBar->Visible());
  EXPECT_TRUE(lotBar->Visible());
  EXPECT_FALSE(b->ViewMenu->Items(0)->Checked());
  b->ViewMenu->Items(0)->Click();
  b->ActiveMenu->Items(0)->Click();
  EXPECT_TRUE(frame->VMenus[0]->MenuBar().Visible());
  EXPECT_FALSE(frame->AMenus[0]->MenuBar().Visible());
  frame->ObjectButton(3)->SetEnabled(true);

  Activate(a);
  EXPECT_TRUE(frame->PointButton(1)->Down());
  EXPECT_TRUE(frame->PointButton(1)->Enabled());
  EXPECT_TRUE(frame->LotButton(6)->Enabled());
  EXPECT_TRUE(frame->LotEditButton(21)->Enabled());
  EXPECT_FALSE(frame->ObjectButton(3)->Enabled());
  EXPECT_TRUE(frame->DscrRasterButton()->Down());
  EXPECT_TRUE(frame->DscrRasterValueDiffEdit->Enabled());
  EXPECT_TRUE(pointBar->Visible());
  EXPECT_FALSE(lotBar->Visible());
  EXPECT_FALSE(frame->VMenus[0]->MenuBar().Visible());
  EXPECT_TRUE(frame->VMenus[1]->MenuBar().Visible());
  EXPECT_TRUE(frame->AMenus[0]->MenuBar().Visible());
  // The twin follows the restored button.
  EXPECT_TRUE(a->Twin(101)->Checked());
  EXPECT_TRUE(a->Twin(101)->Enabled());

  Activate(b);
  EXPECT_FALSE(frame->PointButton(1)->Down());
  EXPECT_TRUE(frame->ObjectButton(3)->Enabled());
  EXPECT_FALSE(pointBar->Visible());
  EXPECT_TRUE(lotBar->Visible());
  EXPECT_TRUE(frame->VMenus[0]->MenuBar().Visible());
  EXPECT_FALSE(frame->AMenus[0]->MenuBar().Visible());
}

// A twin presses or releases its button and runs the button's click; the
// check marks of 34 twins follow Down, the enabled state of all 45.
TEST_F(NMDIChildTest, TwinsPressTheirButtonsAndFollowThem) {
  TNMDIChild* window = Open();
  window->EnableLotsMenus(true);
  TMenuItem* twin = window->Item("ShowPoint");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->Tag(), 101);
  ASSERT_TRUE(frame->ShowPoint->Enabled());
  EXPECT_TRUE(twin->Enabled());
  const bool down = frame->ShowPoint->Down();
  EXPECT_EQ(twin->Checked(), down);
  fake.Log.Clear();
  twin->Click();
  EXPECT_EQ(frame->ShowPoint->Down(), !down);
  EXPECT_EQ(twin->Checked(), !down);
  EXPECT_TRUE(fake.Log.Has(std::string("main.TogglePoints") + (down ? "(0)" : "(1)")));
  twin->Click();
  EXPECT_EQ(frame->ShowPoint->Down(), down);
  EXPECT_EQ(twin->Checked(), down);

  // Tag ranges reach their groups' commands; 504 the coordinate button.
  const struct {
    const char* name;
    int tag;
    TToolbarButton* button;
    const char* call;
    bool checkFollows;
  } cases[] = {{"ShowStabPoint", 102, frame->PointButton(2), ".ToggleStabilisedPoints(", true},
               {"PointEditWsp", 112, frame->PointButton(12), ".StartEditPointCoords(", true},
               {"LandLotName", 208, frame->LotButton(8), ".ShowContourDesignations(", true},
               {"InfoLand", 258, frame->LandButton(8), ".StartContourInfo(", true},
               {"OpenObjects", 261, frame->ObjectButton(1), "obj.OpenDatabases(", true},
               {"CanRunInterface", 276, frame->ObjectButton(16), "obj.CanRunInterfaceClick(", true},
               {"InfoObject", 263, frame->ObjectButton(3), "obj.ShowActiveObjectInfo(", false},
               {"SelectObject", 277, frame->ObjectButton(17), "obj.RunInterfaceSelection(", false},
               {"GetCoordinate", 504, frame->CoordButton(4), "view.GetCoordinateTool(", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMenuItem* item = window->Item(c.name);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(c.button, nullptr);
    EXPECT_EQ(item->Tag(), c.tag);
    c.button->SetEnabled(true);
    window->SyncMenuEnabled();
    fake.Log.Clear();
    item->Click();
    EXPECT_TRUE(Logged(fake.Log, c.call));
    if (c.tag != 504) {
      EXPECT_TRUE(item->Enabled());
      EXPECT_EQ(item->Checked(), c.checkFollows && c.button->Down());
      c.button->SetEnabled(false);
      window->SyncMenuEnabled();
      EXPECT_FALSE(item->Enabled());
    }
  }
}

// A user-menu toolbar hidden through its item stays hidden in that window
// and shown in another; the submenus are filled with the toolbars' captions.
TEST_F(NMDIChildTest, UserMenuSubmenusShowAndHideTheToolbarsPerWindow) {
  TNMDIChild* a = Open();
  ASSERT_EQ(a->ViewMenu->Count(), 2);
  EXPECT_EQ(a->ViewMenu->Items(0)->Caption(), "Pierwsze");
  EXPECT_EQ(a->ViewMenu->Items(1)->Caption(), "Drugie");
  EXPECT_TRUE(a->ViewMenu->Enabled());
  ASSERT_EQ(a->ActiveMenu->Count(), 1);
  EXPECT_EQ(a->ActiveMenu->Items(0)->Caption(), "Aktywne");
  TToolbar& second = frame->VMenus[1]->MenuBar();
  a->ViewMenu->Items(1)->Click();
  EXPECT_FALSE(second.Visible());
  EXPECT_FALSE(a->ViewMenu->Items(1)->Checked());

  TNMDIChild* b = Open();
  b->ViewMenu->Items(1)->Click();
  EXPECT_TRUE(second.Visible());
  Activate(a);
  EXPECT_FALSE(second.Visible());
  Activate(b);
  EXPECT_TRUE(second.Visible());
  // Closing the toolbar itself reaches the active window's item.
  EXPECT_FALSE(b->SyncToolbarChecks(second, false));
  EXPECT_FALSE(b->ViewMenu->Items(1)->Checked());

  // Rebuilt after the menus were reloaded: still one item per toolbar.
  frame->VMenus.pop_back();
  b->RebuildUserMenus();
  EXPECT_EQ(b->ViewMenu->Count(), 1);
  frame->VMenus.clear();
  b->RebuildUserMenus();
  EXPECT_EQ(b->ViewMenu->Count(), 0);
  EXPECT_FALSE(b->ViewMenu->Enabled());
}

// A user-menu item that counts its runs.
class TCountingItem : public TAVMenuItemBase {
public:
  TCountingItem() : TAVMenuItemBase("Licz", nullptr, nullptr, nullptr) {}
  std::int32_t AddActionLine(std::string_view, bool) override { return meNone; }
  void Execute(TUserMenuTarget&) override { ++Runs; }
  int Runs = 0;
};

// Message 1025 runs the posted item once it is handled; 0 runs nothing.
TEST_F(NMDIChildTest, AnItemPostedWithMessage1025RunsAndZeroRunsNothing) {
  TNMDIChild* window = Open();
  TCountingItem item;
  window->PostMenuItem(&item);
  EXPECT_EQ(item.Runs, 0);
  PumpPostedMessages();
  EXPECT_EQ(item.Runs, 1);
  window->PostMenuItem(nullptr);
  PumpPostedMessages();
  EXPECT_EQ(item.Runs, 1);
  // An item freed before its message comes is not run.
  auto gone = std::make_unique<TCountingItem>();
  window->PostMenuItem(gone.get());
  gone.reset();
  PumpPostedMessages();
}

// The confirmation off closes at once; on, "Nie" keeps the window; the
// view may refuse first. Closing ends the parcel edit; the last window
// gone leaves the cadastral and user-menu buttons disabled.
TEST_F(NMDIChildTest, ClosingAsksWhenConfiguredAndTheLastWindowDisablesTheButtons) {
  TNMDIChild* a = Open();
  TNMDIChild* b = Open();
  EXPECT_TRUE(frame->AMenus[0]->MenuBar().OrderList()[0]->Enabled());
  {
    TScriptedResponder responder(Fail);
    b->WindowConfig.ConfirmClose = false;
    fake.Log.Clear();
    b->Close();
    Application().ProcessMessages();
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_TRUE(fake.Log.Has("view.CanClose"));
    EXPECT_TRUE(fake.Log.Has("view.EndLotEditOnClose"));
    EXPECT_EQ(frame->Documents().size(), 1u);
    // Another window is still open: the user menus' buttons stay.
    EXPECT_TRUE(frame->AMenus[0]->MenuBar().OrderList()[0]->Enabled());
  }
  a->WindowConfig.ConfirmClose = true;
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    a->Close();
    Application().ProcessMessages();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Zamknąć okno z bazą: " + a->View().GetBaseName());
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(frame->Documents().size(), 1u);
  }
  {
    TScriptedResponder responder(Fail);
    fake.Closable = false;
    a->Close();
    Application().ProcessMessages();
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(frame->Documents().size(), 1u);
    fake.Closable = true;
  }
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDYES);
    a->EnableLotsMenus(true);
    ASSERT_TRUE(frame->ShowPoint->Enabled());
    a->Close();
    Application().ProcessMessages();
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_TRUE(frame->Documents().empty());
    for (int i = 1; i <= 12; ++i) EXPECT_FALSE(frame->PointButton(i)->Enabled()) << i;
    EXPECT_FALSE(frame->OpenObjects->Enabled());
  }
  for (auto* list : {&frame->AMenus, &frame->VMenus})
    for (const auto& menu : *list)
      for (TControl* button : menu->MenuBar().OrderList()) EXPECT_FALSE(button->Enabled());
  EXPECT_EQ(ActiveNMDIChild(), nullptr);
}

// The parcel menus follow the base; "Nowa  &baza" only without one and
// with a remembered failed directory; the extra-base and contour items go
// off with the base even after an earlier base turned them on.
TEST_F(NMDIChildTest, EnableLotsMenusAndTheNewBaseItem) {
  TNMDIChild* window = Open();
  const char* parcelItems[] = {"Selection",    "SelectionByMouse", "ViewPoints",      "ViewLots",
                               "PointsExport", "LotsExport",       "PointsImport",    "LotsImport",
                               "SmallAngle",   "ReadOsnowa",       "Reservation",     "PrintLotArea",
                               "PrintLP",      "PrintPointCoord",  "CrossCompute",    "ExportArea",
                               "LotsToLayers", "DelPoints",        "ChangeNumbers",
                               "DelArchive",   "NearPointsList",   "PointUnification", "LotsControl",
                               "MarkPoints",   "RemoveMarkPoints", "MarkLots",        "RemoveMarkLots"};
  const char* extraItems[] = {"SelectionExtraByMouse", "SelectionExtra", "ReadExtraOsnowa", "SelectionLand"};

  window->EnableLotsMenus(true);
  for (const char* name : parcelItems) EXPECT_TRUE(window->Item(name)->Enabled()) << name;
  // The layers-to-parcels item follows whether its extraction is there.
  EXPECT_FALSE(window->Item("LayersToLots")->Enabled());
  fake.LayersToLotsOffer = true;
  window->EnableLotsMenus(true);
  EXPECT_TRUE(window->Item("LayersToLots")->Enabled());
  // The buttons were set for the base, then the twins followed them.
  EXPECT_TRUE(frame->ShowPoint->Enabled());
  EXPECT_TRUE(window->Twin(101)->Enabled());
  EXPECT_FALSE(window->NewLotsDB->Enabled());
  EXPECT_FALSE(window->Item("ModifyLandCode")->Enabled());
  fake.Main().SetKind(TLotsDBI::kMainBaseWithCodes);
  window->EnableLotsMenus(true);
  EXPECT_TRUE(window->Item("ModifyLandCode")->Enabled());
  // The view turns the extra-base and contour items on when it opens them.
  for (const char* name : extraItems) window->Item(name)->SetEnabled(true);
  for (int tag = 251; tag <= 258; ++tag) window->Twin(tag)->SetEnabled(true);

  // The base did not open this time: no bases at all.
  fake.HasMainBase = false;
  fake.HasExtraBases = false;
  fake.HasContourBases = false;
  window->EnableLotsMenus(false);
  for (const char* name : parcelItems) EXPECT_FALSE(window->Item(name)->Enabled()) << name;
  EXPECT_FALSE(window->Item("LayersToLots")->Enabled());
  for (const char* name : extraItems) EXPECT_FALSE(window->Item(name)->Enabled()) << name;
  for (int tag = 251; tag <= 258; ++tag) EXPECT_FALSE(window->Twin(tag)->Enabled()) << tag;
  EXPECT_FALSE(window->Item("ModifyLandCode")->Enabled());
  EXPECT_FALSE(window->NewLotsDB->Enabled());

  // A failed base remembered: the item creates one; a failure changes
  // nothing.
  fake.FailedDirectory = "/dane/dzialki";
  window->EnableLotsMenus(false);
  EXPECT_TRUE(window->NewLotsDB->Enabled());
  EXPECT_EQ(window->NewLotsDB->Caption(), "Nowa  &baza");
  fake.NewBaseOpens = false;
  window->NewLotsDB->Click();
  EXPECT_TRUE(fake.Log.Has("view.NewLotsDatabase"));
  EXPECT_TRUE(window->NewLotsDB->Enabled());
  EXPECT_FALSE(window->Item("Selection")->Enabled());
  fake.NewBaseOpens = true;
  window->NewLotsDB->Click();
  EXPECT_FALSE(window->NewLotsDB->Enabled());
  EXPECT_TRUE(window->Item("Selection")->Enabled());
}

// One row of the menu tree: depth (0 a top menu), caption, Tag, whether it
// starts disabled.
struct TMenuRow {
  int depth;
  const char* caption;
  int tag;
  bool disabled;
};

struct TShownRow {
  int depth;
  std::string caption;
  int tag;
  bool disabled;
};

void Flatten(TMenuItem& Menu, int Depth, std::vector<TShownRow>& Rows) {
  for (int i = 0; i < Menu.Count(); ++i) {
    TMenuItem* item = Menu.Items(i);
    Rows.push_back({Depth, item->Caption(), static_cast<int>(item->Tag()), !item->Enabled()});
    Flatten(*item, Depth + 1, Rows);
  }
}

// The cadastral menus as a new window without a parcels base has them
// (its twins follow the frame's buttons, all disabled here).
TEST_F(NMDIChildTest, TheCadastralMenuTree) {
  TNMDIChild* window = Open();
  const TMenuRow punkty[] = {
      {0, "Lista &narzędziowa dla punktów", 0, false},
      {1, "Pokaż &listwę", 0, false},
      {1, "-", 0, false},
      {1, "Wyświetl &punkty", 101, true},
      {1, "Wyświetl &numery punktów", 103, true},
      {1, "Wyświetl punkty &stabilizowane", 102, true},
      {1, "Wyświetl numery punktów &osnowy", 104, true},
      {1, "&Informacja o wskazanym punkcie", 108, true},
      {1, "&Modyfikacja parametrów wskazanego punktu", 109, true},
      {1, "Modyfikacja &współrzędnych wskazanego punktu", 112, true},
      {1, "&Dodaj nowy punkt", 110, true},
      {1, "Pr&zesuń numer punktu, dodaj odnośnik, zmień sposób justyfikacji", 111, true},
      {1, "Pokaż &całe numery punktów", 105, true},
      {1, "Pokaż &tylko właściwe numery punktów", 106, true},
      {1, "O&betnij początek numerów punktów według podanego wzorca ", 107, true},
      {0, "&Przęglądanie punktów", 0, true},
      {0, "&Eksport punktów", 0, true},
      {0, "&Import punktów", 0, true},
      {0, "Doczytanie &osnowy przez wskazanie", 0, true},
      {0, "&Rezerwacja punktów", 0, true},
      {0, "&Wydruk współrzędnych", 0, true},
      {0, "&Usuwanie punktów izolowanych", 0, true},
      {0, "&Lista punktów bliskoleżących", 0, true},
      {0, "Unifi&kacja punktów", 0, true},
      {0, "-", 0, false},
      {0, "Do&czytanie osnowy z dodatkowych baz", 0, true},
      {0, "&Zablokuj punkty...", 0, true},
      {0, "O&dblokuj punkty tego stanowiska", 0, true},
  };
  const TMenuRow dzialki[] = {
      {0, "&Wybieranie działek", 0, true},
      {0, "Wybór przez w&skazanie", 0, true},
      {0, "Pokaż listwę do edy&cji połączeń", 0, false},
      {0, "&Lista narzędziowa dla działek", 0, false},
      {1, "Pokaż &listwę", 0, false},
      {1, "-", 0, false},
      {1, "Wyświetl &połączenia", 201, true},
      {1, "Wyświetl &numery działek", 202, true},
      {1, "&Informacja o wskazanej działce", 206, true},
      {1, "Prze&suń numer działki, dodaj odnośnik, zmień sposób justyfikacji", 207, true},
      {1, "Pokaż &całe numery działek", 203, true},
      {1, "Po&każ tylko właściwe numery działek", 204, true},
      {1, "&Obetnij początek numerów działek według podanego wzorca", 205, true},
      {1, "Pok&aż tylko oznaczenie konturu", 208, true},
      {0, "&Przęglądanie działek", 0, true},
      {0, "&Eksport działek", 0, true},
      {0, "&Import działek", 0, true},
      {0, "&Analiza małych kątów", 0, true},
      {0, "Wy&druki", 0, false},
      {1, "Wydruk &pól działek", 0, true},
      {1, "Wydruk &działek, punktów i czołówek", 0, true},
      {0, "Przenoszenie danyc&h", 0, false},
      {1, "&Obliczanie przecięcia", 0, true},
      {1, "&Przenoszenie pól", 0, true},
      {0, "&Zrzut na warstwy", 0, true},
      {0, "P&rzeniesienie z warstw", 0, true},
      {0, "Zmiana &numerów", 0, true},
      {0, "&Usuwanie archiwum", 0, true},
      {0, "&Modyfikacja oznaczeń konturów", 0, true},
      {0, "&Kontrola danych", 0, true},
      {0, "Nowa  &baza", 0, true},
      {0, "-", 0, false},
      {0, "W&ybór działek z dodatkowych baz", 0, true},
      {0, "Wybór z doda&tkowych baz przez wskazanie", 0, true},
      {0, "Wybór konturów klasy&fikacyjnych przez wskazanie", 0, true},
      {0, "Lista narzędzi&owa dla konturów klasyfikacyjnych", 0, false},
      {1, "Pokaż &listwę", 0, false},
      {1, "-", 0, false},
      {1, "Wyświetl &połączenia", 251, true},
      {1, "Wyświetl &numery konturów klasyfikacyjnych", 252, true},
      {1, "Wyświetl punkty &konturów klasyfikacyjnych", 253, true},
      {1, "W&yświetl numery punktów dla konturów klasyfikacyjnych", 254, true},
      {1, "&Informacja o wskazanym konturze klasyfikacyjnym", 258, true},
      {1, "Pokaż &całe numery konturów klasyfikacyjnych", 255, true},
      {1, "P&okaż tylko właściwe numery konturów klasyfikacyjnych", 256, true},
      {1, "Pok&aż tylko oznaczenie konturów klasyfikacyjnych", 257, true},
      {0, "Zabloku&j działki...", 0, true},
      {0, "Odblokuj działki te&go stanowiska", 0, true},
  };
  const TMenuRow obiekty[] = {
      {0, "Lista &narzędziowa", 0, false},
      {1, "Pokaż &listwę", 0, false},
      {1, "-", 0, false},
      {1, "&Otwórz bazy z obiektami", 261, true},
      {1, "&Poziom wyświetlania podobiektów", 266, true},
      {1, "&Uaktywnij obiekt przez wskazanie", 262, true},
      {1, "U&aktywnij obiekt powierzchniowy przez wskazanie", 271, true},
      {1, "Ua&ktywnij obiekt ", 268, true},
      {1, "U&suń aktywacje obiektu", 267, true},
      {1, "&Informacja o obiekcie", 263, true},
      {1, "&Następny obiekt", 264, true},
      {1, "Pop&rzedni obiekt", 265, true},
      {1, "Uak&tywnij przodka aktywnego obiektu", 272, true},
      {1, "&Zaznaczanie obiektów", 269, true},
      {1, "Zazna&czanie obiektów poprzez interfejs", 270, true},
      {1, "W&ybór obiektów dla interfejsu", 277, true},
      {1, "Z&ezwolenie na uruchomienie interfejsu po aktywacji", 276, true},
      {1, "E&dycja obiektów", 273, true},
      {1, "Dodawanie o&biektów", 275, true},
      {1, "Usu&wanie obiektów", 274, true},
      {0, "&Lista obiektów", 0, false},
      {0, "&Eksport do formatu tekstowego", 0, false},
      {0, "&Import z formatu tekstowego", 0, false},
      {0, "&Budowa obiektów", 0, true},
      {0, "&Przeniesienie do obiektów", 0, false},
      {0, "&Konfiguracja obiektów", 0, false},
  };
  auto check = [](TMenuItem& Menu, const std::vector<TMenuRow>& Expected) {
    SCOPED_TRACE(Menu.Caption());
    std::vector<TShownRow> rows;
    Flatten(Menu, 0, rows);
    ASSERT_EQ(rows.size(), Expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(Expected[i].caption);
      EXPECT_EQ(rows[i].depth, Expected[i].depth);
      EXPECT_EQ(rows[i].caption, Expected[i].caption);
      EXPECT_EQ(rows[i].tag, Expected[i].tag);
      EXPECT_EQ(rows[i].disabled, Expected[i].disabled);
    }
  };
  EXPECT_EQ(window->Dziaki1->Caption(), "P&unkty");
  EXPECT_EQ(window->Dziaki2->Caption(), "&Działki");
  check(*window->Dziaki1, std::vector<TMenuRow>(std::begin(punkty), std::end(punkty)));
  check(*window->Dziaki2, std::vector<TMenuRow>(std::begin(dzialki), std::end(dzialki)));
  check(*window->ObiektyMenu, std::vector<TMenuRow>(std::begin(obiekty), std::end(obiekty)));
  // The frame's bar with the window's menus.
  std::vector<std::string> bar;
  for (TMenuItem* item : frame->MainMenu->ShownItems())
    if (item->Visible()) bar.push_back(item->Caption());
  const std::vector<std::string> expectedBar{"&Baza", "P&unkty", "&Działki", "&Warstwy", "&Obiekty",
                                             "&Skala", "Pom&iary", "&Mapa", "&Pomoc"};
  EXPECT_EQ(std::vector<std::string>(bar.begin(), bar.begin() + std::min(bar.size(), expectedBar.size() - 1)),
            std::vector<std::string>(expectedBar.begin(), expectedBar.end() - 1));
  EXPECT_EQ(bar.back(), "&Pomoc");
  // What "&Warstwy" and "&Mapa" gain, at their ends.
  std::vector<std::string> warstwy;
  for (int i = window->Warstwy1->Count() - 7; i < window->Warstwy1->Count(); ++i)
    warstwy.push_back(window->Warstwy1->Items(i)->Caption());
  EXPECT_EQ(warstwy, (std::vector<std::string>{"-", "E&ksport", "&Import", "&Obliczanie powierzchni budynków",
                                                "&Pobieranie współrzędnych", "Menu &widoczności",
                                                "Menu &aktywności"}));
  EXPECT_EQ(window->Item("GetCoordinate")->Tag(), 504);
  EXPECT_EQ(window->Item("OpenObjects")->ShortCut(), VK_F6);
  std::vector<std::string> listwy;
  for (int i = window->ListwyMenu->Count() - 4; i < window->ListwyMenu->Count(); ++i)
    listwy.push_back(window->ListwyMenu->Items(i)->Caption());
  EXPECT_EQ(listwy, (std::vector<std::string>{"Pokaż listwę &interfejsów", "Pokaż aktywny &operat",
                                               "Pokaż listwę &rastra opisowego",
                                               "Pokaż listwę przygotowania do &wydruku"}));
  for (const char* name : {"Raster1", "Szrafury1", "Operats"})
    EXPECT_EQ(window->Item(name)->Parent(), window->MapaMenu) << name;
}

// Every plain command reaches its operation of the cadastral side.
TEST_F(NMDIChildTest, EveryPlainCommandReachesItsOperation) {
  TNMDIChild* window = Open();
  window->EnableLotsMenus(true);
  const std::map<std::string, std::string> commands{
      {"Selection", "view.Selection"},
      {"SelectionByMouse", "view.SelectionByMouse"},
      {"ViewPoints", "view.ShowPointViewer"},
      {"ViewLots", "view.ShowLotViewer"},
      {"PointsExport", "view.ExportPoints"},
      {"LotsExport", "view.ExportLots"},
      {"PointsImport", "view.ImportPoints"},
      {"LotsImport", "view.ImportLots"},
      {"SmallAngle", "view.SmallAngles"},
      {"ReadOsnowa", "view.ReadOsnowa"},
      {"Reservation", "view.ShowReservations"},
      {"SelectionExtra", "view.SelectExtraLots"},
      {"SelectionExtraByMouse", "view.SelectExtraLotsByMouse"},
      {"ReadExtraOsnowa", "view.ReadExtraOsnowaByMouse"},
      {"SelectionLand", "view.SelectContoursByMouse"},
      {"PrintPointCoord", "view.PrintPointCoords"},
      {"PrintLotArea", "view.PrintLotAreas(1)"},
      {"ExportArea", "view.PrintLotAreas(0)"},
      {"PrintLP", "view.PrintLotsPoints"},
      {"CrossCompute", "view.CrossCompute"},
      {"LotsToLayers", "view.LotsToLayers"},
      {"LayersToLots", "view.LayersToLots"},
      {"ModifyLandCode", "view.ModifyLandCodes"},
      {"DelPoints", "view.DeleteIsolatedPoints"},
      {"ChangeNumbers", "view.ChangeNumbers"},
      {"DelArchive", "view.DeleteArchive"},
      {"NearPointsList", "view.NearPointsList"},
      {"PointUnification", "view.PointUnification"},
      {"LotsControl", "view.LotsControl"},
      {"MarkPoints", "view.LockPoints"},
      {"RemoveMarkPoints", "view.UnlockPoints"},
      {"MarkLots", "view.LockLots"},
      {"RemoveMarkLots", "view.UnlockLots"},
      {"Raster1", "view.ShowRasterWnd"},
      {"Szrafury1", "view.ShowFillWnd"},
      {"Operats", "operat.ChooseOperat"},
      {"ObjectsList", "obj.ListObjectsToFile"},
      {"ObjectsExport", "obj.ExportObjects"},
      {"ObjectsImport", "obj.ImportObjects"},
      {"MakeAreaObjects", "obj.MakeAreaObjects"},
      {"ConfigObjects", "obj.ConfigureDatabase"},
  };
  for (const auto& [name, call] : commands) {
    SCOPED_TRACE(name);
    TMenuItem* item = window->Item(name);
    ASSERT_NE(item, nullptr);
    // The extra-base, contour and land-code items are the view's to enable.
    item->SetEnabled(true);
    fake.Log.Clear();
    item->Click();
    EXPECT_EQ(fake.Log.Calls, std::vector<std::string>{call});
  }
  // The pop-ups hand their item over.
  const struct {
    TPopupMenu* popup;
    int index;
    const char* call;
  } popups[] = {{window->EditObjectMenu, 0, "obj.EditObjectCommand1"},
                {window->EditObjectMenu, 8, "obj.EditObjectCommand18"},
                {window->EditAreaObjectMenu, 1, "obj.EditObjectCommand19"},
                {window->SelectObjects, 3, "obj.SetInterfaceSelectionMode3"},
                {window->SelectObjects, 6, "obj.SetInterfaceSelectionMode5"},
                {window->GetCoordMenu, 1, "view.GetCoordSelect1"}};
  for (const auto& p : popups) {
    SCOPED_TRACE(p.call);
    fake.Log.Clear();
    p.popup->Items().Items(p.index)->Click();
    EXPECT_EQ(fake.Log.Calls, std::vector<std::string>{p.call});
  }
  EXPECT_TRUE(window->GetCoordMenu->Items().Items(1)->Checked());
  EXPECT_FALSE(window->GetCoordMenu->Items().Items(0)->Checked());
}

// Activation refreshes the object information and the survey caption and
// hands the window's JPEG defaults on; deactivation clears the caption.
TEST_F(NMDIChildTest, ActivationRefreshesTheServicesAndTheJpegDefaults) {
  std::vector<std::uint32_t> packed;
  SetJpegDefaultsSink([&packed](std::uint32_t Value) { packed.push_back(Value); });
  frame->Settings.Config.JpegQuality = 0x155;
  frame->Settings.Config.JpegPriority = 2;
  frame->Settings.Config.JpegSmoothing = false;
  TNMDIChild* a = Open();
  a->WindowConfig.JpegQuality = 0x155;
  fake.Log.Clear();
  packed.clear();
  TNMDIChild* b = Open();
  b->WindowConfig.JpegQuality = 70;
  b->WindowConfig.JpegSmoothing = true;
  EXPECT_EQ(frame->ActiveOperat->Caption(), "");
  Activate(b);
  fake.Log.Clear();
  packed.clear();
  Activate(a);
  EXPECT_TRUE(fake.Log.Has("obj.RefreshObjectInfo(1)"));
  // The objects manager hears of both sides of the change.
  EXPECT_TRUE(fake.Log.Has("obj.DocumentActivationChanged(0)"));
  EXPECT_TRUE(fake.Log.Has("obj.DocumentActivationChanged(1)"));
  EXPECT_TRUE(fake.Log.Has("operat.RefreshActiveCaption"));
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed.back(), PackJpegDefaults(0x55, 2, false));
  packed.clear();
  Activate(b);
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed.back(), PackJpegDefaults(70, 2, true));
  SetJpegDefaultsSink(nullptr);
}

// The accelerator of a caption in lower case (empty without one).
std::string Accelerator(const std::string& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    std::size_t length = 1;
    while (i + 1 + length < Caption.size() && (static_cast<unsigned char>(Caption[i + 1 + length]) & 0xC0) == 0x80)
      ++length;
    return LowerCase(Caption.substr(i + 1, length));
  }
  return {};
}

// Two visible items of one menu sharing a letter, in every menu below.
void FindClashes(const std::vector<TMenuItem*>& Items, const std::string& Path, std::vector<std::string>& Clashes) {
  std::map<std::string, std::string> taken;
  for (TMenuItem* item : Items) {
    if (!item->Visible()) continue;
    const std::string key = Accelerator(item->Caption());
    if (!key.empty()) {
      auto [at, fresh] = taken.emplace(key, item->Caption());
      if (!fresh) Clashes.push_back(Path + ": " + at->second + " / " + item->Caption());
    }
    std::vector<TMenuItem*> inner;
    for (int i = 0; i < item->Count(); ++i) inner.push_back(item->Items(i));
    FindClashes(inner, Path + " > " + item->Caption(), Clashes);
  }
}

// The visible items without a letter (separators left out), in every menu
// below but the lists of the user's own menus (Skipped), which carry the
// names the profile gives them.
void FindItemsWithoutLetter(const std::vector<TMenuItem*>& Items, const std::string& Path,
                            const std::vector<const TMenuItem*>& Skipped, std::vector<std::string>& Missing) {
  for (TMenuItem* item : Items) {
    if (!item->Visible() || item->Caption() == "-") continue;
    if (Accelerator(item->Caption()).empty()) Missing.push_back(Path + ": " + item->Caption());
    if (std::find(Skipped.begin(), Skipped.end(), item) != Skipped.end()) continue;
    std::vector<TMenuItem*> inner;
    for (int i = 0; i < item->Count(); ++i) inner.push_back(item->Items(i));
    FindItemsWithoutLetter(inner, Path + " > " + item->Caption(), Skipped, Missing);
  }
}

// The frame's bar with the cadastral window's menus, and every menu and
// pop-up below, give each item a letter of its own; every item of the bar's
// menus has one.
TEST_F(NMDIChildTest, EveryMenuHasDistinctAccelerators) {
  TNMDIChild* window = Open();
  std::vector<std::string> missing;
  FindItemsWithoutLetter(frame->MainMenu->ShownItems(), "menu bar", {window->ViewMenu, window->ActiveMenu}, missing);
  EXPECT_EQ(missing, std::vector<std::string>{});
  std::vector<std::string> clashes;
  FindClashes(frame->MainMenu->ShownItems(), "menu bar", clashes);
  for (int i = 0; i < window->ComponentCount(); ++i)
    if (auto* popup = dynamic_cast<TPopupMenu*>(window->Components(i))) {
      std::vector<TMenuItem*> items;
      for (int j = 0; j < popup->Items().Count(); ++j) items.push_back(popup->Items().Items(j));
      FindClashes(items, popup->Name(), clashes);
    }
  EXPECT_EQ(clashes, std::vector<std::string>{});
}

// A process list that counts the change notices it posts.
struct TCountingProcesses : TProcesses {
  void NotifyAllChanged() override { ++changes; }
  int changes = 0;
};

// The run windows' host follows the active document window: its interface
// identifier (read from the set's section of "baza.ini" when the set opens),
// its client corner as the place of the first run window and then the place
// the last one closed at; another window becoming active tells the
// interface programs (1108).
TEST_F(NMDIChildTest, RunWindowsFollowTheActiveDocumentWindow) {
  ASSERT_NE(InterfaceHost(), nullptr);
  int left = 0, top = 0;
  // No document window: the run window finds its own place.
  EXPECT_FALSE(InterfaceHost()->RunWindowPlace(left, top));
  {
    TIniFile baza("baza.ini");
    baza.WriteString("Przyklad", "Identyfikator bazy dla interfejsow", "EGiB 7");
    baza.WriteString("Przyklad", "Kartoteka z danymi dla interfejsow", "/dane/interfejsy");
    baza.UpdateFile();
  }
  auto counting = std::make_unique<TCountingProcesses>();
  TCountingProcesses* processes = counting.get();
  frame->Processes = std::move(counting);
  TNMDIChild* a = Open();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->InterfaceId, "EGiB 7");
  EXPECT_EQ(a->InterfaceDataDir, "/dane/interfejsy");
  EXPECT_EQ(InterfaceHost()->DefaultDatabaseId(), "EGiB 7");
  EXPECT_EQ(&InterfaceHost()->Processes(), processes);

  ASSERT_TRUE(InterfaceHost()->RunWindowPlace(left, top));
  const TGdiPoint corner = ClientToScreen(*a, 0, 0);
  EXPECT_EQ(std::make_pair(left, top), std::make_pair(corner.X, corner.Y));
  InterfaceHost()->RememberRunWindowPlace(300, 310);
  EXPECT_EQ(a->AnswerWindowPos.Left, 300);
  ASSERT_TRUE(InterfaceHost()->RunWindowPlace(left, top));
  EXPECT_EQ(std::make_pair(left, top), std::make_pair(300, 310));

  {
    TIniFile baza("baza.ini");
    baza.WriteString("Przyklad", "Identyfikator bazy dla interfejsow", "");
    baza.UpdateFile();
  }
  const int before = processes->changes;
  TNMDIChild* b = Open();
  EXPECT_GT(processes->changes, before);
  EXPECT_EQ(b->InterfaceId, "");
  EXPECT_EQ(InterfaceHost()->DefaultDatabaseId(), "");
  // B's own place: its corner until a run window closed over it.
  EXPECT_EQ(b->AnswerWindowPos.Left, TNMDIChild::kAnswerUnplaced);
  const int beforeA = processes->changes;
  Activate(a);
  EXPECT_GT(processes->changes, beforeA);
  EXPECT_EQ(InterfaceHost()->DefaultDatabaseId(), "EGiB 7");
}

// --- Query interfaces at the document window ---------------------------------------------

std::unique_ptr<TInterfaceQDescr> QueryInterface(int Kind, const std::string& Name, bool Wait = true,
                                                 const std::string& Program = "/bin/true") {
  auto query = std::make_unique<TInterfaceQDescr>();
  query->ItemKind = Kind;
  query->Name = Name;
  query->Program = Program;
  query->Wait = Wait;
  query->SublayerNo = -1;
  return query;
}

// World point (u, v) of the example set's map sheet.
TRealPoint SheetPoint(double U, double V) { return TRealPoint{5601200.0 + U, 5823500.0 + V}; }

class QueryInterfacesTest : public NMDIChildTest {
protected:
  // The interfaces in the main settings and the frame's list, then a
  // document opened.
  TNMDIChild* OpenWith(std::vector<std::unique_ptr<TInterfaceQDescr>> Interfaces) {
    for (auto& query : Interfaces) frame->Settings.Config.QueryInterfaceList.push_back(std::move(query));
    frame->FillInterfacesCombo();
    TNMDIChild* window = Open();
    // Only what was drawn is searched.
    if (window != nullptr) window->View().WaitForRedraw(false);
    return window;
  }
  // The test library Name among the frame's interface libraries (before the
  // list is filled).
  bool AddLibrary(const std::string& Name) {
    bool ok = false;
    auto library = TSharedLibrary::Load(std::string(TEST_PLUGIN_DIR) + "/" + Name + ".so");
    if (library == nullptr) return false;
    frame->Plugins.InterfaceDlls.push_back(std::make_unique<TInterfInDescr>(std::move(library), ok));
    return ok;
  }
  // The user chooses entry Index of the list.
  void Choose(int Index) {
    frame->Interfaces->SetItemIndex(Index);
    frame->InterfacesChange();
  }
  // The user presses or releases Button.
  void Press(TToolbarButton& Button, bool Down) {
    Button.SetDown(Down);
    frame->ButtonClick(Button);
  }
  // The image of the picking modes Inter shows (-1: none of them).
  int InterImage() const {
    const TImageList& images = frame->InterfQImList();
    const TBitmap* glyph = frame->Inter->Glyph();
    if (glyph == nullptr) return -1;
    for (int mode = 0; mode < images.Count(); ++mode) {
      int differences = 0;
      for (int y = 0; y < images.Height(); ++y)
        for (int x = 0; x < images.Width(); ++x) {
          const TColor wanted = images.Pixel(mode, x, y);
          const TColor shown = glyph->Pixel(x, y);
          if (wanted == 0xFFFFFFFF ? shown == images.Pixel(mode, 7, 7) : shown != wanted) ++differences;
        }
      if (differences == 0) return mode;
    }
    return -1;
  }
  static TKrzyz* Tool(TNMDIChild& Window) { return Window.View().Krzyz(); }
  template <class T>
  static bool ToolIs(TNMDIChild& Window) {
    return dynamic_cast<T*>(Tool(Window)) != nullptr;
  }
  static std::string Hint(TNMDIChild& Window) {
    auto* tool = dynamic_cast<THintKrzyz*>(Tool(Window));
    return tool != nullptr ? tool->GetHint() : std::string();
  }
  // A rectangle picked with the view's rectangle tool.
  static void PickRect(TNMDIChild& Window, const TRealPoint& A, const TRealPoint& B) {
    TKrzyz* tool = Tool(Window);
    ASSERT_TRUE(dynamic_cast<TRectKrzyz*>(tool) != nullptr);
    tool->HandleMove(A);
    tool->HandleClick(A);
    tool->HandleMove(B);
    tool->HandleClick(B);
  }
  // The answer windows the frame holds.
  std::vector<TInterfaceWnd*> AnswerWindows() const {
    std::vector<TInterfaceWnd*> found;
    for (int i = 0; i < frame->ComponentCount(); ++i)
      if (auto* window = dynamic_cast<TInterfaceWnd*>(frame->Components(i))) found.push_back(window);
    return found;
  }
};

// A parcels or points interface needs a parcels base: without one either
// button says so and stays up, and nothing is picked.
TEST_F(QueryInterfacesTest, ParcelAndPointInterfacesAreRefusedWithoutAParcelsBase) {
  fake.HasMainBase = false;
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(QueryInterface(1, "Działki"));
  list.push_back(QueryInterface(2, "Punkty"));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  const struct {
    int index;
    const char* message;
  } rows[] = {{0, "Nie można uruchomić interfejsu dla działek"}, {1, "Nie można uruchomić interfejsu dla punktów"}};
  for (const auto& row : rows)
    for (TToolbarButton* button : {frame->Inter, frame->InterFinish}) {
      SCOPED_TRACE(std::string(row.message) + (button == frame->Inter ? " Inter" : " InterFinish"));
      frame->Interfaces->SetItemIndex(row.index);
      TScriptedResponder responder(Fail);
      responder.AnswerMessageBox(IDOK);
      Press(*button, true);
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, row.message);
      EXPECT_EQ(responder.Shown()[0].caption, "Brak działek");
      EXPECT_FALSE(frame->Inter->Down());
      EXPECT_FALSE(frame->InterFinish->Down());
      EXPECT_FALSE(ToolIs<TWskPunktKrzyz>(*window) || ToolIs<TRectKrzyz>(*window));
    }
}

// Texts of layers need no parcels base: Inter starts picking a text and its
// release abandons the query with its files.
TEST_F(QueryInterfacesTest, ALayerTextInterfaceRunsWithoutParcels) {
  fake.HasMainBase = false;
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(QueryInterface(3, "Teksty"));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(frame->Inter->Enabled());
  TScriptedResponder responder(Fail);
  Press(*frame->Inter, true);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_TRUE(window->LayerAsk->Collecting());
  EXPECT_TRUE(ToolIs<TWskKoloKrzyz>(*window));
  EXPECT_EQ(Hint(*window), "Wskaż tekst, który chcesz dodać do listy zapytań dla interfejsu");
  const std::string query = window->LayerAsk->QueryFileName();
  const std::string answer = window->LayerAsk->AnswerFileName();
  EXPECT_TRUE(std::filesystem::exists(query));
  Press(*frame->Inter, false);
  EXPECT_FALSE(window->LayerAsk->Collecting());
  EXPECT_FALSE(ToolIs<TWskKoloKrzyz>(*window));
  EXPECT_FALSE(std::filesystem::exists(query));
  EXPECT_FALSE(std::filesystem::exists(answer));
}

// The picking menu follows the chosen interface's kind: the neighbours'
// mode only for parcels; a mode chosen presses Inter and picks that way,
// and Inter shows the mode's image.
TEST_F(QueryInterfacesTest, PickingModesFollowTheKindAndPressInter) {
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(QueryInterface(1, "Działki"));
  list.push_back(QueryInterface(2, "Punkty"));
  list.push_back(QueryInterface(3, "Teksty"));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  TScriptedResponder responder(Fail);
  TMenuItem* byClick = window->Item("IntSelByClick");
  TMenuItem* withLots = window->Item("IntSelLots");
  TMenuItem* byWindow = window->Item("IntSelByWindow");
  ASSERT_TRUE(byClick != nullptr && withLots != nullptr && byWindow != nullptr);

  Choose(0);
  EXPECT_TRUE(withLots->Visible());
  withLots->Click();
  EXPECT_TRUE(withLots->Checked());
  EXPECT_TRUE(window->LotsAsk->WithNeighbours);
  EXPECT_TRUE(frame->Inter->Down());
  EXPECT_TRUE(ToolIs<TWskKoloPunktKrzyz>(*window));
  EXPECT_EQ(InterImage(), 1);

  // Points: the neighbours' mode hides and pointing takes its place; the
  // change ends the picking.
  Choose(1);
  EXPECT_FALSE(withLots->Visible());
  EXPECT_TRUE(byClick->Checked());
  EXPECT_FALSE(frame->Inter->Down());
  EXPECT_EQ(InterImage(), 0);
  Choose(0);
  EXPECT_TRUE(withLots->Visible());

  // "Obszar" with Inter up presses it and picks by a rectangle.
  Choose(2);
  EXPECT_FALSE(withLots->Visible());
  byWindow->Click();
  EXPECT_TRUE(byWindow->Checked());
  EXPECT_TRUE(frame->Inter->Down());
  EXPECT_TRUE(window->LayerAsk->Area());
  EXPECT_TRUE(ToolIs<TRectKrzyz>(*window));
  EXPECT_EQ(Hint(*window), "Wskaż obszar z tekstami, które chcesz dodać do listy zapytań dla interfejsu");
  EXPECT_EQ(InterImage(), 2);
  Press(*frame->Inter, false);
  EXPECT_TRUE(responder.Shown().empty());
}

// The markers' items are enabled only with their markers and add every
// text inside at once, pressing Inter first.
TEST_F(QueryInterfacesTest, MarkerItemsNeedTheirMarkersAndPickEverythingInside) {
  // Views get the two area markers (without a look) as the frame's gives.
  struct TMarkerServices : TViewServicesI {
    std::unique_ptr<TPaintItem> CreateRectMarker(TTvView& View) override {
      return std::make_unique<TViewRectMarker>(nullptr, View);
    }
    std::unique_ptr<TPaintItem> CreatePolygonMarker(TTvView& View) override {
      return std::make_unique<TViewPolygonMarker>(nullptr, View);
    }
  } services;
  SetViewServices(&services);
  struct TRestore {
    ~TRestore() { SetViewServices(nullptr); }
  } restore;
  fake.HasMainBase = false;
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(QueryInterface(3, "Teksty"));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  TMenuItem* rectItem = window->Item("IntSelByMarker1");
  TMenuItem* polygonItem = window->Item("IntSelByMarker2");
  window->EnableInterfaceMenu(10, 10);
  EXPECT_FALSE(rectItem->Enabled());
  EXPECT_FALSE(polygonItem->Enabled());

  // The street name at the pond's east and the pond's name.
  const TRealPoint a = SheetPoint(550, 230), b = SheetPoint(570, 245);
  window->View().RectMarker()->SetRect(TRealRect{a.X, a.Y, b.X, b.Y});
  window->EnableInterfaceMenu(10, 10);
  EXPECT_TRUE(rectItem->Enabled());
  EXPECT_FALSE(polygonItem->Enabled());
  rectItem->Click();
  EXPECT_TRUE(frame->Inter->Down());
  EXPECT_TRUE(window->LayerAsk->Items().Contains("ul. Lipowa"));
  EXPECT_FALSE(window->LayerAsk->Items().Contains("staw"));
  Press(*frame->Inter, false);

  auto polygon = std::make_unique<TRealPolygon>();
  for (const TRealPoint& p : {SheetPoint(550, 80), SheetPoint(570, 80), SheetPoint(560, 100)}) polygon->AddPoint(p);
  polygon->Orient();
  window->View().PolygonMarker()->Polygon = std::move(polygon);
  window->EnableInterfaceMenu(10, 10);
  EXPECT_TRUE(polygonItem->Enabled());
  polygonItem->Click();
  EXPECT_TRUE(frame->Inter->Down());
  EXPECT_TRUE(window->LayerAsk->Items().Contains("staw"));
  EXPECT_FALSE(window->LayerAsk->Items().Contains("ul. Lipowa"));
  Press(*frame->Inter, false);
}

// An interface that returns nothing tells the running programs of the
// context first, before its picking starts; one that returns information
// and a library do not.
TEST_F(QueryInterfacesTest, AnInterfaceThatReturnsNothingTellsTheProgramsBeforePicking) {
  ASSERT_TRUE(AddLibrary("query1"));
  struct TToolWatch : TProcesses {
    void NotifyAllChanged() override {
      ++changes;
      TNMDIChild* window = ActiveNMDIChild();
      picking = window != nullptr && (dynamic_cast<TWskPunktKrzyz*>(window->View().Krzyz()) != nullptr);
    }
    int changes = 0;
    bool picking = false;
  };
  auto watch = std::make_unique<TToolWatch>();
  TToolWatch* processes = watch.get();
  frame->Processes = std::move(watch);
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(QueryInterface(3, "Bez odpowiedzi", false));
  list.push_back(QueryInterface(3, "Z odpowiedzią", true));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  TScriptedResponder responder(Fail);
  const struct {
    int index;
    int changes;
  } rows[] = {{1, 1}, {2, 0}, {0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    Choose(row.index);
    const int before = processes->changes;
    Press(*frame->Inter, true);
    EXPECT_EQ(processes->changes - before, row.changes);
    if (row.changes > 0) {
      EXPECT_FALSE(processes->picking);
    }
    Press(*frame->Inter, false);
  }
}

// An interface of a kind no builder serves (a mistyped ini line, a library
// reporting another kind) leaves both buttons disabled and the picking
// menu inert; a press in code does nothing.
TEST_F(QueryInterfacesTest, AnInterfaceOfAnotherKindCannotBeRun) {
  ASSERT_TRUE(AddLibrary("query1"));
  frame->Plugins.InterfaceDlls.back()->ItemKind = 7;
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(std::make_unique<TInterfaceQDescr>(std::vector<std::string>{"x", "Zepsuty", "/bin/true"}));
  list.push_back(QueryInterface(3, "Teksty"));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  TScriptedResponder responder(Fail);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    Choose(index);
    EXPECT_FALSE(frame->Inter->Enabled());
    EXPECT_FALSE(frame->InterFinish->Enabled());
    for (TToolbarButton* button : {frame->Inter, frame->InterFinish}) {
      Press(*button, true);
      EXPECT_FALSE(button->Down());
      EXPECT_FALSE(ToolIs<TWskPunktKrzyz>(*window) || ToolIs<TRectKrzyz>(*window));
    }
    window->EnableInterfaceMenu(10, 10);
    EXPECT_FALSE(window->SelToInterface->Showing());
    window->Item("IntSelByWindow")->Click();
    EXPECT_FALSE(frame->Inter->Down());
  }
  Choose(2);
  EXPECT_TRUE(frame->Inter->Enabled());
  EXPECT_TRUE(frame->InterFinish->Enabled());
  EXPECT_TRUE(responder.Shown().empty());
}

// End to end: the tests' interface program named as a layer-text interface
// gets the texts of a rectangle picked on the example set, and its answer
// opens "Informacja" with the texts in its block.
TEST_F(QueryInterfacesTest, ATextInterfaceProgramAnswersInTheInformationWindow) {
  const std::string log = scratch_ / "fakeinterf.log";
  EnvValue mode("FAKEINTERF_MODE", "answer");
  EnvValue logged("FAKEINTERF_LOG", log);
  std::vector<std::unique_ptr<TInterfaceQDescr>> list;
  list.push_back(QueryInterface(3, "Opisy", true, HELPER_FAKEINTERF));
  TNMDIChild* window = OpenWith(std::move(list));
  ASSERT_NE(window, nullptr);
  TScriptedResponder responder(Fail);
  window->Item("IntSelByWindow")->Click();
  ASSERT_TRUE(frame->Inter->Down());
  // Two texts of the set, each picked by a rectangle about its place (the
  // program gets them in order).
  for (const char* text : {"ul. Lipowa", "staw"}) {
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    window->View().Search().FindTextByPattern(text, *window->View().Root(), hit);
    auto* found = dynamic_cast<TNapis*>(hit.Object);
    ASSERT_NE(found, nullptr) << text;
    const TRealPoint at = found->Position;
    PickRect(*window, TRealPoint{at.X - 0.5, at.Y - 0.5}, TRealPoint{at.X + 0.5, at.Y + 0.5});
  }
  const std::vector<std::string> picked = window->LayerAsk->Items().Items();
  ASSERT_EQ(picked, (std::vector<std::string>{"staw", "ul. Lipowa"}));
  Press(*frame->InterFinish, true);
  EXPECT_FALSE(frame->Inter->Down());
  EXPECT_FALSE(frame->InterFinish->Down());
  for (int i = 0; i < 400 && AnswerWindows().empty(); ++i) {
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const std::vector<TInterfaceWnd*> answers = AnswerWindows();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->Caption(), "Informacja");
  ASSERT_EQ(answers[0]->Out->Blocks.size(), 1u);
  EXPECT_EQ(answers[0]->Out->Blocks[0].Lines, picked);
  EXPECT_TRUE(responder.Shown().empty());
  answers[0]->Close();
  Application().ProcessMessages();
}

}  // namespace

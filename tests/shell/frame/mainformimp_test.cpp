// The main frame against a fake document window and a fake block manager:
// the enabling of the buttons by the notification 1032, the collapsing of
// queued notifications, the status bar, the mode setters and the toolbar
// menu.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "controls/toolbars/toolpictures.h"
#include "foundation/settings/settings.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/app/messages.h"
#include "platform/paint/gdiimage.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/cadtoolbars.h"
#include "shell/document/mdichild.h"
#include "shell/startup/pictures.h"
#include "view/markers/markers.h"
#include "view/tools/krzyz.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

struct TFakeDocument : TFrameDocumentI {
  bool EditMode = false;
  bool HasLayersValue = true;
  std::uint32_t Mask = 0;
  int UndoRedoCalls = 0;
  int EditMenuCalls = 0;
  std::uint32_t LastMenuFlags = 0;
  bool SyncAnswer = true;
  bool syncOverride = false;
  bool IsEditMode() override { return EditMode; }
  bool HasLayers() override { return HasLayersValue; }
  std::uint32_t ActiveWarstwyQuery() override { return Mask; }
  void UpdateMenus(std::uint32_t, std::uint32_t Flags) override { LastMenuFlags = Flags; }
  void UpdateEditMenu(std::int32_t, bool) override { ++EditMenuCalls; }
  void UpdateUndoRedo(TToolbarButton&, TToolbarButton&) override { ++UndoRedoCalls; }
  bool SyncToolbarChecks(TToolbar&, bool Checked) override { return syncOverride ? SyncAnswer : Checked; }
};

struct TFakeBlocks : TFrameBlocksI {
  std::int32_t State = 0;
  int Asked = 0;
  std::int32_t StateCode(TTvView*) override {
    ++Asked;
    return State;
  }
};

// The frame with a document count and an active document the test sets.
class TTestFrame : public TMainFormImp {
public:
  TFrameDocumentI* ActiveDocument() const override { return document; }
  int DocumentCount() const override { return documents; }
  bool DigitizerBlocksScreenSaver() const override { return digitizerBlocks; }
  TFrameDocumentI* document = nullptr;
  int documents = 0;
  bool digitizerBlocks = false;
};

class MainFrame : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    // The view settings group the first show registers lives in a scratch
    // settings file.
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    frame = platform::MakeForm<TTestFrame>();
    frame->FormCreate();
    frame->HasRight = [this](std::uint16_t, std::uint32_t mask) { return (rights & mask) == mask; };
    SetFrameBlocks(&blocks);
  }
  void TearDown() override {
    SetFrameBlocks(nullptr);
    frame.reset();
    platform::PumpPostedMessages();
    FreeGlobalnaKonfiguracja();
  }
  void OpenDocument() {
    frame->document = &document;
    frame->documents = 1;
  }

  ScratchFolder scratch;
  std::uint32_t rights = 0xFFFFFFFF;
  TFakeDocument document;
  TFakeBlocks blocks;
  std::unique_ptr<TTestFrame> frame;
};

TEST_F(MainFrame, WithoutADocumentEveryDocumentButtonIsDisabled) {
  frame->UpdateControls();
  for (TToolbarButton* b : {frame->ZoomIn, frame->ZoomAll, frame->PrintSB, frame->AddLineB, frame->Newtext,
                            frame->DelSB, frame->AddBlockSB, frame->NewBlockSB, frame->InfoSB, frame->ActFlag})
    EXPECT_FALSE(b->Enabled()) << b->Name();
  EXPECT_FALSE(frame->CloseBase->Enabled());
  EXPECT_FALSE(frame->Ruler->Visible());
  EXPECT_FALSE(frame->CascadeM->Enabled());
  frame->documents = 2;
  frame->UpdateControls();
  EXPECT_TRUE(frame->CascadeM->Enabled());
  EXPECT_TRUE(frame->Ruler->Visible());
}

// The active sublayers decide the insertion buttons; with ActFlag down the
// delete buttons need an active sublayer too.
TEST_F(MainFrame, ActiveSublayersEnableTheirButtons) {
  OpenDocument();
  struct Case {
    std::uint32_t mask;
    bool editMode;
    bool line, text, moveCopy, del;
  };
  const Case cases[] = {
      {2, false, true, false, true, true},  {1, false, false, true, true, true},
      {3, true, true, true, true, true},    {0, false, false, false, false, true},
      {0, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    document.Mask = c.mask;
    document.EditMode = c.editMode;
    frame->WMRefreshTools(kRefreshAll);
    const std::string at = "mask " + std::to_string(c.mask) + (c.editMode ? " ActFlag" : "");
    EXPECT_EQ(frame->ActFlag->Down(), c.editMode) << at;
    EXPECT_EQ(frame->AddLineB->Enabled(), c.line) << at;
    EXPECT_EQ(frame->GeneratorSB->Enabled(), c.line) << at;
    EXPECT_EQ(frame->Newtext->Enabled(), c.text) << at;
    EXPECT_EQ(frame->CzolowkaSB->Enabled(), c.text) << at;
    EXPECT_EQ(frame->MoveObj->Enabled(), c.moveCopy) << at;
    EXPECT_EQ(frame->CopySB->Enabled(), c.moveCopy) << at;
    EXPECT_EQ(frame->DelSB->Enabled(), c.del) << at;
    EXPECT_EQ(frame->ModifyParams->Enabled(), c.del) << at;
  }
}

TEST_F(MainFrame, RightsGateTheEditSwitchesAndPrinting) {
  OpenDocument();
  rights = 0;
  frame->UpdateControls();
  EXPECT_FALSE(frame->ActFlag->Enabled());
  EXPECT_FALSE(frame->SetOperatSB->Enabled());
  EXPECT_FALSE(frame->PrintSB->Enabled());
  EXPECT_EQ(document.LastMenuFlags, 1u);
  rights = kRightEditLayers | kRightPrint;
  frame->UpdateControls();
  EXPECT_TRUE(frame->ActFlag->Enabled());
  EXPECT_TRUE(frame->PrintSB->Enabled());
  EXPECT_EQ(document.LastMenuFlags, 3u);
  // Without a test of its own the frame asks the user manager, which lets
  // user 0 (nobody logged on, logon off) do everything.
  frame->HasRight = nullptr;
  frame->LoggedUserNo = 0;
  frame->UpdateControls();
  EXPECT_TRUE(frame->ActFlag->Enabled());
  EXPECT_TRUE(frame->PrintSB->Enabled());
}

TEST_F(MainFrame, BlockStatesEnableTheBlockButtons) {
  OpenDocument();
  struct Case {
    std::int32_t state;
    bool add, del, newBlock, unmark, list;
  };
  const Case cases[] = {
      {0, false, false, false, false, false},  {20, false, false, true, false, true},
      {28, false, false, true, true, true},    {29, true, false, true, true, true},
      {31, true, true, true, true, true},
  };
  // The buttons that fill a block and work on its members stay off while
  // their commands wait for their view operations.
  const bool filling = DocumentCommandReady(TDocCommand::Bloki);
  for (const Case& c : cases) {
    blocks.State = c.state;
    frame->WMRefreshTools(kRefreshBlocks);
    const std::string at = "state " + std::to_string(c.state);
    EXPECT_EQ(frame->AddBlockSB->Enabled(), c.add && filling) << at;
    EXPECT_EQ(frame->AddAreaBlockSB->Enabled(), c.add && filling) << at;
    EXPECT_EQ(frame->DelBlockSB->Enabled(), c.del && filling) << at;
    EXPECT_EQ(frame->ConnectSB->Enabled(), c.del && filling) << at;
    EXPECT_EQ(frame->NewBlockSB->Enabled(), c.newBlock) << at;
    EXPECT_EQ(frame->BlockDelSB->Enabled(), c.unmark) << at;
    EXPECT_EQ(frame->BlocksList->Enabled(), c.list) << at;
  }
  // With ActFlag down and no active sublayer only members keep modifying.
  document.EditMode = true;
  document.Mask = 0;
  blocks.State = 29;
  frame->WMRefreshTools(kRefreshBlocks);
  EXPECT_FALSE(frame->AddBlockSB->Enabled());
  EXPECT_FALSE(frame->ModifyPosition->Enabled());
  blocks.State = 31;
  frame->WMRefreshTools(kRefreshBlocks);
  EXPECT_TRUE(frame->ModifyPosition->Enabled());
}

TEST_F(MainFrame, EachCodeRecomputesOnlyWhatItTouches) {
  OpenDocument();
  struct Case {
    std::uintptr_t code;
    int undo, state;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{2, 0, 1}, Case{3, 0, 1}, Case{4, 1, 0}, Case{5, 0, 1}, Case{6, 0, 0}}) {
    document.UndoRedoCalls = 0;
    blocks.Asked = 0;
    frame->WMRefreshTools(c.code);
    EXPECT_EQ(document.UndoRedoCalls, c.undo) << c.code;
    EXPECT_EQ(blocks.Asked, c.state) << c.code;
  }
}

// Only the run of equal codes at the head of the queue collapses: 4, 4, 4,
// 5, 4 are three refreshes, and the 5 behind the 4s is not lost.
TEST_F(MainFrame, QueuedNotificationsCollapseOnlyAtTheHead) {
  OpenDocument();
  platform::PumpPostedMessages();
  const std::uint64_t before = frame->RefreshCount();
  for (std::uintptr_t code : {4, 4, 4, 5, 4}) platform::PostMessage(frame->Handle(), kMsgRefreshTools, code);
  blocks.Asked = 0;
  document.UndoRedoCalls = 0;
  while (platform::PumpPostedMessages() > 0) {
  }
  EXPECT_EQ(frame->RefreshCount() - before, 3u);
  EXPECT_EQ(blocks.Asked, 1);           // the 5
  EXPECT_EQ(document.UndoRedoCalls, 2);  // the two runs of 4
  EXPECT_EQ(platform::PostedMessageCount(frame->Handle(), kMsgRefreshTools), 0);
}

TEST_F(MainFrame, ASecondShowBuildsNoSecondToolbarMenu) {
  frame->WMRefreshTools(kRefreshFirstShow);
  const int items = frame->DockPopup->Items().Count();
  EXPECT_EQ(items, 8);  // the eight toolbars of the frame
  frame->WMRefreshTools(kRefreshFirstShow);
  EXPECT_EQ(frame->DockPopup->Items().Count(), items);
}

TEST_F(MainFrame, AutoSaveTimerFollowsTheViewSetting) {
  TTvViewCfg& cfg = TvViewCfgCreate();
  const std::int32_t saved = cfg.AutoSaveInterval;
  frame->WMRefreshTools(kRefreshFirstShow);
  cfg.AutoSaveInterval = 0;
  cfg.NotifyChanged();
  EXPECT_FALSE(frame->AutoSaveTimer().Enabled());
  cfg.AutoSaveInterval = 2 * 60000;
  cfg.NotifyChanged();
  EXPECT_TRUE(frame->AutoSaveTimer().Enabled());
  EXPECT_EQ(frame->AutoSaveTimer().Interval(), 2u * 60000u);
  cfg.AutoSaveInterval = saved;
}

TEST_F(MainFrame, ToolPanelWidthFollowsItsTextAndPanelZeroTakesTheRest) {
  frame->MeasureStatusText = [](const std::string& text) { return static_cast<int>(text.size()); };
  frame->SetClientWidth(640);
  frame->SetStatusPanel(std::string(31, 'x'));
  EXPECT_EQ(frame->PanelWidth(1), 32);
  EXPECT_EQ(frame->PanelWidth(0), frame->ClientWidth() - 32 - 25);
  frame->SetStatusPanel(std::string(32, 'x'));
  EXPECT_EQ(frame->PanelWidth(1), 48);
  EXPECT_EQ(frame->PanelWidth(0), frame->ClientWidth() - 48 - 25);
  EXPECT_EQ(frame->StatusBar->PanelText(1), std::string(32, 'x'));
  // A cursor tool's status text comes through the status procedure while
  // a document shows; a tool of a view going with its window says nothing,
  // and the line is left as without a document: no hint either.
  OpenDocument();
  KrzyzStatusProc()("X: 1.00 Y: 2.00");
  EXPECT_EQ(frame->StatusBar->PanelText(1), "X: 1.00 Y: 2.00");
  frame->document = nullptr;
  frame->documents = 0;
  platform::Application().SetHint("Wskaż element do edycji");
  KrzyzStatusProc()("X: 3.00 Y: 4.00");
  EXPECT_EQ(frame->StatusBar->PanelText(1), "");
  EXPECT_EQ(frame->StatusBar->PanelText(0), "");
}

// The lamp panel is drawn by the frame: green for state 1, red for 2,
// nothing for 0, and drawn again only when the state changes.
TEST_F(MainFrame, TheLampIsRepaintedOnlyWhenItsStateChanges) {
  frame->Show();
  platform::Application().ProcessMessages();
  const platform::TGdiRect r = frame->StatusBar->PanelBounds(2);
  const int cx = r.Width() / 2;
  const int cy = r.Height() / 2;
  const std::uint32_t background = frame->StatusBar->PanelPixel(2, cx, cy);
  struct Step {
    std::uint8_t state;
    bool repaints;
    std::uint32_t centre;
  };
  for (Step step : {Step{1, true, 0x008000}, Step{1, false, 0x008000}, Step{2, true, 0x0000FF},
                    Step{0, true, background}, Step{0, false, background}}) {
    const int count = frame->StatusBar->PanelPaintCount(2);
    frame->SetStatusFlag(step.state);
    platform::Application().ProcessMessages();
    EXPECT_EQ(frame->StatusBar->PanelPixel(2, cx, cy), step.centre) << int(step.state);
    EXPECT_EQ(frame->StatusBar->PanelPaintCount(2), count + (step.repaints ? 1 : 0)) << int(step.state);
  }
}

TEST_F(MainFrame, TheViewsScaleReachesTheRuler) {
  ViewServices().ShowRulerScale(0.5);
  EXPECT_DOUBLE_EQ(frame->Ruler->Skala(), 0.5);
  const std::string label = frame->Ruler->Label();
  ViewServices().ShowRulerScale(0.05);
  EXPECT_NE(frame->Ruler->Label(), label);
}

TEST_F(MainFrame, ModeSettersSetGlyphAndHint) {
  frame->SetPrintButtonMode(0);
  EXPECT_EQ(frame->PrintSB->Hint(),
            "Drukuj wskazany obszar|Drukuj wskazany obszar. Prawy przycisk myszy - rozwinięcie menu");
  EXPECT_EQ(frame->ModeGlyph(*frame->PrintSB), 16);
  frame->SetAreaMeasureMode(1);
  EXPECT_EQ(frame->AreaPom->Hint(),
            "Pomiar powierzchni - Warstwa|Pomiar powierzchni - Warstwa. Prawy przycisk - zmiana typu");
  EXPECT_EQ(frame->ModeGlyph(*frame->AreaPom), 33);
  frame->SetAddBlockButtonMode(6);
  EXPECT_EQ(frame->ModeGlyph(*frame->AddAreaBlockSB), 54);
  frame->SetCzolowkaMode(1);
  EXPECT_EQ(frame->CzolowkaSB->Hint(), TMainFormImp::DropDownButtonHint("Wskaż czołówkę"));
  EXPECT_EQ(frame->ModeGlyph(*frame->CzolowkaSB), 161);
}

TEST_F(MainFrame, ToolbarMenuFollowsVisibilityBothWays) {
  frame->WMRefreshTools(kRefreshFirstShow);
  platform::TMenuItem* item = reinterpret_cast<platform::TMenuItem*>(frame->Markery->Tag());
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Checked());
  item->Click();
  EXPECT_FALSE(frame->Markery->Visible());
  EXPECT_FALSE(item->Checked());
  item->Click();
  EXPECT_TRUE(frame->Markery->Visible());
  EXPECT_TRUE(item->Checked());
  // The document window may refuse the change.
  OpenDocument();
  document.syncOverride = true;
  document.SyncAnswer = true;
  item->Click();
  EXPECT_TRUE(frame->Markery->Visible());
  EXPECT_TRUE(item->Checked());
  // A floating toolbar's close button clears the check mark.
  frame->Markery->SetDockedTo(nullptr);
  frame->Markery->CloseFromWindow();
  EXPECT_FALSE(frame->Markery->Visible());
  EXPECT_FALSE(item->Checked());
}

// The screen saver's start is dropped only while the digitizer blocks it;
// every other system command, and the screen saver otherwise, goes on to
// the window's own handling.
TEST_F(MainFrame, ScreenSaverIsHeldBackOnlyWhileTheDigitizerBlocksIt) {
  const struct {
    bool blocks;
    std::uintptr_t command;
    bool passedOn;
  } cases[] = {
      {true, kScScreenSave, false},      {true, kScScreenSave | 0x2, false},
      {true, 0xF060 /* close */, true},  {false, kScScreenSave, true},
      {false, 0xF020 /* minimise */, true},
  };
  for (const auto& c : cases) {
    frame->digitizerBlocks = c.blocks;
    bool passed = false;
    frame->OnMessage = [&](std::uint32_t msg, std::uintptr_t, std::intptr_t) -> std::intptr_t {
      if (msg == kMsgSysCommand) passed = true;
      return 0;
    };
    platform::SendMessage(frame->Handle(), kMsgSysCommand, c.command);
    EXPECT_EQ(passed, c.passedOn) << std::hex << c.command << " blocks " << c.blocks;
  }
  frame->OnMessage = nullptr;
}

// A plain child form with a menu bar in the real frame: its menus stand
// between "&Baza" and "&Pomoc" while it is active, "&Baza" lists it, and the
// frame's controls follow the number of children without being asked (the
// active form's change): enabled when it opens, disabled again when it goes.
class FrameWithChildren : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    frame = platform::MakeForm<TMainFormImp>();
    frame->FormCreate();
    frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    platform::Application().SetMainForm(frame.get());
    frame->Show();
    platform::Application().ProcessMessages();
  }
  void TearDown() override {
    child.reset();
    platform::Application().SetMainForm(nullptr);
    frame.reset();
    platform::PumpPostedMessages();
    FreeGlobalnaKonfiguracja();
  }
  std::vector<std::string> Bar() const {
    std::vector<std::string> captions;
    for (platform::TMenuItem* item : frame->MainMenu->ShownItems()) captions.push_back(item->Caption());
    return captions;
  }
  ScratchFolder scratch;
  std::unique_ptr<TMainFormImp> frame;
  std::unique_ptr<platform::TForm> child;
};

TEST_F(FrameWithChildren, ChildsMenuAndTheWindowListFollowTheChild) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Pomoc"}));
  EXPECT_FALSE(frame->CloseBase->Enabled());
  EXPECT_FALSE(frame->ZoomAll->Enabled());
  const int ownItems = frame->BazaMenu->Count();

  child = platform::MakeForm<platform::TForm>();
  child->SetFormStyle(platform::TFormStyle::MDIChild);
  child->SetCaption("Mapa próbna");
  auto* menu = child->Create<platform::TMainMenu>(nullptr, "ChildMenu");
  for (auto [caption, group] : {std::pair{"&Mapa", 30}, std::pair{"&Rysuj", 80}})
    menu->Items().Add(caption)->SetGroupIndex(group);
  child->SetMenu(menu);
  child->Show();
  platform::Application().ProcessMessages();
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Mapa", "&Rysuj", "&Pomoc"}));
  ASSERT_EQ(frame->BazaMenu->Count(), ownItems + 2);
  EXPECT_EQ(frame->BazaMenu->Items(ownItems + 1)->Caption(), "&1 Mapa próbna");
  EXPECT_TRUE(frame->CloseBase->Enabled());
  EXPECT_TRUE(frame->ZoomAll->Enabled());
  EXPECT_TRUE(frame->AllToIc->Enabled());

  frame->AllToIc->Click();
  platform::Application().ProcessMessages();
  EXPECT_EQ(child->WindowState(), platform::TWindowState::Minimized);

  child.reset();
  platform::Application().ProcessMessages();
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Pomoc"}));
  EXPECT_EQ(frame->BazaMenu->Count(), ownItems);
  EXPECT_FALSE(frame->CloseBase->Enabled());
  EXPECT_FALSE(frame->ZoomAll->Enabled());
}

// Without saved positions the top dock holds its toolbars in one row in
// the frame's order: "Skala", "Narzędzia", "Markery" shown side by side,
// the hidden ones placed after them in order; "Markery" waits for its
// owners (disabled).
TEST_F(MainFrame, TopToolbarsStandInTheirOrder) {
  const TToolbar* order[] = {frame->ZoomToolbar,   frame->Toolbar,       frame->Markery,
                             frame->PomiaryToolbar, frame->Podzialka,     frame->EdycjaToolbar,
                             frame->BlokToolbar,    frame->DigitizerToolbar};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    EXPECT_EQ(order[i]->DockRow(), 0) << order[i]->Name();
    EXPECT_GT(order[i]->DockPos(), order[i - 1]->DockPos()) << order[i]->Name();
  }
  EXPECT_EQ(frame->ZoomToolbar->Left(), 0);
  EXPECT_EQ(frame->Toolbar->Left(), frame->ZoomToolbar->Left() + frame->ZoomToolbar->Width());
  EXPECT_EQ(frame->Markery->Left(), frame->Toolbar->Left() + frame->Toolbar->Width());
  frame->UpdateControls();
  for (TToolbarButton* b : {frame->Mark1, frame->Mark4, frame->MarkRect, frame->PolygonMarkerSB})
    EXPECT_FALSE(b->Enabled()) << b->Name();
}

// Every mode of the eight mode buttons has a picture of its own, 16 pixels
// square, shown instead of the caption; changing the mode changes the
// picture.
TEST_F(MainFrame, ModeButtonsShowAPictureForEveryMode) {
  const struct {
    void (TMainFormImp::*setter)(int);
    TToolbarButton* TTestFrame::*button;
    int modes;
  } setters[] = {
      {&TMainFormImp::SetPrintButtonMode, &TTestFrame::PrintSB, 2},
      {&TMainFormImp::SetAreaMeasureMode, &TTestFrame::AreaPom, 3},
      {&TMainFormImp::SetAddBlockButtonMode, &TTestFrame::AddAreaBlockSB, 7},
      {&TMainFormImp::SetDelBlockButtonMode, &TTestFrame::DelAreaBlockSB, 5},
      {&TMainFormImp::SetCopyButtonMode, &TTestFrame::CopySB, 2},
      {&TMainFormImp::SetModifyPositionMode, &TTestFrame::ModifyPosition, 2},
      {&TMainFormImp::SetFindLayerMode, &TTestFrame::FindWarstwaSB, 2},
      {&TMainFormImp::SetCzolowkaMode, &TTestFrame::CzolowkaSB, 2},
  };
  std::vector<std::unique_ptr<platform::TBitmap>> seen;
  for (const auto& s : setters) {
    TToolbarButton& button = *((*frame).*(s.button));
    for (int mode = 0; mode < s.modes; ++mode) {
      ((*frame).*(s.setter))(mode);
      const platform::TBitmap* glyph = button.Glyph();
      ASSERT_NE(glyph, nullptr) << button.Name() << " " << mode;
      EXPECT_EQ(glyph->Width(), 16);
      EXPECT_EQ(glyph->Height(), 16);
      EXPECT_EQ(button.DisplayMode(), TButtonDisplayMode::dmGlyphOnly) << button.Name();
      for (const auto& other : seen) EXPECT_FALSE(glyph->SameAs(*other)) << button.Name() << " " << mode;
      auto copy = std::make_unique<platform::TBitmap>(16, 16);
      copy->Canvas().StretchDraw(platform::TGdiRect{0, 0, 16, 16}, *glyph);
      seen.push_back(std::move(copy));
    }
    ((*frame).*(s.setter))(0);
  }
  EXPECT_TRUE(ModeGlyphPicture(18).Data == nullptr);
}

// Every button of the frame's toolbars, cadastral ones of "Narzędzia"
// included, shows a picture of 16 pixels in place of its caption, which
// stays as it was; no two buttons show the same picture (mode buttons in
// every mode counted).
TEST_F(MainFrame, EveryToolbarButtonShowsAPictureOfItsOwn) {
  for (const TCadButtonDef& def : MainToolbarCadButtons()) {
    auto* button = frame->Create<TToolbarButton>(frame->Toolbar, def.Name);
    if (const char* picture = ButtonPictureRef(def.Name)) SetButtonPicture(*button, picture);
  }
  std::vector<std::pair<std::string, std::unique_ptr<platform::TBitmap>>> seen;
  auto take = [&seen](const TToolbarButton& button, const std::string& what) {
    const platform::TBitmap* glyph = button.Glyph();
    ASSERT_NE(glyph, nullptr) << what;
    // 16 pixels; the markers' glyphs, which draw the marker, 20.
    EXPECT_TRUE(glyph->Width() == 16 || glyph->Width() == kMarkerGlyphSize) << what;
    EXPECT_EQ(glyph->Height(), glyph->Width()) << what;
    EXPECT_EQ(button.DisplayMode(), TButtonDisplayMode::dmGlyphOnly) << what;
    for (const auto& [name, other] : seen) EXPECT_FALSE(glyph->SameAs(*other)) << what << " looks like " << name;
    auto copy = std::make_unique<platform::TBitmap>(glyph->Width(), glyph->Height());
    copy->Canvas().StretchDraw(platform::TGdiRect{0, 0, glyph->Width(), glyph->Height()}, *glyph);
    seen.emplace_back(what, std::move(copy));
  };
  // The other modes of the mode buttons (mode 0 is shown by the toolbars).
  const struct {
    void (TMainFormImp::*setter)(int);
    TToolbarButton* TTestFrame::*button;
    int modes;
  } modeSetters[] = {{&TMainFormImp::SetPrintButtonMode, &TTestFrame::PrintSB, 2},
                     {&TMainFormImp::SetAreaMeasureMode, &TTestFrame::AreaPom, 3},
                     {&TMainFormImp::SetAddBlockButtonMode, &TTestFrame::AddAreaBlockSB, 7},
                     {&TMainFormImp::SetDelBlockButtonMode, &TTestFrame::DelAreaBlockSB, 5},
                     {&TMainFormImp::SetCopyButtonMode, &TTestFrame::CopySB, 2},
                     {&TMainFormImp::SetModifyPositionMode, &TTestFrame::ModifyPosition, 2},
                     {&TMainFormImp::SetFindLayerMode, &TTestFrame::FindWarstwaSB, 2},
                     {&TMainFormImp::SetCzolowkaMode, &TTestFrame::CzolowkaSB, 2}};
  for (const auto& m : modeSetters) {
    TToolbarButton& button = *((*frame).*(m.button));
    for (int mode = 1; mode < m.modes; ++mode) {
      ((*frame).*(m.setter))(mode);
      take(button, button.Name() + " mode " + std::to_string(mode));
    }
    ((*frame).*(m.setter))(0);
  }
  int buttons = 0;
  for (TToolbar* bar : {frame->ZoomToolbar, frame->Toolbar, frame->Markery, frame->PomiaryToolbar,
                        frame->EdycjaToolbar, frame->BlokToolbar, frame->DigitizerToolbar})
    for (int i = 0; i < bar->ControlCount(); ++i)
      if (auto* button = dynamic_cast<TToolbarButton*>(bar->Controls(i))) {
        take(*button, button->Name());
        ++buttons;
      }
  EXPECT_GE(buttons, 50);
  // The captions stay the buttons' own.
  EXPECT_EQ(frame->ZoomOut->Caption(), "-");
  EXPECT_EQ(frame->ZoomRect->Caption(), "[+]");
  EXPECT_EQ(frame->Redraw->Caption(), "R");
  EXPECT_EQ(frame->ZoomMove->Hint(), "Przesuń");
}

// The picture table names every picture once, and each one is there: the
// own drawings built in, the theme's installed with the program's packages.
TEST(ButtonPictures, EveryReferenceIsThereAndNamedOnce) {
  platform::EnsureApplication();
  std::vector<std::string> refs, names;
  for (const auto& [name, ref] : ButtonPictureTable()) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PictureSvg(ref).empty()) << ref;
    for (const std::string& other : refs) EXPECT_NE(other, ref);
    for (const std::string& other : names) EXPECT_NE(other, name);
    refs.emplace_back(ref);
    names.emplace_back(name);
    EXPECT_EQ(ButtonPictureRef(name), ref);
  }
  EXPECT_EQ(ButtonPictureRef("PrintSB"), nullptr);  // a mode button
  EXPECT_EQ(ButtonPictureRef(""), nullptr);
}

}  // namespace

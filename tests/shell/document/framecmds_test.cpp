// The main frame's commands: the buttons that forward to the active
// document window (and do nothing without one), the right-button menus of
// the drop-down buttons, the arrangement of the children, the help, and the
// work-area, screen and registry helpers.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "platform/files/registry.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/messages.h"
#include "layers/tree/treehost.h"
#include "objects/libraries/linestylelib.h"
#include "shell/panel/layerpanel.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/mdichild.h"
#include "view/tools/krzyz.h"
#include "view/core/tvview.h"

namespace {

using platform::TForm;
using platform::TGdiRect;
using platform::TWindowState;

class FrameCommands : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    frame = platform::MakeForm<TMainFormImp>();
    frame->FormCreate();
    frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    frame->SetBounds(0, 0, 1100, 700);
    platform::Application().SetMainForm(frame.get());
    frame->Show();
    platform::Application().ProcessMessages();
  }
  void TearDown() override {
    children.clear();
    documents.clear();
    platform::Application().SetMainForm(nullptr);
    frame.reset();
    platform::PumpPostedMessages();
    FreeGlobalnaKonfiguracja();
  }
  // A plain MDI child (not a document window).
  TForm* Plain(const std::string& Caption) {
    auto child = platform::MakeForm<TForm>();
    child->SetFormStyle(platform::TFormStyle::MDIChild);
    child->SetCaption(Caption);
    child->SetBounds(0, 0, 300, 200);
    child->Show();
    platform::Application().ProcessMessages();
    children.push_back(std::move(child));
    return children.back().get();
  }
  TMDIChild* Document() {
    documents.push_back(std::make_unique<TMDIChild>(*frame));
    TMDIChild* document = documents.back().get();
    document->Show();
    platform::Application().ProcessMessages();
    return document;
  }
  // Makes the children's area Width pixels wide.
  void AreaWidth(int Width) {
    const TGdiRect area = frame->MDIClientRect();
    frame->SetBounds(0, 0, frame->Width() + Width - (area.Right - area.Left), frame->Height());
    platform::Application().ProcessMessages();
    ASSERT_EQ(frame->MDIClientRect().Right - frame->MDIClientRect().Left, Width);
  }
  std::vector<TToolbarButton*> Forwarders() const {
    return {frame->ZoomIn,    frame->ZoomOut,       frame->ZoomRect,    frame->ZoomAll,      frame->ZoomMove,
            frame->ZoomPrev,  frame->Redraw,        frame->LocalCfgSB,  frame->FindWarstwaSB, frame->PrintSB,
            frame->LengthPom, frame->DistPom,       frame->AreaPom,     frame->AddLineB,     frame->AddLineSB,
            frame->Circle,    frame->Newtext,       frame->NewSymbol,   frame->GeneratorSB,  frame->CzolowkaSB,
            frame->InfoSB,    frame->UndoSB,        frame->RedoSB,      frame->DelSB,        frame->DelRectSB,
            frame->ModifyParams, frame->ModifyPosition, frame->MoveObj, frame->CopySB,       frame->SetOperatSB};
  }

  ScratchFolder scratch;
  std::unique_ptr<TMainFormImp> frame;
  std::vector<std::unique_ptr<TForm>> children;
  std::vector<std::unique_ptr<TMDIChild>> documents;
};

// Without a document window active (none at all, or a plain child in
// front of one) every forwarding button does nothing, and a right-button
// press on a drop-down button opens no menu.
TEST_F(FrameCommands, WithoutAnActiveDocumentWindowForwardersDoNothing) {
  for (TToolbarButton* button : Forwarders()) button->Click();
  frame->DropDownButtonPress(*frame->PrintSB, 2, 2);

  TMDIChild* behind = Document();
  const TRealRect window = behind->View().PreviousWindow;
  const int redraws = behind->View().FullRedraws();
  TKrzyz* tool = behind->View().Krzyz();
  TForm* plain = Plain("Zwykłe");
  ASSERT_EQ(frame->ActiveMDIChild(), plain);
  EXPECT_EQ(frame->ActiveMDIDocument(), nullptr);
  for (TToolbarButton* button : Forwarders()) {
    button->Click();
    EXPECT_EQ(behind->View().Krzyz(), tool) << button->Name();
  }
  EXPECT_EQ(behind->View().FullRedraws(), redraws);
  EXPECT_EQ(behind->View().PreviousWindow, window);
  for (TToolbarButton* button : {frame->PrintSB, frame->AreaPom, frame->CopySB, frame->FindWarstwaSB}) {
    EXPECT_EQ(frame->DropDownPopup(*button), nullptr) << button->Name();
    frame->DropDownButtonPress(*button, 2, 2);
  }
  EXPECT_FALSE(behind->PrintPopup->Showing());
  EXPECT_EQ(behind->PrintPopup->PopupComponent(), nullptr);
}

// With a document window active the right button opens that window's
// pop-up of the button, at the pressed point, knowing the button; a button
// without a pop-up opens nothing.
TEST_F(FrameCommands, RightButtonOpensTheDocumentsModePopup) {
  TMDIChild* document = Document();
  const std::pair<TToolbarButton*, platform::TPopupMenu*> cases[] = {
      {frame->AreaPom, document->PowierzchniaPop},         {frame->PrintSB, document->PrintPopup},
      {frame->AddAreaBlockSB, document->BlockAddPopUp},    {frame->DelAreaBlockSB, document->BlockDelPopUp},
      {frame->CopySB, document->CopyPopup},                {frame->ModifyPosition, document->ModifyPositionPopup},
      {frame->FindWarstwaSB, document->UstalWarstwePopup}, {frame->CzolowkaSB, document->czolowkaPopUp},
  };
  for (const auto& [button, popup] : cases) {
    ASSERT_NE(popup, nullptr) << button->Name();
    int opened = 0;
    popup->OnPopup = [&](platform::TComponent&) { ++opened; };
    frame->DropDownButtonPress(*button, 3, 4);
    EXPECT_EQ(opened, 1) << button->Name();
    EXPECT_EQ(popup->PopupComponent(), button) << button->Name();
    popup->OnPopup = nullptr;
  }
  EXPECT_EQ(frame->DropDownPopup(*frame->ZoomIn), nullptr);
}

// The forwarders reach the active document window's commands.
TEST_F(FrameCommands, ForwardersRunTheActiveDocumentsCommands) {
  TMDIChild* document = Document();
  TTvView& view = document->View();
  ASSERT_TRUE(view.ApplyWindow(RealRect(0, 0, 1000, 1000)));
  view.WaitForRedraw(false);
  auto width = [&] { return view.Dims()->X2 - view.Dims()->X1; };

  const double before = width();
  frame->ZoomIn->Click();
  EXPECT_LT(width(), before) << "in: a smaller part of the map";
  frame->ZoomOut->Click();
  frame->ZoomOut->Click();
  EXPECT_GT(width(), before) << "out: a larger part of the map";

  const int redraws = view.FullRedraws();
  frame->Redraw->Click();
  EXPECT_EQ(view.FullRedraws(), redraws + 1);

  // The window tools run nested in the current tool.
  for (TToolbarButton* button : {frame->ZoomRect, frame->ZoomMove}) {
    ASSERT_EQ(view.Krzyz()->Nested, nullptr);
    button->Click();
    EXPECT_NE(view.Krzyz()->Nested, nullptr) << button->Name() << ": its tool runs";
    view.ResetKrzyz();
  }

  frame->SetOperatSB->SetDown(true);
  frame->SetOperatSB->Click();
  EXPECT_EQ(document->ViewStateQuery(), frame->SetOperatSB->Down());
}

// ActFlag sets the document's edit mode and the buttons follow at once,
// without waiting for the posted notification; without a document the
// buttons are brought in step all the same.
TEST_F(FrameCommands, ActFlagRefreshesAtOnce) {
  const std::uint64_t alone = frame->RefreshCount();
  frame->ActFlag->Click();
  EXPECT_EQ(frame->RefreshCount(), alone + 1);

  TMDIChild* document = Document();
  for (bool down : {false, true}) {
    frame->ActFlag->SetDown(down);
    const std::uint64_t count = frame->RefreshCount();
    frame->ActFlag->Click();
    EXPECT_EQ(document->IsEditMode(), frame->ActFlag->Down());
    EXPECT_EQ(frame->RefreshCount(), count + 1) << "before any message is pumped";
  }
}

// Three children side by side share a 1000-pixel area as 333, 333 and 334;
// four are tiled as "Sąsiadująco" tiles them.
TEST_F(FrameCommands, SideBySideColumnsAndFourTiled) {
  AreaWidth(1000);
  TForm* a = Plain("A");
  TForm* b = Plain("B");
  TForm* c = Plain("C");
  frame->HorzTileM->Click();
  platform::Application().ProcessMessages();
  const struct {
    TForm* child;
    int left, width;
  } expected[] = {{a, 0, 333}, {b, 333, 333}, {c, 666, 334}};
  const TGdiRect area = frame->MDIClientRect();
  for (const auto& e : expected) {
    const TGdiRect r = e.child->MDIChildBounds();
    EXPECT_EQ(r.Left, e.left) << e.child->Caption();
    EXPECT_EQ(r.Right - r.Left, e.width) << e.child->Caption();
    EXPECT_EQ(r.Top, 0) << e.child->Caption();
    EXPECT_EQ(r.Bottom - r.Top, area.Bottom - area.Top) << e.child->Caption();
  }

  TForm* d = Plain("D");
  frame->TileM->Click();
  platform::Application().ProcessMessages();
  std::vector<TGdiRect> tiled;
  for (TForm* child : {a, b, c, d}) tiled.push_back(child->MDIChildBounds());
  frame->CascadeM->Click();
  platform::Application().ProcessMessages();
  frame->HorzTileM->Click();
  platform::Application().ProcessMessages();
  std::size_t i = 0;
  for (TForm* child : {a, b, c, d}) {
    const TGdiRect r = child->MDIChildBounds();
    const TGdiRect& t = tiled[i++];
    EXPECT_TRUE(r.Left == t.Left && r.Top == t.Top && r.Right == t.Right && r.Bottom == t.Bottom)
        << child->Caption();
  }
}

// "Minimalizuj wszystkie" minimises every child, the active one included.
TEST_F(FrameCommands, MinimiseAll) {
  TForm* a = Plain("A");
  TMDIChild* document = Document();
  TForm* b = Plain("B");
  frame->AllToIc->Click();
  platform::Application().ProcessMessages();
  for (TForm* child : {a, static_cast<TForm*>(document), b})
    EXPECT_EQ(child->WindowState(), TWindowState::Minimized) << child->Caption();
}

// The work area is what the docks and the status bar leave, less the
// area's edge: the children's area less 4 each way.
TEST_F(FrameCommands, WorkAreaAndScreenSize) {
  const TGdiRect area = frame->MDIClientRect();
  EXPECT_EQ(frame->GetWorkAreaWidth(), area.Right - area.Left - 4);
  EXPECT_EQ(frame->GetWorkAreaHeight(), area.Bottom - area.Top - 4);
  frame->PomiaryToolbar->SetVisible(true);
  frame->DockLeft->SetWidth(30);
  platform::Application().ProcessMessages();
  const TGdiRect after = frame->MDIClientRect();
  EXPECT_EQ(frame->GetWorkAreaWidth(), after.Right - after.Left - 4);
  EXPECT_EQ(frame->GetWorkAreaHeight(), after.Bottom - after.Top - 4);

  const TScreenSize screen = GetScreenSize();
  EXPECT_GT(screen.Width, 0);
  EXPECT_GT(screen.Height, 0);
  EXPECT_EQ(screen.Width, platform::SystemMetric(platform::TSystemMetric::ScreenWidth));
}

// "Spis treści" asks for the help file's contents.
TEST_F(FrameCommands, HelpContents) {
  std::vector<std::pair<std::string, int>> asked;
  platform::SetHelpHandler([&](const std::string& File, int Context) { asked.emplace_back(File, Context); });
  frame->SpisTresci->Click();
  platform::SetHelpHandler({});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, platform::HelpFile());
}

// A key with two levels of subkeys goes whole, the key itself included; its
// sibling and the open key stay; a missing key is told.
TEST(RegistryKeyTree, TwoLevelsGoWhole) {
  ScratchFolder scratch;
  platform::TRegistry registry(std::string(scratch / "registry.reg"));
  ASSERT_TRUE(registry.OpenKey("\\Software\\Varnox\\Tolvika 3\\Panel", true));
  for (const char* key : {"Drzewo\\Gałąź 1\\Liść", "Drzewo\\Gałąź 2", "Obok"}) {
    ASSERT_TRUE(registry.OpenKey(key, true)) << key;
    registry.WriteString("Wartość", key);
    registry.OpenKey("\\Software\\Varnox\\Tolvika 3\\Panel", false);
  }
  EXPECT_TRUE(DeleteRegistryKeyTree(registry, "Drzewo"));
  EXPECT_EQ(registry.CurrentPath(), "Software\\Varnox\\Tolvika 3\\Panel");
  EXPECT_FALSE(registry.KeyExists("Drzewo"));
  EXPECT_FALSE(registry.KeyExists("Drzewo\\Gałąź 1\\Liść"));
  EXPECT_TRUE(registry.KeyExists("Obok"));
  EXPECT_FALSE(DeleteRegistryKeyTree(registry, "Drzewo"));

  platform::TRegistry reread(std::string(scratch / "registry.reg"));
  EXPECT_FALSE(reread.KeyExists("\\Software\\Varnox\\Tolvika 3\\Panel\\Drzewo"));
  EXPECT_TRUE(reread.KeyExists("\\Software\\Varnox\\Tolvika 3\\Panel\\Obok"));
}

// The layer panel: the frame's button shows it pointed at the active
// document's view; activating another document points it there; a tree
// form frees it through the frame; with the last document gone it goes.
TEST_F(FrameCommands, TheLayerPanelFollowsTheDocuments) {
  EXPECT_EQ(frame->LayersControl(), nullptr);
  frame->RefreshLayersControl();  // nothing without a panel
  frame->UpdateLayersControl();
  TMDIChild* first = Document();
  frame->WarstwyControlSB->Click();
  TWarstwyControl* panel = frame->LayersControl();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->Visible());
  EXPECT_EQ(panel->View(), &first->View());
  EXPECT_EQ(LayerTreeHost().Panel, panel);
  EXPECT_EQ(LayerPanelOwner(), frame.get());
  // Shown again: the same panel.
  frame->ShowLayersControl(true);
  EXPECT_EQ(frame->LayersControl(), panel);

  TMDIChild* second = Document();
  ASSERT_EQ(frame->ActiveMDIDocument(), second);
  EXPECT_EQ(panel->View(), &second->View());

  // A tree form takes the nodes: the panel is freed at once.
  frame->FreeLayersControl();
  EXPECT_EQ(frame->LayersControl(), nullptr);
  EXPECT_EQ(LayerTreeHost().Panel, nullptr);

  // Made again without showing (the find-layer command), then the
  // documents close: the panel goes with the last one.
  frame->ShowLayersControl(false);
  ASSERT_NE(frame->LayersControl(), nullptr);
  EXPECT_FALSE(frame->LayersControl()->Visible());
  documents.clear();
  platform::Application().ProcessMessages();
  frame->UpdateControls();
  EXPECT_EQ(frame->LayersControl(), nullptr);
  // The panel's line-style lists made the library; it goes before the
  // settings it follows.
  ReleaseLineManager();
}

}  // namespace

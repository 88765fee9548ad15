// The legend of a hatched-area set on the example set's map view: its
// pointing tool installed on the view with Find held down, picks going on
// until the tool ends, Find released whenever the tool ends (another tool,
// the view's reset, the window's close), and the map redrawn for changed
// colours on Refresh and on closing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cadastre/view/example_window.h"
#include "common/fail.h"
#include "fills/install.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/changecolor.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace legendview_test {

using namespace platform;

class LegendView : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(false);
    InstallFills();
    TNMDIChild* window = OpenExample();
    ASSERT_NE(window, nullptr);
    view_ = &ViewOf(*window);
    TGrupaWarstw* root = view_->Root();
    for (int i = 0; root != nullptr && i < root->GetCount(); ++i)
      if (auto* group = dynamic_cast<TFilledObjects*>(root->GetItem(i))) objects_ = group;
    ASSERT_NE(objects_, nullptr);
    // A parcel square of side 10 at (100, 200) in a set made in the manager.
    auto set = std::make_unique<TFilledArea>("Legenda");
    set->SetColor(0, 0x0000FF);
    set->SetStyleSlot(0, 1);
    set->AddPolygon(0, 0, TPolygonExtent{200, 210, 100, 110},
                    {{200, 100}, {210, 100}, {210, 110}, {200, 110}, {200, 100}}, {}, "7/1");
    set->Loaded = true;
    set_ = set.get();
    objects_->AddArea(std::move(set), *objects_);
    legend_ = OpenLegend(view_, *set_);
    ASSERT_NE(legend_, nullptr);
  }
  void TearDown() override { TearDownFrame(); }

  // The view's tool when it is the legend's pointing tool, else null.
  TWskPunktKrzyz* FindTool() const { return dynamic_cast<TWskPunktKrzyz*>(view_->Krzyz()); }
  bool DefaultTool() const { return dynamic_cast<TNullKrzyz*>(view_->Krzyz()) != nullptr; }

  TNTvView* view_ = nullptr;
  TFilledObjects* objects_ = nullptr;
  TFilledArea* set_ = nullptr;
  TChangeColor* legend_ = nullptr;
};

// Find installs the pointing tool and holds the button down; a pick shows
// the parcel and the tool stays for the next one; the tool ending in any
// way releases the button.
TEST_F(LegendView, FindHoldsItsButtonWhileTheToolWorks) {
  legend_->Find->Click();
  TWskPunktKrzyz* tool = FindTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Hint(), "Wskaż zaszrafurowany obszar");
  EXPECT_TRUE(legend_->Find->Down());
  EXPECT_TRUE(legend_->FindActive());

  // The view's click: a tool that answers true would be done.
  tool->HandleMove({105, 205});
  EXPECT_FALSE(tool->HandleClick({105, 205})) << "picking goes on";
  EXPECT_EQ(tool->Hint(), "Działka: 7/1");
  EXPECT_EQ(legend_->SelectedRow(), 1);

  // Find again: a new tool takes the old one's place and the button.
  legend_->Find->Click();
  ASSERT_NE(FindTool(), nullptr);
  EXPECT_TRUE(legend_->Find->Down());
  EXPECT_TRUE(legend_->FindActive());

  // The view's reset ends it.
  view_->ResetKrzyz();
  EXPECT_TRUE(DefaultTool());
  EXPECT_FALSE(legend_->Find->Down());
  EXPECT_FALSE(legend_->FindActive());

  // Another command's tool ends it too.
  legend_->Find->Click();
  view_->StartWskPunktKrzyz(0, [](TKrzyz*) { return true; }, "inny");
  EXPECT_FALSE(legend_->Find->Down());
  EXPECT_FALSE(legend_->FindActive());
  view_->ResetKrzyz();
}

// Closing the legend while it points gives the view its default tool; the
// changed colours are drawn on Refresh, and again on closing when they
// changed after it; the window leaves the group layer's legends.
TEST_F(LegendView, ClosingEndsTheToolAndDrawsChangedColours) {
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& Dialog) {
    dynamic_cast<TColorDialog&>(Dialog).SetColor(0x00FF00);
    return true;
  });
  legend_->ColorClick();
  EXPECT_EQ(set_->ColourSlots[0].Colour, 0x00FF00);
  EXPECT_TRUE(legend_->ColoursChanged());
  int redraws = view_->FullRedraws();
  legend_->Refresh->Click();
  EXPECT_EQ(view_->FullRedraws(), redraws + 1);
  EXPECT_FALSE(legend_->ColoursChanged());

  responder.AnswerDialog([](TCommonDialog& Dialog) {
    dynamic_cast<TColorDialog&>(Dialog).SetColor(0xFF0000);
    return true;
  });
  legend_->ColorClick();
  legend_->Find->Click();
  ASSERT_NE(FindTool(), nullptr);
  redraws = view_->FullRedraws();
  legend_->Close();
  EXPECT_TRUE(DefaultTool());
  EXPECT_EQ(view_->FullRedraws(), redraws + 1);
  EXPECT_TRUE(objects_->Legends.empty());
  Application().ProcessMessages();
  PumpPostedMessages();
}

// Removing the set frees its legend with it, which ends its tool as a close
// does.
TEST_F(LegendView, RemovingTheSetEndsItsLegendsTool) {
  legend_->Find->Click();
  ASSERT_NE(FindTool(), nullptr);
  set_->Modified = false;
  objects_->CloseAreaWindows(*set_, true);
  EXPECT_TRUE(objects_->Legends.empty());
  EXPECT_TRUE(DefaultTool());
}

}  // namespace legendview_test

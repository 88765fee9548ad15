// The layer panel's two pages of the sheet grid: "Sekcje/Krzyże" for the
// divisions and the crosses, "Godła" for the designations, filled from the
// selected element (colour, style, width, italic, the scales of the
// sections with the element's own chosen), and showing them changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/example_panel.h"
#include "layers/tree/layertree.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "view/sheets/grid.h"
#include "view/sheets/sections.h"

namespace {

class LayerPanelGridPages : public ExampleSetPanelTest {
 protected:
  void SetUp() override {
    ExampleSetPanelTest::SetUp();
    settings_.PrimaryColor = 0x0000C0;
    settings_.NameColor = 0x00C000;
    settings_.PrimaryThick = true;
    settings_.NamesItalic = true;
    view_->SetSheetSections(std::make_unique<TSections>(std::string(), 1, nullptr));
    auto grid = std::make_unique<TGGrid>(*view_, settings_);
    grid_ = grid.get();
    view_->AddWarstwa(std::move(grid));
    panel_->SetView(nullptr);
    panel_->SetView(view_.get());
  }
  TWarstwaOgolna* Element(const std::string& Name) {
    for (int i = 0; i < grid_->GetCount(); ++i)
      if (grid_->GetItem(i)->Name == Name) return grid_->GetItem(i);
    ADD_FAILURE() << Name;
    return nullptr;
  }

  TGridSettings settings_;
  TGGrid* grid_ = nullptr;
};

TEST_F(LayerPanelGridPages, EachElementFillsItsPage) {
  TWarstwaOgolna* primary = Element("Podział podstawowy");
  ASSERT_NE(primary, nullptr);
  panel_->WarstwyTree->SetSelected(primary->GetTreeNode());
  EXPECT_TRUE(panel_->grdLineG->Checked());
  EXPECT_FALSE(panel_->grdLineC->Checked());
  ASSERT_GT(panel_->grdScale->Items().Count(), 0);
  ASSERT_GE(panel_->grdScale->ItemIndex(), 0);
  EXPECT_EQ(panel_->grdScale->Items()[panel_->grdScale->ItemIndex()],
            std::to_string(static_cast<int>(grid_->PrimaryScale())));

  TWarstwaOgolna* names = Element("Godła");
  ASSERT_NE(names, nullptr);
  panel_->WarstwyTree->SetSelected(names->GetTreeNode());
  EXPECT_TRUE(panel_->grdNameItalic->Checked());
  EXPECT_EQ(panel_->grdName->Font().Color, 0x00C000u);
  EXPECT_EQ(panel_->grdGodloScale->Items().Count(), panel_->grdScale->Items().Count());
  // Showing the pages chose nothing: the grid keeps its scale.
  EXPECT_EQ(panel_->grdGodloScale->Items()[panel_->grdGodloScale->ItemIndex()],
            std::to_string(static_cast<int>(grid_->PrimaryScale())));
}

}  // namespace

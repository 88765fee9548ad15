// The layer panel's "Transformacja współrzędnych" on a parcels group in the
// view's tree: the group's page enables the button, and the dialog's OK
// writes the base moved into the chosen folder with its side files, a
// missing side file passed over without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/files/basefiles.h"
#include "common/example_panel.h"
#include "layers/tree/layertree.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "view/fit/transform.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

class LotsGroupTransform : public ExampleSetPanelTest {
 protected:
  void SetUp() override {
    ExampleSetPanelTest::SetUp();
    scene_.emplace(kLotsMain, std::map<std::string, std::string>{{"Kody_U.ini", "[Ustawienia]\n"},
                                                                  {"okno.inf", "A 0 0 10 10\n"}});
    group_ = scene_->Group.get();
    view_->Root()->AddChild(std::move(scene_->Group));
    // The panel shows the tree as it stands now.
    panel_->SetView(nullptr);
    panel_->SetView(view_.get());
  }
  void TearDown() override {
    ExampleSetPanelTest::TearDown();
    scene_.reset();
  }

  // Freed after the view (TearDown), whose tree holds the group that
  // refers to the scene's view and settings.
  std::optional<TLotsScene> scene_;
  TLotsDB* group_ = nullptr;
};

TEST_F(LotsGroupTransform, OkWritesTheMovedBaseAndItsSideFiles) {
  ASSERT_NE(group_->GetTreeNode(), nullptr);
  panel_->WarstwyTree->SetSelected(group_->GetTreeNode());
  EXPECT_TRUE(panel_->TransformSB->Enabled());
  const std::string target = scratch_ / "wynik";
  fs::create_directories(target);

  responder_->AnswerForm(
      [&](TForm& F) {
        auto& d = dynamic_cast<TTransformD&>(F);
        d.GE->SetText("100");
        d.DirE->SetText(target);
        d.OKBtn->Click();
      },
      "Transformacja");
  panel_->TransformClick();
  EXPECT_EQ(responder_->Pending(), 0);
  // No message: "cechy.cnf" and "osnowy.cnf" are missing and passed over.
  EXPECT_EQ(responder_->Shown().size(), 1u);
  EXPECT_TRUE(fs::exists(target + "/Kody_U.ini"));
  EXPECT_EQ(ScratchFolder::Get(target + "/okno.inf"), "A 0 0 10 10\n");
  EXPECT_FALSE(fs::exists(target + "/cechy.cnf"));

  TDataBase copy(target, 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  ASSERT_EQ(copy.Error, 0);
  ASSERT_EQ(copy.PointCount(), 9);
  copy.LockFiles(false);
  TPointRecord point;
  ASSERT_TRUE(ReadPointRecord(copy.Points, scene_->P.at("1-3"), point));
  EXPECT_EQ(point.Number, "1-3");
  EXPECT_EQ(point.X, 110);
  EXPECT_EQ(point.Y, 10);
  EXPECT_TRUE(copy.UnlockFiles(false));
}

}  // namespace

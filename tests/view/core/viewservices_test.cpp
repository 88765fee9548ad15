// The view's element tools (activating the sublayer of a picked element,
// stepping a picked element's highlight), the rotation typed in degrees, and
// the small services over the tree, the base and the local settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/settings/configdialogi.h"
#include "layers/store/dberrors.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/libraries/styledcanvas.h"
#include "view/snap/latch_fixture.h"
#include "view/tools/pointtools.h"
#include "view/core/viewhost.h"

namespace {

// Moves the view's pointer to (X, Y) and presses button 1 there, as the
// view hands an outside pointer to its tool.
void Pick(TTvView& View, double X, double Y) {
  const TRealPoint p{X, Y};
  View.ExternalPoint = p;
  View.HandleExternalPointer({0, TTvView::TExternalPointerEvent::kMoved, p});
  View.HandleExternalPointer({1, TTvView::TExternalPointerEvent::kButton, p});
}

bool PointingToolRuns(const TTvView& View) { return dynamic_cast<TWskKoloKrzyz*>(View.Krzyz()) != nullptr; }

// A settings dialog that is confirmed or cancelled without a screen.
class AnsweringDialog : public TConfigDialogBase {
public:
  AnsweringDialog(bool Confirm, int& Shown) : confirm_(Confirm), shown_(Shown) {}
  bool ExecuteModal() override {
    ++shown_;
    return confirm_;
  }

private:
  bool confirm_;
  int& shown_;
};

// View services that make the local settings dialog when asked to.
class DialogServices : public TViewServicesI {
public:
  bool installed = true;
  bool confirm = true;
  int shown = 0;
  TConfigDialogClass LocalConfigDialog() override {
    if (!installed) return {};
    return [this] { return std::make_unique<AnsweringDialog>(confirm, shown); };
  }
};

// A view that keeps what its empty window hook was told.
class ExtentView : public TTvView {
public:
  std::vector<TRealRect> told;
  void DataExtentShown(const TRealRect& R) override { told.push_back(R); }
};

// A visitor that counts the nodes it is handed.
class CountingUpdate : public TUpdateWarstwa {
public:
  CountingUpdate() : TUpdateWarstwa(0) {}
  void Update(TWarstwaOgolna& Node) override { handed.push_back(&Node); }
  std::vector<TWarstwaOgolna*> handed;
};

// A node whose saves are counted, or fail.
class SavingNode : public TWarstwaImp {
public:
  explicit SavingNode(int& Saves) : saves_(Saves) { Name = "zapis"; }
  void Save() override {
    if (fail) throw std::runtime_error("Błąd zapisu");
    ++saves_;
  }
  void Draw(TRealCanvas&) override {}
  void SetVisibleAll(bool B) override { SetVisible(B); }
  void AddObject(TEGraphObj*) override {}
  bool fail = false;

private:
  int& saves_;
};

class ViewServicesTest : public LatchMapTest {};

// A pick on an element makes its sublayer the active line sublayer and the
// tool ends; a pick over empty space changes nothing and the tool waits for
// another one.
TEST_F(ViewServicesTest, ActivateByElementMakesThePickedSublayerActive) {
  ASSERT_EQ(view->ActiveLine, nullptr);
  const std::string before = view->Hint();
  view->CmdActivateByElement();
  ASSERT_TRUE(PointingToolRuns(*view));
  EXPECT_EQ(view->Hint(), "Wskaż element, którego podwarstwa ma zostać aktywna");
  Pick(*view, 10, 10);
  EXPECT_EQ(view->ActiveLine, nullptr) << "empty space";
  EXPECT_TRUE(PointingToolRuns(*view)) << "the tool waits for another pick";
  Pick(*view, 50, 60);
  EXPECT_EQ(view->ActiveLine, sub);
  EXPECT_FALSE(PointingToolRuns(*view)) << "one pick that found an element ends the tool";
  EXPECT_EQ(view->Hint(), before) << "the tool's hint goes with it";
  EXPECT_TRUE(errors.empty());
}

// Every pick of the same element steps its two-bit highlight, 3 coming back
// to 0; the other element keeps its own, and the tool stays.
TEST_F(ViewServicesTest, CycleHighlightStepsAndWraps) {
  lineB->SetHighlightIndex(0x10000000);
  view->CmdCycleHighlight();
  const std::uint32_t expected[] = {0x08000000, 0x10000000, 0x18000000, 0};
  for (std::uint32_t highlight : expected) {
    Pick(*view, 50, 60);
    EXPECT_EQ(lineA->GetHighlightIndex(), highlight);
    EXPECT_TRUE(PointingToolRuns(*view));
  }
  EXPECT_EQ(lineB->GetHighlightIndex(), 0x10000000u);
  Pick(*view, 10, 10);
  EXPECT_EQ(lineA->GetHighlightIndex(), 0u);
  EXPECT_TRUE(errors.empty());
}

// The typed rotation: the box comes back with the text that does not read
// until one does; the angle is then set as given in degrees about the
// window's centre, the previous window as it was. Cancelling ends it
// unchanged, also after a text that did not read (the box would otherwise
// come back for ever).
TEST_F(ViewServicesTest, TestRotationAsksUntilANumberAndCancelEnds) {
  const struct {
    const char* name;
    std::vector<std::optional<std::string>> answers;
    double angle;
  } cases[] = {
      {"a number at once", {"90"}, std::numbers::pi / 2.0},
      {"refused, then a number", {"1-2", "", "-30"}, -std::numbers::pi / 6.0},
      {"refused, then cancelled", {"1-2", std::nullopt}, 0.0},
      {"cancelled at once", {std::nullopt}, 0.0},
  };
  for (const auto& c : cases) {
    view->Dims()->SetAngle(0.0);
    const TWindowDim& d = *view->Dims();
    const double centreX = (d.X1 + d.X2) / 2.0;
    const double centreY = (d.Y1 + d.Y2) / 2.0;
    view->PreviousWindow = RealRect(1, 2, 3, 4);
    for (const auto& answer : c.answers) responder->AnswerInputBox(answer);
    const std::size_t shownBefore = responder->Shown().size();
    view->CmdTestRotation();
    EXPECT_NEAR(view->GetRotation(), c.angle, 1e-12) << c.name;
    EXPECT_NEAR((d.X1 + d.X2) / 2.0, centreX, 1e-9) << c.name;
    EXPECT_NEAR((d.Y1 + d.Y2) / 2.0, centreY, 1e-9) << c.name;
    EXPECT_EQ(view->PreviousWindow, RealRect(1, 2, 3, 4)) << c.name;
    const auto& shown = responder->Shown();
    ASSERT_EQ(shown.size() - shownBefore, c.answers.size()) << c.name;
    for (std::size_t i = shownBefore; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].caption, "test");
      EXPECT_EQ(shown[i].text, "Wprowadz string");
    }
    EXPECT_EQ(responder->Pending(), 0) << c.name;
  }
}

// The small services over the tree: the root's name and type mask, a walk
// from the root, and forgetting the active node only when it is the
// one going.
TEST_F(ViewServicesTest, TreeServices) {
  view->Root()->Name = "Miasto";
  EXPECT_EQ(view->GetBaseName(), "Miasto");
  EXPECT_EQ(view->GetTypeMaskEx(), view->Root()->GetTypeMaskEx());
  EXPECT_NE(view->GetTypeMaskEx() & kMaskLine, 0u);

  CountingUpdate walk;
  view->WalkWarstwy(walk);
  EXPECT_EQ(walk.handed, std::vector<TWarstwaOgolna*>{view->Root()}) << "the visitor walks on from the root";

  view->ActiveNode = sub;
  view->ForgetActiveWarstwa(view->Root());
  EXPECT_EQ(view->ActiveNode, sub);
  view->ForgetActiveWarstwa(sub);
  EXPECT_EQ(view->ActiveNode, nullptr);

  // A view without a base has no options to set.
  EXPECT_EQ(view->SetBaseOptions(1), kDBNoBase);
}

TEST_F(ViewServicesTest, DataExtentGoesToTheHook) {
  ExtentView extent;
  extent.ShowDataExtent();
  ASSERT_EQ(extent.told.size(), 1u);
  EXPECT_EQ(extent.told[0], TRealRect{}) << "an empty tree";
}

// The cursor setting is the view's local copy, not the program's.
TEST_F(ViewServicesTest, ActiveLayerPriorityIsTheLocalSetting) {
  ASSERT_NE(view->KrzyzConf(), nullptr);
  for (bool value : {false, true}) {
    view->KrzyzConf()->ActivePriority = value;
    KrzyzConf().ActivePriority = !value;
    EXPECT_EQ(view->ActiveLayerPriority(), value);
  }
}

// The local settings dialog comes from the program's maker; without one
// nothing is shown.
TEST_F(ViewServicesTest, ConfigDialogUsesTheInstalledMaker) {
  DialogServices services;
  SetViewServices(&services);
  services.installed = false;
  EXPECT_FALSE(view->ConfigDialog());
  EXPECT_EQ(services.shown, 0);
  services.installed = true;
  EXPECT_TRUE(view->ConfigDialog());
  services.confirm = false;
  EXPECT_FALSE(view->ConfigDialog());
  EXPECT_EQ(services.shown, 2);
  SetViewServices(nullptr);
}

// Saving everything reaches every node of the tree, and a node that cannot
// be written raises to the caller.
TEST_F(ViewServicesTest, SaveAllReachesEveryNodeAndFailuresReachTheCaller) {
  int saves = 0;
  auto node = std::make_unique<SavingNode>(saves);
  SavingNode* raw = node.get();
  view->Root()->AddChild(std::move(node));
  view->SaveAll();
  EXPECT_EQ(saves, 1);
  raw->fail = true;
  EXPECT_THROW(view->SaveAll(), std::runtime_error);
}

}  // namespace

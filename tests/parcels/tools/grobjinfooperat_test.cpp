// The element information window of a cadastral view: the two survey-
// document buttons disabled for an element without a document and for a
// document the base does not hold, enabled with the designation in row 6
// otherwise; "Operat - Informacja" showing the document, "Uaktywnij operat"
// making it the active one even when the window is then closed with OK; the
// buttons reached by Tab and by their letters.
#include "parcels/tools/grobjinfooperat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cadbase/operats/operatservice.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "foundation/storage/recordfile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"

namespace grobjinfooperat_test {

using namespace platform;

class GrObjInfoOperatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    multiUser_ = DBMultiUser;
    TOperatHooks hooks;
    hooks.InfoWindow = [this](TOperatService&, std::int32_t Number, const TOperatRec& Record) {
      infos_.push_back(std::to_string(Number) + " " + Record.Base);
    };
    hooks.ActiveCaption = [](const std::string&) {};
    operats_ = std::make_unique<TOperatService>(std::move(hooks));
    operats_->Open(dir_.Path());
    ASSERT_TRUE(operats_->Opened);
    first_ = operats_->FindOrAddOperatByRef("1#Pierwszy");
    second_ = operats_->FindOrAddOperatByRef("2#P_12/3");
    ASSERT_GT(first_, 0);
    ASSERT_GT(second_, first_);
    operats_->SetActiveOperat(first_);
  }
  void TearDown() override {
    operats_.reset();
    DBMultiUser = multiUser_;
  }
  static std::string Row(TGrObjInfo& W, int I) { return I < W.Info().LineCount() ? W.Info().Line(I) : ""; }

  ScratchFolder dir_;
  std::unique_ptr<TOperatService> operats_;
  std::vector<std::string> infos_;
  std::int32_t first_ = 0, second_ = 0;
  bool multiUser_ = false;
};

TEST_F(GrObjInfoOperatTest, ButtonsFollowTheElementsDocument) {
  const struct {
    const char* Name;
    TOperatService* Service;
    std::uint32_t Ident;
    bool Enabled;
    const char* Row6;
  } cases[] = {
      {"no document", operats_.get(), 0, false, ""},
      {"a document of the base", operats_.get(), static_cast<std::uint32_t>(second_), true,
       "Podstawa zmian:\tP 12/3"},
      {"a number the base does not hold", operats_.get(), 77, false, "Podstawa zmian:\t77"},
      {"no survey-document service", nullptr, static_cast<std::uint32_t>(second_), false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto w = MakeElementInfoWithOperat(c.Service, c.Ident);
    EXPECT_EQ(w->Caption(), "Informacja");
    EXPECT_EQ(w->OperatInfo->Caption(), "&Operat - Informacja");
    EXPECT_EQ(w->OperatSet->Caption(), "&Uaktywnij operat");
    EXPECT_EQ(w->OperatInfo->Enabled(), c.Enabled);
    EXPECT_EQ(w->OperatSet->Enabled(), c.Enabled);
    if (c.Row6 != nullptr) {
      EXPECT_EQ(Row(*w, 6), c.Row6);
    }
    // Pressing a disabled button does nothing.
    w->OperatSet->Click();
    EXPECT_EQ(operats_->Active, c.Enabled ? second_ : first_);
    operats_->SetActiveOperat(first_);
  }
  // SetOperat without a service changes nothing.
  auto w = MakeElementInfoWithOperat(operats_.get(), 0);
  w->SetOperat(nullptr);
  EXPECT_FALSE(w->OperatInfo->Enabled());
  EXPECT_EQ(w->Operats, nullptr);
}

TEST_F(GrObjInfoOperatTest, ActivatingStaysWhenClosedWithOk) {
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TGrObjInfoOperat&>(form);
    w.SetActiveControl(&w.Ok());
    tabs = TabThrough(w, 3);
    // "Operat - Informacja" by its letter, with the focus on a button.
    EXPECT_TRUE(w.PressAccelerator(U'O'));
    EXPECT_TRUE(w.PressAccelerator(U'U'));
    EXPECT_TRUE(w.DialogKey(VK_RETURN));
  });
  auto w = MakeElementInfoWithOperat(operats_.get(), static_cast<std::uint32_t>(second_));
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(tabs, (std::vector<std::string>{"OperatInfo", "OperatSet", "BitBtn1"}));
  EXPECT_EQ(infos_, std::vector<std::string>{std::to_string(second_) + " P 12/3"});
  EXPECT_EQ(operats_->Active, second_);
}

}  // namespace grobjinfooperat_test

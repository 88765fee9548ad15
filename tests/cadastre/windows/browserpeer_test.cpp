// The point and parcel browsers with a second workstation on the base (the
// helper program browserpeer): a point the other holds cannot be edited; a
// parcel is renamed while the other holds the guard and then waits for a
// write transaction, without either waiting for ever; a point the other
// links to a new parcel while the delete question is open stays.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/windows/lotbrowser.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/navigator.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace browserpeer_test {

using namespace platform;

class BrowserPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    base = MakeSmallBase(dir.Path(), 7);
    ASSERT_EQ(base->Error, 0);
    for (int i = 1; i <= 6; ++i)
      recNos.push_back(static_cast<std::uint32_t>(
          PutSmallPoint(*base, "1-" + std::to_string(i), 5467000 + 10 * (i % 2), 4637000 + 10 * (i / 2))));
    PutSmallLot(*base, "2-1", {recNos[0], recNos[1], recNos[2], recNos[0]});
    // Message, first number, then the holders' user ids as the report got them.
    TLotsDB::SetLockReport(
        [this](const std::string& Message, const std::vector<std::string>& Numbers, const TObjList& Conflicts) {
          std::string holders;
          for (std::int32_t i = 0; i < Conflicts.Count(); ++i)
            holders += ":" + std::to_string(Conflicts.ItemAs<TErrorElem>(i)->ClientId);
          reports.push_back(Message + ":" + (Numbers.empty() ? std::string() : Numbers[0]) + holders);
        });
    ASSERT_EQ(peer.Ask("openws " + dir.Path()), "ok 0");
  }
  void TearDown() override { TLotsDB::SetLockReport({}); }

  bool Active(const std::string& Number) {
    TPointGClass point;
    return TPointsService(*base).FindPointEx(Number, point, true) && point.Rec.Archive == RecordActive;
  }
  static bool Select(TViewer& Grid, const std::string& Number) {
    for (int r = 1; r < Grid.RowCount(); ++r)
      if (Grid.Cells(0, r) == Number) {
        Grid.UserSelectCell(0, r);
        return true;
      }
    return false;
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::vector<std::uint32_t> recNos;
  std::vector<std::string> reports;
  PeerProcess peer{HELPER_BROWSERPEER};
};

// Runs Meanwhile when a message box with Text is asked, then answers as
// scripted.
class MeanwhileResponder : public TScriptedResponder {
 public:
  MeanwhileResponder(std::string Text, std::function<void()> Meanwhile)
      : TScriptedResponder(Fail), text_(std::move(Text)), meanwhile_(std::move(Meanwhile)) {}
  std::optional<TAnswer> Take(TModalKind Kind, const std::string& Caption, const std::string& Text) override {
    if (Text == text_ && meanwhile_) {
      meanwhile_();
      meanwhile_ = nullptr;
    }
    return TScriptedResponder::Take(Kind, Caption, Text);
  }

 private:
  std::string text_;
  std::function<void()> meanwhile_;
};

TEST_F(BrowserPeerTest, APointTheOtherHoldsIsNotEdited) {
  ASSERT_EQ(peer.Ask("lockpt 1-5"), "ok 1 0");
  auto w = MakeForm<TPointViewer>(*base, nullptr, TPointBrowserContext{});
  ASSERT_TRUE(Select(*w->Browser, "1-5"));
  TScriptedResponder responder(Fail);
  w->Navigator->Button(nbEdit)->Click();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(reports, std::vector<std::string>{"Nie można edytować tego punktu:1-5:2"}) << "the holder is the peer's user 2";
}

// The other workstation takes the guard while the edit window is open and
// then a write transaction. The rename waits for the guard before it takes
// any transaction, so both finish.
TEST_F(BrowserPeerTest, ARenameWhileTheOtherHoldsTheGuardEnds) {
  auto w = MakeForm<TLotViewer>(*base, nullptr, TLotBrowserContext{});
  ASSERT_TRUE(Select(*w->Browser, "2-1"));
  TScriptedResponder responder(Fail);
  std::chrono::steady_clock::time_point clicked;
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TEditLot&>(form);
        d.Number->SetText("2-9");
        ASSERT_EQ(peer.Ask("guardhold 600"), "ok");
        clicked = std::chrono::steady_clock::now();
        d.OkBtn->Click();
      },
      "Edycja działki");
  w->Navigator->Button(nbEdit)->Click();
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked).count();
  EXPECT_EQ(peer.Read(5000), "released");
  EXPECT_GE(waited, 300);
  TLotClass lot;
  EXPECT_TRUE(TLotsService(*base).FindLotEx("2-9", lot, true));
  EXPECT_FALSE(TLotsService(*base).FindLotEx("2-1", lot, true));
}

// The point is listed free; the other workstation puts a parcel on it while
// the question is open: the delete is refused and the point stays.
TEST_F(BrowserPeerTest, APointTheOtherJustLinkedStays) {
  auto w = MakeForm<TPointViewer>(*base, nullptr, TPointBrowserContext{});
  ASSERT_TRUE(Select(*w->Browser, "1-5"));
  MeanwhileResponder responder(TPointGBrowserManager::kDeleteQuestion,
                               [&] { EXPECT_EQ(peer.Ask("addlot 2-2 1-4 1-5 1-6"), "ok 0"); });
  responder.AnswerMessageBox(IDYES);
  responder.AnswerMessageBox(IDOK);
  w->Navigator->Button(nbDelete)->Click();
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, TPointGBrowserManager::kLinkedPoint);
  EXPECT_TRUE(Active("1-5"));
}

}  // namespace browserpeer_test

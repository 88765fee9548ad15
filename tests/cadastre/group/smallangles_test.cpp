// The small-angle check of chosen parcels (its report and list files byte
// for byte, the angle measured either way round, spikes, the limits in
// grads, files that cannot be opened or written) and the reading of the
// control network of a rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace smallangles_test {

using namespace platform;

constexpr std::uint8_t kControlFeature = 8;

// A group whose selection window chooses the parcel records a test gives
// and answers as the test says.
class TAngleGroup : public TLotsDB {
 public:
  using TLotsDB::TLotsDB;
  int RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn, TCancel* Cancel) override {
    if (Service.Mode == kModeLayer) return TLotsDB::RunSelectionWindow(Service, How, AnalysisOn, Cancel);
    ++Windows;
    ChosenLots()->Clear();
    for (std::int32_t recNo : Choose) ChosenLots()->Add(recNo);
    return Answer;
  }
  std::vector<std::int32_t> Choose;
  int Answer = mrOk;
  int Windows = 0;
};

// The small-angle window: records its unit label and answers with Limit.
struct TAngleWindowScript {
  bool Confirm = true;
  std::string Limit;
  std::vector<std::string> Labels;
  std::vector<std::string> Defaults;
};

class TFakeAngleWnd : public TLotsDB::TSmallAngleWndI {
 public:
  explicit TFakeAngleWnd(TAngleWindowScript& Script) : script_(Script) {}
  bool Execute(const std::string& UnitLabel, std::string& LimitText) override {
    script_.Labels.push_back(UnitLabel);
    script_.Defaults.push_back(LimitText);
    LimitText = script_.Limit;
    return script_.Confirm;
  }

 private:
  TAngleWindowScript& script_;
};

// The scene's base with these parcels besides 2-1..2-3 (10 by 10 squares):
//   3-1  A(100,0) B(120,0) D(130,10) B C(110,10) A: a spike at D, whose
//        two neighbours are both B; its other angles are 45° and more.
//   3-2  a flat diamond E(200,0) F(250,5) G(300,0) H(250,-5): 11.4° at G
//        and E, 168.6° at F and H.
//   3-3  K(400,0) L(500,0) M(500,100 tan 10°) K: 10° at K, measured from
//        K-M to K-L; 3-4 the same triangle the other way round (K M L K),
//        where the same turn measures 350°.
//   3-9  a ring of two points that is not closed.
// Point "9-1" of the control feature at (60, 60) and "9-2" at
// (1000, 1000); 1-9 at (50, 50) is no control point.
class SmallAnglesTest : public ::testing::Test {
 protected:
  SmallAnglesTest()
      : scene_([this](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
          TDataBase& b = *Base;
          auto pt = [&b](const char* Number, double X, double Y) {
            return static_cast<std::uint32_t>(PutSmallPoint(b, Number, X, Y));
          };
          const auto a = pt("5-1", 100, 0), bb = pt("5-2", 120, 0), d = pt("5-3", 130, 10), c = pt("5-4", 110, 10);
          spike_ = PutSmallLot(b, "3-1", {a, bb, d, bb, c, a});
          const auto e = pt("5-5", 200, 0), f = pt("5-6", 250, 5), g = pt("5-7", 300, 0), h = pt("5-8", 250, -5);
          diamond_ = PutSmallLot(b, "3-2", {e, f, g, h, e});
          const auto k = pt("5-9", 400, 0), l = pt("5-10", 500, 0), m = pt("5-11", 500, 17.632698070846498);
          triangle_ = PutSmallLot(b, "3-3", {k, l, m, k});
          triangleBack_ = PutSmallLot(b, "3-4", {k, m, l, k});
          open_ = PutSmallLot(b, "3-9", {a, bb});
          PutSmallPoint(b, "9-1", 60, 60, kControlFeature);
          PutSmallPoint(b, "9-2", 1000, 1000, kControlFeature);
          return std::make_unique<TAngleGroup>(std::move(Base), kLotsMain, "", "ID", View, Config, "Główna baza", "");
        }) {
    TLotsDB::SetSmallAngleWindow([this] { return std::make_unique<TFakeAngleWnd>(window_); });
  }
  ~SmallAnglesTest() override { TLotsDB::SetSmallAngleWindow({}); }

  TAngleGroup& G() { return static_cast<TAngleGroup&>(*scene_.Group); }
  std::string ReportPath() const { return out_ / "raport.rap"; }
  std::string ListPath() const { return out_ / "lista.txt"; }

  // Runs the command over the parcels Choose with Limit; the two dialogs
  // answered with the report and list paths. Nothing found: nothing else
  // is asked; otherwise the question is answered Answer (0: not expected).
  void Run(const std::vector<std::int32_t>& Choose, const std::string& Limit, int Answer = 0) {
    G().Choose = Choose;
    window_.Limit = Limit;
    TScriptedResponder responder(Fail);
    responder.AnswerFileName(ReportPath());
    responder.AnswerFileName(ListPath());
    if (Answer != 0) responder.AnswerMessageBox(Answer);
    G().SmallAngles();
    shown_ = responder.Shown();
  }

  static std::string Report(const std::string& Number, const std::string& X, const std::string& Y) {
    return std::string(20 - Number.size(), ' ') + Number + std::string(18 - X.size(), ' ') + X +
           std::string(18 - Y.size(), ' ') + Y + "\r\n";
  }

  // Set by the scene's group maker, so declared before the scene.
  std::int32_t spike_ = 0, diamond_ = 0, triangle_ = 0, triangleBack_ = 0, open_ = 0;
  TLotsScene scene_;
  ScratchFolder out_;
  TAngleWindowScript window_;
  std::vector<TShownModal> shown_;
};

TEST_F(SmallAnglesTest, RectangleInGradsReportsEachCornerAboveARightAngle) {
  scene_.Config.Degrees = false;
  Run({scene_.L.at("2-1")}, "99");
  EXPECT_EQ(window_.Labels, std::vector<std::string>{"gradów"});
  EXPECT_EQ(window_.Defaults, std::vector<std::string>{"0.1"});
  ASSERT_EQ(shown_.size(), 2u);  // the two file dialogs, nothing more
  EXPECT_EQ(shown_[0].caption, "Plik z raportem");
  EXPECT_EQ(shown_[1].caption, "Plik wejściowy");
  EXPECT_FALSE(FileExists(ReportPath()));
  EXPECT_FALSE(FileExists(ListPath()));

  Run({scene_.L.at("2-1")}, "101", IDNO);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2].text, "Wykryto błędy. Wyświetlić plik z raportem ?");
  EXPECT_EQ(shown_[2].caption, "");
  EXPECT_EQ(shown_[2].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  // Written by hand: the number in 20 characters, X and Y in 18 each.
  EXPECT_EQ(ScratchFolder::Get(ReportPath()),
            "                 2-1             10.00              0.00\r\n"
            "                 2-1             10.00             10.00\r\n"
            "                 2-1              0.00             10.00\r\n"
            "                 2-1              0.00              0.00\r\n");
  EXPECT_EQ(ScratchFolder::Get(ListPath()), "d 2-1\r\nd 2-1\r\nd 2-1\r\nd 2-1\r\n");
}

TEST_F(SmallAnglesTest, DecimalsAndNumberWidthFollowTheSettings) {
  scene_.Config.Decimals = 3;
  Run({spike_}, "1", IDCANCEL);
  EXPECT_EQ(ScratchFolder::Get(ReportPath()), Report("3-1", "130.000", "10.000"));
  EXPECT_EQ(window_.Labels, std::vector<std::string>{"stopni"});
}

TEST_F(SmallAnglesTest, LimitZeroFindsNothingAndLeavesNoFile) {
  Run({scene_.L.at("2-1"), scene_.L.at("2-2"), spike_, diamond_, triangle_}, "0");
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_FALSE(FileExists(ReportPath()));
  EXPECT_FALSE(FileExists(ListPath()));
}

TEST_F(SmallAnglesTest, SpikeVertexHasAngleZero) {
  Run({spike_}, "0.001", IDNO);
  EXPECT_EQ(ScratchFolder::Get(ReportPath()), Report("3-1", "130.00", "10.00"));
  EXPECT_EQ(ScratchFolder::Get(ListPath()), "d 3-1\r\n");
}

TEST_F(SmallAnglesTest, TwoSharpVerticesGiveTwoLinesInEachFileInRingOrder) {
  Run({scene_.L.at("2-1"), diamond_}, "20", IDNO);
  EXPECT_EQ(ScratchFolder::Get(ReportPath()), Report("3-2", "300.00", "0.00") + Report("3-2", "200.00", "0.00"));
  EXPECT_EQ(ScratchFolder::Get(ListPath()), "d 3-2\r\nd 3-2\r\n");
}

TEST_F(SmallAnglesTest, AngleMeasuredEitherWayRoundIsTheInnerOne) {
  // 3-3 measures 10° at K, 3-4 measures 350° there: both are 10°.
  const struct {
    bool Back;
    const char* Limit;
    bool Found;
  } cases[] = {{false, "9.9", false}, {false, "10.1", true}, {true, "9.9", false}, {true, "10.1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Back ? "K M L" : "K L M") + " below " + c.Limit);
    Run({c.Back ? triangleBack_ : triangle_}, c.Limit, c.Found ? IDNO : 0);
    if (c.Found) {
      EXPECT_EQ(ScratchFolder::Get(ReportPath()), Report(c.Back ? "3-4" : "3-3", "400.00", "0.00"));
    } else {
      EXPECT_FALSE(FileExists(ReportPath()));
    }
    DeleteFile(ReportPath());
    DeleteFile(ListPath());
  }
}

TEST_F(SmallAnglesTest, UnreadableParcelsAndOpenRingsArePassedOver) {
  scene_.Config.Degrees = false;
  Run({99999, open_, scene_.L.at("2-3")}, "101", IDNO);
  EXPECT_EQ(ScratchFolder::Get(ListPath()), "d 2-3\r\nd 2-3\r\nd 2-3\r\nd 2-3\r\n");
}

TEST_F(SmallAnglesTest, YesShowsTheReportInTheEditor) {
  G().Choose = {spike_};
  window_.Limit = "1";
  TScriptedResponder responder(Fail);
  responder.AnswerFileName(ReportPath());
  responder.AnswerFileName(ListPath());
  responder.AnswerMessageBox(IDYES);
  responder.AnswerForm(mrCancel);
  G().SmallAngles();
  ASSERT_EQ(responder.Shown().size(), 4u);
  EXPECT_EQ(responder.Shown()[3].kind, TModalKind::Form);
  EXPECT_EQ(responder.Shown()[3].caption, "raport.rap");
  EXPECT_TRUE(FileExists(ReportPath()));
}

TEST_F(SmallAnglesTest, CancelledStepsDoNothing) {
  const struct {
    const char* Name;
    bool WindowConfirms;
    int Selection;
    int DialogsAnswered;  // file dialogs answered with a name before a cancel
  } cases[] = {{"selection cancelled", true, mrCancel, -1},
               {"window cancelled", false, mrOk, -1},
               {"report dialog cancelled", true, mrOk, 0},
               {"list dialog cancelled", true, mrOk, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    G().Choose = {spike_};
    G().Answer = c.Selection;
    window_.Confirm = c.WindowConfirms;
    window_.Limit = "90";
    window_.Labels.clear();
    TScriptedResponder responder(Fail);
    if (c.DialogsAnswered >= 0) {
      if (c.DialogsAnswered >= 1) responder.AnswerFileName(ReportPath());
      responder.AnswerCancel();
    }
    G().SmallAngles();
    EXPECT_EQ(window_.Labels.size(), c.Selection == mrOk ? 1u : 0u);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_FALSE(FileExists(ReportPath()));
    EXPECT_FALSE(FileExists(ListPath()));
  }
}

TEST_F(SmallAnglesTest, NotOfferedWithoutItsWindow) {
  TLotsDB::SetSmallAngleWindow({});
  EXPECT_FALSE(TLotsDB::SmallAnglesOffered());
  TScriptedResponder responder(Fail);
  G().SmallAngles();
  EXPECT_EQ(G().Windows, 0);
  EXPECT_TRUE(responder.Shown().empty());
}

TEST_F(SmallAnglesTest, FileThatCannotBeOpenedLeavesNoOther) {
  const std::string missing = out_ / "brak/plik.txt";
  const struct {
    bool ReportFails;
    const char* Message;
  } cases[] = {{true, "Nie można otworzyć pliku z raportem"}, {false, "Nie można otworzyć pliku wejściowego"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    G().Choose = {spike_};
    window_.Limit = "1";
    TScriptedResponder responder(Fail);
    responder.AnswerFileName(c.ReportFails ? missing : ReportPath());
    responder.AnswerFileName(c.ReportFails ? ListPath() : missing);
    responder.AnswerMessageBox(IDOK);
    G().SmallAngles();
    ASSERT_EQ(responder.Shown().size(), 3u);
    EXPECT_EQ(responder.Shown()[2].text, c.Message);
    EXPECT_EQ(responder.Shown()[2].caption, "");
    EXPECT_EQ(responder.Shown()[2].flags, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(FileExists(ReportPath()));
    EXPECT_FALSE(FileExists(ListPath()));
  }
}

// A report that could not be written whole is not offered as a finding:
// the failure is said and neither file stays.
TEST_F(SmallAnglesTest, WriteOrFlushFailureIsSaidAndLeavesNoFile) {
  const struct {
    FaultOp Op;
    bool OnReport;
  } cases[] = {{FaultOp::Write, true}, {FaultOp::Write, false}, {FaultOp::Flush, true}, {FaultOp::Flush, false}};
  for (const auto& c : cases) {
    const std::string failing = c.OnReport ? ReportPath() : ListPath();
    SCOPED_TRACE(failing + (c.Op == FaultOp::Write ? " write" : " flush"));
    G().Choose = {diamond_};
    window_.Limit = "20";
    TScriptedResponder responder(Fail);
    responder.AnswerFileName(ReportPath());
    responder.AnswerFileName(ListPath());
    responder.AnswerMessageBox(IDOK);
    {
      FaultScope fault(FaultPlan{c.Op, 1, false, c.OnReport ? "raport.rap" : "lista.txt", 1});
      G().SmallAngles();
      EXPECT_TRUE(FaultStruck());
    }
    ASSERT_EQ(responder.Shown().size(), 3u);
    EXPECT_EQ(responder.Shown()[2].text.rfind("Nie można zapisać pliku \"" + failing + "\": ", 0), 0u)
        << responder.Shown()[2].text;
    EXPECT_EQ(responder.Shown()[2].flags, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(FileExists(ReportPath()));
    EXPECT_FALSE(FileExists(ListPath()));
  }
}

// --- Control network -----------------------------------------------------------------

TEST_F(SmallAnglesTest, ReadOsnowaWithoutClassTableSaysSoAndWantsNoTool) {
  G().Base().ControlClasses.reset();
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(G().ReadOsnowa());
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Niewłaściwy format lub brak pliku konfiguracyjnego osnowy");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONINFORMATION);
}

TEST_F(SmallAnglesTest, ReadOsnowaLoadsControlPointsOnlyAndTakesTheirExtent) {
  auto table = std::make_unique<TControlClasses>();
  (*table)[kControlFeature].Class = 1;
  G().Base().ControlClasses = std::move(table);
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(G().ReadOsnowa());
  EXPECT_EQ(std::string(TLotsDB::kReadOsnowaPrompt), "Wskaż obszar z którego będzie doczytana osnowa");

  // 1-9 and 9-1 lie inside; 9-1 alone is of the network.
  EXPECT_TRUE(G().ReadOsnowaPicked(TRealRect{70, 70, 40, 40}));
  EXPECT_EQ(G().LoadedLots()->Count(), 0);
  ASSERT_EQ(G().LoadedPoints()->Count(), 1);
  EXPECT_EQ(G().LoadedPoints()->ItemAs<TMPointG>(0)->Number, "9-1");
  EXPECT_TRUE(G().PointsOnlyExtent());
  ASSERT_FALSE(scene_.View.Redraws.empty());
  EXPECT_EQ(scene_.View.Redraws.back(), &G());

  // With parcels loaded, the extent is that of the loaded points now.
  G().SetControlNetworkRead(false);
  G().UnloadGroup();
  EXPECT_TRUE(G().LoadAreaPicked(TRealRect{-1, -1, 31, 11}));
  ASSERT_EQ(G().LoadedLots()->Count(), 3);
  const TRealRect lots = G().GetObszar();
  EXPECT_EQ(lots.Right, 30);
  EXPECT_EQ(lots.Bottom, 10);
  EXPECT_TRUE(G().ReadOsnowaPicked(TRealRect{990, 990, 1010, 1010}));
  const TRealRect all = G().GetObszar();
  EXPECT_EQ(all.Right, 1000);
  EXPECT_EQ(all.Bottom, 1000);
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace smallangles_test

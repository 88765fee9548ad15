// The parcel division window: its texts and keyboard, the units following
// the kind of division, the refusals with their messages (no base line, a
// value not above 0, an area or a width not below the parcel's, a shape the
// direction cannot divide, a base line of one point), the confirmation with
// the area obtained, and the dividing line reaching the editor only on yes.
#include "parcels/windows/dividelotwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "parcels/editor/division_rings.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "view/snap/baseline.h"
#include "view/snap/baselinedlg.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace dividelotwnd_test {

using namespace platform;

constexpr char kAreaQuestion[] = "Podzielona powierzchnia: 200.00\r\nAkceptujesz podział ?";
constexpr char kWidthQuestion[] = "Akceptujesz podział ?";
constexpr char kWidthTooLarge[] =
    "Podana szerokość jest większa lub równa od szerokości wskazanej działki w podanym kierunku(20.00). Podział "
    "nie może zostać przeprowadzony";
constexpr char kAreaTooLarge[] = "Podana powierzchnia jest większa od wskazanej (800.00). Podział nie może zostać "
                                 "przeprowadzony";
constexpr char kCannotDivide[] = "Nie można dzielić tej działki w podanym kierunku";
constexpr char kNoLot[] = "Nie znaleziono działki zablokowanej do edycji we wskazanym miejscu";
constexpr char kNoDirection[] = "Nie wskazano linii bazowej, ustalającej kierunek podziału działki";

using division_rings::Rectangle;

// The edit set holds everything; areas without the zone's correction.
class DivideLotWndTest : public editor_fixture::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    MarkAll();
    group_->LotsService().Zone = 0;
  }

  struct Outcome {
    std::vector<TShownModal> Boxes;
    TDivLines Lines;
  };
  // One division of Boundary along the base line from (0, 0) to (0, 40)
  // (or the one given), the window set to Kind (0 area, 1 width), Unit
  // (0 m2 or m, 1 %) and Value; a question is answered with Answer.
  Outcome Divide(int Kind, int Unit, double Value, const std::vector<TDivSegment>& Boundary, int Answer = IDNO,
                 double X1 = 0, double Y1 = 0, double X2 = 0, double Y2 = 40) {
    TDivideLotWnd w(*editor_);
    w.DivType->SetItemIndex(Kind);
    w.DivTypeClick();
    w.Units->SetItemIndex(Unit);
    w.UnitsClick();
    w.Area->SetValue(Value);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(Answer);
    w.DivideLot(Boundary, X1, Y1, X2, Y2);
    Outcome out{responder.Shown(), w.Lines()};
    if (responder.Pending() != 0) responder.AnswerCancel();
    return out;
  }
};

TEST_F(DivideLotWndTest, TextsUnitsAndKeyboard) {
  TDivideLotWnd w(*editor_);
  EXPECT_EQ(w.Caption(), "Podział działki");
  EXPECT_EQ(w.DivType->Caption(), "Podział &względem");
  EXPECT_EQ(w.DivType->Items().Count(), 2);
  EXPECT_EQ(w.DivType->Items()[0], "pola powierzchni");
  EXPECT_EQ(w.DivType->Items()[1], "szerokości");
  EXPECT_EQ(w.DivType->ItemIndex(), 0);
  EXPECT_EQ(w.Units->Caption(), "&Jednostki");
  EXPECT_EQ(w.Units->Items()[0], "m2");
  EXPECT_EQ(w.Units->Items()[1], "%");
  EXPECT_EQ(w.Units->ItemIndex(), 1);
  EXPECT_EQ(w.Area->Text(), "50.00");
  EXPECT_EQ(w.UnitLab->Caption(), "%");
  EXPECT_EQ(w.ShowBaseLineBtn->Caption(), "Wskaż &kierunek");
  EXPECT_EQ(w.ShowLotBtn->Caption(), "Wskaż &działkę");
  EXPECT_EQ(w.CancelBtn->Caption(), "&Zamknij");
  EXPECT_TRUE(w.ShowLotBtn->Default());
  EXPECT_TRUE(w.CancelBtn->Cancel());
  EXPECT_EQ(ControlAcceleratorClashes(w), std::vector<std::string>{});
  EXPECT_EQ(w.Precision(), 100);

  // The unit follows the kind of division and the choice of unit.
  const struct {
    int Kind, Unit;
    const char* First;
    const char* Shown;
  } units[] = {{1, 0, "m", "m"}, {1, 1, "m", "%"}, {0, 0, "m2", "m2"}, {0, 1, "m2", "%"}};
  for (const auto& u : units) {
    w.DivType->SetItemIndex(u.Kind);
    w.DivTypeClick();
    w.Units->SetItemIndex(u.Unit);
    w.UnitsClick();
    EXPECT_EQ(w.Units->Items()[0], u.First);
    EXPECT_EQ(w.Units->ItemIndex(), u.Unit);
    EXPECT_EQ(w.UnitLab->Caption(), u.Shown);
  }
  // Switching the kind keeps the unit chosen.
  w.Units->SetItemIndex(0);
  w.DivType->SetItemIndex(1);
  w.DivTypeClick();
  EXPECT_EQ(w.Units->ItemIndex(), 0);
  EXPECT_EQ(w.UnitLab->Caption(), "m");

  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> order;
  responder.AnswerForm([&](TForm& f) {
    first = Focused(f);
    order = TabThrough(f, 4);
    f.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w.ShowModal(), mrCancel) << "Escape closes as \"Zamknij\"";
  EXPECT_EQ(first, "Area");
  EXPECT_EQ(order, (std::vector<std::string>{"ShowBaseLineBtn", "ShowLotBtn", "CancelBtn", "DivType"}));
}

TEST_F(DivideLotWndTest, PointingNeedsABaseLineAndAValueAboveZero) {
  // The group has no map view, so no base line: Enter (pointing the
  // parcel) says so and the window stays.
  TDivideLotWnd w(*editor_);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& f) {
    w.Area->SendKey(VK_RETURN);
    f.ActiveControl()->SendKey(VK_ESCAPE);
  });
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(w.ShowModal(), mrCancel);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
  EXPECT_EQ(responder.Shown()[1].text, kNoDirection);
  EXPECT_EQ(responder.Shown()[1].caption, "");
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
}

TEST_F(DivideLotWndTest, TheRectangleByAreaAndByWidth) {
  const std::int32_t connections = Connections().Count();
  const struct {
    const char* Name;
    int Kind, Unit;
    double Value;
    const char* Text;
    bool Line;  // the line at 5 from the base line was computed
  } cases[] = {
      {"25 %", 0, 1, 25, kAreaQuestion, true},
      {"200 m2", 0, 0, 200, kAreaQuestion, true},
      {"the whole area in m2", 0, 0, 800, kAreaTooLarge, false},
      {"the whole area in %", 0, 1, 100, kAreaTooLarge, false},
      {"more than the whole area", 0, 0, 900, kAreaTooLarge, false},
      {"width 30 m", 1, 0, 30, kWidthTooLarge, false},
      {"width 20 m", 1, 0, 20, kWidthTooLarge, false},
      {"width 100 %", 1, 1, 100, kWidthTooLarge, false},
      {"width 5 m", 1, 0, 5, kWidthQuestion, true},
      {"width 25 %", 1, 1, 25, kWidthQuestion, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome out = Divide(c.Kind, c.Unit, c.Value, Rectangle(), c.Line ? IDNO : IDOK);
    ASSERT_EQ(out.Boxes.size(), 1u);
    EXPECT_EQ(out.Boxes[0].text, c.Text);
    EXPECT_EQ(out.Boxes[0].caption, "");
    EXPECT_EQ(out.Boxes[0].flags, c.Line ? MB_YESNO | MB_ICONQUESTION : MB_OK | MB_ICONERROR);
    if (c.Line) {
      EXPECT_EQ(out.Lines.Div.B, 0.0);
      EXPECT_DOUBLE_EQ(-out.Lines.Div.C / out.Lines.Div.A, 5.0);
    }
  }
  // No: nothing reached the editor.
  EXPECT_EQ(Connections().Count(), connections);
  EXPECT_FALSE(editor_->Modified);
}

TEST_F(DivideLotWndTest, ShapesAndBaseLinesThatGiveNoDivision) {
  // The L across its arms.
  const std::vector<TDivSegment> ell = division_rings::Ring({{0, 0}, {0, 40}, {10, 40}, {10, 10}, {40, 10}, {40, 0}});
  Outcome out = Divide(0, 0, 650, ell, IDOK, 100, 0, 0, 100);
  ASSERT_EQ(out.Boxes.size(), 1u);
  EXPECT_EQ(out.Boxes[0].text, kCannotDivide);
  EXPECT_EQ(out.Boxes[0].flags, MB_OK | MB_ICONERROR);
  // A base line of one point: refused with the geometry's message, by area
  // and by width alike.
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    out = Divide(kind, 1, 25, Rectangle(), IDOK, 5, 5, 5, 5);
    ASSERT_EQ(out.Boxes.size(), 1u);
    EXPECT_EQ(out.Boxes[0].text, "CalculateLine: punkty takie same");
    EXPECT_EQ(out.Boxes[0].flags, MB_OK | MB_ICONERROR);
  }
}

TEST_F(DivideLotWndTest, YesLaysTheLineInTheEditor) {
  // Half of 2-1 along its diagonal from 1-2 to 1-4: both ends are points
  // of the edit set, so the editor adds the connection between them.
  const std::vector<TDivSegment> lot = division_rings::Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::int32_t connections = Connections().Count();
  TDivideLotWnd w(*editor_);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  w.DivideLot(lot, 10, 0, 0, 10);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Podzielona powierzchnia: 50.00\r\nAkceptujesz podział ?");
  ASSERT_EQ(Connections().Count(), connections + 1);
  const TMConnection& added = Connection(connections);
  EXPECT_EQ(added.State(), 8);
  const std::int32_t a = PointIndex("1-2"), b = PointIndex("1-4");
  EXPECT_TRUE((added.PointLo == a && added.PointHi == b) || (added.PointLo == b && added.PointHi == a));
  EXPECT_TRUE(editor_->Modified);
}

// --- Pointing on the real map ------------------------------------------------------------------

// The example set loaded and locked whole in its map window, a base line
// along the first edited connection, hidden.
class DivideLotPointingTest : public editor_fixture::EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(OpenEditor(true), nullptr);
    const TObjList& connections = *group->LoadedConnections();
    const TObjList& points = *group->LoadedPoints();
    for (std::int32_t i = 0; i < connections.Count(); ++i) {
      const TMConnection& c = *connections.ItemAs<TMConnection>(i);
      if (c.State() != 2 && c.State() != 4) continue;
      const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
      const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
      view->SetPaintInPaint(std::make_unique<TBaseLine>(TRealPoint{a.X, a.Y}, TRealPoint{b.X, b.Y}));
      break;
    }
    ASSERT_NE(view->OverlayPainter(), nullptr);
    view->SetOverlayVisible(false);
  }
  // Opens the window, which is shown and starts pointing the parcel: the
  // window is then hidden and the tool waits on the map.
  TWskPunktKrzyz* StartPointing(TScriptedResponder& Responder) {
    Responder.AnswerForm([this](TForm& f) {
      ++shown;
      overlayOnShow = view->OverlayVisible();
      dynamic_cast<TDivideLotWnd&>(f).ShowLotBtn->Click();
    });
    TDivideLotWnd::Open(*editor);
    EXPECT_NE(TDivideLotWnd::Current(), nullptr) << "kept while hidden";
    auto* tool = dynamic_cast<TWskPunktKrzyz*>(view->Krzyz());
    if (tool != nullptr) {
      EXPECT_EQ(tool->Hint(), "Wskaż działkę do podziału");
    }
    return tool;
  }
  // The window shown again closes with Escape; the queued calls run twice
  // over, so that a second resume would show it once more.
  void ResumeAndClose(TScriptedResponder& Responder) {
    Responder.AnswerForm([this](TForm& f) {
      ++shown;
      overlayOnShow = view->OverlayVisible();
      f.ActiveControl()->SendKey(VK_ESCAPE);
    });
    PumpPostedMessages();
    PumpPostedMessages();
  }

  int shown = 0;
  bool overlayOnShow = false;
};

TEST_F(DivideLotPointingTest, APickShowsTheWindowOnceMore) {
  TScriptedResponder responder(Fail);
  TWskPunktKrzyz* tool = StartPointing(responder);
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(overlayOnShow) << "the window shows the base line";
  // Far from every parcel: said, and the point is taken all the same.
  responder.AnswerMessageBox(IDOK);
  double maxX = 0, maxY = 0;
  const TObjList& points = *group->LoadedPoints();
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    maxX = std::max(maxX, points.ItemAs<TMPointG>(i)->X);
    maxY = std::max(maxY, points.ItemAs<TMPointG>(i)->Y);
  }
  if (tool->HandleClick(TRealPoint{maxX + 1000, maxY + 1000})) view->SetDefaultKrzyz();
  ResumeAndClose(responder);
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[1].text, kNoLot);
  EXPECT_EQ(shown, 2) << "one resume for one pick";
  EXPECT_EQ(TDivideLotWnd::Current(), nullptr) << "closed for good";
  EXPECT_FALSE(view->OverlayVisible()) << "closing hides the base line";
  EXPECT_NE(view->OverlayPainter(), nullptr) << "the base line stays with the view";
}

TEST_F(DivideLotPointingTest, APickInsideAParcelAsksAndComesBack) {
  TScriptedResponder responder(Fail);
  TWskPunktKrzyz* tool = StartPointing(responder);
  ASSERT_NE(tool, nullptr);
  const TMLot& lot = *group->LoadedLots()->ItemAs<TMLot>(0);
  const std::int32_t connections = group->LoadedConnections()->Count();
  const std::size_t figures = view->PaintItems.size();
  responder.AnswerMessageBox(IDNO);
  if (tool->HandleClick(TRealPoint{lot.X, lot.Y})) view->SetDefaultKrzyz();
  ResumeAndClose(responder);
  ASSERT_EQ(responder.Shown().size(), 3u);
  const std::string asked = responder.Shown()[1].text;
  EXPECT_TRUE(asked.rfind("Podzielona powierzchnia: ", 0) == 0) << asked;
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(group->LoadedConnections()->Count(), connections) << "No changes nothing";
  EXPECT_EQ(view->PaintItems.size(), figures) << "the measuring line removed";
}

TEST_F(DivideLotPointingTest, CancellingThePointingShowsTheBaseLineAgain) {
  TScriptedResponder responder(Fail);
  ASSERT_NE(StartPointing(responder), nullptr);
  // The base line hidden meanwhile comes back with the window.
  view->SetOverlayVisible(false);
  view->ResetKrzyz();
  ResumeAndClose(responder);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(overlayOnShow);
  EXPECT_EQ(TDivideLotWnd::Current(), nullptr);
}

TEST_F(DivideLotPointingTest, TheBaseLinePickedEnteredOrRemoved) {
  const TBaseLine* before = dynamic_cast<const TBaseLine*>(view->OverlayPainter());
  ASSERT_NE(before, nullptr);
  const TRealPoint a{before->X1, before->Y1}, b{before->X2, before->Y2};
  // The base-line window answers with Answer: the division window hides
  // for the tool, or stays and is closed with Escape.
  auto open = [&](TScriptedResponder& Responder, int Answer, bool Stays) {
    Responder.AnswerForm([&, Stays](TForm& f) {
      ++shown;
      dynamic_cast<TDivideLotWnd&>(f).ShowBaseLineBtn->Click();
      if (Stays) f.ActiveControl()->SendKey(VK_ESCAPE);
    });
    Responder.AnswerForm(Answer);
    TDivideLotWnd::Open(*editor);
  };
  {
    SCOPED_TRACE("picked");
    shown = 0;
    TScriptedResponder responder(Fail);
    view->SetPaintInPaint(nullptr);
    open(responder, kBaseLineDPick, false);
    auto* tool = dynamic_cast<TWskKoloKrzyz*>(view->Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), "Wskaż linię bazową");
    // Nothing under the sight: the tool waits.
    EXPECT_FALSE(tool->HandleClick(TRealPoint{a.X + 1e6, a.Y + 1e6}));
    EXPECT_EQ(view->Krzyz(), tool);
    // The connection from a to b.
    if (tool->HandleClick(TRealPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2})) view->SetDefaultKrzyz();
    ResumeAndClose(responder);
    EXPECT_EQ(shown, 2);
    const auto* line = dynamic_cast<const TBaseLine*>(view->OverlayPainter());
    ASSERT_NE(line, nullptr);
    const bool forward = line->X1 == a.X && line->Y1 == a.Y && line->X2 == b.X && line->Y2 == b.Y;
    const bool backward = line->X1 == b.X && line->Y1 == b.Y && line->X2 == a.X && line->Y2 == a.Y;
    EXPECT_TRUE(forward || backward);
  }
  {
    SCOPED_TRACE("entered");
    shown = 0;
    TScriptedResponder responder(Fail);
    open(responder, kBaseLineDEnter, false);
    TKrzyz* tool = view->Krzyz();
    ASSERT_NE(tool, nullptr);
    // The snapping tool adds its mode to the hint.
    EXPECT_EQ(tool->GetHint().rfind("Wprowadź linię bazową", 0), 0u) << tool->GetHint();
    const TRealPoint p{a.X + 3, a.Y + 4};
    EXPECT_FALSE(tool->HandleClick(p));
    // The same point again gives no direction: the tool waits.
    EXPECT_FALSE(tool->HandleClick(p));
    EXPECT_EQ(view->Krzyz(), tool);
    const TRealPoint q{a.X + 10, a.Y + 4};
    if (tool->HandleClick(q)) view->SetDefaultKrzyz();
    ResumeAndClose(responder);
    EXPECT_EQ(shown, 2);
    const auto* line = dynamic_cast<const TBaseLine*>(view->OverlayPainter());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->X1, p.X);
    EXPECT_EQ(line->Y1, p.Y);
    EXPECT_EQ(line->X2, q.X);
    EXPECT_EQ(line->Y2, q.Y);
  }
  {
    SCOPED_TRACE("removed");
    shown = 0;
    TScriptedResponder responder(Fail);
    open(responder, kBaseLineDDelete, true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->OverlayPainter(), nullptr);
    EXPECT_EQ(TDivideLotWnd::Current(), nullptr);
  }
}

}  // namespace dividelotwnd_test

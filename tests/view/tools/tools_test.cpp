/*
 * Drives the interactive view tools (hints, zoom rectangles, panning, the idle tool, point picking
 * and shot pairs) through a fixture that owns a view and a canvas, and checks what they report and
 * draw. A tool is usually constructed with a callback, activated on the fixture's view, then fed
 * moves, clicks, keys or backspaces. Results come back in three ways: the callback's reading of
 * the tool, the tool's own fields, and what the view shows as hint, cursor, status text and
 * inverted pixels. A boolean answer of true from a click or backspace means the tool has ended,
 * and false means it goes on. Tests that end a tool also expect no drawing of it left on the
 * canvas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/dynamic_type.h"
#include "drawing/canvascfg.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"
#include "view/tool_fixture.h"

namespace {

using HintToolTest = ToolFixture;
using ZoomToolTest = ToolFixture;
using NullToolTest = ToolFixture;
using PointToolTest = ToolFixture;

// The points a tool reported through its callback (GetPoint at each call).
struct PointLog {
  // Grows by one entry per callback, so its size doubles as a count of reported clicks.
  std::vector<TRealPoint> Points;
  // Handed back to the tool as the callback's answer: false keeps the tool running, true lets the
  // click end it.
  bool Answer = false;
  // The returned function captures this, so the log must outlive the tool and stay at the same
  // address.
  TKrzyzPointEvent Event() {
    return [this](TKrzyz* Sender) {
      TRealPoint p;
      Sender->GetPoint(p);
      Points.push_back(p);
      return Answer;
    };
  }
};

// A part number past the last bar gives the last part, so index 7 of a three-part hint reads the
// third one. Empty parts count: "A||C" has an empty part 1, and "A|" ends in an empty part that
// also answers for the higher indexes. GetHint is part 0.
TEST_F(HintToolTest, HintPartsAreSplitAtBars) {
  struct Case {
    const char* Hint;
    std::vector<std::string> Parts;  // parts 0, 1, 2, 7
  };
  const Case cases[] = {
      {"Wskaż początek|Wskaż koniec|Trzeci", {"Wskaż początek", "Wskaż koniec", "Trzeci", "Trzeci"}},
      {"Jedyna", {"Jedyna", "Jedyna", "Jedyna", "Jedyna"}},
      {"A||C", {"A", "", "C", "C"}},
      {"A|", {"A", "", "", ""}},
      {"", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hint);
    THintKrzyz tool(0, {}, c.Hint);
    EXPECT_EQ(tool.GetHint(), c.Parts[0]);
    const int index[] = {0, 1, 2, 7};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tool.GetHintPart(index[i]), c.Parts[i]) << index[i];
  }
}

// Hints behave like a stack: a tool remembers what the view showed when it was attached and puts
// that back when it is detached or freed. The tools therefore have to leave in the reverse order
// of their arrival for the texts to come back as expected here.
TEST_F(HintToolTest, ViewShowsTheHintWhileTheToolIsActiveAndGetsItsOwnBack) {
  view.SetHint("bezczynny");
  auto first = std::make_unique<THintKrzyz>(0, TKrzyzPointEvent{}, "PIERWSZY|punkt 1");
  Activate(*first, TRealPoint{50, 50});
  EXPECT_EQ(view.Hint(), "PIERWSZY");
  // Changing the hint of an active tool reaches the view at once, again only with the part before
  // the bar.
  first->SetHint("ZMIENIONY|x");
  EXPECT_EQ(view.Hint(), "ZMIENIONY");

  THintKrzyz second(0, {}, "DRUGI");
  Activate(second, TRealPoint{50, 50});
  EXPECT_EQ(view.Hint(), "DRUGI");
  {
    // A copy shares the view but never showed its hint there: freeing it
    // gives nothing back.
    std::unique_ptr<TKrzyz> copy = second.Clone();
    EXPECT_EQ(copy->View, &view);
    EXPECT_EQ(copy->GetHint(), "DRUGI");
  }
  EXPECT_EQ(view.Hint(), "DRUGI");
  second.Deactivate();
  // The text given back is the one in force when the second tool came, "ZMIENIONY", and not the
  // first tool's original hint.
  EXPECT_EQ(view.Hint(), "ZMIENIONY");
  first.reset();  // freed while attached
  EXPECT_EQ(view.Hint(), "bezczynny");

  // Activated twice (the view starting with its tool in place), detached
  // once.
  THintKrzyz again(0, {}, "PONOWNIE");
  Activate(again, TRealPoint{50, 50});
  // The repeated activation must not remember the tool's own "PONOWNIE" as the text to restore, or
  // the idle hint would be lost after Deactivate.
  Activate(again, TRealPoint{50, 50});
  EXPECT_EQ(view.Hint(), "PONOWNIE");
  again.Deactivate();
  EXPECT_EQ(view.Hint(), "bezczynny");

  THintKrzyz detached(0, {}, "NIEPODPIĘTY");
  // Without a view the new hint stays inside the tool, so the view's text is untouched.
  detached.SetHint("INNY");
  EXPECT_EQ(view.Hint(), "bezczynny");
}

// In pixels the sight's height 3 becomes X and its width 5 becomes Y. In millimetres the width
// goes to X and the size is scaled to the ground: 2 mm at 1:500 is 2 * 500 / 1000 = 1.0, and 1 mm
// is 0.5.
TEST_F(HintToolTest, SightSizeInWorldUnits) {
  struct Case {
    const char* Name;
    bool Digitizer;
    std::int32_t Skala;
    TRealPoint Expected;
  };
  // Sight 5 by 3 pixels, or 2 by 1 millimetres; one pixel a unit.
  const Case cases[] = {
      {"pixels: X from the height, Y from the width", false, 1000, {3, 5}},
      {"millimetres at 1:500", true, 500, {1.0, 0.5}},
      {"millimetres at 1:2000", true, 2000, {4, 2}},
  };
  // A reference to the settings the tools read, so the assignments below take effect without
  // handing anything to the tool.
  TKrzyzConf& conf = KrzyzConf();
  conf.CelownikW = 5;
  conf.CelownikH = 3;
  conf.CelownikWmm = 2;
  conf.CelownikHmm = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    conf.DigitizerOn = c.Digitizer ? 1 : 0;
    canvas->Cfg()->Skala = c.Skala;
    THintKrzyz tool(0, {});
    // The size depends on the canvas scale, so a tool that has no view yet reports zero for both
    // sides.
    EXPECT_EQ(tool.GetCelownikSize(), (TRealPoint{}));  // not attached
    Activate(tool, TRealPoint{50, 50});
    EXPECT_EQ(tool.GetCelownikSize(), c.Expected);
  }
}

// Clone must give the same dynamic class even when called through a base pointer, carry the hint
// over and start with a clear Status. A class that forgot its own Clone would show up here as its
// base class.
TEST_F(HintToolTest, CopiesAreOfTheSameClassWithTheHint) {
  std::vector<std::unique_ptr<THintKrzyz>> tools;
  tools.push_back(std::make_unique<THintKrzyz>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TZoomRect>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TZoomMove>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TRectKrzyz>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TZoomZbliz>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TNullKrzyz>(0, TKrzyzPointEvent{}, nullptr));
  tools.push_back(std::make_unique<TWskPunktKrzyz>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TWskKoloKrzyz>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TWskKoloPunktKrzyz>(0, TKrzyzPointEvent{}, "a|b"));
  tools.push_back(std::make_unique<TTwoShot>(0, TKrzyzPointEvent{}, TShotSearchEvent{}));
  tools.push_back(std::make_unique<TChainShot>(0, TKrzyzPointEvent{}, TShotSearchEvent{}));
  // These three constructors take a menu or a search callback where the others take the hint, so
  // the hint is set afterwards. The indexes follow the push_back order above and must move with
  // it.
  tools[5]->SetHint("a|b");
  tools[9]->SetHint("a|b");
  tools[10]->SetHint("a|b");
  for (auto& tool : tools) {
    SCOPED_TRACE(DynamicType(tool).name());
    // Any nonzero value will do: it makes the check for 0 on the copy show that Status is reset
    // and not copied.
    tool->Status = 9;
    std::unique_ptr<TKrzyz> copy = tool->Clone();
    EXPECT_EQ(DynamicType(copy), DynamicType(tool));
    EXPECT_EQ(copy->GetHint(), "a");
    EXPECT_EQ(copy->Status, 0u);
  }

  int searches = 0;
  // The copy has to carry the search callback too, since the counter is reached only through it.
  // The search answers -1, a miss, and two clicks on a copy that was never activated or moved run
  // it just once.
  TTwoShot shot(0, {}, [&](const TRealPoint&, const TRealPoint&, std::int32_t, TGetPunktRes& R) {
    ++searches;
    R.Code = -1;
  });
  std::unique_ptr<TKrzyz> copy = shot.Clone();
  static_cast<TTwoShot&>(*copy).Click(TRealPoint{});  // before a move
  static_cast<TTwoShot&>(*copy).Click(TRealPoint{});
  EXPECT_EQ(searches, 1);

  TZoomRect rect(0, {});
  // A count beyond the dragging stage is used to show that the copy takes Count as it stands,
  // unlike Status.
  rect.Count = TZoomRect::kDragging + 1;
  EXPECT_EQ(static_cast<TZoomRect&>(*rect.Clone()).Count, TZoomRect::kDragging + 1);
}

// The corners are put in order per axis before the callback runs. For (60, 30) and (20, 100) only
// X is swapped, and all three cases end as 20, 30, 60, 100.
TEST_F(ZoomToolTest, RectangleByTwoCornersInAnyOrder) {
  struct Case {
    TRealPoint First;
    TRealPoint Second;
  };
  const Case cases[] = {
      {{20, 30}, {60, 100}},
      {{60, 100}, {20, 30}},
      {{60, 30}, {20, 100}},
  };
  for (const Case& c : cases) {
    std::vector<TRealRect> rects;
    TZoomRect zoom(0, [&](TKrzyz* Sender) {
      rects.push_back(static_cast<TZoomRect*>(Sender)->Rect());
      // Checked inside the callback because the ordered fields must already be in place when the
      // command reads them.
      EXPECT_EQ(static_cast<TZoomRect*>(Sender)->X1, 20);
      EXPECT_EQ(static_cast<TZoomRect*>(Sender)->Y2, 100);
      return true;
    });
    Activate(zoom, TRealPoint{50, 50});
    EXPECT_EQ(view.Cursor(), platform::crCross);
    EXPECT_FALSE(Click(zoom, c.First.X, c.First.Y));
    ExpectBalanced(zoom);
    // A detour well away from the second corner, so that a rubber band has to be drawn and then
    // replaced before the final click.
    Move(zoom, 90, 190);
    ExpectBalanced(zoom);
    // The result is 1 while a first corner is held and drops back to 0 once the rectangle has been
    // reported.
    EXPECT_EQ(zoom.GetResult(), 1);
    EXPECT_TRUE(Click(zoom, c.Second.X, c.Second.Y));
    EXPECT_EQ(rects, std::vector<TRealRect>{(TRealRect{20, 30, 60, 100})});
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(zoom.GetResult(), 0);
  }
}

// The band was last drawn to (60, 100) while the click comes at (80, 150). It must be removed
// where it was drawn, yet the reported rectangle must use the clicked point.
TEST_F(ZoomToolTest, RectangleClickedAwayFromThePointerLeavesNoRubberBand) {
  TZoomRect zoom(0, [](TKrzyz*) { return true; });
  Activate(zoom, TRealPoint{50, 50});
  Click(zoom, 20, 30);
  Move(zoom, 60, 100);
  // The second click comes at a point the pointer never moved to (a typed
  // or stored point).
  EXPECT_TRUE(ClickOnly(zoom, 80, 150));
  EXPECT_EQ(zoom.Rect(), (TRealRect{20, 30, 80, 150}));
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(ZoomToolTest, BackspaceWhileDraggingGoesBackToTheFirstCornerAndThenEnds) {
  std::vector<std::int32_t> finished;
  TZoomRect zoom(0, {});
  zoom.OnFinish = [&](TKrzyz*, std::int32_t R) { finished.push_back(R); };
  Activate(zoom, TRealPoint{50, 50});
  Click(zoom, 20, 30);
  Move(zoom, 60, 100);

  // Taking back the first corner leaves the tool running, with its point at the pointer (60, 100)
  // and not at the old corner (20, 30).
  EXPECT_FALSE(zoom.HandleBackspace());
  EXPECT_EQ(zoom.Count, TZoomRect::kFirstCorner);
  EXPECT_EQ(zoom.X1, 60);
  EXPECT_EQ(zoom.Y1, 100);
  EXPECT_TRUE(Inverted(60 + 7, 100));  // the cross at the first corner
  ExpectBalanced(zoom);

  // With nothing left to take back the tool ends itself and passes 0, the result of an unfinished
  // rectangle, to OnFinish.
  EXPECT_TRUE(zoom.HandleBackspace());
  EXPECT_EQ(finished, std::vector<std::int32_t>{0});
  EXPECT_EQ(Drawn(), 0);
}

// Only TRectKrzyz with no corner chosen leaves the right button to the default handling. While
// dragging it steps back like TZoomRect, which answers with a backspace in both stages.
TEST_F(ZoomToolTest, RightButtonTakesBackOrOpensTheMenu) {
  struct Case {
    const char* Name;
    bool Rect;
    bool Dragging;
    std::int32_t Expected;
  };
  const Case cases[] = {
      {"zoom pointing", false, false, kRightBackspace},
      {"zoom dragging", false, true, kRightBackspace},
      {"rectangle pointing", true, false, kRightDefault},
      {"rectangle dragging", true, true, kRightBackspace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TZoomRect> tool;
    if (c.Rect)
      tool = std::make_unique<TRectKrzyz>(0, TKrzyzPointEvent{});
    else
      tool = std::make_unique<TZoomRect>(0, TKrzyzPointEvent{});
    Activate(*tool, TRealPoint{50, 50});
    // One click is enough to enter the dragging stage; without it the tool is still pointing at
    // its first corner.
    if (c.Dragging) Click(*tool, 20, 30);
    EXPECT_EQ(RightClick(*tool), c.Expected);
  }
}

// Unlike the zoom rectangle, the two points keep their roles: sorting them would lose the
// direction of the pan.
TEST_F(ZoomToolTest, PanningKeepsFromAndToAndShowsTheDistance) {
  PointLog log;
  log.Answer = true;
  TZoomMove pan(0, log.Event());
  Activate(pan, TRealPoint{50, 50});
  Click(pan, 40, 50);
  Move(pan, 10, 10);
  // Distance first, then the pointer: from (40, 50) to (10, 10) the differences are 30 and 40,
  // hence 50.00.
  EXPECT_EQ(Statuses.back(), " 50.00  10.00 , 10.00 ");
  EXPECT_TRUE(Inverted(25, 30));  // on the line between the points
  ExpectBalanced(pan);
  EXPECT_TRUE(Click(pan, 10, 10));
  EXPECT_EQ(pan.X1, 40);  // from ...
  EXPECT_EQ(pan.Y1, 50);
  EXPECT_EQ(pan.X2, 10);  // ... to, unordered
  EXPECT_EQ(pan.Y2, 10);
  // GetPoint gives the starting point of the pan; the target has to be read from X2 and Y2.
  EXPECT_EQ(log.Points, std::vector<TRealPoint>{(TRealPoint{40, 50})});
  EXPECT_EQ(Drawn(), 0);
}

// The larger side of the drag decides, measured against proportions 2. From (50, 100) to (60, 130)
// the drag is 10 by 30, steeper than 2, so Y is kept and X becomes 30 / 2 = 15, giving (65, 130).
// A drag of 20 by 10 is flat, so X is kept and Y becomes 40. Signs are dropped, so the corner is
// never below the centre.
TEST_F(ZoomToolTest, CentredRectangleKeepsTheWindowsProportionsInsideTheWindow) {
  // The window is X 0..100 by Y 0..200: proportions 2.
  struct Case {
    const char* Name;
    TRealPoint Centre;
    TRealPoint Pointer;
    TRealPoint Corner;
  };
  // The limit is the distance to the nearer window edge. With the centre at X 20 and a flat drag
  // of 70, X is cut to 20 and Y follows as 40, giving (40, 140). A drag with no X part counts as
  // flat, so it yields an empty rectangle at the centre instead of a division by zero.
  const Case cases[] = {
      {"steep drag inside", {50, 100}, {60, 130}, {65, 130}},
      {"flat drag inside", {50, 100}, {70, 110}, {70, 140}},
      {"drag to the lower left mirrors", {50, 100}, {40, 80}, {60, 120}},
      {"beyond the window in X", {50, 100}, {130, 120}, {100, 200}},
      {"beyond the window in Y", {50, 100}, {55, 400}, {100, 200}},
      {"centre near an edge", {20, 100}, {90, 190}, {40, 140}},
      {"centre near an edge, steep", {50, 180}, {60, 400}, {60, 200}},
      {"same X as the centre: flat", {50, 100}, {50, 180}, {50, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TRealRect> rects;
    TZoomZbliz zoom(0, [&](TKrzyz* Sender) {
      rects.push_back(static_cast<TZoomZbliz*>(Sender)->ZoomRect());
      return true;
    });
    Activate(zoom, TRealPoint{50, 50});
    EXPECT_EQ(zoom.Ratio, 2.0);
    Click(zoom, c.Centre.X, c.Centre.Y);
    Move(zoom, c.Pointer.X, c.Pointer.Y);
    EXPECT_EQ(zoom.X2, c.Corner.X);
    EXPECT_EQ(zoom.Y2, c.Corner.Y);
    ExpectBalanced(zoom);
    EXPECT_TRUE(Click(zoom, c.Pointer.X, c.Pointer.Y));
    const TRealPoint& C = c.Centre;
    const TRealPoint& P = c.Corner;
    // The opposite corner is the mirror image through the centre: centre (20, 100) and corner (40,
    // 140) give a rectangle from (0, 60) to (40, 140).
    EXPECT_EQ(rects, std::vector<TRealRect>{RealRect(2 * C.X - P.X, 2 * C.Y - P.Y, P.X, P.Y)});
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(ZoomToolTest, CentredRectangleStatusCursorAndBackspace) {
  struct Case {
    double Ratio;
    const char* Text;
  };
  const Case cases[] = {{2.0, " x2.0 "}, {0.0, " x "}, {12.26, " x12.3 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // This is the factor the view will answer, separate from the tool's own Ratio of the window's
    // sides; the rectangle stays the same in all three cases.
    view.Ratio = c.Ratio;
    TZoomZbliz zoom(0, {});
    Activate(zoom, TRealPoint{50, 50});
    EXPECT_EQ(view.Cursor(), platform::crCross);  // the small cross is drawn
    EXPECT_EQ(Statuses.back(), " 50.00 , 50.00 ");
    Click(zoom, 50, 100);
    EXPECT_EQ(view.Cursor(), platform::crCross);
    Move(zoom, 60, 130);
    EXPECT_EQ(Statuses.back(), c.Text);
    // The view is asked about the corrected rectangle: the pointer at (60, 130) gives the corner
    // (65, 130), mirrored to (35, 70).
    EXPECT_EQ(view.RatioAskedFor, (TRealRect{35, 70, 65, 130}));

    EXPECT_FALSE(zoom.HandleBackspace());
    EXPECT_EQ(zoom.Count, TZoomZbliz::kCentre);
    // The new centre is taken from the corrected corner at X 65, not from the pointer at X 60.
    EXPECT_EQ(zoom.X1, 65);
    EXPECT_EQ(zoom.Y1, 130);
    ExpectBalanced(zoom);
    Click(zoom, 50, 100);
    Move(zoom, 60, 130);
    // Ended while dragging: the rectangle leaves with it.
    EXPECT_TRUE(zoom.Finish());
    EXPECT_EQ(Drawn(), 0);
  }

  // With this setting the full-window cross stands in for the mouse cursor while the centre is
  // chosen. Dragging brings the cursor back, and a backspace must hide it again.
  KrzyzConf().RysujKrzyz = true;
  TZoomZbliz zoom(0, {});
  Activate(zoom, TRealPoint{50, 50});
  EXPECT_EQ(view.Cursor(), platform::crNone);
  EXPECT_TRUE(Inverted(50, 1));  // the full-window cross
  Click(zoom, 50, 100);
  EXPECT_EQ(view.Cursor(), platform::crCross);
  EXPECT_FALSE(zoom.HandleBackspace());
  EXPECT_EQ(view.Cursor(), platform::crNone);
  ExpectBalanced(zoom);
}

// While its menu is open the tool treats the next button press as the one that dismisses it. That
// press must not report a point, and the state must clear after one press, or later clicks would
// be lost.
TEST_F(NullToolTest, TheClickThatClosesTheMenuIsSwallowed) {
  PointLog log;
  platform::TPopupMenu menu;
  int popups = 0;
  menu.OnPopup = [&](platform::TComponent&) { ++popups; };
  TNullKrzyz idle(0, log.Event(), &menu);
  Activate(idle, TRealPoint{50, 50});

  EXPECT_FALSE(Click(idle, 10, 20));
  EXPECT_EQ(log.Points.size(), 1u);  // an idle click reports its point

  EXPECT_EQ(RightClick(idle, 300, 400), kRightKeepMouse);
  EXPECT_EQ(popups, 1);
  // The log stays at one point here, while the same click repeated below is reported.
  EXPECT_FALSE(ClickOnly(idle, 30, 40));  // closes the menu
  EXPECT_EQ(log.Points.size(), 1u);
  EXPECT_FALSE(ClickOnly(idle, 30, 40));
  EXPECT_EQ(log.Points.size(), 2u);

  // A second right click while the menu is open only closes it.
  RightClick(idle);
  // This press also uses up the open state: no second popup appears, and the left click that
  // follows counts as a normal one.
  EXPECT_EQ(RightClick(idle), kRightNothing);
  EXPECT_EQ(popups, 2);
  EXPECT_FALSE(ClickOnly(idle, 30, 40));
  EXPECT_EQ(log.Points.size(), 3u);

  // A move means the menu is gone: the next click counts.
  RightClick(idle);
  Move(idle, 35, 45);
  ClickOnly(idle, 35, 45);
  EXPECT_EQ(log.Points.size(), 4u);
}

// Enter works as a click at the current point, but only without a modifier.
TEST_F(NullToolTest, EnterReportsAndWithoutAMenuNoClickIsLost) {
  int calls = 0;
  TNullKrzyz idle(0, [&](TKrzyz*) {
    ++calls;
    return false;
  }, nullptr);
  Activate(idle, TRealPoint{50, 50});
  EXPECT_EQ(idle.HandleKey(kVkReturn), kKeyHandled);
  EXPECT_EQ(idle.HandleKey(kVkReturn | kKeyCtrl), kKeyNotHandled);
  EXPECT_EQ(idle.HandleKey(27), kKeyNotHandled);
  EXPECT_EQ(calls, 1);

  // The answer is the same as with a menu, but since nothing was opened the next left click has
  // nothing to dismiss and is reported.
  EXPECT_EQ(RightClick(idle), kRightKeepMouse);
  EXPECT_FALSE(ClickOnly(idle, 30, 40));
  EXPECT_EQ(calls, 2);

  TNullKrzyz silent(0, {}, nullptr);
  Activate(silent, TRealPoint{50, 50});
  // The key counts as handled even when there is no callback to run.
  EXPECT_EQ(silent.HandleKey(kVkReturn), kKeyHandled);
}

TEST_F(PointToolTest, PointingToolsShowCrossSightOrBoth) {
  struct Case {
    const char* Name;
    // A plain function pointer, which the lambdas below can become because they capture nothing.
    // Their return type is spelled out since make_unique would otherwise give a pointer to the
    // derived class, which does not match.
    std::unique_ptr<TWskPunktKrzyz> (*Make)(TKrzyzPointEvent);
    bool Cross;
    bool Frame;
    int Cursor;
  };
  const Case cases[] = {
      {"point", [](TKrzyzPointEvent E) -> std::unique_ptr<TWskPunktKrzyz> {
         return std::make_unique<TWskPunktKrzyz>(0, std::move(E));
       },
       true, false, platform::crCross},
      {"sight", [](TKrzyzPointEvent E) -> std::unique_ptr<TWskPunktKrzyz> {
         return std::make_unique<TWskKoloKrzyz>(0, std::move(E));
       },
       false, true, platform::crNone},
      {"both", [](TKrzyzPointEvent E) -> std::unique_ptr<TWskPunktKrzyz> {
         return std::make_unique<TWskKoloPunktKrzyz>(0, std::move(E));
       },
       true, true, platform::crNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PointLog log;
    std::unique_ptr<TWskPunktKrzyz> tool = c.Make(log.Event());
    Activate(*tool, TRealPoint{50, 100});
    EXPECT_EQ(view.Cursor(), c.Cursor);
    // The two probes are chosen so that they don't overlap: 7 to the side is on the cross but
    // beyond the sight's frame, and (5, 5) is on the frame's corner but off both arms of the
    // cross.
    EXPECT_EQ(Inverted(50 + 7, 100), c.Cross);    // the cross's arm
    EXPECT_EQ(Inverted(50 + 5, 100 + 5), c.Frame);  // the sight's corner
    Move(*tool, 30, 60);
    ExpectBalanced(*tool);
    EXPECT_FALSE(Click(*tool, 40, 70));  // the command wants more
    EXPECT_EQ(log.Points, std::vector<TRealPoint>{(TRealPoint{40, 70})});
    ExpectBalanced(*tool);
    tool->Deactivate();
    EXPECT_EQ(Drawn(), 0);
  }
}

// The tool was neither activated nor moved, so the click itself has to set the point and advance
// Stage before the callback reads it.
TEST_F(PointToolTest, ClickBeforeAnyMoveReportsTheClickedPoint) {
  PointLog log;
  TWskKoloKrzyz tool(0, log.Event());
  EXPECT_EQ(tool.Stage, 0);
  EXPECT_FALSE(tool.HandleClick(TRealPoint{12, 34}));
  EXPECT_EQ(log.Points, std::vector<TRealPoint>{(TRealPoint{12, 34})});
  EXPECT_EQ(tool.Stage, 1);
}

// A scripted search: each call takes the next code of Codes, puts the
// clicked point and a text "trafienie <code>" in the result and notes the
// shot and the sight size.
struct ShotScript {
  explicit ShotScript(std::vector<std::int32_t> C) : Codes(std::move(C)) {}
  std::vector<std::int32_t> Codes;
  std::size_t Next = 0;
  std::vector<std::int32_t> Shots;
  std::vector<TRealPoint> Sights;
  TShotSearchEvent Event() {
    return [this](const TRealPoint& P, const TRealPoint& Sight, std::int32_t Shot, TGetPunktRes& R) {
      Shots.push_back(Shot);
      Sights.push_back(Sight);
      R.Code = Next < Codes.size() ? Codes[Next++] : -1;
      if (R.Code < 0) return;
      R.X = P.X;
      R.Y = P.Y;
      R.Text = "trafienie " + std::to_string(R.Code);
    };
  }
};

// The codes of the pairs a shot tool reported.
struct PairLog {
  std::vector<std::pair<std::int32_t, std::int32_t>> Pairs;
  TKrzyzPointEvent Event() {
    return [this](TKrzyz* Sender) {
      auto* shot = static_cast<TTwoShot*>(Sender);
      Pairs.emplace_back(shot->First.Code, shot->Second.Code);
      return false;
    };
  }
};

// The codes give a miss and a hit for the first shot, then a miss and a hit for the second. A miss
// leaves the stage and the hint as they were, so the search is asked for shots 1, 1, 2, 2.
TEST_F(PointToolTest, TwoShotsMissAndHitStepByStep) {
  ShotScript script({-1, 1, -1, 2});
  PairLog pairs;
  TTwoShot shot(0, pairs.Event(), script.Event());
  shot.SetHint("Wskaż pierwszy|Drugi do: ");
  Activate(shot, TRealPoint{50, 50});
  EXPECT_EQ(view.Cursor(), platform::crNone);
  EXPECT_EQ(shot.State, TTwoShot::kFirstShot);
  EXPECT_EQ(shot.GetResult(), 0);

  EXPECT_FALSE(Click(shot, 40, 60));  // nothing there
  EXPECT_EQ(shot.State, TTwoShot::kFirstShot);
  EXPECT_EQ(view.Hint(), "Wskaż pierwszy");
  ExpectBalanced(shot);

  EXPECT_FALSE(Click(shot, 40, 70));  // the first thing
  EXPECT_EQ(shot.State, TTwoShot::kSecondShot);
  EXPECT_EQ(shot.GetResult(), 1);
  // In the second stage the hint is its second part with the text of the first find added at the
  // end.
  EXPECT_EQ(view.Hint(), "Drugi do: trafienie 1");
  Move(shot, 10, 40);
  // From the first find at (40, 70) to (10, 40) the differences are 30 and 30, so the length is
  // 42.43; (25, 55) is the middle of that line.
  EXPECT_EQ(Statuses.back(), " 42.43  10.00 , 40.00 ");
  EXPECT_TRUE(Inverted(25, 55));  // the rubber line
  ExpectBalanced(shot);

  EXPECT_FALSE(Click(shot, 20, 30));  // nothing there: still the second shot
  EXPECT_EQ(shot.State, TTwoShot::kSecondShot);
  Move(shot, 20, 50);
  // After a miss the second point goes on following the pointer instead of staying at the failed
  // click.
  EXPECT_EQ(shot.Second.X, 20);
  EXPECT_EQ(shot.Second.Y, 50);
  ExpectBalanced(shot);

  EXPECT_FALSE(Click(shot, 20, 60));  // the pair, which the command takes
  EXPECT_EQ(pairs.Pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}}));
  // The command answered false, so the tool does not end but starts over with a new first shot.
  EXPECT_EQ(shot.State, TTwoShot::kFirstShot);
  EXPECT_EQ(script.Shots, (std::vector<std::int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(script.Sights.front(), (TRealPoint{5, 5}));
  ExpectBalanced(shot);
  shot.Deactivate();
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(PointToolTest, BackspaceInTheSecondShotGoesBackToTheFirstAtTheCursor) {
  ShotScript script({1});
  std::vector<std::int32_t> finished;
  TTwoShot shot(0, {}, script.Event());
  shot.OnFinish = [&](TKrzyz*, std::int32_t R) { finished.push_back(R); };
  Activate(shot, TRealPoint{50, 50});
  Click(shot, 40, 70);
  Move(shot, 10, 40);

  EXPECT_FALSE(shot.HandleBackspace());
  EXPECT_EQ(shot.State, TTwoShot::kFirstShot);
  // The found point (40, 70) is dropped and the first shot continues from the pointer, so the
  // sight's corner is expected at 10 + 5, 40 + 5.
  EXPECT_EQ(shot.First.X, 10);
  EXPECT_EQ(shot.First.Y, 40);
  EXPECT_TRUE(Inverted(15, 45));  // the sight's corner at the cursor
  ExpectBalanced(shot);

  EXPECT_TRUE(shot.HandleBackspace());
  EXPECT_EQ(finished, std::vector<std::int32_t>{0});
  EXPECT_EQ(Drawn(), 0);
}

// Each pair after the first needs only one more click, because the second find becomes the first
// of the next pair: codes 1, 2, 3 give (1, 2) and (2, 3).
TEST_F(PointToolTest, ChainOfThreeShotsReportsTwoPairs) {
  for (bool moves : {true, false}) {
    SCOPED_TRACE(moves ? "moves between the clicks" : "clicks without moves");
    ShotScript script({1, 2, 3});
    PairLog pairs;
    TChainShot chain(0, pairs.Event(), script.Event());
    chain.SetHint("Pierwszy|Następny od: ");
    Activate(chain, TRealPoint{50, 50});
    // ClickOnly sends no move first, so the second run shows that the chain takes its points from
    // the clicks and does not depend on a move to prepare the next link.
    auto shoot = [&](double X, double Y) { return moves ? Click(chain, X, Y) : ClickOnly(chain, X, Y); };

    EXPECT_FALSE(shoot(10, 10));
    EXPECT_FALSE(shoot(20, 30));
    // This state differs from kSecondShot although the tool again waits for a second point: First
    // was filled from the last pair and not by a shot of its own.
    EXPECT_EQ(chain.State, TTwoShot::kPairTaken);
    EXPECT_EQ(chain.First.X, 20);  // the next link starts at the second pick
    EXPECT_EQ(chain.First.Text, "trafienie 2");
    EXPECT_EQ(view.Hint(), "Następny od: trafienie 2");
    ExpectBalanced(chain);
    EXPECT_FALSE(shoot(40, 60));
    EXPECT_EQ(pairs.Pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {2, 3}}));
    ExpectBalanced(chain);
    chain.Deactivate();
    EXPECT_EQ(Drawn(), 0);
  }
}

}  // namespace

// The rectangle and polygon markers on the small map view: picking the
// rectangle, the look's colour in every view, the clips, the typed area,
// drawing the polygon and modifying it by gesture.
#include "view/markers/markers.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/colorgrid.h"
#include "platform/files/inifile.h"
#include "platform/gui/forms/forms.h"
#include "view/markers/rectmarkerdialog.h"
#include "view/small_map_fixture.h"

namespace {

// The looks the views' markers are made from.
class TMarkerServices : public TViewServicesI {
public:
  // Gives null when no look is set, so a test can drop a look by clearing the pointer and a view
  // asking for a marker afterwards does not reach a destroyed object.
  std::unique_ptr<TPaintItem> CreateRectMarker(TTvView& View) override {
    return Rect != nullptr ? Rect->CreateViewMarker(View) : nullptr;
  }
  std::unique_ptr<TPaintItem> CreatePolygonMarker(TTvView& View) override {
    return Polygon != nullptr ? Polygon->CreateViewMarker(View) : nullptr;
  }
  // Both pointers are borrowed from the fixture, which owns the looks; whoever destroys a look
  // must clear its pointer here too.
  TRectMarker* Rect = nullptr;
  TPolygonMarker* Polygon = nullptr;
};

// A view whose typed area is whatever the test says.
class TTypedAreaView : public TTvView {
public:
  // Answers at once with the prepared rectangle in place of any input; a zeroed Typed stands for
  // an empty answer.
  void ZoomToTypedArea(TRealRect& R) override { R = Typed; }
  TRealRect Typed{};
};

// Adds to the small map two toolbar buttons and the two marker looks bound to them. A look holds
// the colour shared by the views' markers, while each view has marker objects of its own with
// their own shape and visibility.
class MarkersTest : public SmallMapTest {
protected:
  void SetUp() override {
    // The form below is made before the base SetUp runs, so the application has to exist already.
    platform::EnsureApplication();
    holder = platform::MakeForm<platform::TForm>();
    rectButton = holder->Create<TToolbarButton>(holder.get(), "MarkRect");
    rectButton->SetHint("Prostokąt");
    polygonButton = holder->Create<TToolbarButton>(holder.get(), "PolygonMarkerSB");
    rectLook = std::make_unique<TRectMarker>(rectButton, kRectMarkerColor);
    polygonLook = std::make_unique<TPolygonMarker>(polygonButton, kPolygonMarkerColor);
    services.Rect = rectLook.get();
    services.Polygon = polygonLook.get();
    // Has to come before the base SetUp: a view takes its markers from these services, and one
    // made earlier would find no looks to make them from.
    SetViewServices(&services);
    SmallMapTest::SetUp();
    // Ties the looks' buttons to this view's markers, so that the tests can read a marker's state
    // from its button.
    view->MakeMarkersCurrent();
    // The clip tests overwrite Decimals in the shared configuration; the old value is kept so that
    // ReleaseMore can put it back.
    savedDecimals = KrzyzConf().Decimals;
  }
  // Goes from users to used: the services are withdrawn before the looks they point to are
  // destroyed, and the looks go before the form that holds their buttons.
  void ReleaseMore() override {
    KrzyzConf().Decimals = savedDecimals;
    SetViewServices(nullptr);
    polygonLook.reset();
    rectLook.reset();
    holder.reset();
  }

  // A second view showing the same world window as the first.
  template <class V = TTvView>
  std::unique_ptr<V> MakeView() {
    // The view gets its markers from the registered services but is not made current, so the
    // looks' buttons stay with whichever view had them.
    auto made = std::make_unique<V>();
    made->State |= TTvView::kExternalPointer;
    TWindowDim& d = *made->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = 100;
    d.Y2 = 200;
    // World X 0..100 falls on the 100 pixels of height and Y 0..200 on the 200 of width, so one
    // unit is one pixel.
    d.SetDeviceSize(200, 100);
    return made;
  }

  // The move comes first because the tools keep a vertex or a hit under the pointer that the click
  // then acts on. The result is true when the click completes the tool's job, as the second corner
  // of a rectangle does.
  bool Click(TKrzyz& Tool, double X, double Y) {
    Tool.HandleMove(TRealPoint{X, Y});
    return Tool.HandleClick(TRealPoint{X, Y});
  }
  void Move(TKrzyz& Tool, double X, double Y) { Tool.HandleMove(TRealPoint{X, Y}); }

  TViewRectMarker& Rect() { return *view->RectMarker(); }
  TViewPolygonMarker& Polygon() { return *view->PolygonMarker(); }

  // Gives the polygon marker Points as its polygon, oriented and shown.
  void SetPolygon(const std::vector<TRealPoint>& Points) {
    // Hands the marker a finished polygon without going through the drawing tool. Orient settles
    // the direction of the outline, so tests read vertices and indices back instead of counting on
    // the order given here.
    auto polygon = std::make_unique<TRealPolygon>();
    for (const TRealPoint& p : Points) polygon->AddPoint(p);
    polygon->Orient();
    Polygon().Polygon = std::move(polygon);
    Polygon().SetVisible(true);
  }
  // The modify tool on the polygon marker.
  TModifyPolygonKrzyz& StartModify() {
    // The tool belongs to the view; the reference is meant for use until the view's tool is reset.
    // EXPECT is used because gtest's ASSERT works only in functions returning void.
    Polygon().StartModify();
    auto* tool = dynamic_cast<TModifyPolygonKrzyz*>(view->Krzyz());
    EXPECT_NE(tool, nullptr);
    return *tool;
  }
  // Returns a copy, empty when there is no polygon. During drawing it includes the vertex that
  // follows the pointer, so the count is one more than the vertices placed.
  std::vector<TRealPoint> Points() {
    std::vector<TRealPoint> points;
    if (const TRealPolygon* p = Polygon().GetPolygon())
      for (std::int32_t i = 0; i < p->Count(); ++i) points.push_back(p->GetPoint(i));
    return points;
  }
  // The device colour of world (X, Y) after V painted.
  static std::uint32_t PaintedAt(TTvView& V, double X, double Y) {
    // Paints first, so that the pixel read shows the marker's present state. The mask keeps the
    // low 24 bits, the colour alone: 0xFF123456 would give 0x123456.
    V.PaintNow();
    const TPoint d = V.Dims()->WorldToDevicePt(TRealPoint{X, Y});
    return V.PixelAt(d.X, d.Y) & 0xFFFFFFu;
  }
  // The next "Wygląd markera" ends with Result after Cell was chosen (none:
  // -2).
  void AnswerAppearance(int Result, int Cell = -2) {
    // The answer is queued and runs later, when the modal window opens, so both values are
    // captured by copy. It must be queued before the call that opens the window.
    responder->AnswerForm([Result, Cell](platform::TForm& form) {
      auto& dialog = dynamic_cast<TRectMarkerDialog&>(form);
      // With -2 the grid is left untouched, which is how a test confirms the dialog without having
      // chosen a cell.
      if (Cell != -2) dialog.Kolor->SetForegroundIndex(Cell);
      form.SetModalResult(Result);
    }, "Wygląd markera");
  }

  std::unique_ptr<platform::TForm> holder;
  // The buttons are owned by the holder form, so these pointers end with it.
  TToolbarButton* rectButton = nullptr;
  TToolbarButton* polygonButton = nullptr;
  std::unique_ptr<TRectMarker> rectLook;
  std::unique_ptr<TPolygonMarker> polygonLook;
  TMarkerServices services;
  std::int32_t savedDecimals = 2;
};

TEST_F(MarkersTest, EveryViewGetsItsOwnMarkersOfTheLooks) {
  ASSERT_NE(view->RectMarker(), nullptr);
  ASSERT_NE(view->PolygonMarker(), nullptr);
  // A second view shows that the markers are separate objects while the look behind them is one
  // and the same.
  auto other = MakeView();
  EXPECT_NE(other->RectMarker(), view->RectMarker());
  EXPECT_EQ(other->RectMarker()->Marker, rectLook.get());
  EXPECT_EQ(other->PolygonMarker()->Marker, polygonLook.get());
  EXPECT_TRUE(Rect().IsEmpty());
  EXPECT_FALSE(Rect().Visible());
  EXPECT_TRUE(Polygon().IsEmpty());
  // The view made current owns the button.
  EXPECT_EQ(rectLook->Current, view->RectMarker());
}

TEST_F(MarkersTest, PickedCornersSetTheRectangleOnlyWhenItHasAnArea) {
  struct Case {
    TRealPoint a, b;
    bool shown;
  };
  // The cases run one after another on the same marker, so the third also shows that a pick
  // without an area clears the rectangle left by the second. The second is the first with its
  // corners swapped and must give the same 20..60 by 50..150.
  const Case cases[] = {
      {{20, 50}, {60, 150}, true},
      {{60, 150}, {20, 50}, true},
      {{20, 50}, {20, 150}, false},  // the same X: no area
      {{20, 50}, {60, 50}, false},   // the same Y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y);
    Rect().StartPick();
    TKrzyz* tool = view->Krzyz();
    ASSERT_NE(dynamic_cast<TLWskRectKrzyz*>(tool), nullptr);
    EXPECT_FALSE(Click(*tool, c.a.X, c.a.Y));
    // The second click ends the pick even when the corners span no area; what differs is whether
    // the marker is then shown.
    EXPECT_TRUE(Click(*tool, c.b.X, c.b.Y));
    EXPECT_EQ(Rect().Visible(), c.shown);
    EXPECT_EQ(Rect().IsEmpty(), !c.shown);
    EXPECT_EQ(rectButton->Down(), c.shown);
    EXPECT_EQ(rectButton->Hint(), "Wskazane");
    if (c.shown) {
      EXPECT_EQ(Rect().GetRect(), RealRect(20, 50, 60, 150));
    }
  }
}

TEST_F(MarkersTest, ButtonHidesAndShowsTheMarkerButNeverAnEmptyOne) {
  // The test sets the button's state itself, as a press would, and ButtonClick then reads it to
  // decide between showing and hiding.
  rectButton->SetDown(true);
  Rect().ButtonClick(*rectButton);
  EXPECT_FALSE(rectButton->Down()) << "an empty marker puts its button back up";
  EXPECT_FALSE(Rect().Visible());

  // Setting a rectangle shows the marker and presses the button without a click.
  Rect().SetRect(RealRect(20, 50, 60, 150));
  EXPECT_TRUE(rectButton->Down());
  rectButton->SetDown(false);
  Rect().ButtonClick(*rectButton);
  EXPECT_FALSE(Rect().Visible());
  EXPECT_FALSE(Rect().IsEmpty()) << "hiding keeps the rectangle";
  rectButton->SetDown(true);
  Rect().ButtonClick(*rectButton);
  EXPECT_TRUE(Rect().Visible());
}

TEST_F(MarkersTest, AColourChosenInOneViewShowsInEveryView) {
  auto other = MakeView();
  // The second view has had only its window set, so it also needs a buffer of the same size before
  // its pixels can be read.
  other->SetBufferSize(200, 100);
  // Shown where both views look (SetRect would move the windows).
  for (TViewRectMarker* marker : {view->RectMarker(), other->RectMarker()}) {
    marker->Rect = RealRect(20, 50, 60, 150);
    marker->SetVisible(true);
  }
  // The left side of the frame, at Y = 50.
  EXPECT_EQ(PaintedAt(*view, 40, 50), kRectMarkerColor);

  AnswerAppearance(platform::mrOk, 4);
  // The choice is made through one view's marker but stored in the shared look, so the other view
  // paints it at its next redraw.
  view->RectMarker()->EditAppearance();
  const std::uint32_t blue = platform::ColorGridColor(4);
  EXPECT_EQ(rectLook->Color, blue);
  EXPECT_EQ(PaintedAt(*view, 40, 50), blue);
  EXPECT_EQ(PaintedAt(*other, 40, 50), blue);

  // Cancelled, nothing changes.
  AnswerAppearance(platform::mrCancel, 9);
  // Opened from the other view this time, to show that cancelling discards the choice of cell 9
  // there as well.
  other->RectMarker()->EditAppearance();
  EXPECT_EQ(rectLook->Color, blue);
}

TEST_F(MarkersTest, AColourOfNoCellStaysUnlessACellIsChosen) {
  // A colour without a cell of its own: the dialog opens with nothing chosen, and OK must not
  // replace the colour by a default cell.
  rectLook->Color = 0x123456;
  AnswerAppearance(platform::mrOk);
  Rect().EditAppearance();
  EXPECT_EQ(rectLook->Color, 0x123456u) << "OK without a choice keeps a colour the grid does not show";
  // The grid shows the cell of a palette colour, entries 12 on moved by 4.
  EXPECT_EQ(platform::ColorGridIndexOf(kRectMarkerColor), 11);
  EXPECT_EQ(platform::ColorGridIndexOf(kPolygonMarkerColor), 2);
  EXPECT_EQ(platform::ColorGridIndexOf(platform::SystemPaletteColor(9)), platform::kNoColorGridIndex);
}

TEST_F(MarkersTest, TheClipFollowsTheRectangle) {
  Rect().SetRect(RealRect(20, 50, 60, 150));
  // The reference is taken once and kept over the next SetRect. The clip must change in place,
  // since code holding the reference would otherwise go on with the old area: X = 70 is outside
  // 20..60 but inside 65..90.
  TClip& clip = Rect().GetClip();
  EXPECT_TRUE(clip.ContainsPoint(TRealPoint{30, 60}));
  EXPECT_FALSE(clip.ContainsPoint(TRealPoint{70, 60}));
  Rect().SetRect(RealRect(65, 50, 90, 150));
  EXPECT_TRUE(clip.ContainsPoint(TRealPoint{70, 60}));
  EXPECT_FALSE(clip.ContainsPoint(TRealPoint{30, 60}));
  EXPECT_EQ(&Rect().GetClip(), &clip);
}

TEST_F(MarkersTest, ATypedAreaBecomesTheMarkerAndTheWindow) {
  auto typed = MakeView<TTypedAreaView>();
  TViewRectMarker& marker = *typed->RectMarker();
  // The X values are given in reverse, 40 before 20; the marker must come out with 20..40.
  typed->Typed = RealRect(40, 60, 20, 140);
  marker.Refresh();
  EXPECT_TRUE(marker.Visible());
  EXPECT_EQ(marker.GetRect(), RealRect(20, 60, 40, 140));
  const TWindowDim& d = *typed->Dims();
  // The window may be larger than the typed area but has to contain its X range and be narrower
  // than the 100 units it started with.
  EXPECT_LE(d.X1, 20.0);
  EXPECT_GE(d.X2, 40.0);
  EXPECT_LT(d.X2 - d.X1, 100.0) << "the window moved to the typed area";

  // The marker was visible until now, so this shows that an empty answer takes an existing marker
  // away.
  typed->Typed = TRealRect{};
  marker.Refresh();
  EXPECT_FALSE(marker.Visible()) << "an empty typed area hides the marker";
  // The plain view answers with nothing.
  Rect().Refresh();
  EXPECT_FALSE(Rect().Visible());
}

TEST_F(MarkersTest, DrawingIgnoresASecondClickAtOnePlaceAndARefusedCrossing) {
  Polygon().StartPick();
  auto* tool = dynamic_cast<TCreatePolygonKrzyz*>(view->Krzyz());
  ASSERT_NE(tool, nullptr);
  // Each accepted click fixes a vertex and leaves a new one following the pointer. A repeated
  // click would create an edge of no length, so it is ignored.
  Click(*tool, 10, 10);
  EXPECT_EQ(Points().size(), 2u) << "the first click and the vertex following the pointer";
  EXPECT_TRUE(Polygon().Visible());
  Click(*tool, 10, 10);
  EXPECT_EQ(Points().size(), 2u) << "a second click at one place adds nothing";
  Click(*tool, 10, 100);
  Click(*tool, 50, 100);
  // Three vertices fixed at (10, 10), (10, 100) and (50, 100), plus the follower. The next click
  // would draw an edge from (50, 100) to (0, 50), which meets the first edge, X = 10, at Y = 60.
  ASSERT_EQ(Points().size(), 4u);
  // A turn back over the first edge is refused; the vertex follows on.
  Click(*tool, 0, 50);
  EXPECT_EQ(Points().size(), 4u);
  Move(*tool, 70, 30);
  ASSERT_EQ(Points().size(), 4u);
  EXPECT_TRUE(SameRealPoint(Points().back(), TRealPoint{70, 30}));
  // An ordinary turn is taken.
  Click(*tool, 70, 30);
  EXPECT_EQ(Points().size(), 5u);

  // Ending the tool drops the follower, so the five points become the four that were clicked.
  view->ResetKrzyz();
  // The follower left on the last vertex goes at the end.
  EXPECT_EQ(Points().size(), 4u);
  EXPECT_LT(Polygon().GetPolygon()->Area(), 0.0) << "oriented";
  EXPECT_TRUE(Polygon().Visible());
}

// Three clicks give three vertices and a follower; the right button drops the follower. The later
// ResetKrzyz ends the same tool again and must not take off a real vertex as well.
TEST_F(MarkersTest, TheRightButtonEndsTheDrawing) {
  Polygon().StartPick();
  TKrzyz& tool = *view->Krzyz();
  Click(tool, 10, 10);
  Click(tool, 10, 100);
  Click(tool, 80, 100);
  TRealPoint p{80, 100};
  EXPECT_EQ(tool.HandleRightClick(p, TPoint{10, 10}), kRightEnd);
  EXPECT_EQ(Points().size(), 3u);
  EXPECT_TRUE(Polygon().Visible());
  EXPECT_TRUE(polygonButton->Down());
  view->ResetKrzyz();
  EXPECT_EQ(Points().size(), 3u) << "ended once";
}

// Two clicks make three points with the follower. CancelKrzyz takes one step back and leaves the
// tool in place, unlike ResetKrzyz, which ends it.
TEST_F(MarkersTest, BackspaceTakesTheLastVertexBack) {
  Polygon().StartPick();
  TKrzyz& tool = *view->Krzyz();
  Click(tool, 10, 10);
  Click(tool, 10, 100);
  ASSERT_EQ(Points().size(), 3u);
  view->CancelKrzyz();
  EXPECT_EQ(Points().size(), 2u);
  EXPECT_EQ(view->Krzyz(), &tool) << "the drawing goes on";
}

TEST_F(MarkersTest, FewerThanThreeVerticesLeaveTheMarkerEmpty) {
  // An old polygon is set first, so that an empty marker at the end proves the new drawing
  // discarded it rather than brought it back.
  SetPolygon({{10, 10}, {10, 100}, {80, 100}});
  Polygon().StartPick();
  TKrzyz& tool = *view->Krzyz();
  Click(tool, 10, 10);
  Click(tool, 10, 100);
  view->ResetKrzyz();
  EXPECT_TRUE(Polygon().IsEmpty()) << "the new drawing replaced the old polygon";
  EXPECT_FALSE(Polygon().Visible());
  EXPECT_FALSE(polygonButton->Down());
}

TEST_F(MarkersTest, ADropAcrossAnEdgeIsRefusedAndBackspacePutsTheVertexBack) {
  SetPolygon({{10, 10}, {10, 100}, {90, 100}, {90, 10}});
  // Read back after orienting, so that it can be compared index by index with the outline after
  // the cancel.
  const std::vector<TRealPoint> before = Points();
  TModifyPolygonKrzyz& tool = StartModify();
  EXPECT_TRUE(Polygon().IsModifying());
  Click(tool, 10, 10);
  ASSERT_EQ(tool.State, TModifyPolygonKrzyz::kDragging);
  const std::int32_t dragged = tool.VertexIndex;
  // The neighbours of the dragged vertex are (10, 100) and (90, 10). From (50, 150) the edge to
  // (90, 10) would cut the edge at Y = 100 near X = 64, so the drop is refused and the drag goes
  // on.
  Click(tool, 50, 150);
  EXPECT_EQ(tool.State, TModifyPolygonKrzyz::kDragging) << "the outline would cross itself";
  EXPECT_TRUE(SameRealPoint(Points()[static_cast<std::size_t>(dragged)], TRealPoint{50, 150}));
  Move(tool, 55, 140);
  EXPECT_TRUE(SameRealPoint(Points()[static_cast<std::size_t>(dragged)], TRealPoint{55, 140}));
  // Cancelling returns the vertex to where the drag began, not to the place of the refused drop,
  // and keeps the tool ready for another drag.
  view->CancelKrzyz();
  EXPECT_EQ(tool.State, TModifyPolygonKrzyz::kIdle);
  EXPECT_EQ(Points().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameRealPoint(Points()[i], before[i]));

  // A drop that keeps the outline simple is taken.
  Click(tool, 10, 10);
  Click(tool, 5, 5);
  EXPECT_EQ(tool.State, TModifyPolygonKrzyz::kIdle);
  EXPECT_TRUE(SameRealPoint(Points()[static_cast<std::size_t>(dragged)], TRealPoint{5, 5}));
  view->ResetKrzyz();
  EXPECT_FALSE(Polygon().IsModifying());
}

TEST_F(MarkersTest, AClickOnAnEdgeInsertsAVertexThatBackspaceRemoves) {
  SetPolygon({{10, 10}, {10, 100}, {90, 100}, {90, 10}});
  TModifyPolygonKrzyz& tool = StartModify();
  // The point lies on the edge from (10, 100) to (90, 100), away from its ends. The click inserts
  // a fifth vertex there and starts dragging it at once, so undoing the drag has to remove the
  // vertex, not just move it back.
  Click(tool, 50, 100);
  ASSERT_EQ(Points().size(), 5u);
  EXPECT_EQ(tool.State, TModifyPolygonKrzyz::kDragging);
  Move(tool, 50, 120);
  EXPECT_TRUE(SameRealPoint(Points()[static_cast<std::size_t>(tool.VertexIndex)], TRealPoint{50, 120}));
  view->CancelKrzyz();
  EXPECT_EQ(Points().size(), 4u);
  // Ending the command during a drag undoes the drag too.
  Click(tool, 50, 100);
  ASSERT_EQ(Points().size(), 5u);
  view->ResetKrzyz();
  EXPECT_EQ(Points().size(), 4u);
}

// Delete acts on the vertex under the pointer, so a move comes before each key press. The first
// leaves (10, 10), (10, 100) and (90, 10); the second finds a vertex but refuses, as two points
// make no polygon, and still reports the key as handled.
TEST_F(MarkersTest, DeleteRemovesAVertexOnlyWhileMoreThanThreeRemain) {
  SetPolygon({{10, 10}, {10, 100}, {90, 100}, {90, 10}});
  TModifyPolygonKrzyz& tool = StartModify();
  Move(tool, 90, 100);
  EXPECT_EQ(tool.HitKind, TModifyPolygonKrzyz::kHitVertex);
  EXPECT_EQ(view->Cursor(), TModifyPolygonKrzyz::kCursorVertex);
  EXPECT_EQ(tool.HandleKey(TModifyPolygonKrzyz::kKeyDelete), kKeyHandled);
  EXPECT_EQ(Points().size(), 3u);
  Move(tool, 10, 100);
  EXPECT_EQ(tool.HandleKey(TModifyPolygonKrzyz::kKeyDelete), kKeyHandled);
  EXPECT_EQ(Points().size(), 3u) << "a triangle keeps its vertices";
  // Inside the triangle but at least 20 units from its edges: the interior does not count as a
  // hit.
  Move(tool, 30, 30);
  EXPECT_EQ(tool.HitKind, TModifyPolygonKrzyz::kHitNothing);
  EXPECT_EQ(view->Cursor(), TModifyPolygonKrzyz::kCursorNothing);
}

TEST_F(MarkersTest, ThePolygonClipReachesTheOutlineByOneLastDecimal) {
  SetPolygon({{10, 10}, {10, 100}, {90, 100}, {90, 10}});
  struct Case {
    std::int32_t decimals;
    double outside;  // distance outside the left edge (X = 10)
    bool inside;
  };
  // One last decimal is 0.01 with 2 decimals, 0.1 with 1 and 1 with 0. So X = 9.995 is inside and
  // 9.98 outside in the first two cases, while half a unit is still inside in the last.
  const Case cases[] = {{2, 0.005, true}, {2, 0.02, false}, {1, 0.05, true}, {1, 0.2, false}, {0, 0.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.decimals << " " << c.outside);
    // The polygon stays the same through the loop, so the clip has to follow the current Decimals
    // instead of keeping the reach it was first made with.
    KrzyzConf().Decimals = c.decimals;
    EXPECT_EQ(Polygon().GetClip().ContainsPoint(TRealPoint{10 - c.outside, 50}), c.inside);
  }
  // The drawn polygon itself is not moved.
  EXPECT_EQ(Polygon().GetRect(), RealRect(10, 10, 90, 100));
}

TEST_F(MarkersTest, AClipOfARepeatedVertexIsStillMade) {
  // The doubled (10, 100) makes an edge of no length, which has no direction to widen along; the
  // left edge must still reach 0.005 outwards, within the 0.01 of two decimals.
  SetPolygon({{10, 10}, {10, 100}, {10, 100}, {90, 100}, {90, 10}});
  KrzyzConf().Decimals = 2;
  EXPECT_TRUE(Polygon().GetClip().ContainsPoint(TRealPoint{9.995, 50}));
}

TEST_F(MarkersTest, AnEmptyPolygonHasNoClip) {
  // Caught by hand rather than with EXPECT_THROW so that the text can be compared; FAIL covers the
  // case where nothing is thrown.
  try {
    Polygon().GetClip();
    FAIL() << "no error";
  } catch (const EInternalError& error) {
    EXPECT_STREQ(error.what(), "TViewPolygonMarker.CreateClip: FPolygon=nil");
  }
}

TEST_F(MarkersTest, TheLooksKeepTheirColoursUnderTheirKeys) {
  platform::TIniFile ini(scratch_ / "markers.ini");
  // Changed from the default before saving, so that the fresh look below can only get this value
  // from the file. The fallback of -1 makes a missing key fail the comparison.
  rectLook->Color = 0x0000FF;
  rectLook->SaveSettings(ini);
  polygonLook->SaveSettings(ini);
  EXPECT_EQ(ini.ReadInteger("Markers", "Rect Color", -1), 0x0000FF);
  EXPECT_EQ(ini.ReadInteger("Markers", "Polygon color", -1), 0x008000);
  // A look can be made without a button, which is enough for loading settings.
  TRectMarker fresh(nullptr, kRectMarkerColor);
  fresh.LoadSettings(ini);
  EXPECT_EQ(fresh.Color, 0x0000FFu);
  TPolygonMarker absent(nullptr, kPolygonMarkerColor);
  platform::TIniFile empty(scratch_ / "empty.ini");
  absent.LoadSettings(empty);
  EXPECT_EQ(absent.Color, kPolygonMarkerColor) << "the default when the key is missing";
}

// Look and marker point at each other, so whichever is destroyed first has to clear the other's
// pointer: a view going away empties Current, a look going away empties Marker.
TEST_F(MarkersTest, AViewOutlivingItsLookAndALookOutlivingItsViewBothLetGo) {
  auto other = MakeView();
  other->MakeMarkersCurrent();
  EXPECT_EQ(rectLook->Current, other->RectMarker());
  other.reset();
  EXPECT_EQ(rectLook->Current, nullptr);
  view->MakeMarkersCurrent();
  rectLook.reset();
  // Cleared along with the look, because the services hold a plain pointer that does not follow
  // the reset.
  services.Rect = nullptr;
  EXPECT_EQ(Rect().Marker, nullptr);
  // Without a look the marker must still accept a rectangle, be made current and count as visible.
  Rect().SetRect(RealRect(20, 50, 60, 150));
  Rect().MakeCurrent();
  EXPECT_TRUE(Rect().Visible());
}

// Needs the closed-area search of the view (closedarea.cpp), which another
// piece of work brings; the stand-in finds no area.
TEST_F(MarkersTest, ClosedAreaAroundAPointBecomesThePolygon) {
  auto* lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE", [](TPodwarstwaLiniowa& Sub) {
    Sub.LineStyle = LineManager().GetLine(1);
    // Four separate lines joined end to end, forming the rectangle 10..90 by 10..100.
    const double square[][4] = {{10, 10, 10, 100}, {10, 100, 90, 100}, {90, 100, 90, 10}, {90, 10, 10, 10}};
    // Released from its unique_ptr because AddObject takes a plain pointer and the sublayer keeps
    // the object from then on.
    for (const auto& s : square) Sub.AddObject(Sub.CreateObjectFromRecord(LineRecord(s[0], s[1], s[2], s[3])).release());
    // A lone circle far away: a closed area of one element, no polygon.
    Sub.AddObject(new TOkrag(TPointRec{300, 300, 0}, 10));
  });
  ASSERT_NE(lines, nullptr);
  Polygon().StartClosedArea();
  TKrzyz& tool = *view->Krzyz();
  EXPECT_FALSE(Click(tool, 95, 150)) << "outside every contour the tool waits";
  EXPECT_TRUE(Polygon().IsEmpty());
  // The point is 5 units from the centre of a circle of radius 10, so it is inside a contour, but
  // one made of a single element.
  EXPECT_FALSE(Click(tool, 300, 295)) << "inside the circle: no polygon of fewer than 3 elements";
  EXPECT_TRUE(Polygon().IsEmpty());
  EXPECT_TRUE(Click(tool, 50, 50));
  EXPECT_EQ(Points().size(), 4u);
  EXPECT_TRUE(Polygon().Visible());
}

}  // namespace

namespace {

// The dialog from the keyboard: the grid has the focus, the arrows choose,
// Enter confirms, Escape cancels.
TEST_F(MarkersTest, TheAppearanceDialogIsWorkedFromTheKeyboard) {
  // No modal result is set here, so the keys sent to the grid have to close the dialog themselves.
  // Down goes one row on, from cell 11 to cell 15.
  responder->AnswerForm([](platform::TForm& form) {
    auto& dialog = dynamic_cast<TRectMarkerDialog&>(form);
    EXPECT_EQ(dialog.Kolor->ForegroundIndex(), 11) << "yellow";
    dialog.Kolor->SendKey(platform::VK_DOWN);
    dialog.Kolor->SendKey(platform::VK_RETURN);
  }, "Wygląd markera");
  Rect().EditAppearance();
  EXPECT_EQ(rectLook->Color, platform::ColorGridColor(15));

  // The dialog now opens on cell 15; Up moves the choice away from it, so an unchanged colour
  // shows that Escape discarded the move.
  responder->AnswerForm([](platform::TForm& form) {
    auto& dialog = dynamic_cast<TRectMarkerDialog&>(form);
    dialog.Kolor->SendKey(platform::VK_UP);
    dialog.Kolor->SendKey(platform::VK_ESCAPE);
  }, "Wygląd markera");
  Rect().EditAppearance();
  EXPECT_EQ(rectLook->Color, platform::ColorGridColor(15));
}

}  // namespace

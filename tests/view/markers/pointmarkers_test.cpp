// The numbered point markers on the small map view: the extent the points
// give, zooming to it, thinning, the menu's enabled items, the button, the
// pictures on the map, picking, flashing, the look's dialog and settings.
#include "view/markers/pointmarkers.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/toolbars/toolbarbutton.h"
#include "drawing/windowdim.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/colorgrid.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "view/snap/latch.h"
#include "view/markers/markerstatedialog.h"
#include "view/small_map_fixture.h"

namespace {

// The set the views' markers are made from.
class TPointMarkerServices : public TViewServicesI {
public:
  // Hands each new view to the set, which fills Markers. With Set null the view gets no markers,
  // so the fixture sets it before the view is made.
  void CreateViewMarkers(TTvView& View, std::vector<std::unique_ptr<TViewMarkerI>>& Markers) override {
    if (Set != nullptr) Set->CreateViewMarkers(View, Markers);
  }
  // Borrowed: the fixture's unique_ptr owns the set.
  TMarkerSet* Set = nullptr;
};

// A view that counts whole-view repaints and whose parcel search finds two
// points (while it has a parcels group).
class TCountingView : public TTvView {
public:
  // Counts first, then passes the call on, so the view still repaints as usual. Tests compare the
  // count before and after an action instead of expecting an exact number.
  void Invalidate() override {
    ++wholeRepaints;
    TTvView::Invalidate();
  }
  // Tests clear the flag below to play a view whose parcels were not opened.
  bool HasParcelsGroup() const override { return parcels; }
  bool parcels = true;
  // Stands in for a real parcel search: two fixed points and a caption, which the search test
  // finds again as a point count of 2 and the button hint "Działki".
  void SearchLot(TViewMarkerI& Marker) override {
    Marker.AddPoint(20, 40);
    Marker.AddPoint(60, 150);
    Marker.SetCaption("Działki");
  }
  int wholeRepaints = 0;
};

// The set holds pointers to the pop-up and the buttons, which are made with the holder form as
// their owner. The order of building and releasing below follows from that.
class PointMarkersTest : public SmallMapTest {
protected:
  // The set with its looks and the services must be in place before the base SetUp makes the view,
  // because the view's markers come from the set through the services.
  void SetUp() override {
    platform::EnsureApplication();
    holder = platform::MakeForm<platform::TForm>();
    popup = holder->Create<platform::TPopupMenu>(holder.get(), "MarkerPopUp");
    AddMarkerMenuItems(popup->Items());
    set = std::make_unique<TMarkerSet>(popup);
    // Index i ties together button, colour and picture, while names and hints count from 1: look 0
    // has the button "Mark1" with the hint "Marker 1". That hint is the default one which clearing
    // a marker restores.
    for (int i = 0; i < kPointMarkerCount; ++i) {
      buttons[i] = holder->Create<TToolbarButton>(holder.get(), "Mark" + std::to_string(i + 1));
      buttons[i]->SetHint("Marker " + std::to_string(i + 1));
      set->AddMarker(buttons[i], kPointMarkerColors[i], kPointMarkerPictures[i]);
    }
    services.Set = set.get();
    SetViewServices(&services);
    SmallMapTest::SetUp();
    // Makes this view's markers the ones the looks point to as Current. The tests of button state
    // and hint depend on this link.
    view->MakeMarkersCurrent();
  }
  // WholeRepaints and the parcels flag rely on every view of this fixture being a TCountingView,
  // which is why they can use a static_cast.
  std::unique_ptr<TTvView> CreateView() override { return std::make_unique<TCountingView>(); }
  // Goes from user to used: the services lose their registration, then the set goes, and last the
  // form with the buttons and pop-up the set refers to.
  void ReleaseMore() override {
    SetViewServices(nullptr);
    set.reset();
    holder.reset();
  }

  // The view's marker at Index. An index out of range or a marker of another class throws, so the
  // test fails here and not later on a bad reference.
  TViewMarker& Marker(int Index = 0) { return dynamic_cast<TViewMarker&>(*view->ViewMarkers.at(Index)); }
  TMarker& Look(int Index = 0) { return *set->Markers.at(Index); }
  int WholeRepaints() { return static_cast<TCountingView&>(*view).wholeRepaints; }
  // Finds a top-level item by its command number. It returns null when the pop-up has no such
  // item, and callers dereference the result at once, so ask for tags known to be there.
  platform::TMenuItem* PopupItem(std::int32_t Tag) {
    for (int i = 0; i < popup->Items().Count(); ++i)
      if (popup->Items().Items(i)->Tag() == Tag) return popup->Items().Items(i);
    return nullptr;
  }
  // The device colour of world (X, Y), device offset (DX, DY), after the
  // view painted.
  std::uint32_t PaintedAt(double X, double Y, int DX = 0, int DY = 0) {
    view->InvalidateAll();
    view->PaintNow();
    const TPoint d = view->Dims()->WorldToDevicePt(TRealPoint{X, Y});
    return view->PixelAt(d.X + DX, d.Y + DY) & 0xFFFFFFu;
  }

  std::unique_ptr<platform::TForm> holder;
  platform::TPopupMenu* popup = nullptr;
  TToolbarButton* buttons[kPointMarkerCount] = {};
  std::unique_ptr<TMarkerSet> set;
  TPointMarkerServices services;
};

TEST_F(PointMarkersTest, EveryViewHasOneMarkerOfEachLookAndTheActiveOneOwnsTheButtons) {
  ASSERT_EQ(view->ViewMarkers.size(), 4u);
  for (int i = 0; i < kPointMarkerCount; ++i) {
    // The link runs both ways: the view marker knows its look, and the look knows the marker of
    // the active view.
    EXPECT_EQ(Marker(i).Marker, &Look(i));
    EXPECT_EQ(Look(i).Current, &Marker(i));
    EXPECT_EQ(buttons[i]->Tag(), i);
    EXPECT_EQ(Look(i).PictureId, 2000 + i);
    EXPECT_TRUE(Marker(i).IsEmpty());
    EXPECT_FALSE(Marker(i).Visible);
  }
  EXPECT_EQ(TMarkerSet::Instance(), set.get());
  // A view marker outlives its look unharmed.
  set.reset();
  EXPECT_EQ(Marker(0).Marker, nullptr);
  // Points belong to the view marker itself, so adding one works without a look, while the clear
  // command after it is ignored.
  Marker(0).AddPoint(10, 10);
  Marker(0).Command(kMarkerClear);
  EXPECT_FALSE(Marker(0).IsEmpty()) << "without its look the marker takes no commands";
  // The view has to paint with the looks gone as well; the test passes if this returns.
  view->PaintNow();
}

TEST_F(PointMarkersTest, TheExtentGrowsWithThePoints) {
  TViewMarker& m = Marker();
  m.AddPoint(30, 100);
  EXPECT_EQ(m.Extent, RealRect(-20, 50, 80, 150)) << "one point: 50 units every way";
  // The 50-unit margin of the single point is dropped, not merged: the left edge becomes 10, not
  // -20.
  m.AddPoint(10, 60);
  EXPECT_EQ(m.Extent, RealRect(10, 60, 30, 100)) << "two: the rectangle of both";
  // X 50 moves the right edge from 30 to 50 and Y 40 moves the top from 60 to 40; the other two
  // edges stay.
  m.AddPoint(50, 40);
  EXPECT_EQ(m.Extent, RealRect(10, 40, 50, 100));
  m.AddPoint(20, 120);
  EXPECT_EQ(m.Extent, RealRect(10, 40, 50, 120));
  EXPECT_FALSE(m.Visible) << "adding points does not show the marker";
  // The corners come in the wrong order on both axes and are sorted: 90 and 70 become left 70 and
  // right 90, 5 and 1 become top 1 and bottom 5.
  m.SetExtent(90, 5, 70, 1);
  EXPECT_EQ(m.Extent, RealRect(70, 1, 90, 5));
}

// An extent without width or height cannot fill a window, so zooming adds 50 units on every side.
// Two points at X 500 with Y 400 and 700 give 450 to 550 by 350 to 750: both axes are widened,
// though one is flat.
TEST_F(PointMarkersTest, ZoomShowsTheExtentWidenedWhenItHasNoWidthOrHeight) {
  struct Case {
    std::vector<TRealPoint> points;
    TRealRect shown;  // must lie inside the window
    const char* what;
  };
  const Case cases[] = {
      {{{500, 500}}, RealRect(450, 450, 550, 550), "one point"},
      {{{500, 400}, {500, 700}}, RealRect(450, 350, 550, 750), "the same X"},
      {{{400, 600}, {700, 600}}, RealRect(350, 550, 750, 650), "the same Y"},
      {{{400, 500}, {700, 900}}, RealRect(400, 500, 700, 900), "an area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TViewMarker& m = Marker();
    // The marker is shared by all cases, so the points of the one before must go first or they
    // would enlarge the extent.
    m.Clear();
    for (const TRealPoint& p : c.points) m.AddPoint(p.X, p.Y);
    m.ZoomToExtent();
    const TWindowDim& d = *view->Dims();
    // The four checks ask that the window contains the expected rectangle. The small slack absorbs
    // rounding in the conversion to window limits.
    EXPECT_LE(d.X1, c.shown.Left + 1e-6);
    EXPECT_GE(d.X2, c.shown.Right - 1e-6);
    EXPECT_LE(d.Y1, c.shown.Top + 1e-6);
    EXPECT_GE(d.Y2, c.shown.Bottom - 1e-6);
    // Along one axis the window is (nearly) just the widened extent.
    EXPECT_LT(std::min((d.X2 - d.X1) / (c.shown.Right - c.shown.Left), (d.Y2 - d.Y1) / (c.shown.Bottom - c.shown.Top)),
              1.1);
  }
  // An empty marker leaves the window alone.
  Marker().Clear();
  // Exact equality is right here, since an empty marker must return before any window limit is
  // calculated again.
  const double x1 = view->Dims()->X1;
  Marker().ZoomToExtent();
  EXPECT_EQ(view->Dims()->X1, x1);
}

// Both edges of each rule are tried: 0 and 1 point for clearing and zooming, 16 and 17 for
// flashing. Picking is offered in every case because it is how points get in.
TEST_F(PointMarkersTest, TheMenuOffersFlashUpToSixteenPoints) {
  struct Case {
    int points;
    bool flash, clear;
  };
  const Case cases[] = {{0, false, false}, {1, true, true}, {16, true, true}, {17, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    Marker().Clear();
    for (int i = 0; i < c.points; ++i) Marker().AddPoint(10 + i, 20);
    // The items are enabled from the present number of points at this call, so it has to follow
    // the adding.
    Marker().UpdateMenu();
    EXPECT_EQ(PopupItem(kMarkerFlash)->Enabled(), c.flash);
    EXPECT_EQ(PopupItem(kMarkerClear)->Enabled(), c.clear);
    EXPECT_EQ(PopupItem(kMarkerZoom)->Enabled(), c.clear);
    EXPECT_TRUE(PopupItem(kMarkerPick)->Enabled());
  }
}

// Up to 64 points in the window all stay; from 65 the step is the count div 256 plus 1. So 65
// gives step 1 and every second point, 300 gives step 2 and every third. Points outside the window
// do not count towards the number and are not selected.
TEST_F(PointMarkersTest, ThinningKeepsEveryStepPlusOneThPointOfManyInTheWindow) {
  struct Case {
    int inside, outside, period;
  };
  // 1000 in the window: step 1000 div 256 + 1 = 4, every fifth stays.
  const Case cases[] = {{1000, 0, 5}, {64, 500, 1}, {65, 0, 2}, {300, 20, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inside << " inside, " << c.outside << " outside");
    TViewMarker& m = Marker();
    m.Clear();
    // The outside points are added first, so an index below c.outside means a point outside the
    // window.
    for (int i = 0; i < c.outside; ++i) m.AddPoint(500 + i, 500);
    // The positions run over X 10 to 89 and Y 10 to 189. With 1000 points some positions repeat,
    // and the duplicates are counted like other points.
    for (int i = 0; i < c.inside; ++i) m.AddPoint(10 + (i % 80), 10 + (i % 180));
    m.SelectVisible(*view->Dims());
    for (std::size_t i = 0; i < m.Points.size(); ++i) {
      const bool inside = static_cast<int>(i) >= c.outside;
      // The period runs over the index among all points, not just those inside. With 20 outside
      // and period 3 the first one kept is number 21.
      const bool kept = i % static_cast<std::size_t>(c.period) == 0;
      ASSERT_EQ(m.Points[i]->Visible, inside && kept) << "point " << i;
    }
  }
}

TEST_F(PointMarkersTest, TheButtonOfAnEmptyMarkerStaysUpAndClearBringsBackTheDefaultHint) {
  // A click toggles the button before the handler runs, so the test sets the state by hand. With
  // no points to show, the handler must push it up again.
  buttons[0]->SetDown(true);
  Marker().ButtonClick(*buttons[0]);
  EXPECT_FALSE(buttons[0]->Down());
  EXPECT_FALSE(Marker().Visible);

  // Picking adds the point, shows the marker, presses the button and sets the caption as its hint
  // in one call.
  Marker().PickPoint(TRealPoint{30, 60});
  EXPECT_TRUE(buttons[0]->Down());
  EXPECT_EQ(buttons[0]->Hint(), "Wskazane");
  buttons[0]->SetDown(false);
  Marker().ButtonClick(*buttons[0]);
  EXPECT_FALSE(Marker().Visible) << "the button hides a filled marker";

  // The command goes through the view by marker index, the way the menu reaches it, and must reset
  // points, button, hint and extent together.
  view->ViewMarkerCommand(0, kMarkerClear);
  EXPECT_TRUE(Marker().IsEmpty());
  EXPECT_FALSE(buttons[0]->Down());
  EXPECT_EQ(buttons[0]->Hint(), "Marker 1");
  EXPECT_EQ(Marker().Extent, TRealRect{});
}

// The cases fit one rule: white when no channel exceeds 0x80, black as soon as one does. 0x808080
// is the last grey with a white outline, and 0x000081 or 0x810000 turn black through a single
// channel.
TEST_F(PointMarkersTest, TheOutlineIsWhiteOnDarkColoursAndBlackOnLightOnes) {
  struct Case {
    std::uint32_t color, outline;
  };
  const Case cases[] = {{0x808080, 0xFFFFFF}, {0xC0C0C0, 0x000000}, {0x000000, 0xFFFFFF},
                        {0x000081, 0x000000}, {0x810000, 0x000000}, {0xFFFFFF, 0x000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(TMarker::OutlineFor(c.color), c.outline);
    // The look keeps its outline as a stored value, so setting the colour has to work it out anew.
    Look().SetLook(c.color, 2000);
    EXPECT_EQ(Look().OutlineColor, c.outline);
  }
}

TEST_F(PointMarkersTest, ThePicturesShowOnTheMapInTheLooksColours) {
  view->SetBufferSize(200, 100);
  // Taken before there is a marker, at the same place, so that later checks do not depend on what
  // the map draws there.
  const std::uint32_t background = PaintedAt(50, 100);
  Marker().PickPoint(TRealPoint{50, 100});
  // The upright cross: its middle in red, its edge in the black outline.
  EXPECT_EQ(PaintedAt(50, 100), 0x0000FFu);
  EXPECT_EQ(PaintedAt(50, 100, 2, 2), 0x000000u);
  EXPECT_EQ(PaintedAt(50, 100, 9, 9), background) << "outside the picture";
  // A dark look gets a white outline.
  Look().SetLook(0x800000, 2000);
  EXPECT_EQ(PaintedAt(50, 100), 0x800000u);
  EXPECT_EQ(PaintedAt(50, 100, 2, 2), 0xFFFFFFu);
  // Hidden, or thinned away: nothing.
  Marker().SetVisible(false);
  EXPECT_EQ(PaintedAt(50, 100), background);
  Marker().SetVisible(true);
  // This is the flag thinning sets. Painting has to respect it as it stands; selecting the points
  // anew while painting would bring the picture back.
  Marker().Points[0]->Visible = false;
  EXPECT_EQ(PaintedAt(50, 100), background);
}

TEST_F(PointMarkersTest, PickingOnAHiddenMarkerShowsItWithAllItsPoints) {
  // Starting to pick puts a point tool on the view; the cast checks its class before the test
  // drives it.
  Marker().StartPick();
  auto* tool = dynamic_cast<TLWskPunktKrzyz*>(view->Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Hint(), "Wstaw marker.");
  // Moves before clicking, as a mouse would. The result is false while the tool wants more input.
  const auto click = [&](double X, double Y) {
    tool->HandleMove(TRealPoint{X, Y});
    return tool->HandleClick(TRealPoint{X, Y});
  };
  EXPECT_FALSE(click(20, 40));
  EXPECT_FALSE(click(60, 150));
  EXPECT_EQ(view->Krzyz(), tool) << "the tool stays for more points";
  ASSERT_EQ(Marker().Points.size(), 2u);
  EXPECT_TRUE(SameRealPoint(Marker().Points[1]->Point, TRealPoint{60, 150}));
  EXPECT_TRUE(Marker().Visible);

  Marker().SetVisible(false);
  // While the marker was hidden its two earlier points were not on the screen. Repainting the
  // square of the new point alone would leave them out.
  const int before = WholeRepaints();
  click(30, 70);
  EXPECT_TRUE(Marker().Visible);
  EXPECT_EQ(Marker().Points.size(), 3u);
  EXPECT_GT(WholeRepaints(), before) << "the earlier points are drawn again";
  EXPECT_TRUE(buttons[0]->Down());
  EXPECT_EQ(Marker().Caption, "Wskazane");
  // Takes the pick tool off the view again before the fixture is released.
  view->ResetKrzyz();
}

// 128 is the last count at which separate squares are repainted; 129 goes over to the whole view.
// Each round ends with an empty marker, so the next starts from zero.
TEST_F(PointMarkersTest, ManyPointsRepaintTheWholeViewAFewOnlyTheirSquares) {
  for (int n : {128, 129}) {
    SCOPED_TRACE(n);
    for (int i = 0; i < n; ++i) Marker().AddPoint(10 + i % 80, 20);
    // Read after the points are in, so that just the repainting done by Clear is counted.
    const int before = WholeRepaints();
    Marker().Clear();
    EXPECT_EQ(WholeRepaints() > before, n > 128);
  }
}

TEST_F(PointMarkersTest, AFlashShrinksFromFiftyToTenPixelsAndFreesItself) {
  Marker().AddPoint(30, 60);
  Marker().Flash();
  EXPECT_TRUE(Marker().Flashes.empty()) << "a hidden marker does not flash";
  Marker().SetVisible(true);
  view->ViewMarkerCommand(0, kMarkerFlash);
  ASSERT_EQ(Marker().Flashes.size(), 1u);
  // The reference stays usable after the flash has ended, because the object is freed later by a
  // posted message. It must not be touched once the messages are pumped.
  TFlashMarker& flash = *Marker().Flashes[0];
  EXPECT_EQ(flash.Timer->Interval(), 100u);
  std::vector<int> radii;
  // The frames are driven by calling Tick directly, so the test does not wait for the timer. Each
  // frame takes 4 pixels off: 50, 46 and so on to 10 at frame 10, and the eleventh Tick ends the
  // flash.
  for (int frame = 0; frame <= 10; ++frame) {
    ASSERT_EQ(Marker().Points[0]->Flash, &flash) << "frame " << frame;
    radii.push_back(flash.Radius());
    flash.Tick();
  }
  EXPECT_EQ(radii, (std::vector<int>{50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10}));
  // The point lets go of the flash at once, while the flash object still exists until the pump
  // below.
  EXPECT_EQ(Marker().Points[0]->Flash, nullptr);
  EXPECT_TRUE(flash.Ended());
  platform::PumpPostedMessages();
  EXPECT_TRUE(Marker().Flashes.empty());

  // A flash whose marker was cleared meanwhile goes quietly.
  Marker().PickPoint(TRealPoint{40, 60});
  Marker().Flash();
  // Clearing removes running flashes immediately. The pump afterwards shows that a message still
  // waiting does not reach a flash that is gone.
  Marker().Clear();
  EXPECT_TRUE(Marker().Flashes.empty());
  platform::PumpPostedMessages();
}

TEST_F(PointMarkersTest, TheFlashCircleIsDrawnInTheMarkersColour) {
  view->SetBufferSize(200, 100);
  Marker(1).PickPoint(TRealPoint{50, 100});
  Marker(1).Flash();
  // The circle of radius 50 passes 49 pixels right of the point (the pen
  // is inside the frame).
  EXPECT_EQ(PaintedAt(50, 100, 49, 0), 0x008000u);
  Marker(1).Clear();
}

TEST_F(PointMarkersTest, TheDialogShowsTheLooksCellAndShape) {
  struct Case {
    std::uint32_t color;
    int cell;
  };
  // The cell is the index in the colour grid, and -1 means the grid has no such colour.
  const Case cases[] = {{0x0000FF, 9},  {0x008000, 2},  {0xFF0000, 12}, {0xFFFFFF, 15}, {0x000000, 0},
                        {0x808080, 8},  {0xC0DCC0, -1}, {0x123456, -1}};
  for (const Case& c : cases) EXPECT_EQ(TEditMarkerState::CellOf(c.color), c.cell) << c.color;

  // -2 is neither a cell nor the "no cell" value -1, so it would show that the dialog was never
  // opened.
  int seenCell = -2;
  int seenShape = -2;
  // The answer is queued before the command, since the command opens a modal dialog and returns
  // after it closes. The title says which form it is meant for.
  responder->AnswerForm(
      [&](platform::TForm& form) {
        auto& dialog = dynamic_cast<TEditMarkerState&>(form);
        seenCell = dialog.Kolor->ForegroundIndex();
        seenShape = dialog.Shape->ItemIndex();
        // Cell 12 is 0xFF0000 in the table above, and shape 4 gives picture 2000 + 4.
        dialog.Kolor->SetForegroundIndex(12);
        dialog.Shape->SetItemIndex(4);
        form.SetModalResult(platform::mrOk);
      },
      "Wygląd markera");
  view->ViewMarkerCommand(0, kMarkerAppearance);
  EXPECT_EQ(seenCell, 9);
  EXPECT_EQ(seenShape, 0);
  EXPECT_EQ(Look().Color, 0xFF0000u);
  EXPECT_EQ(Look().OutlineColor, 0x000000u);
  EXPECT_EQ(Look().PictureId, 2004);

  responder->AnswerForm(
      [](platform::TForm& form) {
        dynamic_cast<TEditMarkerState&>(form).Shape->SetItemIndex(1);
        form.SetModalResult(platform::mrCancel);
      },
      "Wygląd markera");
  Look().EditAppearance();
  EXPECT_EQ(Look().PictureId, 2004) << "cancelled";

  // A colour of no cell survives a change of the shape alone.
  Look().SetLook(0x123456, 2000);
  responder->AnswerForm(
      [](platform::TForm& form) {
        dynamic_cast<TEditMarkerState&>(form).Shape->SetItemIndex(2);
        form.SetModalResult(platform::mrOk);
      },
      "Wygląd markera");
  Look().EditAppearance();
  EXPECT_EQ(Look().Color, 0x123456u);
  EXPECT_EQ(Look().PictureId, 2002);
}

TEST_F(PointMarkersTest, TheAppearanceDialogIsWorkedFromTheKeyboard) {
  // From shape 0 the keys lead to 1, 2, back to 1, then to the last, 4, where another step down
  // stays. Right moves the colour from cell 9 to 10, and Return accepts both.
  responder->AnswerForm(
      [](platform::TForm& form) {
        auto& dialog = dynamic_cast<TEditMarkerState&>(form);
        EXPECT_EQ(form.ActiveControl(), dialog.Shape) << "the shapes come first";
        dialog.Shape->SendKey(platform::VK_DOWN);
        dialog.Shape->SendKey(platform::VK_DOWN);
        dialog.Shape->SendKey(platform::VK_UP);
        dialog.Shape->SendKey(platform::VK_END);
        dialog.Shape->SendKey(platform::VK_DOWN);  // stays on the last
        dialog.Kolor->SendKey(platform::VK_RIGHT);
        dialog.Shape->SendKey(platform::VK_RETURN);
      },
      "Wygląd markera");
  Look().EditAppearance();
  EXPECT_EQ(Look().PictureId, 2004);
  EXPECT_EQ(Look().Color, platform::ColorGridColor(10));

  responder->AnswerForm(
      [](platform::TForm& form) {
        auto& dialog = dynamic_cast<TEditMarkerState&>(form);
        // Home would choose shape 0, so an unchanged 2004 afterwards proves that Escape threw the
        // choice away.
        dialog.Shape->SendKey(platform::VK_HOME);
        dialog.Shape->SendKey(platform::VK_ESCAPE);
      },
      "Wygląd markera");
  Look().EditAppearance();
  EXPECT_EQ(Look().PictureId, 2004) << "Escape cancels";
}

TEST_F(PointMarkersTest, TheLooksAreReadAndWrittenUnderTheirNumberedKeys) {
  {
    // The keys count from 0, like the looks. Color0 is left out on purpose to show the default
    // staying in force.
    platform::TIniFile& ini = GlobalnaKonfiguracja().Ini();
    ini.WriteInteger("Markers", "Color1", 0x00FFFF);
    ini.WriteInteger("Markers", "Picture1", 2004);
    ini.WriteInteger("Markers", "Picture2", 7);  // no such picture
    set->LoadAll(ini);
  }
  EXPECT_EQ(Look(0).Color, 0x0000FFu) << "no key: the default";
  EXPECT_EQ(Look(1).Color, 0x00FFFFu);
  EXPECT_EQ(Look(1).PictureId, 2004);
  EXPECT_EQ(Look(2).PictureId, 2002) << "a picture number out of range is ignored";

  // Changed after loading, so saving must write the present state and not what was read.
  Look(3).SetLook(0x808080, 2001);
  platform::TIniFile& ini = GlobalnaKonfiguracja().Ini();
  // Writes every look, defaults included: the unusable Picture2 value 7 is replaced by 2002.
  set->SaveAll(ini);
  const struct {
    const char* key;
    std::int32_t value;
  } expected[] = {{"Color0", 0x0000FF},  {"Picture0", 2000}, {"Color1", 0x00FFFF},  {"Picture1", 2004},
                  {"Color2", 0xFF0000},  {"Picture2", 2002}, {"Color3", 0x808080},  {"Picture3", 2001}};
  // -1 is the answer for a missing key and matches no expected value.
  for (const auto& e : expected) EXPECT_EQ(ini.ReadInteger("Markers", e.key, -1), e.value) << e.key;
}

TEST_F(PointMarkersTest, SearchesFillTheMarkerAndShowItEvenWhenEmpty) {
  // One point is there before the search. Without clearing first, the search would end with three
  // points instead of two.
  Marker(2).PickPoint(TRealPoint{90, 190});
  view->ViewMarkerCommand(2, kMarkerSearchLot);
  ASSERT_EQ(Marker(2).Points.size(), 2u) << "cleared first, then the search's points";
  EXPECT_TRUE(Marker(2).Visible);
  EXPECT_TRUE(buttons[2]->Down());
  EXPECT_EQ(buttons[2]->Hint(), "Działki");

  // The plain view's point search finds nothing: still shown, button down.
  view->ViewMarkerCommand(2, kMarkerSearchPoint);
  EXPECT_TRUE(Marker(2).IsEmpty());
  EXPECT_TRUE(buttons[2]->Down());
  // With no points and no caption from the search the hint falls back to the default of the third
  // button.
  EXPECT_EQ(buttons[2]->Hint(), "Marker 3");

  // Hide and show every view's marker of a look through the pop-up.
  Marker(2).PickPoint(TRealPoint{90, 190});
  // The pop-up learns from its component which button opened it, and so which marker its items act
  // on.
  popup->SetPopupComponent(buttons[2]);
  for (int i = 0; i < popup->Items().Count(); ++i) ASSERT_NE(popup->Items().Items(i)->Tag(), kMarkerHideAll);
  // Hiding goes straight to the look, because the pop-up has no item with this command, as the
  // loop before it checks.
  Look(2).Command(kMarkerHideAll);
  EXPECT_FALSE(Marker(2).Visible);
  EXPECT_FALSE(buttons[2]->Down());
  // The pop-up's "&Usuń" acts on the marker of the button that opened it.
  PopupItem(kMarkerClear)->Click();
  EXPECT_TRUE(Marker(2).IsEmpty());
  EXPECT_FALSE(Marker(0).Visible);
}

// Without a parcels group the parcel, point and control-point searches say
// so and leave the marker with its points; the text search needs none.
TEST_F(PointMarkersTest, SearchesWithoutAParcelsGroupSaySoAndKeepTheMarker) {
  // CreateView made the view, so the cast holds. The flag is read when a search starts.
  static_cast<TCountingView&>(*view).parcels = false;
  const struct {
    std::int32_t tag;
    const char* text;
  } cases[] = {
      {kMarkerSearchLot, "Baza działek nie została otwarta i nie można wyszukać działek z aktualnej bazy"},
      {kMarkerSearchPoint, "Baza działek nie została otwarta i nie można wyszukać punktów z aktualnej bazy"},
      {kMarkerSearchControl, "Baza działek nie została otwarta i nie można wyszukać punktów osnowy z aktualnej bazy"},
  };
  Marker(1).PickPoint(TRealPoint{90, 190});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::size_t before = responder->Shown().size();
    // Each search must ask exactly once; the answer has to be waiting before the command runs.
    responder->AnswerMessageBox(platform::IDOK);
    view->ViewMarkerCommand(1, c.tag);
    ASSERT_EQ(responder->Shown().size(), before + 1);
    EXPECT_EQ(responder->Shown().back().text, c.text);
    // The refusal must come before the clearing that normally starts a search, or the picked point
    // would be lost.
    EXPECT_EQ(Marker(1).Points.size(), 1u);
    EXPECT_TRUE(Marker(1).Visible);
    EXPECT_EQ(buttons[1]->Hint(), "Wskazane");
  }
  // No answer is left over, so each of the three commands really opened its message box.
  EXPECT_EQ(responder->Pending(), 0);
}

}  // namespace

// The hatched-area edit window on a small map view: colours added (into a
// gap of the slots, the new row selected) and removed (the add tool ended,
// the undo entries of the colour dropped, a used colour refused), polygons
// added around a picked point and from the view's marker with the values
// the parameter dialog remembers, found, modified, removed and restored,
// each change drawn as it must be, and every tool released with its button.
#include "fills/windows/editfilledarea.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/realcanvas.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/polygonparamwnd.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/paint/gdiimage.h"
#include "platform/gui/forms/dialogs.h"
#include "view/markers/pointmarkers.h"
#include "view/measure/measure.h"
#include "view/small_map_fixture.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace editfilledarea_test {

using namespace platform;

// The square X X1..X2, Y Y1..Y2 as a closed ring of the set.
std::vector<TFillPoint> Ring(double X1, double Y1, double X2, double Y2) {
  return {{Y1, X1}, {Y2, X1}, {Y2, X2}, {Y1, X2}, {Y1, X1}};
}

// A set that tells how the back buffer stood whenever it was drawn (on
// the redraw thread).
class TProbeSet : public TFilledArea {
 public:
  using TFilledArea::TFilledArea;
  void Draw(TRealCanvas& Canvas) override {
    ++(Canvas.GetStateBit7() ? StaleDraws : FreshDraws);
    TFilledArea::Draw(Canvas);
  }
  std::atomic<int> StaleDraws{0};
  std::atomic<int> FreshDraws{0};
};

// A view of 200 x 100 units with a line layer holding the square X 20..60,
// Y 20..80 and a group layer holding one loaded set "Zestaw" without a
// file, whose edit window the test opens.
class EditFilledAreaTest : public SmallMapTest {
 protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    PolygonParamMemory() = {};
    lines_ = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    ASSERT_NE(lines_, nullptr);
    Line(20, 20, 60, 20);
    Line(60, 20, 60, 80);
    Line(60, 80, 20, 80);
    Line(20, 80, 20, 20);
    auto group = std::make_unique<TFilledObjects>();
    group_ = group.get();
    view->AddWarstwa(std::move(group));
    auto made = std::make_unique<TProbeSet>("Zestaw");
    probe_ = made.get();
    set_ = made.get();
    set_->Loaded = true;
    group_->AddArea(std::move(made), *group_);
  }

  void Line(double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    line->SetIndexUnchanged(++record_);
    lines_->AddObject(line);
  }
  // Colour slots of the set, each described by its number.
  void Colours(const std::vector<int>& Slots) {
    for (int s : Slots) {
      set_->SetColor(s, 0x010101 * (s + 1));
      set_->SetColorDescription(s, "kolor " + std::to_string(s));
    }
  }
  TFilledPolygon& Polygon(int Slot, double X1, double Y1, double X2, double Y2, std::string Description = {},
                          int Style = 1) {
    set_->SetStyleSlot(0, Style);
    return set_->AddPolygon(static_cast<std::uint16_t>(Slot), 0, TPolygonExtent{Y1, Y2, X1, X2},
                            Ring(X1, Y1, X2, Y2), {}, Description);
  }
  TEditFilledArea& Open() {
    TEditFilledArea& w = ShowEditWindow(*set_, *view);
    EXPECT_EQ(set_->EditWindow, &w);
    return w;
  }
  // A click of the view's tool at world point (X, Y), as the pointer gives it.
  void Pick(double X, double Y) {
    TKrzyz* tool = view->Krzyz();
    ASSERT_NE(tool, nullptr);
    tool->HandleMove(TRealPoint{X, Y});
    tool->HandleClick(TRealPoint{X, Y});
  }
  // Whether the view's tool is a picking tool (one of the window's).
  bool Picking() const { return dynamic_cast<TWskPunktKrzyz*>(view->Krzyz()) != nullptr; }
  // The parameter dialog confirmed as it comes, after Check looked at it.
  void ConfirmParams(std::function<void(TPolygonParamWnd&)> Check = {}) {
    responder->AnswerForm([Check](TForm& Form) {
      auto& d = dynamic_cast<TPolygonParamWnd&>(Form);
      if (Check) Check(d);
      Form.SetModalResult(mrOk);
    }, kPolygonParamCaption);
  }
  void TearDown() override {
    FreeApplicationForms();
    SmallMapTest::TearDown();
  }

  TPodwarstwaLiniowa* lines_ = nullptr;
  TFilledObjects* group_ = nullptr;
  TFilledArea* set_ = nullptr;
  TProbeSet* probe_ = nullptr;

 private:
  std::uint32_t record_ = 0;
};

// Slots 0, 1, 3 and 4 in use: the new colour takes slot 2, its row (the
// third) is the selected one, and the next polygon takes that colour.
TEST_F(EditFilledAreaTest, AnAddedColourFillsTheGapAndItsRowIsSelected) {
  Colours({0, 1, 3, 4});
  TEditFilledArea& w = Open();
  responder->AnswerDialog([](TCommonDialog& D) {
    dynamic_cast<TColorDialog&>(D).SetColor(0x00AA33);
    return true;
  });
  responder->AnswerInputBox(std::string("łąka"));
  w.AddClick();
  EXPECT_EQ(set_->ColourSlots[2].Colour, 0x00AA33);
  EXPECT_EQ(set_->ColourSlots[2].Description, "łąka");
  EXPECT_TRUE(set_->Modified);
  ASSERT_EQ(w.Viewer->RowCount(), 6);
  EXPECT_EQ(w.Viewer->Row(), 3);
  EXPECT_EQ(w.SelectedSlot(), 2);
  EXPECT_EQ(w.Viewer->Cells(1, 3), "łąka");
  ConfirmParams();
  w.AddPolygonFromPoints({{20, 20}, {20, 80}, {60, 80}});
  ASSERT_EQ(set_->Polygons.size(), 1u);
  EXPECT_EQ(set_->Polygons[0]->ColourSlot, 2);

  // Either window cancelled: nothing changes.
  responder->AnswerDialog([](TCommonDialog&) { return false; });
  w.AddClick();
  responder->AnswerDialog([](TCommonDialog&) { return true; });
  responder->AnswerInputBox(std::nullopt);
  w.AddClick();
  EXPECT_EQ(set_->ColourSlots[5].Colour, -1);
  EXPECT_EQ(responder->Pending(), 0);
}

// The palette full: the message, nothing asked.
TEST_F(EditFilledAreaTest, AFullPaletteRefusesANewColour) {
  for (int s = 0; s < kFillColourSlots; ++s) set_->SetColor(s, s);
  TEditFilledArea& w = Open();
  responder->AnswerMessageBox(IDOK);
  w.AddClick();
  ASSERT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(responder->Shown()[0].text, kNoMoreColours);
  EXPECT_EQ(responder->Shown()[0].caption, "");
}

// Removing the only colour while the add tool runs: the button disabled
// and up, the view's own tool back.
TEST_F(EditFilledAreaTest, RemovingTheOnlyColourEndsTheAddTool) {
  Colours({7});
  TEditFilledArea& w = Open();
  ASSERT_TRUE(w.AddPolygonBtn->Enabled());
  w.AddPolygonBtn->Click();
  ASSERT_TRUE(w.AddPolygonBtn->Down());
  ASSERT_TRUE(Picking());
  w.RemoveClick();
  EXPECT_EQ(set_->ColourSlots[7].Colour, -1);
  EXPECT_FALSE(w.HasRows);
  EXPECT_FALSE(w.AddPolygonBtn->Enabled());
  EXPECT_FALSE(w.AddPolygonBtn->Down());
  EXPECT_FALSE(Picking());
}

// Removed polygons of a colour that goes leave the undo list; a colour a
// polygon of the set uses cannot go.
TEST_F(EditFilledAreaTest, RemovingAColourDropsItsUndoEntries) {
  Colours({0, 1});
  Polygon(0, 20, 20, 40, 40);
  Polygon(1, 50, 100, 70, 120);
  TEditFilledArea& w = Open();
  w.RemovePolygonBtn->Click();
  Pick(30, 30);
  Pick(60, 110);
  EXPECT_TRUE(set_->Polygons.empty());
  ASSERT_EQ(w.Removed.size(), 2u);
  EXPECT_TRUE(w.UndoBtn->Enabled());
  w.SelectSlot(0);
  w.RemoveClick();
  ASSERT_EQ(w.Removed.size(), 1u);
  EXPECT_EQ(w.Removed[0]->ColourSlot, 1);
  w.UndoBtnClick();
  ASSERT_EQ(set_->Polygons.size(), 1u);
  EXPECT_EQ(set_->Polygons[0]->ColourSlot, 1);
  EXPECT_FALSE(w.UndoBtn->Enabled());
  w.SelectSlot(1);
  responder->AnswerMessageBox(IDOK);
  w.RemoveClick();
  EXPECT_EQ(set_->ColourSlots[1].Colour, 0x020202);
  ASSERT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(responder->Shown()[0].text, kColourInUse);
}

// A new polygon around a picked point: the dialog shows the remembered
// style, code, identifier and origin and the selected colour; what it
// confirms is remembered for the next one. An existing polygon shows its
// own values.
TEST_F(EditFilledAreaTest, ANewPolygonTakesTheSelectedColourAndTheLastValues) {
  Colours({0, 4});
  Polygon(0, 70, 150, 90, 190, "12/3");
  TEditFilledArea& w = Open();
  w.SelectSlot(4);
  PolygonParamMemory() = {"BUD", "A-1", 1, 27};
  ConfirmParams([](TPolygonParamWnd& D) {
    EXPECT_EQ(D.SelectedSlot(), 4);
    EXPECT_EQ(D.ViewerS->Row(), 28);
    EXPECT_EQ(D.From->ItemIndex(), 1);
    EXPECT_EQ(D.Code->Text(), "BUD");
    EXPECT_EQ(D.Id->Text(), "A-1");
    EXPECT_TRUE(D.Code->Enabled());
    D.From->SetItemIndex(2);
    D.Id->SetText("rów");
    D.ViewerS->SetRow(6);
  });
  w.AddPolygonBtn->Click();
  Pick(40, 50);
  ASSERT_EQ(set_->Polygons.size(), 2u);
  const TFilledPolygon& added = *set_->Polygons[1];
  EXPECT_EQ(added.ColourSlot, 4);
  EXPECT_EQ(set_->StyleSlots[added.StyleSlot], 5);
  EXPECT_EQ(added.Description, " rów");
  const std::vector<TFillPoint> ring{{20, 20}, {20, 60}, {80, 60}, {80, 20}, {20, 20}};
  ASSERT_EQ(added.Points.size(), 5u) << "the square's four corners and the first again";
  EXPECT_EQ(added.Points.front(), added.Points.back());
  EXPECT_EQ(added.Extent, (TPolygonExtent{20, 80, 20, 60}));
  EXPECT_TRUE(set_->Modified);
  EXPECT_EQ(PolygonParamMemory().Style, 5);
  EXPECT_EQ(PolygonParamMemory().Origin, 2);

  // The existing polygon: its own colour, style and parcel origin.
  w.ModifyPolygonBtn->Click();
  EXPECT_FALSE(w.AddPolygonBtn->Down()) << "one tool button down at a time";
  responder->AnswerForm([](TForm& Form) {
    auto& d = dynamic_cast<TPolygonParamWnd&>(Form);
    EXPECT_EQ(d.SelectedSlot(), 0);
    EXPECT_EQ(d.ViewerS->Row(), 2);
    EXPECT_EQ(d.From->ItemIndex(), 0);
    EXPECT_EQ(d.Id->Text(), "12/3");
    EXPECT_FALSE(d.Code->Enabled());
    Form.SetModalResult(mrCancel);
  });
  Pick(80, 170);
  EXPECT_EQ(set_->Polygons[0]->Description, "12/3");
  EXPECT_EQ(responder->Pending(), 0);
}

// Every style slot holds another style: the dialog says so and stays open
// until a style that has a slot is chosen.
TEST_F(EditFilledAreaTest, AStyleWithoutASlotKeepsTheDialogOpen) {
  Colours({0});
  for (int s = 0; s < kFillStyleSlots; ++s) set_->StyleSlots[static_cast<std::size_t>(s)] = s % 30;
  TEditFilledArea& w = Open();
  responder->AnswerForm([](TForm& Form) {
    dynamic_cast<TPolygonParamWnd&>(Form).ViewerS->SetRow(31);  // style 30
    Form.SetModalResult(mrOk);
  });
  responder->AnswerMessageBox(IDOK);
  responder->AnswerForm([](TForm& Form) {
    EXPECT_TRUE(Form.Visible() || Form.Modal());
    dynamic_cast<TPolygonParamWnd&>(Form).ViewerS->SetRow(4);  // style 3
    Form.SetModalResult(mrOk);
  });
  w.AddPolygonFromPoints({{20, 20}, {20, 80}, {60, 80}, {60, 20}});
  // The dialog once (it stays open after the message), then the message.
  ASSERT_EQ(responder->Shown().size(), 2u);
  EXPECT_EQ(responder->Shown()[1].text, kNoStyleSlot);
  EXPECT_EQ(responder->Shown()[1].caption, "");
  ASSERT_EQ(set_->Polygons.size(), 1u);
  EXPECT_EQ(set_->StyleSlots[set_->Polygons[0]->StyleSlot], 3);
  for (int s = 0; s < kFillStyleSlots; ++s) EXPECT_NE(set_->StyleSlots[static_cast<std::size_t>(s)], 30);
}

// The style grid paints a sample of each style behind its row: style 1
// solid in the pattern green, style 0 empty.
TEST_F(EditFilledAreaTest, TheStyleGridShowsTheSamples) {
  Colours({0});
  TFilledPolygon& p = Polygon(0, 20, 20, 40, 40);
  auto dialog = MakeForm<TPolygonParamWnd>(*set_, p, true);
  dialog->ViewerS->SetRow(5);
  TBitmap image(1, 1);
  RenderGrid(*dialog->ViewerS, image);
  const int h = dialog->ViewerS->DefaultRowHeight();
  EXPECT_EQ(image.Pixel(40, 2 * h + h / 2), clLime) << "style 1";
  EXPECT_NE(image.Pixel(40, 1 * h + h / 2), clLime) << "style 0";
}

// An object: an 11-character code and a 24-character identifier make a
// 36-character description that splits back into both; longer typing is
// cut to the edits' lengths.
TEST_F(EditFilledAreaTest, AnObjectOriginMakesAThirtySixCharacterDescription) {
  Colours({0});
  TEditFilledArea& w = Open();
  ConfirmParams([](TPolygonParamWnd& D) {
    D.From->SetItemIndex(1);
    D.Code->SetText("ABCDEFGHIJKLM");
    D.Id->SetText("123456789012345678901234567");
  });
  w.AddPolygonFromPoints({{20, 20}, {20, 80}, {60, 80}});
  ASSERT_EQ(set_->Polygons.size(), 1u);
  const TFilledPolygon& p = *set_->Polygons[0];
  EXPECT_EQ(p.Description.size(), 36u);
  const TDescriptionParts parts = p.SplitDescription();
  EXPECT_EQ(parts.Kind, dkObject);
  EXPECT_EQ(parts.First, "ABCDEFGHIJK");
  EXPECT_EQ(parts.Second, "123456789012345678901234");
}

// "Z markera" takes the points of the view's own marker at once and never
// leaves the button down; without marked points the item is disabled.
TEST_F(EditFilledAreaTest, TheMarkerItemNeverLeavesTheButtonDown) {
  Colours({0});
  TEditFilledArea& w = Open();
  w.AddPolygonBtnMouseDown(TMouseButton::Right, 2, 2);
  EXPECT_FALSE(w.MarkerAdd->Enabled());
  auto marker = std::make_unique<TViewMarker>(nullptr, *view);
  for (const TRealPoint& p : {TRealPoint{10, 10}, TRealPoint{10, 40}, TRealPoint{30, 40}}) marker->AddPoint(p.X, p.Y);
  view->ViewMarkers.push_back(std::move(marker));
  w.AddPolygonBtnMouseDown(TMouseButton::Right, 2, 2);
  EXPECT_TRUE(w.MarkerAdd->Enabled());
  ConfirmParams();
  w.PolygonMenuClick(*w.MarkerAdd);
  EXPECT_TRUE(w.MarkerAdd->Checked());
  EXPECT_FALSE(w.SubLayerAdd->Checked());
  EXPECT_FALSE(w.AddPolygonBtn->Down());
  EXPECT_FALSE(Picking());
  ASSERT_EQ(set_->Polygons.size(), 1u);
  EXPECT_EQ(set_->Polygons[0]->Points,
            (std::vector<TFillPoint>{{10, 10}, {40, 10}, {40, 30}, {10, 10}}));
  // The button itself with the item checked: the same, no tool.
  ConfirmParams();
  w.AddPolygonBtn->Click();
  EXPECT_FALSE(w.AddPolygonBtn->Down());
  EXPECT_FALSE(Picking());
  EXPECT_EQ(set_->Polygons.size(), 2u);
  // Back to the layer's areas: the button down, its tool running.
  w.PolygonMenuClick(*w.LayerAdd);
  EXPECT_TRUE(w.AddPolygonBtn->Down());
  EXPECT_TRUE(Picking());
  EXPECT_EQ(responder->Pending(), 0);
}

// A pick outside every polygon: find gives the signal and changes nothing,
// modify and remove do nothing (no dialog, nothing removed); a pick inside
// finds the topmost polygon and says what it is.
TEST_F(EditFilledAreaTest, APickOutsideEveryPolygon) {
  Colours({0, 1, 2});
  Polygon(1, 20, 20, 40, 40, "12/3");
  Polygon(2, 30, 30, 50, 50, std::string("BUD") + '\x01' + "77");
  TEditFilledArea& w = Open();
  w.SelectSlot(0);
  w.Find->Click();
  Pick(90, 190);
  EXPECT_EQ(w.Signals, 1);
  EXPECT_EQ(w.SelectedSlot(), 0);
  const struct {
    double X, Y;
    int Slot;
    const char* Hint;
  } finds[] = {{25, 25, 1, "Działka: 12/3"}, {35, 35, 2, "Obiekt: BUD   nr: 77"}};
  for (const auto& f : finds) {
    Pick(f.X, f.Y);
    EXPECT_EQ(w.SelectedSlot(), f.Slot);
    EXPECT_EQ(view->Krzyz()->GetHint(), f.Hint);
  }
  EXPECT_EQ(w.Signals, 1);
  w.ModifyPolygonBtn->Click();
  Pick(90, 190);
  w.RemovePolygonBtn->Click();
  Pick(90, 190);
  EXPECT_EQ(set_->Polygons.size(), 2u);
  EXPECT_TRUE(w.Removed.empty());
  EXPECT_FALSE(set_->Modified);
  EXPECT_TRUE(responder->Shown().empty());
}

// What each change draws: adding, restoring and a pattern change queue the
// set's own redraw; removing and a hatch change redraw the whole map; each
// marks the back buffer stale first, so the set is drawn on a buffer known
// to be stale.
TEST_F(EditFilledAreaTest, EachChangeRedrawsAsItMust) {
  Colours({0});
  Polygon(0, 20, 100, 40, 140);
  TEditFilledArea& w = Open();
  TDefRealCanvas& canvas = *view->GetCanvas();
  view->WaitForRedraw(false);
  struct Step {
    const char* name;
    std::function<void()> act;
    int queued;
    int full;
  };
  const std::vector<Step> steps = {
      {"add",
       [&] {
         ConfirmParams();
         w.AddPolygonFromPoints({{60, 20}, {60, 40}, {80, 40}});
       },
       1, 0},
      {"modify to a pattern",
       [&] {
         w.ModifyPolygonBtn->Click();
         ConfirmParams([](TPolygonParamWnd& D) { D.ViewerS->SetRow(10); });
         Pick(30, 120);
       },
       1, 0},
      {"modify to a hatch",
       [&] {
         ConfirmParams([](TPolygonParamWnd& D) { D.ViewerS->SetRow(27); });
         Pick(30, 120);
       },
       0, 1},
      {"remove",
       [&] {
         w.RemovePolygonBtn->Click();
         Pick(30, 120);
       },
       0, 1},
      {"undo", [&] { w.UndoBtnClick(); }, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    view->WaitForRedraw(false);
    canvas.SetStateBit7(false);
    probe_->StaleDraws = 0;
    probe_->FreshDraws = 0;
    const int queued = view->QueuedRedraws();
    const int full = view->FullRedraws();
    s.act();
    EXPECT_EQ(view->QueuedRedraws() - queued, s.queued);
    EXPECT_EQ(view->FullRedraws() - full, s.full);
    view->WaitForRedraw(false);
    PumpPostedMessages();
    EXPECT_EQ(probe_->StaleDraws, 1) << "drawn once, the back buffer marked stale";
    EXPECT_EQ(probe_->FreshDraws, 0);
  }
  EXPECT_EQ(set_->Polygons.size(), 2u);
  EXPECT_EQ(responder->Pending(), 0);
}

// The area's edges show over the map while its parameters are asked for
// and go afterwards; a pick outside every closed area adds nothing.
TEST_F(EditFilledAreaTest, ThePickedAreaShowsWhileItsParametersAreAsked) {
  Colours({0});
  TEditFilledArea& w = Open();
  w.PolygonMenuClick(*w.AllLayerAdd);
  ASSERT_TRUE(Picking());
  const std::size_t items = view->PaintItems.size();
  std::size_t shown = 0;
  ConfirmParams([&](TPolygonParamWnd&) { shown = view->PaintItems.size() - items; });
  Pick(40, 50);
  EXPECT_EQ(shown, 4u) << "one line per edge";
  EXPECT_EQ(view->PaintItems.size(), items);
  Pick(90, 150);
  EXPECT_EQ(set_->Polygons.size(), 1u);
  EXPECT_EQ(responder->Pending(), 0);
}

// Every tool goes with its button: put up, replaced by another, cancelled
// on the view, and at the window's close; a set that goes takes its window.
TEST_F(EditFilledAreaTest, EveryToolIsReleasedWithItsButton) {
  Colours({0});
  TEditFilledArea& w = Open();
  EXPECT_EQ(&ShowEditWindow(*set_, *view), &w) << "one window per set";
  w.Find->Click();
  ASSERT_TRUE(Picking());
  w.Find->Click();
  EXPECT_FALSE(w.Find->Down());
  EXPECT_FALSE(Picking());
  w.Find->Click();
  w.RemovePolygonBtn->Click();
  EXPECT_FALSE(w.Find->Down());
  EXPECT_TRUE(w.RemovePolygonBtn->Down());
  view->ResetKrzyz();  // the pick cancelled on the map
  EXPECT_FALSE(w.RemovePolygonBtn->Down());
  w.ModifyPolygonBtn->Click();
  ASSERT_TRUE(Picking());
  w.Close();
  PumpPostedMessages();
  EXPECT_FALSE(Picking());
  EXPECT_EQ(set_->EditWindow, nullptr);

  TEditFilledArea& again = Open();
  again.AddPolygonBtn->Click();
  ASSERT_TRUE(Picking());
  group_->CloseAreaWindows(*set_, true);  // the set removed and freed
  set_ = nullptr;
  EXPECT_FALSE(Picking());
  PumpPostedMessages();
}

// The view goes (its document closed) while the window is open with a
// tool: the window lets go of both and goes too.
TEST_F(EditFilledAreaTest, TheViewGoingTakesTheWindow) {
  Colours({0});
  const int forms = ApplicationForms().ComponentCount();
  TEditFilledArea& w = Open();
  w.Find->Click();
  ASSERT_TRUE(Picking());
  view.reset();
  EXPECT_EQ(w.Set(), nullptr);
  EXPECT_EQ(w.View(), nullptr);
  PumpPostedMessages();
  EXPECT_EQ(ApplicationForms().ComponentCount(), forms);
}

}  // namespace editfilledarea_test

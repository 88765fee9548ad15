// The raster fit windows offscreen: the sheet frame window with its sheet
// designation, the corner chooser, the point-fit windows with the fitting
// condition of each kind, the orthophoto window's terrain, and the
// precision parameters; what they show, refuse and remember, their keys
// and tab order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/accelerators.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "controls/edits/numedit.h"
#include "foundation/errors.h"
#include "foundation/storage/real48.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/testraster.h"
#include "rasters/common/tiledkind.h"
#include "rasters/fit/terrain.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/pointsfitwnd.h"
#include "rasters/windows/precparamwnd.h"
#include "rasters/windows/rasterfitwnd.h"
#include "ui/viewer.h"
#include "view/core/viewhost.h"
#include "view/sheets/sections.h"

namespace fitwnd_test {
namespace {

using namespace platform;

// The active document's decimals.
class DecimalServices : public TViewServicesI {
public:
  // The expected texts with three places, such as "5500.500", depend on this value.
  std::int32_t CoordinateDecimals() override { return 3; }
};

// Sheet sections that know one sheet.
class OneSheet : public TLocalSections {
public:
  OneSheet() : TLocalSections(std::string()) {}
  bool GetSectionExtent(std::string_view Name, TExtent& Extent) const override {
    // Recorded before the name is checked, so refused designations appear in the list too.
    Asked.emplace_back(Name);
    if (Name != "6.135.21.14") return false;
    // The order is lower X, upper X, lower Y, upper Y, unlike the window's edits, which go corner
    // by corner.
    Extent = TExtent{5500.5, 5800, 4200, 4400.25};
    return true;
  }
  // Mutable because the query that fills it is const.
  mutable std::vector<std::string> Asked;
};

// A raster whose mean error is Mean; it records the kinds asked.
class FitRaster : public TTestRaster {
public:
  // Stands in for the real computation. An empty Kinds afterwards proves that the window did not
  // ask for a fit, and the residual of 0.5 on active points lets a test see it arrive in the
  // table.
  double ApplyFit(const TPointFitList& Points, std::uint8_t Kind) override {
    Kinds.push_back(Kind);
    for (const auto& p : Points) p->Residual = p->Active ? 0.5f : 0.0f;
    return Mean;
  }
  // Shown by the window as "0.250 m"; a test sets it negative to get an error that is not shown.
  double Mean = 0.25;
  std::vector<int> Kinds;
};

// The height starts at 0. Pointed and Active are set apart from each other, since the fitting
// condition treats an unpointed active point differently from an inactive one.
std::unique_ptr<TPointFit> Point(const char* Name, double X, double Y, bool Pointed = true, bool Active = true) {
  auto p = std::make_unique<TPointFit>(Name, X, Y, 0.0);
  p->Pointed = Pointed;
  p->Active = Active;
  return p;
}

class FitWndTest : public ::testing::Test {
protected:
  FitWndTest() {
    // The services are global and point at a member of this fixture, so the destructor has to take
    // them out before that member is gone.
    SetViewServices(&services_);
    // The remembered terrain inputs outlive a window; without this reset one test's choice would
    // be the starting state of the next.
    LastOrthoTerrainInputs() = {};
  }
  ~FitWndTest() override {
    SetViewServices(nullptr);
    LastOrthoTerrainInputs() = {};
  }
  // Count pointed active points.
  void Points(int Count) {
    // Clearing destroys the earlier points, so pointers to them must not be kept across a call.
    points_.clear();
    // The squared term keeps three or more points off a single line: P0, P1, P2 are at (100, 200),
    // (101, 201), (102, 204).
    for (int i = 0; i < Count; ++i) points_.push_back(Point(("P" + std::to_string(i)).c_str(), 100 + i, 200 + i * i));
  }
  // Counts whatever was shown modally, forms as well as message boxes. A form that shows one box
  // therefore adds 2.
  std::size_t Boxes() const { return responder_.Shown().size(); }
  // Needs at least one entry: back() on an empty list is undefined.
  const TShownModal& LastBox() const { return responder_.Shown().back(); }

  DecimalServices services_;
  TPointFitList points_;
  FitRaster raster_;
  // What the responder reports goes through ADD_FAILURE, so the test fails but runs on.
  TScriptedResponder responder_{[](const std::string& f) { ADD_FAILURE() << f; }};
};

// An old raster with its sheet frame given in reversed order.
std::unique_ptr<TModRaster> OldRaster() {
  auto raster = std::make_unique<TModRaster>("arkusz.tvr", 0, nullptr);
  // The pixel buffer must match the size given: 8 rows of RowBytes(16) bytes.
  raster->SetImage(16, 8, std::vector<std::uint8_t>(tvr::RowBytes(16) * 8, 0));
  // A reference into the raster, so the assignments below change the raster itself.
  tvr::TTvrHeader& h = raster->Header();
  h.Title = "  6.135.21.14 arkusz";
  // Both pairs run from the larger value to the smaller, so a window that copied them without
  // sorting would show the corners swapped.
  h.FrameX1 = 5800;
  h.FrameX2 = 5500.5;
  h.FrameY1 = 4400.25;
  h.FrameY2 = 4200;
  return raster;
}

// ---- TRasterFit ----

TEST_F(FitWndTest, TheFrameWindowShowsTheSheetFrameAndTheName) {
  auto raster = OldRaster();
  OneSheet sections;
  auto w = MakeForm<TRasterFit>(nullptr, *raster, &sections);
  EXPECT_EQ(w->Caption(), "Wpasowanie rastra");
  EXPECT_EQ(w->HelpContext(), 6351);
  EXPECT_EQ(w->GroupBox1->Caption(), "Współrzędne (lewy dolny i prawy górny narożnik)");
  std::vector<std::string> texts;
  for (TEdit* e : {w->XX1, w->YY1, w->XX2, w->YY2, w->Section}) texts.push_back(e->Text());
  // Each pair comes out sorted: 5800 and 5500.5 give XX1 = 5500.500 and XX2 = 5800.000.
  EXPECT_EQ(texts, (std::vector<std::string>{"5500.500", "4200.000", "5800.000", "4400.250", "6.135.21.14"}));

  // The tiled raster's frame.
  TRasterReader reader;
  tvn::TTvnHeader h = SmallHeader(1, 40, 20);
  // The trailing blank must not reach the Section edit.
  h.Name = "7.1.2 ";
  h.X1 = 10;
  h.X2 = 30.125;
  // Here just the Y pair is reversed, which shows that the two axes are sorted independently.
  h.Y1 = 50;
  h.Y2 = 20;
  TMonoRaster tiled("a.tvn", 0, h, reader);
  w = MakeForm<TRasterFit>(nullptr, tiled, &sections);
  texts.clear();
  for (TEdit* e : {w->XX1, w->YY1, w->XX2, w->YY2, w->Section}) texts.push_back(e->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"10.000", "20.000", "30.125", "50.000", "7.1.2"}));

  // Keys and tab order.
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "XX1");
  // Nine steps go once round the window and end at the control that had the focus first.
  EXPECT_EQ(TabThrough(*w, 9), (std::vector<std::string>{"YY1", "XX2", "YY2", "Section", "SetCoordinates", "OkBtn",
                                                         "CancelBtn", "HelpBtn", "XX1"}));
}

// "Ustal współrzędne" asks the sections; a designation they refuse leaves
// the edits as they were.
TEST_F(FitWndTest, TheDesignationGivesTheSheetOrIsRefused) {
  TTestRaster raster;
  raster.RasterName = " 9.9 ";
  OneSheet sections;
  auto w = MakeForm<TRasterFit>(nullptr, raster, &sections);
  EXPECT_EQ(w->Section->Text(), "9.9");
  // A value the sections never give, so edits left alone can be told from edits filled again.
  for (TEdit* e : {w->XX1, w->YY1, w->XX2, w->YY2}) e->SetText("1");
  // The answer is queued before the click because the box is modal: the click does not return
  // until it is answered.
  responder_.AnswerMessageBox(IDOK);
  w->SetCoordinates->Click();
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBox().text, "Niewłaściwe godło");
  EXPECT_EQ(LastBox().caption, "");
  EXPECT_EQ(LastBox().flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  for (TEdit* e : {w->XX1, w->YY1, w->XX2, w->YY2}) EXPECT_EQ(e->Text(), "1");

  w->Section->SetText("6.135.21.14");
  w->SetCoordinates->Click();
  // Still the one box from the refusal, so the accepted designation was taken silently.
  EXPECT_EQ(Boxes(), 1u);
  std::vector<std::string> texts;
  for (TEdit* e : {w->XX1, w->YY1, w->XX2, w->YY2}) texts.push_back(e->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"5500.500", "4200.000", "5800.000", "4400.250"}));
  // The blanks round " 9.9 " are gone before the sections are asked.
  EXPECT_EQ(sections.Asked, (std::vector<std::string>{"9.9", "6.135.21.14"}));

  // Real sections with a local system they did not load know no sheet.
  TLocalSections empty{std::string()};
  w = MakeForm<TRasterFit>(nullptr, raster, &empty);
  w->Section->SetText("6.135.21.14");
  responder_.AnswerMessageBox(IDOK);
  // The handler is called directly here, without going through the button.
  w->SetCoordinatesClick();
  EXPECT_EQ(LastBox().text, "Niewłaściwe godło");
}

// OK converts X1, X2, Y1, Y2 in this order: the first bad one is told, its
// text selected and focused, the window stays and the raster keeps its
// frame. A value a 6-byte real cannot hold is refused for an old raster.
TEST_F(FitWndTest, OkRefusesAValueThatIsNoNumberAndKeepsTheWindowOpen) {
  // In the third case both Y values are bad and YY1 is the one told, because it is converted
  // first; it also shows that a comma is no decimal point. 1e50 is a valid double but beyond a
  // 6-byte real, whose largest value is about 1.7e38, while 1e999 overflows even a double.
  const struct {
    const char* X1;
    const char* X2;
    const char* Y1;
    const char* Y2;
    const char* Focused;
  } cases[] = {{"", "2", "3", "4", "XX1"},      {"1", "x", "3", "4", "XX2"},     {"1", "2", "3,5", "", "YY1"},
               {"1", "2", "3", "", "YY2"},      {"1", "2", "3", "1e50", "YY2"},  {"1e999", "2", "3", "4", "XX1"}};
  auto raster = OldRaster();
  // A copy, not a reference, or the comparison below would compare the header with itself.
  const tvr::TTvrHeader before = raster->Header();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Focused);
    std::string focused;
    // Three answers run in order during one ShowModal: press OK with the bad value, close the
    // error box, then look at the focus in the window that is still open and cancel it.
    responder_.AnswerForm(
        [&](TForm& f) {
          auto& d = dynamic_cast<TRasterFit&>(f);
          d.XX1->SetText(c.X1);
          d.XX2->SetText(c.X2);
          d.YY1->SetText(c.Y1);
          d.YY2->SetText(c.Y2);
          d.OkBtn->Click();
        },
        "Wpasowanie rastra");
    responder_.AnswerMessageBox(IDOK);
    responder_.AnswerForm([&](TForm& f) {
      focused = Focused(f);
      dynamic_cast<TRasterFit&>(f).CancelBtn->Click();
    });
    // Taken in each round because the responder's list keeps growing over the cases.
    const std::size_t boxes = Boxes();
    OneSheet sections;
    auto w = MakeForm<TRasterFit>(nullptr, *raster, &sections);
    EXPECT_EQ(w->ShowModal(), mrCancel);
    // The form is at index boxes and the error box at boxes + 1; the second answer to the same
    // open form adds no entry.
    ASSERT_EQ(Boxes(), boxes + 2);
    EXPECT_EQ(responder_.Shown()[boxes + 1].text, "Nieprawidłowa wartość");
    EXPECT_EQ(responder_.Shown()[boxes + 1].caption, "");
    EXPECT_EQ(focused, c.Focused);
    // The cases share one raster, so a frame written by a refused OK would be caught here.
    EXPECT_EQ(raster->Header().FrameX1, before.FrameX1);
    EXPECT_EQ(raster->Header().FrameY2, before.FrameY2);
  }
}

// Accepted values become the frame as typed (their order not checked): an
// old raster keeps them as its file will, a tiled raster as doubles.
TEST_F(FitWndTest, OkWritesTheFrameIntoEitherKindOfRaster) {
  auto old = OldRaster();
  OneSheet sections;
  auto w = MakeForm<TRasterFit>(nullptr, *old, &sections);
  // 900.1 to 100 is a reversed pair; it must be stored as typed, although the window sorts the
  // pair when it shows a frame.
  w->XX1->SetText("900.1");
  w->XX2->SetText("100");
  w->YY1->SetText("-5.5");
  w->YY2->SetText("7");
  // An unknown designation does not stop OK, since the sections are not asked by it.
  w->Section->SetText("nieznane");
  responder_.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, "Wpasowanie rastra");
  EXPECT_EQ(w->ShowModal(), mrOk);
  const tvr::TTvrHeader& h = old->Header();
  // 900.1 has no exact binary form, so the shorter mantissa of a 6-byte real gives a value
  // different from the double. 100, -5.5 and 7 are exact in both and compare directly.
  EXPECT_EQ(h.FrameX1, Real48ToDouble(DoubleToReal48(900.1)));
  EXPECT_NE(h.FrameX1, 900.1);
  EXPECT_EQ(h.FrameX2, 100);
  EXPECT_EQ(h.FrameY1, -5.5);
  EXPECT_EQ(h.FrameY2, 7);
  // The designation typed above was not written back: the name is still the start of the old
  // title, blanks included.
  EXPECT_EQ(old->GetName(), "  6.135.21.14");

  TRasterReader reader;
  TMonoRaster tiled("a.tvn", 0, SmallHeader(1, 40, 20), reader);
  w = MakeForm<TRasterFit>(nullptr, tiled, &sections);
  w->XX1->SetText("900.1");
  w->XX2->SetText("100");
  // The same value is refused for an old raster, where it would not fit the 6-byte real.
  w->YY1->SetText("1e50");
  w->YY2->SetText("7");
  responder_.AnswerForm([](TForm& f) { dynamic_cast<TRasterFit&>(f).OkBtn->Click(); });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(tiled.Header.X1, 900.1);
  EXPECT_EQ(tiled.Header.X2, 100);
  EXPECT_EQ(tiled.Header.Y1, 1e50);
  EXPECT_EQ(tiled.Header.Y2, 7);

  // Escape cancels whatever was typed.
  w = MakeForm<TRasterFit>(nullptr, tiled, &sections);
  // An empty X1 would be refused by OK; Escape closes the window without converting it, so no box
  // is expected.
  w->XX1->SetText("");
  responder_.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_ESCAPE); });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(tiled.Header.X1, 900.1);
}

// ---- TRasterFitCorners ----

TEST_F(FitWndTest, TheCornerChooser) {
  auto w = MakeForm<TRasterFitCorners>(nullptr, false);
  EXPECT_EQ(w->Caption(), "Wpasowanie rastra");
  EXPECT_EQ(w->Corners->Caption(), "Wskaż narożnik");
  EXPECT_EQ(w->Corners->Columns(), 2);
  ASSERT_EQ(w->Corners->Items().Count(), 4);
  // Corner() counts from 1 while the radio group counts from 0: item 0 is corner 1, item 2 is
  // corner 3.
  EXPECT_EQ(w->Corner(), 1);
  w->Corners->SetItemIndex(2);
  EXPECT_EQ(w->Corner(), 3);
  EXPECT_FALSE(w->Fit->Enabled());
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});

  // Enter and Escape are tried with fitting not allowed, so confirming a corner does not depend on
  // the Fit button.
  const struct {
    bool Allowed;
    std::function<void(TRasterFitCorners&)> Press;
    int Result;
  } cases[] = {
      {false, [](TRasterFitCorners& d) { d.ActiveControl()->SendKey(VK_RETURN); }, mrOk},
      {false, [](TRasterFitCorners& d) { d.ActiveControl()->SendKey(VK_ESCAPE); }, mrCancel},
      {true, [](TRasterFitCorners& d) { d.Fit->Click(); }, TRasterFitCorners::kMrFit},
      {true, [](TRasterFitCorners& d) { d.CancelBtn->Click(); }, mrCancel},
  };
  for (const auto& c : cases) {
    responder_.AnswerForm([&](TForm& f) { c.Press(dynamic_cast<TRasterFitCorners&>(f)); }, "Wpasowanie rastra");
    auto d = MakeForm<TRasterFitCorners>(nullptr, c.Allowed);
    EXPECT_EQ(d->Fit->Enabled(), c.Allowed);
    EXPECT_EQ(d->ShowModal(), c.Result);
  }
  // The number itself is fixed here, so renumbering the constant breaks the test even if the
  // window still returns it.
  EXPECT_EQ(TRasterFitCorners::kMrFit, 6);
}

// ---- TPointsFitWnd ----

TEST_F(FitWndTest, CaptionsAndHelpByKind) {
  // Kind 2 is missing because the orthophoto fit has a window class of its own, checked after the
  // loop.
  const struct {
    std::uint8_t Kind;
    const char* Caption;
    int Help;
  } kinds[] = {{0, "Wpasowanie proste (wiele punktów)", 6352},
               {1, "Wpasowanie afiniczne", 63521},
               {3, "Wpasowanie ortofotograficzne uproszczone", 63532},
               {4, "Przesunięcie rastra", 63531}};
  for (const auto& k : kinds) {
    auto w = MakeForm<TPointsFitWnd>(nullptr, points_, k.Kind, raster_);
    EXPECT_EQ(w->Caption(), k.Caption);
    EXPECT_EQ(w->HelpContext(), k.Help);
    EXPECT_EQ(w->Fit->Hint(), "Wpasuj");
    // These kinds use no terrain, so there is no description for a caller to take.
    EXPECT_EQ(w->LandDescription(), nullptr);
  }
  auto o = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
  EXPECT_EQ(o->Caption(), "Wpasowanie ortofotograficzne");
  EXPECT_EQ(o->HelpContext(), 63533);
}

// Fitting is enabled only when every active point is pointed and the
// active ones reach the kind's minimum; the raster computes the error with
// the window's kind.
TEST_F(FitWndTest, FittingNeedsEveryActivePointPickedAndEnoughOfThem) {
  // The cases bracket the minimum: kind 0 needs 3 points (2 fail, 3 pass), kind 3 needs 4 and kind
  // 2 needs 6. One active point not pointed blocks the fit even with 7 others. Inactive points
  // neither block nor count: with kind 2, 5 pointed and 3 inactive points stay below 6.
  const struct {
    std::uint8_t Kind;
    int Pointed;
    int Unpointed;     // active, not pointed
    int Inactive;      // not pointed either
    bool Enabled;
  } cases[] = {{0, 2, 0, 0, false}, {0, 3, 0, 0, true},  {1, 3, 0, 0, true},  {4, 3, 0, 0, true},
               {3, 3, 0, 0, false}, {3, 4, 0, 0, true},  {1, 5, 1, 0, false}, {1, 3, 0, 4, true},
               {2, 5, 0, 0, false}, {2, 6, 0, 0, true},  {2, 5, 0, 3, false}, {2, 7, 1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.Pointed << "/" << c.Unpointed << "/" << c.Inactive);
    Points(c.Pointed);
    for (int i = 0; i < c.Unpointed; ++i) points_.push_back(Point("N", 1, 2, false));
    for (int i = 0; i < c.Inactive; ++i) points_.push_back(Point("I", 3, 4, false, false));
    // The fake raster is shared by the cases, so the record of the previous one has to go first.
    raster_.Kinds.clear();
    std::unique_ptr<TPointsFitWnd> w;
    if (c.Kind == kPointsFitOrtho)
      w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
    else
      w = MakeForm<TPointsFitWnd>(nullptr, points_, c.Kind, raster_);
    EXPECT_EQ(w->Fit->Enabled(), c.Enabled);
    EXPECT_TRUE(w->BitBtn1->Enabled());
    // The raster is asked exactly once when the condition holds and not at all otherwise; asking
    // it with too few points would fail here.
    EXPECT_EQ(raster_.Kinds, c.Enabled ? std::vector<int>{c.Kind} : std::vector<int>{});
    EXPECT_EQ(w->ErrorPanel->Caption(), c.Enabled ? "Średni błąd: 0.250 m" : "");
  }
  // A negative error is not shown, the fit stays allowed.
  Points(3);
  // The condition for fitting looks at the points alone, so this value can affect the caption but
  // not the button.
  raster_.Mean = -1;
  auto w = MakeForm<TPointsFitWnd>(nullptr, points_, kPointsFitSimilarity, raster_);
  EXPECT_TRUE(w->Fit->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), "");
}

// "Wskaż punkty" is OK, "Wpasuj" Yes, the pointing button No.
TEST_F(FitWndTest, ThePointWindowsResults) {
  Points(3);
  // 6 and 7 are the platform's values for Yes and No. Callers tell the three ways out apart by
  // these results.
  const struct {
    std::function<void(TPointsFitWnd&)> Press;
    int Result;
  } cases[] = {
      {[](TPointsFitWnd& d) { d.Fit->Click(); }, 6},
      {[](TPointsFitWnd& d) { d.AddPoints->Click(); }, 7},
      {[](TPointsFitWnd& d) { d.ActiveControl()->SendKey(VK_RETURN); }, mrOk},
      {[](TPointsFitWnd& d) { d.ActiveControl()->SendKey(VK_ESCAPE); }, mrCancel},
  };
  for (const auto& c : cases) {
    responder_.AnswerForm([&](TForm& f) { c.Press(dynamic_cast<TPointsFitWnd&>(f)); }, "Wpasowanie afiniczne");
    // A new window for each case, so a modal result left by the previous one cannot carry over.
    auto w = MakeForm<TPointsFitWnd>(nullptr, points_, kPointsFitAffine, raster_);
    EXPECT_EQ(w->ShowModal(), c.Result);
  }
  auto w = MakeForm<TPointsFitWnd>(nullptr, points_, kPointsFitAffine, raster_);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "Viewer");
  std::vector<std::string> tabs;
  responder_.AnswerForm([&](TForm& f) {
    // Four steps return to Viewer, so neither Fit nor AddPoints is a tab stop; they are reached by
    // other means than Tab.
    tabs = TabThrough(f, 4);
    f.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(tabs, (std::vector<std::string>{"BitBtn1", "BitBtn2", "BitBtn4", "Viewer"}));
}

// ---- TPointsOrtoFitWnd ----

TEST_F(FitWndTest, TheOrthophotoTableHasHeights) {
  Points(2);
  // The second point differs from the first in height and in being inactive, so its row shows both
  // columns at work.
  points_[1]->Z = 12.5;
  points_[1]->Active = false;
  auto w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
  EXPECT_EQ(w->Viewer->Rows(0),
            (std::vector<std::string>{"Opis", "Wsp. X", "Wsp. Y", "Wsp. Z", "Wybr.", "Wskaz.", "Delta L"}));
  // Row 0 holds the headings, so row 2 is the second point, P1. With fewer than six active points
  // no fit was computed and the residual is still 0.
  EXPECT_EQ(w->Viewer->Rows(2), (std::vector<std::string>{"P1", "101.000", "201.000", "12.500", "Nie", "Tak", "0"}));
  EXPECT_EQ(w->TerrainBox->Caption(), "Opis terenu");
  EXPECT_TRUE(w->PermanentZ->Checked());
  EXPECT_EQ(w->Z->Text(), "0.00");
  EXPECT_TRUE(w->Z->Enabled());
  EXPECT_FALSE(w->DescrFile->Enabled());
  EXPECT_FALSE(w->DescrFileButton->Enabled());
  // No triangles: the contour lines are not offered.
  EXPECT_FALSE(w->ContourLineZ->Enabled());

  // Six active pointed points: the residuals come back with the decimals.
  Points(6);
  auto six = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
  EXPECT_TRUE(six->Fit->Enabled());
  // Cells takes the column first: column 6 is "Delta L", row 1 the first point. The 0.5 comes from
  // the fake raster's ApplyFit.
  EXPECT_EQ(six->Viewer->Cells(6, 1), "0.500");

  // Keys and tab order on the shown window: the radio buttons read as one
  // stop, disabled controls are passed over.
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  std::vector<std::string> constant, file;
  responder_.AnswerForm([&](TForm& f) {
    auto& d = dynamic_cast<TPointsOrtoFitWnd&>(f);
    // Both walks start from the table, which makes the two lists comparable.
    d.SetActiveControl(d.Viewer);
    constant = TabThrough(d, 7);
    // Switching to the file disables the height edit and enables the file edit and its button, so
    // the stops change with the choice. The checked radio button is the group's stop, hence
    // PermanentZ in the first list and VariableZ in the second.
    d.VariableZ->SetChecked(true);
    d.SetActiveControl(d.Viewer);
    file = TabThrough(d, 6);
    d.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(constant, (std::vector<std::string>{"PermanentZ", "Z", "SetZBtn", "BitBtn1", "BitBtn2", "BitBtn4", "Viewer"}));
  EXPECT_EQ(file, (std::vector<std::string>{"SetZBtn", "VariableZ", "DescrFile", "DescrFileButton", "BitBtn1", "BitBtn2"}));
  // The window object outlives its closing, so the state left by the last choice can still be
  // read.
  EXPECT_FALSE(w->Z->Enabled());
  EXPECT_TRUE(w->DescrFile->Enabled());
}

// The choice, the height and the file name of a window closed by anything
// but Cancel come back in the next window of the run; a remembered choice
// of contour lines falls back to the constant height without triangles.
TEST_F(FitWndTest, TheTerrainChoiceIsRememberedForTheRun) {
  Points(1);
  // Runs one whole window: fills both inputs, picks the choice, then closes it with How. Choice 0
  // is the constant height, 1 the file, 2 the contour lines. Choice 2 needs Sources with
  // triangles, or the window does not offer it.
  const auto close = [&](int Choice, const char* Z, const char* File, std::function<void(TPointsOrtoFitWnd&)> How,
                         const TOrthoFitSources& Sources) {
    responder_.AnswerForm(
        [&](TForm& f) {
          auto& d = dynamic_cast<TPointsOrtoFitWnd&>(f);
          d.Z->SetText(Z);
          d.DescrFile->SetText(File);
          (Choice == 0 ? d.PermanentZ : Choice == 1 ? d.VariableZ : d.ContourLineZ)->SetChecked(true);
          How(d);
        },
        "Wpasowanie ortofotograficzne");
    // The window is a temporary and is destroyed with this statement, so what a later window shows
    // can come only from the remembered inputs.
    MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, Sources)->ShowModal();
  };
  close(1, "12.50", "teren.ofd", [](TPointsOrtoFitWnd& d) { d.BitBtn1->Click(); }, {});
  EXPECT_EQ(LastOrthoTerrainInputs().Choice, 1);
  // Kept as a number and formatted again by the next window, which shows "12.50".
  EXPECT_EQ(LastOrthoTerrainInputs().Z, 12.5);
  EXPECT_EQ(LastOrthoTerrainInputs().FileName, "teren.ofd");
  auto w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
  EXPECT_TRUE(w->VariableZ->Checked());
  EXPECT_EQ(w->Z->Text(), "12.50");
  EXPECT_EQ(w->DescrFile->Text(), "teren.ofd");
  EXPECT_TRUE(w->DescrFile->Enabled());

  // Cancel (the button, Escape) remembers nothing.
  close(0, "3", "inny.ofd", [](TPointsOrtoFitWnd& d) { d.BitBtn2->Click(); }, {});
  close(0, "3", "inny.ofd", [](TPointsOrtoFitWnd& d) { d.ActiveControl()->SendKey(VK_ESCAPE); }, {});
  EXPECT_EQ(LastOrthoTerrainInputs().Choice, 1);
  EXPECT_EQ(LastOrthoTerrainInputs().FileName, "teren.ofd");

  // The pointing button's result does.
  close(2, "4", "", [](TPointsOrtoFitWnd& d) { d.AddPoints->Click(); }, TOrthoFitSources{1});
  EXPECT_EQ(LastOrthoTerrainInputs().Choice, 2);
  EXPECT_EQ(LastOrthoTerrainInputs().Z, 4);
  // With triangles still there, the remembered choice 2 is restored as it was.
  w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{1});
  EXPECT_TRUE(w->ContourLineZ->Checked());
  EXPECT_FALSE(w->Z->Enabled());
  // The same remembered choice without triangles: the window must not open with a disabled option
  // checked.
  w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{0});
  EXPECT_FALSE(w->ContourLineZ->Enabled());
  EXPECT_TRUE(w->PermanentZ->Checked());
  EXPECT_TRUE(w->Z->Enabled());
}

// The terrain file's errors come from the button the user pressed; the
// window tells them and stays open.
TEST_F(FitWndTest, TerrainFileErrorsKeepTheWindowOpen) {
  ScratchFolder folder;
  // The three files differ just in the first line: no type at all, a type that is not a number,
  // and a number that is not a known type. The rectangle after "**" is the same in each.
  const std::string noType = folder.Put("bez_typu.ofd", "x=1\r\n**\r\n0 0 10 10 5\r\n");
  const std::string badType = folder.Put("zly_typ.ofd", "Typ=x\r\n**\r\n0 0 10 10 5\r\n");
  const std::string fiveType = folder.Put("typ5.ofd", "Typ=5\r\n**\r\n0 0 10 10 5\r\n");
  // Six active, pointed points meet the orthophoto minimum, so the errors below come from the
  // terrain file and not from the points.
  Points(6);
  const struct {
    std::string File;
    const char* Error;
  } cases[] = {{"", "Nie podano nazwy pliku z opisem terenu"},
               {noType, "Nie określono typu pliku z opisem terenu"},
               {badType, "Podano błędny typ pliku z opisem terenu"},
               {fiveType, "Podano błędny typ pliku z opisem terenu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    auto w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
    w->VariableZ->SetChecked(true);
    w->DescrFile->SetText(c.File);
    // The handlers are called directly so that the exception reaches the test; through a real
    // click the window would turn it into a message box, as the second half shows.
    for (const auto& press : {std::function<void()>([&] { w->FitClick(); }), std::function<void()>([&] {
                                w->SetZBtnClick();
                              })}) {
      try {
        press();
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), c.Error);
      }
      // No result and no description: a failed press must neither close the window nor leave a
      // half-made description to take.
      EXPECT_EQ(w->ModalResult(), mrNone);
      EXPECT_EQ(w->LandDescription(), nullptr);
    }
  }

  // Pressed by the user, the window shows the error and stays.
  responder_.AnswerForm(
      [](TForm& f) {
        auto& d = dynamic_cast<TPointsOrtoFitWnd&>(f);
        d.VariableZ->SetChecked(true);
        d.SetZBtn->ClickAt(3, 3);
      },
      "Wpasowanie ortofotograficzne");
  responder_.AnswerMessageBox(IDOK);
  // The second answer to the same window proves that it was still open after the error box.
  responder_.AnswerForm([](TForm& f) { dynamic_cast<TPointsOrtoFitWnd&>(f).BitBtn2->Click(); });
  const std::size_t boxes = Boxes();
  EXPECT_EQ(MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{})->ShowModal(), mrCancel);
  std::vector<std::string> told;
  // The list holds the form as well as the box, so it is filtered by kind before the texts are
  // compared.
  for (std::size_t i = boxes; i < Boxes(); ++i)
    if (responder_.Shown()[i].kind == TModalKind::MessageBox) told.push_back(responder_.Shown()[i].text);
  EXPECT_EQ(told, std::vector<std::string>{"Nie podano nazwy pliku z opisem terenu"});
}

// "Ustal wys. punktów wpas." gives every point, active or not, the height
// of the description at its place; Fit makes the description the caller
// takes; a changed input drops it.
TEST_F(FitWndTest, HeightsOfThePointsFromTheTerrain) {
  ScratchFolder folder;
  // Each line after "**" is a rectangle and its height: X and Y of one corner, of the other, then
  // Z. X from 0 to 50 lies at 105, X from 50 to 100 at 7.25.
  const std::string file = folder.Put("teren.ofd", "Typ=3\r\n**\r\n0 0 50 50 105\r\n50 0 100 50 7.25\r\n");
  Points(0);
  // A falls in the first rectangle and B in the second. C is in neither, and B and C are not
  // pointed, which must not keep them from getting a height.
  points_.push_back(Point("A", 10, 20));
  points_.push_back(Point("B", 60, 20, false, false));
  points_.push_back(Point("C", 500, 500, false));
  auto w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_, TOrthoFitSources{});
  w->VariableZ->SetChecked(true);
  w->DescrFile->SetText(file);
  w->SetZBtn->Click();
  EXPECT_EQ(points_[0]->Z, 105);
  EXPECT_EQ(points_[1]->Z, 7.25);
  // Outside every rectangle: the mean height.
  EXPECT_EQ(points_[2]->Z, (105 + 7.25) / 2);
  // Row 2 is B: the table is refreshed from the points, not just the points changed.
  EXPECT_EQ(w->Viewer->Cells(3, 2), "7.250");
  // Borrowed from the window, which still owns it. The pointer is good until an input changes, so
  // it is compared below and not used after that.
  TOrtoLandDescr* made = w->LandDescription();
  ASSERT_NE(made, nullptr);
  // Fit keeps the description made.
  w->FitClick();
  EXPECT_EQ(w->ModalResult(), TPointsFitWnd::kMrFit);
  EXPECT_EQ(w->LandDescription(), made);

  // A constant height; a changed height drops the description.
  w->PermanentZ->SetChecked(true);
  // A description made from the file no longer matches the choice, so it must not be handed to a
  // caller.
  EXPECT_EQ(w->LandDescription(), nullptr);
  w->Z->SetText("3.5");
  w->SetZBtnClick();
  for (const auto& p : points_) EXPECT_EQ(p->Z, 3.5);
  ASSERT_NE(w->LandDescription(), nullptr);
  // The text edit alone is enough to drop the description; no button has to be pressed.
  w->Z->SetText("4");
  EXPECT_EQ(w->LandDescription(), nullptr);
  // With no description left, Fit makes one from the present inputs, the height 4.
  w->FitClick();
  // Ownership passes to the caller, so the window has none afterwards and the description may
  // outlive it.
  std::unique_ptr<TOrtoLandDescr> taken = w->TakeLandDescription();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetZ(1, 1), 4);
  EXPECT_EQ(w->LandDescription(), nullptr);

  // The contour lines of the triangulation library.
  SetTriangulationFolderForTests(TEST_TRIANGLES_DIR "/full");
  // The sources are left out here, so what the window offers depends on the triangulation folder
  // set above.
  w = MakeForm<TPointsOrtoFitWnd>(nullptr, points_, raster_);
  ASSERT_TRUE(w->ContourLineZ->Enabled());
  w->ContourLineZ->SetChecked(true);
  w->SetZBtnClick();
  // The triangles describe the plane 10 + 0.2 X + 0.1 Y; at A, (10, 20), that is 10 + 2 + 2 = 14.
  EXPECT_DOUBLE_EQ(points_[0]->Z, 10 + 0.2 * 10 + 0.1 * 20);
  // The folder setting is global; this moves it to a folder without triangles.
  SetTriangulationFolderForTests(folder.Path());
}

// ---- TPrecParamWnd ----

TEST_F(FitWndTest, ThePrecisionParameters) {
  // 2 is too few in either direction, while 3 is accepted further down. In the last case 9.5 is no
  // whole number, and it is told before the 2 in H that is too few.
  const struct {
    const char* V;
    const char* H;
    const char* Error;
    const char* Focused;
  } refused[] = {{"2", "6", "Za mało punktów", "V"},
                 {"9", "2", "Za mało punktów", "H"},
                 {"x", "6", "Niepoprawna postać parametrów", "V"},
                 {"9", "", "Niepoprawna postać parametrów", "H"},
                 {"9.5", "2", "Niepoprawna postać parametrów", "V"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << c.V << "/" << c.H);
    std::string focused;
    // As in the frame window: OK with bad values, the error box, then a look at the focus in the
    // window still open, which Escape closes.
    responder_.AnswerForm(
        [&](TForm& f) {
          auto& d = dynamic_cast<TPrecParamWnd&>(f);
          d.V->SetText(c.V);
          d.H->SetText(c.H);
          d.OkBtn->Click();
        },
        "Parametry wpasowania precyzyjnego");
    responder_.AnswerMessageBox(IDOK);
    responder_.AnswerForm([&](TForm& f) {
      focused = Focused(f);
      f.ActiveControl()->SendKey(VK_ESCAPE);
    });
    const std::size_t boxes = Boxes();
    auto w = MakeForm<TPrecParamWnd>();
    EXPECT_EQ(w->ShowModal(), mrCancel);
    // The form and its one error box; a second complaint about the other edit would make it three.
    ASSERT_EQ(Boxes(), boxes + 2);
    EXPECT_EQ(responder_.Shown()[boxes + 1].text, c.Error);
    EXPECT_EQ(responder_.Shown()[boxes + 1].flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(focused, c.Focused);
    // The results are not touched by a refused OK, so a caller finds 0 after Cancel.
    EXPECT_EQ(w->PointsV, 0);
  }

  auto w = MakeForm<TPrecParamWnd>();
  EXPECT_EQ(w->HelpContext(), 6353);
  // Three rows or columns are the least accepted; the pair 9 and 3 also differs, so swapped
  // results would show.
  w->V->SetText("9");
  w->H->SetText("3");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "V");
  EXPECT_EQ(TabThrough(*w, 5), (std::vector<std::string>{"H", "OkBtn", "CancelBtn", "HelpBtn", "V"}));
  // Enter in the edit that has the focus must work as OK; no message box is scripted here.
  responder_.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(w->PointsV, 9);
  EXPECT_EQ(w->PointsH, 3);
}

}  // namespace
}  // namespace fitwnd_test

// The point and parcel information windows over records written by hand:
// the texts of every field (justification and leader, feature with class
// and name, history with the deletion row, survey document), the areas with
// and without the zone correction, the running area sum carried from one
// short parcel window to the next and cleared again, the ring's points of
// the full parcel window, an unreadable ring, the outline drawn and painted
// over on closing, and the short window giving way to the full one.
#include "parcels/windows/infownd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/form_focus.h"
#include "drawing/dim_fixture.h"
#include "drawing/realcanvas.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/paint/gdiimage.h"
#include "common/scratch_folder.h"
#include "foundation/storage/recordfile.h"
#include "foundation/text/datetime.h"
#include "parcels/editor/editview.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/config.h"

namespace infownd_test {

using namespace platform;

// The map view of the outline: counts the drawings asked for.
class TInfoEditView final : public TEditViewI {
 public:
  void SetDefaultTool() override {}
  void ClearRightClickHook() override {}
  // The count goes up before the canvas is handed out, and also when there is none, so a test can
  // prove that an outline was asked for without setting up a bitmap.
  TRealCanvas* BeginDraw() override {
    ++Draws;
    return Canvas;
  }
  void EndDraw() override {
    // BeginDraw may have returned null, so the same case has to pass here without touching the
    // canvas.
    if (Canvas != nullptr) Canvas->FlushLines();
  }
  void RedrawAll() override {}
  std::uint32_t BackgroundColour() const override { return 0xFFFFFF; }
  void SetBusy(bool) override {}

  int Draws = 0;
  TRealCanvas* Canvas = nullptr;  // null: nothing to draw on
};

TPackedDateTime At(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  TPackedDateTime d = 0;
  PackDateTime(d, TDateTimeRec{static_cast<std::uint16_t>(Year), static_cast<std::uint16_t>(Month),
                               static_cast<std::uint16_t>(Day), static_cast<std::uint16_t>(Hour),
                               static_cast<std::uint16_t>(Minute), static_cast<std::uint16_t>(Second)});
  return d;
}

// A base in a main group:
//   "A" 10 x 12.05 = 120.5, its ring of five entries (four points);
//   "B" 10 x 7.95 = 79.5;
//   "Z" a ring there and back (area 0);
//   "K" 100 x 100 where zone 1 corrects by -200 ppm (10004 corrected).
// A survey-document base beside it with the document "2#P_12/3".
class InfoWindowTest : public ::testing::Test {
 protected:
  // The running area sum and DBMultiUser live outside the fixture, so both are put in a known
  // state or saved here and restored in TearDown. Otherwise a sum left by one test would make the
  // next test's parcel window open already ticked.
  void SetUp() override {
    EnsureApplication();
    LotAreaSum() = TLotAreaSum{};
    multiUser_ = DBMultiUser;
    auto base = MakeSmallBase(dir_.Path(), 7);
    ASSERT_EQ(base->Error, 0);
    const struct {
      const char* Number;
      double X, Y;
    } points[] = {{"1", 0, 0},         {"2", 10, 0},         {"3", 10, 12.05},     {"4", 0, 12.05},
                  {"5", 20, 0},        {"6", 30, 0},         {"7", 30, 7.95},      {"8", 20, 7.95},
                  {"9", 50, 50},       {"10", 60, 50},       {"11", 5467000, 4637000}, {"12", 5467100, 4637000},
                  {"13", 5467100, 4637100}, {"14", 5467000, 4637100}};
    // Fifteen places for fourteen points: index 0 stays unused, so that r[n] holds the record
    // number of the point named n and the rings below can be written with the point names.
    std::vector<std::int32_t> r(15);
    int i = 1;
    for (const auto& p : points) r[static_cast<std::size_t>(i++)] = PutSmallPoint(*base, p.Number, p.X, p.Y);
    // Turns point names into the record numbers that PutSmallPoint returned, because a ring refers
    // to points by record and not by name.
    auto ring = [&](std::initializer_list<int> Ids) {
      std::vector<std::uint32_t> v;
      for (int id : Ids) v.push_back(static_cast<std::uint32_t>(r[static_cast<std::size_t>(id)]));
      return v;
    };
    // A ring is closed by repeating its first point, so four corners make five entries. The
    // corners span 10 in X and 12.05 in Y, which gives the 120.50 the tests expect.
    PutSmallLot(*base, "A", ring({1, 2, 3, 4, 1}));
    PutSmallLot(*base, "B", ring({5, 6, 7, 8, 5}));
    PutSmallLot(*base, "Z", ring({9, 10, 9}));
    // Two hundred ppm on length is about four hundred ppm on area, so 10000 gains 4 and becomes
    // 10004 once zone 1 is chosen.
    PutSmallLot(*base, "K", ring({11, 12, 13, 14, 11}));
    view_.Zone = 0;
    // The group takes over the base here; from now on tests reach it through group_->Base(). The
    // group is also given view_ and config_, which must outlive it.
    group_ = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", view_, config_, "Główna baza", "");
    // Areas stay uncorrected until a test picks a zone itself, so the expected texts show one
    // number without a second one in brackets.
    group_->LotsService().Zone = kNoScaleZone;
  }
  // The group and the document service go before the globals are restored, while the scratch
  // folder they were opened over still exists.
  void TearDown() override {
    group_.reset();
    operats_.reset();
    LotAreaSum() = TLotAreaSum{};
    DBMultiUser = multiUser_;
  }

  // Returns a copy of the stored record, which tests may alter freely without changing the base.
  // The checks are EXPECT and not ASSERT because a fatal assertion cannot be used in a function
  // that returns a value.
  TLotRecord Lot(const std::string& Number) {
    TLotRecord lot;
    const std::int32_t recNo = group_->LotsService().FindLot(Number);
    EXPECT_GT(recNo, 0) << Number;
    EXPECT_TRUE(group_->LotsService().ReadLot(recNo, lot)) << Number;
    return lot;
  }
  TPointRecord Point(const std::string& Number) {
    TPointGClass found;
    EXPECT_TRUE(group_->PointsService().FindPointEx(Number, found, true)) << Number;
    return found.Rec;
  }
  // The survey-document service with one document; its number.
  std::int32_t OpenOperats() {
    TOperatHooks hooks;
    // Stands in for the document window: each request is noted in infos_ as the document number
    // and its text, so a test can compare what a button asked for.
    hooks.InfoWindow = [this](TOperatService&, std::int32_t Number, const TOperatRec& Record) {
      infos_.push_back(std::to_string(Number) + " " + Record.Base);
    };
    hooks.ActiveCaption = [](const std::string&) {};
    operats_ = std::make_unique<TOperatService>(std::move(hooks));
    operats_->Open(dir_.Path() + "/operaty");
    EXPECT_TRUE(operats_->Opened);
    // The reference is added on first use, and its text is later shown as "P 12/3", without the
    // "2#" and with a space for the underscore. Callers check that the number is above zero before
    // they put it in a record.
    return operats_->FindOrAddOperatByRef("2#P_12/3");
  }
  // Takes whatever service exists at the moment of the call. A test that wants the document row
  // must call OpenOperats first; otherwise the pointer is null and the row is hidden.
  TInfoWindowContext Context(int Decimals = 2) {
    TInfoWindowContext c;
    c.Operats = operats_.get();
    c.Decimals = Decimals;
    return c;
  }
  // Builds the window without running it modally. Creating it is enough to draw the outline and,
  // when a sum is already running, to add this parcel to it.
  std::unique_ptr<TLotShortInfo> ShortLot(const std::string& Number) {
    return MakeForm<TLotShortInfo>(Lot(Number), *group_, Context(), &edit_);
  }

  ScratchFolder dir_;
  TConfig config_;
  // The group's view (no projection zone): counts the redraws queued.
  TFakeLotsView view_;
  TInfoEditView edit_;
  std::unique_ptr<TLotsDB> group_;
  std::unique_ptr<TOperatService> operats_;
  std::vector<std::string> infos_;
  bool multiUser_ = false;
};

TEST(InfoTexts, JustificationLeaderFeatureAndNumbers) {
  // The sign carries the leader and the magnitude the position: -3 is "prawy, dół" with a leader,
  // 1 is "lewy, dół" without one. Zero counts as having a leader but has no position. Magnitudes
  // above 9 give an empty text, and so does -128, whose positive counterpart does not fit in the
  // signed byte.
  const struct {
    std::int8_t Byte;
    const char* Leader;
    const char* Text;
  } justifications[] = {{-3, "Obecny", "prawy, dół"},  {0, "Obecny", ""},           {1, "Brak", "lewy, dół"},
                        {5, "Brak", "środkowy, środek"}, {-9, "Obecny", "prawa, góra"}, {7, "Brak", "lewa, góra"},
                        {10, "Brak", ""},               {-128, "Obecny", ""}};
  for (const auto& c : justifications) {
    SCOPED_TRACE(static_cast<int>(c.Byte));
    EXPECT_EQ(LeaderText(c.Byte), c.Leader);
    EXPECT_EQ(JustificationText(c.Byte), c.Text);
  }

  TFeatureNames names;
  names[12] = "Słup";
  names[30] = "Hydrant";
  TControlClasses classes{};
  classes[12].Class = 2;
  classes[40].Class = 4;
  classes[41].Class = 7;
  // The class text comes before the name, and a part that is lacking leaves no comma behind. When
  // neither part has a text the brackets go too, as with 41, whose class 7 has no wording.
  const struct {
    std::uint8_t Code;
    bool WithNames, WithClasses;
    const char* Text;
  } features[] = {
      {12, true, true, "12  (Osnowa klasy II, Słup)"},
      {12, true, false, "12  (Słup)"},
      {12, false, true, "12  (Osnowa klasy II)"},
      {30, true, true, "30  (Hydrant)"},
      {40, true, true, "40  (Osnowa pomiarowa)"},
      {41, true, true, "41"},  // a class without a text
      {5, true, true, "5"},
      {200, true, true, "200"},
  };
  for (const auto& c : features) {
    SCOPED_TRACE(c.Text);
    // A null table means that names or classes are not available at all, which must give the same
    // text as a table without an entry for the code.
    EXPECT_EQ(FeatureText(c.Code, c.WithNames ? &names : nullptr, c.WithClasses ? &classes : nullptr), c.Text);
  }

  EXPECT_EQ(InfoRealText(120.5, 2), "120.50");
  // A value that rounds to zero must lose its minus sign, so the result is not "-0.00".
  EXPECT_EQ(InfoRealText(-0.001, 2), "0.00");
  // The number of decimals is held within limits: asking for nine gives six, and asking for -1
  // below gives none, so 7.6 is rounded to 8.
  EXPECT_EQ(InfoRealText(1.23456789, 9), "1.234568");
  EXPECT_EQ(InfoRealText(7.6, -1), "8");
  EXPECT_EQ(AreaText(true, 10000, 10000, 2), "10000.00");
  // The corrected area is added in brackets only when it differs from the plane one, and both use
  // the same number of decimals.
  EXPECT_EQ(AreaText(true, 10000, 10004, 1), "10000.0 (10004.0)");
  // The first argument tells whether the area could be worked out. When it is false the numbers
  // are ignored and a single space is shown, which keeps an unknown area apart from a real zero.
  EXPECT_EQ(AreaText(false, 5, 5, 2), " ");
  EXPECT_EQ(InfoDateTimeText(At(2003, 5, 7, 8, 5, 30)), "2003.05.07  08.05.30");
}

// One table over point records written by hand: what the full window shows.
TEST_F(InfoWindowTest, PointWindowsShowTheFieldsOfTheRecord) {
  const std::int32_t document = OpenOperats();
  ASSERT_GT(document, 0);
  group_->Base().FeatureNames[12] = "Słup";
  // The table is value-initialised, so codes other than 12 start with class 0 and only the entry
  // set below can add a class text.
  group_->Base().ControlClasses = std::make_unique<TControlClasses>();
  (*group_->Base().ControlClasses)[12].Class = 1;

  // Only this copy is changed. The windows take their fields from the record passed in, while the
  // service is still used to find the parcels of the point.
  TPointRecord linked = Point("1");  // belongs to parcel A
  linked.NumberX = 1.5;
  linked.NumberY = -2.25;
  linked.Justification = -3;
  linked.Stabilised = 1;
  linked.Feature = 12;
  linked.Document = static_cast<std::uint32_t>(document);
  linked.Created = At(2001, 2, 3, 4, 5, 6);
  linked.Modified = At(2010, 11, 12, 13, 14, 16);
  // Starts from the filled record, so the differences in the second window come only from the
  // fields set below.
  TPointRecord deleted = linked;
  deleted.Justification = 0;
  deleted.Stabilised = 0;
  deleted.Feature = 77;
  deleted.Archived = At(2020, 1, 2, 3, 4, 6);
  deleted.Document = 999;  // no such document
  // The parcel list is expected to be empty for this record, although the ring of A in the base
  // still uses point 1.
  deleted.LinkCount = 0;

  {
    // Three decimals instead of the usual two, to show that the context's setting reaches both the
    // coordinates and the number's position.
    auto w = MakeForm<TPointInfo>(linked, group_->PointsService(), Context(3));
    EXPECT_EQ(w->Caption(), "Informacja o punkcie");
    EXPECT_EQ(w->BaseLab->Caption(), "Główna baza");
    EXPECT_EQ(w->NumberLab->Caption(), "1");
    EXPECT_EQ(w->XLab->Caption(), "0.000");
    EXPECT_EQ(w->NumXLab->Caption(), "1.500");
    EXPECT_EQ(w->NumYLab->Caption(), "-2.250");
    EXPECT_EQ(w->LeaderLab->Caption(), "Obecny");
    EXPECT_EQ(w->JustLab->Caption(), "prawy, dół");
    EXPECT_EQ(w->StabLab->Caption(), "Tak");
    EXPECT_EQ(w->FeatureLab->Caption(), "12  (Osnowa klasy I, Słup)");
    EXPECT_EQ(w->CreatedTxt->Caption(), "Punkt utworzył:");
    EXPECT_EQ(w->CreatedAt->Caption(), "2001.02.03  04.05.06");
    EXPECT_EQ(w->ModifiedAt->Caption(), "2010.11.12  13.14.16");
    // Never deleted: the three deletion labels hidden.
    EXPECT_FALSE(w->DeletedTxt->Visible());
    EXPECT_FALSE(w->DeletedBy->Visible());
    EXPECT_FALSE(w->DeletedAt->Visible());
    EXPECT_TRUE(w->OperatLab->Visible());
    EXPECT_EQ(w->OperatLab->Caption(), "P 12/3");
    ASSERT_EQ(w->Lots->Items().Count(), 1);
    EXPECT_EQ(w->Lots->Items()[0], "A");
    EXPECT_EQ(w->Lots->ItemIndex(), 0);
  }
  {
    auto w = MakeForm<TPointInfo>(deleted, group_->PointsService(), Context());
    EXPECT_EQ(w->LeaderLab->Caption(), "Obecny");
    EXPECT_EQ(w->JustLab->Caption(), "");
    EXPECT_EQ(w->StabLab->Caption(), "Nie");
    EXPECT_EQ(w->FeatureLab->Caption(), "77");
    EXPECT_TRUE(w->DeletedTxt->Visible());
    EXPECT_EQ(w->DeletedTxt->Caption(), "Punkt usunął:");
    EXPECT_EQ(w->DeletedAt->Caption(), "2020.01.02  03.04.06");
    // A document that does not read hides the row and both buttons.
    EXPECT_FALSE(w->OperatTxt->Visible());
    EXPECT_FALSE(w->OperatLab->Visible());
    EXPECT_FALSE(w->OperatBtn->Visible());
    EXPECT_FALSE(w->ActivateBtn->Visible());
    EXPECT_EQ(w->Lots->Items().Count(), 0);
  }
  {
    // No survey-document service: the row hidden too.
    TInfoWindowContext c = Context();
    c.Operats = nullptr;
    // A base name given in the context takes the place of the name held by the group.
    c.BaseName = "Baza dodatkowa";
    auto w = MakeForm<TPointInfo>(linked, group_->PointsService(), c);
    EXPECT_EQ(w->BaseLab->Caption(), "Baza dodatkowa");
    EXPECT_FALSE(w->OperatLab->Visible());
    EXPECT_FALSE(w->ActivateBtn->Visible());
  }
  {
    auto w = MakeForm<TPointShortInfo>(linked, group_->PointsService(), Context());
    EXPECT_EQ(w->Caption(), "Podstawowe informacje o punkcie");
    EXPECT_EQ(w->XLab->Caption(), "0.00");
    EXPECT_EQ(w->StabLab->Caption(), "Tak");
    EXPECT_EQ(w->FeatureLab->Caption(), "12  (Osnowa klasy I, Słup)");
  }
}

TEST_F(InfoWindowTest, DocumentButtonsShowTheDocumentAndMakeItActive) {
  const std::int32_t document = OpenOperats();
  ASSERT_GT(document, 0);
  // Clears the active document first, so that the check at the end proves the button changed it.
  operats_->SetActiveOperat(0);
  TLotRecord lot = Lot("A");
  lot.Document = static_cast<std::uint32_t>(document);
  auto w = MakeForm<TLotInfo>(lot, group_->LotsService(), Context());
  ASSERT_TRUE(w->OperatBtn->Visible());
  w->OperatBtn->Click();
  EXPECT_EQ(infos_, std::vector<std::string>{std::to_string(document) + " P 12/3"});
  w->ActivateBtn->Click();
  EXPECT_EQ(operats_->Active, document);
}

TEST_F(InfoWindowTest, ParcelAreasRingPointsAndAnUnreadableRing) {
  {
    auto w = MakeForm<TLotInfo>(Lot("A"), group_->LotsService(), Context());
    EXPECT_EQ(w->Caption(), "Informacja o działce");
    EXPECT_EQ(w->AreaLab->Caption(), "120.50");
    EXPECT_EQ(w->MaxYLab->Caption(), "12.05");
    // Five ring entries, four points, in ring order; the first selected.
    ASSERT_EQ(w->Points->Items().Count(), 4);
    EXPECT_EQ(w->Points->Items()[0], "1");
    EXPECT_EQ(w->Points->Items()[3], "4");
    EXPECT_EQ(w->Points->ItemIndex(), 0);
    EXPECT_EQ(w->CreatedTxt->Caption(), "Działkę utworzył:");
    EXPECT_FALSE(w->DeletedTxt->Visible());
  }
  // Z is here to show that a readable ring of no area gives "0.00", unlike the blank shown for an
  // unreadable ring further down.
  const struct {
    const char* Lot;
    std::int32_t Zone;
    const char* Area;
  } areas[] = {
      {"K", kNoScaleZone, "10000.00"},
      {"K", 1, "10000.00 (10004.00)"},
      {"Z", kNoScaleZone, "0.00"},
  };
  for (const auto& c : areas) {
    SCOPED_TRACE(std::string(c.Lot) + " zone " + std::to_string(c.Zone));
    // The zone must be set before the windows are made, since their area text is filled in when
    // they open.
    group_->LotsService().Zone = c.Zone;
    auto full = MakeForm<TLotInfo>(Lot(c.Lot), group_->LotsService(), Context());
    EXPECT_EQ(full->AreaLab->Caption(), c.Area);
    auto brief = ShortLot(c.Lot);
    EXPECT_EQ(brief->AreaLab->Caption(), c.Area);
  }
  group_->LotsService().Zone = kNoScaleZone;

  // A ring the file does not hold: a blank area, no points, no outline.
  TLotRecord broken = Lot("A");
  // An offset far beyond the end of the small file, set in the local copy only, so the stored
  // parcel A stays readable.
  broken.RingOffset = 0x7FFFFF00;
  auto full = MakeForm<TLotInfo>(broken, group_->LotsService(), Context());
  EXPECT_EQ(full->AreaLab->Caption(), " ");
  EXPECT_EQ(full->Points->Items().Count(), 0);
  // The short windows made in the loop above have already raised the counter, so only the change
  // from here on matters.
  const int draws = edit_.Draws;
  auto brief = MakeForm<TLotShortInfo>(broken, *group_, Context(), &edit_);
  EXPECT_EQ(brief->AreaLab->Caption(), " ");
  EXPECT_TRUE(brief->Ring().empty());
  EXPECT_FALSE(brief->OutlineDrawn());
  EXPECT_EQ(edit_.Draws, draws);
  // Summing it adds nothing.
  brief->Sum->SetChecked(true);
  EXPECT_EQ(LotAreaSum().Plane, 0);
}

TEST_F(InfoWindowTest, RunningSumCarriesToTheNextWindowUntilCleared) {
  {
    auto a = ShortLot("A");
    EXPECT_FALSE(a->Sum->Checked());
    EXPECT_FALSE(a->SumAreaLab->Visible());
    // Ticking the box adds this parcel to the empty sum: 0 + 120.50. The sum is kept outside the
    // window and so survives its closing at the end of the block.
    a->Sum->Click();
    EXPECT_TRUE(a->SumAreaLab->Visible());
    EXPECT_EQ(a->SumAreaLab->Caption(), "120.50");
  }
  {
    // Opens ticked, this parcel added at once.
    auto b = ShortLot("B");
    EXPECT_TRUE(b->Sum->Checked());
    // The 120.50 carried over from A plus the 79.50 of B.
    EXPECT_EQ(b->SumAreaLab->Caption(), "200.00");
    // Unticking clears the whole sum and does not merely take B back out, which would have left
    // 120.50.
    b->Sum->Click();
    EXPECT_FALSE(b->SumAreaLab->Visible());
    EXPECT_EQ(LotAreaSum().Plane, 0);
    EXPECT_EQ(LotAreaSum().Corrected, 0);
  }
  {
    auto b = ShortLot("B");
    EXPECT_FALSE(b->Sum->Checked());
    EXPECT_FALSE(b->SumAreaLab->Visible());
  }
  {
    // A parcel of area 0 with the sum at 0 does not tick the box.
    auto z = ShortLot("Z");
    // Whether the next window opens ticked depends on the sum and not on the last state of the
    // box. Adding Z leaves the sum at 0, so the window after this one starts unticked.
    z->Sum->Click();
    EXPECT_TRUE(z->Sum->Checked());
  }
  {
    auto z = ShortLot("Z");
    EXPECT_FALSE(z->Sum->Checked());
    z->Sum->Click();
    z->Sum->Click();
  }
  {
    // The same parcel twice adds twice.
    auto a = ShortLot("A");
    a->Sum->Click();
    auto again = ShortLot("A");
    EXPECT_TRUE(again->Sum->Checked());
    // Parcels already added are not remembered, so A counts again: 120.50 + 120.50.
    EXPECT_EQ(again->SumAreaLab->Caption(), "241.00");
    again->Sum->Click();
  }
  {
    // Corrected areas summed beside the plane ones.
    group_->LotsService().Zone = 1;
    auto k = ShortLot("K");
    k->Sum->Click();
    EXPECT_EQ(k->SumAreaLab->Caption(), "10000.00 (10004.00)");
    auto k2 = ShortLot("K");
    EXPECT_EQ(k2->SumAreaLab->Caption(), "20000.00 (20008.00)");
    k2->Sum->Click();
  }
}

TEST_F(InfoWindowTest, OutlineDrawnAtOpeningAndPaintedOverOnClosing) {
  const int draws = edit_.Draws;
  {
    // A message box that the test did not foresee is reported as a failure.
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(mrOk);
    ShowLotShortInfo(Lot("A"), *group_, Context(), &edit_);
  }
  // Exactly one drawing for the whole life of the window. Closing does not draw through the edit
  // view again; the outline is removed by the redraw queued on the group's view.
  EXPECT_EQ(edit_.Draws, draws + 1);
  // The connections sublayer, and only it, queued for a redraw.
  ASSERT_EQ(view_.Redraws.size(), 1u);
  ASSERT_NE(view_.Redraws[0], nullptr);
  EXPECT_EQ(view_.Redraws[0]->GetTypeMask(), 0x1000u);
}

TEST_F(InfoWindowTest, OutlineFollowsTheRingOnTheViewsCanvas) {
  // World X 0..100 up, Y 0..200 right, one pixel a unit: (X, Y) lands on
  // device (Y, 100 - X).
  TBitmap bitmap(200, 100);
  TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
  TNoDefRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
  // The background colour is read before anything is drawn, from a spot the parcel does not reach.
  const TColor white = bitmap.Pixel(150, 50);
  edit_.Canvas = &canvas;
  auto w = ShortLot("A");
  // The canvas is local to this test while edit_ outlives it, so the pointer is withdrawn as soon
  // as the outline is drawn. Later drawings, such as one on closing, get null.
  edit_.Canvas = nullptr;
  EXPECT_TRUE(w->OutlineDrawn());
  // The outline keeps the closing entry, while the full window's list shows only the four distinct
  // points.
  ASSERT_EQ(w->Ring().size(), 5u);
  // Pixels drawn along the side from (10, 0) to (10, 12.05) and the one
  // from (10, 12.05) to (0, 12.05) (the group's connection style, dotted
  // without one); inside the parcel and beside it nothing.
  auto drawn = [&](int X1, int Y1, int X2, int Y2) {
    int count = 0;
    for (int x = X1; x <= X2; ++x)
      for (int y = Y1; y <= Y2; ++y) count += bitmap.Pixel(x, y) != white ? 1 : 0;
    return count;
  };
  // World X = 10 lands on row 100 - 10 = 90, and Y from 0 to 12.05 on columns 0 to 12. The limit
  // is low because a dotted line leaves gaps.
  EXPECT_GT(drawn(1, 90, 10, 90), 2);
  EXPECT_GT(drawn(12, 91, 12, 99), 2);
  // The sides lie on columns 0 and 12 and near rows 90 and 100, so this rectangle stays clear of
  // all four.
  EXPECT_EQ(drawn(2, 92, 10, 98), 0);
  EXPECT_EQ(drawn(20, 0, 199, 99), 0);
}

TEST_F(InfoWindowTest, MoreInformationGivesWayToTheFullWindow) {
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<std::string> seen;
  // Answers are used in the order they are queued, each for the form with the given caption, so
  // this also proves that the short window comes before the full one.
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = static_cast<TLotShortInfo&>(form);
        seen.push_back(Focused(w));
        EXPECT_TRUE(w.PressAccelerator(U'W'));
        EXPECT_EQ(w.ModalResult(), mrOk);
        // The accelerator only ends the short window with mrOk. The full window does not exist yet
        // at this point; it comes up afterwards, within the same ShowLotShortInfo call.
        EXPECT_EQ(w.Full(), nullptr);
      },
      "Podstawowe informacje o działce");
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = static_cast<TLotInfo&>(form);
        seen.push_back(w.NumberLab->Caption());
        seen.push_back(std::to_string(w.Points->Items().Count()));
        // Enter closes it.
        EXPECT_TRUE(w.DialogKey(VK_RETURN));
      },
      "Informacja o działce");
  ShowLotShortInfo(Lot("A"), *group_, Context(), &edit_);
  EXPECT_EQ(seen, (std::vector<std::string>{"BitBtn1", "A", "4"}));

  // Leaving with Escape must not lead on to the full window, so no answer for one is queued for
  // this call.
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = static_cast<TPointShortInfo&>(form);
        EXPECT_TRUE(w.DialogKey(VK_ESCAPE));
      },
      "Podstawowe informacje o punkcie");
  ShowPointShortInfo(Point("2"), group_->PointsService(), Context());
  // Here the button is pressed instead, and the full window of the same point has to follow, so
  // two answers are queued.
  responder.AnswerForm(
      [&](TForm& form) { static_cast<TPointShortInfo&>(form).Button1->Click(); },
      "Podstawowe informacje o punkcie");
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = static_cast<TPointInfo&>(form);
        seen.push_back(w.NumberLab->Caption());
        w.BitBtn1->Click();
      },
      "Informacja o punkcie");
  ShowPointShortInfo(Point("2"), group_->PointsService(), Context());
  EXPECT_EQ(seen.back(), "2");
}

TEST_F(InfoWindowTest, HelpTopicsAndTabOrder) {
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  auto p = MakeForm<TPointShortInfo>(Point("1"), group_->PointsService(), Context());
  p->BitBtn3->Click();
  auto l = ShortLot("A");
  l->BitBtn3->Click();
  // The handler refers to the local list of topics, so it has to be removed before the test
  // returns.
  SetHelpHandler(nullptr);
  EXPECT_EQ(topics, (std::vector<int>{326, 335}));

  l->Show();
  // Starting from Sum, four steps go once round the window and end on Sum again, which shows that
  // no other control takes part in the tab order.
  l->SetActiveControl(l->Sum);
  EXPECT_EQ(TabThrough(*l, 4), (std::vector<std::string>{"BitBtn1", "Button1", "BitBtn3", "Sum"}));
  l->Hide();
}

}  // namespace infownd_test

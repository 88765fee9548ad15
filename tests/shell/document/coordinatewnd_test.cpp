#include "shell/document/coordinatewnd.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"
#include "view/markers/markers.h"
#include "view/core/tvview.h"

// The dialog "Współrzędne okna": its controls and keys, the area given by
// two point numbers, a typed or chosen designation, the markers and the
// typed coordinates, the checks at "OK" and the clip each dialog hands back.

namespace {

using namespace platform;

// Sheet sections that know a few names and record every name asked.
class TFakeSections : public TLocalSections {
public:
  TFakeSections() : TLocalSections(std::string()) {}
  bool GetSectionExtent(std::string_view Name, TExtent& Extent) const override {
    asked.emplace_back(Name);
    auto found = known.find(std::string(Name));
    if (found == known.end()) return false;
    Extent = found->second;
    return true;
  }
  std::map<std::string, TExtent> known;
  mutable std::vector<std::string> asked;
};

// A base's points: a number with "!" does not fit the format; the key is
// the number behind "K".
class TFakePoints : public TCoordinatePointsI {
public:
  bool FormatNumber(std::string_view Text, std::string& Key) override {
    if (Text.find('!') != std::string_view::npos) return false;
    Key = "K" + std::string(Text);
    return true;
  }
  bool FindPoint(std::string_view Key, double& X, double& Y) override {
    auto found = points.find(std::string(Key));
    if (found == points.end()) return false;
    X = found->second.first;
    Y = found->second.second;
    return true;
  }
  std::map<std::string, std::pair<double, double>> points{
      {"K1", {100.0, 250.5}}, {"K2", {40.25, 300.0}}, {"K3", {7.0, 8.0}}};
};

TExtent Extent(double MinX, double MaxX, double MinY, double MaxY) { return TExtent{MinX, MaxX, MinY, MaxY}; }

class CoordinateWndTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    {
      TIniFile ini(scratch_ / "tolvika.ini");
      ini.WriteInteger("Okno", "RozmiarX", 300);
      ini.WriteInteger("Okno", "RozmiarY", 200);
      ini.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    sections.known["AB12ąść"] = Extent(1000, 1500, 2000, 2800);
  }
  void TearDown() override { FreeGlobalnaKonfiguracja(); }

  // Decimals 2, the areas "PÓŁNOC" and "Centrum", the fake sections.
  TCoordinateWndSources Sources() {
    TCoordinateWndSources s;
    s.Decimals = 2;
    s.NamedAreas = {TIdent("PÓŁNOC", Extent(10, 20, 30, 40)), TIdent("Centrum", Extent(-5, 5.25, 100, 200))};
    s.Sections = &sections;
    return s;
  }
  std::unique_ptr<TCoordinateWnd> Make(std::unique_ptr<TCoordinatePointsI> Points = nullptr) {
    return MakeForm<TCoordinateWnd>(std::move(Points), "0", "0", "0", "0", Sources());
  }
  static std::unique_ptr<TCoordinateWnd> MakeWith(TCoordinateWndSources S) {
    return MakeForm<TCoordinateWnd>(nullptr, "0", "0", "0", "0", std::move(S));
  }
  static std::vector<std::string> Texts(const TCoordinateWnd& W) {
    return {W.X1->Text(), W.Y1->Text(), W.X2->Text(), W.Y2->Text()};
  }

  ScratchFolder scratch_;
  TFakeSections sections;
};

// The controls, their texts and the starting texts (given X1, X2, Y1, Y2);
// Tab goes X1, Y1, X2, Y2, Ident, PointTxt, "OK", "Anuluj".
TEST_F(CoordinateWndTest, ControlsTextsAndTabOrder) {
  auto w = MakeForm<TCoordinateWnd>(std::make_unique<TFakePoints>(), "1", "2", "3", "4", Sources());
  EXPECT_EQ(w->Caption(), "Współrzędne okna");
  EXPECT_FALSE(w->Resizable());
  EXPECT_EQ(w->BorderIcons(), biSystemMenu);
  EXPECT_EQ(w->Position(), TPosition::ScreenCenter);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"1", "3", "2", "4"}));
  EXPECT_EQ(w->PointsLabel->Caption(), "Wybór przez numery dwóch punktów");
  EXPECT_EQ(w->LabelTxt->Caption(), "Podaj pierwszy punkt:");
  EXPECT_EQ(w->IdentLabel->Caption(), "Wybór przez godło lub identyfikator:");
  EXPECT_EQ(w->CoordinatesLabel->Caption(), "Współrzędne punktów:");
  EXPECT_EQ(w->X1Label->Caption(), "X1:");
  EXPECT_EQ(w->Y1Label->Caption(), "Y1:");
  EXPECT_EQ(w->X2Label->Caption(), "X2:");
  EXPECT_EQ(w->Y2Label->Caption(), "Y2:");
  EXPECT_EQ(w->RectMarkCoord->Hint(), "Pobierz współrzędne z prostokąta zaznaczającego");
  EXPECT_EQ(w->PolygonMark->Hint(), "Pobierz współrzędne obszaru z markera zaznaczającego dowolny obszar");
  EXPECT_EQ(w->PolygonMark->GroupIndex(), 1);
  EXPECT_TRUE(w->PolygonMark->AllowAllUp());
  EXPECT_EQ(w->BitBtn1->Caption(), "OK");
  EXPECT_EQ(w->BitBtn2->Caption(), "Anuluj");
  ASSERT_EQ(w->Ident->Items().Count(), 2);
  EXPECT_EQ(w->Ident->Items()[0], "PÓŁNOC");
  EXPECT_EQ(w->Ident->Items()[1], "Centrum");
  EXPECT_TRUE(w->PointTxt->Enabled());

  w->Show();
  Application().ProcessMessages();
  w->X1->SetFocus();
  std::vector<std::string> order{w->X1->Name()};
  for (int i = 0; i < 7; ++i) {
    w->FocusNextControl();
    Application().ProcessMessages();
    TWinControl* active = w->ActiveControl();
    order.push_back(active != nullptr ? active->Name() : "");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"X1", "Y1", "X2", "Y2", "Ident", "PointTxt", "BitBtn1", "BitBtn2"}));
  w->Hide();

  // Without a points service the point-number entry is off.
  EXPECT_FALSE(Make()->PointTxt->Enabled());
}

// Enter in a coordinate closes with "OK" and the rectangle; Escape cancels
// and leaves no result.
TEST_F(CoordinateWndTest, EnterAndEscape) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& d = dynamic_cast<TCoordinateWnd&>(form);
        d.X1->SetText("10.5");
        d.Y1->SetText("20");
        d.X2->SetText("1");
        d.Y2->SetText("2");
        d.Y2->SetFocus();
        d.Y2->SendKey(VK_RETURN);
      },
      "Współrzędne okna");
  responder.AnswerForm([](TForm& form) { dynamic_cast<TCoordinateWnd&>(form).X1->SendKey(VK_ESCAPE); },
                       "Współrzędne okna");
  auto w = Make();
  EXPECT_EQ(w->ShowModal(), mrOk);
  ASSERT_NE(dynamic_cast<const TRectClip*>(w->Clip()), nullptr);
  EXPECT_EQ(w->Clip()->GetBounds(), (TRealRect{1, 2, 10.5, 20}));
  auto again = Make();
  EXPECT_EQ(again->ShowModal(), mrCancel);
  EXPECT_EQ(again->Clip(), nullptr);
  EXPECT_EQ(responder.Pending(), 0);
}

// The accessors read with a point as the decimal separator and raise the
// conversion error on anything else; the dialog writes with its decimals.
TEST_F(CoordinateWndTest, ValuesReadAndWritten) {
  auto w = Make();
  w->SetCoordinates(1.004, -2.5, 1234567.891, 0);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"1.00", "-2.50", "1234567.89", "0.00"}));
  w->X1->SetText(" 12.75");
  EXPECT_DOUBLE_EQ(w->GetX1(), 12.75);
  EXPECT_DOUBLE_EQ(w->GetY1(), -2.5);
  for (const char* bad : {"12,75", "", "abc", "1e999"}) {
    w->X2->SetText(bad);
    try {
      w->GetX2();
      ADD_FAILURE() << "no error for [" << bad << "]";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Błąd konwersji: ") + bad);
    }
  }
  TCoordinateWndSources three = Sources();
  three.Decimals = 3;
  auto precise = MakeWith(std::move(three));
  precise->SetY2(7.25);
  EXPECT_EQ(precise->Y2->Text(), "7.250");
}

// The first point fills X1, Y1, the second X2, Y2, whatever their order;
// an empty Enter while the second is expected goes back to the first and
// keeps X1, Y1.
TEST_F(CoordinateWndTest, TwoPointsByNumber) {
  const std::pair<const char*, const char*> orders[] = {{"1", "2"}, {"2", "1"}};
  std::vector<TRealRect> results;
  for (const auto& [first, second] : orders) {
    auto w = Make(std::make_unique<TFakePoints>());
    w->PointTxt->SetText(first);
    w->PointTxt->SendKey(VK_RETURN);
    EXPECT_EQ(w->LabelTxt->Caption(), "Podaj drugi punkt");
    w->PointTxt->SetText(second);
    w->PointTxt->SendKey(VK_RETURN);
    EXPECT_EQ(w->LabelTxt->Caption(), "Podaj pierwszy punkt");
    w->BitBtn1->Click();
    EXPECT_EQ(w->ModalResult(), mrOk);
    ASSERT_NE(w->Clip(), nullptr);
    results.push_back(w->Clip()->GetBounds());
  }
  EXPECT_EQ(results[0], (TRealRect{40.25, 250.5, 100, 300}));
  EXPECT_EQ(results[1], results[0]);

  auto w = Make(std::make_unique<TFakePoints>());
  w->PointTxt->SetText("1");
  w->PointTxt->SendKey(VK_RETURN);
  w->PointTxt->SetText("");
  w->PointTxt->SendKey(VK_RETURN);
  EXPECT_EQ(w->LabelTxt->Caption(), "Podaj pierwszy punkt");
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"100.00", "250.50", "0", "0"}));
  EXPECT_EQ(w->ModalResult(), mrNone) << "Enter in the entry is no OK";
  // The next point is a first point again.
  w->PointTxt->SetText("3");
  w->PointTxt->SendKey(VK_RETURN);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"7.00", "8.00", "0", "0"}));
  EXPECT_EQ(w->LabelTxt->Caption(), "Podaj drugi punkt");
}

// A number that does not fit the format and one that is not in the base:
// a stop box each, the entry focused with its text selected, nothing else
// changed.
TEST_F(CoordinateWndTest, BadPointNumbers) {
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {{"1!", "Zły format punktu"}, {"99", "Punktu nie znaleziono"}};
  for (const auto& c : cases) {
    TScriptedResponder responder(Fail);
    std::string focused;
    int selected = -1;
    std::vector<std::string> texts;
    std::string prompt;
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TCoordinateWnd&>(form);
          d.PointTxt->SetText("1");
          d.PointTxt->SendKey(VK_RETURN);
          d.X2->SetFocus();
          d.PointTxt->SetText(c.typed);
          d.PointTxt->SendKey(VK_RETURN);
          focused = d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "";
          selected = d.PointTxt->SelLength();
          texts = Texts(d);
          prompt = d.LabelTxt->Caption();
          d.BitBtn2->Click();
        },
        "Współrzędne okna");
    responder.AnswerMessageBox(IDOK);
    auto w = Make(std::make_unique<TFakePoints>());
    EXPECT_EQ(w->ShowModal(), mrCancel);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, c.message);
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[1].flags & 0xF0u, MB_ICONERROR);
    EXPECT_EQ(focused, "PointTxt") << c.typed;
    EXPECT_EQ(selected, static_cast<int>(std::string(c.typed).size())) << c.typed;
    EXPECT_EQ(texts, (std::vector<std::string>{"100.00", "250.50", "0", "0"}));
    EXPECT_EQ(prompt, "Podaj drugi punkt");
    EXPECT_EQ(responder.Pending(), 0);
  }
}

// A typed designation is asked upper-cased in a to z only, without blanks
// around it; found, it fills the edits (and stands in Ident as asked). An
// unknown one is said and changes nothing.
TEST_F(CoordinateWndTest, TypedDesignation) {
  TScriptedResponder responder(Fail);
  auto w = Make();
  w->Ident->SetText("  ab12ąść ");
  w->Ident->SendKey(VK_RETURN);
  EXPECT_EQ(sections.asked, (std::vector<std::string>{"AB12ąść"}));
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"1000.00", "2000.00", "1500.00", "2800.00"}));
  EXPECT_EQ(w->Ident->Text(), "AB12ąść");
  EXPECT_EQ(w->ModalResult(), mrNone) << "Enter in Ident is no OK";

  responder.AnswerMessageBox(IDOK);
  w->Ident->SetText("AB12ĄŚĆ");
  w->Ident->SendKey(VK_RETURN);
  EXPECT_EQ(sections.asked.back(), "AB12ĄŚĆ") << "Polish letters are left as typed";
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nieznany identyfikator obszaru");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[0].flags & 0xF0u, MB_ICONERROR);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"1000.00", "2000.00", "1500.00", "2800.00"}));
  EXPECT_EQ(w->Ident->Text(), "AB12ĄŚĆ");

  // Without sections nothing is known; an empty text asks nothing.
  responder.AnswerMessageBox(IDOK);
  TCoordinateWndSources none = Sources();
  none.Sections = nullptr;
  auto bare = MakeWith(std::move(none));
  bare->Ident->SetText("ab12ąść");
  bare->Ident->SendKey(VK_RETURN);
  const std::size_t asked = sections.asked.size();
  w->Ident->SetText("");
  w->Ident->SendKey(VK_RETURN);
  EXPECT_EQ(sections.asked.size(), asked);
  EXPECT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Pending(), 0);
}

// A chosen named area fills X1..Y2 from its extent; a value typed into X1
// afterwards wins at "OK".
TEST_F(CoordinateWndTest, ChosenAreaThenTypedX1Wins) {
  auto w = Make();
  w->Ident->UserSelect(1);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"-5.00", "100.00", "5.25", "200.00"}));
  w->X1->SetText("3.5");
  w->BitBtn1->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  ASSERT_NE(w->Clip(), nullptr);
  EXPECT_EQ(w->Clip()->GetBounds(), (TRealRect{3.5, 100, 5.25, 200}));
}

// "OK" checks X1, X2, Y1, Y2 in this order: the first that is no number is
// said ("Nieprawidłowa wartość", no caption), focused with its text
// selected, and the dialog stays open without a result.
TEST_F(CoordinateWndTest, OkChecksX1X2Y1Y2InThisOrder) {
  const struct {
    const char* x1;
    const char* y1;
    const char* x2;
    const char* y2;
    const char* failing;
  } cases[] = {
      {"a", "b", "c", "d", "X1"},
      {"1", "b", "1,5", "d", "X2"},
      {"1", "b", "2", "d", "Y1"},
      {"1", "2", "3", "", "Y2"},
  };
  for (const auto& c : cases) {
    TScriptedResponder responder(Fail);
    std::string focused;
    int selected = -1;
    bool open = false;
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TCoordinateWnd&>(form);
          d.X1->SetText(c.x1);
          d.Y1->SetText(c.y1);
          d.X2->SetText(c.x2);
          d.Y2->SetText(c.y2);
          d.BitBtn1->Click();
          open = d.ModalResult() == mrNone && d.Clip() == nullptr;
          focused = d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "";
          if (auto* edit = d.Find<TEdit>(c.failing)) selected = edit->SelLength();
          d.BitBtn2->Click();
        },
        "Współrzędne okna");
    responder.AnswerMessageBox(IDOK);
    auto w = Make();
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_TRUE(open) << c.failing;
    EXPECT_EQ(focused, c.failing);
    EXPECT_EQ(selected, static_cast<int>(w->Find<TEdit>(c.failing)->Text().size())) << c.failing;
    ASSERT_EQ(responder.Shown().size(), 2u) << c.failing;
    EXPECT_EQ(responder.Shown()[1].text, "Nieprawidłowa wartość");
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags & 0xF0u, MB_ICONERROR);
    EXPECT_EQ(w->Clip(), nullptr);
  }
}

// The markers of a view: their buttons are off without a marker or without
// an area marked; the rectangle marker's rectangle fills the edits; in
// polygon mode the edits are off, show the polygon's bounds and are
// ignored at "OK", which hands back a polygon clip of the dialog's own.
class CoordinateWndMarkersTest : public CoordinateWndTest {
protected:
  void SetUp() override {
    CoordinateWndTest::SetUp();
    view = std::make_unique<TTvView>();
    rect = std::make_unique<TViewRectMarker>(nullptr, *view);
    polygon = std::make_unique<TViewPolygonMarker>(nullptr, *view);
  }
  void TearDown() override {
    polygon.reset();
    rect.reset();
    view.reset();
    CoordinateWndTest::TearDown();
  }
  TCoordinateWndSources Marked() {
    TCoordinateWndSources s = Sources();
    s.RectMarker = rect.get();
    s.PolygonMarker = polygon.get();
    return s;
  }
  void MarkPolygon() {
    polygon->Polygon = std::make_unique<TRealPolygon>();
    for (const TRealPoint& p : {TRealPoint{10, 20}, TRealPoint{30, 20}, TRealPoint{30, 50}, TRealPoint{10, 50}})
      polygon->Polygon->AddPoint(p);
    polygon->Polygon->RecalcBounds();
  }

  std::unique_ptr<TTvView> view;
  std::unique_ptr<TViewRectMarker> rect;
  std::unique_ptr<TViewPolygonMarker> polygon;
};

TEST_F(CoordinateWndMarkersTest, ButtonsOffWithoutAMarkedArea) {
  auto none = Make();
  EXPECT_FALSE(none->RectMarkCoord->Enabled());
  EXPECT_FALSE(none->PolygonMark->Enabled());
  auto empty = MakeWith(Marked());
  EXPECT_FALSE(empty->RectMarkCoord->Enabled());
  EXPECT_FALSE(empty->PolygonMark->Enabled());
  rect->Rect = TRealRect{1, 2, 3, 4};
  MarkPolygon();
  auto marked = MakeWith(Marked());
  EXPECT_TRUE(marked->RectMarkCoord->Enabled());
  EXPECT_TRUE(marked->PolygonMark->Enabled());
}

TEST_F(CoordinateWndMarkersTest, RectangleMarkerFillsTheEdits) {
  rect->Rect = TRealRect{100.5, 200, 300, 400.25};
  auto w = MakeWith(Marked());
  w->RectMarkCoord->Click();
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"100.50", "200.00", "300.00", "400.25"}));
}

TEST_F(CoordinateWndMarkersTest, PolygonModeIgnoresTheCoordinates) {
  MarkPolygon();
  auto w = MakeWith(Marked());
  // As a caller opens the dialog in polygon mode.
  w->PolygonMark->SetDown(true);
  w->PolygonMarkClick();
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"10.00", "20.00", "30.00", "50.00"}));
  for (TEdit* edit : {w->X1, w->Y1, w->X2, w->Y2}) EXPECT_FALSE(edit->Enabled()) << edit->Name();
  w->X1->SetText("nie liczba");
  w->Y2->SetText("");
  w->BitBtn1->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  auto* clip = dynamic_cast<const TPolygonClip*>(w->Clip());
  ASSERT_NE(clip, nullptr);
  EXPECT_NE(w->Clip(), &polygon->GetClip()) << "the dialog's own, not the marker's";
  const TRealRect bounds = clip->GetBounds();
  EXPECT_LE(bounds.Left, 10.0);
  EXPECT_GT(bounds.Left, 9.9);
  EXPECT_GE(bounds.Bottom, 50.0);
  EXPECT_LT(bounds.Bottom, 50.1);
  EXPECT_TRUE(clip->ContainsPoint(TRealPoint{20, 35}));
  EXPECT_FALSE(clip->ContainsPoint(TRealPoint{35, 35}));
  // The marker's polygon changing later leaves the result as it was.
  polygon->Polygon->ClearPoints();
  polygon->Polygon.reset();
  EXPECT_TRUE(clip->ContainsPoint(TRealPoint{20, 35}));

  // Up again: the edits are back and the rectangle counts.
  MarkPolygon();
  auto again = MakeWith(Marked());
  again->PolygonMark->SetDown(true);
  again->PolygonMarkClick();
  again->PolygonMark->SetDown(false);
  again->PolygonMarkClick();
  for (TEdit* edit : {again->X1, again->Y1, again->X2, again->Y2}) EXPECT_TRUE(edit->Enabled());
  again->X1->SetText("5");
  again->BitBtn1->Click();
  ASSERT_NE(dynamic_cast<const TRectClip*>(again->Clip()), nullptr);
  EXPECT_EQ(again->Clip()->GetBounds(), (TRealRect{5, 20, 30, 50}));
}

// The lookup over a base's points service: the base's number format and
// its active points; the dialog takes a point from it by number.
TEST_F(CoordinateWndTest, PointsOfARealBase) {
  EXPECT_EQ(MakeCoordinatePoints(nullptr), nullptr);
  ScratchFolder folder;
  std::unique_ptr<TDataBase> base = MakeSmallBase(folder.Path(), 7, false);
  PutSmallPoint(*base, "1.2-15", 5000.25, 6000.5);
  TPointsService service(*base);
  std::unique_ptr<TCoordinatePointsI> points = MakeCoordinatePoints(&service);
  ASSERT_NE(points, nullptr);
  std::string key;
  double x = 0.0;
  double y = 0.0;
  EXPECT_FALSE(points->FormatNumber("12345.1-1", key)) << "wider than the precinct field";
  ASSERT_TRUE(points->FormatNumber("1.2-16", key));
  EXPECT_FALSE(points->FindPoint(key, x, y));

  auto w = Make(std::move(points));
  w->PointTxt->SetText("1.2-15");
  w->PointTxt->SendKey(VK_RETURN);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"5000.25", "6000.50", "0", "0"}));
}

// Each dialog hands back a clip of its own: a second dialog's "OK" leaves
// the first one's area as it was, also once the caller took it.
TEST_F(CoordinateWndTest, TwoDialogsClipsAreIndependent) {
  auto first = MakeForm<TCoordinateWnd>(nullptr, "1", "3", "2", "4", Sources());
  first->BitBtn1->Click();
  ASSERT_NE(first->Clip(), nullptr);
  auto second = MakeForm<TCoordinateWnd>(nullptr, "5", "7", "6", "8", Sources());
  second->BitBtn1->Click();
  ASSERT_NE(second->Clip(), nullptr);
  EXPECT_NE(first->Clip(), second->Clip());
  EXPECT_EQ(first->Clip()->GetBounds(), (TRealRect{1, 2, 3, 4}));
  EXPECT_EQ(second->Clip()->GetBounds(), (TRealRect{5, 6, 7, 8}));

  std::unique_ptr<TClip> kept = first->TakeClip();
  EXPECT_EQ(first->Clip(), nullptr);
  first.reset();
  auto third = MakeForm<TCoordinateWnd>(nullptr, "-1", "-3", "-2", "-4", Sources());
  third->BitBtn1->Click();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetBounds(), (TRealRect{1, 2, 3, 4}));
  EXPECT_EQ(third->Clip()->GetBounds(), (TRealRect{-3, -4, -1, -2}));
}

// Made as its callers make it, in the running program: the active document
// window's decimals (the main settings' without a document), the program's
// named areas, the active view's markers with the "Markery" buttons'
// glyphs.
class CoordinateWndProgramTest : public CoordinateWndTest {
protected:
  void SetUp() override {
    CoordinateWndTest::SetUp();
    frame = MakeForm<TMainForm>();
    frame->TMainFormImp::FormCreate();
    frame->WindowAreas = {TIdent("ZACHÓD", Extent(1, 2, 3, 4)), TIdent("WSCHÓD", Extent(5, 6, 7, 8))};
    frame->Settings.Config.Decimals = 1;
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    window.reset();
    Application().SetMainForm(nullptr);
    frame.reset();
    PumpPostedMessages();
    CoordinateWndTest::TearDown();
  }

  std::unique_ptr<TMainForm> frame;
  std::unique_ptr<TNMDIChild> window;
};

TEST_F(CoordinateWndProgramTest, BuiltFromTheActiveDocument) {
  {
    auto w = MakeForm<TCoordinateWnd>(nullptr, "0", "0", "0", "0");
    EXPECT_EQ(w->Decimals(), 1);
    EXPECT_FALSE(w->RectMarkCoord->Enabled());
    EXPECT_FALSE(w->PolygonMark->Enabled());
    ASSERT_EQ(w->Ident->Items().Count(), 2);
    EXPECT_EQ(w->Ident->Items()[1], "WSCHÓD");
  }

  window = MakeForm<TNMDIChild>(*frame);
  window->WindowConfig.Decimals = 3;
  window->Show();
  Application().ProcessMessages();
  ASSERT_EQ(ActiveNMDIChild(), window.get());
  TViewRectMarker* marker = window->View().RectMarker();
  ASSERT_NE(marker, nullptr);
  marker->Rect = TRealRect{10, 20, 30, 40};

  auto w = MakeForm<TCoordinateWnd>(nullptr, "0", "0", "0", "0");
  EXPECT_EQ(w->Decimals(), 3);
  EXPECT_TRUE(w->RectMarkCoord->Enabled());
  EXPECT_NE(w->RectMarkCoord->Glyph(), nullptr);
  EXPECT_FALSE(w->PolygonMark->Enabled()) << "no polygon marked";
  w->RectMarkCoord->Click();
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"10.000", "20.000", "30.000", "40.000"}));
  w->Ident->UserSelect(0);
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"1.000", "3.000", "2.000", "4.000"}));
  w->BitBtn1->Click();
  ASSERT_NE(w->Clip(), nullptr);
  EXPECT_EQ(w->Clip()->GetBounds(), (TRealRect{1, 3, 2, 4}));
}

// The print of a given area: the edits start at "0", the view's own sheet
// sections only (none here: no designation is offered), the area of the
// edits and the identifier's text after "OK", nothing after "Anuluj".
TEST_F(CoordinateWndMarkersTest, ThePrintOfAGivenAreaTakesTheEditsAndTheIdentifier) {
  TCoordinatePrintArea ask;
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& Form) {
    auto& w = dynamic_cast<TCoordinateWnd&>(Form);
    EXPECT_EQ(Texts(w), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_FALSE(w.PointTxt->Enabled());
    w.SetCoordinates(30, 45, 10, 20);
    w.Ident->SetText("ABC 123");
    w.BitBtn1->Click();
  });
  TRealRect area{};
  std::string ident;
  ASSERT_TRUE(ask.AskPrintArea(*view, area, ident));
  EXPECT_EQ(area.Left, 10);
  EXPECT_EQ(area.Top, 20);
  EXPECT_EQ(area.Right, 30);
  EXPECT_EQ(area.Bottom, 45);
  EXPECT_EQ(ident, "ABC 123");

  responder.AnswerForm(mrCancel);
  EXPECT_FALSE(ask.AskPrintArea(*view, area, ident));
}

}  // namespace

// The text searches of a view: the marker search through its dialog
// "Szukaj" (whole texts or fragments, letter case ignored with the Polish
// letters, a place chosen with "Przeglądaj", hidden sublayers left out, the
// user's cancel), the dialog itself (an empty text, cancelling, the keys),
// and the exact lookup of a text by its string.
#include "view/markers/textsearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/threads/cancel.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "platform/gui/app/accelerator.h"
#include "platform/gui/controls/controls_std.h"
#include "view/small_map_fixture.h"
#include "view/markers/search.h"
#include "view/core/viewhost.h"

namespace {

using TPoints = std::vector<std::pair<double, double>>;

// A point marker that keeps what it is given.
class RecordingMarker : public TViewMarkerI {
 public:
  void Clear() override {
    points.clear();
    ++clears;
  }
  void AddPoint(double X, double Y) override {
    points.emplace_back(X, Y);
    if (onPoint) onPoint();
  }
  TPoints Sorted() const {
    TPoints p = points;
    std::sort(p.begin(), p.end());
    return p;
  }

  TPoints points;
  int clears = 0;
  std::function<void()> onPoint;
};

// The layer picker answers with the node and path the test gives (none:
// the user cancelled it).
class PickerServices : public TViewServicesI {
 public:
  bool BrowseLayerNode(TTvView&, TWarstwaOgolna*& Node, std::string& Path) override {
    ++browsed;
    if (chosen == nullptr) return false;
    Node = chosen;
    Path = path;
    return true;
  }
  TWarstwaOgolna* chosen = nullptr;
  std::string path;
  int browsed = 0;
};

// The catalogue "Katalog" holds, in the order of the walk: the line layer
// LINIE (one line), the text layers OPISY1 and OPISY2 and the hidden text
// layer UKRYTE. The texts, each at its own point:
//   OPISY1: "12" (1,1), "12/3" (2,2), "112" (3,3), "ŁÓDŹ" (4,4),
//           "ul. Łąkowa" (5,5), "12" (6,6), "" (7,7)
//   OPISY2: "12" (11,11), "Łódź" (12,12)
//   UKRYTE: "12" (21,21), "ukryty" (22,22)
class TextSearchTest : public SmallMapTest {
 protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    SetViewServices(&services);
    lines = AddLayer<TPodwarstwa>(1, "LINIE", [](TPodwarstwa& S) {
      S.AddObject(new TLinia(TRealPoint{1, 1}, TRealPoint{50, 50}));
    });
    opisy1 = AddTexts("OPISY1", {{"12", 1}, {"12/3", 2}, {"112", 3}, {"ŁÓDŹ", 4}, {"ul. Łąkowa", 5}, {"12", 6}, {"", 7}});
    opisy2 = AddTexts("OPISY2", {{"12", 11}, {"Łódź", 12}});
    ukryte = AddTexts("UKRYTE", {{"12", 21}, {"ukryty", 22}});
    ukryte->SetVisible(false);
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(opisy1->IsShown());
    ASSERT_TRUE(opisy2->IsShown());
    ASSERT_FALSE(ukryte->IsShown());
  }
  void ReleaseMore() override { SetViewServices(nullptr); }

  TPodwarstwa* AddTexts(const std::string& Name, const std::vector<std::pair<std::string, double>>& Texts) {
    return AddLayer<TPodwarstwa>(0, Name, [&](TPodwarstwa& S) {
      for (const auto& [text, at] : Texts) S.AddObject(new TNapis(TRealPoint{at, at}, text));
    });
  }

  // The dialog answered by typing Text (with "Jako fragment" as Fragment)
  // and OK; the marker search's answer.
  bool SearchFor(const std::string& Text, bool Fragment) {
    responder->AnswerForm(
        [&](platform::TForm& Form) {
          auto& dialog = dynamic_cast<TTextSearch&>(Form);
          dialog.Text->SetText(Text);
          dialog.SubSearch->SetChecked(Fragment);
          dialog.BitBtn2->Click();
        },
        "Szukaj");
    return SearchTextIntoMarker(*view, marker);
  }

  static TPoints At(std::initializer_list<double> Places) {
    TPoints p;
    for (double d : Places) p.emplace_back(d, d);
    std::sort(p.begin(), p.end());
    return p;
  }

  PickerServices services;
  RecordingMarker marker;
  TPodwarstwa* lines = nullptr;
  TPodwarstwa* opisy1 = nullptr;
  TPodwarstwa* opisy2 = nullptr;
  TPodwarstwa* ukryte = nullptr;
};

// --- The marker search -----------------------------------------------------------

TEST_F(TextSearchTest, WholeTextsOrFragmentsIgnoringCaseAndHiddenSublayers) {
  struct Case {
    const char* text;
    bool fragment;
    TPoints expected;
  };
  const Case cases[] = {
      // A whole text: 12 only (both in OPISY1, one in OPISY2), never the
      // hidden layer's.
      {"12", false, At({1, 6, 11})},
      {"12", true, At({1, 2, 3, 6, 11})},
      {"12/3", false, At({2})},
      {"/3", true, At({2})},
      {"1", false, {}},
      // Letter case, the Polish letters included, either way round.
      {"łódź", false, At({4, 12})},
      {"ŁÓDŹ", false, At({4, 12})},
      {"ąkowa", true, At({5})},
      {"ĄKOWA", false, {}},
      {"ukryty", false, {}},
      {"brak", true, {}},
  };
  for (const Case& c : cases) {
    marker.points = {{99, 99}};  // what the marker held before is cleared
    marker.clears = 0;
    EXPECT_TRUE(SearchFor(c.text, c.fragment)) << c.text;
    EXPECT_EQ(marker.clears, 1) << c.text;
    EXPECT_EQ(marker.Sorted(), c.expected) << c.text << (c.fragment ? " (fragment)" : "");
  }
  EXPECT_EQ(responder->Pending(), 0);
}

TEST_F(TextSearchTest, APlaceChosenWithBrowseLimitsTheSearch) {
  struct Case {
    const char* name;
    TWarstwaOgolna* chosen;
    TPoints expected;
  };
  const Case cases[] = {
      {"text sublayer OPISY2", opisy2, At({11})},
      {"text layer OPISY1", opisy1->Owner, At({1, 6})},
      // No text sublayer there: nothing found, the search still answers true.
      {"line layer LINIE", lines->Owner, {}},
      {"hidden UKRYTE", ukryte, {}},
  };
  for (const Case& c : cases) {
    services.chosen = c.chosen;
    services.path = std::string("/Katalog/") + c.name;
    std::string shown;
    responder->AnswerForm(
        [&](platform::TForm& Form) {
          auto& dialog = dynamic_cast<TTextSearch&>(Form);
          dialog.BitBtn1->Click();
          shown = dialog.WarstwaPath->Text();
          EXPECT_EQ(dialog.Node, c.chosen) << c.name;
          dialog.Text->SetText("12");
          dialog.BitBtn2->Click();
        },
        "Szukaj");
    marker.points = {{99, 99}};
    EXPECT_TRUE(SearchTextIntoMarker(*view, marker)) << c.name;
    EXPECT_EQ(shown, services.path) << c.name;
    EXPECT_EQ(marker.Sorted(), c.expected) << c.name;
  }
}

TEST_F(TextSearchTest, ACancelledBrowseKeepsThePlaceChosenBefore) {
  responder->AnswerForm([&](platform::TForm& Form) {
    auto& dialog = dynamic_cast<TTextSearch&>(Form);
    services.chosen = opisy2;
    services.path = "/Katalog/OPISY2";
    dialog.BitBtn1->Click();
    services.chosen = nullptr;
    dialog.BitBtn1->Click();
    EXPECT_EQ(dialog.Node, opisy2);
    EXPECT_EQ(dialog.WarstwaPath->Text(), "/Katalog/OPISY2");
    dialog.Text->SetText("12");
    dialog.BitBtn2->Click();
  });
  EXPECT_TRUE(SearchTextIntoMarker(*view, marker));
  EXPECT_EQ(services.browsed, 2);
  EXPECT_EQ(marker.Sorted(), At({11}));
}

// The user's cancel ends the walk; the points found until then stay and no
// error comes out.
TEST_F(TextSearchTest, ACancelKeepsThePointsFoundSoFar) {
  // Long enough for the window never to show.
  TCancel cancel(60000, "Wyszukiwanie tekstu");
  marker.onPoint = [&] { cancel.SetCanceled(); };

  TTextSearchS search("12", true, &marker);
  search.Cancel = &cancel;
  EXPECT_NO_THROW(RunTextSearch(*view, nullptr, search));
  // OPISY1 was being searched when the cancel came; OPISY2 is never reached.
  ASSERT_FALSE(marker.points.empty());
  for (const auto& p : marker.points) EXPECT_LT(p.first, 10);

  // A sublayer of many texts stops part-way too.
  TPodwarstwa* many = AddLayer<TPodwarstwa>(0, "DUZO", [](TPodwarstwa& S) {
    for (int i = 0; i < 5000; ++i) S.AddObject(new TNapis(TRealPoint{30, 30}, "12"));
  });
  TCancel second(60000, "Wyszukiwanie tekstu");
  marker.points.clear();
  marker.onPoint = [&] { second.SetCanceled(); };
  TTextSearchS again("12", false, &marker);
  again.Cancel = &second;
  EXPECT_NO_THROW(RunTextSearch(*view, many, again));
  EXPECT_GE(marker.points.size(), 1u);
  EXPECT_LT(marker.points.size(), 5000u);
}

// --- The dialog --------------------------------------------------------------------

TEST_F(TextSearchTest, TheDialogShowsItsTextsAndOpensOnTheText) {
  auto dialog = platform::MakeForm<TTextSearch>(*view);
  EXPECT_EQ(dialog->Caption(), "Szukaj");
  EXPECT_EQ(dialog->Label1->Caption(), "Katalog\\Warstwa\\Podwarstwa :");
  EXPECT_EQ(dialog->BitBtn1->Caption(), "&Przeglądaj");
  EXPECT_EQ(dialog->SubSearch->Caption(), "&Jako fragment");
  EXPECT_EQ(dialog->BitBtn2->Caption(), "OK");
  EXPECT_EQ(dialog->BitBtn3->Caption(), "Anuluj");
  EXPECT_EQ(dialog->Label2->Caption(), "&Tekst");
  EXPECT_EQ(dialog->Label2->FocusControl(), dialog->Text);
  EXPECT_TRUE(dialog->WarstwaPath->ReadOnly());
  EXPECT_EQ(dialog->Node, nullptr);
  EXPECT_EQ(dialog->View, view.get());
  EXPECT_EQ(dialog->ActiveControl(), dialog->Text);
  std::vector<char32_t> keys;
  for (const std::string& caption :
       {dialog->BitBtn1->Caption(), dialog->SubSearch->Caption(), dialog->Label2->Caption()})
    keys.push_back(platform::AcceleratorOf(caption));
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(std::count(keys.begin(), keys.end(), U'\0'), 0);
}

TEST_F(TextSearchTest, TabFollowsTheScreenEnterConfirmsEscapeCancels) {
  std::vector<std::string> visited;
  responder->AnswerForm([&](platform::TForm& Form) {
    auto& dialog = dynamic_cast<TTextSearch&>(Form);
    dialog.WarstwaPath->SetFocus();
    for (int i = 0; i < 6; ++i) {
      visited.push_back(Form.ActiveControl()->Name());
      Form.ActiveControl()->SendKey(platform::VK_TAB);
    }
    dialog.Text->SetFocus();
    dialog.Text->SetText("ŁÓDŹ");
    dialog.Text->SendKey(platform::VK_RETURN);
  });
  EXPECT_TRUE(SearchTextIntoMarker(*view, marker));
  EXPECT_EQ(visited, (std::vector<std::string>{"WarstwaPath", "BitBtn1", "Text", "SubSearch", "BitBtn2", "BitBtn3"}));
  EXPECT_EQ(marker.Sorted(), At({4, 12}));

  marker.clears = 0;
  responder->AnswerForm([&](platform::TForm& Form) {
    auto& dialog = dynamic_cast<TTextSearch&>(Form);
    dialog.Text->SetText("12");
    dialog.Text->SendKey(platform::VK_ESCAPE);
  });
  EXPECT_FALSE(SearchTextIntoMarker(*view, marker));
  EXPECT_EQ(marker.clears, 0);
  EXPECT_EQ(marker.Sorted(), At({4, 12}));
}

TEST_F(TextSearchTest, AnEmptyTextKeepsTheDialogOpenOnTheText) {
  bool stayed = false;
  bool focused = false;
  responder->AnswerForm([&](platform::TForm& Form) {
    auto& dialog = dynamic_cast<TTextSearch&>(Form);
    dialog.SubSearch->SetFocus();
    dialog.BitBtn2->Click();
    stayed = Form.ModalResult() == platform::mrNone;
    focused = Form.ActiveControl() == dialog.Text;
  });
  responder->AnswerForm([&](platform::TForm& Form) {
    auto& dialog = dynamic_cast<TTextSearch&>(Form);
    dialog.Text->SetText("112");
    dialog.BitBtn2->Click();
  });
  EXPECT_TRUE(SearchTextIntoMarker(*view, marker));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(focused);
  EXPECT_EQ(marker.Sorted(), At({3}));
}

TEST_F(TextSearchTest, CancellingTheDialogLeavesTheMarkerAlone) {
  marker.points = {{99, 99}};
  responder->AnswerForm([&](platform::TForm& Form) {
    auto& dialog = dynamic_cast<TTextSearch&>(Form);
    dialog.Text->SetText("12");
    dialog.BitBtn3->Click();
  });
  EXPECT_FALSE(SearchTextIntoMarker(*view, marker));
  EXPECT_EQ(marker.clears, 0);
  EXPECT_EQ(marker.points, (TPoints{{99, 99}}));
}

// --- The exact lookup ------------------------------------------------------------

TEST_F(TextSearchTest, ExactLookupIsCaseSensitiveAndTakesTheFirstInTheWalk) {
  struct Case {
    const char* pattern;
    TWarstwaOgolna* node;  // none: the root
    double at;             // 0: nothing found
    TPodwarstwa* sublayer;
  };
  const Case cases[] = {
      // Two in OPISY1 (the first in list order) and one in OPISY2.
      {"12", nullptr, 1, opisy1},
      {"12", opisy2->Owner, 11, opisy2},
      {"ŁÓDŹ", nullptr, 4, opisy1},
      {"Łódź", nullptr, 12, opisy2},
      {"łódź", nullptr, 0, nullptr},
      {"1", nullptr, 0, nullptr},
      {"ukryty", nullptr, 0, nullptr},
      {"12", lines->Owner, 0, nullptr},
  };
  for (const Case& c : cases) {
    TWarstwaOgolna& node = c.node != nullptr ? *c.node : *view->Root();
    TSearchHit hit;
    view->SearchTextPattern(c.pattern, node, hit);
    EXPECT_EQ(hit.Sublayer, c.sublayer) << c.pattern;
    if (c.sublayer != nullptr && hit.Object != nullptr) {
      EXPECT_EQ(hit.Object->GetText(), c.pattern);
      EXPECT_EQ(hit.Object->GetStartPoint().X, c.at) << c.pattern;
      EXPECT_EQ(hit.TypeMask & kTextSearchMask, kTextSearchMask);
    }
    ClearSearchHit(hit);
  }
}

}  // namespace

// The "Zmiany w bazie" window: the composed message, the collapsed height,
// "Szczegóły" opening the lists once with the first 100 numbers of each and
// the captions for more, and its keyboard.
#include "parcels/windows/unitywnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

namespace unitywnd_test {

using namespace platform;

constexpr char kFirst[] = "Nie można zablokować wybranych działek i punktów.\r\n";

// Loaded parcels "D1".."Dn" and points "P1".."Pn", owned here; the window
// gets the pointer lists.
struct TItems {
  explicit TItems(int Lots, int Points) {
    for (int i = 1; i <= Lots; ++i) {
      owned_lots.push_back(std::make_unique<TMLot>("D" + std::to_string(i), 0, 0, 0, 0, 0, 0, 0));
      Lots_.push_back(owned_lots.back().get());
    }
    for (int i = 1; i <= Points; ++i) {
      TPointRecord rec;
      rec.Number = "P" + std::to_string(i);
      owned_points.push_back(std::make_unique<TMPointG>(rec, i, 0, 0));
      Points_.push_back(owned_points.back().get());
    }
  }
  std::vector<std::unique_ptr<TMLot>> owned_lots;
  std::vector<std::unique_ptr<TMPointG>> owned_points;
  std::vector<TMLot*> Lots_;
  std::vector<TMPointG*> Points_;
};

class UnityWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(UnityWindowTest, MessageNamesTheCountsOfTheListsGiven) {
  TItems three(3, 3);
  TItems none(0, 0);
  struct Case {
    const char* name;
    const std::vector<TMLot*>* lots;
    const std::vector<TMPointG*>* points;
    std::string text;
  };
  const Case cases[] = {
      {"no parcels, three points", nullptr, &three.Points_,
       std::string(kFirst) + "3 wśród wybranych punktów jest nie aktualnych."},
      {"three parcels, no points", &three.Lots_, nullptr,
       std::string(kFirst) + "3 wśród wybranych działek jest nie aktualnych.\r\n"},
      {"both", &three.Lots_, &three.Points_,
       std::string(kFirst) + "3 wśród wybranych działek jest nie aktualnych.\r\n" +
           "3 wśród wybranych punktów jest nie aktualnych."},
      {"empty lists count as none", &none.Lots_, &none.Points_, kFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TUnityWindow>(c.lots, c.points);
    EXPECT_EQ(w->Caption(), "Zmiany w bazie");
    EXPECT_EQ(w->MsgTxt->Caption(), c.text);
  }
}

// 170/370 of the height, to the nearest pixel as MulDiv gives it.
TEST_F(UnityWindowTest, CollapsedHeightRoundsToTheNearest) {
  const struct {
    int full;
    int collapsed;
  } cases[] = {{370, 170}, {371, 170}, {372, 171}, {369, 170}, {740, 340}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(UnityCollapsedHeight(c.full), c.collapsed) << c.full;
}

// ShowUnityWindow opens it collapsed; "Szczegóły" gives the full height
// back and lists at most 100 numbers of each, in list order, with the
// "Sto pierwszych" captions above 100; a second press is impossible.
TEST_F(UnityWindowTest, DetailsListsTheFirstHundredOnce) {
  struct Case {
    const char* name;
    int lots;    // -1: null list
    int points;  // -1: null list
    const char* lotsCaption;
    const char* pointsCaption;
  };
  const Case cases[] = {
      {"no parcels, three points", -1, 3, "Nieaktualne działki:", "Nieaktualne punkty:"},
      {"exactly 100 of each", 100, 100, "Nieaktualne działki:", "Nieaktualne punkty:"},
      {"101 parcels", 101, 5, "Sto pierwszych nieaktualnych działek", "Nieaktualne punkty:"},
      {"101 points", -1, 101, "Nieaktualne działki:", "Sto pierwszych nieaktualnych punktów"},
      {"many of each", 250, 180, "Sto pierwszych nieaktualnych działek", "Sto pierwszych nieaktualnych punktów"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TItems items(c.lots < 0 ? 0 : c.lots, c.points < 0 ? 0 : c.points);
    const std::vector<TMLot*>* lots = c.lots < 0 ? nullptr : &items.Lots_;
    const std::vector<TMPointG*>* points = c.points < 0 ? nullptr : &items.Points_;
    TScriptedResponder responder(Fail);
    std::vector<std::string> lotNumbers, pointNumbers;
    responder.AnswerForm(
        [&](TForm& f) {
          auto& w = dynamic_cast<TUnityWindow&>(f);
          EXPECT_EQ(w.Height(), UnityCollapsedHeight(w.FullHeight())) << "opens collapsed";
          EXPECT_LT(w.Height(), w.FullHeight());
          EXPECT_EQ(w.LList->Items().Count(), 0) << "nothing listed before Details";
          EXPECT_EQ(w.Details->Caption(), "&Szczegóły");
          EXPECT_TRUE(w.Details->Enabled());
          w.Details->Click();
          EXPECT_FALSE(w.Details->Enabled()) << "the panel opens once";
          EXPECT_EQ(w.Height(), w.FullHeight());
          EXPECT_TRUE(w.LList->Visible());
          EXPECT_TRUE(w.PList->Visible());
          EXPECT_EQ(w.LListTxt->Caption(), c.lotsCaption);
          EXPECT_EQ(w.PListTxt->Caption(), c.pointsCaption);
          // Pressed again (a click reaching a disabled button) it lists
          // nothing twice.
          w.Details->Click();
          lotNumbers = w.LList->Items().ToVector();
          pointNumbers = w.PList->Items().ToVector();
          EXPECT_EQ(w.Height(), w.FullHeight());
          w.BitBtn1->Click();
        },
        "Zmiany w bazie");
    ShowUnityWindow(lots, points);
    EXPECT_EQ(responder.Pending(), 0);
    const auto expected = [](int count, const char* prefix) {
      std::vector<std::string> numbers;
      for (int i = 1; i <= std::min(count, kUnityListLimit); ++i) numbers.push_back(prefix + std::to_string(i));
      return numbers;
    };
    EXPECT_EQ(lotNumbers, expected(c.lots, "D"));
    EXPECT_EQ(pointNumbers, expected(c.points, "P"));
  }
}

// OK has the focus; collapsed, Tab goes between OK and "Szczegóły" only;
// opened, through the two lists. Its letter opens them; Enter and Escape close
// the window with OK.
TEST_F(UnityWindowTest, TabOrderEnterAndEscape) {
  TItems items(2, 2);
  {
    auto w = MakeForm<TUnityWindow>(&items.Lots_, &items.Points_);
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> collapsed, opened;
    responder.AnswerForm([&](TForm& f) {
      auto& u = dynamic_cast<TUnityWindow&>(f);
      first = Focused(f);
      collapsed = TabThrough(f, 2);
      u.Details->SetFocus();
      u.Details->SendKey(VK_SPACE);
      opened.push_back(Focused(f));
      const std::vector<std::string> more = TabThrough(f, 3);
      opened.insert(opened.end(), more.begin(), more.end());
      u.BitBtn1->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(first, "BitBtn1");
    EXPECT_EQ(collapsed, (std::vector<std::string>{"Details", "BitBtn1"}));
    EXPECT_FALSE(w->Details->Enabled()) << "the space bar pressed it";
    EXPECT_EQ(opened, (std::vector<std::string>{"BitBtn1", "LList", "PList", "BitBtn1"}));
  }
  // Its letter S on the focused OK presses "Szczegóły" (as Alt+S does on
  // the screen); the window stays open.
  {
    auto w = MakeForm<TUnityWindow>(&items.Lots_, &items.Points_);
    TScriptedResponder responder(Fail);
    TModalResult after = mrOk;
    responder.AnswerForm([&](TForm& f) {
      f.ActiveControl()->SendKey('S');
      after = f.ModalResult();
      dynamic_cast<TUnityWindow&>(f).BitBtn1->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(after, mrNone);
    EXPECT_FALSE(w->Details->Enabled());
    EXPECT_EQ(w->LList->Items().Count(), 2);
  }
  const struct {
    const char* name;
    const char* from;
    std::uint16_t key;
  } keys[] = {{"Enter on OK", "BitBtn1", VK_RETURN},
              {"Escape on OK", "BitBtn1", VK_ESCAPE},
              {"Escape on Details", "Details", VK_ESCAPE}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    auto w = MakeForm<TUnityWindow>(&items.Lots_, &items.Points_);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& f) {
      auto& from = f.Get<TWinControl>(k.from);
      from.SetFocus();
      from.SendKey(k.key);
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_TRUE(w->Details->Enabled()) << "Enter and Escape close without opening the lists";
  }
}

}  // namespace unitywnd_test

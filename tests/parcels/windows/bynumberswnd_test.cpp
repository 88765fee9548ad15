// The window that adds and deletes connections by the numbers of their end
// points: which numbers are found (only points of the edit set, exactly as
// typed, never one point for both ends), the messages for bad input and
// for what cannot be done, the editor's change, and the numbers moving on
// along the boundary after a success; its two modes and its keyboard.
#include "parcels/windows/bynumberswnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/form_focus.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

namespace bynumberswnd_test {

using namespace platform;

constexpr char kBadFirstText[] = "Zły format pierwszego punktu";
constexpr char kBadSecondText[] = "Zły format drugiego punktu";
constexpr char kCannotAddText[] = "Połączenie nie może zostać zrealizowane";
constexpr char kCannotDeleteText[] = "Połączenie nie istnieje lub nie może zostać usunięte";
constexpr char kNoConnectionText[] = "Połączenie nie istnieje";

// Every point in the edit set but 1-9, which is loaded and left outside.
class ByNumbersWndTest : public editor_fixture::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    MarkAll();
    editor_->EditPoints.Put(PointIndex("1-9"), 0);
  }

  // The connection joining two points (either order), or null.
  TMConnection* Joining(const std::string& A, const std::string& B) const {
    const std::int32_t a = PointIndex(A), b = PointIndex(B);
    for (std::int32_t i = 0; i < Connections().Count(); ++i) {
      TMConnection& c = Connection(i);
      if ((c.PointLo == a && c.PointHi == b) || (c.PointLo == b && c.PointHi == a)) return &c;
    }
    return nullptr;
  }
  void SetState(const std::string& A, const std::string& B, std::uint8_t State) {
    TMConnection* c = Joining(A, B);
    ASSERT_NE(c, nullptr);
    std::unique_lock lock(group_->Lock());
    c->SetState(State);
  }

  // What the window showed after one action.
  struct Outcome {
    std::vector<TShownModal> Boxes;
    std::string Focus, First, Second;
    bool SecondAllSelected = false;
  };
  // Types the two numbers into a shown window, presses its action button
  // (Enter when ByEnter) and closes it.
  Outcome Act(bool AddMode, const std::string& First, const std::string& Second, bool Box,
              bool ByEnter = false) {
    TByNumbersWnd w(*editor_, *group_, editor_->EditPoints, AddMode);
    Outcome out;
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w.FirstPoint->SetText(First);
      w.SecondPoint->SetText(Second);
      if (ByEnter) w.SecondPoint->SendKey(VK_RETURN);
      else if (AddMode) w.AddBtn->Click();
      else w.DelBtn->Click();
      out.Focus = Focused(w);
      out.First = w.FirstPoint->Text();
      out.Second = w.SecondPoint->Text();
      out.SecondAllSelected = w.SecondPoint->SelStart() == 0 &&
                              w.SecondPoint->SelLength() == static_cast<int>(Second.size()) && !Second.empty();
      w.BitBtn1->Click();
    });
    if (Box) responder.AnswerMessageBox(IDOK);
    EXPECT_EQ(w.ShowModal(), mrOk);
    for (const TShownModal& shown : responder.Shown())
      if (shown.kind == TModalKind::MessageBox) out.Boxes.push_back(shown);
    return out;
  }
};

TEST_F(ByNumbersWndTest, RefusesWhatItCannotFindOrDo) {
  const struct {
    const char* Name;
    bool Add;
    const char* First;
    const char* Second;
    const char* Message;
    const char* Focus;  // where a bad number takes the focus
  } rows[] = {
      // The search for the second stops at the first point.
      {"adding one point twice", true, "1-2", "1-2", kCannotAddText, nullptr},
      {"deleting one point twice", false, "1-2", "1-2", kCannotDeleteText, nullptr},
      {"adding to a loaded point outside the edit set", true, "1-8", "1-9", kCannotAddText, nullptr},
      {"deleting at a point outside the edit set", false, "1-9", "1-8", kCannotDeleteText, nullptr},
      {"a number not loaded", true, "1-1", "7-7", kCannotAddText, nullptr},
      // A well-formed number matches only as typed.
      {"a trailing blank", true, "1-1 ", "1-3", kCannotAddText, nullptr},
      // The first edit is checked before the second is looked at.
      {"an empty first edit", true, "", "1.2.3", kBadFirstText, "FirstPoint"},
      {"a malformed first number", false, "1.2.3", "1-2", kBadFirstText, "FirstPoint"},
      {"an empty second edit", true, "1-1", "", kBadSecondText, "SecondPoint"},
      {"a malformed second number", false, "1-1", "1.2.3", kBadSecondText, "SecondPoint"},
      {"deleting where no connection runs", false, "1-1", "1-3", kNoConnectionText, nullptr},
      // A loaded connection not edited is refused by the editor.
      {"deleting a connection the editor refuses", false, "1-1", "1-2", kCannotDeleteText, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::int32_t before = Connections().Count();
    const std::uint8_t loaded = Joining("1-1", "1-2")->State();
    Outcome out = Act(row.Add, row.First, row.Second, true);
    ASSERT_EQ(out.Boxes.size(), 1u);
    EXPECT_EQ(out.Boxes[0].text, row.Message);
    EXPECT_EQ(out.Boxes[0].caption, "");
    EXPECT_EQ(out.Boxes[0].flags & 0xF0, MB_ICONERROR);
    if (row.Focus != nullptr) {
      EXPECT_EQ(out.Focus, row.Focus);
    }
    // Nothing moved on, nothing changed.
    EXPECT_EQ(out.First, row.First);
    EXPECT_EQ(out.Second, row.Second);
    EXPECT_EQ(Connections().Count(), before);
    EXPECT_EQ(Joining("1-1", "1-2")->State(), loaded);
    EXPECT_EQ(editor_->LastDeleted, nullptr);
  }
}

TEST_F(ByNumbersWndTest, ABadFirstNumberIsSelectedForRetyping) {
  TByNumbersWnd w(*editor_, *group_, editor_->EditPoints, true);
  TScriptedResponder responder(Fail);
  int start = -1, length = -1;
  responder.AnswerForm([&](TForm&) {
    w.FirstPoint->SetText("1.2.3");
    w.SecondPoint->SetText("1-2");
    w.SecondPoint->SetFocus();
    w.AddBtn->Click();
    start = w.FirstPoint->SelStart();
    length = w.FirstPoint->SelLength();
    w.BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  w.ShowModal();
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 5);
}

// After a success the second number becomes the first and the second edit
// is selected: the next point is all the user types.
TEST_F(ByNumbersWndTest, ASuccessMovesTheNumbersOn) {
  const std::int32_t before = Connections().Count();
  Outcome added = Act(true, "1-1", "1-3", false);
  EXPECT_TRUE(added.Boxes.empty());
  ASSERT_EQ(Connections().Count(), before + 1);
  ASSERT_NE(Joining("1-1", "1-3"), nullptr);
  EXPECT_EQ(Joining("1-1", "1-3")->State(), 8);
  EXPECT_EQ(added.First, "1-3");
  EXPECT_EQ(added.Second, "1-3");
  EXPECT_TRUE(added.SecondAllSelected);
  EXPECT_EQ(added.Focus, "SecondPoint");

  // Deleting the new one, and an edited one, by Enter.
  Outcome deleted = Act(false, "1-3", "1-1", false, true);
  EXPECT_TRUE(deleted.Boxes.empty());
  EXPECT_EQ(Joining("1-1", "1-3")->State(), 9);
  EXPECT_EQ(deleted.First, "1-1");
  EXPECT_TRUE(deleted.SecondAllSelected);
  SetState("1-4", "1-1", 2);
  Outcome edited = Act(false, "1-4", "1-1", false);
  EXPECT_TRUE(edited.Boxes.empty());
  EXPECT_EQ(Joining("1-1", "1-4")->State(), 6);
  EXPECT_EQ(edited.First, "1-1");
}

// Going on along a boundary: two connections typed one after the other in
// one window, the second with only its far end typed and Enter.
TEST_F(ByNumbersWndTest, ChainsConnectionsInOneWindow) {
  TByNumbersWnd w(*editor_, *group_, editor_->EditPoints, true);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    w.FirstPoint->SetText("1-1");
    w.SecondPoint->SetText("1-3");
    w.SecondPoint->SendKey(VK_RETURN);
    w.SecondPoint->SetText("1-5");
    w.SecondPoint->SendKey(VK_RETURN);
    w.SecondPoint->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w.ShowModal(), mrOk) << "Escape closes as \"Zamknij\"";
  EXPECT_NE(Joining("1-1", "1-3"), nullptr);
  EXPECT_NE(Joining("1-3", "1-5"), nullptr);
  EXPECT_EQ(w.FirstPoint->Text(), "1-5");
}

TEST_F(ByNumbersWndTest, TheModesAndTheKeyboard) {
  const struct {
    bool Add;
    const char* Caption;
    const char* Action;
  } modes[] = {{true, "Dodawanie połączeń", "AddBtn"}, {false, "Usuwanie połączeń", "DelBtn"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.Caption);
    TByNumbersWnd w(*editor_, *group_, editor_->EditPoints, m.Add);
    EXPECT_EQ(w.Caption(), m.Caption);
    EXPECT_EQ(w.Label1->Caption(), "Punkt &pierwszy:");
    EXPECT_EQ(w.Label2->Caption(), "Punkt d&rugi:");
    EXPECT_EQ(w.BitBtn1->Caption(), "&Zamknij");
    EXPECT_EQ(w.AddBtn->Caption(), "&Dodaj");
    EXPECT_EQ(w.DelBtn->Caption(), "&Usuń");
    EXPECT_EQ(w.AddBtn->Visible(), m.Add);
    EXPECT_EQ(w.DelBtn->Visible(), !m.Add);
    EXPECT_EQ(w.AddBtn->Default(), m.Add);
    EXPECT_EQ(w.DelBtn->Default(), !m.Add);
    EXPECT_EQ(w.AddBtn->Left(), w.DelBtn->Left());
    EXPECT_EQ(w.AddBtn->Top(), w.DelBtn->Top());
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      order = TabThrough(f, 4);
      f.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w.ShowModal(), mrOk);
    EXPECT_EQ(first, "FirstPoint");
    EXPECT_EQ(order, (std::vector<std::string>{"SecondPoint", m.Action, "BitBtn1", "FirstPoint"}));
  }
}

}  // namespace bynumberswnd_test

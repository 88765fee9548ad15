// The get-coordinates window: the next proposed number, the items of a
// block (names, order, coinciding points), the file written anew or
// appended, the number texts added as one undo step, the refusals that keep
// the window open, "Lista", the end button and Escape, "Szukaj" over the
// main, extra and contour groups, the text sublayer chosen and forgotten,
// the width rule, the clipboard and the keyboard.
#include "cadastre/windows/getcoordwnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/layer_view.h"
#include "common/scratch_folder.h"
#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "controls/justifypicker.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/point.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace getcoordwnd_test {

using namespace platform;

// The texts of a sublayer's objects with their anchors, "5 (11, 19)".
std::vector<std::string> TextsOf(const TPodwarstwa& Sub) {
  std::vector<std::string> texts;
  const int count = Sub.Objects() != nullptr ? Sub.Objects()->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const auto* text = dynamic_cast<const TNapis*>(Sub.GetObjectAt(i));
    if (text == nullptr) continue;
    texts.push_back(text->Text + " (" + std::to_string(static_cast<int>(text->Position.X)) + ", " +
                    std::to_string(static_cast<int>(text->Position.Y)) + ")");
  }
  return texts;
}

class GetCoordWndTest : public ::testing::Test {
 protected:
  void SetUp() override { GetCoordState() = TGetCoordState{}; }
  void TearDown() override { GetCoordState() = TGetCoordState{}; }

  std::unique_ptr<TGetCoordWnd> Single(double X, double Y) {
    return MakeForm<TGetCoordWnd>(*v.view, 2, std::vector<const TLotsDB*>{}, TRealPoint{X, Y}, nullptr);
  }
  std::unique_ptr<TGetCoordWnd> List(const std::vector<TEGraphObj*>& Members) {
    return MakeForm<TGetCoordWnd>(*v.view, 2, std::vector<const TLotsDB*>{}, TRealPoint{0, 0}, &Members);
  }
  // The names and coordinates of a window's items, "5 10 20".
  static std::vector<std::string> Items(const TGetCoordWnd& W) {
    std::vector<std::string> items;
    for (const auto& c : W.Coords())
      items.push_back(c->Name + " " + std::to_string(static_cast<int>(c->X)) + " " +
                      std::to_string(static_cast<int>(c->Y)));
    return items;
  }
  // The window shown with Fill run on it, then Ok pressed; the result.
  TModalResult OkWith(TGetCoordWnd& W, const std::function<void(TGetCoordWnd&)>& Fill) {
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TGetCoordWnd&>(form);
      Fill(w);
      w.OkBtn->Click();
    });
    return W.ShowModal();
  }

  LayerViewEnvironment env;
  TestLayerView v;
  ScratchFolder dir;
};

// The number proposed after a number: the trailing digits counted up
// without their leading zeros; a text without trailing digits, or with a
// run of digits that does not fit a 32-bit signed integer (or whose
// successor would not), is proposed again unchanged.
TEST_F(GetCoordWndTest, NextNumberCountsUpTheTrailingDigits) {
  const struct {
    const char* text;
    const char* next;
  } cases[] = {
      {"P12", "P13"},
      {"12a", "12a"},
      {"A9", "A10"},
      {"P-009", "P-10"},
      {"99", "100"},
      {"", ""},
      {"007", "8"},
      {"1-", "1-"},
      {"P2147483646", "P2147483647"},
      {"P2147483647", "P2147483647"},
      {"P99999999999999999999", "P99999999999999999999"},
      {"12345678901", "12345678901"},
  };
  for (const auto& c : cases) EXPECT_EQ(TGetCoordWnd::NextNumber(c.text), c.next) << c.text;
}

// After a number was used the next window proposes the one after it.
TEST_F(GetCoordWndTest, TheNextWindowProposesTheNextNumber) {
  auto w = Single(100, 200);
  EXPECT_EQ(w->Caption(), "Pobieranie współrzędnych");
  EXPECT_EQ(w->Number->Text(), "");
  EXPECT_EQ(w->X->Text(), "100.00");
  EXPECT_EQ(w->Y->Text(), "200.00");
  EXPECT_EQ(OkWith(*w, [](TGetCoordWnd& d) { d.Number->SetText("P12"); }), mrOk);
  w.reset();
  EXPECT_EQ(GetCoordState().LastNumber, "P12");
  EXPECT_EQ(Single(0, 0)->Number->Text(), "P13");
}

// A block of a text "K1" and a line from (10, 20) to (30, 20), numbered
// from 5 with the file and the texts wanted: three lines in the order of X
// and Y, and only the two new numbers placed, shifted, as one undo step
// that takes both back.
TEST_F(GetCoordWndTest, ABlockIsNumberedWrittenAndPlacedAsOneUndoStep) {
  TNapisT k1(TRealPoint{15, 25}, "K1");
  TDefSpecLinia line(TRealPoint{30, 20}, TRealPoint{10, 20});
  const std::string file = dir / "wsp.txt";
  GetCoordState().LastTextSub = v.text0;
  auto w = List({&k1, &line});
  EXPECT_TRUE(w->ListMode());
  for (TWinControl* c : {static_cast<TWinControl*>(w->X), static_cast<TWinControl*>(w->Y),
                         static_cast<TWinControl*>(w->SearchBtn), static_cast<TWinControl*>(w->CoordToClipboard)})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  EXPECT_EQ(Items(*w), (std::vector<std::string>{" 10 20", "K1 15 25", " 30 20"}));
  const TModalResult result = OkWith(*w, [&](TGetCoordWnd& d) {
    d.Number->SetText("5");
    d.Descr->SetText("granica");
    d.Save->SetChecked(true);
    d.OpenFileMode->SetItemIndex(TGetCoordWnd::kNewFile);
    d.FileName->SetText(file);
    d.SaveOnLayer->SetChecked(true);
    d.DX->SetValue(1);
    d.DY->SetValue(-1);
    d.TextHeight->SetValue(2.5);
    d.TextAlign->SetJustyfikacja(3);
    d.TextUnderline->SetChecked(true);
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(Items(*w), (std::vector<std::string>{"5 10 20", "K1 15 25", "6 30 20"}));
  EXPECT_EQ(ScratchFolder::Get(file), "5 10.00 20.00 granica\r\nK1 15.00 25.00 granica\r\n6 30.00 20.00 granica\r\n");
  EXPECT_EQ(TextsOf(*v.text0), (std::vector<std::string>{"5 (11, 19)", "6 (31, 19)"}));
  const auto* first = dynamic_cast<const TWysNapis*>(v.text0->GetObjectAt(0));
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->Height, 2.5f);
  EXPECT_EQ(first->GetJustyfikacja(), 3);
  EXPECT_TRUE(first->IsUnderline());

  TUndoManager& undo = *v.view->GetUndoManager();
  ASSERT_EQ(undo.Count(), 1);
  auto* group = dynamic_cast<TBlockUndoOperation*>(undo.Operation(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetName(), "Dodawanie numerów");
  ASSERT_EQ(group->Count(), 2);
  EXPECT_EQ(group->Member(0)->GetName(), "Dodanie numeru");
  undo.Undo(1);
  EXPECT_EQ(TextsOf(*v.text0), std::vector<std::string>{});
  // The last number given out is the next window's start.
  EXPECT_EQ(GetCoordState().LastNumber, "6");
  EXPECT_TRUE(GetCoordState().LastSaveOnLayer);
  EXPECT_EQ(GetCoordState().LastJustification, 3);
}

// A block whose items all have names adds no text: no undo step at all.
TEST_F(GetCoordWndTest, ABlockOfNamedItemsOpensNoUndoGroup) {
  TNapisT a(TRealPoint{1, 2}, "A1");
  TNapisT b(TRealPoint{3, 4}, "A2");
  GetCoordState().LastTextSub = v.text0;
  auto w = List({&a, &b});
  EXPECT_EQ(OkWith(*w, [](TGetCoordWnd& d) {
              d.Number->SetText("1");
              d.SaveOnLayer->SetChecked(true);
            }),
            mrOk);
  EXPECT_EQ(v.view->GetUndoManager()->Count(), 0);
  EXPECT_EQ(TextsOf(*v.text0), std::vector<std::string>{});
}

// Coinciding items give one: a line's end on a symbol, also when another
// item of the same X lies between them in the order of X alone; a text on
// a line's end keeps its name; arcs give their two ends, other members
// nothing.
TEST_F(GetCoordWndTest, CoincidingItemsGiveOneItem) {
  TDefSpecLinia line(TRealPoint{10, 20}, TRealPoint{30, 20});
  TGrSymbol onEnd(TRealPoint{30, 20}, nullptr);
  TGrSymbol between(TRealPoint{30, 5}, nullptr);
  TNapisT onStart(TRealPoint{10, 20}, "K2");
  TPunkt point(TRealPoint{50, 50});
  const struct {
    const char* name;
    std::vector<TEGraphObj*> members;
    std::vector<std::string> items;
  } cases[] = {
      {"a symbol on a line's end", {&line, &onEnd}, {" 10 20", " 30 20"}},
      {"the symbol first", {&onEnd, &line}, {" 10 20", " 30 20"}},
      {"another item of that X between", {&line, &between, &onEnd}, {" 10 20", " 30 5", " 30 20"}},
      {"a text on a line's start", {&line, &onStart}, {"K2 10 20", " 30 20"}},
      {"a point gives nothing", {&point, &onEnd}, {" 30 20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Items(*List(c.members)), c.items);
  }
}

// "istniejącego" appends to an existing file (and makes a missing one);
// "nowego" replaces it. A single point's line is the texts of the edits.
TEST_F(GetCoordWndTest, ExistingFileIsAppendedToAndNewFileReplaced) {
  const std::string file = dir / "punkty.txt";
  const struct {
    const char* name;
    int mode;
    bool before;
    std::string expected;
  } cases[] = {
      {"existing", TGetCoordWnd::kExistingFile, true, "stara linia\r\nP1 1.50 2.25 słup\r\n"},
      {"existing, none yet", TGetCoordWnd::kExistingFile, false, "P1 1.50 2.25 słup\r\n"},
      {"new", TGetCoordWnd::kNewFile, true, "P1 1.50 2.25 słup\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(file.c_str());
    if (c.before) dir.Put("punkty.txt", "stara linia\r\n");
    auto w = Single(1.5, 2.25);
    EXPECT_EQ(OkWith(*w,
                     [&](TGetCoordWnd& d) {
                       d.Number->SetText("P1");
                       d.Descr->SetText("słup");
                       d.Save->SetChecked(true);
                       d.OpenFileMode->SetItemIndex(c.mode);
                       d.FileName->SetText(file);
                     }),
              mrOk);
    // Code page 1250: "ł" is one byte.
    EXPECT_EQ(ScratchFolder::Get(file), Utf8ToCp1250(c.expected));
  }
  // Every window starts with "istniejącego"; the other choices are kept.
  auto w = Single(0, 0);
  EXPECT_EQ(w->OpenFileMode->ItemIndex(), TGetCoordWnd::kExistingFile);
  EXPECT_TRUE(w->Save->Checked());
  EXPECT_EQ(w->FileName->Text(), file);
  EXPECT_EQ(w->Descr->Text(), "słup");
}

// "Lista" without the file saves as Ok does (here a text) and shows no
// file; with the file it shows the file in the editor.
TEST_F(GetCoordWndTest, ListWithoutAFileSavesLikeOkAndShowsNothing) {
  GetCoordState().LastTextSub = v.text0;
  {
    auto w = Single(40, 60);
    EXPECT_FALSE(w->ViewBtn->Enabled());
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      d.Number->SetText("7");
      d.SaveOnLayer->SetChecked(true);
      d.SetModalResult(mrYes);
    });
    EXPECT_EQ(w->ShowModal(), mrYes);
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  EXPECT_EQ(TextsOf(*v.text0), std::vector<std::string>{"7 (40, 60)"});
  ASSERT_EQ(v.view->GetUndoManager()->Count(), 1);
  EXPECT_EQ(v.view->GetUndoManager()->Operation(0)->GetName(), "Dodanie numeru");

  const std::string file = dir / "lista.txt";
  auto w = Single(1, 2);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TGetCoordWnd&>(form);
    d.SaveOnLayer->SetChecked(false);
    d.Save->SetChecked(true);
    d.FileName->SetText(file);
    d.ViewBtn->Click();
  });
  std::string shownFile;
  responder.AnswerForm([&](TForm& form) {
    shownFile = dynamic_cast<TkbeditForm&>(form).FileName();
    form.SetModalResult(mrCancel);
  });
  EXPECT_EQ(w->ShowModal(), mrYes);
  EXPECT_EQ(shownFile, file);
  EXPECT_EQ(ScratchFolder::Get(file), "8 1.00 2.00 \r\n");
}

// The refusals: each says why under an empty caption with the stop icon,
// the window stays open with what was entered, and nothing is saved; the
// end button then closes it with No.
TEST_F(GetCoordWndTest, RefusalsKeepTheWindowOpenAndSaveNothing) {
  const std::string missing = dir / "brak/wsp.txt";
  const struct {
    const char* name;
    bool sub;
    std::function<void(TGetCoordWnd&)> fill;
    const char* message;
  } cases[] = {
      {"no file name", false,
       [](TGetCoordWnd& d) {
         d.Save->SetChecked(true);
         d.FileName->SetText("");
       },
       "Nie podano nazwy pliku"},
      {"no text sublayer", false, [](TGetCoordWnd& d) { d.SaveOnLayer->SetChecked(true); },
       "Nie wybrano podwarstwy tekstowej"},
      {"no number", true,
       [](TGetCoordWnd& d) {
         d.SaveOnLayer->SetChecked(true);
         d.Number->SetText("");
       },
       "Nie podano numeru"},
      {"a file that cannot be opened", false,
       [&](TGetCoordWnd& d) {
         d.Save->SetChecked(true);
         d.FileName->SetText(missing);
       },
       "Nie można otworzyć pliku"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetCoordState() = TGetCoordState{};
    GetCoordState().LastTextSub = c.sub ? v.text0 : nullptr;
    auto w = Single(3, 4);
    TScriptedResponder responder(Fail);
    std::string kept;
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      d.Number->SetText("P5");
      c.fill(d);
      d.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      kept = d.Number->Text();
      d.EndBtn->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrNo);
    // The window itself, then the box.
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, c.message);
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(kept, std::string(c.name) == std::string("no number") ? "" : "P5");
    EXPECT_EQ(GetCoordState().LastNumber, "");
    EXPECT_EQ(TextsOf(*v.text0), std::vector<std::string>{});
    EXPECT_FALSE(FileExists(missing));
  }
}

// The end button and Escape close with No and save nothing, though the
// same entries confirmed with Ok are saved.
TEST_F(GetCoordWndTest, EndButtonAndEscapeCloseWithNoAndSaveNothing) {
  const std::string file = dir / "koniec.txt";
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "end button");
    auto w = Single(5, 6);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      d.Number->SetText("Z1");
      d.Save->SetChecked(true);
      d.FileName->SetText(file);
      if (escape) {
        d.Descr->SetFocus();
        d.Descr->SendKey(VK_ESCAPE);
      } else {
        d.EndBtn->Click();
      }
    });
    EXPECT_EQ(w->ShowModal(), mrNo);
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(GetCoordState().LastNumber, "");
    EXPECT_FALSE(GetCoordState().LastSaveToFile);
  }
}

// "Szukaj" takes the number of the point at X, Y from the first group that
// has one, main before extra before contours, the last such point of the
// group; without one it says so and changes nothing.
TEST_F(GetCoordWndTest, SearchLooksInMainExtraAndContourGroups) {
  ScratchFolder mainDir, extraDir, contourDir;
  TConfig config;
  TFakeLotsView lotsView;
  auto group = [&](const ScratchFolder& Dir, std::int32_t Kind,
                   const std::vector<std::tuple<const char*, double, double>>& Points) {
    auto base = MakeSmallBase(Dir.Path(), 7);
    for (const auto& [number, x, y] : Points) PutSmallPoint(*base, number, x, y);
    auto made = std::make_unique<TLotsDB>(std::move(base), Kind, "", "ID", lotsView, config, "G", "");
    made->Load(nullptr, nullptr);
    return made;
  };
  auto main = group(mainDir, kLotsMain, {{"1-1", 0, 0}});
  auto extra = group(extraDir, kLotsExtra, {{"7-1", 10, 10}, {"7-2", 10, 10}, {"7-3", 20, 20}});
  auto contours = group(contourDir, kLotsContours, {{"9-1", 20, 20}, {"9-9", 30, 30}});
  const struct {
    double x, y;
    const char* number;
  } cases[] = {
      {0, 0, "1-1"}, {10, 10, "7-2"}, {20, 20, "7-3"}, {30, 30, "9-9"}, {40, 40, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    auto w = MakeForm<TGetCoordWnd>(*v.view, 2, std::vector<const TLotsDB*>{main.get(), extra.get(), contours.get()},
                                    TRealPoint{c.x, c.y}, nullptr);
    w->Number->SetText("stary");
    TScriptedResponder responder(Fail);
    if (c.number == nullptr) responder.AnswerMessageBox(IDOK);
    w->SearchBtn->Click();
    EXPECT_EQ(w->Number->Text(), c.number != nullptr ? c.number : "stary");
    if (c.number == nullptr) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, "Punktu nie znaleziono");
    }
  }
}

// The text sublayer: the choose button takes only a text sublayer, at once
// and for the next windows; a window over a view whose tree no longer holds
// it forgets it. Ticking "Zapis na warstwę tekstową" widens the window by
// the tree and the layer panel and 25; unticking gives the design width.
TEST_F(GetCoordWndTest, TheTextSublayerIsChosenKeptAndForgotten) {
  auto w = Single(0, 0);
  const int design = w->ClientWidth();
  EXPECT_EQ(w->DesignWidth(), design);
  EXPECT_FALSE(w->TreePanel->Visible());
  w->SaveOnLayer->SetChecked(true);
  EXPECT_EQ(w->ClientWidth(), w->WarstwyTree->Width() + design + w->LayerPanel->Width() + 25);
  EXPECT_TRUE(w->TreePanel->Visible());
  w->SaveOnLayer->SetChecked(false);
  EXPECT_EQ(w->ClientWidth(), design);

  w->WarstwyTree->SetSelected(v.line0->GetTreeNode());
  w->SelectLayer->Click();
  EXPECT_EQ(GetCoordState().LastTextSub, nullptr);
  EXPECT_EQ(w->LayerName->Caption(), "");
  w->WarstwyTree->SetSelected(v.text0->GetTreeNode());
  w->SelectLayer->Click();
  EXPECT_EQ(GetCoordState().LastTextSub, v.text0);
  EXPECT_EQ(w->LayerName->Caption(), "T \\  0");
  w.reset();
  EXPECT_EQ(Single(0, 0)->LayerName->Caption(), "T \\  0");
  EXPECT_EQ(GetCoordState().LastTextSub, v.text0);

  TestLayerView other("Inny");
  auto elsewhere = MakeForm<TGetCoordWnd>(*other.view, 2, std::vector<const TLotsDB*>{}, TRealPoint{}, nullptr);
  EXPECT_EQ(elsewhere->LayerName->Caption(), "");
  EXPECT_EQ(GetCoordState().LastTextSub, nullptr);
}

// The coordinates as shown, with the setting's decimals, go to the
// clipboard.
TEST_F(GetCoordWndTest, CoordinatesGoToTheClipboard) {
  auto w = MakeForm<TGetCoordWnd>(*v.view, 3, std::vector<const TLotsDB*>{}, TRealPoint{12.3456, -4}, nullptr);
  w->CoordToClipboard->Click();
  EXPECT_EQ(ClipboardText(), "12.346 -4.000");
  // Above 6 decimals counts as 6.
  auto wide = MakeForm<TGetCoordWnd>(*v.view, 9, std::vector<const TLotsDB*>{}, TRealPoint{1, 2}, nullptr);
  EXPECT_EQ(wide->X->Text(), "1.000000");
}

// Shown modally: the number has the focus; Tab goes down the column, the
// tree and its choose button when the texts are wanted, and the buttons; "Pomoc" asks for topic 4042; Enter is Ok, Escape the end. Every
// "&" letter is its own.
TEST_F(GetCoordWndTest, TheKeyboardGoesDownTheWindowAndConfirms) {
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  GetCoordState().LastSaveToFile = true;
  GetCoordState().LastCoordFile = dir / "klawisze.txt";
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    GetCoordState().LastSaveOnLayer = ok;
    auto w = Single(1, 1);
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    TScriptedResponder responder(Fail);
    std::string start;
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      start = Focused(d);
      order = TabThrough(d, ok ? 23 : 21);
      d.HelpBtn->SetFocus();
      d.HelpBtn->SendKey(VK_SPACE);
      d.Descr->SetFocus();
      d.Descr->SendKey(ok ? VK_RETURN : VK_ESCAPE);
    });
    if (ok) {
      // No sublayer chosen: Enter is refused; the end button ends it.
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([](TForm& form) {
        auto& d = dynamic_cast<TGetCoordWnd&>(form);
        d.EndBtn->SetFocus();
        d.EndBtn->SendKey(VK_SPACE);
      });
    }
    EXPECT_EQ(w->ShowModal(), mrNo);
    EXPECT_EQ(start, "Number");
    std::vector<std::string> expected{"SearchBtn", "X",  "Y",          "CoordToClipboard", "Descr",
                                      "Save",      "OpenFileMode", "FileName", "ChangeBtn", "SaveOnLayer",
                                      "DX",        "DY", "TextAlign",  "TextHeight",       "TextUnderline"};
    if (ok) {
      expected.push_back("WarstwyTree");
      expected.push_back("SelectLayer");
    }
    for (const char* button : {"OkBtn", "ViewBtn", "EndBtn", "HelpBtn"}) expected.push_back(button);
    expected.push_back("Number");
    expected.push_back("SearchBtn");
    EXPECT_EQ(order, expected);
    if (ok) {
      ASSERT_GE(responder.Shown().size(), 2u);
      EXPECT_EQ(responder.Shown()[1].text, "Nie wybrano podwarstwy tekstowej");
    }
  }
  EXPECT_EQ(topics, (std::vector<int>{4042, 4042}));
  SetHelpHandler(nullptr);
}

}  // namespace getcoordwnd_test

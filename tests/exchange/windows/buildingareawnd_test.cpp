// The window of the two building commands, driven as a user drives it: the
// flat buttons that take a line and a text sublayer, OK refused without
// both, the exclusion character taken at OK, the two save dialogs sharing
// one folder, and the keyboard.
#include "exchange/windows/buildingareawnd.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/layer_view.h"
#include "exchange/windows/remembered.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace {

using namespace platform;

class BuildingAreaWndTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetExchangeChoices(); }
  void TearDown() override { ForgetExchangeChoices(); }

  static void Select(TWarstwyTreeForm& w, TWarstwaOgolna* Node) {
    w.WarstwyTree->SetSelected(Node != nullptr ? Node->GetTreeNode() : nullptr);
  }

  LayerViewEnvironment env;
  TestLayerView v;
};

TEST_F(BuildingAreaWndTest, CaptionsAndDefaultsOfBothCommands) {
  auto areas = MakeForm<TBuildingAreaWnd>(*v.view, false);
  EXPECT_EQ(areas->Caption(), "Obliczanie powierzchni budynków");
  EXPECT_EQ(areas->HelpContext(), 4041);
  EXPECT_EQ(areas->OutFileName(), "Pow.txt");
  EXPECT_EQ(areas->ErrorFileName(), "Bledy.txt");
  EXPECT_EQ(areas->OutSign->Text(), "#");
  EXPECT_EQ(areas->OutSign->MaxLength(), 1);
  EXPECT_EQ(areas->LineLayerBtn->Hint(), "Wybierz podwarstwę liniową");
  EXPECT_EQ(areas->TextLayerBtn->Hint(), "Wybierz podwarstwę tekstową");
  EXPECT_FALSE(areas->Outlines());
  auto outlines = MakeForm<TBuildingAreaWnd>(*v.view, true);
  EXPECT_EQ(outlines->Caption(), "Budowa obiektów");
  EXPECT_EQ(outlines->HelpContext(), 55);
  EXPECT_EQ(outlines->OutFileName(), "Obj.txt");
  EXPECT_TRUE(outlines->Outlines());
}

// Each flat button takes the selected node only when it is a sublayer of
// its kind; the panel beside it shows "layer \ sublayer".
TEST_F(BuildingAreaWndTest, FlatButtonsTakeOnlySublayersOfTheirKind) {
  auto w = MakeForm<TBuildingAreaWnd>(*v.view, false);
  struct Case {
    TWarstwaOgolna* node;
    bool line;  // the line button, else the text button
    bool taken;
  };
  const Case cases[] = {{v.catalogue, true, false}, {v.lines, true, false}, {v.text0, true, false},
                        {v.line1, true, true},      {nullptr, true, false}, {v.line0, false, false},
                        {v.texts, false, false},    {v.text0, false, true}, {v.catalogue, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line ? "linie: " : "teksty: ") + (c.node != nullptr ? c.node->Name : "nic"));
    TPanel& panel = c.line ? *w->LineLayerName : *w->TextLayerName;
    const auto chosen = [&]() -> TWarstwaOgolna* {
      return c.line ? static_cast<TWarstwaOgolna*>(w->LineSublayer()) : w->TextSublayer();
    };
    TWarstwaOgolna* before = chosen();
    const std::string shown = panel.Caption();
    Select(*w, c.node);
    (c.line ? w->LineLayerBtn : w->TextLayerBtn)->Click();
    if (c.taken) {
      EXPECT_EQ(chosen(), c.node);
      EXPECT_EQ(panel.Caption(), c.node->Owner->Name + " \\ " + c.node->Name);
    } else {
      EXPECT_EQ(chosen(), before);
      EXPECT_EQ(panel.Caption(), shown);
    }
  }
}

// OK without both sublayers is refused and the window stays; with both it
// takes the first character of "Znak wyłączający:" (none when empty).
TEST_F(BuildingAreaWndTest, OkNeedsBothSublayersAndTakesTheExclusionCharacter) {
  auto w = MakeForm<TBuildingAreaWnd>(*v.view, false);
  const auto refused = [&] {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), mrNone);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Nie wybrano podwarstwy tekstowej lub liniowej");
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags & 0xF0u, static_cast<unsigned>(MB_ICONERROR));
  };
  refused();
  Select(*w, v.line0);
  w->LineLayerBtn->Click();
  refused();
  Select(*w, v.text0);
  w->TextLayerBtn->Click();
  for (const auto& [typed, taken] : std::vector<std::pair<std::string, std::string>>{{"#", "#"}, {"", ""}, {"ż", "ż"}}) {
    SCOPED_TRACE(typed);
    TScriptedResponder responder(Fail);
    w->OutSign->SetText(typed);
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), mrOk);
    EXPECT_EQ(w->Exclusion(), taken);
    EXPECT_TRUE(responder.Shown().empty());
    w->SetModalResult(mrNone);
  }
}

// Both save dialogs ask before overwriting, start in the one folder last
// chosen in either with the edit's name, and give the edit the name chosen.
TEST_F(BuildingAreaWndTest, TheSaveDialogsShareTheirFolder) {
  auto w = MakeForm<TBuildingAreaWnd>(*v.view, true);
  TScriptedResponder responder(Fail);
  struct Seen {
    std::string title, dir, name;
    unsigned options;
  };
  std::vector<Seen> seen;
  const auto answer = [&](const std::string& Path, bool Ok = true) {
    responder.AnswerDialog([&seen, Path, Ok](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      seen.push_back({save.Title(), save.InitialDir(), save.FileName(), save.Options()});
      save.SetFileName(Path);
      return Ok;
    });
  };
  answer("/dane/budynki/wynik.txt");
  w->OutFileBtn->Click();
  answer("/dane/inne/bledy.txt");
  w->ErrorFileBtn->Click();
  answer("/dane/nic.txt", false);
  w->OutFileBtn->Click();
  EXPECT_EQ(w->OutFileName(), "/dane/budynki/wynik.txt");
  EXPECT_EQ(w->ErrorFileName(), "/dane/inne/bledy.txt");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].title, "Podaj nazwę pliku wynikowego");
  EXPECT_EQ(seen[0].dir, "");
  EXPECT_EQ(seen[0].name, "Obj.txt");
  EXPECT_EQ(seen[1].title, "Podaj nazwę pliku gdzie będą zapisywane błędy");
  EXPECT_EQ(seen[1].dir, "/dane/budynki");
  EXPECT_EQ(seen[1].name, "Bledy.txt");
  EXPECT_EQ(seen[2].dir, "/dane/inne");
  EXPECT_EQ(seen[2].name, "/dane/budynki/wynik.txt");
  for (const Seen& s : seen) EXPECT_EQ(s.options & (ofOverwritePrompt | ofHideReadOnly | ofPathMustExist),
                                       ofOverwritePrompt | ofHideReadOnly | ofPathMustExist);
}

// Shown modally: the tree has the focus, Tab goes down the right column and
// through the buttons, Escape cancels, Enter confirms once both sublayers
// are chosen (the flat buttons pressed by Alt+L and Alt+T); "Pomoc" asks
// for the window's topic; the "&" letters are the window's own.
TEST_F(BuildingAreaWndTest, TheKeyboardFollowsTheScreen) {
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  const std::vector<std::string> expected{"OutSign",    "OutFile",  "OutFileBtn",   "ErrorFile", "ErrorFileBtn",
                                          "HelpButton", "OkButton", "CancelButton", "WarstwyTree"};
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = MakeForm<TBuildingAreaWnd>(*v.view, false);
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    TScriptedResponder responder(Fail);
    std::string start;
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& form) {
      start = Focused(form);
      order = TabThrough(form, static_cast<int>(expected.size()));
      w->HelpButton->SetFocus();
      w->HelpButton->SendKey(VK_SPACE);
      w->OutFile->SetFocus();
      if (ok) {
        responder.AnswerMessageBox(IDOK);
        w->OutFile->SendKey(VK_RETURN);
        // The flat buttons by their labels' keys, the tree focused.
        w->WarstwyTree->SetFocus();
        Select(*w, v.line0);
        w->WarstwyTree->SendKey('T', ssAlt);  // a line sublayer: not a text one
        EXPECT_EQ(w->TextLayerName->Caption(), "");
        w->WarstwyTree->SendKey('L', ssAlt);
        Select(*w, v.text0);
        w->WarstwyTree->SendKey('T', ssAlt);
        EXPECT_NE(w->LineLayerName->Caption(), "");
        EXPECT_NE(w->TextLayerName->Caption(), "");
        w->OutFile->SetFocus();
      }
      w->OutFile->SendKey(ok ? VK_RETURN : VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(start, "WarstwyTree");
    EXPECT_EQ(order, expected);
    EXPECT_EQ(responder.Pending(), 0);
  }
  EXPECT_EQ(topics, (std::vector<int>{4041, 4041}));
  SetHelpHandler(nullptr);
}

}  // namespace

// The "Import działek" window: its controls as they start (by what the
// command tells it), the enabling rules of the move and the survey document,
// "Nieprawidłowea wartość" keeping the window open whichever way it is
// closed, the import folder kept between openings and apart from the
// exchange directory, the report dialog, help, and the keyboard (tab order,
// Enter, Escape, distinct letters).
#include "parcels/text_exchange/lotsimportwnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "parcels/text_exchange/exchangedir.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace lotsimportwnd_test {

using namespace platform;

// Drives the lot import window through its own controls, with a scripted responder playing the
// user wherever the window, a message box or a file dialog goes modal. Answers are queued before
// the call that opens the modal and are used up in the order queued, so the queue also fixes the
// expected sequence of dialogs. Checks that belong to an open window run inside the queued
// handlers; the rest read the form after ShowModal returns. The import folder and the exchange
// directory outlive a window, so the fixture clears both around each test.
class LotsImportWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    TLotsImportWnd::ResetImportFolder();
    ResetExchangeDirectory();
  }
  void TearDown() override {
    TLotsImportWnd::ResetImportFolder();
    // Clearing here too keeps a directory set by a test, such as "/eksport", from becoming the
    // starting state of whatever runs next in the same process.
    ResetExchangeDirectory();
  }
};

TEST_F(LotsImportWndTest, ControlsStartAsTheCommandAsks) {
  struct Case {
    const char* name;
    TLotsImportWndContext context;
    // Expected state: Align and ImpOperat are greyed when not allowed, while OldLandsNumbers is
    // hidden altogether.
    bool align, impOperat, oldNumbers;
  };
  // Each flag is raised alone, so a flag wired to the wrong control shows up: {false, true, false}
  // must enable Align and leave the other two as in the first row.
  const Case cases[] = {
      {"nothing allowed", {false, false, false}, false, false, false},
      {"documents open", {true, false, false}, false, true, false},
      {"justification allowed", {false, true, false}, true, false, false},
      {"old contour numbers", {false, false, true}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TLotsImportWnd>(c.context);
    EXPECT_EQ(w->Caption(), "Import działek");
    EXPECT_EQ(w->HelpContext(), 339);
    EXPECT_EQ(w->BorderStyle(), TFormBorderStyle::Dialog);
    EXPECT_EQ(w->Position(), TPosition::ScreenCenter);
    EXPECT_EQ(w->Align->Enabled(), c.align);
    EXPECT_EQ(w->ImpOperat->Enabled(), c.impOperat);
    EXPECT_EQ(w->OldLandsNumbers->Visible(), c.oldNumbers);
    // The same in every case.
    EXPECT_EQ(w->Primary->Text(), "");
    EXPECT_EQ(w->Secondary->Text(), "");
    EXPECT_EQ(w->PointsGroup->Caption(), "Modyfikacja punktów");
    const struct {
      TCheckBox* box;
      const char* caption;
      bool checked;
    } boxes[] = {
        {w->Coordinates, "Współrzędnych p&unktu", false},
        {w->Feature, "&Cechy", false},
        {w->Stabilization, "&Stabilizacji", false},
        {w->NCoordinates, "Współrzędnych &numeru punktu", true},
        {w->Align, "&Odnośnika i justyfikacji", false},
        {w->Operat, "Opera&tu", false},
        {w->ImpOperat, "&Importować operaty", false},
        {w->DefaultStab, "Domyślna st&abilizacja dla punktów", false},
        {w->OldLandsNumbers, "Numery &konturów w starym formacie", false},
    };
    for (const auto& b : boxes) {
      EXPECT_EQ(b.box->Caption(), b.caption);
      EXPECT_EQ(b.box->Checked(), b.checked) << b.caption;
      // Compares two truth values, so it checks both directions. Feature gives true == true;
      // ImpOperat lies outside the group and gives false == false. A box moved into or out of the
      // group makes the sides differ.
      EXPECT_EQ(b.box->Parent() == w->PointsGroup,
                b.box != w->ImpOperat && b.box != w->DefaultStab && b.box != w->OldLandsNumbers)
          << b.caption;
    }
    // Holds even in the "documents open" case: Operat depends on ImpOperat being ticked, and that
    // box starts unticked.
    EXPECT_FALSE(w->Operat->Enabled());
    EXPECT_FALSE(w->Displacement->Enabled());
    EXPECT_EQ(w->Displacement->Text(), "");
    EXPECT_EQ(w->Label1->Caption(), "Plik pie&rwotny:");
    EXPECT_EQ(w->Label2->Caption(), "Plik &wtórny:");
    EXPECT_EQ(w->Label3->Caption(), "&Graniczne przesunięcie współrzędnych:");
    EXPECT_EQ(w->Label4->Caption(), "m");
    EXPECT_EQ(w->Label5->Caption(), "Domyślna c&echa dla punktów:");
    EXPECT_EQ(w->Button1->Caption(), "Pr&zeglądaj...");
    EXPECT_EQ(w->Button2->Caption(), "Przeglą&daj...");
    EXPECT_EQ(w->DefaultFeature->Text(), "0");
    EXPECT_EQ(w->DefaultFeatureValue(), 0);
    EXPECT_EQ(w->OkBtn->Caption(), "OK");
    EXPECT_EQ(w->HelpBtn->Caption(), "&Pomoc");
    EXPECT_EQ(w->CancelBtn->Caption(), "Anuluj");
    EXPECT_EQ(w->OpenDialog->Title(), "Import działek");
    // The mask drops other option bits; comparing with both flags, rather than with non-zero,
    // requires the two of them together.
    EXPECT_EQ(w->OpenDialog->Options() & (ofFileMustExist | ofPathMustExist), ofFileMustExist | ofPathMustExist);
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  }
}

TEST_F(LotsImportWndTest, MoveFollowsCoordinatesAndDocumentFollowsImport) {
  auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{true, true, false});
  // Reads the three controls afresh on each call: the edit, its label and the unit "m" must switch
  // together.
  const auto moveEnabled = [&] {
    return std::vector<bool>{w->Displacement->Enabled(), w->Label3->Enabled(), w->Label4->Enabled()};
  };
  w->Coordinates->Click();
  EXPECT_EQ(moveEnabled(), (std::vector<bool>{true, true, true}));
  w->Coordinates->Click();
  EXPECT_EQ(moveEnabled(), (std::vector<bool>{false, false, false}));
  // Ticking from code must apply the same rule as a click, since a handler bound to clicks alone
  // would leave the edit greyed here.
  w->Coordinates->SetChecked(true);
  EXPECT_EQ(moveEnabled(), (std::vector<bool>{true, true, true}));

  w->ImpOperat->Click();
  EXPECT_TRUE(w->Operat->Enabled());
  // Operat is ticked before ImpOperat is cleared, so the lock is tested on a ticked box too.
  w->Operat->Click();
  w->ImpOperat->Click();
  EXPECT_FALSE(w->Operat->Enabled());
  EXPECT_FALSE(w->Feature->Checked()) << "the others stay as they are";
}

// The move is checked however the window closes: OK, "Anuluj", Escape.
TEST_F(LotsImportWndTest, InvalidMoveKeepsTheWindowOpenAlsoOnCancel) {
  struct Case {
    const char* name;
    bool coordinates;
    std::string move;
    std::function<void(TLotsImportWnd&)> close;
    bool refused;
    // For a refused case this is the result of the second attempt, made with the same close action
    // once the move has been corrected.
    TModalResult result;
  };
  const auto ok = [](TLotsImportWnd& w) { w.OkBtn->Click(); };
  const auto cancel = [](TLotsImportWnd& w) { w.CancelBtn->Click(); };
  // Escape goes to Secondary, which holds the focus at that moment, not to the edit with the wrong
  // value.
  const auto escape = [](TLotsImportWnd& w) { w.Secondary->SendKey(VK_ESCAPE); };
  // The move counts only while Coordinates is ticked: "abc" is refused in the first row and
  // accepted in the last. The decimal sign is a point, so "0,05" fails where "0.05" passes, and an
  // empty move, a negative one and "inf" are refused as well.
  const Case cases[] = {
      {"letters, OK", true, "abc", ok, true, mrOk},
      {"letters, Anuluj", true, "abc", cancel, true, mrCancel},
      {"letters, Escape", true, "abc", escape, true, mrCancel},
      {"empty, OK", true, "", ok, true, mrOk},
      {"a comma, OK", true, "0,05", ok, true, mrOk},
      {"negative, OK", true, "-1", ok, true, mrOk},
      {"not a finite number, OK", true, "inf", ok, true, mrOk},
      {"valid, OK", true, "0.05", ok, false, mrOk},
      {"valid, Anuluj", true, "2", cancel, false, mrCancel},
      {"letters without Coordinates, OK", false, "abc", ok, false, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{});
    TScriptedResponder responder(Fail);
    bool open = false;
    std::string focused;
    responder.AnswerForm([&](TForm&) {
      w->Coordinates->SetChecked(c.coordinates);
      w->Displacement->SetText(c.move);
      // Takes the focus away from Displacement, so finding it there later proves that the refusal
      // moved it back.
      w->Secondary->SetFocus();
      c.close(*w);
    });
    // A refusal needs two more answers, in this order: the message box, then the window again.
    // With "abc" and Anuluj the run is cancel, message, move set to 0.5, cancel, mrCancel.
    if (c.refused) {
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([&](TForm& f) {
        // Set only if the window asks for input again after the message, which is the proof that
        // it stayed open.
        open = true;
        focused = Focused(f);
        w->Displacement->SetText("0.5");
        c.close(*w);
      });
    }
    EXPECT_EQ(w->ShowModal(), c.result);
    EXPECT_EQ(open, c.refused);
    if (c.refused) {
      // The window once, the message; the window went on without showing
      // again.
      ASSERT_EQ(responder.Shown().size(), 2u);
      const TShownModal& box = responder.Shown()[1];
      EXPECT_EQ(box.kind, TModalKind::MessageBox);
      EXPECT_EQ(box.text, "Nieprawidłowea wartość");
      EXPECT_EQ(box.caption, "");
      EXPECT_EQ(box.flags, MB_OK);
      EXPECT_EQ(focused, "Displacement");
      EXPECT_DOUBLE_EQ(w->DisplacementValue(), 0.5);
    } else {
      EXPECT_EQ(responder.Shown().size(), 1u);
    }
  }
}

TEST_F(LotsImportWndTest, ImportFolderKeptBetweenOpeningsApartFromTheExchangeDirectory) {
  {
    // The block destroys this window before the folder is read below, so the value must come from
    // state kept outside the form.
    auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{});
    EXPECT_EQ(w->OpenDialog->InitialDir(), "");
    TScriptedResponder responder(Fail);
    // The expected start folder is empty, so a non-empty marker is needed to tell an empty folder
    // from a handler that did not run.
    std::string start = "?";
    responder.AnswerDialog([&](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      start = open.InitialDir();
      open.SetFileName("/dane/import/wtorny.txt");
      return true;
    });
    w->Button2->Click();
    EXPECT_EQ(start, "");
    EXPECT_EQ(w->Secondary->Text(), "/dane/import/wtorny.txt");
    EXPECT_EQ(w->Primary->Text(), "");
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Import działek");
  }
  EXPECT_EQ(TLotsImportWnd::ImportFolder(), "/dane/import");
  EXPECT_EQ(ExchangeDirectory(), "") << "the exports' folder is another one";
  // Gives the exchange directory a value of its own; if the two shared storage, the next window
  // would start in "/eksport" instead of "/dane/import".
  SetExchangeDirectoryFromFile("/eksport/plik.txt");
  {
    auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{});
    EXPECT_EQ(w->OpenDialog->InitialDir(), "/dane/import");
    TScriptedResponder responder(Fail);
    std::vector<std::string> starts;
    responder.AnswerDialog([&](TCommonDialog& d) {
      starts.push_back(dynamic_cast<TOpenDialog&>(d).InitialDir());
      // False stands for a cancelled dialog, true for an accepted one.
      return false;
    });
    responder.AnswerDialog([&](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      starts.push_back(open.InitialDir());
      open.SetFileName("/stare/pierwotny.txt");
      return true;
    });
    w->Button1->Click();
    EXPECT_EQ(w->Primary->Text(), "") << "a cancelled dialog changes nothing";
    EXPECT_EQ(TLotsImportWnd::ImportFolder(), "/dane/import");
    w->Button1->Click();
    // The second dialog still starts in "/dane/import": the cancel before it left the folder
    // alone, and its own choice takes effect after it opens.
    EXPECT_EQ(starts, (std::vector<std::string>{"/dane/import", "/dane/import"}));
    EXPECT_EQ(w->Primary->Text(), "/stare/pierwotny.txt");
  }
  // Both browse buttons share one folder and the last accepted file decides it, here the primary
  // one.
  EXPECT_EQ(TLotsImportWnd::ImportFolder(), "/stare");
  EXPECT_EQ(ExchangeDirectory(), "/eksport");
}

TEST_F(LotsImportWndTest, ReportDialogAndHelp) {
  // The window is not shown in this test: the report dialog and the help button work on a form
  // that has merely been created.
  auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{});
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([&](TCommonDialog& d) {
    auto& save = dynamic_cast<TSaveDialog&>(d);
    EXPECT_EQ(save.Title(), "Raport o imporcie działek");
    EXPECT_EQ(save.FileName(), "ImpDzial");
    EXPECT_EQ(save.DefaultExt(), "rap");
    EXPECT_NE(save.Options() & ofOverwritePrompt, 0u);
    save.SetFileName("/raporty/ImpDzial.rap");
    return true;
  });
  responder.AnswerCancel();
  EXPECT_EQ(w->AskReportName(), "/raporty/ImpDzial.rap");
  EXPECT_EQ(w->AskReportName(), "") << "cancelled";

  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  w->HelpBtn->Click();
  // The handler holds a reference to the local topics, so it must be removed before the test
  // returns.
  SetHelpHandler({});
  EXPECT_EQ(topics, std::vector<int>{339});
}

TEST_F(LotsImportWndTest, KeyboardTabOrderEnterAndEscape) {
  struct Order {
    const char* name;
    TLotsImportWndContext context;
    bool tick;  // Coordinates and ImpOperat ticked
    // Focus after each Tab, starting from Primary; the list ends with Primary because the walk
    // comes full circle.
    std::vector<std::string> order;
  };
  // The first list has 13 stops and the second 18. The five extra ones, Align, Operat, ImpOperat,
  // Displacement and OldLandsNumbers, are disabled or hidden at the start and so are skipped by
  // Tab.
  const Order orders[] = {
      {"as it starts",
       {},
       false,
       {"Button1", "Secondary", "Button2", "Coordinates", "Feature", "Stabilization", "NCoordinates",
        "DefaultFeature", "DefaultStab", "OkBtn", "HelpBtn", "CancelBtn", "Primary"}},
      {"everything offered",
       {true, true, true},
       true,
       {"Button1", "Secondary", "Button2", "Coordinates", "Feature", "Stabilization", "NCoordinates", "Align",
        "Operat", "ImpOperat", "Displacement", "DefaultFeature", "DefaultStab", "OldLandsNumbers", "OkBtn",
        "HelpBtn", "CancelBtn", "Primary"}},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    auto w = MakeForm<TLotsImportWnd>(o.context);
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> visited;
    responder.AnswerForm([&](TForm& f) {
      if (o.tick) {
        w->Coordinates->SetChecked(true);
        w->ImpOperat->SetChecked(true);
        // With Coordinates ticked an empty move would block even the closing Anuluj below, so a
        // valid one is filled in.
        w->Displacement->SetText("1");
      }
      // Must be read before tabbing, which moves the focus.
      first = Focused(f);
      visited = TabThrough(f, static_cast<int>(o.order.size()));
      w->CancelBtn->Click();
    });
    w->ShowModal();
    EXPECT_EQ(first, "Primary");
    EXPECT_EQ(visited, o.order);
  }

  struct Key {
    const char* name;
    std::function<void(TLotsImportWnd&)> press;
    TModalResult result;
  };
  // Coordinates stays unticked in these cases, so the move check cannot hold the window open and
  // the key alone decides the result.
  const Key keys[] = {
      {"Enter in the secondary file", [](TLotsImportWnd& w) { w.Secondary->SendKey(VK_RETURN); }, mrOk},
      {"Enter on a box", [](TLotsImportWnd& w) { w.Feature->SendKey(VK_RETURN); }, mrOk},
      {"Escape in the default feature", [](TLotsImportWnd& w) { w.DefaultFeature->SendKey(VK_ESCAPE); }, mrCancel},
      {"Escape on a box", [](TLotsImportWnd& w) { w.NCoordinates->SendKey(VK_ESCAPE); }, mrCancel},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{});
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w->Secondary->SetText("/dane/wtorny.txt");
      k.press(*w);
    });
    EXPECT_EQ(w->ShowModal(), k.result);
    EXPECT_EQ(w->Secondary->Text(), "/dane/wtorny.txt");
  }
}

TEST_F(LotsImportWndTest, DefaultFeatureTakesTwoDigits) {
  auto w = MakeForm<TLotsImportWnd>(TLotsImportWndContext{});
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    w->DefaultFeature->SetFocus();
    // The field starts with "0"; selecting it makes the typed text replace it instead of joining
    // it.
    w->DefaultFeature->SelectAll();
    // The letter is rejected, 9 and 8 are taken and 7 no longer fits, which leaves "98".
    w->DefaultFeature->SendText("x987");
    w->OkBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(w->DefaultFeature->Text(), "98");
  EXPECT_EQ(w->DefaultFeatureValue(), 98);
}

}  // namespace lotsimportwnd_test

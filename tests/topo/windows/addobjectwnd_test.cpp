// The windows that choose objects for an edit, over the small database of
// the reading tests ("Sytuacja": codes BUD, GAR, DROGA, ZESP; line layer 1):
// the list window's closing rules and its save dialog, the add window's
// switch remembered only by OK, and the sub-object choice painting only
// the candidate chosen, giving every element its own colour back.
#include "topo/windows/addobjectwnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/form_focus.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/windows/objectlistwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace addobjectwnd_test {

using platform::TScriptedResponder;

class ObjectWindowsTest : public ObjectDbTest {
 protected:
  ObjectWindowsTest() {
    PickerChoices() = {};
    ObjectListFolder().clear();
    LastModifyDescr() = false;
  }

  TRecObjC Candidate(std::int32_t Number) {
    TObjectRecord record;
    EXPECT_TRUE(objects->Databases.back()->ReadObjectRecord(Number, record));
    return {Number, record};
  }

  TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// OK takes a listed code (in any letter case) with or without a database
// name, or a listed database name with any code; anything else is refused
// with the message, the focus on the code and the window kept.
TEST_F(ObjectWindowsTest, ListWindowNeedsAListedCodeOrDatabase) {
  Open();
  struct Row {
    const char* Name;
    const char* Code;
    bool Accepted;
  };
  for (const Row& r : {Row{"Sytuacja", "XYZ", true}, Row{"", "BUD", true}, Row{"", "droga", true},
                       Row{"Sytuacja", "", true}, Row{"sytuacja", "", true}, Row{"", "XYZ", false}, Row{"Inna", "", false},
                       Row{"", "", false}}) {
    auto window = platform::MakeForm<TObjectListWnd>(*objects);
    EXPECT_EQ(window->Caption(), kObjectListCaption);
    EXPECT_EQ(window->FileName->Text(), "Lista");
    window->Names->SetText(r.Name);
    window->Codes->SetText(r.Code);
    window->SetActiveControl(window->ID);
    if (!r.Accepted) responder.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(window->FormCloseQuery(), r.Accepted) << r.Name << "/" << r.Code;
    if (!r.Accepted) {
      ASSERT_FALSE(responder.Shown().empty());
      EXPECT_EQ(responder.Shown().back().text, kNoDatabaseOrCodeText);
      EXPECT_EQ(responder.Shown().back().caption, "");
      EXPECT_TRUE(responder.Shown().back().flags & platform::MB_ICONERROR);
      EXPECT_EQ(window->ActiveControl(), window->Codes) << r.Name << "/" << r.Code;
    }
  }
  EXPECT_EQ(responder.Shown().size(), 3u);
}

// "Przeglądaj" opens in the folder chosen last; OK puts the path into the
// file name and remembers its folder for the next window, a cancelled
// dialog changes neither.
TEST_F(ObjectWindowsTest, ListWindowRemembersTheFolderOfTheChosenFile) {
  Open();
  const std::string chosen = scratch.Path() + "/wyniki/obiekty.txt";
  {
    auto window = platform::MakeForm<TObjectListWnd>(*objects);
    responder.AnswerDialog([&](platform::TCommonDialog& Dialog) {
      auto& save = dynamic_cast<platform::TSaveDialog&>(Dialog);
      EXPECT_EQ(save.InitialDir(), "");
      EXPECT_EQ(save.FileName(), "Lista");
      save.SetFileName(chosen);
      return true;
    });
    window->Button1Click();
    EXPECT_EQ(window->FileName->Text(), chosen);
    EXPECT_EQ(ObjectListFolder(), scratch.Path() + "/wyniki");
  }
  auto window = platform::MakeForm<TObjectListWnd>(*objects);
  responder.AnswerDialog([&](platform::TCommonDialog& Dialog) {
    EXPECT_EQ(dynamic_cast<platform::TSaveDialog&>(Dialog).InitialDir(), scratch.Path() + "/wyniki");
    dynamic_cast<platform::TSaveDialog&>(Dialog).SetFileName("/inny/plik.txt");
    return false;
  });
  window->Button1Click();
  EXPECT_EQ(window->FileName->Text(), "Lista");
  EXPECT_EQ(ObjectListFolder(), scratch.Path() + "/wyniki");
}

// The switch starts off and hidden; OK remembers it for the next window,
// a cancelled window does not.
TEST_F(ObjectWindowsTest, AddWindowRemembersTheSwitchOnlyOnOk) {
  Open();
  {
    auto window = platform::MakeForm<TAddObjectWnd>(*objects);
    EXPECT_EQ(window->Caption(), kAddObjectCaption);
    EXPECT_FALSE(window->ModifyDescr->Visible());
    EXPECT_FALSE(window->ModifyDescr->Checked());
    responder.AnswerForm([](platform::TForm& Form) {
      auto& w = dynamic_cast<TAddObjectWnd&>(Form);
      w.Codes->SetText("BUD");
      w.ModifyDescr->SetChecked(true);
      Form.SetModalResult(platform::mrOk);
    });
    EXPECT_EQ(window->ShowModal(), platform::mrOk);
  }
  EXPECT_TRUE(LastModifyDescr());
  auto window = platform::MakeForm<TAddObjectWnd>(*objects);
  EXPECT_TRUE(window->ModifyDescr->Checked());
  EXPECT_EQ(window->Codes->Text(), "BUD");
  responder.AnswerForm([](platform::TForm& Form) {
    dynamic_cast<TAddObjectWnd&>(Form).ModifyDescr->SetChecked(false);
    Form.SetModalResult(platform::mrCancel);
  });
  EXPECT_EQ(window->ShowModal(), platform::mrCancel);
  EXPECT_TRUE(LastModifyDescr());
}

TEST(SubObjectRowText, CodeColumnAndRowAreBounded) {
  struct Row {
    const char* Code;
    const char* Identifier;
    const char* Text;
  };
  for (const Row& r : {Row{"BUD", "12", "BUD 12"}, Row{"ABCDEFGHIJK", "7", "ABCDEFGHIJK 7"},
                       Row{"DROGA", "ŻÓŁTA-123456789012345678901234567890", "DROGA ŻÓŁTA-123456789012345678901234"},
                       Row{"BUD", "", "BUD "}}) {
    TObjectRecord record;
    record.Code = r.Code;
    record.Identifier = r.Identifier;
    EXPECT_EQ(SubObjectRowText(record), r.Text) << r.Code;
  }
}

// Adding: the first candidate shows at once in highlight 2 with its
// sub-object's elements; choosing the other shows only that one (the
// shared element stays highlighted); OK closes with the preview gone and
// reads the chosen object.
TEST_F(ObjectWindowsTest, OnlyTheChosenCandidateIsShownAndClosingShowsNone) {
  TEGraphObj* a1 = Line(1);
  TEGraphObj* shared = Line(2);
  TEGraphObj* b3 = Line(3);
  TEGraphObj* c4 = Line(4);
  const std::int32_t a = AddObject("BUD", "~XY", "A");
  const std::int32_t b = AddObject("ZESP", "~ZS", "B");
  const std::int32_t c = AddObject("GAR", "~XY", "C");
  AddParts(a, ElementList, {Element(1), Element(2)});
  AddParts(b, ElementList, {Element(2), Element(3), Sub(c)});
  AddParts(c, ElementList, {Element(4)});
  Open();

  auto window = platform::MakeForm<TAddSubObjectWnd>(*objects->Databases.back(),
                                                     std::vector<TRecObjC>{Candidate(a), Candidate(b)}, true);
  EXPECT_EQ(window->Caption(), kAddSubObjectCaption);
  ASSERT_EQ(window->ListBox->Items().Count(), 2);
  EXPECT_EQ(window->ListBox->Items()[1], "ZESP B");
  EXPECT_EQ(window->ShownIndex(), 0);
  EXPECT_EQ(Highlight(a1), kColourModeHighlight2);
  EXPECT_EQ(Highlight(shared), kColourModeHighlight2);
  EXPECT_EQ(Highlight(b3), 0u);

  window->ListBox->UserSelect(1);
  EXPECT_EQ(window->ShownIndex(), 1);
  EXPECT_EQ(Highlight(a1), 0u);
  for (TEGraphObj* obj : {shared, b3, c4}) EXPECT_EQ(Highlight(obj), kColourModeHighlight2);
  EXPECT_EQ(objects->SubElements.size(), 3u);
  for (const auto& e : objects->SubElements) EXPECT_EQ(e->SubObject, b);
  // Clicking the shown row again reads nothing again.
  window->ListBoxClick();
  EXPECT_EQ(objects->SubElements.size(), 3u);

  responder.AnswerForm([](platform::TForm& Form) { dynamic_cast<TAddSubObjectWnd&>(Form).ListBoxDblClick(); });
  EXPECT_EQ(window->ShowModal(), platform::mrOk);
  EXPECT_EQ(window->ChosenObject(), b);
  EXPECT_EQ(window->ShownIndex(), -1);
  EXPECT_TRUE(objects->SubElements.empty());
  for (TEGraphObj* obj : {a1, shared, b3, c4}) EXPECT_EQ(Highlight(obj), 0u);
}

// During an edit of E (own element 5, sub-objects B and D sharing element
// 2): removing previews in highlight 3, and taking the preview away gives
// the shared element back highlight 2 and keeps E's own sub-element
// entries; adding A, which holds E's own element, gives that element back
// highlight 1. Freeing a window takes its preview away as closing does.
TEST_F(ObjectWindowsTest, PreviewGivesElementsTheirOwnColoursBack) {
  // The lines go in by identifier: the layer finds them by it.
  TEGraphObj* shared = Line(2);
  TEGraphObj* b3 = Line(3);
  TEGraphObj* own = Line(5);
  TEGraphObj* d6 = Line(6);
  const std::int32_t e = AddObject("ZESP", "~ZS", "E");
  const std::int32_t b = AddObject("BUD", "~XY", "B");
  const std::int32_t d = AddObject("GAR", "~XY", "D");
  const std::int32_t a = AddObject("GAR", "~XY", "A");
  AddParts(e, ElementList, {Element(5), Sub(b), Sub(d)});
  AddParts(b, ElementList, {Element(2), Element(3)});
  AddParts(d, ElementList, {Element(2), Element(6)});
  AddParts(a, ElementList, {Element(5)});
  TObjectDatabase& db = Open();
  ASSERT_TRUE(objects->ActivateObject(db, e, false));
  const std::size_t editEntries = objects->SubElements.size();
  ASSERT_EQ(editEntries, 4u);

  auto window = platform::MakeForm<TAddSubObjectWnd>(db, std::vector<TRecObjC>{Candidate(b), Candidate(d)}, false);
  EXPECT_EQ(Highlight(shared), kColourModeHighlight3);
  EXPECT_EQ(Highlight(b3), kColourModeHighlight3);
  EXPECT_EQ(Highlight(d6), kColourModeHighlight2);
  window->ListBox->UserSelect(1);
  EXPECT_EQ(Highlight(b3), kColourModeHighlight2);
  EXPECT_EQ(Highlight(shared), kColourModeHighlight3);
  EXPECT_EQ(Highlight(d6), kColourModeHighlight3);
  window.reset();
  for (TEGraphObj* obj : {shared, b3, d6}) EXPECT_EQ(Highlight(obj), kColourModeHighlight2);
  EXPECT_EQ(objects->SubElements.size(), editEntries);

  window = platform::MakeForm<TAddSubObjectWnd>(db, std::vector<TRecObjC>{Candidate(a)}, true);
  EXPECT_EQ(Highlight(own), kColourModeHighlight2);
  responder.AnswerForm(platform::mrCancel);
  EXPECT_EQ(window->ShowModal(), platform::mrCancel);
  EXPECT_EQ(Highlight(own), kColourModeHighlight1);
  EXPECT_EQ(objects->SubElements.size(), editEntries);
}

// From the keyboard: Tab takes the list window's controls in the order the
// screen shows them, and no two of its captions share a letter, nor those
// of the add window with its switch shown.
TEST_F(ObjectWindowsTest, ListAndAddWindowsFollowTheScreenFromTheKeyboard) {
  Open();
  auto add = platform::MakeForm<TAddObjectWnd>(*objects);
  add->ModifyDescr->SetVisible(true);
  EXPECT_TRUE(ControlAcceleratorClashes(*add).empty());
  auto window = platform::MakeForm<TObjectListWnd>(*objects);
  EXPECT_TRUE(ControlAcceleratorClashes(*window).empty());
  std::string start;
  std::vector<std::string> order;
  responder.AnswerForm([&](platform::TForm& Form) {
    start = Focused(Form);
    order = TabThrough(Form, 22);
    Form.ActiveControl()->SendKey(platform::VK_ESCAPE);
  });
  EXPECT_EQ(window->ShowModal(), platform::mrCancel);
  EXPECT_EQ(start, "Names");
  EXPECT_EQ(order, (std::vector<std::string>{"Codes", "Types", "ID", "FileName", "Button1", "Code", "DBType", "IDf",
                                             "From", "CreateDate", "ModyficationDate", "ObjType", "Area", "Kub",
                                             "Param1", "Param2", "Param3", "ParamName", "OkBtn", "CancelBtn",
                                             "HelpBtn", "Names"}));
}

// From the keyboard: an arrow key moves the preview to the next candidate,
// Enter closes with OK and leaves nothing painted.
TEST_F(ObjectWindowsTest, SubObjectChoiceFollowsTheArrowKeys) {
  TEGraphObj* a1 = Line(1);
  TEGraphObj* b2 = Line(2);
  const std::int32_t a = AddObject("BUD", "~XY", "A");
  const std::int32_t b = AddObject("GAR", "~XY", "B");
  AddParts(a, ElementList, {Element(1)});
  AddParts(b, ElementList, {Element(2)});
  Open();
  auto window = platform::MakeForm<TAddSubObjectWnd>(*objects->Databases.back(),
                                                     std::vector<TRecObjC>{Candidate(a), Candidate(b)}, true);
  EXPECT_TRUE(ControlAcceleratorClashes(*window).empty());
  std::vector<std::uint32_t> seen;
  responder.AnswerForm([&](platform::TForm& Form) {
    EXPECT_EQ(Focused(Form), "ListBox");
    Form.ActiveControl()->SendKey(platform::VK_DOWN);
    seen = {Highlight(a1), Highlight(b2)};
    Form.ActiveControl()->SendKey(platform::VK_RETURN);
  });
  EXPECT_EQ(window->ShowModal(), platform::mrOk);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, kColourModeHighlight2}));
  EXPECT_EQ(window->ChosenObject(), b);
  EXPECT_EQ(Highlight(b2), 0u);
}

}  // namespace addobjectwnd_test

/*
 * Drives the controls, menus and string lists both as a program would, through setters, and as a
 * user would, through sent keys, typed text, mouse presses and the User... calls, then checks the
 * values and the events that follow. Much of it pins down which of the two sides raises an event,
 * as that differs from control to control. Most tests put their controls on the fixture's form and
 * hold plain pointers to them, which the form owns. Handlers capture the test's local variables by
 * reference, so a handler set on something that outlives the test, such as the application, has to
 * be taken off again.
 */
#include "platform/gui/controls/controls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/form_focus.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/controls_strings.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/modality.h"
#include "common/scratch_folder.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/imagelist.h"

namespace {

using namespace platform;

// Gives each test its own form of 400 by 300, not yet shown; tests that need focus, a popup on the
// screen or a visible form call Show themselves.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm<TForm>();
    form->SetBounds(0, 0, 400, 300);
  }
  std::unique_ptr<TForm> form;
};

// The key filter of numeric fields: backspace and digits pass, anything
// else is dropped.
void DigitsOnly(TComponent&, char32_t& key) {
  // A handler drops a key by setting it to 0. The range U'0' to U'9' lets ASCII digits through and
  // no other Unicode digits.
  if (key != 8 && (key < U'0' || key > U'9')) key = 0;
}

TEST_F(ControlsTest, EditChangeFiresForCodeAndTyping) {
  auto* edit = form->Create<TEdit>(form.get(), "Edit");
  int changes = 0;
  edit->OnChange = [&](TComponent& sender) {
    EXPECT_EQ(&sender, edit);
    ++changes;
  };
  // Text set by code counts as one change whatever its length, and does not mark the field as
  // modified by the user.
  edit->SetText("ab");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(edit->Modified());
  // Typing raises OnChange once a character, not once a byte: two letters take the count from 1 to
  // 3, although "ć" is two bytes in UTF-8.
  edit->SendText("ćd");
  EXPECT_EQ(edit->Text(), "abćd");
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(edit->Modified());
  // Setting the text the field already holds is no change, so the count stays at 3.
  edit->SetText("abćd");
  EXPECT_EQ(changes, 3);
}

TEST_F(ControlsTest, KeyPressFilterDropsAndReplacesKeys) {
  auto* edit = form->Create<TEdit>(form.get(), "WsSkala");
  edit->OnKeyPress = DigitsOnly;
  // The filter sees whole characters: "a", "." and "ż" are zeroed one by one, and 1, 2 and 3 get
  // through.
  edit->SendText("1a2.ż3");
  EXPECT_EQ(edit->Text(), "123");
  edit->SendChar(8);
  EXPECT_EQ(edit->Text(), "12");
  // The key is passed by reference, so a handler can also swap it. This one takes the place of
  // DigitsOnly, which would have dropped the point; "12" and "4,5" then give "124.5".
  edit->OnKeyPress = [](TComponent&, char32_t& key) {
    if (key == U',') key = U'.';
  };
  edit->SendText("4,5");
  EXPECT_EQ(edit->Text(), "124.5");
}

TEST_F(ControlsTest, FormKeyPreviewSeesKeysFirst) {
  auto* edit = form->Create<TEdit>(form.get(), "Edit");
  std::string order;
  form->SetKeyPreview(true);
  form->OnKeyPress = [&](TComponent&, char32_t& key) {
    order += 'F';
    if (key == U'x') key = 0;
  };
  edit->OnKeyPress = [&](TComponent&, char32_t&) { order += 'E'; };
  edit->SendText("ax");
  // For "a" the form's handler runs and then the edit's, giving "FE". For "x" the form zeroes the
  // key, so the edit's handler is not called and just "F" is added.
  EXPECT_EQ(order, "FEF");
  EXPECT_EQ(edit->Text(), "a");
}

TEST_F(ControlsTest, MaskedEditTakesOnlyWhatTheMaskAllows) {
  auto* edit = form->Create<TMaskEdit>(form.get(), "WndSizeX");
  // Five 9s leave room for five digits. The "a" is refused without using up a place, and 6, 7 and
  // 8 come after the mask is full.
  edit->SetEditMask("!99999;1; ");
  edit->SendText("12a345678");
  EXPECT_EQ(edit->Text(), "12345");
}

TEST_F(ControlsTest, ButtonSetsTheModalResultBeforeItsHandler) {
  auto* button = form->Create<TButton>(form.get(), "Ok");
  button->SetModalResult(mrOk);
  TModalResult seen = mrNone;
  // The result is read inside the handler, because a check after the click could not tell which of
  // the two came first.
  button->OnClick = [&](TComponent&) { seen = form->ModalResult(); };
  button->ClickAt(5, 5);
  EXPECT_EQ(seen, mrOk);
  EXPECT_EQ(form->ModalResult(), mrOk);
}

TEST_F(ControlsTest, BitBtnKindsGiveCaptionResultAndRole) {
  // A row holds all that setting the kind must bring with it. OK and Yes answer Enter as the
  // default button, Cancel and No answer Esc, and Help leaves the result at mrNone, so it gives
  // the form no reason to end.
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault;
    bool isCancel;
  } cases[] = {
      {TBitBtnKind::OK, "OK", mrOk, true, false},
      {TBitBtnKind::Cancel, "Anuluj", mrCancel, false, true},
      {TBitBtnKind::Yes, "&Tak", mrYes, true, false},
      {TBitBtnKind::No, "&Nie", mrNo, false, true},
      {TBitBtnKind::Help, "Pomoc", mrNone, false, false},
      {TBitBtnKind::All, "&Wszystkie", mrAll, false, false},
  };
  // The buttons stay on the same form, so two of them end up as default at once. The flags are
  // read from the button itself; which one Enter would press is left open here.
  for (const auto& c : cases) {
    auto* b = form->Create<TBitBtn>(form.get());
    b->SetKind(c.kind);
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->ModalResult(), c.result) << c.caption;
    EXPECT_EQ(b->Default(), c.isDefault) << c.caption;
    EXPECT_EQ(b->Cancel(), c.isCancel) << c.caption;
  }
}

TEST_F(ControlsTest, CloseKindClosesTheFormWithoutItsHandler) {
  auto* close = form->Create<TBitBtn>(form.get(), "Zamknij");
  close->SetKind(TBitBtnKind::Close);
  bool clicked = false;
  close->OnClick = [&](TComponent&) { clicked = true; };
  // Shown first, so that the Visible check after the click proves that the button closed the form.
  form->Show();
  close->Click();
  EXPECT_FALSE(form->Visible());
  // The close kind takes the click for itself, so code put in OnClick of such a button does not
  // run.
  EXPECT_FALSE(clicked);
}

TEST_F(ControlsTest, CheckBoxClickFiresOnEveryChangeOfState) {
  auto* box = form->Create<TCheckBox>(form.get(), "WndSDefault");
  auto* sizeX = form->Create<TMaskEdit>(form.get(), "WndSizeX");
  int clicks = 0;
  box->OnClick = [&](TComponent&) {
    ++clicks;
    // Reads the box's new state, which works because the state is changed before OnClick is
    // raised. The size field is enabled while the box is clear.
    sizeX->SetEnabled(!box->Checked());
  };
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(sizeX->Enabled());
  // Already ticked: no change of state, so no click.
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  box->ClickAt(3, 8);
  EXPECT_FALSE(box->Checked());
  EXPECT_TRUE(sizeX->Enabled());
  EXPECT_EQ(clicks, 2);
  // With the third state allowed, two clicks from clear end on Grayed and one more comes back to
  // clear. The state passed on the way is not checked.
  box->SetAllowGrayed(true);
  box->Click();
  box->Click();
  EXPECT_EQ(box->State(), TCheckBoxState::Grayed);
  box->Click();
  EXPECT_EQ(box->State(), TCheckBoxState::Unchecked);
}

// A handler that raises when the program itself changes a control raises in
// that program code; a user's change goes to the application's handler.
TEST_F(ControlsTest, HandlerErrorsReachTheCodeThatMadeTheChange) {
  auto* box = form->Create<TCheckBox>(form.get(), "Box");
  box->OnClick = [](TComponent&) { throw std::runtime_error("zła zmiana"); };
  EXPECT_THROW(box->SetChecked(true), std::runtime_error);
  // The tick was set before the handler threw and is not taken back.
  EXPECT_TRUE(box->Checked());
  std::string seen;
  // The application object is shared by the tests and this handler writes to a local string, so it
  // is removed right after the click. Left in place, a later error would write to a string that no
  // longer exists.
  Application().OnException = [&](const std::exception& e) { seen = e.what(); };
  box->ClickAt(3, 8);
  Application().OnException = nullptr;
  EXPECT_EQ(seen, "zła zmiana");
  auto* edit = form->Create<TEdit>(form.get(), "Edit");
  edit->OnChange = [](TComponent&) { throw std::runtime_error("zły tekst"); };
  EXPECT_THROW(edit->SetText("x"), std::runtime_error);
  // Disabling the box raises no OnClick, so the throwing handler still attached to it is not
  // reached.
  EXPECT_NO_THROW(box->SetEnabled(false));
}

TEST_F(ControlsTest, RadioButtonsOnOneParentExcludeEachOther) {
  auto* group = form->Create<TGroupBox>(form.get(), "Tekst");
  // The first argument is the parent, and the form owns all three buttons. Exclusion goes by
  // parent: WTR and WTW share the group box, while Other sits on the form and keeps its check when
  // WTW is chosen.
  auto* r = form->Create<TRadioButton>(group, "WTR");
  auto* w = form->Create<TRadioButton>(group, "WTW");
  auto* other = form->Create<TRadioButton>(form.get(), "Other");
  std::vector<std::string> clicked;
  for (auto* b : {r, w, other}) b->OnClick = [&](TComponent& s) { clicked.push_back(s.Name()); };
  r->SetChecked(true);
  other->SetChecked(true);
  w->Click();
  EXPECT_FALSE(r->Checked());
  EXPECT_TRUE(w->Checked());
  EXPECT_TRUE(other->Checked());
  // Checking a button raises its OnClick whether code or the user did it. WTR loses its check to
  // WTW without an entry of its own, so there are three names and not four.
  EXPECT_EQ(clicked, (std::vector<std::string>{"WTR", "Other", "WTW"}));
}

TEST_F(ControlsTest, RadioGroupFollowsItsItems) {
  auto* group = form->Create<TRadioGroup>(form.get(), "Group");
  int clicks = 0;
  group->OnClick = [&](TComponent&) { ++clicks; };
  // Filling the list chooses nothing; the index stays at -1 until something sets it.
  group->Items().Assign(std::vector<std::string>{"Rastrowe", "Wektorowe", "Precyzyjne"});
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetItemIndex(1);
  EXPECT_EQ(group->ItemIndex(), 1);
  group->UserSelect(2);
  EXPECT_EQ(group->ItemIndex(), 2);
  // One click from SetItemIndex and one from UserSelect: unlike a combo box, a radio group also
  // reports a choice made by code.
  EXPECT_EQ(clicks, 2);
  group->SetItemIndex(-1);
  EXPECT_EQ(group->ItemIndex(), -1);
  // The items run from 0 to 2. An index past them means no choice and does not throw.
  group->SetItemIndex(7);
  EXPECT_EQ(group->ItemIndex(), -1);
}

TEST(StringsTest, ListKeepsObjectsAndFindsTextsIgnoringCase) {
  TStrings list;
  int a = 1, b = 2;
  list.Add("Formatka_1", &a);
  list.Add("łódź", &b);
  // Case is ignored for Polish letters too, as the next line shows, so comparing folded ASCII
  // would not do.
  EXPECT_EQ(list.IndexOf("FORMATKA_1"), 0);
  EXPECT_EQ(list.IndexOf("ŁÓDŹ"), 1);
  EXPECT_EQ(list.IndexOf("Formatka_2"), -1);
  EXPECT_EQ(list.Objects(1), &b);
  EXPECT_EQ(list.IndexOfObject(&a), 0);
  // Two items make 0 and 1 the valid indexes. Reading and deleting both throw outside them.
  EXPECT_THROW(list.Strings(2), std::out_of_range);
  EXPECT_THROW(list.Delete(-1), std::out_of_range);
  // SetText replaces the whole list and splits at CR LF as well as at a lone LF. Text writes CR LF
  // after every line, the last included, so text that goes in and out may come back with other
  // line ends.
  list.SetText("x\r\ny\nz");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(list.Text(), "x\r\ny\r\nz\r\n");
  // Sorting holds for items added later as well: "b" goes in front of "x". "Ą" lands after "z",
  // where a dictionary would put it first.
  list.SetSorted(true);
  list.Add("Ą");
  list.Add("b");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"b", "x", "y", "z", "Ą"}));
}

TEST_F(ControlsTest, ComboBoxSelectsOnlyWhenAskedAndFiresOnlyForTheUser) {
  auto* combo = form->Create<TComboBox>(form.get(), "prnFormatkaId");
  combo->SetStyle(TComboBoxStyle::DropDownList);
  std::string events;
  // K stands for OnClick and C for OnChange, so the string records both the number of events and
  // their order.
  combo->OnClick = [&](TComponent&) { events += 'K'; };
  combo->OnChange = [&](TComponent&) { events += 'C'; };
  int path1 = 0, path2 = 0;
  combo->Items().Add("Formatka_1", &path1);
  combo->Items().Add("Formatka_2", &path2);
  EXPECT_EQ(combo->ItemIndex(), -1);
  // A choice made by code changes the text but raises neither event, so a program that fills in a
  // dialog does not set off its own handlers.
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Formatka_2");
  EXPECT_EQ(events, "");
  combo->UserSelect(0);
  // The user's choice raises OnClick first and OnChange second.
  EXPECT_EQ(events, "KC");
  EXPECT_EQ(combo->Items().Objects(combo->ItemIndex()), &path1);
  // Deleting the chosen item leaves the former Formatka_2 at index 0. Renaming it must show in the
  // box without a new selection, so the text has to follow the list.
  combo->Items().Delete(0);
  combo->Items().SetString(0, "Nowa");
  EXPECT_EQ(combo->Text(), "Nowa");
  // In a box that takes list items only, setting the text looks the item up, ignoring case: "NOWA"
  // finds "Nowa" at index 0.
  combo->SetText("NOWA");
  EXPECT_EQ(combo->ItemIndex(), 0);
  combo->Items().Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(ControlsTest, EditableComboKeepsItsTextWhileItemsChange) {
  auto* combo = form->Create<TComboBox>(form.get(), "WsSkala");
  combo->SetText("750");
  // "750" is not among the new items, so there is no index for it, yet the text stays: in an
  // editable box the text stands on its own.
  combo->Items().Assign(std::vector<std::string>{"250", "500", "1000"});
  EXPECT_EQ(combo->Text(), "750");
  EXPECT_EQ(combo->ItemIndex(), -1);
  int changes = 0;
  combo->OnChange = [&](TComponent&) { ++changes; };
  combo->OnKeyPress = DigitsOnly;
  // The filter drops "x", and a dropped key is no change: "750" becomes "7505" with one event.
  combo->SendText("x5");
  EXPECT_EQ(combo->Text(), "7505");
  EXPECT_EQ(changes, 1);
  // Setting the style must not cut the typing off from OnChange; the added "0" brings the second
  // event.
  combo->SetStyle(TComboBoxStyle::DropDown);
  combo->SendText("0");
  EXPECT_EQ(changes, 2);
}

TEST_F(ControlsTest, ListBoxSelectionAndSorting) {
  auto* list = form->Create<TListBox>(form.get(), "List");
  int clicks = 0;
  list->OnClick = [&](TComponent&) { ++clicks; };
  list->SetSorted(true);
  // Sorting is switched on before the items come, so each goes to its sorted place and the indexes
  // used below are those of the sorted order.
  for (const char* name : {"zenon", "Ala", "łucja", "Borys"}) list->Items().Add(name);
  // Case-insensitive, in code-page order: Polish letters after the Latin ones.
  EXPECT_EQ(list->Items().ToVector(), (std::vector<std::string>{"Ala", "Borys", "zenon", "łucja"}));
  // As in a combo box, the choice made by code is silent and the user's raises OnClick.
  list->SetItemIndex(0);
  EXPECT_EQ(clicks, 0);
  list->UserSelect(2);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  list->SetMultiSelect(true);
  list->SetSelected(0, true);
  list->SetSelected(3, true);
  EXPECT_TRUE(list->Selected(3));
  // Items 0 and 3 were selected. Whether item 2, chosen before the mode changed, is still selected
  // is left open, so both 2 and 3 pass.
  EXPECT_GE(list->SelCount(), 2);
  EXPECT_THROW(list->Selected(9), std::out_of_range);
}

// A check list: the items there and those added later have a clear box;
// ticking in code fires no click; the boxes go with the mode.
TEST_F(ControlsTest, ListBoxAsACheckList) {
  auto* list = form->Create<TListBox>(form.get(), "List");
  int clicks = 0;
  list->OnClick = [&](TComponent&) { ++clicks; };
  list->Items().Add("Główna baza");
  EXPECT_FALSE(list->Checked(0)) << "not a check list yet";
  // Outside the check mode a tick is ignored and not kept for later: item 0 is still clear once
  // the mode is switched on.
  list->SetChecked(0, true);
  EXPECT_FALSE(list->Checked(0));
  list->SetCheckable(true);
  // Added after the switch, so this item's box has to be made along with the item.
  list->Items().Add("Kontury");
  EXPECT_FALSE(list->Checked(0));
  EXPECT_FALSE(list->Checked(1));
  list->SetChecked(1, true);
  EXPECT_TRUE(list->Checked(1));
  EXPECT_FALSE(list->Checked(0));
  EXPECT_EQ(clicks, 0);
  // Two items, so index 2 is one past the end. In check mode a bad index throws for reading and
  // for writing.
  EXPECT_THROW(list->Checked(2), std::out_of_range);
  EXPECT_THROW(list->SetChecked(-1, true), std::out_of_range);
  // Leaving the mode drops the ticks: item 1 was ticked and now reads as clear.
  list->SetCheckable(false);
  EXPECT_FALSE(list->Checked(1));
}

TEST_F(ControlsTest, ProgressBarKeepsItsPositionInRange) {
  auto* bar = form->Create<TProgressBar>(form.get(), "Progress");
  bar->SetBounds(12, 92, 297, 16);
  // Nothing sets the range before this, so the checks also fix the default one at 0 to 100.
  bar->SetPosition(150);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetMax(10);
  bar->SetPosition(7);
  // A step from 7 that would pass the new maximum of 10 stops there; it does not wrap round to the
  // start.
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 10);
  EXPECT_EQ(bar->Left(), 12);
  EXPECT_EQ(bar->Width(), 297);
}

TEST_F(ControlsTest, PageControlPagesAndUserChanges) {
  auto* pages = form->Create<TPageControl>(form.get(), "Pages");
  // A sheet joins the page control by having it as parent. Pages are numbered in the order they
  // are made, and the first becomes active without being asked for.
  auto* a = form->Create<TTabSheet>(pages, "OknoS");
  a->SetCaption("Okno");
  auto* b = form->Create<TTabSheet>(pages, "OgolneS");
  b->SetCaption("Ogólne");
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(b->PageIndex(), 1);
  EXPECT_EQ(pages->ActivePage(), a);
  int changes = 0;
  bool allow = false;
  pages->OnChange = [&](TComponent&) { ++changes; };
  // The handler answers through its reference argument. It reads the captured flag at each call,
  // so the test can refuse first and allow later.
  pages->OnChanging = [&](TComponent&, bool& allowChange) { allowChange = allow; };
  pages->UserSelectPage(1);
  EXPECT_EQ(pages->ActivePage(), a);
  allow = true;
  pages->UserSelectPage(1);
  EXPECT_EQ(pages->ActivePage(), b);
  // The refused attempt raised no OnChange; only the one that went through is counted.
  EXPECT_EQ(changes, 1);
  // Code that switches the page raises no OnChange.
  pages->SetActivePageIndex(0);
  EXPECT_EQ(changes, 1);
  // Hiding the tab does not take the page out. After "OknoS" is removed the count is 1 and the
  // index 0, both for this hidden page.
  b->SetTabVisible(false);
  EXPECT_FALSE(b->TabVisible());
  // Taking the page from its owner must also take it out of the page control and renumber the
  // rest. The pointer is not used after this.
  form->RemoveComponent(a);
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(b->PageIndex(), 0);
}

// Ctrl+Tab and Ctrl+Shift+Tab step through the pages whose tabs are shown;
// a hidden page is never shown by the keyboard.
TEST_F(ControlsTest, CtrlTabVisitsOnlyTheVisiblePages) {
  auto* pages = form->Create<TPageControl>(form.get(), "Pages");
  pages->SetBounds(0, 0, 300, 200);
  std::vector<TTabSheet*> sheets;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    sheets.push_back(form->Create<TTabSheet>(pages, name));
    sheets.back()->SetCaption(name);
  }
  // B and D are hidden, which leaves A, C and E to visit.
  sheets[1]->SetTabVisible(false);
  sheets[3]->SetTabVisible(false);
  form->Show();
  auto* box = form->Create<TCheckBox>(sheets[0], "Box");
  // Starts with the focus on a control inside the first page.
  box->SetFocus();
  std::string visited;
  for (int i = 0; i < 4; ++i) {
    pages->SendKey(VK_TAB, ssCtrl);
    visited += pages->ActivePage()->Name();
  }
  // From A the steps go to C and E, then round the end to A and on to C.
  EXPECT_EQ(visited, "CEAC");
  visited.clear();
  for (int i = 0; i < 3; ++i) {
    pages->SendKey(VK_TAB, ssCtrl | ssShift);
    visited += pages->ActivePage()->Name();
  }
  // Backwards from C: A, then round the start to E, then C.
  EXPECT_EQ(visited, "AEC");
}

// Tab follows the screen: top to bottom, left to right, a container's
// controls in its place, whatever order the controls were made or moved
// in; a radio group is entered at its checked button; a key filter that
// refuses everything but digits never holds Tab, Enter or Esc.
TEST_F(ControlsTest, TabFollowsTheScreenAndPassesKeyFilters) {
  auto* ok = form->Create<TButton>(form.get(), "Ok");
  ok->SetBounds(10, 250, 75, 25);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* right = form->Create<TEdit>(form.get(), "Right");
  right->SetBounds(200, 10, 80, 21);
  auto* group = form->Create<TGroupBox>(form.get(), "Group");
  group->SetBounds(10, 40, 180, 90);
  auto* first = form->Create<TRadioButton>(group, "First");
  first->SetBounds(10, 20, 100, 20);
  auto* second = form->Create<TRadioButton>(group, "Second");
  second->SetBounds(10, 44, 100, 20);
  auto* left = form->Create<TEdit>(form.get(), "Left");
  left->SetBounds(10, 10, 80, 21);
  auto* colour = form->Create<TPanel>(form.get(), "Colour");
  colour->SetBounds(200, 60, 40, 24);
  // Makes the panel a stop for Tab; it then takes its place in the order like an edit field.
  colour->SetTabStop(true);
  // At height 200 this field would come between Colour and Ok; being hidden, it must be passed
  // over.
  auto* hidden = form->Create<TEdit>(form.get(), "Hidden");
  hidden->SetBounds(10, 200, 80, 21);
  hidden->Hide();
  second->SetChecked(true);
  for (TEdit* edit : {left, right}) edit->OnKeyPress = DigitsOnly;
  form->Show();

  // Both edits are 10 from the top, so the one further left comes first, although Right was made
  // before it.
  EXPECT_EQ(Focused(*form), "Left");
  std::vector<std::string> order;
  for (int i = 0; i < 6; ++i) {
    // The key goes to whichever control has the focus now, so the loop follows the focus as a user
    // would.
    form->ActiveControl()->SendKey(VK_TAB);
    order.push_back(Focused(*form));
  }
  // Down the screen: Right at 10, the group at 40 entered at Second because that is checked,
  // Colour at 60, Ok at 250, then round to Left and Right again. First is not a stop of its own.
  EXPECT_EQ(order, (std::vector<std::string>{"Right", "Second", "Colour", "Ok", "Left", "Right"}));
  order.clear();
  for (int i = 0; i < 3; ++i) {
    form->ActiveControl()->SendKey(VK_TAB, ssShift);
    order.push_back(Focused(*form));
  }
  // Backwards from Right: Left, then round the start to Ok, then Colour.
  EXPECT_EQ(order, (std::vector<std::string>{"Left", "Ok", "Colour"}));

  // The focused colour panel clicks on the space bar.
  int clicks = 0;
  colour->OnClick = [&](TComponent&) { ++clicks; };
  colour->SendKey(VK_SPACE);
  EXPECT_EQ(clicks, 1);

  // The digit filter still drops letters, never the dialog keys.
  right->SetFocus();
  right->SendText("1a2");
  EXPECT_EQ(right->Text(), "12");
  EXPECT_EQ(form->ModalResult(), mrNone);
  // Enter presses the default button, whose result becomes the form's. DigitsOnly would turn a 13
  // into 0, so the key must be handled before the filter could drop it.
  right->SendKey(VK_RETURN);
  EXPECT_EQ(form->ModalResult(), mrOk);
}

TEST_F(ControlsTest, StatusBarPanels) {
  auto* bar = form->Create<TStatusBar>(form.get(), "Status");
  bar->AddPanel(100, "X: 1");
  // A panel may be added without a text and get it later by its index.
  bar->AddPanel(80);
  bar->SetPanelText(1, "Y: 2");
  EXPECT_EQ(bar->PanelText(0), "X: 1");
  EXPECT_EQ(bar->PanelText(1), "Y: 2");
  EXPECT_THROW(bar->SetPanelText(2, ""), std::out_of_range);
  bar->SetSimplePanel(true);
  bar->SetSimpleText("Gotowe");
  EXPECT_EQ(bar->SimpleText(), "Gotowe");
  // Nothing in the test sets the alignment, so this is the bar's own default.
  EXPECT_EQ(bar->Align(), TAlign::Bottom);
}

TEST_F(ControlsTest, StringGridCellsFixedCellsAndEditing) {
  auto* grid = form->Create<TStringGrid>(form.get(), "KeysD");
  grid->SetColCount(2);
  grid->SetRowCount(16);
  // The column comes first and the row second, in the cell calls as well as in the events.
  grid->SetCells(0, 0, "Przycisk");
  grid->SetCells(1, 0, "Akcja");
  // The text is one more than the row number: row 2 holds "3" and row 15 holds "16". The checks
  // below depend on both.
  for (int r = 1; r < 16; ++r) grid->SetCells(0, r, std::to_string(r + 1));
  EXPECT_EQ(grid->Cells(0, 15), "16");
  EXPECT_EQ(grid->Rows(0), (std::vector<std::string>{"Przycisk", "Akcja"}));
  EXPECT_THROW(grid->Cells(2, 0), std::out_of_range);
  EXPECT_THROW(grid->SetCells(0, 16, "x"), std::out_of_range);
  // The selection starts at the first cell outside the fixed row and the fixed column, not at 0,
  // 0.
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);

  std::vector<std::pair<int, int>> asked;
  grid->OnSelectCell = [&](TComponent&, int col, int row, bool& canSelect) {
    asked.emplace_back(col, row);
    // The handler refuses row 5 alone. A refused move leaves the selection where it was.
    canSelect = row != 5;
  };
  grid->UserSelectCell(1, 5);
  EXPECT_EQ(grid->Row(), 1);
  grid->UserSelectCell(1, 4);
  EXPECT_EQ(grid->Row(), 4);
  grid->UserSelectCell(0, 3);  // a fixed cell
  EXPECT_EQ(grid->Row(), 4);
  // Two questions for three attempts: a fixed cell is turned down by the grid itself, before the
  // handler is asked.
  EXPECT_EQ(asked.size(), 2u);

  std::string edited;
  grid->OnSetEditText = [&](TComponent&, int col, int row, const std::string& value) {
    edited = std::to_string(col) + "," + std::to_string(row) + "=" + value;
  };
  // Editing is off until goEditing is among the options, and then OnSetEditText is not raised
  // either.
  EXPECT_FALSE(grid->UserEditCell(1, 2, "Zoom"));
  grid->SetOptions(goEditing);
  EXPECT_TRUE(grid->UserEditCell(1, 2, "Zoom"));
  EXPECT_EQ(edited, "1,2=Zoom");
  // Fixed cells refuse the user even with editing on; cell 0, 2 keeps the "3" that code put there.
  EXPECT_FALSE(grid->UserEditCell(0, 2, "x"));
  EXPECT_EQ(grid->Cells(0, 2), "3");
}

TEST_F(ControlsTest, TreeViewStructureAndTraversal) {
  auto* tree = form->Create<TTreeView>(form.get(), "Tree");
  int layerData = 5;
  // A null parent makes a node of the top level.
  TTreeNode* root = tree->AddChild(nullptr, "Mapa");
  TTreeNode* b = tree->AddChild(root, "Budynki", &layerData);
  TTreeNode* a = tree->AddChildFirst(root, "Drogi");
  // Insert puts the new node before the given one, and Add on the last call makes a sibling of the
  // given node, not a child. So "Działki" stands before "Budynki", and "Raster" is a second top
  // node next to "Mapa".
  TTreeNode* c = tree->Insert(b, "Działki");
  TTreeNode* second = tree->Add(root, "Raster");
  EXPECT_EQ(tree->Count(), 5);
  EXPECT_EQ(tree->TopCount(), 2);
  std::vector<std::string> order;
  // GetNext goes through the whole tree, a node before its children and those before its next
  // sibling, and ends with null.
  for (TTreeNode* n = tree->GetFirstNode(); n != nullptr; n = n->GetNext()) order.push_back(n->Text());
  EXPECT_EQ(order, (std::vector<std::string>{"Mapa", "Drogi", "Działki", "Budynki", "Raster"}));
  EXPECT_EQ(b->Data(), &layerData);
  EXPECT_EQ(b->Level(), 1);
  // Index counts among siblings: "Drogi" 0, "Działki" 1, "Budynki" 2.
  EXPECT_EQ(b->Index(), 2);
  EXPECT_EQ(c->GetPrevSibling(), a);
  // Items counts over the whole tree in the order of the walk above, which makes "Raster" the
  // fifth, index 4.
  EXPECT_EQ(tree->Items(4), second);
  EXPECT_THROW(tree->Items(5), std::out_of_range);
}

TEST_F(ControlsTest, TreeViewSelectionEventsAndDeletingTheSelectedNode) {
  auto* tree = form->Create<TTreeView>(form.get(), "Tree");
  TTreeNode* root = tree->AddChild(nullptr, "Mapa");
  TTreeNode* child = tree->AddChild(root, "Budynki");
  TTreeNode* grandchild = tree->AddChild(child, "Kontury");
  std::vector<TTreeNode*> changed;
  bool allow = true;
  tree->OnChange = [&](TComponent&, TTreeNode* node) { changed.push_back(node); };
  tree->OnChanging = [&](TComponent&, TTreeNode*, bool& allowChange) { allowChange = allow; };
  // Unlike the list controls, the tree raises OnChanging and OnChange for a selection made by code
  // as well, so such code has to reckon with a refusal.
  tree->SetSelected(child);
  EXPECT_EQ(tree->Selected(), child);
  allow = false;
  tree->SetSelected(root);
  EXPECT_EQ(tree->Selected(), child);
  allow = true;
  tree->SetSelected(grandchild);
  // Child and grandchild are recorded; the refused move to the root is not.
  ASSERT_EQ(changed.size(), 2u);
  // The selected node goes along with its parent. The selection becomes null without an OnChange,
  // so no handler is given a freed node. The pointers kept in the vector are stale from here on,
  // and just its size is read.
  child->Delete();
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(tree->Count(), 1);
}

TEST_F(ControlsTest, TreeViewTellsEveryFreedNodeChildrenFirst) {
  // Declared outside the block, because the handler still writes to it while the tree is being
  // destroyed.
  std::vector<std::string> freed;
  {
    TTreeView tree;
    tree.OnDeletion = [&](TTreeNode& node) { freed.push_back(node.Text()); };
    TTreeNode* sets = tree.AddChild(nullptr, "Bazy");
    TTreeNode* first = tree.AddChild(sets, "Mapa");
    tree.AddChild(first, "Warstwy");
    tree.AddChild(sets, "Kontury");
    tree.AddChild(nullptr, "Inne");
    // Frees the node with all below it, the child first, so a handler can still look at a parent
    // that exists.
    first->Delete();
    EXPECT_EQ(freed, (std::vector<std::string>{"Warstwy", "Mapa"}));
    // DeleteChildren leaves the node itself in place, which lets "Rastry" be added to it
    // afterwards.
    sets->DeleteChildren();
    EXPECT_EQ(freed.back(), "Kontury");
    tree.AddChild(sets, "Rastry");
    freed.clear();
    tree.Clear();
    // The same rule over the whole tree: "Rastry" goes before its parent "Bazy", and top nodes go
    // in their order.
    EXPECT_EQ(freed, (std::vector<std::string>{"Rastry", "Bazy", "Inne"}));
    tree.AddChild(nullptr, "Operaty");
    // Emptied so that what the destructor reports stands alone in the last check.
    freed.clear();
  }
  // The view's own end frees what is left.
  EXPECT_EQ(freed, (std::vector<std::string>{"Operaty"}));
}

TEST_F(ControlsTest, TreeViewExpandingCanLoadOrRefuse) {
  auto* tree = form->Create<TTreeView>(form.get(), "Tree");
  TTreeNode* lazy = tree->AddChild(nullptr, "Warstwy");
  // Marks a node without children as one that can be expanded, so that its children can be made
  // when it is first opened.
  lazy->SetHasChildren(true);
  TTreeNode* locked = tree->AddChild(nullptr, "Zablokowane");
  tree->AddChild(locked, "x");
  tree->OnExpanding = [&](TComponent&, TTreeNode* node, bool& allow) {
    // Loads the children while the expansion is being asked about. The check for an empty node
    // keeps a later expansion from adding them twice.
    if (node == lazy && node->Count() == 0) tree->AddChild(node, "Budynki");
    allow = node != locked;
  };
  EXPECT_TRUE(lazy->HasChildren());
  lazy->Expand();
  EXPECT_TRUE(lazy->Expanded());
  EXPECT_EQ(lazy->Count(), 1);
  // This node has a child and could open; the handler's refusal alone keeps it closed.
  locked->Expand();
  EXPECT_FALSE(locked->Expanded());
  tree->SetReadOnly(true);
  EXPECT_FALSE(tree->UserEdit(lazy, "Nowe"));
  tree->SetReadOnly(false);
  // The text comes by reference and is stored after the handler returns, so a handler can correct
  // what the user typed: "Nowe" becomes "Nowe!".
  tree->OnEdited = [](TComponent&, TTreeNode*, std::string& text) { text += "!"; };
  EXPECT_TRUE(tree->UserEdit(lazy, "Nowe"));
  EXPECT_EQ(lazy->Text(), "Nowe!");
}

// Each node may refuse in-place editing of its text on its own; editing
// started from code opens the editor on that node, Enter keeps the typed
// text through OnEdited and Esc drops it, and neither presses the form's
// default or cancel button.
TEST_F(ControlsTest, TreeViewNodeEditingPermissionAndEditingFromCode) {
  auto* tree = form->Create<TTreeView>(form.get(), "Tree");
  tree->SetBounds(0, 0, 200, 200);
  int okClicks = 0;
  int cancelClicks = 0;
  auto* ok = form->Create<TButton>(form.get(), "Ok");
  ok->SetBounds(210, 10, 80, 25);
  ok->SetDefault(true);
  ok->OnClick = [&](TComponent&) { ++okClicks; };
  auto* cancel = form->Create<TButton>(form.get(), "Cancel");
  cancel->SetBounds(210, 40, 80, 25);
  cancel->SetCancel(true);
  cancel->OnClick = [&](TComponent&) { ++cancelClicks; };
  std::vector<std::string> edited;
  tree->OnEdited = [&](TComponent&, TTreeNode*, std::string& text) { edited.push_back(text); };

  TTreeNode* root = tree->AddChild(nullptr, "Bazy");
  TTreeNode* set = tree->AddChild(root, "Mapa");
  TTreeNode* fixed = tree->AddChild(set, "Główna baza");
  fixed->SetReadOnly(true);
  form->Show();

  // The four pairs of the view's and the node's own flag: a node can be edited when neither of
  // them is read-only.
  const struct {
    TTreeNode* node;
    bool viewReadOnly;
    bool editable;
  } cases[] = {
      {set, false, true},
      {fixed, false, false},
      {set, true, false},
      {fixed, true, false},
  };
  for (const auto& c : cases) {
    tree->SetReadOnly(c.viewReadOnly);
    // Hands back the node's own text, so the edit goes through OnEdited without changing what
    // later cases and messages read.
    EXPECT_EQ(tree->UserEdit(c.node, c.node->Text()), c.editable) << c.node->Text() << " " << c.viewReadOnly;
    EXPECT_EQ(c.node->EditText(), c.editable) << c.node->Text() << " " << c.viewReadOnly;
    EXPECT_EQ(tree->EditingNode(), c.editable ? c.node : nullptr);
    // Closes the editor before the next case. Where none was opened the key has to change nothing.
    tree->SendEditorKey(VK_ESCAPE);
    EXPECT_EQ(tree->EditingNode(), nullptr);
  }
  tree->SetReadOnly(false);
  // The allowed case in the loop left an entry here; the checks below count from zero.
  edited.clear();

  // Editing a node under a collapsed parent opens the parent.
  root->Collapse(true);
  fixed->SetReadOnly(false);
  ASSERT_TRUE(fixed->EditText());
  EXPECT_TRUE(set->Expanded());
  EXPECT_TRUE(root->Expanded());
  // Moves the caret behind the existing text, so that " 2" is added to it and does not replace it.
  tree->SendEditorKey(VK_END);
  tree->SendEditorText(" 2");
  tree->SendEditorKey(VK_RETURN);
  EXPECT_EQ(tree->EditingNode(), nullptr);
  EXPECT_EQ(fixed->Text(), "Główna baza 2");
  EXPECT_EQ(edited, std::vector<std::string>{"Główna baza 2"});

  ASSERT_TRUE(set->EditText());
  tree->SendEditorText("Inna");
  tree->SendEditorKey(VK_ESCAPE);
  EXPECT_EQ(set->Text(), "Mapa");
  // Esc raised no OnEdited: the single entry is the one from Enter above.
  EXPECT_EQ(edited.size(), 1u);
  // Enter and Esc were both sent on a form with a default and a cancel button, so zero clicks here
  // mean that the editor kept the keys to itself.
  EXPECT_EQ(okClicks, 0);
  EXPECT_EQ(cancelClicks, 0);
}

// Moving a node keeps its children, their expansion and the selection;
// dropping asks OnDragOver and leaves the move to OnDragDrop; the update
// lock nests.
TEST_F(ControlsTest, TreeViewMovesDropsAndLocksPainting) {
  auto* tree = form->Create<TTreeView>(form.get(), "Tree");
  TTreeNode* root = tree->AddChild(nullptr, "Mapa");
  TTreeNode* a = tree->AddChild(root, "A");
  TTreeNode* b = tree->AddChild(root, "B");
  TTreeNode* c = tree->AddChild(root, "C");
  TTreeNode* leaf = tree->AddChild(a, "liść");
  root->Expand();
  a->Expand();
  tree->SetSelected(leaf);
  // The index is the place the node has after the move: A, B, C becomes B, C, A.
  tree->MoveNode(a, 2);
  EXPECT_EQ(root->Item(0), b);
  EXPECT_EQ(root->Item(1), c);
  EXPECT_EQ(root->Item(2), a);
  EXPECT_EQ(a->Item(0), leaf);
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(tree->Selected(), leaf);
  tree->MoveNode(a, 99);  // held to the last place
  EXPECT_EQ(root->Item(2), a);

  // Without a drop handler nothing can be dropped.
  EXPECT_FALSE(tree->UserDrop(c, b));
  std::vector<std::string> drops;
  tree->OnDragOver = [](TComponent&, TTreeNode* dragged, TTreeNode* target, bool& accept) {
    // Accepts a drop among siblings alone; the tree asks this before it calls OnDragDrop.
    accept = target->Parent() == dragged->Parent();
  };
  tree->OnDragDrop = [&](TComponent&, TTreeNode* dragged, TTreeNode* target) {
    drops.push_back(dragged->Text() + ">" + target->Text());
    // The tree does not move anything itself. C stands at 1 and B at 0, so C goes to 0 and B moves
    // down.
    tree->MoveNode(dragged, target->Index());
  };
  EXPECT_TRUE(tree->UserDrop(c, b));
  EXPECT_FALSE(tree->UserDrop(leaf, b));
  // The handler would accept this pair, as both have the same parent; the tree itself refuses to
  // drop a node on itself.
  EXPECT_FALSE(tree->UserDrop(b, b));
  EXPECT_EQ(drops, std::vector<std::string>{"C>B"});
  EXPECT_EQ(root->Item(0), c);

  // State images come and go with the index and the switch.
  c->SetStateIndex(4);
  EXPECT_EQ(c->StateIndex(), 4);
  tree->SetShowStateImages(false);
  EXPECT_FALSE(tree->ShowStateImages());
  tree->SetShowStateImages(true);

  // Locks are counted: 1 here, 2 inside the block, 1 after it, 0 after EndUpdate. The scoped lock
  // gives up its own count and no more.
  tree->BeginUpdate();
  {
    TTreeView::TUpdateLock lock(*tree);
    EXPECT_TRUE(tree->Updating());
  }
  EXPECT_TRUE(tree->Updating());
  tree->EndUpdate();
  EXPECT_FALSE(tree->Updating());
  tree->EndUpdate();  // one too many changes nothing
  EXPECT_FALSE(tree->Updating());
  tree->SetIndent(35);
  EXPECT_EQ(tree->Indent(), 35);
}

// A node's picture is its state mark and its list image side by side; the
// pictures are made once for each pair, so a node whose image changes, and
// an image replaced in the list, must still show what they now are.
TEST_F(ControlsTest, TreeNodePicturesFollowTheirImageAndTheListsContent) {
  auto* tree = form->Create<TTreeView>(form.get(), "Drzewo");
  TImageList images(16, 16);
  // Colours are written as 0x00BBGGRR, so red is the low byte. The mask colour occurs in none of
  // the bitmaps, so no pixel of them turns transparent.
  constexpr TColor kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000FF00, kMask = 0x00FF00FF;
  ASSERT_EQ(images.AddMasked(TBitmap(16, 16, kRed), kMask), 0);
  ASSERT_EQ(images.AddMasked(TBitmap(16, 16, kBlue), kMask), 1);
  tree->SetImages(&images);
  TTreeNode* a = tree->Add(nullptr, "A");
  TTreeNode* b = tree->Add(nullptr, "B");
  a->SetImageIndex(0);
  b->SetImageIndex(0);
  // The list image's colour in a node's picture (right of the state mark).
  const auto shown = [](const TTreeNode* Node) { return Node->PictureColorAt(18, 8); };
  EXPECT_EQ(shown(a), kRed);
  EXPECT_EQ(shown(b), kRed);
  b->SetImageIndex(1);
  EXPECT_EQ(shown(b), kBlue);
  b->SetStateIndex(3);
  EXPECT_EQ(shown(b), kBlue);
  // B has a state index and A none, so their marks differ at the left edge while the list image of
  // each stays its own.
  EXPECT_NE(b->PictureColorAt(1, 8), a->PictureColorAt(1, 8));  // the state mark
  EXPECT_EQ(shown(a), kRed);
  // Replacing the image leaves its index at 1, so a picture stored for that index would still be
  // blue.
  ASSERT_TRUE(images.ReplaceMasked(1, TBitmap(16, 16, kGreen), kMask));
  // Going to another index and back makes the node take its picture anew; the old one for the same
  // pair must not come back.
  b->SetImageIndex(0);
  b->SetImageIndex(1);
  EXPECT_EQ(shown(b), kGreen);
  // Without state marks the list image starts at the left edge.
  tree->SetShowStateImages(false);
  EXPECT_EQ(b->PictureColorAt(2, 8), kGreen);
  tree->SetShowStateImages(true);
  EXPECT_EQ(shown(b), kGreen);
  EXPECT_EQ(shown(a), kRed);
}

// A custom control that counts its paints and draws a mark.
class Canvas : public TCustomControl {
 public:
  int paints = 0;

 protected:
  // Counts the real paints, which may be fewer than the calls of PaintNow; that difference is what
  // the test below measures.
  void Paint() override {
    ++paints;
    TCustomControl::Paint();
  }
};

TEST_F(ControlsTest, CustomControlPaintsOnlyWhenInvalidatedOrResized) {
  auto* canvas = form->Create<Canvas>(form.get(), "View");
  canvas->SetBounds(0, 0, 50, 40);
  canvas->SetColor(0x00FFFFFF);
  // A new control counts as needing a paint, so the first call draws without Invalidate.
  canvas->PaintNow();
  EXPECT_EQ(canvas->paints, 1);
  EXPECT_EQ(canvas->PixelAt(10, 10), 0x00FFFFFFu);
  canvas->PaintNow();
  // Tells of a changed surface without asking for a paint, so the next PaintNow has nothing to do.
  canvas->SurfaceChanged();
  canvas->PaintNow();
  EXPECT_EQ(canvas->paints, 1);
  canvas->Invalidate();
  canvas->PaintNow();
  EXPECT_EQ(canvas->paints, 2);
  // A new size alone calls for a paint, with no Invalidate in between.
  canvas->SetBounds(0, 0, 60, 40);
  ASSERT_NE(canvas->NativeImage(), nullptr);
  EXPECT_EQ(canvas->SurfaceWidth(), 60);
  canvas->PaintNow();
  EXPECT_EQ(canvas->paints, 3);
  // Columns run from 0 to 59 now; a pixel outside the surface reads as 0.
  EXPECT_EQ(canvas->PixelAt(60, 0), 0u);
}

TEST_F(ControlsTest, PaintBoxHandlerRunsWithTheBoxAsSender) {
  auto* box = form->Create<TPaintBox>(form.get(), "Preview");
  TComponent* sender = nullptr;
  // Keeps the sender's address. PaintNow runs the handler before it returns, so no messages have
  // to be processed first.
  box->OnPaint = [&](TComponent& s) { sender = &s; };
  box->PaintNow();
  EXPECT_EQ(sender, box);
}

TEST_F(ControlsTest, MouseAndKeyEventsReachACustomControl) {
  auto* canvas = form->Create<Canvas>(form.get(), "View");
  canvas->SetBounds(10, 10, 100, 100);
  std::vector<std::string> log;
  canvas->OnMouseDown = [&](TComponent&, TMouseButton b, TShiftState s, int x, int y) {
    // Masks the state down to Shift, so any other bits, such as one for the pressed button, cannot
    // disturb the expected text.
    log.push_back("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(s & ssShift) +
                  " " + std::to_string(x) + "," + std::to_string(y));
  };
  canvas->OnMouseMove = [&](TComponent&, TShiftState, int x, int y) {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  };
  canvas->OnMouseUp = [&](TComponent&, TMouseButton, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  canvas->OnKeyDown = [&](TComponent&, std::uint16_t& key, TShiftState s) {
    log.push_back("key " + std::to_string(key) + " " + std::to_string(s));
  };
  canvas->MouseDownAt(TMouseButton::Right, 5, 6, ssShift);
  canvas->MouseMoveTo(7, 8);
  canvas->MouseUpAt(TMouseButton::Right, 9, 10);
  canvas->SendKey(VK_RETURN);
  canvas->SendKey(VK_HOME, ssCtrl);
  EXPECT_EQ(log, (std::vector<std::string>{"down 1 1 5,6", "move 7,8", "up 9,10", "key 13 0",
                                           "key 36 4"}));
}

TEST_F(ControlsTest, LabelAndPanelTakeClicksAndKeepTheirCaption) {
  auto* label = form->Create<TLabel>(form.get(), "Label");
  label->SetCaption("&Skala");
  // The "&" marks the access key and is part of the stored caption, so it is given back as it was
  // set.
  EXPECT_EQ(label->Caption(), "&Skala");
  int clicks = 0;
  label->OnClick = [&](TComponent&) { ++clicks; };
  label->ClickAt(2, 2);
  EXPECT_EQ(clicks, 1);
  auto* panel = form->Create<TPanel>(form.get(), "WyrC1");
  panel->SetColor(0x000000FF);
  EXPECT_EQ(panel->Color(), 0x000000FFu);
  // Adds 10 where the label adds 1, and just for the right sender, so the sum of 11 shows that
  // each handler ran once.
  panel->OnClick = [&](TComponent& sender) { clicks += sender.Name() == "WyrC1" ? 10 : 0; };
  panel->ClickAt(5, 5);
  EXPECT_EQ(clicks, 11);
}

TEST_F(ControlsTest, ScrollBoxScrollsToContentsOutsideItsView) {
  auto* box = form->Create<TScrollBox>(form.get(), "Box");
  box->SetBounds(0, 0, 100, 80);
  auto* far = form->Create<TPanel>(box, "Far");
  // The panel reaches to 350 by 250 in a view of 100 by 80, which leaves enough room to scroll to
  // 120 and 90.
  far->SetBounds(300, 200, 50, 50);
  form->Show();
  box->ScrollTo(120, 90);
  EXPECT_EQ(box->HorzPosition(), 120);
  EXPECT_EQ(box->VertPosition(), 90);
  // Scrolling moves the view and not the child's coordinates, so layout code may read them at any
  // scroll position.
  EXPECT_EQ(far->Left(), 300);
}

// The contents of a scroll box (its client area) take in a child whatever
// changed it after it was placed: grown while the form shows, grown while
// the form was hidden and shown later, moved, shown after it was hidden.
// Contents left at the old size would cut the child off there, as a map
// view's image grown with its frame was cut to the frame's first size.
TEST_F(ControlsTest, ScrollBoxContentsFollowTheirChildren) {
  struct Case {
    const char* name;
    bool formShown;
    // A plain function pointer is enough, as the changes capture nothing and get the child as
    // their argument.
    void (*change)(TControl& child);
  };
  const Case cases[] = {
      {"grown while shown", true, [](TControl& c) { c.SetBounds(0, 0, 900, 700); }},
      {"grown while hidden", false, [](TControl& c) { c.SetBounds(0, 0, 900, 700); }},
      {"moved", true, [](TControl& c) { c.SetBounds(800, 600, 140, 80); }},
      {"shown again", true,
       [](TControl& c) {
         c.Hide();
         c.SetBounds(0, 0, 900, 700);
         c.Show();
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A form for each case, so that neither the shown state nor the contents' size carries over
    // from the one before.
    auto shown = MakeForm<TForm>();
    shown->SetBounds(0, 0, 400, 300);
    auto* box = shown->Create<TScrollBox>(shown.get(), "Box");
    box->SetBounds(0, 0, 200, 150);
    auto* child = shown->Create<TPanel>(box, "Child");
    child->SetBounds(0, 0, 100, 80);
    if (test.formShown) shown->Show();
    test.change(*child);
    // Matters for the case whose form was hidden during the change; there the new size has to be
    // taken in on showing.
    shown->Show();
    // The moved child, for one, ends at 800 + 140 = 940 and 600 + 80 = 680, far outside the box of
    // 200 by 150. The contents may be larger than that, but not smaller.
    EXPECT_GE(box->ClientWidth(), child->Left() + child->Width());
    EXPECT_GE(box->ClientHeight(), child->Top() + child->Height());
  }
}

TEST_F(ControlsTest, ImageLoadsAPictureAndKeepsItOnAFailedLoad) {
  auto* image = form->Create<TImage>(form.get(), "Logo");
  EXPECT_TRUE(image->Empty());
  ScratchFolder dir;
  // A plain-text PBM needs no binary data: the second line gives the width 3 and the height 2, and
  // the rest is the pixels.
  std::string path = dir.Put("obraz.pbm", "P1\n3 2\n1 0 1\n0 1 0\n");
  ASSERT_TRUE(image->LoadFromFile(path));
  EXPECT_EQ(image->PictureWidth(), 3);
  EXPECT_EQ(image->PictureHeight(), 2);
  // No such file exists. The load reports failure by its result and leaves the old picture, still
  // 3 wide.
  EXPECT_FALSE(image->LoadFromFile(path + ".brak"));
  EXPECT_EQ(image->PictureWidth(), 3);
  image->Clear();
  EXPECT_TRUE(image->Empty());
}

TEST_F(ControlsTest, PopupMenuAnnouncesItselfAndItsItemsClick) {
  // A menu has no parent control, hence the null; the form owns it all the same.
  auto* popup = form->Create<TPopupMenu>(nullptr, "Popup");
  TMenuItem* item = popup->Items().Add("Usuń");
  int popups = 0, clicks = 0;
  popup->OnPopup = [&](TComponent&) { ++popups; };
  item->OnClick = [&](TComponent&) { ++clicks; };
  auto* panel = form->Create<TPanel>(form.get(), "P");
  panel->SetPopupMenu(popup);
  form->Show();
  // Returns while the menu is open, so the test goes on and clicks the item itself.
  popup->Popup(10, 10);
  item->Click();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(clicks, 1);
}

// The menu knows the control that opened it until another one does or that
// control is freed; the menu freed first leaves the control unharmed.
TEST_F(ControlsTest, PopupMenuKnowsTheControlThatOpenedIt) {
  auto* popup = form->Create<TPopupMenu>(nullptr, "Popup");
  popup->Items().Add("Pozycja");
  EXPECT_EQ(popup->PopupComponent(), nullptr);
  // Held by a unique_ptr and not by the form, so the test decides when the panel is freed.
  auto first = std::make_unique<TPanel>();
  auto* second = form->Create<TPanel>(form.get(), "Drugi");
  popup->SetPopupComponent(first.get());
  EXPECT_EQ(popup->PopupComponent(), first.get());
  // Changing to another control must also end the watch on the first; otherwise freeing that one
  // would clear the menu's link to the second.
  popup->SetPopupComponent(second);
  first.reset();  // no longer watched: nothing to tell
  EXPECT_EQ(popup->PopupComponent(), second);
  auto third = std::make_unique<TPanel>();
  popup->SetPopupComponent(third.get());
  third.reset();
  // Freeing the control that is being watched clears the link, so the menu does not keep a pointer
  // to it.
  EXPECT_EQ(popup->PopupComponent(), nullptr);

  auto fourth = std::make_unique<TPanel>();
  {
    TPopupMenu shortLived;
    shortLived.SetPopupComponent(fourth.get());
  }
  fourth.reset();  // would reach the freed menu if it still watched it
}

// The alignment says which part of the menu stands at the point it opens at.
TEST_F(ControlsTest, PopupMenuAlignmentPlacesItsEdgeOrMiddleAtThePoint) {
  TPopupMenu popup;
  popup.Items().Add("Pozycja menu");
  struct Case {
    TPopupAlignment alignment;
    // Picks the horizontal position that must lie at the opening point for this alignment: the
    // left edge, the right edge or the middle.
    int (*at)(const TGdiRect&);
  } cases[] = {
      {TPopupAlignment::paLeft, [](const TGdiRect& r) { return r.Left; }},
      {TPopupAlignment::paRight, [](const TGdiRect& r) { return r.Right; }},
      {TPopupAlignment::paCenter, [](const TGdiRect& r) { return r.Left + r.Width() / 2; }},
  };
  for (const Case& c : cases) {
    popup.SetAlignment(c.alignment);
    popup.Popup(300, 200);
    ASSERT_TRUE(popup.Showing());
    TGdiRect r = popup.ScreenBounds();
    // Halving an odd width can put the middle one pixel off, hence the tolerance.
    EXPECT_NEAR(c.at(r), 300, 1) << static_cast<int>(c.alignment);
    // The alignment works sideways only; the menu's top is at the point in all three cases.
    EXPECT_EQ(r.Top, 200);
    Application().ProcessMessages();
  }
  // Waited for without a screen and a responder: not shown, back at once.
  TPopupMenu waited;
  int popups = 0;
  waited.OnPopup = [&](TComponent&) { ++popups; };
  waited.PopupModal(10, 10);
  // OnPopup still comes, so a handler that prepares the items runs even when the menu is not
  // shown.
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(waited.Showing());
}

// OnClose comes once for every opening: the menu dismissed by a press
// elsewhere, an item chosen (before its OnClick), and a menu waited for that
// is not shown without a screen.
TEST_F(ControlsTest, PopupMenuTellsItClosedChosenOrNot) {
  auto* popup = form->Create<TPopupMenu>(nullptr, "Popup");
  TMenuItem* item = popup->Items().Add("Usuń");
  std::string log;
  popup->OnClose = [&](TComponent& sender) {
    EXPECT_EQ(&sender, popup);
    log += "close ";
  };
  item->OnClick = [&](TComponent&) { log += "click "; };
  form->Show();
  // A point near the form's far corner, in screen coordinates as the mouse calls need them, well
  // away from a menu opened at 10, 10.
  TGdiPoint away = ClientToScreen(*form, 390, 290);
  struct Case {
    const char* name;
    bool choose;
    const char* log;
  } cases[] = {{"dismissed", false, "close "}, {"chosen", true, "close click "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    popup->Popup(10, 10);
    ASSERT_TRUE(popup->Showing());
    EXPECT_EQ(log, "");
    TGdiRect r = popup->ScreenBounds();
    // The menu has a single item, so the middle of its bounds hits it; the other case presses away
    // from the menu.
    const int x = c.choose ? (r.Left + r.Right) / 2 : away.X;
    const int y = c.choose ? (r.Top + r.Bottom) / 2 : away.Y;
    ScreenMouse(TScreenMouse::Press, x, y);
    ScreenMouse(TScreenMouse::Release, x, y);
    // Lets what the press and release set off run to its end before the log is read.
    Application().ProcessMessages();
    EXPECT_FALSE(popup->Showing());
    EXPECT_EQ(log, c.log);
  }
  log.clear();
  popup->PopupModal(10, 10);
  EXPECT_EQ(log, "close ");
}

TEST_F(ControlsTest, MemoAndRichEditText) {
  auto* memo = form->Create<TMemo>(form.get(), "Memo");
  memo->Lines().Add("pierwsza");
  memo->Lines().Add("druga");
  // No line break follows the last line, unlike Text of a plain string list, which ends every line
  // with one.
  EXPECT_EQ(memo->Text(), "pierwsza\r\ndruga");
  memo->SetText("a\r\nb\r\nc");
  EXPECT_EQ(memo->Lines().Count(), 3);
  auto* rich = form->Create<TRichEdit>(form.get(), "Info");
  // The arguments after the text are its colour and whether it is bold. No break ends this piece,
  // so the next one continues on the same line.
  rich->AddText("Nr:\t", 0, true);
  rich->AddText("12/3\n", 0x000000FF, false);
  rich->SetTabStops({60, 120});
  EXPECT_EQ(rich->Lines().front(), "Nr:\t12/3");
  EXPECT_TRUE(rich->BoldAt(0));
  // Positions count characters from 0: "Nr:" and the tab take 0 to 3, so 4 is the first character
  // of the second piece, red and not bold.
  EXPECT_FALSE(rich->BoldAt(4));
  EXPECT_EQ(rich->ColorAt(4), 0x000000FFu);
  EXPECT_EQ(rich->TabStops(), (std::vector<int>{60, 120}));
}

TEST_F(ControlsTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
  auto* a = form->Create<TSpeedButton>(form.get(), "A");
  auto* b = form->Create<TSpeedButton>(form.get(), "B");
  // The shared group index ties the two buttons together, so pressing one lets the other up.
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->Click();
  EXPECT_TRUE(a->Down());
  b->Click();
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  // Clicking the button that is down leaves it down, so the group keeps a choice. With AllowAllUp
  // set, the same click lets it up.
  b->Click();
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  b->Click();
  EXPECT_FALSE(b->Down());
}

// A press on a button is the button's: the window behind it never sees it,
// whichever mouse button it was, and only the left button clicks.
TEST_F(ControlsTest, ButtonsKeepTheirMousePresses) {
  std::vector<std::string> presses;
  int clicks = 0;
  auto record = [&](const std::string& who) {
    // Copies the name into the handler, since the parameter is gone once record returns; the list
    // is captured by reference and has to outlive the controls' use of it.
    return [&presses, who](TComponent&, TMouseButton button, TShiftState, int, int) {
      presses.push_back(who + (button == TMouseButton::Right ? " right" : " left"));
    };
  };
  form->OnMouseDown = record("form");
  auto* speed = form->Create<TSpeedButton>(form.get(), "Speed");
  speed->SetBounds(10, 10, 25, 25);
  speed->SetGroupIndex(1);
  speed->OnMouseDown = record("speed");
  speed->OnClick = [&](TComponent&) { ++clicks; };
  auto* push = form->Create<TButton>(form.get(), "Push");
  push->SetBounds(50, 10, 75, 25);
  push->OnMouseDown = record("push");
  push->OnClick = [&](TComponent&) { ++clicks; };
  form->Show();

  for (TControl* button : std::vector<TControl*>{speed, push}) {
    button->MouseDownAt(TMouseButton::Right, 5, 5);
    button->MouseUpAt(TMouseButton::Right, 5, 5);
  }
  // One entry for each press and none from the form, although its handler is set too.
  EXPECT_EQ(presses, (std::vector<std::string>{"speed right", "push right"}));
  EXPECT_EQ(clicks, 0);
  // A right press also must not push the grouped button down.
  EXPECT_FALSE(speed->Down());
  speed->MouseDownAt(TMouseButton::Left, 5, 5);
  speed->MouseUpAt(TMouseButton::Left, 5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(speed->Down());
  // A press clear of both buttons reaches the form's handler, which proves that its silence above
  // was not for want of a working handler.
  form->MouseDownAt(TMouseButton::Right, 200, 200);
  EXPECT_EQ(presses.back(), "form right");
  form->Hide();
}

TEST_F(ControlsTest, SplitterResizesTheControlBeforeIt) {
  auto* left = form->Create<TPanel>(form.get(), "Left");
  left->SetWidth(100);
  left->SetAlign(TAlign::Left);
  auto* splitter = form->Create<TSplitter>(form.get(), "Splitter");
  auto* rest = form->Create<TPanel>(form.get(), "Rest");
  rest->SetAlign(TAlign::Client);
  // The splitter is given no position or alignment here; by itself it goes to the right edge of
  // the panel before it.
  EXPECT_EQ(splitter->Left(), 100);
  int moved = 0;
  splitter->OnMoved = [&](TComponent&) { ++moved; };
  splitter->MouseDownAt(TMouseButton::Left, 1, 10);
  // From 1 to 41 is 40 to the right, so the panel grows from 100 to 140. Positions are the
  // splitter's own, and the release at 1 fits a splitter that has moved along with the mouse.
  splitter->MouseMoveTo(41, 10, ssLeft);
  splitter->MouseUpAt(TMouseButton::Left, 1, 10);
  EXPECT_EQ(left->Width(), 140);
  // The rest begins after the splitter: 140 plus its 3 pixels of width.
  EXPECT_EQ(rest->Left(), 143);
  EXPECT_EQ(moved, 1);
}

// A "-" item is a separator line with no text on it (a text would be drawn
// as a section title, showing the "-"); a caption changed either way
// follows.
TEST_F(ControlsTest, MenuSeparatorShowsALineWithoutText) {
  auto* menu = form->Create<TMainMenu>(nullptr, "MainMenu");
  form->SetMenu(menu);
  TMenuItem* file = menu->Items().Add("&Plik");
  TMenuItem* open = file->Add("&Otwórz");
  TMenuItem* line = file->Add("-");
  auto* popup = form->Create<TPopupMenu>(nullptr, "Popup");
  TMenuItem* popupLine = popup->Items().Add("-");
  for (TMenuItem* item : {line, popupLine}) {
    EXPECT_TRUE(item->IsLine());
    // The text drawn differs from the caption: Caption still gives "-", so code that looks for
    // separators by it keeps working.
    EXPECT_EQ(item->ShownText(), "");
    EXPECT_EQ(item->Caption(), "-");
  }
  EXPECT_EQ(open->ShownText(), "&Otwórz");
  line->SetCaption("&Zamknij");
  EXPECT_FALSE(line->IsLine());
  EXPECT_EQ(line->ShownText(), "&Zamknij");
  // The other way round: an item that had a text becomes a line and must stop showing it.
  open->SetCaption("-");
  EXPECT_EQ(open->ShownText(), "");
}

TEST_F(ControlsTest, MenuItemsClickShortcutsAndRadioGroups) {
  auto* menu = form->Create<TMainMenu>(nullptr, "MainMenu");
  form->SetMenu(menu);
  TMenuItem* file = menu->Items().Add("&Plik");
  TMenuItem* open = file->Add("&Otwórz");
  open->SetShortCut(scCtrl | 'O');
  file->Add("-");
  // Made as a component of the form with a name and then added, while Add with a text makes the
  // item itself. FindComponent can find it later by this name, in any case of letters.
  auto* view = form->Create<TMenuItem>(nullptr, "Widok1");
  view->SetCaption("&Widok");
  menu->Items().Add(view);
  TMenuItem* raster = view->Add("Rastrowe");
  TMenuItem* vector = view->Add("Wektorowe");
  for (auto* item : {raster, vector}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
  }
  int opened = 0;
  open->OnClick = [&](TComponent&) { ++opened; };
  open->Click();
  open->SetEnabled(false);
  // A disabled item ignores Click even when code calls it, so the count stays at 1.
  open->Click();
  EXPECT_EQ(opened, 1);
  raster->SetChecked(true);
  // Radio items that share a parent and a group index exclude each other, so this clears the first
  // one.
  vector->SetChecked(true);
  EXPECT_FALSE(raster->Checked());
  EXPECT_EQ(file->Count(), 2);
  EXPECT_EQ(menu->Items().IndexOf(view), 1);
  EXPECT_EQ(form->FindComponent("widok1"), view);
  // Index 1 is the separator; lines count as items and take up an index.
  file->Delete(1);
  EXPECT_EQ(file->Count(), 1);
  // Removing the component from the form also takes it out of the menu, which leaves "&Plik"
  // alone. The pointer is not used after this.
  form->RemoveComponent(view);
  EXPECT_EQ(menu->Items().Count(), 1);
}

}  // namespace

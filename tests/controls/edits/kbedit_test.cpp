/*
 * Drives the text-file editor and the "Zmień"/"Edytuj" button pair through their real buttons and
 * keys, against files in a scratch folder. Answers to modal forms and message boxes are queued in
 * a TScriptedResponder before the action that opens them, and are used up in that order; the list
 * of what was shown then proves which questions were asked and which were not. File contents are
 * compared byte for byte after each save or refusal. The editors' start bounds, the printer
 * settings and the help handler are shared by the whole program, so the tests reset or restore
 * them.
 */
#include "controls/edits/kbedit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiprint.h"

// The text-file editor as a user meets it: the close question, search and
// replace, the bounds shared between editors, the help button, files that
// cannot be read or written; and the "Zmień"/"Edytuj" button pair.

namespace {

using namespace platform;

// Yes to this question leaves without saving; No keeps the editor open.
constexpr char kQuestion[] = "Plik nie został zapisany. Kontynuować wyjście ?";

// The scratch folder lives as long as one test, so a file name such as "a.txt" can be used again
// by the next test without meeting old contents.
struct KbeditTest : ::testing::Test {
  void SetUp() override {
    EnsureApplication();
    // The bounds outlive the editor that set them. Without this reset, a test that closes a moved
    // editor would change where the next test's editor opens.
    TkbeditForm::SetSharedBounds({});
  }
  ScratchFolder folder;
};

TEST_F(KbeditTest, OpensTheFileWithItsNameAsCaptionInTheSharedStartBounds) {
  // The file is in Windows-1250, where the bytes BF F3 B3 E6 are ż, ó, ł and ć; the editor hands
  // the text out as UTF-8. One line ends in CR LF and the other in LF alone, and both count as
  // line ends.
  const std::string file = folder.Put("opis.txt", "za\xbf\xf3\xb3\xe6\r\n\tdruga\n");
  auto editor = TkbeditForm::EditFile(file, true, 0);
  EXPECT_EQ(editor->Caption(), "opis.txt");
  EXPECT_EQ(editor->Edit1->Lines(), (std::vector<std::string>{"zażółć", "\tdruga"}));
  EXPECT_FALSE(editor->Edit1->Modified());
  EXPECT_TRUE(editor->Loaded());
  EXPECT_EQ(editor->Edit1->FontName(), "Courier New");
  EXPECT_EQ(editor->Edit1->FontSize(), 8);
  EXPECT_EQ((TkbeditForm::TBounds{editor->Left(), editor->Top(), editor->Width(), editor->Height()}),
            (TkbeditForm::TBounds{250, 125, 560, 320}));
  // The spinner goes 6..14 by 2 and sets the text's size.
  editor->FontSize->Step(true);
  EXPECT_EQ(editor->Edit1->FontSize(), 10);
  // From 10 the steps give 12 and 14, and the other three change nothing.
  for (int i = 0; i < 5; ++i) editor->FontSize->Step(true);
  EXPECT_EQ(editor->FontSize->Position(), 14);
  // From 14 the steps give 12, 10, 8 and 6; the last two stay at the lower limit.
  for (int i = 0; i < 6; ++i) editor->FontSize->Step(false);
  EXPECT_EQ(editor->FontSize->Position(), 6);
  EXPECT_EQ(editor->SaveBtn->Hint(), "Zachowaj");
  EXPECT_EQ(editor->ReplaceBtn->Hint(), "Szukaj i zamień tekst");
  EXPECT_EQ(editor->FontSize->Hint(), "Rozmiar czcionki");
}

TEST_F(KbeditTest, CloseBoxAfterTypingAsksAndAfterSavingDoesNot) {
  const std::string file = folder.Put("a.txt", "stary\r\n");
  auto editor = TkbeditForm::EditFile(file, true, 0);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& ed = dynamic_cast<TkbeditForm&>(form);
    // The caret goes to the very start, so the typed word lands before "stary".
    ed.Edit1->SetSelection(0, 0);
    ed.Edit1->SendText("nowy ");
    ed.Close();
  });
  responder.AnswerMessageBox(IDNO);  // stays open
  // The same editor is still running after the No, so it takes the next form answer. It is not
  // entered again in Shown, which is why only two entries are expected below.
  responder.AnswerForm([](TForm& form) { dynamic_cast<TkbeditForm&>(form).SaveBtn->Click(); });
  EXPECT_EQ(editor->ShowModal(), mrOk);
  // The editor, then the question.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, kQuestion);
  EXPECT_EQ(responder.Shown()[1].caption, "Potwierdzenie");
  EXPECT_EQ(ScratchFolder::Get(file), "nowy stary\r\n");

  // The close box after a change, answered Yes: closes unsaved.
  auto second = TkbeditForm::EditFile(file, true, 0);
  responder.AnswerForm([](TForm& form) {
    auto& ed = dynamic_cast<TkbeditForm&>(form);
    ed.Edit1->SendText("x");
    ed.Close();
  });
  responder.AnswerMessageBox(IDYES);
  // Leaving unsaved gives mrCancel, and the typed "x" does not reach the file.
  EXPECT_EQ(second->ShowModal(), mrCancel);
  EXPECT_EQ(ScratchFolder::Get(file), "nowy stary\r\n");
}

TEST_F(KbeditTest, CancelOnAnUnchangedTextAsksNothingAndEscapeCancelsToo) {
  const std::string file = folder.Put("a.txt", "tekst\r\n");
  TScriptedResponder responder(Fail);
  // Both ways out run on a fresh editor with unchanged text: first the Cancel button, then Escape
  // sent to the text itself.
  for (bool escape : {false, true}) {
    auto editor = TkbeditForm::EditFile(file, false, 0);
    responder.AnswerForm([escape](TForm& form) {
      auto& ed = dynamic_cast<TkbeditForm&>(form);
      if (escape) ed.Edit1->SendKey(VK_ESCAPE);
      else ed.CancelBtn->Click();
    });
    EXPECT_EQ(editor->ShowModal(), mrCancel);
  }
  EXPECT_EQ(responder.Shown().size(), 2u);  // the two editors, no question
}

TEST_F(KbeditTest, FindNextWalksThroughTheMatchesAndANewEditorTakesTheLastBounds) {
  const std::string file = folder.Put("a.txt", "Ala ma kota\r\nala ma alambik\r\n");
  auto editor = TkbeditForm::EditFile(file, true, 0);
  TFindDialog& find = *editor->FindDialog1;
  // With neither option ticked the search ignores case, so the "Ala" at offset 0 is the first
  // match.
  find.SetFindText("ala");
  ASSERT_TRUE(editor->FindNext(find));
  EXPECT_EQ(editor->Edit1->SelStart(), 0);
  ASSERT_TRUE(editor->FindNext(find));
  // A line break counts as one position: "Ala ma kota" has 11 characters, so the second line
  // starts at 12, though the file holds CR LF.
  EXPECT_EQ(editor->Edit1->SelStart(), 12);
  EXPECT_EQ(editor->Edit1->SelText(), "ala");
  ASSERT_TRUE(editor->FindNext(find));
  EXPECT_EQ(editor->Edit1->SelStart(), 19);  // "alambik"
  // No more: nothing changes, nothing is said.
  TScriptedResponder responder(Fail);
  // The search does not start again from the top; a failed search leaves the last match selected.
  EXPECT_FALSE(editor->FindNext(find));
  EXPECT_EQ(editor->Edit1->SelStart(), 19);
  EXPECT_TRUE(responder.Shown().empty());

  // One setting of the two check boxes, with the start offsets of the matches it should give, in
  // order.
  struct Case {
    bool matchCase, wholeWord;
    std::vector<int> found;
  };
  // Matching case drops the "Ala" at 0, whole words drop the "alambik" at 19, and both together
  // leave only 12.
  for (const Case& c : {Case{true, false, {12, 19}}, Case{false, true, {0, 12}}, Case{true, true, {12}}}) {
    find.MatchCaseBox->SetChecked(c.matchCase);
    find.WholeWordBox->SetChecked(c.wholeWord);
    // FindNext goes on from the selection, so each case has to begin at the start of the text
    // again.
    editor->Edit1->SetSelection(0, 0);
    // The loop gives up after five matches, so a search that wrapped round would fail the
    // comparison below instead of hanging the test.
    std::vector<int> found;
    while (editor->FindNext(find) && found.size() < 5) found.push_back(editor->Edit1->SelStart());
    EXPECT_EQ(found, c.found) << c.matchCase << c.wholeWord;
  }

  // Closed with new bounds: the next editor opens with them.
  responder.AnswerForm([](TForm& form) {
    form.SetBounds(40, 30, 400, 250);
    dynamic_cast<TkbeditForm&>(form).CancelBtn->Click();
  });
  editor->ShowModal();
  // Closing the editor stored the bounds it had at that moment, here those set inside the modal
  // run.
  const TkbeditForm::TBounds last = TkbeditForm::SharedBounds();
  EXPECT_EQ(last.Width, 400);
  EXPECT_EQ(last.Height, 250);
  auto next = TkbeditForm::EditFile(file, true, 0);
  EXPECT_EQ((TkbeditForm::TBounds{next->Left(), next->Top(), next->Width(), next->Height()}), last);
}

TEST_F(KbeditTest, ReplaceTellsANotFoundTextOnceAndReplaceAllEndsWhenTheTextHoldsTheSearch) {
  const std::string file = folder.Put("a.txt", "a b a\r\n");
  auto editor = TkbeditForm::EditFile(file, true, 0);
  TReplaceDialog& replace = *editor->ReplaceDialog1;
  TScriptedResponder responder(Fail);
  replace.SetFindText("xyz");
  // The message box is modal and appears inside Click, so its answer has to be waiting beforehand.
  responder.AnswerMessageBox(IDOK);
  replace.ReplaceAllBtn->Click();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie znaleziono tekstu \"xyz\"");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  // Only the icon bits are compared; other flags may be set as well.
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONINFORMATION, MB_ICONINFORMATION);

  // One replacement, then all the rest; "a" -> "aa" does not run forever.
  replace.SetFindText("a");
  replace.SetReplaceText("aa");
  replace.ReplaceBtn->Click();
  // Only the first "a" is doubled. The search then goes on behind the inserted "aa", so the next
  // click turns just the last "a" into "aa".
  EXPECT_EQ(editor->Edit1->Text(), "aa b a");
  replace.ReplaceAllBtn->Click();
  EXPECT_EQ(editor->Edit1->Text(), "aa b aa");
  EXPECT_TRUE(editor->Edit1->Modified());
  // From the start again (nothing selected): each "a" doubles once.
  editor->Edit1->SetSelection(0, 0);
  replace.ReplaceAllBtn->Click();
  // Each of the four letters is replaced once: "aa" becomes "aaaa" on both sides of the b.
  EXPECT_EQ(editor->Edit1->Text(), "aaaa b aaaa");
  // An empty replacement removes every match.
  editor->Edit1->SetSelection(0, 0);
  replace.SetReplaceText("");
  replace.ReplaceAllBtn->Click();
  EXPECT_EQ(editor->Edit1->Text(), " b ");
  // Still the one box from "xyz": a replace that found something reports nothing.
  EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(KbeditTest, KeyboardOpensTheDialogsWhichTakeEnterEscapeAndTabInScreenOrder) {
  const std::string file = folder.Put("a.txt", "jeden ala dwa ala\r\n");
  auto editor = TkbeditForm::EditFile(file, true, 0);
  editor->Show();
  editor->Edit1->SetFocus();
  editor->Edit1->SendKey('F', ssCtrl);
  TFindDialog& find = *editor->FindDialog1;
  ASSERT_TRUE(find.Visible());
  find.FindEdit->SendText("ala");
  find.FindEdit->SendKey(VK_RETURN);
  // "jeden " takes six positions, so the first "ala" starts at 6.
  EXPECT_EQ(editor->Edit1->SelStart(), 6);
  // Puts the focus back in the dialog's field, wherever the search has left it, so that Escape
  // reaches the dialog.
  find.FindEdit->SetFocus();
  find.FindEdit->SendKey(VK_ESCAPE);
  EXPECT_FALSE(find.Visible());

  editor->Edit1->SendKey('H', ssCtrl);
  TReplaceDialog& replace = *editor->ReplaceDialog1;
  ASSERT_TRUE(replace.Visible());
  // The control focused on opening plus seven steps gives all eight names in the expected list.
  std::vector<std::string> order{replace.ActiveControl()->Name()};
  for (int i = 0; i < 7; ++i) {
    replace.FocusNextControl();
    order.push_back(replace.ActiveControl()->Name());
  }
  // Row by row, left to right: the first option stands beside "Zamień wszystko".
  EXPECT_EQ(order, (std::vector<std::string>{"FindEdit", "FindNextBtn", "ReplaceEdit", "ReplaceBtn", "MatchCaseBox",
                                             "ReplaceAllBtn", "WholeWordBox", "CancelBtn"}));
  replace.CancelBtn->Click();
  EXPECT_FALSE(replace.Visible());
  // Tab in the text is a tab character.
  editor->Edit1->SetFocus();
  editor->Edit1->SetSelection(0, 0);
  editor->Edit1->SendKey(VK_TAB);
  EXPECT_EQ(editor->Edit1->Lines().at(0), "\tjeden ala dwa ala");
  editor->Hide();
}

TEST_F(KbeditTest, PrintsEveryLineOnAsManyPagesAsNeededUnderTheFilesTitle) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "wiersz " + std::to_string(i) + "\twartość\r\n";
  // The editor reads files as Windows-1250, so the UTF-8 text is converted first; otherwise the ść
  // of "wartość" would not come out right in the print.
  const std::string file = folder.Put("raport.txt", platform::Utf8ToCp1250(text));
  auto editor = TkbeditForm::EditFile(file, true, 0);
  TPrinter& printer = Printer();
  // The printer object is shared by the program, so its settings are kept here and put back at the
  // end.
  const TPrinterSettings kept = printer.Settings();
  TPrinterSettings pdf = PrinterDefaults("");
  // Printing to a PDF file lets the test read the title, the page count and the text back.
  pdf.OutputFile = folder / "wydruk.pdf";
  pdf.Title = "poprzedni";
  ASSERT_TRUE(printer.SetSettings(pdf));
  TScriptedResponder responder(Fail);
  editor->PrintBtn->Click();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(pdftest::Info(pdf.OutputFile, "Title"), "Plik: " + file);
  // A lower bound only, because the number of lines on a page depends on the font and the paper.
  EXPECT_GE(pdftest::Pages(pdf.OutputFile), 3);
  const std::string printed = pdftest::Text(pdf.OutputFile);
  EXPECT_NE(printed.find("wiersz 1"), std::string::npos);
  EXPECT_NE(printed.find("wiersz 200"), std::string::npos);
  EXPECT_NE(printed.find("wartość"), std::string::npos);
  // The job's title was the print's own.
  EXPECT_EQ(printer.Settings().Title, "poprzedni");
  printer.SetSettings(kept);
}

TEST_F(KbeditTest, HelpButtonOnlyWithAHelpContext) {
  const std::string file = folder.Put("a.txt", "");
  // Context 0 means no help, and the button is hidden.
  EXPECT_FALSE(TkbeditForm::EditFile(file, true, 0)->HelpBtn->Visible());
  auto editor = TkbeditForm::EditFile(file, true, 742);
  EXPECT_TRUE(editor->HelpBtn->Visible());
  int asked = 0;
  SetHelpHandler([&](const std::string&, int context) { asked = context; });
  editor->HelpBtn->Click();
  // The handler refers to the local variable asked, so it must be taken off before the test ends.
  SetHelpHandler({});
  EXPECT_EQ(asked, 742);
}

TEST_F(KbeditTest, AMissingFileOpensEmptyWithoutAWordAndSavingCreatesIt) {
  // Only the name is built; no file is put there, so opening meets a missing file.
  const std::string file = folder / "nowy.txt";
  TScriptedResponder responder(Fail);
  auto editor = TkbeditForm::EditFile(file, true, 0);
  EXPECT_TRUE(editor->Loaded());
  EXPECT_TRUE(editor->Edit1->Lines().empty());
  EXPECT_TRUE(responder.Shown().empty());
  editor->Edit1->SendText("abc");
  EXPECT_TRUE(editor->Save());
  // Saving ends the last line with CR LF, although none was typed.
  EXPECT_EQ(ScratchFolder::Get(file), "abc\r\n");
}

TEST_F(KbeditTest, AReadFailureIsSaidAndSavingOverTheFileAsksFirst) {
  const std::string file = folder.Put("a.txt", "cenna treść\r\n");
  TScriptedResponder responder(Fail);
  std::unique_ptr<TkbeditForm> editor;
  {
    // The fault ends with this block, so it hits the opening only; the saves below meet a working
    // disk.
    FaultScope fault({FaultOp::Read, 1, true, folder.Path()});
    responder.AnswerMessageBox(IDOK);
    editor = TkbeditForm::EditFile(file, true, 0);
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  // rfind with position 0 tests for a prefix: the message has to begin with this text and may go
  // on after the name.
  EXPECT_EQ(responder.Shown()[0].text.rfind("Nie można odczytać pliku " + file, 0), 0u);
  EXPECT_FALSE(editor->Loaded());
  EXPECT_TRUE(editor->Edit1->Lines().empty());
  // An editor that failed to load holds no text, and writing it out would wipe the file. Save
  // therefore asks first, and No leaves the contents as they were.
  responder.AnswerMessageBox(IDNO);
  EXPECT_FALSE(editor->Save());
  EXPECT_EQ(ScratchFolder::Get(file), "cenna treść\r\n");
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor->Save());
  // An empty editor writes no bytes at all, not a lone line end.
  EXPECT_EQ(ScratchFolder::Get(file), "");
  EXPECT_EQ(editor->ModalResult(), mrOk);
}

TEST_F(KbeditTest, AFileThatCannotBeReadIsSaidSoAndSavingOverItAsksFirst) {
  const std::string file = folder.Put("tajny.txt", "cenna treść\r\n");
  ::chmod(file.c_str(), 0200);
  // Mode 0200 lets the owner write but not read. An account such as root ignores the mode bits,
  // and the opening would then succeed, so the test is skipped.
  if (::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that read every file";
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  auto editor = TkbeditForm::EditFile(file, true, 0);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text.rfind("Nie można odczytać pliku " + file, 0), 0u);
  EXPECT_FALSE(editor->Loaded());
  EXPECT_TRUE(editor->Edit1->Lines().empty());
  editor->Edit1->SendText("nowe");
  responder.AnswerMessageBox(IDNO);
  EXPECT_FALSE(editor->Save());
  // The refused save sets no result, so a modal run would keep the editor open.
  EXPECT_EQ(editor->ModalResult(), mrNone);
  ::chmod(file.c_str(), 0600);
  // The test itself needs read rights to check the file. They are granted for this line only and
  // taken away again, so that the second save meets the same unreadable file.
  EXPECT_EQ(ScratchFolder::Get(file), "cenna treść\r\n");
  ::chmod(file.c_str(), 0200);
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor->Save());
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(ScratchFolder::Get(file), "nowe\r\n");
}

TEST_F(KbeditTest, AMarkedNameWithoutABoundAccountIsRefusedNotReadAsTheProgram) {
  const std::string file = folder.Put("a.txt", "tekst\r\n");
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  // The star is a mark and not part of the file's own name: the caption drops it. The file behind
  // it exists and could be read, yet the editor must not fall back to opening it directly.
  auto editor = TkbeditForm::EditFile("*" + file, true, 0);
  EXPECT_EQ(editor->Caption(), "a.txt");
  EXPECT_FALSE(editor->Loaded());
  EXPECT_TRUE(editor->Edit1->Lines().empty());
  ASSERT_EQ(responder.Shown().size(), 1u);
  // Two boxes come from one Save: Yes to writing over a file that was not loaded, then OK to the
  // message that the write failed.
  responder.AnswerMessageBox(IDYES);
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(editor->Save());
  // This message names the file with its star, as it was given to EditFile.
  EXPECT_EQ(responder.Shown().back().text.rfind("Nie można zapisać pliku *" + file, 0), 0u);
  EXPECT_EQ(ScratchFolder::Get(file), "tekst\r\n");
}

TEST_F(KbeditTest, AFailedSaveIsSaidAndKeepsTheWindowAndTheOldFile) {
  const std::string file = folder.Put("a.txt", "stary\r\n");
  auto editor = TkbeditForm::EditFile(file, true, 0);
  editor->Edit1->SendText("nowy");
  TScriptedResponder responder(Fail);
  {
    // The new text cannot take the file's place.
    FaultScope fault({FaultOp::Rename, 1, false, folder.Path()});
    // The answer is for the failure message that comes up inside Save.
    responder.AnswerMessageBox(IDOK);
    EXPECT_FALSE(editor->Save());
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text.rfind("Nie można zapisać pliku " + file, 0), 0u);
  EXPECT_EQ(editor->ModalResult(), mrNone);
  // The text stays marked as changed, so the editor still knows it has something unsaved.
  EXPECT_TRUE(editor->Edit1->Modified());
  // The failing step is the rename that puts the new text in place, so the old file is still
  // whole.
  EXPECT_EQ(ScratchFolder::Get(file), "stary\r\n");

  // A read-only file is not replaced either.
  ::chmod(file.c_str(), 0400);
  responder.AnswerMessageBox(IDOK);
  // Renaming over a file needs write rights on the folder, not on the file, so mode 0400 would not
  // stop the rename by itself; Save has to refuse on its own account.
  EXPECT_FALSE(editor->Save());
  EXPECT_EQ(ScratchFolder::Get(file), "stary\r\n");
  ::chmod(file.c_str(), 0600);
  EXPECT_TRUE(editor->Save());
  // The text was typed at the start, where the caret stands after opening, hence "nowystary". The
  // same editor saves normally once the mode allows it.
  EXPECT_EQ(ScratchFolder::Get(file), "nowystary\r\n");
}

TEST_F(KbeditTest, SavingIntoAFolderThatCannotBeWrittenIsSaid) {
  const std::string sub = folder / "ro";
  ::mkdir(sub.c_str(), 0555);
  // Mode 0555 forbids new files in the folder, but not to an account that passes over the mode
  // bits; the test would prove nothing there.
  if (::access(sub.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that write every folder";
  // The file does not exist, which opens an empty editor without a message, so the one box counted
  // below belongs to the save.
  auto editor = TkbeditForm::EditFile(sub + "/nowy.txt", true, 0);
  editor->Edit1->SendText("abc");
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(editor->Save());
  EXPECT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(editor->Edit1->Text(), "abc");
}

// TOpenEditButton

struct OpenEditButtonTest : ::testing::Test {
  void SetUp() override { EnsureApplication(); }
  // The members are initialised in the order they stand, before SetUp runs. The form has to come
  // first, because the lines below call it, and it owns what they create.
  std::unique_ptr<TForm> form = MakeForm<TForm>();
  TEdit* edit = form->Create<TEdit>(form.get(), "Plik");
  // No parent is given: the dialog belongs to the form but has no place on its surface.
  TOpenDialog* dialog = form->Create<TOpenDialog>(nullptr, "Dialog");
  TOpenEditButton* button = form->Create<TOpenEditButton>(form.get(), "Przyciski");
};

TEST_F(OpenEditButtonTest, HalvesAndNoEditAndEnabling) {
  EXPECT_EQ(button->Width(), 150);
  EXPECT_EQ(button->Height(), 25);
  EXPECT_EQ(button->ChangeBtn->Caption(), "Zmień");
  EXPECT_EQ(button->EditBtn->Caption(), "Edytuj");
  EXPECT_EQ(button->ChangeBtn->Width(), 75);
  EXPECT_EQ(button->EditBtn->Left(), 75);
  // An odd width: 201 / 2 gives 100 for the left button, and the right one takes the remaining
  // 101, so no gap is left.
  button->SetWidth(201);
  EXPECT_EQ(button->ChangeBtn->Width(), 100);
  EXPECT_EQ(button->EditBtn->Width(), 101);
  button->SetNoEdit(true);
  EXPECT_FALSE(button->EditBtn->Visible());
  // With the edit half hidden, the other button fills the whole width.
  EXPECT_EQ(button->ChangeBtn->Width(), 201);
  button->SetEnabled(false);
  EXPECT_FALSE(button->ChangeBtn->Enabled());
  EXPECT_FALSE(button->EditBtn->Enabled());
}

TEST_F(OpenEditButtonTest, SelectDirectoryStartsInTheFolderAndTakesTheChosenFilesFolder) {
  button->SetEditLine(edit);
  button->SetOpenDialog(dialog);
  button->SetSelectDirectory(true);
  int changes = 0;
  button->OnChange = [&](TComponent&) { ++changes; };
  edit->SetText("/dane/raporty");
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& d) {
    auto& open = dynamic_cast<TOpenDialog&>(d);
    // In folder mode the edit's text is taken as a folder: the dialog starts in it, and its file
    // name is that folder followed by "\*.*".
    EXPECT_EQ(open.FileName(), "/dane/raporty\\*.*");
    EXPECT_EQ(open.InitialDir(), "/dane/raporty");
    open.SetFileName("/dane/inne/r1.txt");
    return true;
  });
  button->ChangeBtn->Click();
  // Only the folder of the chosen file is kept: "/dane/inne/r1.txt" gives "/dane/inne".
  EXPECT_EQ(edit->Text(), "/dane/inne");
  EXPECT_EQ(dialog->InitialDir(), "/dane/inne");
  EXPECT_EQ(changes, 1);

  // A file name goes to the dialog as it is; a cancelled dialog changes nothing.
  button->SetSelectDirectory(false);
  edit->SetText("/dane/a.txt");
  responder.AnswerDialog([](TCommonDialog& d) {
    EXPECT_EQ(dynamic_cast<TOpenDialog&>(d).FileName(), "/dane/a.txt");
    // Returning false plays the user's cancel: the edit keeps its text and OnChange does not fire.
    return false;
  });
  button->ChangeBtn->Click();
  EXPECT_EQ(edit->Text(), "/dane/a.txt");
  EXPECT_EQ(changes, 1);
  responder.AnswerFileName("/x/b.txt");
  button->ChangeBtn->Click();
  EXPECT_EQ(edit->Text(), "/x/b.txt");
  EXPECT_EQ(changes, 2);
}

TEST_F(OpenEditButtonTest, EditOpensTheEditorAndTellsASave) {
  ScratchFolder folder;
  const std::string file = folder.Put("m.mnu", "x\r\n");
  button->SetEditLine(edit);
  button->SetHelpContext(55);
  int edited = 0;
  button->AfterEdit = [&](TComponent&) { ++edited; };
  TScriptedResponder responder(Fail);
  // No form answer is queued at this point, so an editor opening here would not go unnoticed.
  button->EditBtn->Click();  // empty name: nothing opens
  edit->SetText(file);
  responder.AnswerForm([](TForm& f) {
    auto& ed = dynamic_cast<TkbeditForm&>(f);
    EXPECT_EQ(ed.HelpContext(), 55);
    EXPECT_EQ(ed.Edit1->FontName(), "Courier New");
    ed.CancelBtn->Click();
  });
  button->EditBtn->Click();
  // AfterEdit tells of a save, not of a closed editor: Cancel leaves the count at 0, and the save
  // below makes it 1.
  EXPECT_EQ(edited, 0);
  responder.AnswerForm([](TForm& f) { dynamic_cast<TkbeditForm&>(f).SaveBtn->Click(); });
  button->EditBtn->Click();
  EXPECT_EQ(edited, 1);
}

TEST_F(OpenEditButtonTest, ForgetsAFreedEditAndDialog) {
  button->SetEditLine(edit);
  button->SetOpenDialog(dialog);
  // The button only refers to the edit and does not own it. When the form lets the edit go, the
  // button must drop its pointer, or the clicks below would reach a freed object.
  form->RemoveComponent(edit);
  EXPECT_EQ(button->EditLine(), nullptr);
  form->RemoveComponent(dialog);
  EXPECT_EQ(button->OpenDialog(), nullptr);
  TScriptedResponder responder(Fail);
  button->ChangeBtn->Click();
  button->EditBtn->Click();
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace

/*
 * Runs message boxes, input boxes and common dialogs with no user present. A test queues answers
 * on a scripted responder, each modal call then takes the next one, and what would have been shown
 * is kept in Shown() for checking. Answers are used in the order they were queued, so they have to
 * stand before the calls. Mistakes in a script go to the callback given to the responder: Fail
 * where none is expected, a collecting lambda where one is provoked. The last tests use no
 * responder and check default answers and the toolkit's Polish texts.
 */
#include "platform/gui/forms/dialogs.h"

#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"

namespace {

using namespace platform;

TEST(DialogsTest, MessageBoxTakesTheAnswerAndIsRecorded) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDNO);
  EXPECT_EQ(MessageBox("Zapisać zmiany?", "Pytanie", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(responder.Shown().size(), 1u);
  const TShownModal& shown = responder.Shown()[0];
  EXPECT_EQ(shown.kind, TModalKind::MessageBox);
  EXPECT_EQ(shown.caption, "Pytanie");
  EXPECT_EQ(shown.text, "Zapisać zmiany?");
  EXPECT_EQ(shown.flags, MB_YESNOCANCEL | MB_ICONQUESTION);
}

// The result of a cancel depends on the buttons offered: IDCANCEL where there is a Cancel button,
// otherwise IDOK for MB_OK, IDNO for MB_YESNO and IDABORT for MB_ABORTRETRYIGNORE.
TEST(DialogsTest, CancellingAMessageBoxGivesWhatItsCloseBoxGives) {
  TScriptedResponder responder(Fail);
  struct Case {
    unsigned flags;
    int closed;
  } cases[] = {{MB_OK, IDOK},          {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO},
               {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
  for (const auto& c : cases) {
    responder.AnswerCancel();
    EXPECT_EQ(MessageBox("t", "c", c.flags), c.closed) << c.flags;
  }
}

TEST(DialogsTest, AnAnswerTheBoxDoesNotOfferIsReported) {
  std::vector<std::string> failures;
  TScriptedResponder responder([&](const std::string& f) { failures.push_back(f); });
  // MB_OK has no Yes button, so the answer is reported once, with the caption to find the box by,
  // and the call still returns the one result possible, IDOK.
  responder.AnswerMessageBox(IDYES);
  EXPECT_EQ(MessageBox("Problem podczas zapisu", "Informacja", MB_OK), IDOK);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Informacja"), std::string::npos);
}

// The four answers go to the three MessageDlg calls and ShowMessage in turn. The box's ID is
// turned into an mr value, and the dialog type picks both caption and icon.
TEST(DialogsTest, MessageDlgCaptionsAndResults) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  responder.AnswerMessageBox(IDOK);
  responder.AnswerMessageBox(IDCANCEL);
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(MessageDlg("Usunąć?", TMsgDlgType::Confirmation, mbYes | mbNo), mrYes);
  EXPECT_EQ(MessageDlg("Uwaga", TMsgDlgType::Warning, mbOK), mrOk);
  EXPECT_EQ(MessageDlg("Dalej?", TMsgDlgType::Information, mbOKCancel), mrCancel);
  // Has to be set before ShowMessage, whose caption is the application title.
  Application().SetTitle("Tolvika");
  ShowMessage("Koniec");
  ASSERT_EQ(responder.Shown().size(), 4u);
  EXPECT_EQ(responder.Shown()[0].caption, "Potwierdzenie");
  EXPECT_EQ(responder.Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(responder.Shown()[1].caption, "Ostrzeżenie");
  EXPECT_EQ(responder.Shown()[2].flags, MB_OKCANCEL | MB_ICONINFORMATION);
  EXPECT_EQ(responder.Shown()[3].caption, "Tolvika");
}

TEST(DialogsTest, ExceptionBoxShowsTheTextUnderTheProgramTitle) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  Application().SetTitle("Tolvika");
  Application().ShowException(std::runtime_error("Nie można otworzyć pliku"));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Tolvika");
  EXPECT_EQ(responder.Shown()[0].text, "Nie można otworzyć pliku");
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONERROR);
}

TEST(DialogsTest, InputBoxConfirmedOrCancelled) {
  TScriptedResponder responder(Fail);
  responder.AnswerInputBox("Formatka_A");
  // Both nullopt and AnswerCancel cancel an input box: InputBox then returns the default it was
  // given, and InputQuery returns false and leaves the variable alone.
  responder.AnswerInputBox(std::nullopt);
  responder.AnswerCancel();
  EXPECT_EQ(InputBox("Zmiana identyfikatora formatki", "Podaj nowy identyfikator", "Formatka_1"),
            "Formatka_A");
  EXPECT_EQ(InputBox("Zmiana identyfikatora formatki", "Podaj nowy identyfikator", "Formatka_1"),
            "Formatka_1");
  std::string value = "stare";
  EXPECT_FALSE(InputQuery("Nazwa", "Podaj nazwę", value));
  EXPECT_EQ(value, "stare");
  EXPECT_EQ(responder.Shown()[0].text, "Podaj nowy identyfikator");
}

TEST(DialogsTest, CommonDialogsTakeFileNamesAndFilledValues) {
  TScriptedResponder responder(Fail);
  TOpenDialog open;
  open.SetFilter("Definicje symboli|*.sym|Wszystkie pliki|*.*");
  responder.AnswerFileName("/dane/symbole.sym");
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/dane/symbole.sym");
  EXPECT_EQ(open.Files(), std::vector<std::string>{"/dane/symbole.sym"});

  TColorDialog color;
  color.SetColor(0x00112233);
  // The lambda works on the dialog being executed, so it sees the colour set above, and its return
  // value becomes the result of Execute. The cast to a reference throws if another kind of dialog
  // takes this answer.
  responder.AnswerDialog([](TCommonDialog& d) {
    auto& c = dynamic_cast<TColorDialog&>(d);
    EXPECT_EQ(c.Color(), 0x00112233u);
    c.SetColor(0x000000FF);
    return true;
  });
  ASSERT_TRUE(color.Execute());
  EXPECT_EQ(color.Color(), 0x000000FFu);

  TSaveDialog save;
  save.SetFileName("mapa.war");
  // A cancelled dialog must keep the name it was given beforehand.
  responder.AnswerCancel();
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName(), "mapa.war");

  TFolderDialog folder;
  responder.AnswerFileName("/dane");
  ASSERT_TRUE(folder.Execute());
  EXPECT_EQ(folder.Directory(), "/dane");
  // The record counts all the dialogs above: open is 0, colour 1, save 2 and folder 3. No title
  // was set, so these are the default captions.
  EXPECT_EQ(responder.Shown()[0].caption, "Otwórz");
  EXPECT_EQ(responder.Shown()[2].caption, "Zapisz jako");
}

// An answer of the wrong kind counts as a cancel, and the report carries the dialog's title.
TEST(DialogsTest, AFileNameForAColourDialogIsReported) {
  std::vector<std::string> failures;
  TScriptedResponder responder([&](const std::string& f) { failures.push_back(f); });
  TColorDialog color;
  color.SetTitle("Kolor okna");
  responder.AnswerFileName("/x");
  EXPECT_FALSE(color.Execute());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Kolor okna"), std::string::npos);
}

// Each name and pattern pair becomes "name (patterns)", joined by ";;", with the semicolons
// between patterns turned into spaces. A list already in the name is replaced, not doubled:
// "Interfejs (*.exe, *.bat)" ends as "Interfejs (*.exe *.bat)". A name without a pattern gives
// nothing.
TEST(DialogsTest, FileFiltersInTheWindowingSystemsNotation) {
  struct Case {
    const char* filter;
    const char* native;
  } cases[] = {
      {"Wszystkie pliki|*.*", "Wszystkie pliki (*.*)"},
      {"Definicje linii|*.lin|Wszystkie pliki|*.*", "Definicje linii (*.lin);;Wszystkie pliki (*.*)"},
      {"Formatka (*.for)|*.for|Interfejs (*.exe, *.bat)|*.exe;*.bat",
       "Formatka (*.for);;Interfejs (*.exe *.bat)"},
      {"", ""},
      {"Bez wzorca", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NativeFileFilter(c.filter), c.native) << c.filter;
}

TEST(ResponderTest, LeftoverAnswersAreReportedWhenTheResponderEnds) {
  std::vector<std::string> failures;
  {
    // The inner block ends the responder before the checks, since leftovers are reported as it is
    // destroyed: one message giving the count, here 2.
    TScriptedResponder responder([&](const std::string& f) { failures.push_back(f); });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerInputBox("x");
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("2"), std::string::npos);
}

// Responders nest. While the inner one lives the outer queue is untouched, so its IDYES is still
// there for the second box.
TEST(ResponderTest, TheNewestResponderAnswers) {
  TScriptedResponder outer(Fail);
  outer.AnswerMessageBox(IDYES);
  {
    TScriptedResponder inner(Fail);
    inner.AnswerMessageBox(IDNO);
    EXPECT_EQ(TScriptedResponder::Current(), &inner);
    EXPECT_EQ(MessageBox("?", "Pytanie", MB_YESNO), IDNO);
  }
  EXPECT_EQ(TScriptedResponder::Current(), &outer);
  EXPECT_EQ(MessageBox("?", "Pytanie", MB_YESNO), IDYES);
}

// Without a screen and without a responder (the program run with no
// display) a modal window never waits and never ends the program: it says
// on stderr what it would have asked and takes its default answer.
TEST(NoScreenTest, AModalWindowWithoutAResponderTakesItsDefaultAnswer) {
  EnsureApplication();
  ASSERT_TRUE(IsHeadless());
  // A responder left over from elsewhere would answer in place of the default path.
  ASSERT_EQ(TScriptedResponder::Current(), nullptr);
  // The counter runs on through the whole process, so only the difference from here is compared.
  const int before = MessageBoxesWithoutScreen();
  // MB_DEFBUTTON2 and MB_DEFBUTTON3 move the default: the second button of Yes/No is No, the third
  // of Yes/No/Cancel is Cancel. MB_OK has no third button, so its default stays OK.
  struct Case {
    unsigned flags;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, {MB_OK | MB_DEFBUTTON3, IDOK}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("Plik tylko do odczytu", "Informacja", c.flags), c.answer) << c.flags;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"Informacja\": Plik tylko do odczytu"), std::string::npos) << said;
  }
  EXPECT_EQ(MessageBoxesWithoutScreen(), before + 5);

  testing::internal::CaptureStderr();
  std::string value = "Formatka_1";
  // With no screen an input box is accepted with its preset value, while a colour dialog is
  // refused and keeps its colour. Neither counts as a message box, hence the same total below.
  EXPECT_TRUE(InputQuery("Zmiana identyfikatora formatki", "Podaj nowy identyfikator", value));
  EXPECT_EQ(value, "Formatka_1");
  TColorDialog colour;
  colour.SetColor(0x123456);
  EXPECT_FALSE(colour.Execute());
  EXPECT_EQ(colour.Color(), 0x123456u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Zmiana identyfikatora formatki"), std::string::npos) << said;
  EXPECT_EQ(MessageBoxesWithoutScreen(), before + 5);
}

// The standard dialogs of the toolkit speak Polish, as every other window.
TEST(StandardDialogsTest, ShowPolishTexts) {
  struct Case {
    const char* context;
    const char* source;
    const char* polish;
  } cases[] = {{"QColorDialog", "&Basic colors", "&Kolory podstawowe"},
               {"QFileDialog", "Look in:", "Szukaj w:"},
               {"QPlatformTheme", "Cancel", "Anuluj"}};
  for (const Case& c : cases) EXPECT_EQ(ToolkitText(c.context, c.source), c.polish) << c.source;
}

// The file dialog's dates and sizes are Polish too, whatever the
// environment's locale ("Dec" and "bytes" were seen); the C library keeps
// the environment's locale, so that the program's own numbers stay as they
// were.
TEST(StandardDialogsTest, DatesAndSizesArePolish) {
  EXPECT_EQ(ToolkitDateText(2026, 12, 3, 10, 5), "3.12.2026 10:05");
  // Polish plurals depend on the number: 123 ends in 3 and takes "bajty".
  EXPECT_EQ(ToolkitSizeText(123), "123 bajty");
  char number[16];
  // Formatted after the toolkit calls above, so a C locale changed by them would show here as a
  // decimal comma.
  std::snprintf(number, sizeof number, "%.1f", 1.5);
  bool polishEnvironment = false;
  // Under a Polish environment a comma would be right, so the check is skipped if any of these
  // variables starts with "pl".
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && std::string(value).rfind("pl", 0) == 0) polishEnvironment = true;
  }
  if (!polishEnvironment) {
    EXPECT_STREQ(number, "1.5");
  }
}

}  // namespace

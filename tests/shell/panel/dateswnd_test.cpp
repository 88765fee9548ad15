#include "shell/panel/dateswnd.h"

#include <string>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"

// The date dialog: the typed day and hour read as a packed date-time, and a
// packed date-time shown in the two masked edits.

namespace {

using namespace platform;

TPackedDateTime Packed(int year, int month, int day, int hour, int minute) {
  TDateTimeRec r;
  r.Year = static_cast<std::uint16_t>(year);
  r.Month = static_cast<std::uint16_t>(month);
  r.Day = static_cast<std::uint16_t>(day);
  r.Hour = static_cast<std::uint16_t>(hour);
  r.Minute = static_cast<std::uint16_t>(minute);
  TPackedDateTime d = 0;
  PackDateTime(d, r);
  return d;
}

// What is typed, key by key, into the two edits (a blank keeps its place
// empty), and the packed value read back.
TEST(DatesWindowTest, TypedDayAndHourRead) {
  const struct {
    const char* date;
    const char* time;
    TPackedDateTime expected;
  } cases[] = {
      {"20031340", "1230", Packed(2003, 12, 31, 12, 30)},
      {"19750101", "0000", Packed(1980, 1, 1, 0, 0)},
      {"21990000", "9999", Packed(2107, 1, 1, 23, 59)},
      {"2003 105", "1230", 0},
      {"200301", "1230", 0},
      {"", "1230", 0},
      {"20030507", "", Packed(2003, 5, 7, 0, 0)},
      {"20030507", "08", Packed(2003, 5, 7, 8, 0)},
      {"20030507", " 8 5", Packed(2003, 5, 7, 8, 5)},
  };
  for (const auto& c : cases) {
    auto dialog = MakeForm<TDatesWindow>();
    dialog->Date->SetFocus();
    dialog->Date->SendKey(VK_HOME);
    dialog->Date->SendText(c.date);
    dialog->Time->SetFocus();
    dialog->Time->SendKey(VK_HOME);
    dialog->Time->SendText(c.time);
    EXPECT_EQ(dialog->GetDateTime(), c.expected)
        << c.date << " " << c.time << ": [" << dialog->Date->EditText() << "] ["
        << dialog->Time->EditText() << "]";
  }
}

// A set value shows with two-digit month, day, hour and minute and reads
// back the same (seconds aside); the unset value leaves both edits empty.
TEST(DatesWindowTest, ValueShownInTheEdits) {
  auto dialog = MakeForm<TDatesWindow>();
  EXPECT_EQ(dialog->Date->EditText(), "    .  .  ");
  EXPECT_EQ(dialog->Time->EditText(), "  .  ");
  dialog->SetDateTime(0);
  EXPECT_EQ(dialog->Date->EditText(), "    .  .  ");
  EXPECT_EQ(dialog->Time->EditText(), "  .  ");
  EXPECT_EQ(dialog->GetDateTime(), 0u);

  const TPackedDateTime value = Packed(2003, 5, 7, 8, 5);
  dialog->SetDateTime(value);
  EXPECT_EQ(dialog->Date->EditText(), "2003.05.07");
  EXPECT_EQ(dialog->Time->EditText(), "08.05");
  EXPECT_EQ(dialog->GetDateTime(), value);
}

// Enter takes the typed value with OK; Esc cancels.
TEST(DatesWindowTest, EnterAndEscape) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& d = dynamic_cast<TDatesWindow&>(form);
        d.Date->SetFocus();
        d.Date->SendKey(VK_HOME);
        d.Date->SendText("20101112");
        d.Date->SendKey(VK_RETURN);
      },
      "Podaj datę");
  responder.AnswerForm([](TForm& form) { dynamic_cast<TDatesWindow&>(form).Date->SendKey(VK_ESCAPE); },
                       "Podaj datę");
  auto dialog = MakeForm<TDatesWindow>();
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(dialog->GetDateTime(), Packed(2010, 11, 12, 0, 0));
  auto again = MakeForm<TDatesWindow>();
  EXPECT_EQ(again->ShowModal(), mrCancel);
  EXPECT_EQ(responder.Pending(), 0);
}

}  // namespace

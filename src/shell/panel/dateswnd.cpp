/*
 * Builds a small dialog with two masked edits and converts between their text and one packed
 * date-time. SetDateTime writes both texts, and GetDateTime reads them back by fixed character
 * positions, so the masks and those positions have to agree. The date decides whether there is a
 * result at all, while a bad hour or minute just falls back to zero.
 */
#include "shell/panel/dateswnd.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace {

// The number the digits of Text[First, First + Count) make, or -1 when any
// of them is missing or no digit (a blank of the mask).
int DigitsAt(const std::string& Text, size_t First, size_t Count) {
  // Tested first, so a text shorter than the mask gives -1 instead of a read past its end.
  if (Text.size() < First + Count) return -1;
  int value = 0;
  for (size_t i = First; i < First + Count; ++i) {
    char c = Text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Two characters of the time as a number: leading blanks are allowed, any
// other non-digit makes the part 0.
int TimePart(const std::string& Text, size_t First) {
  if (Text.size() < First + 2) return 0;
  // Blanks are dropped at the front only: " 8" gives 8, while "8 " meets a blank after the digit
  // and gives 0.
  std::string_view part(Text.data() + First, 2);
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  if (part.empty()) return 0;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

TDatesWindow::TDatesWindow() {
  SetCaption("Podaj datę");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(312);
  SetClientHeight(131);

  TitleLabel = Create<TLabel>(this, "TitleLabel");
  TitleLabel->SetBounds(16, 12, 200, 16);
  TitleLabel->SetCaption("Stan na:");

  DayLabel = Create<TLabel>(this, "DayLabel");
  DayLabel->SetBounds(16, 46, 56, 16);
  DayLabel->SetCaption("dzień:");
  Date = Create<TMaskEdit>(this, "Date");
  Date->SetBounds(76, 42, 88, 21);
  Date->SetEditMask(kDateMask);
  DayLabel->SetFocusControl(Date);

  HourLabel = Create<TLabel>(this, "HourLabel");
  HourLabel->SetBounds(176, 46, 64, 16);
  HourLabel->SetCaption("godzinę:");
  Time = Create<TMaskEdit>(this, "Time");
  Time->SetBounds(244, 42, 52, 21);
  Time->SetEditMask(kTimeMask);
  HourLabel->SetFocusControl(Time);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(64, 92, 80, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(168, 92, 80, 27);
  SetActiveControl(Date);
}

void TDatesWindow::SetDateTime(TPackedDateTime Value) {
  if (IsPackedDateTimeEmpty(Value)) return;
  Date->SetText(PackedDateToStr(Value));
  Time->SetText(PackedTimeToStr(Value, false));
}

TPackedDateTime TDatesWindow::GetDateTime() const {
  const std::string date = Date->EditText();
  // In "2003.05.07" the year starts at 0, the month at 5 and the day at 8; the dots at 4 and 7 are
  // stepped over.
  const int year = DigitsAt(date, 0, 4);
  const int month = DigitsAt(date, 5, 2);
  const int day = DigitsAt(date, 8, 2);
  // Typed zeros are digits and pass this test: "2003.00.00" is raised below to 2003.01.01.
  if (year < 0 || month < 0 || day < 0) return 0;
  const std::string time = Time->EditText();
  TDateTimeRec r;
  r.Year = static_cast<std::uint16_t>(std::clamp(year, 1980, 2107));
  r.Month = static_cast<std::uint16_t>(std::clamp(month, 1, 12));
  r.Day = static_cast<std::uint16_t>(std::clamp(day, 1, 31));
  // TimePart cannot return a negative number, so an upper limit is enough: "24.75" becomes 23 and
  // 59. The minutes start at 3, after the dot.
  r.Hour = static_cast<std::uint16_t>(std::min(TimePart(time, 0), 23));
  r.Minute = static_cast<std::uint16_t>(std::min(TimePart(time, 3), 59));
  TPackedDateTime result = 0;
  PackDateTime(result, r);
  return result;
}

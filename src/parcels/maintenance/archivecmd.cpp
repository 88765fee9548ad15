/*
 * Turns two masked date and time texts into a packed moment and drives the removal of archived
 * records older than it. The command runs as a chain in which a refusal, a cancelled window, an
 * unreadable date or a declined backup question ends it before the base is touched. The moment is
 * read while the window still exists, because its edits hold the text, and is kept outside the
 * window's scope for the removal.
 */
#include "parcels/maintenance/archivecmd.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "parcels/maintenance/lotscontrol.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/panel/dateswnd.h"

using namespace platform;

namespace archivecmd {
namespace {

constexpr char kReadOnlyCaption[] = "Nie można usunąć archiwum";
constexpr char kLoadedText[] = "Nie można usuwać archiwum kiedy są wybrane jakieś działki lub punkty";

// The number of one part of a masked edit: digits, with the mask's blanks
// before or after them; -1 when there is no digit or anything else.
int PartNumber(std::string_view Part) {
  // Only outer blanks are trimmed: " 5" and "5 " give 5, while "1 5" gives -1 in the loop. Callers
  // pass at most four characters, so the value cannot overflow.
  const std::size_t begin = Part.find_first_not_of(' ');
  if (begin == std::string_view::npos) return -1;
  Part = Part.substr(begin, Part.find_last_not_of(' ') - begin + 1);
  int value = 0;
  for (char c : Part) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Month must already be 1 to 12, since it indexes the table directly.
int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

}  // namespace
}  // namespace archivecmd

bool ReadArchiveMoment(std::string_view DateText, std::string_view TimeText, TPackedDateTime& Moment) {
  using archivecmd::PartNumber;
  // The exact lengths are tested first, which keeps the separator indexes and the substr calls
  // below within the text.
  if (DateText.size() != 10 || DateText[4] != '.' || DateText[7] != '.') return false;
  if (TimeText.size() != 5 || TimeText[2] != '.') return false;
  const int year = PartNumber(DateText.substr(0, 4));
  const int month = PartNumber(DateText.substr(5, 2));
  const int day = PartNumber(DateText.substr(8, 2));
  const int hour = PartNumber(TimeText.substr(0, 2));
  const int minute = PartNumber(TimeText.substr(3, 2));
  // A part that PartNumber rejected is -1 and fails its lower bound here. The month test must stay
  // ahead of DaysInMonth, which the short circuit then calls with a valid month only: 2023.02.29
  // fails because 29 > 28, 2024.02.29 passes.
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 ||
      day > archivecmd::DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59)
    return false;
  TDateTimeRec r;
  r.Year = static_cast<std::uint16_t>(year);
  r.Month = static_cast<std::uint16_t>(month);
  r.Day = static_cast<std::uint16_t>(day);
  r.Hour = static_cast<std::uint16_t>(hour);
  r.Minute = static_cast<std::uint16_t>(minute);
  PackDateTime(Moment, r);
  return true;
}

void RunDeleteArchive(TLotsDB& Group) {
  using namespace archivecmd;
  // Asked before the window is made, so a refused command never asks for a date.
  if (!MayRebuildBase(Group, kReadOnlyCaption, kLoadedText)) return;
  TPackedDateTime moment = 0;
  {
    auto window = MakeForm<TDatesWindow>();
    window->SetCaption(kArchiveCaption);
    window->TitleLabel->SetCaption("Usuń archiwum sprzed:");
    window->DayLabel->SetCaption("dnia:");
    window->HourLabel->SetCaption("godziny:");
    // Wide enough for the whole caption in the title bar, the controls
    // kept in the middle.
    constexpr int grow = 120;
    window->SetClientWidth(window->ClientWidth() + grow);
    // Half of the added width, 60, goes to the left of each control.
    for (TControl* control : std::initializer_list<TControl*>{window->TitleLabel, window->DayLabel, window->Date,
                                                              window->HourLabel, window->Time, window->BitBtn1,
                                                              window->BitBtn2})
      control->SetLeft(control->Left() + grow / 2);
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    window->SetDateTime(now);
    if (window->ShowModal() != mrOk) return;
    if (!ReadArchiveMoment(window->Date->EditText(), window->Time->EditText(), moment)) {
      // Destroys the date window first, so the error box does not appear with it still present.
      window.reset();
      MessageBox(kArchiveBadDate, "", MB_OK | MB_ICONERROR);
      return;
    }
  }
  bool backup = false;
  if (!AskBackup(backup)) return;
  // On false the remembered records are left alone, as the step below is for a completed removal.
  if (!Group.Base().DeleteArchive(moment, backup)) return;
  // The kept records are renumbered.
  ForgetOldRecords(Group);
}

void DeleteArchiveCommand(TNTvView&, TLotsDB& Group) { RunDeleteArchive(Group); }

// "Usuwanie działek i punktów archiwalnych": the archived versions of
// parcels and points older than a moment removed from a main parcels base by
// its archive removal (TDataBase::DeleteArchive), which rebuilds the base
// and shows its own messages.
//
// GUI thread only. The group and its base are the caller's.
#pragma once

#include <string_view>

#include "foundation/text/datetime.h"

class TLotsDB;

inline constexpr char kArchiveCaption[] = "Usuwanie działek i punktów archiwalnych";
inline constexpr char kArchiveBadDate[] = "Błędna postać daty";

// The moment of the date window's two edits: the date "rrrr.mm.dd" and the
// hour "gg.mm" (blanks of the mask around the digits allowed). False for a
// part that is missing or no number, a day the month does not have, an hour
// past 23 or a minute past 59, and a year outside 1980 to 2107 (the packed
// date-time holds no other).
bool ReadArchiveMoment(std::string_view DateText, std::string_view TimeText, TPackedDateTime& Moment);

// The command on Group: the refusals, the date window (now at the start),
// "Błędna postać daty" for a moment that cannot be read, the backup
// question, then the removal.
void RunDeleteArchive(TLotsDB& Group);

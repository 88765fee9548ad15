// The refusals before a command changes a main parcels base in bulk: the
// base opened read-only, and the rights of the user who opened it. One check
// and one set of texts serve the renumbering (renumbercmd.h), the point
// maintenance (pointmaint.h), the data control (lotscontrol.h) and the
// archive deletion (archivecmd.h); the imports say the same texts.
//
// GUI thread only (the refusal is a message box). The base is the caller's.
#pragma once

#include <cstdint>

class TDataBase;

// Rights of a user (foundation/users): modifying the parcels base, and the
// special right a rebuild or a renumbering also needs.
inline constexpr std::uint32_t kRightModifyParcelBase = 0x0100;
inline constexpr std::uint32_t kRightSpecialParcelBase = 0x1000;

inline constexpr char kBaseReadOnlyText[] = "Baza otwarta tylko do odczytu";
inline constexpr char kNoModifyBaseRightText[] = "Użytkownik nie posiada prawa modyfikacji bazy działek";
inline constexpr char kNoSpecialBaseRightText[] = "Użytkownik nie posiada praw specjalnych dla bazy działek";

// What a command needs beyond a base open for writing.
enum class TBaseRights {
  Modify,            // the right to modify the parcels base
  ModifyAndSpecial,  // that and the special right
};

// The refusals in their order, the first that applies said in a stop box:
// a read-only base (kBaseReadOnlyText under ReadOnlyCaption), the missing
// right to modify, the missing special right when Needed asks for it (each
// with an empty caption). True when none applies; nothing else is touched.
bool MayChangeBase(const TDataBase& Base, const char* ReadOnlyCaption, TBaseRights Needed);

// The transform of a parcel base into another folder: the base's records
// with every coordinate moved (TDataBase::ConvertBase) and its side files
// (land codes, feature names, control classes, named windows) copied beside
// them. The parcels layer group's Transform is one call of TransformBase.
//
// GUI thread only (it shows messages); the base is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TCancel;
class TDataBase;
struct TAffineMatrix;

// The right a user needs to write a copy of a base elsewhere.
inline constexpr std::uint32_t kRightExportLots = 0x0400;

// The side files of a base folder that a transformed copy takes along,
// unchanged (the named windows of "okno.inf" keep their coordinates).
inline constexpr std::array<const char*, 4> kBaseSideFiles = {"Kody_U.ini", "cechy.cnf", "osnowy.cnf", "okno.inf"};

inline constexpr const char* kNoExportRight = "Użytkownik nie posiada prawa eksportu";
inline constexpr const char* kSideFilesNotCopied = "Nie udało się skopiować plików: ";

// Whether the program user of the base's client holds the export right
// (the user manager's answer; an id the users file does not know passes).
bool BaseUserMayExport(const TDataBase& Base);

// Writes the base moved by Transform into TargetDir (a separator is
// appended when missing; an empty name is an internal error), then copies
// the side files that exist in the base folder over those of the target.
// Without MayExport: the message "Użytkownik nie posiada prawa eksportu"
// and nothing written. ConvertBase's Exception (its message to show, e.g.
// for the base's own folder) and ECanceled pass to the caller, as they do
// from the other layer nodes' transforms; no side file is copied then. The
// side files that could not be copied are named in one message after the
// transform; a side file missing from the base folder is skipped silently.
// True when the base and every side file present were written.
bool TransformBase(TDataBase& Base, const TAffineMatrix& Transform, std::string TargetDir, TCancel& Cancel,
                   bool MayExport);

// Puts the four new files of a rewritten parcel base (a repair, an archive
// removal, a conversion) in place of the base's own files, after an
// optional backup copy.
//
// Other workstations never see a mixed base: every opening of a base takes
// Dzialki.dat first (the lock anchor), and the caller keeps the old
// Dzialki.dat open for exclusive use while the others are replaced; the
// new Dzialki.dat is renamed last, and only then may the caller close its
// handle. Each new file is flushed and renamed over its old one in one step
// (an opener finds the old file or the new one, never none); only the two
// indexes are deleted, to be made again at the next opening.
//
// Backup: the six files of the base are copied (not moved: the base never
// lacks a file) into a new folder "Kopia<number>.tmp" of the base folder;
// Dzialki.dat through the caller's exclusive handle. When the copy fails the
// user chooses: OK replaces the base all the same, Anuluj keeps it and
// deletes the new files.
//
// GUI thread only. The caller owns the handle and the new files' names.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "cadbase/maintenance/basemessages.h"
#include "platform/files/files.h"

// The new files, in this order: Dzialki.dat, Punkty.dat, Polaczen.dat,
// PunktDz.dat (their full temporary paths in the base folder).
using TNewBaseFiles = std::array<std::string, 4>;

enum class TReplaceResult {
  Replaced,  // the new files are the base now
  Kept,      // the old base is kept (a failed backup answered Anuluj, or a failure before any
             // rename); the new files are deleted
  Failed,    // a rename failed part way: the files renamed before it are new, the rest old, and
             // the new files not yet in place keep their temporary names (the message names them)
};

struct TReplaceOptions {
  bool Backup = false;
  // Caption and text of the message shown when the new files cannot be put
  // in place ("Usuwanie problemów", ...).
  std::string FailureCaption;
  std::string FailureText;
  TBaseMessageBox MessageBox;
  // Called right before each rename with the new file and its target name;
  // for tests.
  std::function<void(const std::string& NewFile, const std::string& Target)> BeforeRename;
};

// Directory ends with a path separator; HeldLots is the caller's open
// exclusive handle of the old Dzialki.dat.
TReplaceResult PutNewBaseFiles(const std::string& Directory, const TNewBaseFiles& NewFiles,
                               platform::File& HeldLots, const TReplaceOptions& Options);

// Deletes those of the new files that exist (empty names are skipped).
void DeleteNewBaseFiles(const TNewBaseFiles& NewFiles);

// One open parcel base: the record files and indexes of one base directory,
// its ring and link files, the two number formats, this client's id, and the
// services only an editing client needs (its slot in the lock file and the
// point-number reservations). TDataBase creates a new base or opens an
// existing one, makes missing indexes anew, reads cechy.cnf and osnowy.cnf,
// and gives every reader and writer of the base its transactions.
//
// Transactions. Every record file and index of the base is bound to the lock
// anchor, a second open of Dzialki.dat. The engine takes the transaction lock
// of any file bound to it on the anchor, over bytes 16 to 132 of Dzialki.dat:
// a write transaction locks the whole range, a read transaction one byte of
// it, and nested transactions of one client only count. So one lock
// serialises all writers of a base across workstations while readers proceed
// side by side. Polaczen.dat and PunktDz.dat have no locks of their own: they
// are written only inside a write transaction and flushed when the outermost
// one ends. A writer that also changes lock names takes the lock manager's
// guard first and releases it last.
//
// Errors (Error field, never raised): 0 usable; the record engine's codes
// (2, 100, 101, 1000 to 1004); 10002 a link file could not be opened or made,
// or the lock manager's file failed; 10009 a number format header of a kind
// other than 0 or 1 or whose widths do not add up to 22 (parcels) or 16
// (points); 10001, 10004, 10005 from the lock manager's registration. When
// a file of the base could not be opened or made (or the lock file not
// shared), OpenFailure names the first such file and the system's reason.
//
// Every file of a base is reached through the file opener, so that a
// Directory marked with "*" is handled under the bound account. The lock
// file takes the sharing of Dzialki.dat (see TLockManager).
//
// Damage. Opening a base (also the reopening after a check, a repair or an
// archive removal) checks cheaply what a cut or overwritten file shows:
// the sizes of the record files against their record sizes, their headers,
// the ring and link files against their item sizes, and the record numbers
// the two indexes name (a walk of each index, not of the record files)
// against the ends of the record files. A base found damaged still opens
// (Error 0), so that it can be read and repaired, but DamagedFile and
// DamageReason say what was found: no change of the base may be written
// (the change frame refuses it, as do the archive removal and the
// conversion), and no window may show what it can read of the base as the
// whole base. The repair of ControlAndRepair makes the files anew; its
// reopening checks again and clears the damage. An open given a kept check
// (TOpenCheck) that finds the files as that check saw them takes its
// finding without the walks.
//
// One thread (the GUI thread) uses a base. The base owns its files, its lock
// manager, its reservation service and its control-class table; the symbols
// the table points at belong to the symbol library.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cadbase/files/basefiles.h"
#include "cadbase/maintenance/basemessages.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/reservation.h"
#include "foundation/containers/object.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "foundation/text/datetime.h"
#include "platform/files/files.h"

inline constexpr std::int32_t kBaseErrLinkFile = 10002;
inline constexpr std::int32_t kBaseErrFormat = 10009;
// A change refused because the base is damaged (TDataBase::Damaged).
inline constexpr std::int32_t kBaseErrDamaged = 10010;
// Caption of the messages about a damaged base.
inline constexpr char kDamagedBaseCaption[] = "Uszkodzona baza działek";

class TCancel;
class TProgressWnd;
struct TAffineMatrix;
struct TArchiveRun;
struct TCheckRun;
struct TNewBaseSet;

// What a base uses of its neighbours: the symbol library's lookup for
// osnowy.cnf (empty: no library), the maker of the reservation service
// (empty: the null service), and who is told of the progress window shown
// while a missing index is made or a check or repair runs (empty: nobody),
// and who shows the messages of the check and repair (empty: the
// platform's message box), and an earlier check of the same base kept by
// the caller (null: none; see TOpenCheck).
struct TOpenCheck;
struct TDataBaseNeighbours {
  TSymbolLookup Symbols;
  TReservationFactory Reservations;
  std::function<void(TProgressWnd& Window)> ProgressShown;
  TBaseMessageBox MessageBox;
  TOpenCheck* KnownCheck = nullptr;
};

// What the check at opening saw of a base's files and what it found. A
// caller that opens one base again and again (the base intersection opens
// a second parcel base once a pass and frees it after, so that other
// workstations can take it between passes) keeps it from one open to the
// next: an open that finds, inside the check's read transaction, the
// headers of Dzialki.dat, Punkty.dat, Dzialki.idx and Punkty.idx as they
// were (each header's change count moves at the end of every writer
// transaction of any workstation) and all six files of the sizes they had
// takes the earlier finding instead of walking both indexes again, and
// every open leaves its own check in it. Only the open itself uses it: the
// reopening after a repair or an archive removal checks in full. Owned by
// the caller; one thread, as the base.
struct TOpenCheck {
  bool Known = false;
  std::array<TDataHeader, 4> Headers{};  // the record files, then the indexes
  std::array<std::int64_t, 6> Sizes{};   // the same, then the ring and link files
  std::string DamagedFile;
  std::string DamageReason;
};

class TDataBase : public TObject {
public:
  // Opens the base in Directory (OpenExisting) or makes a new one there,
  // replacing any files of the same names; LotFormat and PointFormat are used
  // only for a new base. Shared switches the engine's multi-user locking on
  // for the whole program. WithServices asks for the lock manager (unless the
  // base is read-only) and the reservation service. Error tells whether the
  // base is usable; the caller frees it when Error is not 0.
  TDataBase(const std::string& Directory, std::uint16_t ClientId, bool Shared, bool OpenExisting,
            bool WithServices, const TNumberFormat& LotFormat, const TNumberFormat& PointFormat,
            TDataBaseNeighbours Neighbours = {});
  // Frees the reservation service, the lock manager (which gives up its
  // slot) and the control-class table, then closes every file.
  ~TDataBase() override;
  TDataBase(const TDataBase&) = delete;
  TDataBase& operator=(const TDataBase&) = delete;

  // Active parcels or points: records of the file - 1 - archived records.
  std::int32_t LotCount() const;
  std::int32_t PointCount() const;

  // Transactions, each waiting until granted. LockFiles takes Dzialki.dat,
  // Punkty.dat, Dzialki.idx, Punkty.idx; UnlockFiles releases them in the
  // same order and, after the outermost write transaction, flushes the link
  // files. Every Unlock answers false when a release reported a failure: a
  // write the transaction had kept back could not be written (Error then
  // the engine's code, 101 for a write), or the flush of the link files
  // failed (Error 101); the transaction is released all the same. The pairs
  // below take their two files in the order named.
  void LockFiles(bool Write);
  bool UnlockFiles(bool Write);
  void LockDataFiles(bool Write);     // Dzialki.dat, Punkty.dat
  bool UnlockDataFiles(bool Write);
  void LockIndexFiles(bool Write);    // Dzialki.idx, Punkty.idx
  bool UnlockIndexFiles(bool Write);
  void LockPointFiles(bool Write);    // Punkty.dat, Punkty.idx
  bool UnlockPointFiles(bool Write);
  void LockPointRecords(bool Write);  // Punkty.dat alone
  bool UnlockPointRecords(bool Write);
  void LockLotFiles(bool Write);      // Dzialki.dat, Dzialki.idx
  bool UnlockLotFiles(bool Write);

  // Whether the check at opening found the base damaged (see above), and
  // the message that says so in full: the folder, the file, what is wrong
  // and that "Kontrola danych" repairs it; "" for a sound base.
  bool Damaged() const { return !DamagedFile.empty(); }
  std::string DamageText() const;
  // For a writer about to start: false for a sound base; for a damaged one
  // shows DamageText (caption kDamagedBaseCaption) through the message box
  // of the neighbours and answers true: nothing may be written.
  bool RefuseDamagedWrite();

  // Writes the buffers of Polaczen.dat and PunktDz.dat to disk; false with
  // Error 101 when either could not be written (both are tried).
  bool Flush();
  // (Re)read osnowy.cnf and cechy.cnf.
  void ReadControlClasses();
  void ReadFeatures();

  // Closes the record files, indexes, the anchor and the link files.
  void CloseFiles();

  // The check and repair of the base (basecheck.cpp): with the base taken
  // for exclusive use, writes every finding as a line of the report file
  // (Report), or rebuilds the base into new files and puts them in place
  // (Repair, after a backup copy when Backup), or drops the two indexes
  // (Reindex alone); then reopens the base. True when no problem was
  // reported; a repair always reports one, and answers false as well when
  // its new files could not be made or written (then it writes nothing
  // more, not even a check's findings). A report file that cannot be made
  // stops the run before anything is closed or checked (false). Another
  // workstation with the base open makes the run refuse and only reopen.
  // No other object may keep references into the files: record numbers of
  // a repaired base change. On a damaged base Reindex alone is refused
  // with the damage message (false), since indexes made from a damaged
  // record file would hide its damage; the reopening checks the base anew.
  bool ControlAndRepair(bool Reindex, bool Repair, bool Report, const std::string& ReportFileName,
                        bool Backup);

  // The archive removal (basearchive.cpp): with the base taken for
  // exclusive use, rewrites it into new files without the records archived
  // before Limit (packed date-times compared as unsigned numbers), except
  // archived points that a kept parcel's ring uses; the records that stay
  // are renumbered and their rings and links rebuilt. The new files are put
  // in place (after a backup copy when Backup), then the base is reopened.
  // True when the base was replaced; on false its files are unchanged (or,
  // when a rename failed part way, as the message shown says). A ring or a
  // link outside its file, or naming a record beyond its record file, fails
  // the copy. Record numbers change: no other object may keep references
  // into the files. A damaged base is refused (false) with its message.
  bool DeleteArchive(TPackedDateTime Limit, bool Backup);

  // Writes a copy of the base into TargetDir (Dzialki.dat, Punkty.dat,
  // Polaczen.dat, PunktDz.dat) with every coordinate moved by Transform,
  // keeping every record, version and record number; each parcel's extent
  // is made anew from its moved ring points. Holds a read transaction of
  // the base meanwhile. Raises Exception with the message to show on a
  // failure, ECanceled when the user cancels through Cancel; then none of
  // the four files is left in TargetDir. A TargetDir that names the base's
  // own folder, and a damaged base (Exception with DamageText), are
  // refused before anything is touched. The base stays open
  // and unchanged.
  void ConvertBase(const TAffineMatrix& Transform, const std::string& TargetDir, TCancel& Cancel);

  bool Shared = false;
  std::string Directory;  // always ends with a path separator
  std::uint16_t ClientId = 0;
  std::int32_t Error = 0;
  // The first file that could not be opened or made, and why (see
  // BaseFileFailure); "" when none.
  std::string OpenFailure;
  bool ReadOnly = false;
  TNumberFormat LotFormat = kDefaultLotNumberFormat;
  TNumberFormat PointFormat = kDefaultPointNumberFormat;
  std::unique_ptr<TLockManager> LockManager;
  std::unique_ptr<TReservationService> Reservations;
  TDataFile LockAnchor;
  TDataFile Points;
  TDataFile Lots;
  TIndexFile PointIndex;
  TIndexFile LotIndex;
  platform::File RingFile;
  platform::File LinkFile;
  std::unique_ptr<TControlClasses> ControlClasses;
  TFeatureNames FeatureNames;
  // What the check at opening found: the name of the damaged file (in the
  // base folder) and what is wrong with it, in Polish; both empty for a
  // base found sound.
  std::string DamagedFile;
  std::string DamageReason;

private:
  void OpenFiles();
  // The cheap checks of an opened base (opencheck.cpp): sets DamagedFile
  // and DamageReason, or clears them; Error only when the read transaction
  // it takes could not be opened or released.
  void CheckAtOpening();
  void CreateFiles(const TNumberFormat& NewLotFormat, const TNumberFormat& NewPointFormat);
  void SetLotNumberFormat(const TNumberFormat& Format);
  void SetPointNumberFormat(const TNumberFormat& Format);
  void ReadLotNumberFormat();
  void ReadPointNumberFormat();
  void KeepEngineError();
  // Closes one hold of a transaction; false (Error the engine's code) when
  // the close reported a failure.
  bool CloseHold(TDataFile& File, bool Write);
  bool CloseHold(TIndexFile& Index, bool Write);
  // Opens an index, making and filling it when it is missing; false when
  // that failed (Error set).
  bool OpenOrRebuildIndex(bool ForPoints);
  void IndexPoints();
  void IndexLots();
  // Opens (Mode an opener access mode) or makes a ring or link file;
  // false, with Error kBaseErrLinkFile and OpenFailure, when that failed.
  bool OpenLinkFile(platform::File& File, const std::string& Name, std::uint32_t Mode);
  bool MakeLinkFile(platform::File& File, const std::string& Name);
  // OpenFailure := Path and the last error, unless a file failed before.
  void NoteFailure(const std::string& Path);
  // NoteFailure(Path) when the engine's last step failed to open a file.
  void NoteEngineFailure(const std::string& Path);
  // Steps shared by the repair and the archive removal (baserewrite.cpp).
  // Opens Dzialki.dat and Punkty.dat for exclusive reading and writing and
  // the ring and link files for exclusive reading (the base's files closed
  // before); false when one could not be opened.
  bool OpenForExclusiveUse();
  // Makes the four new files of a rewrite in the base folder; false (after
  // the message) when one could not be made.
  bool MakeNewBaseSet(TNewBaseSet& Set);
  // Inner steps of ControlAndRepair (basecheck.cpp), over the state of one run.
  bool CheckOrRepair(TCheckRun& Run);
  void CheckBase(TCheckRun& Run);
  bool RepairBase(TCheckRun& Run);
  void ReportProblem(TCheckRun& Run, std::int32_t Code, const std::string& Text);
  bool LoadRingEntries(TCheckRun& Run, const TLotRecord& Lot);
  bool LoadPointLinks(TCheckRun& Run, const TPointRecord& Point);
  static bool LotRecordBad(const TLotRecord& Lot);
  static bool PointRecordBad(const TPointRecord& Point);
  // Inner steps of DeleteArchive (basearchive.cpp).
  bool CopyWithoutOldArchive(TArchiveRun& Run);
  static bool KeepLotRecord(const TLotRecord& Lot, TPackedDateTime Limit);
  static bool KeepPointRecord(const TPointRecord& Point, TPackedDateTime Limit);
  // Whether the stored links of a point record image lie inside the link
  // file and name parcels of Dzialki.dat: they are not copied (the links
  // are made anew from the rings), but a base they do not fit is not the
  // sound base an archive removal needs.
  bool CheckPointLinks(TArchiveRun& Run, const std::uint8_t* PointBytes);
  // Copies the parcel's ring renumbered into the new ring file. StaysActive:
  // the parcel stays active, so its ring names a remain point's stand-in in
  // its place (and its extent follows) and its points are linked to its new
  // record NewRecNo.
  bool CopyLotRing(TArchiveRun& Run, std::uint8_t* LotBytes, std::int32_t NewRecNo, bool StaysActive);

  TSymbolLookup Symbols_;
  std::function<void(TProgressWnd& Window)> ProgressShown_;
  TBaseMessageBox MessageBox_;
  bool FilesClosed_ = false;
  // The caller's kept check while the constructor opens the base, else null.
  TOpenCheck* KnownCheck_ = nullptr;
  // Transactions of this object over Dzialki.dat still open (the engine
  // counts them only in a shared file).
  std::int32_t LotHolds_ = 0;
};

// A name with the index of the loaded item that carries it, for the loading
// service's name lists.
class TPName : public TSObject {
public:
  TPName(std::string Name, std::int32_t Index) : TSObject(std::move(Name)), Index(Index) {}
  std::int32_t Index = 0;
};

// The files of a topographic objects database (objrecords.h) opened together:
// opening with its checks, creation on request, the rebuilding of missing
// indexes, the lock shared by the six files, and the record writers and
// readers the database and the example builder use.
//
// Lock binding: LockHolder is one more handle of OBIEKTY.DAN, opened without
// reading its header; both record files and all four indexes are opened with
// it as their lock anchor, so every lock of any of the six files is taken on
// the region of OBIEKTY.DAN (bytes 16 to 74): a reader one random byte of it,
// a writer all of it. Holds nest per file and the region is released when the
// last nested hold of the anchor ends. Locks are taken only in multi-user
// mode (which also switches the engine's DBMultiUser on for the program).
//
// Error word (Error): 0 usable; ObjErrDeclined the user declined to create
// missing files; ObjErrDescriptions and ObjErrDictionaryLine are set by the
// dictionary reader the caller hands to Open; any other value is the record
// engine's code of the failing step (2 open, 100 read, 101 write, 151 lock
// time-out, 1000 to 1004 sizes). A store whose Error is above 0 is refused.
//
// Opening a missing index rebuilds it in one of four phases ("1/4" to "4/4")
// under the writer lock of the scanned record file; the index is built under
// a temporary name beside it (name + ".tmp") and renamed into place when
// whole, so that a workstation killed while rebuilding leaves the index
// missing, and the next opening rebuilds it again. A record another
// workstation has locked (read with status 2) is indexed as in use.
//
// Creating when one record file is missing: the existing record file that
// holds records is first moved aside as name + ".bak" (replacing an older
// one), and the message that follows says where it went.
//
// GUI thread only (the record engine has no guard). The store owns its
// descriptors; the hooks in TObjectStoreNeighbours belong to whoever gave
// them (the store keeps copies). Messages have an empty caption.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cadbase/maintenance/basemessages.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "topo/store/objrecords.h"

class TProgressWnd;

inline constexpr std::int32_t ObjErrDeclined = 12000;
inline constexpr std::int32_t ObjErrDescriptions = 12001;
inline constexpr std::int32_t ObjErrDictionaryLine = 12099;

// Messages of the opening and the re-indexing.
inline constexpr char ObjMsgBadFormat[] = "Niezgodny format bazy obiektów w katalogu: ";
inline constexpr char ObjMsgMissing[] = "Brak lub niepełne dane dotyczące obiektów w katalogu: ";
inline constexpr char ObjMsgCreate[] = "Tworzyć nowe bazy ?";
inline constexpr char ObjMsgCreateFailed[] = "Utworzenie nowej bazy nie powiodło się";
inline constexpr char ObjMsgBadRecords[] = "W bazie obiektów wykryto błędne rekordy. Usunąć je ?";
inline constexpr char ObjMsgStructure[] =
    "Znaleziono błąd w strukturze bazy obiektów. Zalecane jest przeindeksowanie bazy";
// The message after a creation that moved record files aside, each path on
// a line of its own after it.
inline constexpr char ObjMsgKeptAside[] = "Dotychczasowe dane obiektów zachowano w pliku:";
// Suffixes of a record file moved aside and of an index being rebuilt.
inline constexpr char ObjBackupSuffix[] = ".bak";
inline constexpr char ObjRebuildSuffix[] = ".tmp";

struct TObjectStoreNeighbours {
  // Shows a message (text, caption, MB_ flags) and answers the button;
  // empty: the platform's message box.
  TBaseMessageBox MessageBox;
  // Told of each re-indexing phase's progress window once it is shown.
  std::function<void(TProgressWnd& Window)> ProgressShown;
};

class TObjectStore {
public:
  // Directory: the catalogue directory, with or without a trailing
  // separator, possibly beginning with the account mark "*". CatalogName
  // names the catalogue in the bad-records question. Nothing is opened yet.
  TObjectStore(const std::string& Directory, std::string CatalogName, bool MultiUser,
               TObjectStoreNeighbours Neighbours = {});
  // Closes the element file, the four indexes, the object file and the lock
  // holder, in that order.
  ~TObjectStore();
  TObjectStore(const TObjectStore&) = delete;
  TObjectStore& operator=(const TObjectStore&) = delete;

  // The whole opening: CheckAndOpen, then ReadDictionaries (when given and
  // Error is not above 0; it answers the new error word), then OpenIndexes
  // when Error is still not above 0. Answers Error.
  std::int32_t Open(const std::function<std::int32_t()>& ReadDictionaries = {});
  // Opens the record files, or asks and creates them; answers Error.
  std::int32_t CheckAndOpen();
  // Makes both record files empty and deletes the four index files.
  std::int32_t CreateFiles();
  // Opens the four indexes, rebuilding each that does not open.
  std::int32_t OpenIndexes();
  // Closes every file (as the destructor, which drops the answer); false
  // when a close failed, the first failure's code in DBErrorCode.
  bool Close();

  // Re-indexing phases 1/4 to 4/4 (OBIEKTY.2, OBIEKTY.3, ELEMENTY.1,
  // ELEMENTY.2): the index is made anew and filled from its record file.
  // False with Error set when a step failed (the index is then left closed
  // and missing).
  bool ReindexObjects2();
  bool ReindexObjects3();
  bool ReindexElements1();
  bool ReindexElements2();

  // Holds on OBIEKTY.DAN, OBIEKTY.2, OBIEKTY.3 (object files) or ELEMENTY.DAN,
  // ELEMENTY.1, ELEMENTY.2 (element files); Write: exclusive. Every Lock
  // needs its Unlock (TObjectLockScope pairs them); Lock answers false when a
  // hold could not re-read its file's header (the engine's error word tells),
  // Unlock when a release reported a failure.
  bool LockObjectFiles(bool Write);
  bool UnlockObjectFiles(bool Write);
  bool LockElementFiles(bool Write);
  bool UnlockElementFiles(bool Write);
  // Nested holds now open through any of the six files (multi-user only).
  std::uint16_t LockDepth() const { return LockHolder.LockDepth; }

  // Readers: false with the engine's error word for a number outside the
  // file or a failed read (R unchanged). The status of a record another
  // workstation holds locked reads as 2.
  bool ReadObject(std::int32_t Number, TObjectRecord& R);
  bool ReadElements(std::int32_t RecNo, TObjectElementRecord& R);

  // Writers, each under the writer lock of its files. AddObject stores R in
  // use and its OBIEKTY.2 and OBIEKTY.3 keys and gives its object number.
  // AddElements stores the entries of object Owner as records of up to 8
  // entries with their ELEMENTY.1 and ELEMENTY.2 keys: Kind 1 as independent
  // records; 2 or 3 as one chain (the first record of that kind, the others
  // 21 or 31, linked through their next-record fields in entry order); it
  // gives the first record's number. False when the engine failed (its error
  // word tells; records stored before the failure stay) or, writing nothing
  // and leaving the error word, when R does not encode (EncodeObjectRecord),
  // Owner is below 1, Kind is none of 1, 2, 3 or Entries is empty.
  bool AddObject(const TObjectRecord& R, std::int32_t& Number);
  bool AddElements(std::int32_t Owner, std::uint8_t Kind, std::span<const TElementEntry> Entries,
                   std::int32_t* First = nullptr);
  // The element records of a saved object (PackElementRecords), appended in
  // their order with their ELEMENTY.1 and ELEMENTY.2 keys; each record of a
  // chain (kinds 2, 21, 3, 31) names the record appended before it, so the
  // head, written last, leads back through the chain. Head gets the head's
  // number (0 when nothing was written). Same failures as AddElements.
  bool WriteElementRecords(std::int32_t Owner, std::uint8_t ObjectType, std::span<const TElementEntry> Entries,
                           std::int32_t* Head = nullptr);

  // Frees the element records ELEMENTY.1 leads to from object Owner's key,
  // with their ELEMENTY.2 and ELEMENTY.1 keys, under the element files'
  // writer lock. Entry (when given) sees each entry of a record before the
  // record is freed and answers false to stop with a failure. A key leading
  // to a record that is free or another object's (left by a workstation
  // killed between freeing the record and dropping its key; the record may
  // have been reused since) loses only the key. False when the engine
  // failed (its error word tells) or Entry stopped; what was freed before
  // stays freed. Before each record is freed, the records the caller's hold
  // on OBIEKTY.DAN kept back are written out (a failure, now or earlier in
  // that hold, stops the removal with error 101): a rewrite of the owner
  // made before reaches the file ahead of the free marks.
  bool RemoveElementRecords(std::int32_t Owner, const std::function<bool(const TElementEntry&)>& Entry = {});

  // The directory as given (with a separator at its end), and as messages
  // show it (without the account mark).
  const std::string& Directory() const { return Directory_; }
  std::string ShownDirectory() const;
  const std::string& CatalogName() const { return CatalogName_; }
  // The files moved aside by the last creation (their new paths).
  const std::vector<std::string>& KeptAside() const { return KeptAside_; }

  bool MultiUser = false;
  bool ReadOnly = false;
  std::int32_t Error = 0;
  TDataFile LockHolder;
  TDataFile ElementFile;
  TIndexFile ElementIndex1;
  TIndexFile ElementIndex2;
  TDataFile ObjectFile;
  TIndexFile ObjectIndex2;
  TIndexFile ObjectIndex3;

private:
  struct TPhase;
  bool Reindex(int Phase);
  // Appends R with its ELEMENTY.1 key and one ELEMENTY.2 key per entry,
  // the record marked free until its keys are stored and in use after;
  // its number in Number. False when the engine failed (the record then
  // stays marked free, off the free list).
  bool AppendElementRecord(const TObjectElementRecord& R, std::int32_t& Number);
  bool RunPhase(int Phase, TIndexFile& Index, TProgressWnd& Wnd);
  // Whether a record found bad is to be freed: asks once per opening.
  bool DeleteBadRecords();
  bool MoveAsideBeforeCreation(bool ObjectsHeld, bool ElementsHeld);
  void KeepEngineError();
  int Message(const std::string& Text, const std::string& Caption, unsigned Flags);
  std::string PathOf(const char* Name) const { return Directory_ + Name; }

  std::string Directory_;
  std::string CatalogName_;
  TObjectStoreNeighbours Neighbours_;
  std::vector<std::string> KeptAside_;
  // Only during OpenIndexes: one bit per object record, set for the objects
  // the object phases indexed (empty: those phases did not run), and the
  // bad-records question's state.
  std::vector<bool> Live_;
  bool QuestionAsked_ = false;
  bool DeleteBad_ = false;
};

// The element records of an object of ObjectType (1 complex, 2 polyline,
// 3 area) holding Entries in their order, as they are written: records of
// up to 8 entries in entry order; for a polyline or an area every record but
// the last is of kind 21 or 31 and the last, the head, of kind 2 or 3; for
// any other type every record is of kind 1. Next fields are left 0 (the
// writer links them); no records for no entries. Plain, without state: any
// thread may call it.
std::vector<TObjectElementRecord> PackElementRecords(std::int32_t Owner, std::uint8_t ObjectType,
                                                     std::span<const TElementEntry> Entries);

// Which files a TObjectLockScope holds.
enum class TObjectFiles { Objects, Elements, Both };

// Holds the object files, the element files or both (objects first) from
// construction to Release or destruction: every path releases what it took,
// exceptions included. GUI thread; the store must outlive it.
class TObjectLockScope {
public:
  TObjectLockScope(TObjectStore& Store, TObjectFiles Files, bool Write);
  ~TObjectLockScope();
  TObjectLockScope(const TObjectLockScope&) = delete;
  TObjectLockScope& operator=(const TObjectLockScope&) = delete;

  // False when a hold could not be opened soundly: the work inside must not
  // be done (release still follows).
  bool Usable() const { return Usable_; }
  // Releases now (once); false when a release reported a failure, with the
  // engine's error word kept.
  bool Release();

private:
  TObjectStore& Store_;
  TObjectFiles Files_;
  bool Write_;
  bool Held_ = true;
  bool Usable_ = true;
};

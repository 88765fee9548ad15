// The point-number reservation store of a parcel base: survey jobs known by
// their KERG number and the point numbers reserved for them, kept in five
// files of the record engine in the base directory:
//
//   RezKERG.dat   job records, 62 bytes            (TResJobRecord)
//   RezPunkt.dat  reserved point records, 25 bytes (TResPointRecord)
//   RezKERG.idx   job key (10 characters, key length 11)       -> RezKERG.dat
//   RezKP.idx     job-point key (23 characters, key length 24) -> RezPunkt.dat
//   RezPunkt.idx  point key field (19 characters, length 20)   -> RezPunkt.dat
//
// No index allows duplicate keys. Every file and index is bound to a second
// open of RezKERG.dat (the group file) as its lock anchor, with the base's
// shared flag. The byte layouts, the keys and the lock order are written out
// in docs/formats.md ("Point-number reservations").
//
// The two tests of the interface: IsReservedForOther, and IsNumberAvailable,
// the free-number test (reserved for no job, not even a suspended one, and
// not a point of Punkty.idx).
//
// States. Closed: the reservation data files are missing (or only one of
// them exists); every test answers "not reserved" and the free-number test
// asks the points base alone. Open: the five files are open. Failed: both
// data files exist but opening them failed (an engine error, an index that
// could not be made); the service stays so until it is freed, every test
// answers "reserved", and CannotCheck() is true. A test that meets an engine
// error in an open service also answers "reserved" (not free) and keeps the
// error: CannotCheck() is true until the next test that runs without one.
// Callers then refuse the number with kReservationCheckFailedText.
//
// Lock order, everywhere: the lock manager's guard, then the base's
// transactions, then the reservation pairs; of two reservation pairs the
// job-point pair before the point pair. An operation that tests the points
// base (IsNumberAvailable) inside its reservation locks takes the base's read
// transaction first.
//
// One thread (the GUI thread) uses a store. The base owns the store (through
// TDataBase::Reservations); the store owns its files, indexes and points
// service, and does not own the base, which outlives it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cadbase/files/numbers.h"
#include "cadbase/maintenance/basemessages.h"
#include "cadbase/services/reservation.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"

class TDataBase;
class TPointsService;
class TProgressWnd;

// --- Files ---------------------------------------------------------------------

inline constexpr char kResJobFileName[] = "RezKERG.dat";
inline constexpr char kResPointFileName[] = "RezPunkt.dat";
inline constexpr char kResJobIndexName[] = "RezKERG.idx";
inline constexpr char kResJobPointIndexName[] = "RezKP.idx";
inline constexpr char kResPointIndexName[] = "RezPunkt.idx";

inline constexpr std::uint16_t kResJobRecSize = 62;
inline constexpr std::uint16_t kResPointRecSize = 25;
// Key lengths as declared to the engine (one more than the key's characters).
inline constexpr int kResJobKeyLength = 11;
inline constexpr int kResJobPointKeyLength = 24;
inline constexpr int kResPointKeyLength = 20;
// Characters of the keys themselves.
inline constexpr std::size_t kResJobKeyChars = 10;
inline constexpr std::size_t kResJobPointKeyChars = 23;
inline constexpr std::size_t kResPointKeyChars = 19;

// The right to modify the parcels base, needed to make the files and indexes.
inline constexpr std::uint32_t kResRightModifyBase = 0x0100;

// --- Record layouts (little-endian) -----------------------------------------------
//
// RezKERG.dat, 62 bytes:                 RezPunkt.dat, 25 bytes:
//   0  1  Status                           0  1  Status
//   1  5  Sek: length byte, 4 characters   1 20  PointNumber: length byte, 19
//   6  2  Nr (u16)                        21  4  Job (u32): record in RezKERG.dat
//   8  2  Year (u16)
//  10  2  Lp (u16)
//  12  2  PointCount (u16)
//  14 48  Description: length byte, 47
//
// Strings are code page 1250 in the file and UTF-8 in memory; a length byte
// above its field's width reads as the whole field.

inline constexpr std::size_t kResJobStatus = 0;
inline constexpr std::size_t kResJobSek = 1;
inline constexpr std::size_t kResJobNr = 6;
inline constexpr std::size_t kResJobYear = 8;
inline constexpr std::size_t kResJobLp = 10;
inline constexpr std::size_t kResJobPointCount = 12;
inline constexpr std::size_t kResJobDescription = 14;
inline constexpr std::size_t kResSekChars = 4;
inline constexpr std::size_t kResDescriptionChars = 47;
static_assert(kResJobSek + 1 + kResSekChars == kResJobNr);
static_assert(kResJobDescription + 1 + kResDescriptionChars == kResJobRecSize);

inline constexpr std::size_t kResPointStatus = 0;
inline constexpr std::size_t kResPointNumber = 1;
inline constexpr std::size_t kResPointJob = 21;
inline constexpr std::size_t kResPointNumberChars = 19;
static_assert(kResPointNumber + 1 + kResPointNumberChars == kResPointJob);
static_assert(kResPointJob + 4 == kResPointRecSize);

using TResJobImage = std::array<std::uint8_t, kResJobRecSize>;
using TResPointImage = std::array<std::uint8_t, kResPointRecSize>;

// A job record. Sek holds the prefix as stored: the typed text right-aligned
// in 4 characters (SekField).
struct TResJobRecord {
  std::uint8_t Status = DBRecInUse;
  std::string Sek;
  std::uint16_t Nr = 0;
  std::uint16_t Year = 0;
  std::uint16_t Lp = 0;
  std::uint16_t PointCount = 0;
  std::string Description;

  friend bool operator==(const TResJobRecord&, const TResJobRecord&) = default;
};

// A reserved point: its number in display form (NormalizeNumberText of its
// key field) and the record number of its job.
struct TResPointRecord {
  std::uint8_t Status = DBRecInUse;
  std::string PointNumber;
  std::uint32_t Job = 0;

  friend bool operator==(const TResPointRecord&, const TResPointRecord&) = default;
};

// Decoders read every field of an image of the record size; encoders write
// every byte, texts cut to their field (on a character boundary).
void DecodeResJobRecord(const std::uint8_t* Bytes, TResJobRecord& R);
void EncodeResJobRecord(const TResJobRecord& R, std::uint8_t* Bytes);
void DecodeResPointRecord(const std::uint8_t* Bytes, TResPointRecord& R);
void EncodeResPointRecord(const TResPointRecord& R, std::uint8_t* Bytes);

// --- Messages --------------------------------------------------------------------

inline constexpr char kResCreateQuestion[] =
    "Brak plików koniecznych do obsługi rezerwacji numerów punktów. Utworzyć te pliki ?";
inline constexpr char kResNoRightText[] = "Użytkownik nie posiada praw modyfikacji bazy działek";
inline constexpr char kResReadOnlyCreateText[] =
    "Baza otwarta tylko do odczytu. Nie można utworzyć plików do obsługi rezerwacji";
inline constexpr char kResWriteErrorText[] = "Błąd podczas zapisu na dysk";
inline constexpr char kResIndexingCaption[] = "Indeksowanie...";

// The three lock pairs of a store: an index with the data file its record
// numbers name.
enum class TResPair {
  Jobs,       // RezKERG.idx, RezKERG.dat
  JobPoints,  // RezKP.idx, RezPunkt.dat
  Points,     // RezPunkt.idx, RezPunkt.dat
};

// --- The store -------------------------------------------------------------------

class TReservationStore : public TReservationService {
public:
  // Directory: the base directory (a separator is added when missing).
  // Shared: the base's shared flag, given to every file and index. ReadOnly:
  // the base was opened read-only. MessageBox shows the questions and
  // messages (empty: the platform's message box); ProgressShown is told of
  // the progress window of a rebuild (empty: nobody). Closed, no job
  // suspended; makes its points service on Base.
  TReservationStore(const std::string& Directory, TDataBase& Base, bool Shared, bool ReadOnly,
                    TBaseMessageBox MessageBox = {},
                    std::function<void(TProgressWnd& Window)> ProgressShown = {});
  // Closes whatever is open (also in the failed state), in reverse order of
  // opening, then frees the points service.
  ~TReservationStore() override;
  TReservationStore(const TReservationStore&) = delete;
  TReservationStore& operator=(const TReservationStore&) = delete;

  // --- The interface ---------------------------------------------------------
  // Opens the reservation files (nothing when open already). AskToCreate:
  // when both data files are missing, offer to make them. Missing indexes are
  // rebuilt. Only one data file present: stays closed, no message. Both
  // present and a step failed: the failed state (everything opened is closed
  // again, a partial index deleted). A failed state is tried again by a later
  // call.
  void OpenFiles(bool AskToCreate) override;
  bool IsOpen() const override { return Opened_; }
  // Key: the point key field (callers format the number first); only its
  // first 19 characters count. Closed: false. Failed state or an engine
  // error: true, with CannotCheck() true.
  bool IsReservedForOther(const std::string& Key, bool AnyJob) override;
  // The free-number test: false when IsReservedForOther(Key, true) answers
  // true, else whether Key is not in Punkty.idx (read transaction of the
  // base's points). An engine error: false, with CannotCheck() true.
  bool IsNumberAvailable(const std::string& Key) override;
  bool CannotCheck() const override { return Failed_ || TestError_ != 0; }
  // The error of the last test, else the one that failed the opening.
  std::int32_t KeptError() const override { return TestError_ != 0 ? TestError_ : OpenError_; }

  // --- State ------------------------------------------------------------------
  // Both data files exist but could not be opened.
  bool Failed() const { return Failed_; }
  bool Shared() const { return Shared_; }
  bool ReadOnly() const { return ReadOnly_; }
  const std::string& Directory() const { return Directory_; }
  // The base's user holds right 0x0100 (modify the parcels base).
  bool UserMayModify() const;
  // Not read-only and UserMayModify.
  bool Writable() const { return !ReadOnly_ && UserMayModify(); }
  TDataBase& Base() { return Base_; }
  TPointsService& Points() { return *Points_; }
  // The base's point number format.
  const TNumberFormat& PointFormat() const;
  // Keeps an engine error met by an operation of the browsers (0 clears it).
  void KeepError(std::int32_t Code) { TestError_ = Code; }

  // --- Suspension (this workstation only, never written) -------------------------
  // Record number in RezKERG.dat of the suspended job, 0 for none.
  std::int32_t SuspendedJob() const { return SuspendedJob_; }
  const TResJobRecord& SuspendedRecord() const { return SuspendedRecord_; }
  // Looks the job key of Job up in RezKERG.idx (jobs read pair): not found,
  // nothing changes; the suspended job itself, the suspension ends; another
  // job becomes the suspended one (a copy of Job kept). False on an engine
  // error (kept), nothing changed.
  bool ToggleSuspension(const TResJobRecord& Job);
  void EndSuspension() { SuspendedJob_ = 0; }

  // --- Keys and texts -----------------------------------------------------------
  // Keys are returned in the engine's in-memory form (UTF-8 of the
  // code-page bytes), ready for AddKey / FindKey.
  // The 4 characters of Sek as stored, then Year, Nr and Lp, each two bytes,
  // high byte first: prefix, then year, then number, then sequence.
  static std::string JobKey(const TResJobRecord& Job);
  // The job's record number as four bytes, high byte first, then the point
  // key field (at most 19 characters).
  static std::string JobPointKey(std::uint32_t JobRecNo, std::string_view PointKey);
  // The lowest and highest job-point keys of a job: its record number
  // followed by the character 0 / the character 255.
  static std::string FirstJobPointKey(std::uint32_t JobRecNo);
  static std::string LastJobPointKey(std::uint32_t JobRecNo);
  // "%4s-%4d/%4d %3d" of Sek, Nr, Year and Lp.
  static std::string FormatKERG(const TResJobRecord& Job);
  // The typed prefix as stored: right-aligned in 4 characters, cut to 4.
  static std::string SekField(std::string_view Typed);
  // The point key field of a number under the base's point format; false
  // when the number cannot be formatted.
  bool PointKeyField(std::string_view Number, std::string& Key) const;

  // --- Lock pairs ---------------------------------------------------------------
  // Each takes the index, then its data file (LockIndexFile, LockDataFile),
  // and releases them in the same order. A Lock answers false when a hold
  // could not be opened soundly (DBErrorCode set): the caller then does
  // nothing inside it but must still call the Unlock. An Unlock answers false
  // when a release reported a failure (a write kept back could not be
  // written; DBErrorCode holds the first code). Only on an open store.
  bool LockJobs(bool Write);          // RezKERG.idx, RezKERG.dat
  bool UnlockJobs(bool Write);
  bool LockJobPoints(bool Write);     // RezKP.idx, RezPunkt.dat
  bool UnlockJobPoints(bool Write);
  bool LockPoints(bool Write);        // RezPunkt.idx, RezPunkt.dat
  bool UnlockPoints(bool Write);
  // The same, for the pair named.
  bool Lock(TResPair Pair, bool Write);
  bool Unlock(TResPair Pair, bool Write);

  // --- Engine files (open while IsOpen(); owned by the store) ------------------
  TDataFile& GroupFile() { return GroupFile_; }
  TDataFile& JobFile() { return JobFile_; }
  TDataFile& PointFile() { return PointFile_; }
  TIndexFile& JobIndex() { return JobIndex_; }
  TIndexFile& JobPointIndex() { return JobPointIndex_; }
  TIndexFile& PointIndex() { return PointIndex_; }
  // The index of a pair and its data file.
  TIndexFile& IndexOf(TResPair Pair);
  TDataFile& DataOf(TResPair Pair);

  // --- Steps of opening (public for the tests and the harnesses) ------------------
  // Asks, checks the right and read-only, makes both data files; true when
  // both were made (or made at that moment by another workstation).
  bool CreateFiles();
  // Rebuild one missing index (GroupFile open): right and read-only checks,
  // then under the pair's write lock looks for the index again and, when
  // still missing, makes and fills it. False after a refusal or a failure;
  // a partial index is deleted.
  bool RebuildJobIndex();
  bool RebuildJobPointIndex();
  bool RebuildPointIndex();

private:
  bool RebuildIndex(TResPair Kind);
  bool FillIndex(TResPair Kind, TDataFile& Data, TIndexFile& Index);
  bool OpenAll();
  void CloseAll();
  int Message(const std::string& Text, const std::string& Caption, unsigned Flags);
  bool LockPair(TIndexFile& Index, TDataFile& Data, bool Write);
  bool UnlockPair(TIndexFile& Index, TDataFile& Data, bool Write);
  std::string Path(const char* Name) const { return Directory_ + Name; }

  TDataBase& Base_;
  std::string Directory_;
  bool Shared_ = false;
  bool ReadOnly_ = false;
  bool Opened_ = false;
  bool Failed_ = false;
  std::int32_t OpenError_ = 0;  // what failed the opening (failed state)
  std::int32_t TestError_ = 0;  // the engine error of the last test
  std::int32_t SuspendedJob_ = 0;
  TResJobRecord SuspendedRecord_;
  TBaseMessageBox MessageBox_;
  std::function<void(TProgressWnd& Window)> ProgressShown_;
  std::unique_ptr<TPointsService> Points_;
  TDataFile GroupFile_;
  TDataFile JobFile_;
  TDataFile PointFile_;
  TIndexFile JobIndex_;
  TIndexFile JobPointIndex_;
  TIndexFile PointIndex_;
};

// One lock pair of an open store held for a scope: taken by the
// constructor, released by Release or, at the latest, by the destructor,
// which leaves DBErrorCode and DBOk as the work inside the hold left them
// (its own release result is lost: a caller that must know it calls
// Release). Taken() false: the hold could not be opened soundly and Code()
// tells the engine's code; nothing may be done inside it, and the pair is
// still released.
//
// GUI thread, as the store; the hold does not own the store, which
// outlives it.
class TResPairHold {
public:
  TResPairHold(TReservationStore& Store, TResPair Pair, bool Write);
  ~TResPairHold();
  TResPairHold(const TResPairHold&) = delete;
  TResPairHold& operator=(const TResPairHold&) = delete;

  bool Taken() const { return taken_; }
  // The engine's code of a refused take (DBErrRead when it named none).
  std::int32_t Code() const { return code_; }
  // False when the release reported a failure (DBErrorCode tells which);
  // once released, later calls answer true.
  bool Release();

private:
  TReservationStore& store_;
  TResPair pair_;
  bool write_;
  bool taken_ = false;
  bool held_ = true;
  std::int32_t code_ = 0;
};

// The factory the program installs in place of NullReservationFactory():
// each base gets a store with these message and progress hooks.
TReservationFactory ReservationStoreFactory(TBaseMessageBox MessageBox = {},
                                            std::function<void(TProgressWnd& Window)> ProgressShown = {});
